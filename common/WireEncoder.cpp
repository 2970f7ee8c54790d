#include "WireEncoder.h"

#include <QString>

namespace common {

namespace {

bool IsLoneSurrogate(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c.isHighSurrogate())
        return at + 1 >= text.size() || !text[at + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return at == 0 || !text[at - 1].isHighSurrogate();
    return false;
}

bool HasLoneSurrogate(QStringView text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at].isSurrogate() && IsLoneSurrogate(text, at))
            return true;
    }
    return false;
}

// The text with every lone surrogate replaced; each encoder would otherwise write its own
// substitute, or keep a trailing one back for a partner that never comes.
QString WithoutLoneSurrogates(QStringView text) {
    QString whole = text.toString();
    for (qsizetype at = 0; at < whole.size(); ++at) {
        if (IsLoneSurrogate(whole, at))
            whole[at] = QChar::ReplacementCharacter;
    }
    return whole;
}

} // namespace

WireEncoder::WireEncoder(const QByteArray& codeSet)
    : gb_(GbCodeSet::Named(codeSet))
    , encoder_(gb_ ? "GB18030" : codeSet.constData(), QStringConverter::Flag::Stateless) {}

QByteArray WireEncoder::Encode(QStringView text) {
    if (HasLoneSurrogate(text))
        return EncodeWhole(WithoutLoneSurrogates(text));
    return EncodeWhole(text);
}

QByteArray WireEncoder::EncodeWhole(QStringView text) {
    if (gb_ && gb_->DiffersFromGb18030())
        return EncodeGb(text);
    return encoder_.encode(text);
}

// GB18030's bytes, except for the characters the locale's code set writes otherwise.
QByteArray WireEncoder::EncodeGb(QStringView text) {
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QByteArray own = gb_->Writing(text[at]);
        if (own.isEmpty())
            continue;
        bytes += encoder_.encode(text.sliced(run, at - run));
        bytes += own;
        run = at + 1;
    }
    bytes += encoder_.encode(text.sliced(run));
    return bytes;
}

} // namespace common
