#include "StreamDecoder.h"

#include <algorithm>

namespace common {

namespace {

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

bool IsUtf8(const QByteArray& codeSet) {
    return codeSet.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           codeSet.compare("UTF8", Qt::CaseInsensitive) == 0;
}

} // namespace

StreamDecoder::Form StreamDecoder::FormOf(const QByteArray& codeSet) {
    if (IsUtf8(codeSet))
        return Form::Utf8;
    if (GbCodeSet::Named(codeSet))
        return Form::Gb;
    return Form::Other;
}

const char* StreamDecoder::ConverterFor(Form form, const QByteArray& codeSet) {
    return form == Form::Gb ? "GB18030" : codeSet.constData();
}

StreamDecoder::StreamDecoder(const QByteArray& codeSet)
    : form_(FormOf(codeSet))
    , gb_(GbCodeSet::Named(codeSet))
    // A byte-order mark at the start of a connection is text the peer sent, not a mark to drop.
    // Where this class keeps cut characters back, each call decodes on its own.
    , decoder_(ConverterFor(form_, codeSet),
               form_ == Form::Other
                   ? QStringConverter::Flag::ConvertInitialBom
                   : QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless) {}

QString StreamDecoder::Decode(const QByteArray& bytes) {
    if (form_ == Form::Other)
        return decoder_.decode(bytes);
    QByteArray whole = held_.isEmpty() ? bytes : held_ + bytes;
    const qsizetype complete = CompletePrefix(whole);
    held_ = whole.mid(complete);
    whole.truncate(complete);
    return DecodeWhole(whole);
}

QString StreamDecoder::Finish() {
    if (form_ == Form::Other) {
        // The toolkit's decoder keeps its state to itself: a line break ends what it holds.
        QString text = decoder_.decode(QByteArrayLiteral("\n"));
        text.chop(text.endsWith(u'\n') ? 1 : 0);
        return text;
    }
    if (held_.isEmpty())
        return {};
    // What is held is the start of one character, never more.
    held_.clear();
    return QString(QChar::ReplacementCharacter);
}

qsizetype StreamDecoder::CompletePrefix(const QByteArray& bytes) const {
    switch (form_) {
    case Form::Utf8:
        return bytes.size() - IncompleteUtf8Tail(bytes);
    case Form::Gb:
        return GbCodeSet::CompletePrefix(bytes);
    case Form::Other:
        break;
    }
    return bytes.size();
}

QString StreamDecoder::DecodeWhole(const QByteArray& bytes) {
    if (form_ == Form::Gb && gb_->DiffersFromGb18030())
        return DecodeGb(bytes);
    return decoder_.decode(bytes);
}

// GB18030's reading, except for the characters the locale's code set reads otherwise.
QString StreamDecoder::DecodeGb(const QByteArray& bytes) {
    QString text;
    qsizetype run = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The bytes end at a boundary, so no character is cut short here.
        const qsizetype length = std::max<qsizetype>(1, GbCodeSet::CharacterLength(bytes, at));
        const QChar own = gb_->Reading(bytes.constData() + at, length);
        if (!own.isNull()) {
            text += decoder_.decode(QByteArrayView(bytes).sliced(run, at - run));
            text += own;
            run = at + length;
        }
        at += length;
    }
    text += decoder_.decode(QByteArrayView(bytes).sliced(run));
    return text;
}

} // namespace common
