// The bare epoll reader: the wire's floor for the benchmarks (see BareReader.h).
#include "BareReader.h"
#include "DescriptorLimit.h"

#include <cstdio>
#include <exception>

int main() {
    platform::RaiseDescriptorLimit();
    try {
        return bench::BareReader().Run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
