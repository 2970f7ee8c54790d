#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

// A program's start as a user meets it, measured from outside under an X server by the watcher
// program: time from exec to its first mapped window with the processor time used by then, and
// resident memory once settled. The median of a few runs, since one start is at the mercy of the
// disk cache and the other core; programs compared with each other take turns, run by run, so
// that a change in the machine's load between them falls on all alike.
class StartupProbe {
public:
    struct Sample {
        bool valid = false;
        double windowMs = 0;
        double residentKiB = 0;
        double anonymousKiB = 0; // the private part of the resident memory
        double processorMs = 0;  // of all its threads until the window mapped
    };

    // One sample per program, in the order given.
    static std::vector<Sample> MeasureInTurn(const QString& watcher, const QStringList& programs,
                                             const QString& display, int runs);

private:
    struct Run {
        bool valid = false;
        double windowMs = 0;
        double residentKiB = 0;
        double anonymousKiB = 0;
        double processorMs = 0;
    };
    static Run RunOnce(const QString& watcher, const QString& program, const QString& display);
    static Sample MedianOf(const std::vector<Run>& runs);
};

} // namespace bench
