// Short visits to a server for the benchmarks (see Visitors.h).
//   linechat_visitors --port P [--visitors N] [--at-once C] [--line L] [--timeout-ms T]
#include "DescriptorLimit.h"
#include "Visitors.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Reads name and value pairs after the program name. Each value goes through strtol in base 10, so
// text that is not a number becomes 0.
bool ParseOptions(int argc, char** argv, bench::Visitors::Options& options) {
    // The i + 1 < argc test skips a trailing name that has no value. The parity check below then
    // rejects that case.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--port")
            options.port = std::uint16_t(value);
        else if (name == "--visitors")
            options.visitors = int(value);
        else if (name == "--at-once")
            options.atOnce = int(value);
        else if (name == "--line")
            options.lineBytes = std::size_t(value);
        else if (name == "--timeout-ms")
            options.timeoutMs = int(value);
        else
            return false;
    }
    // An odd argc means every name had a value: "--port 5000" gives argc 3.
    return argc % 2 == 1 && options.port != 0 && options.visitors > 0 && options.atOnce > 0 &&
           options.lineBytes > 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::Visitors::Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --port P [--visitors N] [--at-once C] [--line L] [--timeout-ms T]\n",
                     argv[0]);
        return 2;
    }
    // Done before any socket is opened.
    platform::RaiseDescriptorLimit();
    try {
        // The constructor throws when epoll_create1 fails. The catch reports that and exits with
        // 1.
        return bench::Visitors(options).Run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
