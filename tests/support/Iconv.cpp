/*
 * Wraps iconv in one-shot conversions between UTF-8 and a named code set. Convert does the work
 * and gives nothing on any failure. Iconv turns that into an empty result, while IconvBytes and
 * IconvText also record a failed check in the running test.
 */
#include "Iconv.h"

#include <QTest>
#include <iconv.h>
#include <optional>

namespace testsupport {

namespace {

// The whole input converted, or nothing when the converter is unknown or stops anywhere.
std::optional<QByteArray> Convert(const char* to, const char* from, const QByteArray& input) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Leaves room for each input byte to become four output bytes, plus 16; e.g. 3 input bytes get
    // 28 bytes. If the room ran out, iconv would stop with input left, and the conversion would
    // count as failed.
    QByteArray output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.constData());
    std::size_t inLeft = std::size_t(input.size());
    char* out = output.data();
    std::size_t outLeft = std::size_t(output.size());
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // A leftover input count catches a conversion that stopped early, so partial output is never
    // returned.
    if (result == std::size_t(-1) || inLeft != 0)
        return std::nullopt;
    // outLeft is the unused room, so cutting it off leaves only the bytes iconv wrote.
    output.truncate(output.size() - qsizetype(outLeft));
    return output;
}

QByteArray ConvertOrFail(const char* to, const char* from, const QByteArray& input) {
    const std::optional<QByteArray> output = Convert(to, from, input);
    if (!output) {
        // qFail marks the current test function as failed. The message shows the input as
        // space-separated hex bytes, so an unconvertible character can be found.
        QTest::qFail(qPrintable(QStringLiteral("iconv from %1 to %2 failed on %3")
                                    .arg(from, to, QString::fromLatin1(input.toHex(' ')))),
                     __FILE__, __LINE__);
        return {};
    }
    return *output;
}

} // namespace

QByteArray Iconv(const QString& text, const QByteArray& codeSet) {
    return Convert(codeSet.constData(), "UTF-8", text.toUtf8()).value_or(QByteArray());
}

QByteArray IconvBytes(const char* codeSet, const QString& text) {
    return ConvertOrFail(codeSet, "UTF-8", text.toUtf8());
}

QString IconvText(const char* codeSet, const QByteArray& bytes) {
    return QString::fromUtf8(ConvertOrFail("UTF-8", codeSet, bytes));
}

} // namespace testsupport
