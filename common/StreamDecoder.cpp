#include "StreamDecoder.h"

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

constexpr QChar kSub(u'\x1A');

bool IsC1Control(QChar c) {
    return c.unicode() >= 0x80 && c.unicode() <= 0x9F;
}

// A decoder's substitutes for invalid bytes (SUB, or the byte as a C1 control character) as the
// replacement character.
QString WithReplacementCharacters(QString text) {
    for (QChar& c : text) {
        if (c == kSub || IsC1Control(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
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

// Whether some byte starts a character it does not complete.
bool StreamDecoder::IsMultiByte(const QByteArray& codeSet) {
    QStringDecoder probe(codeSet.constData(), QStringConverter::Flag::Stateless);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (QString(probe.decode(QByteArray(1, char(byte)))).isEmpty())
            return true;
    }
    return false;
}

StreamDecoder::StreamDecoder(const QByteArray& codeSet)
    : form_(FormOf(codeSet))
    , multiByte_(form_ == Form::Other && IsMultiByte(codeSet))
    , gb_(GbCodeSet::Named(codeSet))
    // A byte-order mark at the start of a connection is text the peer sent, not a mark to drop.
    // Where this class keeps cut characters back, each call decodes on its own.
    , decoder_(ConverterFor(form_, codeSet),
               form_ == Form::Other
                   ? QStringConverter::Flag::ConvertInitialBom
                   : QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless) {}

QString StreamDecoder::Decode(const QByteArray& bytes) {
    if (form_ == Form::Other)
        return DecodeOther(bytes);
    QByteArray whole = held_.isEmpty() ? bytes : held_ + bytes;
    const qsizetype complete = CompletePrefix(whole);
    held_ = whole.mid(complete);
    whole.truncate(complete);
    return DecodeWhole(whole);
}

QString StreamDecoder::Finish() {
    if (form_ == Form::Other) {
        // The toolkit's decoder keeps its state to itself: a line break ends what it holds.
        QString text = DecodeOther("\n");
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
    const QList<GbCodeSet::Reading> readings = gb_ ? gb_->ReadOtherwise(bytes) : QList<GbCodeSet::Reading>();
    if (readings.isEmpty())
        return decoder_.decode(bytes);
    QString text;
    qsizetype run = 0;
    for (const GbCodeSet::Reading& reading : readings) {
        text += DecodeRun(QByteArrayView(bytes).sliced(run, reading.at - run));
        text += reading.character;
        run = reading.at + reading.length;
    }
    return text + decoder_.decode(QByteArrayView(bytes).sliced(run));
}

// The bytes before a character read apart. A line break after them ends a broken character as
// the character that follows would, where the decoder, at the end of its input, would drop it.
QString StreamDecoder::DecodeRun(QByteArrayView bytes) {
    QString text = decoder_.decode(bytes.toByteArray() + '\n');
    text.chop(1);
    return text;
}

// In a multi-byte code set a C1 control or SUB comes only from an invalid byte, except SUB from
// the byte 0x1A itself, which is never part of a character there: the bytes between are decoded
// on their own.
QString StreamDecoder::DecodeOther(QByteArrayView bytes) {
    if (!multiByte_)
        return decoder_.decode(bytes);
    QString text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype sub = bytes.indexOf('\x1A', from);
        const qsizetype end = sub < 0 ? bytes.size() : sub;
        text += WithReplacementCharacters(decoder_.decode(bytes.sliced(from, end - from)));
        if (sub < 0)
            return text;
        text += kSub;
        from = sub + 1;
    }
}

} // namespace common
