#pragma once

#include <QtGlobal>
#include <atomic>

// Receives on a raw descriptor until the peer closes, on a thread of its own, counting the bytes
// and checking that byte i of the stream is Pattern(i).
struct PatternReader {
    // Blanks among the letters, as a text box wraps a long word slowly.
    static char Pattern(qint64 offset) { return "abcdefghijklmnopqrstuv "[offset % 23]; }

    void Run(int fd);

    std::atomic<qint64> received = 0;
    std::atomic<int> mismatches = 0;
};
