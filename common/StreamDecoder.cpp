#include "StreamDecoder.h"

#include <QList>

namespace common {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The count of bytes at the end that start a UTF-8 character without completing it.
qsizetype IncompleteUtf8Tail(const QByteArray& bytes) {
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: the start lies further back
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Where characters begin and end in one of the Chinese national code sets. A byte that starts
// no valid character stands alone, as the toolkit's decoders take it.
struct GbRules {
    unsigned char leadLow;
    unsigned char trailLow;
    bool fourByteForm;
};

constexpr GbRules kGb18030{0x81, 0x40, true};
constexpr GbRules kGbk{0x81, 0x40, false};
constexpr GbRules kGb2312{0xA1, 0xA1, false};

unsigned char ByteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The length of the character at `at`, or 0 when the bytes end before it does.
qsizetype GbCharacterLength(const GbRules& rules, const QByteArray& bytes, qsizetype at) {
    const qsizetype left = bytes.size() - at;
    if (!InRange(ByteAt(bytes, at), rules.leadLow, 0xFE))
        return 1;
    if (left < 2)
        return 0;
    const unsigned char second = ByteAt(bytes, at + 1);
    if (rules.fourByteForm && InRange(second, 0x30, 0x39)) {
        if (left < 3)
            return 0;
        if (!InRange(ByteAt(bytes, at + 2), 0x81, 0xFE))
            return 1;
        if (left < 4)
            return 0;
        return InRange(ByteAt(bytes, at + 3), 0x30, 0x39) ? 4 : 1;
    }
    return (InRange(second, rules.trailLow, 0xFE) && second != 0x7F) ? 2 : 1;
}

// Where the last whole character ends.
qsizetype CompleteGbPrefix(const GbRules& rules, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = GbCharacterLength(rules, bytes, at);
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

bool NamedIn(const QByteArray& codeSet, const QList<QByteArray>& names) {
    for (const QByteArray& name : names) {
        if (codeSet.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

StreamDecoder::Form StreamDecoder::FormOf(const QByteArray& codeSet) {
    if (NamedIn(codeSet, {"UTF-8", "UTF8"}))
        return Form::Utf8;
    if (NamedIn(codeSet, {"GB18030"}))
        return Form::Gb18030;
    if (NamedIn(codeSet, {"GBK", "CP936"}))
        return Form::Gbk;
    if (NamedIn(codeSet, {"GB2312", "EUC-CN"}))
        return Form::Gb2312;
    return Form::Other;
}

StreamDecoder::StreamDecoder(const QByteArray& codeSet)
    : form_(FormOf(codeSet))
    // A byte-order mark at the start of a connection is text the peer sent, not a mark to drop.
    // Where this class keeps cut characters back, each call decodes on its own.
    , decoder_(codeSet.constData(), form_ == Form::Other ? QStringConverter::Flag::ConvertInitialBom
                                                         : QStringConverter::Flag::ConvertInitialBom |
                                                               QStringConverter::Flag::Stateless) {}

QString StreamDecoder::Decode(const QByteArray& bytes) {
    if (form_ == Form::Other)
        return decoder_.decode(bytes);
    QByteArray whole = held_.isEmpty() ? bytes : held_ + bytes;
    const qsizetype complete = CompletePrefix(whole);
    held_ = whole.mid(complete);
    whole.truncate(complete);
    return decoder_.decode(whole);
}

qsizetype StreamDecoder::CompletePrefix(const QByteArray& bytes) const {
    switch (form_) {
    case Form::Utf8:
        return bytes.size() - IncompleteUtf8Tail(bytes);
    case Form::Gb18030:
        return CompleteGbPrefix(kGb18030, bytes);
    case Form::Gbk:
        return CompleteGbPrefix(kGbk, bytes);
    case Form::Gb2312:
        return CompleteGbPrefix(kGb2312, bytes);
    case Form::Other:
        break;
    }
    return bytes.size();
}

} // namespace common
