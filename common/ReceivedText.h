#pragma once

#include <QString>
#include <functional>

namespace platform {
class TCustomWinSocket;
}

namespace common {

// What both windows do with the text a connection receives. Each read's text is logged, unless
// it decoded to nothing yet: bytes that end inside a character wait for the rest of it, and no
// empty entry stands for them. When the connection closes, a character that its last bytes cut
// short is logged as a replacement character rather than lost.
class ReceivedText {
public:
    // Adds a text received on the connection to the window's log.
    using Log = std::function<void(platform::TCustomWinSocket* connection, const QString& text)>;

    explicit ReceivedText(Log log);

    // For the read handler: reads what is pending (see ReadPendingText). Returns whether it logged
    // a text.
    bool Read(platform::TCustomWinSocket* connection) const;
    // For the disconnect handler.
    void Finish(platform::TCustomWinSocket* connection) const;

private:
    Log log_;
};

} // namespace common
