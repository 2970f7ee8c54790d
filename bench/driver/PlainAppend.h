#pragma once

#include <QString>
#include <cstddef>

namespace bench {

// The plain way to log a long text with no blank: QPlainTextEdit::appendPlainText per received
// text (the server reads at most 256 KiB at a time). Its wrapping of one long word can take
// minutes, and one call cannot be interrupted, so it runs in a child process under a time bound.
class PlainAppend {
public:
    enum class Outcome {
        Finished,
        StillRunning, // the bound ran out while the child was at work
        Failed        // it did not start, or ended without its figures
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        double seconds = 0;
        double worstStallMs = 0;
        QString failure; // how the child ended, and what it said, when it failed
    };

    // In the child: appends, shows, and prints "plain <total ns> <worst step ns>".
    static int RunChild(std::size_t bytes);
    // In the parent: starts the child (this program with --plain-append) and waits up to boundMs.
    static Result Measure(const QString& program, std::size_t bytes, int boundMs);
};

} // namespace bench
