#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Short visits to a server, as scripts make them (`echo text | nc host port`): each visitor
// connects, sends one line, shuts down its sending side and leaves once the server has closed.
// A fixed number are under way at a time; when one leaves, the next starts.
class Visitors {
public:
    struct Options {
        std::uint16_t port = 0;
        int visitors = 2000;
        int atOnce = 50;
        std::size_t lineBytes = 60;
        int timeoutMs = 120000;
    };

    explicit Visitors(const Options& options);
    ~Visitors();
    Visitors(const Visitors&) = delete;
    Visitors& operator=(const Visitors&) = delete;

    // Runs every visit; answers "visited <left> <failed> <start ns> <end ns> <first failure>".
    int Run();

private:
    enum class Stage { Idle, Connecting, AwaitingClose, Gone };
    struct Visit {
        int fd = -1;
        int number = 0;
        Stage stage = Stage::Idle;
    };

    bool Start(Visit& visit, int number);
    void Handle(Visit& visit, std::uint32_t events);
    void SendLine(Visit& visit);
    void AwaitClose(Visit& visit);
    void End(Visit& visit, const char* failure);

    Options options_;
    int epollFd_ = -1;
    std::vector<Visit> slots_;
    int started_ = 0;
    int left_ = 0;
    int failed_ = 0;
    std::string firstFailure_;
};

} // namespace bench
