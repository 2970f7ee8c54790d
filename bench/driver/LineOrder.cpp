/*
 * Searches logged text for the payload mark and reads the "<client>.<index> " head that follows
 * it. For each client it keeps the last index seen and counts every head that does not rise above
 * it.
 */
#include "LineOrder.h"

#include "Payload.h"

namespace bench {

void LineOrder::Add(QStringView text) {
    for (qsizetype at = text.indexOf(QChar(Payload::kMark)); at >= 0;
         at = text.indexOf(QChar(Payload::kMark), at)) {
        // The search resumes just past the mark, or past wherever ReadHead stopped when it failed.
        ++at;
        int client = 0, index = 0;
        if (!ReadHead(text, at, client, index))
            continue;
        ++heads_;
        // A client's first head is only stored and never counts as misplaced. Indexes 3, 5, 5 from
        // one client count one misplaced head.
        const auto [last, first] = lastIndex_.try_emplace(client, index);
        if (!first && index <= last->second)
            ++misplaced_;
        last->second = index;
    }
}

bool LineOrder::ReadHead(QStringView text, qsizetype& at, int& client, int& index) {
    if (!ReadNumber(text, at, client) || at >= text.size() || text[at] != u'.')
        return false;
    ++at;
    return ReadNumber(text, at, index) && at < text.size() && text[at] == u' ';
}

bool LineOrder::ReadNumber(QStringView text, qsizetype& at, int& number) {
    const qsizetype start = at;
    number = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        number = number * 10 + (text[at].unicode() - u'0');
    return at > start;
}

} // namespace bench
