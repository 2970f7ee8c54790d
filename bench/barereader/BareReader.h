#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace bench {

// The floor for a receiving server: a listener on one epoll that accepts every connection and only
// counts the bytes it reads, with the same read size and accept queue as the real server.
// Commands on standard input, one answer line each:
//   expect N   answers "done N <time>" as soon as N bytes in all have been read
//   count      answers "count <bytes> <connections>"
//   send-when N L  (no answer) once N connections are open, sends each of them L bytes, one send
//              call each
//   flood S L  sends the first open connection S bytes of L-byte lines (Payload::Lines) as fast
//              as it takes them; answers "flooding <time>" as it starts, once the bytes are made,
//              and "flooded <bytes> <time>" once the system has taken them all
//   quit       ends (so does the end of input)
class BareReader {
public:
    BareReader();
    ~BareReader();
    BareReader(const BareReader&) = delete;
    BareReader& operator=(const BareReader&) = delete;

    std::uint16_t Port() const { return port_; }
    // Serves until quit. Returns the process exit code.
    int Run();

private:
    void Listen();
    void Watch(int fd);
    void AcceptAll();
    void ReadOnce(int fd);
    bool ReadCommands();
    bool Serve(const std::string& command);
    void CheckExpected();
    void CheckBroadcast();
    void StartFlood(std::size_t bytes, std::size_t lineBytes);
    void SendFlood();

    struct Broadcast {
        int connections = 0;
        std::size_t bytes = 0;
    };

    int epollFd_ = -1;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t expected_ = 0;
    int connections_ = 0;
    std::unordered_set<int> open_;
    Broadcast broadcast_;
    struct Flood {
        int fd = -1;
        std::string bytes;
        std::size_t sent = 0;
    };
    Flood flood_;
    std::string input_;
};

} // namespace bench
