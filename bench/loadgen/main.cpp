// The load generator: a separate process of TCP clients for the benchmarks (see LoadGenerator.h).
//   linechat_loadgen --port P [--clients K] [--timeout-ms T] [--first-client F] [--connect at-once]
#include "DescriptorLimit.h"
#include "LoadGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Reads arguments as name and value pairs. strtol turns a value that is not a number into 0, so a
// bad port fails the final check. Any unknown name, or --connect with anything but at-once,
// rejects the whole command line.
bool ParseOptions(int argc, char** argv, bench::LoadGenerator::Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--port")
            options.port = std::uint16_t(value);
        else if (name == "--clients")
            options.clients = int(value);
        else if (name == "--timeout-ms")
            options.timeoutMs = int(value);
        else if (name == "--first-client")
            options.firstClient = int(value);
        else if (name == "--connect" && std::string(argv[i + 1]) == "at-once")
            options.atOnce = true;
        else
            return false;
    }
    // An even argc means a name was left without its value: "--port 5000 --clients" gives argc 4.
    return argc % 2 == 1 && options.port != 0 && options.clients > 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::LoadGenerator::Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s --port P [--clients K] [--timeout-ms T] [--first-client F] [--connect at-once]\n",
            argv[0]);
        return 2;
    }
    const long limit = platform::RaiseDescriptorLimit();
    // Each client holds one descriptor; 16 more are kept for the generator's own, such as its
    // epoll and diagnostics sockets.
    if (limit < options.clients + 16) {
        std::fprintf(stderr, "descriptor limit %ld is too small for %d clients\n", limit, options.clients);
        return 1;
    }
    // The constructor throws when epoll or the socket diagnostics cannot be opened; that ends with
    // the message and exit code 1.
    try {
        return bench::LoadGenerator(options).Run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
