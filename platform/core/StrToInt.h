#pragma once

#include <QString>

namespace platform {

// The run-time library's conversion: optional blanks before, an optional sign, decimal digits,
// within signed 32 bits. Anything else raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

} // namespace platform
