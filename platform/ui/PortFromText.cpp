/*
 * Turns typed text into a port, refusing integers outside 0..kMaxPort.
 */
#include "PortFromText.h"

#include "StrToInt.h"

namespace platform {

std::optional<int> PortFromText(const QString& text) {
    const int port = StrToInt(text);
    if (port < 0 || port > kMaxPort)
        return std::nullopt;
    return port;
}

} // namespace platform
