#pragma once

#include "Payload.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPlainTextEdit;

namespace server {
class TForm1;
}

namespace bench {

class LogWatch;

// The real server window, built and driven as the tests drive it, listening on a port the system
// chose. It watches the socket events without changing what the window's handlers do, and can
// route received text to a plain text box instead of the log box, for the baseline.
class ServerRig {
public:
    ServerRig();
    ~ServerRig();
    ServerRig(const ServerRig&) = delete;
    ServerRig& operator=(const ServerRig&) = delete;

    server::TForm1& Form() { return *form_; }
    std::uint16_t Port() const;
    int Listed() const;

    // The baseline: one QPlainTextEdit::appendPlainText per received text, the rest unchanged.
    void UsePlainLog();
    // True once the log holds payloadBytes of received text and, for the log box, its view has
    // painted after the last read: the log box lays out only when it paints. The plain log lays
    // out as it appends; its paint is not waited for, since text appended below its view may
    // never be painted.
    bool ShowsAll(std::uint64_t payloadBytes);

    // The received text the log holds, counted and checked for each client's order.
    struct Logged {
        Tally tally;
        int badLines = 0;  // lines not starting with the prefix
        int misplaced = 0; // lines of a client shown before one it sent earlier
        int heads = 0;     // line heads seen whole, of which misplaced were out of order
    };
    Logged LoggedPayload() const;
    QString LogText() const;

    // How long each accepted connection's handlers ran, in accept order.
    const std::vector<std::int64_t>& AcceptCosts() const { return acceptCosts_; }
    const std::vector<std::int64_t>& AcceptTimes() const { return acceptTimes_; }

private:
    void WatchReads();
    void WatchAccepts();
    qsizetype LogLength() const;

    std::unique_ptr<server::TForm1> form_;
    std::unique_ptr<QPlainTextEdit> plainLog_;
    std::unique_ptr<LogWatch> watch_; // of the log box's view, told of every read of either log
    std::int64_t acceptStartNs_ = 0;
    std::vector<std::int64_t> acceptCosts_;
    std::vector<std::int64_t> acceptTimes_;
};

} // namespace bench
