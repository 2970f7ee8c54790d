#pragma once

#include "Suite.h"

#include <QString>
#include <QStringList>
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

    struct RoomRun {
        bool complete = false;
        double seconds = 0;
        unsigned queue = 0;  // the listener's accept queue as the kernel reports it
        int unaccepted = -1; // clients connected that the listener never took; -1: not known
    };

    FloodRun RunFlood(int flooders, int seconds);
    ChatTimes Chat(ServerRig& rig, int lines, int intervalMs);
    RoomRun RoomIntoServer(int clients);
    RoomRun RoomIntoBareAcceptor(int clients);
    QStringList RoomGeneratorArguments(std::uint16_t port, int clients) const;
    bool RoomConnected(const QStringList& ready, int clients, const QString& listener, RoomRun& run);
    struct VisitRun {
        bool complete = false;
        double seconds = 0;    // from the first connect until the last visitor saw the close
        double cpuSeconds = 0; // the server's processor time meanwhile
        qint64 residentBytes = 0;
    };
    static QString VisitText(const VisitRun& run, int visitors);
    static bool AllVisited(const QStringList& done, int visitors, VisitRun& run);
    QStringList RunVisitors(const QString& port, int visitors, int atOnce) const;
    VisitRun VisitsIntoServer(int visitors, int atOnce);
    VisitRun VisitsIntoBareAcceptor(int visitors, int atOnce);
    VisitRun VisitsIntoPacketSender(int visitors, int atOnce);
    QString Program(const QString& name) const;

    Suite::Options options_;
    ResultTable& table_;
};

} // namespace bench
