#include "PeerText.h"

#include "CodeSet.h"
#include "Utf8Evidence.h"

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
    const Utf8Evidence evidence = WeighUtf8(all);
    switch (evidence.verdict) {
    case Utf8Evidence::Verdict::Utf8:
        Settle(kUtf8);
        return decoder_.Decode(all);
    case Utf8Evidence::Verdict::NotUtf8:
        Settle(nationalCodeSet_);
        return decoder_.Decode(all);
    case Utf8Evidence::Verdict::None:
        break;
    }
    // ASCII and two-byte UTF-8 characters are whole characters in every code set that settles:
    // the locale's decoder holds nothing back of them.
    held_ = all.mid(evidence.complete);
    return decoder_.Decode(all.left(evidence.complete));
}

void PeerText::Settle(const QByteArray& codeSet) {
    settled_ = true;
    if (codeSet == codeSet_)
        return;
    codeSet_ = codeSet;
    decoder_ = StreamDecoder(codeSet_);
}

} // namespace common
