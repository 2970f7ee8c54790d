/*
 * Encodes text for the wire in three steps. Lone surrogates are first replaced by U+FFFD. The text
 * then either goes through the toolkit's stateless converter, or, when the code set has its own
 * writings, goes through it in runs between the characters the code set writes itself.
 */
#include "WireEncoder.h"

#include "CodeSet.h"

#include <QString>

namespace common {

namespace {

// A high surrogate is lone unless a low one follows it; a low one is lone unless a high one comes
// before it.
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
    : codeSet_(CodeSet::Named(codeSet))
    , encoder_(codeSet_ != nullptr ? codeSet_->Converter() : codeSet.constData(),
               QStringConverter::Flag::Stateless) {}

QByteArray WireEncoder::Encode(QStringView text) {
    // Checking first keeps the common case from copying the text.
    if (HasLoneSurrogate(text))
        return EncodeWhole(WithoutLoneSurrogates(text));
    return EncodeWhole(text);
}

QByteArray WireEncoder::EncodeWhole(QStringView text) {
    if (codeSet_ != nullptr && codeSet_->HasWritings())
        return EncodeWithWritings(text);
    return encoder_.encode(text);
}

// The converter's bytes, except for the characters the code set writes otherwise.
QByteArray WireEncoder::EncodeWithWritings(QStringView text) {
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t character = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        const qsizetype length = pair ? 2 : 1;
        const QByteArray own = codeSet_->Writing(character);
        // The pending run before this character goes through the converter, then the character's
        // own bytes follow, and the run restarts past it (two units for a pair); for "aXb" with X
        // written otherwise, "a" is encoded here, then X's bytes, and "b" after the loop.
        if (!own.isEmpty()) {
            bytes += encoder_.encode(text.sliced(run, at - run));
            bytes += own;
            run = at + length;
        }
        at += length;
    }
    bytes += encoder_.encode(text.sliced(run));
    return bytes;
}

} // namespace common
