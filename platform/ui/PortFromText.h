#pragma once

#include <QString>
#include <optional>

namespace platform {

// The highest port number: ports are 16-bit.
constexpr int kMaxPort = 65535;

// The port a user typed into a dialog. Text that is not an integer raises EConvertError; an
// integer outside 0..kMaxPort gives no port: the socket would keep only its low 16 bits and
// listen or connect somewhere unasked. The caller tells the user, and its dialog can stay open for
// a correction.
std::optional<int> PortFromText(const QString& text);

} // namespace platform
