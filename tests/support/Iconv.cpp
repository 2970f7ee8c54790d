#include "Iconv.h"

#include <iconv.h>

namespace testsupport {

QByteArray Iconv(const QString& text, const QByteArray& codeSet) {
    iconv_t converter = iconv_open(codeSet.constData(), "UTF-8");
    if (converter == iconv_t(-1))
        return {};
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = std::size_t(in.size());
    std::size_t outLeft = std::size_t(out.size());
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == std::size_t(-1))
        return {};
    out.truncate(outAt - out.data());
    return out;
}

} // namespace testsupport
