/*
 * Caches each code set's cut and encoded bytes under the code set's name, so BytesIn encodes a
 * line once per code set however many connections ask, and Sent reports the longest start of the
 * line that any code set took.
 */
#include "OutgoingLine.h"

#include "TextRules.h"
#include "WireEncoder.h"
#include "WireText.h"

#include <algorithm>

namespace common {

OutgoingLine::OutgoingLine(QString line)
    : line_(std::move(line)) {}

const QByteArray& OutgoingLine::BytesIn(const QByteArray& codeSet) {
    auto found = taken_.find(codeSet);
    if (found == taken_.end()) {
        const QString cut = CutToBytes(line_, kMaxLineBytes, codeSet);
        found = taken_.emplace(codeSet, Taken{cut.size(), WireEncoder(codeSet).Encode(cut)}).first;
    }
    return found->second.bytes;
}

QString OutgoingLine::Sent() const {
    if (taken_.empty())
        return CutToBytes(line_, kMaxLineBytes, WireText::CodecName());
    // Code sets cut at different characters; the one keeping most characters shows what at least
    // one peer received.
    const auto longest = std::max_element(taken_.begin(), taken_.end(), [](const auto& a, const auto& b) {
        return a.second.characters < b.second.characters;
    });
    return line_.left(longest->second.characters);
}

} // namespace common
