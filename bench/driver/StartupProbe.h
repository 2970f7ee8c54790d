#pragma once

#include <QString>

namespace bench {

// A program's start as a user meets it, measured from outside under an X server by the watcher
// program: time from exec to its first mapped window, and resident memory once settled. The
// median of a few runs, since one start is at the mercy of the disk cache and the other core.
class StartupProbe {
public:
    struct Sample {
        bool valid = false;
        double windowMs = 0;
        double residentKiB = 0;
        double anonymousKiB = 0; // the private part of the resident memory
        double processorMs = 0;  // of all its threads until the window mapped
    };

    static Sample Measure(const QString& watcher, const QString& program, const QString& display, int runs);
};

} // namespace bench
