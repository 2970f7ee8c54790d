/*
 * Builds synthetic texts of an exact length for each paste kind. Of maps the names that Kinds
 * lists to a generator. Each generator appends a repeating pattern until it is long enough, then
 * cuts it with left(chars).
 */
#include "PasteTexts.h"

namespace bench {

namespace {

constexpr qsizetype kLineChars = 64;      // a line of the many-lines text, its break included
constexpr qsizetype kMixedRunChars = 900; // each run of the mixed text

QString Letters(qsizetype chars) {
    QString text(chars, u'a');
    // Cycles a to z with no blank: 28 characters give "abc…zab".
    for (qsizetype i = 0; i < chars; ++i)
        text[i] = QChar(char16_t(u'a' + i % 26));
    return text;
}

QString Words(qsizetype chars) {
    QString text;
    text.reserve(chars + 16);
    // The loop overshoots by up to one word, which left() trims. Word numbers wrap at 1000, so
    // longer texts repeat their words.
    for (int i = 0; text.size() < chars; ++i)
        text += QStringLiteral("word%1 ").arg(i % 1000);
    return text.left(chars);
}

QString Chinese(qsizetype chars) {
    QString text(chars, u'中');
    // Cycles through 5000 consecutive code points from 0x4E00, each a single UTF-16 unit, so the
    // length stays exactly chars.
    for (qsizetype i = 0; i < chars; ++i)
        text[i] = QChar(char16_t(0x4E00 + i % 5000));
    return text;
}

// Words, Chinese, a token with no blank and digits, in runs, on one line.
QString Mixed(qsizetype chars) {
    QString text;
    text.reserve(chars + kMixedRunChars);
    // Runs cycle words, Chinese, letters and digits, each followed by a space. A chars of 900 or
    // less is just a prefix of the words run.
    for (int run = 0; text.size() < chars; ++run) {
        switch (run % 4) {
        case 0:
            text += Words(kMixedRunChars) + u' ';
            break;
        case 1:
            text += Chinese(kMixedRunChars) + u' ';
            break;
        case 2:
            text += Letters(kMixedRunChars) + u' ';
            break;
        default:
            // Repeats the digits of run × 7919 112 times (900 / 8). Run 3 gives "23757" × 112 =
            // 560 characters, so digit runs are not 900 long.
            text += QString::number(qulonglong(run) * 7919).repeated(kMixedRunChars / 8) + u' ';
        }
    }
    return text.left(chars);
}

QString Lines(qsizetype chars) {
    QString text;
    text.reserve(chars + kLineChars);
    for (int line = 0; text.size() < chars; ++line)
        text += Words(kLineChars - 1) + u'\n';
    return text.left(chars);
}

} // namespace

QStringList PasteTexts::Kinds() {
    return {QStringLiteral("no blank"), QStringLiteral("words"), QStringLiteral("Chinese"),
            QStringLiteral("mixed"), QStringLiteral("many lines")};
}

QString PasteTexts::Of(const QString& kind, qsizetype chars) {
    if (kind == u"no blank")
        return Letters(chars);
    if (kind == u"words")
        return Words(chars);
    if (kind == u"Chinese")
        return Chinese(chars);
    if (kind == u"mixed")
        return Mixed(chars);
    if (kind == u"many lines")
        return Lines(chars);
    // An unknown kind gives an empty text, as does chars of 0 for any kind.
    return {};
}

} // namespace bench
