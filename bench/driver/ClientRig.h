#pragma once

#include "Payload.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace client {
class TForm1;
}

namespace bench {

class LogWatch;

// The real client window, built as the program builds it and connected to a listener on this
// machine. It watches the reads without changing what the window's handler does.
class ClientRig {
public:
    ClientRig();
    ~ClientRig();
    ClientRig(const ClientRig&) = delete;
    ClientRig& operator=(const ClientRig&) = delete;

    client::TForm1& Form() { return *form_; }
    // Connects to 127.0.0.1:port; true once the window says it is connected, within boundMs.
    bool Connect(std::uint16_t port, int boundMs);
    // True once the log holds payloadBytes of received text, one read a line, and its view has
    // painted after the last read.
    bool ShowsAll(std::uint64_t payloadBytes);
    // What the log holds, its line breaks left out.
    Tally LoggedTally() const;

private:
    void WatchReads();

    std::unique_ptr<client::TForm1> form_;
    std::unique_ptr<LogWatch> watch_; // of the log box
};

} // namespace bench
