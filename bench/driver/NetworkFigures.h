#pragma once

#include "Suite.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bench {

class ResultTable;
class ServerRig;

// The figures of the network side, each beside its baseline in the same run:
//   B8  fairness: flooders at full speed beside one chatting client
//   B9  a room of clients connecting at once, then one broadcast to all of them
//   B10 short visits, as scripts make them, 50 at a time
class NetworkFigures {
public:
    NetworkFigures(const Suite::Options& options, ResultTable& table);

    // bulkMegabytesPerSecond: B2 of the same run (one flooding peer), 0 when it did not run.
    void FloodBesideChat(double bulkMegabytesPerSecond);
    void Room();
    void Visits();

private:
    struct ChatTimes {
        std::vector<std::int64_t> sentNs;
        std::vector<std::int64_t> loggedNs;
        double WorstMs() const;
        double MedianMs() const;
    };
    struct FloodRun {
        bool complete = false;
        double megabytesPerSecond = 0;
        ChatTimes chat;
    };

    FloodRun RunFlood(int flooders, int seconds);
    ChatTimes Chat(ServerRig& rig, int lines, int intervalMs);
    double RoomIntoServer(int clients, bool& complete);
    double RoomIntoBareAcceptor(int clients, bool& complete);
    double VisitsIntoServer(int visitors, int atOnce, bool& complete);
    double VisitsIntoBareAcceptor(int visitors, int atOnce, bool& complete);
    QString Program(const QString& name) const;

    Suite::Options options_;
    ResultTable& table_;
};

} // namespace bench
