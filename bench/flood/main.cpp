// Flooders for the benchmarks: K clients that each send 80-byte lines as fast as the server takes
// them, for a given time, from a thread of their own.
//   linechat_flood --port P [--flooders K] [--seconds S]
// Prints "connected K" once every flooder is connected, waits for a line on its input, floods, then
// prints "flooded <bytes> <start ns> <end ns>" and closes its connections.
#include "Clock.h"
#include "Loopback.h"
#include "Payload.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The size of each send: large, as a program sending as fast as it can makes them.
constexpr std::size_t kSendBytes = 64 * 1024;
constexpr std::size_t kLineBytes = 80;

struct Options {
    std::uint16_t port = 0;
    int flooders = 8;
    int seconds = 10;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--port")
            options.port = std::uint16_t(value);
        else if (name == "--flooders")
            options.flooders = int(value);
        else if (name == "--seconds")
            options.seconds = int(value);
        else
            return false;
    }
    return argc % 2 == 1 && options.port != 0 && options.flooders > 0 && options.seconds > 0;
}

// Sends whole blocks of lines until the end time; returns the bytes the server took.
std::uint64_t Flood(int fd, std::int64_t endNs) {
    const std::string block = bench::Payload::Lines(0, kSendBytes, kLineBytes);
    std::uint64_t sent = 0;
    while (testkit::NowNs() < endNs) {
        const ssize_t count = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += std::uint64_t(count);
    }
    return sent;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --port P [--flooders K] [--seconds S]\n", argv[0]);
        return 2;
    }
    std::vector<int> fds;
    for (int i = 0; i < options.flooders; ++i) {
        fds.push_back(testkit::ConnectToLoopback(options.port));
        if (fds.back() < 0) {
            std::perror("connect");
            return 1;
        }
    }
    std::printf("connected %d\n", options.flooders);
    std::fflush(stdout);
    char go[64];
    if (std::fgets(go, sizeof go, stdin) == nullptr)
        return 0;

    const std::int64_t start = testkit::NowNs();
    const std::int64_t end = start + std::int64_t(options.seconds) * 1000000000;
    std::atomic<std::uint64_t> total = 0;
    std::vector<std::thread> threads;
    for (const int fd : fds)
        threads.emplace_back([&, fd] { total += Flood(fd, end); });
    for (auto& thread : threads)
        thread.join();
    std::printf("flooded %llu %lld %lld\n", static_cast<unsigned long long>(total.load()),
                static_cast<long long>(start), static_cast<long long>(testkit::NowNs()));
    std::fflush(stdout);
    for (const int fd : fds)
        ::close(fd);
    return 0;
}
