#pragma once

#include "Suite.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {
class ChildProcess;
}

namespace bench {

class ClientRig;
class ResultTable;

// B12: the client window takes a server's flood of 80-byte lines into its log, beside a bare
// reader taking the same flood. B13: while that flood runs, Enter in the client's send box until
// the line's first byte reaches the server. The server is the bare epoll program, sending as
// fast as the client takes the bytes.
class ClientFigures {
public:
    ClientFigures(const Suite::Options& options, ResultTable& table);
    void Flood();

private:
    struct FloodRun {
        bool complete = false;
        double seconds = 0;
        double worstStallMs = 0;
        double worstBusyStallMs = 0;
        double cpuSeconds = 0;            // of the GUI thread, while the flood ran
        double quietEnterMs = -1;         // Enter before the flood
        std::vector<double> floodEnterMs; // Enters during it
    };
    FloodRun IntoClient(std::size_t bytes);
    struct BareRun {
        double seconds = -1; // -1: it failed
        double cpuSeconds = 0;
    };
    BareRun IntoBareReader(std::size_t bytes);
    // Enter at the end of a typed line; the time until the server read a byte more, or -1.
    double EnterMs(ClientRig& rig, testkit::ChildProcess& server, int index);
    bool StartServer(testkit::ChildProcess& server, std::uint16_t& port);
    QString Program(const QString& name) const;

    Suite::Options options_;
    ResultTable& table_;
};

} // namespace bench
