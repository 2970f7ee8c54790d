#include "PeerText.h"

#include "CodeSet.h"
#include "CodeSetEvidence.h"

#include <utility>

namespace common {

namespace {

const QByteArray kUtf8 = QByteArrayLiteral("UTF-8");
const QByteArray kGb18030 = QByteArrayLiteral("GB18030");

bool IsNational(const QByteArray& codeSet) {
    return codeSet == "GB2312" || codeSet == "GBK" || codeSet == kGb18030;
}

// The name as CodeSet spells it, so that "utf8" and "UTF-8" are one code set.
QByteArray Spelled(const QByteArray& codeSet) {
    const common::CodeSet* known = common::CodeSet::Named(codeSet);
    return known != nullptr ? known->Name() : codeSet;
}

} // namespace

PeerText::PeerText(const QByteArray& localeCodeSet)
    : codeSet_(Spelled(localeCodeSet))
    , settled_(!PeerSettles(codeSet_))
    , nationalCodeSet_(IsNational(codeSet_) ? codeSet_ : kGb18030)
    , decoder_(codeSet_) {}

bool PeerText::PeerSettles(const QByteArray& localeCodeSet) {
    const QByteArray codeSet = Spelled(localeCodeSet);
    return codeSet == kUtf8 || IsNational(codeSet);
}

QString PeerText::Decode(const QByteArray& bytes) {
    return settled_ ? decoder_.Decode(bytes) : DecodeUnsettled(bytes);
}

QString PeerText::Finish() {
    QString text;
    if (!held_.isEmpty())
        text = decoder_.Decode(std::exchange(held_, {}));
    return text + decoder_.Finish();
}

QString PeerText::DecodeUnsettled(const QByteArray& bytes) {
    const QByteArray all = held_.isEmpty() ? bytes : held_ + bytes;
    held_.clear();
    const CodeSetEvidence evidence = WeighCodeSet(all, *common::CodeSet::Named(nationalCodeSet_));
    if (evidence.verdict != CodeSetEvidence::Verdict::None) {
        // Settled first: the bytes read in the code set they settle.
        const QString cutShort =
            Settle(evidence.verdict == CodeSetEvidence::Verdict::Utf8 ? kUtf8 : nationalCodeSet_);
        return cutShort + decoder_.Decode(all);
    }
    // A UTF-8 character cut at the end waits here, so that the next read weighs it whole.
    held_ = all.mid(evidence.complete);
    return decoder_.Decode(all.left(evidence.complete));
}

QString PeerText::Settle(const QByteArray& codeSet) {
    settled_ = true;
    if (codeSet == codeSet_)
        return {};
    codeSet_ = codeSet;
    // What the locale's decoder still held of bytes that were no text shows, not vanishes.
    const QString cutShort = decoder_.Finish();
    decoder_ = StreamDecoder(codeSet_);
    return cutShort;
}

} // namespace common
