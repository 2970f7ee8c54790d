#pragma once

#include "Payload.h"
#include "ResultTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace testkit {
class ChildProcess;
}

namespace bench {

class ServerRig;

// A load for a receiver: clients shared among sending processes, and what they are told to send.
struct Load {
    int clients = 1;
    int processes = 1;
    QString command;
};

// One receiver's run under a load.
struct LoadRun {
    bool complete = false;
    double seconds = 0;
    double worstStallMs = 0;
    double worstBusyStallMs = 0;
    double cpuSeconds = 0; // of the receiving thread, while the load ran
};

// Every figure of the benchmark, each measured beside its baseline in the same run, in order.
class Suite {
public:
    struct Options {
        bool small = false; // a quick run with small sizes that only proves everything works
        bool ncat = true;   // run the ncat broker as the baseline of the scale figure
        QString display;    // an X display for the start-up figure, which fails without one
        QString binDir;     // where the helper programs are
        QString self;       // this program, for the child that runs the plain append
        QStringList only;   // the figures to run (B1 ... B14); empty runs them all
    };

    explicit Suite(const Options& options);
    void Run();
    const ResultTable& Table() const { return table_; }

private:
    bool Wanted(const QString& figure) const;
    void FanIn();
    void Bulk();
    void LongTexts();
    QStringList PlainBlobBaseline(std::size_t bytes, double logSeconds);
    void ScaleAndBroadcast();
    void Broadcast(ServerRig& rig, testkit::ChildProcess& generator, int clients);
    void NcatBroker(int clients);
    double BareAcceptRate(int clients, unsigned& queue);
    void Idle();

    LoadRun IntoServer(const Load& load, const Tally& expected, bool plain);
    LoadRun IntoBareReader(const Load& load, std::uint64_t bytes);
    bool CheckLog(ServerRig& rig, const Tally& expected, const QString& what);
    QString Program(const QString& name) const;
    QStringList GeneratorArguments(std::uint16_t port, int clients, int timeoutMs) const;

    Options options_;
    ResultTable table_;
    double worstStallMs_ = 0;
    double worstBusyStallMs_ = 0;
    double bulkMegabytesPerSecond_ = 0; // B2, the baseline of B8's flood
};

} // namespace bench
