/*
 * Creates, hands over and closes a socket descriptor with a single owner, where -1 marks an owner
 * with nothing. Moves leave -1 behind, so each descriptor is closed by one owner only. OpenStream
 * and OpenStreamIfSupported both start from NewStream and then keep urgent bytes inline; they
 * differ in whether a failure comes back as an error number or is raised.
 */
#include "SocketDescriptor.h"

#include "ESocketError.h"
#include "UrgentInline.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform {

SocketDescriptor::SocketDescriptor(SocketDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

SocketDescriptor& SocketDescriptor::operator=(SocketDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SocketDescriptor SocketDescriptor::NewStream(int family) {
    return SocketDescriptor(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

SocketDescriptor SocketDescriptor::OpenStream(int family, int& error) {
    SocketDescriptor socket = NewStream(family);
    // errno is read only when socket() failed; otherwise the code is KeepUrgentInline's own error
    // number.
    error = socket.IsOpen() ? KeepUrgentInline(socket.Get()) : errno;
    if (error != 0)
        socket.Close();
    return socket;
}

SocketDescriptor SocketDescriptor::OpenStreamIfSupported(int family) {
    SocketDescriptor socket = NewStream(family);
    if (!socket.IsOpen()) {
        if (errno == EAFNOSUPPORT)
            return socket;
        throw ESocketError::CannotCreate();
    }
    if (const int code = KeepUrgentInline(socket.Get()); code != 0)
        throw ESocketError::CallFailed(code, "setsockopt");
    return socket;
}

int SocketDescriptor::Release() noexcept {
    return std::exchange(fd_, -1);
}

void SocketDescriptor::Close() noexcept {
    if (fd_ < 0)
        return;
    const int saved = errno;
    // close() may report EINTR or EIO, but the descriptor is released either way on Linux;
    // retrying could close a descriptor that another thread has just been given.
    ::close(fd_);
    fd_ = -1;
    errno = saved;
}

} // namespace platform
