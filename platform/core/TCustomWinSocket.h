#pragma once

#include "SendQueue.h"
#include "SocketDescriptor.h"
#include "SocketPoller.h"
#include "SocketTypes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// One TCP connection: a non-blocking descriptor registered with the poller.
// Owners keep it in a shared_ptr; while it dispatches a notification it holds itself, so a handler
// may close it (and its owner release it) without pulling it from under the caller.
class TCustomWinSocket : public std::enable_shared_from_this<TCustomWinSocket>, private ReadinessWatcher {
public:
    enum class State { Connecting, Open, Closed };

    // Bytes kept for a peer that does not read; past this a send counts as failed.
    static constexpr std::size_t kSendQueueLimit = 16 * 1024 * 1024;
    // The most one read takes. A connection is read once per pass of the event loop, so this is
    // also what one flooding peer gets of a pass while the others wait their turn (see
    // SocketPoller for the bound on a whole pass).
    static constexpr int kReadChunk = 256 * 1024;

    // Takes ownership of fd (non-blocking) and registers it. A closed socket has fd -1.
    TCustomWinSocket(int fd, State initial, SocketEventSink& sink);
    ~TCustomWinSocket();
    TCustomWinSocket(const TCustomWinSocket&) = delete;
    TCustomWinSocket& operator=(const TCustomWinSocket&) = delete;

    bool Connected() const { return state_ == State::Open; }
    int SocketHandle() const { return descriptor_.Get(); }
    QString RemoteAddress() const { return remoteAddress_; }
    int RemotePort() const { return remotePort_; }
    std::size_t QueuedBytes() const { return queue_.Size(); }
    // Every byte the receive calls have delivered so far.
    std::uint64_t BytesReceived() const { return bytesReceived_; }

    // Bytes pending for reading, at most kReadChunk.
    int ReceiveLength() const;
    // One receive call. Returns what it delivered; 0 when it would block or the peer has closed.
    // A failure reports the error event, closes, then raises unless the event suppressed it.
    // Read notifications held back for a read handler that took nothing resume with this call.
    int ReceiveBuf(char* buffer, int count);
    // Offers the bytes in one send call and keeps what the system did not take, to send in order
    // when it can. Returns the count taken, 0 when not open. Failure as with ReceiveBuf.
    int SendBuf(const char* buffer, int count);

    // Reads and drops what is pending, at most kReadChunk: for an owner with no read handler, so
    // that readiness, which persists until the bytes are read, cannot spin.
    void DiscardPending();

    // Closes and reports the disconnection to the owner.
    void Close();
    // Closes without reporting anything: for an owner that is being freed or deactivated.
    void CloseSilently();
    // Ends a connection attempt as failed with the given code (a time-out, or a refusal that the
    // system gave at once and that must still arrive as a notification).
    void FailConnect(int code);
    // Makes the next readiness of a connecting socket fail with code.
    void FailConnectOnNextPass(int code) { deferredConnectError_ = code; }

    SocketAttachment* Attachment() const { return attachment_.get(); }
    void SetAttachment(std::unique_ptr<SocketAttachment> attachment) { attachment_ = std::move(attachment); }

private:
    void Ready(std::uint32_t events) override;
    void FinishConnect();
    void HandleReadable();
    void DispatchRead();
    void ResumeReads();
    bool NothingPending() const;
    void HandleHangUp();
    void Flush();
    void FailCall(TErrorEvent event, int code, const char* api);
    void FailAsync(TErrorEvent event, int code);
    void UpdateInterest();
    void RememberPeer();

    SocketDescriptor descriptor_;
    State state_;
    SocketEventSink& sink_;
    SendQueue queue_;
    int deferredConnectError_ = 0;
    std::uint64_t bytesReceived_ = 0;
    // Set when a read handler took none of the bytes waiting: they would keep the socket readable
    // and bring the handler back on every pass. Only an end of the connection is watched for then,
    // until the next receive call.
    bool readsHeld_ = false;
    QString remoteAddress_;
    int remotePort_ = 0;
    std::unique_ptr<SocketAttachment> attachment_;
};

} // namespace platform
