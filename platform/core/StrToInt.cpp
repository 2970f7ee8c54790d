/*
 * Parses a decimal int by hand: leading spaces, one sign, then digits only. Anything else raises
 * EConvertError quoting the whole text, including an empty text or a sign alone.
 */
#include "StrToInt.h"

#include "Exception.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

[[noreturn]] void RaiseInvalid(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

int StrToInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        RaiseInvalid(text);

    // Accumulate as a magnitude so that the most negative value fits.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<int>::min())
                                        : std::int64_t(std::numeric_limits<int>::max());
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            RaiseInvalid(text);
        magnitude = magnitude * 10 + (c - u'0');
        // The check after each digit keeps the magnitude far inside int64. For example,
        // "-2147483648" reaches its limit of 2147483648 exactly and is accepted, while
        // "2147483648" passes 2147483647 and raises.
        if (magnitude > limit)
            RaiseInvalid(text);
    }
    return int(negative ? -magnitude : magnitude);
}

} // namespace platform
