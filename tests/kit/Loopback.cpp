#include "Loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

namespace {

// A blocking connect that a signal interrupts goes on by itself: wait for it and take its outcome.
bool FinishInterrupted(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
        // Waits with no timeout until the socket is writable, which marks the connect as finished,
        // whether it succeeded or failed. A signal just restarts the wait.
        ready = ::poll(&entry, 1, -1);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the connect: 0 only when the connection opened.
    return ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

int Connect(std::uint16_t port, int flags) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = LoopbackAddress(port);
    const bool pending = (flags & SOCK_NONBLOCK) != 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // A non-blocking connect that is still under way is a usable descriptor, and the caller waits
    // for it.
    if (errno == EINPROGRESS && pending)
        return fd;
    // An interrupted connect goes on in the background. A blocking caller waits for its outcome
    // here, while a non-blocking one gets the descriptor, as with EINPROGRESS.
    if (errno == EINTR && (pending || FinishInterrupted(fd)))
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int ConnectToLoopback(std::uint16_t port) {
    return Connect(port, 0);
}

int StartLoopbackConnect(std::uint16_t port) {
    return Connect(port, SOCK_NONBLOCK);
}

std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding to port 0 makes the system pick a free port, and getsockname reads back which one it
    // chose.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        ::close(fd);
    // The port is released by the close, so another socket may still take it before the caller
    // binds it.
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace testkit
