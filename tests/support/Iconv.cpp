#include "Iconv.h"

#include <QTest>
#include <iconv.h>

namespace testsupport {

namespace {

QByteArray Convert(const char* to, const char* from, const QByteArray& input) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1)) {
        QTest::qFail(qPrintable(QStringLiteral("iconv cannot convert %1 to %2").arg(from, to)), __FILE__,
                     __LINE__);
        return {};
    }
    QByteArray output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.constData());
    std::size_t inLeft = std::size_t(input.size());
    char* out = output.data();
    std::size_t outLeft = std::size_t(output.size());
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == std::size_t(-1) || inLeft != 0) {
        QTest::qFail(qPrintable(QStringLiteral("iconv from %1 to %2 failed on %3")
                                    .arg(from, to, QString::fromLatin1(input.toHex(' ')))),
                     __FILE__, __LINE__);
        return {};
    }
    output.truncate(output.size() - qsizetype(outLeft));
    return output;
}

} // namespace

QByteArray IconvBytes(const char* codeSet, const QString& text) {
    return Convert(codeSet, "UTF-8", text.toUtf8());
}

QString IconvText(const char* codeSet, const QByteArray& bytes) {
    return QString::fromUtf8(Convert("UTF-8", codeSet, bytes));
}

} // namespace testsupport
