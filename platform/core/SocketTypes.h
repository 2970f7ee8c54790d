#pragma once

#include <functional>

namespace platform {

class TCustomWinSocket;

// The kind of failure an error event carries.
enum TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

// Each component has one mode; see its ServerType or ClientType.
enum TServerType { stNonBlocking };
enum TClientType { ctNonBlocking };

// Handlers are plain assignable callables; an empty one means "no handler".
using TSocketNotifyEvent = std::function<void(TCustomWinSocket* Socket)>;
// Setting ErrorCode to 0 suppresses the failure; otherwise it is raised as ESocketError.
using TSocketErrorEvent =
    std::function<void(TCustomWinSocket* Socket, TErrorEvent ErrorEvent, int& ErrorCode)>;

// What a connection reports to the component that owns it.
class SocketEventSink {
public:
    virtual void SocketConnected(TCustomWinSocket& socket) = 0;
    virtual void SocketRead(TCustomWinSocket& socket) = 0;
    virtual void SocketError(TCustomWinSocket& socket, TErrorEvent event, int& code) = 0;
    // The connection has been closed; the owner runs its disconnect handler and may release it.
    virtual void SocketClosed(TCustomWinSocket& socket) = 0;

protected:
    ~SocketEventSink() = default;
};

// Per-connection state that users of a connection keep with it, such as a text decoder.
class SocketAttachment {
public:
    virtual ~SocketAttachment() = default;
};

} // namespace platform
