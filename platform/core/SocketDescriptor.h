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
    // keeps urgent bytes in the stream. A closed descriptor where the system has no such family
    // (no IPv6, say); raises ESocketError when it gives none for another reason.
    static SocketDescriptor OpenStreamIfSupported(int family);
    // The same, but never raises: a closed descriptor where the system gives none, or none that
    // can be set up, with the system's error number in error (0 when open).
    static SocketDescriptor OpenStream(int family, int& error);

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Hands the descriptor to an owner of another kind; this one then owns nothing.
    int Release() noexcept;
    // Closes the descriptor, if any, leaving errno as it was, so that a failure's number read
    // after the close is still that failure's.
    void Close() noexcept;

private:
    // socket() alone: closed, with errno set, where the system gives none.
    static SocketDescriptor NewStream(int family);

    int fd_ = -1;
};

} // namespace platform
