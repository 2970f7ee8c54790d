#include "PortFromText.h"

#include "ShowMessage.h"
#include "StrToInt.h"

namespace platform {

std::optional<int> PortFromText(const QString& text) {
    const int port = StrToInt(text);
    if (port < 0 || port > kMaxPort) {
        // The socket would keep only the low 16 bits and listen or connect somewhere unasked.
        ShowMessage(QStringLiteral("端口号必须在0到65535之间！"));
        return std::nullopt;
    }
    return port;
}

} // namespace platform
