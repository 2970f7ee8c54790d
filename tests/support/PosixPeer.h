#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace testsupport {

// The other end of a connection in tests: a plain POSIX socket, independent of the code under
// test. Waits are bounded and keep Qt's event loop running, so the programs under test go on
// working while the peer waits.
class PosixPeer {
public:
    PosixPeer() = default;
    explicit PosixPeer(int fd)
        : fd_(fd) {}
    ~PosixPeer();
    PosixPeer(PosixPeer&& other) noexcept;
    PosixPeer& operator=(PosixPeer&& other) noexcept;

    // Connects to 127.0.0.1:port (blocking, on loopback this is immediate).
    static PosixPeer Connect(std::uint16_t port);

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    // The address and port the other side sees for this peer, from the peer's own end as the
    // kernel has it: "127.0.0.1:40312".
    QString LocalAddress() const;

    // Sends everything, blocking; returns false on failure.
    bool Send(const QByteArray& bytes);
    // Collects bytes until at least `count` have arrived or timeoutMs has passed.
    QByteArray ReceiveAtLeast(qsizetype count, int timeoutMs = 5000);
    // Collects whatever arrives within the given time (proves that nothing more arrives).
    QByteArray ReceiveFor(int timeoutMs);
    // True once the other side has closed (end of stream or reset) within timeoutMs.
    bool WaitForClose(int timeoutMs = 5000);

    // Closes with a reset instead of an orderly close (SO_LINGER 0).
    void Reset();
    void ShutdownWrite();
    void Close();

private:
    int fd_ = -1;
    QByteArray pending_;
};

// A listening socket on 127.0.0.1 with a system-chosen port, for tests of the connecting side.
class PosixListener {
public:
    explicit PosixListener(int backlog = 5);
    ~PosixListener();
    PosixListener(const PosixListener&) = delete;
    PosixListener& operator=(const PosixListener&) = delete;

    std::uint16_t Port() const { return port_; }
    // Accepts one connection within timeoutMs; the result is not open on time-out.
    PosixPeer Accept(int timeoutMs = 5000);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testsupport
