#pragma once

#include <QString>
#include <optional>

namespace platform {

// The highest port number: ports are 16-bit.
constexpr int kMaxPort = 65535;

// The port a user typed into a dialog. Text that is not an integer raises EConvertError; an
// integer outside 0..kMaxPort is refused with the plain message box and gives no port, so that the
// dialog can stay open for a correction.
std::optional<int> PortFromText(const QString& text);

} // namespace platform
