#pragma once

namespace platform {

// A socket descriptor with one owner: closed when its owner goes, so that no path out of the
// setting up of a socket (a failed call, a raise) can leak it. Moving it hands it on.
class SocketDescriptor {
public:
    SocketDescriptor() = default;
    explicit SocketDescriptor(int fd) noexcept
        : fd_(fd) {}
    ~SocketDescriptor() { Close(); }
    SocketDescriptor(SocketDescriptor&& other) noexcept;
    SocketDescriptor& operator=(SocketDescriptor&& other) noexcept;
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;

    // A non-blocking TCP socket of the family, not inherited by programs this one starts, that
    // keeps urgent bytes in the stream. Raises ESocketError when the system gives none.
    static SocketDescriptor OpenStream(int family);
    // The same, but a closed descriptor where the system has no such family (no IPv6, say).
    static SocketDescriptor OpenStreamIfSupported(int family);

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Hands the descriptor to an owner of another kind; this one then owns nothing.
    int Release() noexcept;
    // Closes the descriptor, if any, leaving errno as it was, so that a failure's number read
    // after the close is still that failure's.
    void Close() noexcept;

private:
    int fd_ = -1;
};

} // namespace platform
