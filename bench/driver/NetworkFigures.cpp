/*
 * Runs the network figures B8 to B10. Each one compares the server inside a ServerRig with helper
 * programs from options_.binDir that run as child processes. The driver talks to a helper by
 * sending it a command and reading back one answer line of space-separated words within a bound.
 * Times come from nanosecond stamps in those answers, or from NowNs on this side. Failures go to
 * table_.Fail together with the helpers' answers. B9 always adds a row, B8 adds one only when its
 * flood completed, and each B10 row needs both of its runs to complete.
 */
#include "NetworkFigures.h"

#include "AcceptQueueProbe.h"
#include "ChildProcess.h"
#include "Clock.h"
#include "FigureText.h"
#include "Loopback.h"
#include "Median.h"
#include "PacketSenderServer.h"
#include "ProcessCpu.h"
#include "ProcessMemory.h"
#include "ResultTable.h"
#include "ServerRig.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "WaitUntil.h"
#include "server/Unit1.h"

#include <QPlainTextEdit>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

// This bound in ms applies to waits and helper answers everywhere except in B9's room runs.
constexpr int kBoundMs = 120000;
// A room's connects that the listener drops are retried by the system for minutes: B9 gives up
// sooner, as a person would.
constexpr int kRoomBoundMs = 30000;
// The chat line: short, of a fixed size, so that the count of bytes read tells the lines read.
constexpr std::size_t kChatLineBytes = 32;
// This is B8's target for the worst chat delay, from send call to log.
constexpr double kChatTargetMs = 50;
// The flood may be this much slower into the log than one peer's bulk (B2) of the same run.
constexpr double kFloodWithin = 1.5;
// This is B10's target: our visits may take at most this many times the bare acceptor's seconds.
constexpr double kWithinBare = 2;
// The size of B9's broadcast line. The generators are told to expect this many bytes per client.
constexpr int kBroadcastBytes = 100;
// Each B10 visitor sends one line of this length. The bare acceptor's byte count is checked
// against visitors times this.
constexpr int kVisitLineBytes = 60;

QByteArray ChatLine(int index) {
    QByteArray line = "chat line " + QByteArray::number(index).rightJustified(4, '0') + ' ';
    line = line.leftJustified(qsizetype(kChatLineBytes) - 1, '.');
    return line + '\n';
}

} // namespace

// Returns the largest logged-minus-sent difference in ms over all lines, and 0 when there are no
// lines.
double NetworkFigures::ChatTimes::WorstMs() const {
    double worst = 0;
    for (std::size_t i = 0; i < sentNs.size(); ++i)
        worst = std::max(worst, (loggedNs[i] - sentNs[i]) / 1e6);
    return worst;
}

// Collects the same per-line delays and returns their median, the upper middle for an even count.
double NetworkFigures::ChatTimes::MedianMs() const {
    std::vector<double> delays;
    for (std::size_t i = 0; i < sentNs.size(); ++i)
        delays.push_back((loggedNs[i] - sentNs[i]) / 1e6);
    return Median(delays);
}

NetworkFigures::NetworkFigures(const Suite::Options& options, ResultTable& table)
    : options_(options)
    , table_(table) {}

// Helper programs are looked up by name in options_.binDir.
QString NetworkFigures::Program(const QString& name) const {
    return options_.binDir + u'/' + name;
}

// B8: flooders at full speed and one client that says a short line every second. The chat line's
// time from its send call to the log, and the flood's rate into the log.
void NetworkFigures::FloodBesideChat(double bulkMegabytesPerSecond) {
    // The small option shrinks the figure to 2 flooders for 2 s instead of 8 for 10 s.
    const int flooders = options_.small ? 2 : 8;
    const int seconds = options_.small ? 2 : 10;
    // The baseline chat runs in its own rig, which is destroyed before the flood's rig starts.
    ChatTimes alone;
    {
        ServerRig rig;
        // The baseline sends 2 lines (5 without small), 200 ms apart.
        alone = Chat(rig, options_.small ? 2 : 5, 200);
    }
    const FloodRun run = RunFlood(flooders, seconds);
    // No row is added when the run is incomplete, because RunFlood or Chat has already reported
    // the failure.
    if (!run.complete)
        return;
    const double worst = run.chat.WorstMs();
    // With B2 at 300 MB/s, a flood of 210 MB/s is met (210 × 1.5 = 315 ≥ 300) but 190 MB/s is not
    // (285). When B2 did not run, the result is false and the row shows "—".
    const bool floodMet =
        bulkMegabytesPerSecond > 0 && run.megabytesPerSecond * kFloodWithin >= bulkMegabytesPerSecond;
    table_.Add(
        {QStringLiteral("B8 fairness: %1 peers flood for %2 s beside one chatting peer (a line a second)")
             .arg(flooders)
             .arg(seconds),
         QStringLiteral("chat line from send to log: largest %1 ms, median %2 ms (%3 lines); flood %4 MB/s "
                        "into the log")
             .arg(worst, 0, 'f', 1)
             .arg(run.chat.MedianMs(), 0, 'f', 1)
             .arg(run.chat.sentNs.size())
             .arg(run.megabytesPerSecond, 0, 'f', 0),
         QStringLiteral("the same chat with no flood: largest %1 ms; B2 (one peer) in this run: %2")
             .arg(alone.WorstMs(), 0, 'f', 1)
             .arg(bulkMegabytesPerSecond > 0
                      ? QString::number(bulkMegabytesPerSecond, 'f', 0) + QStringLiteral(" MB/s")
                      : QStringLiteral("not run")),
         bulkMegabytesPerSecond > 0 ? QStringLiteral("flood rate %1 B2's")
                                          .arg(Times(run.megabytesPerSecond / bulkMegabytesPerSecond))
                                    : QStringLiteral("—"),
         QStringLiteral("chat ≤ 50 ms; flood within 1.5× of B2"),
         Met(worst <= kChatTargetMs) + QStringLiteral("; flood: ") +
             (bulkMegabytesPerSecond > 0 ? Met(floodMet) : QStringLiteral("—"))});
}

// Starts the flooders and waits until they say "connected" and the rig lists all of them. It then
// sends "go", chats on this rig meanwhile, reads "flooded <total> <start ns>", and waits until the
// server has read the total.
NetworkFigures::FloodRun NetworkFigures::RunFlood(int flooders, int seconds) {
    ServerRig rig;
    testkit::ChildProcess flood;
    flood.Start(Program(QStringLiteral("linechat_flood")),
                {QStringLiteral("--port"), QString::number(rig.Port()), QStringLiteral("--flooders"),
                 QString::number(flooders), QStringLiteral("--seconds"), QString::number(seconds)});
    if (flood.NextAnswer(kBoundMs).value(0) != QStringLiteral("connected") ||
        !testkit::WaitUntil([&] { return rig.Listed() == flooders; }, kBoundMs)) {
        table_.Fail(QStringLiteral("B8: the flooders did not connect: ") + flood.ErrorText());
        return {};
    }
    // The connection list is copied before Chat connects its client, so the chat's bytes never
    // count in floodRead.
    const auto floodSides = rig.Form().ServerSocket1->Connections();
    const auto floodRead = [&] {
        std::uint64_t bytes = 0;
        for (const auto& connection : floodSides)
            bytes += connection->BytesReceived();
        return bytes;
    };
    flood.Send(QStringLiteral("go"));
    FloodRun run;
    // Chat sends seconds − 1 lines a second apart, so its lines go out while the flood is still
    // running.
    run.chat = Chat(rig, seconds - 1, 1000);
    const QStringList flooded = flood.NextAnswer(kBoundMs);
    const std::uint64_t total = flooded.value(1).toULongLong();
    run.complete = flooded.value(0) == QStringLiteral("flooded") && !run.chat.sentNs.empty() &&
                   testkit::WaitUntil([&] { return floodRead() >= total; }, kBoundMs);
    // The stamp is taken after the wait, so the rate covers the time the server needed to drain
    // everything into the log.
    const std::int64_t drained = testkit::NowNs();
    if (!run.complete) {
        table_.Fail(QStringLiteral("B8: %1 of %2 flooded bytes read; the flood said %3")
                        .arg(floodRead())
                        .arg(total)
                        .arg(flooded.join(u' ')));
        // The run goes back incomplete. FloodBesideChat then adds no row.
        return run;
    }
    // Total bytes over the seconds from the flood's own start stamp to drained, in MB. For
    // example, 2e9 bytes over 10 s gives 200 MB/s. The child's stamp is subtracted from NowNs
    // directly, so both must come from the same clock.
    run.megabytesPerSecond = double(total) / ((drained - flooded.value(2).toLongLong()) / 1e9) / 1e6;
    return run;
}

// A client that sends a chat line every intervalMs from a thread of its own, so that its send
// times do not wait for the window; each line's time in the log is taken when the read handler
// that logged its last byte returns.
NetworkFigures::ChatTimes NetworkFigures::Chat(ServerRig& rig, int lines, int intervalMs) {
    // The count is taken before connecting, so the chat client's entry can be recognised as the
    // count rising by one.
    const int listed = rig.Listed();
    const int fd = testkit::ConnectToLoopback(rig.Port());
    if (fd < 0 || !testkit::WaitUntil([&] { return rig.Listed() == listed + 1; }, kBoundMs)) {
        table_.Fail(QStringLiteral("chat: could not connect"));
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // The newest connection is taken as the chat's. This holds only if no other client connected
    // in the meantime.
    const auto chatSide = rig.Form().ServerSocket1->Connections().back();
    ChatTimes times;
    times.sentNs.assign(std::size_t(lines), 0);
    times.loggedNs.assign(std::size_t(lines), 0);
    std::size_t logged = 0;
    // The handler is replaced in place: the new one calls the original first and then stamps chat
    // lines. It has to be put back before this function returns, because the new handler captures
    // locals by reference.
    auto& onRead = rig.Form().ServerSocket1->OnClientRead;
    const auto readText = onRead;
    onRead = [&](platform::TCustomWinSocket* socket) {
        readText(socket);
        if (socket != chatSide.get())
            return;
        const std::int64_t now = testkit::NowNs();
        // Every line whose last byte has now arrived gets this read's stamp. For example, 70 bytes
        // received means 70/32 = 2 whole lines. The count stops at the number of lines sent.
        for (; logged < chatSide->BytesReceived() / kChatLineBytes && logged < times.loggedNs.size();
             ++logged)
            times.loggedNs[logged] = now;
    };
    // The window's thread reads the send times only once this thread has ended.
    std::thread talk([&] {
        // The thread sleeps before each line, so the first line leaves intervalMs after the start.
        // The send stamp is taken just before the send call.
        for (int i = 0; i < lines; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            const QByteArray line = ChatLine(i);
            times.sentNs[std::size_t(i)] = testkit::NowNs();
            ::send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
        }
    });
    // The wait ends once every line has a log stamp, or when the bound passes. The join then waits
    // for the sending thread either way.
    const bool complete = testkit::WaitUntil([&] { return logged == std::size_t(lines); }, kBoundMs);
    talk.join();
    // The original handler is restored before anything is returned.
    onRead = readText;
    ::close(fd);
    // The last line's text must also be in Memo1, so the bytes counted on the socket must also
    // have reached the log.
    if (!complete || !rig.Form().Memo1->Text().contains(QString::fromLatin1(ChatLine(lines - 1)))) {
        table_.Fail(QStringLiteral("chat: %1 of %2 lines logged").arg(logged).arg(lines));
        return {};
    }
    return times;
}

// B9: a room of clients whose connects all start at once; the time until every one is listed
// and one "SendMeg" has reached every one. A client that believes it is connected while the
// listener never took its connection (its queue overflowed) fails the figure.
void NetworkFigures::Room() {
    // The room has 100 clients with the small option and 1000 without.
    const int clients = options_.small ? 100 : 1000;
    const RoomRun server = RoomIntoServer(clients);
    const RoomRun bare = RoomIntoBareAcceptor(clients);
    // The listener's queue as the kernel reports it (its Send-Q in `ss -lt`), and the clients it never
    // took.
    const auto listener = [](const RoomRun& run) {
        // An unknown count (-1) is shown as "not known how many".
        return QStringLiteral("; listener's queue %1; %2 connected but never accepted")
            .arg(run.queue)
            .arg(run.unaccepted < 0 ? QStringLiteral("not known how many") : QString::number(run.unaccepted));
    };
    const auto time = [](const RoomRun& run, const QString& until) {
        // A failed run shows "failed" instead of its seconds.
        return run.complete ? Seconds(run.seconds) + until : QStringLiteral("failed");
    };
    table_.Add(
        {QStringLiteral("B9 room: %1 clients start their connects at once; all listed, one SendMeg "
                        "of %2 B reaches all")
             .arg(clients)
             .arg(kBroadcastBytes),
         time(server, QStringLiteral(" from the first connect until every client has the line")) +
             listener(server),
         QStringLiteral("bare epoll acceptor, one send per connection once all are in: ") +
             time(bare, QString()) + listener(bare),
         server.complete && bare.complete ? Times(server.seconds / bare.seconds) + QStringLiteral(" of bare")
                                          : QStringLiteral("—"),
         QStringLiteral("every client accepted, listed and reached"), Met(server.complete && bare.complete)});
}

// Puts the broadcast text of kBroadcastBytes into Memo2 and starts the generator with every
// connect at once. Once all clients are listed it calls SpeedButton1Click, and the generator
// reports when each client has received that many bytes.
NetworkFigures::RoomRun NetworkFigures::RoomIntoServer(int clients) {
    ServerRig rig;
    RoomRun run;
    // The accept queue is read before any client connects.
    run.queue = AcceptQueueProbe(rig.Port()).Read().limit;
    const std::string line(kBroadcastBytes, 'r');
    rig.Form().Memo2->setPlainText(QString::fromLatin1(line));
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")), RoomGeneratorArguments(rig.Port(), clients));
    const QStringList ready = generator.NextAnswer(kRoomBoundMs);
    if (!RoomConnected(ready, clients, QStringLiteral("server"), run))
        return run;
    if (!testkit::WaitUntil([&] { return rig.Listed() == clients; }, kRoomBoundMs)) {
        table_.Fail(
            QStringLiteral("B9: %1 of %2 listed (%3)").arg(rig.Listed()).arg(clients).arg(ready.join(u' ')));
        return run;
    }
    // The broadcast starts only after every client is listed.
    rig.Form().SpeedButton1Click();
    generator.Send(QStringLiteral("expect %1").arg(kBroadcastBytes));
    const QStringList received = generator.NextAnswer(kRoomBoundMs);
    run.complete = received.value(0) == QStringLiteral("received") && received.value(1).toInt() == clients;
    if (!run.complete)
        table_.Fail(QStringLiteral("B9: the line reached %1").arg(received.join(u' ')));
    // The time runs from the ready answer's start stamp (field 3) to the received answer's end
    // stamp (field 4). It is computed even when the run failed, but Room then shows "failed".
    run.seconds = (received.value(4).toLongLong() - ready.value(3).toLongLong()) / 1e9;
    return run;
}

// Starts the bare reader, whose first answer carries its port as the second word. It is told to
// send the line once all clients are in, so there is no listing step to wait for here.
NetworkFigures::RoomRun NetworkFigures::RoomIntoBareAcceptor(int clients) {
    RoomRun run;
    testkit::ChildProcess bare;
    QStringList port;
    if (!bare.Start(Program(QStringLiteral("linechat_bare_reader")), {}) ||
        (port = bare.NextAnswer(5000)).size() < 2) {
        table_.Fail(QStringLiteral("B9: the bare acceptor did not start"));
        return run;
    }
    // The queue is read before the bare reader is told to send or any client connects.
    run.queue = AcceptQueueProbe(port[1].toUShort()).Read().limit;
    bare.Send(QStringLiteral("send-when %1 %2").arg(clients).arg(kBroadcastBytes));
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")),
                    RoomGeneratorArguments(port[1].toUShort(), clients));
    const QStringList ready = generator.NextAnswer(kRoomBoundMs);
    if (!RoomConnected(ready, clients, QStringLiteral("bare acceptor"), run))
        return run;
    generator.Send(QStringLiteral("expect %1").arg(kBroadcastBytes));
    const QStringList received = generator.NextAnswer(kRoomBoundMs);
    run.complete = received.value(0) == QStringLiteral("received") && received.value(1).toInt() == clients;
    if (!run.complete)
        table_.Fail(
            QStringLiteral("B9 bare: the line reached %1 (%2)").arg(received.join(u' '), ready.join(u' ')));
    run.seconds = (received.value(4).toLongLong() - ready.value(3).toLongLong()) / 1e9;
    return run;
}

// "--connect at-once" makes all connects start together. The generator's own timeout matches
// kRoomBoundMs.
QStringList NetworkFigures::RoomGeneratorArguments(std::uint16_t port, int clients) const {
    return {QStringLiteral("--port"),    QString::number(port),          QStringLiteral("--clients"),
            QString::number(clients),    QStringLiteral("--timeout-ms"), QString::number(kRoomBoundMs),
            QStringLiteral("--connect"), QStringLiteral("at-once")};
}

// ready <connected> <failed> <start ns> <end ns> <first failure> <connected but not accepted>
bool NetworkFigures::RoomConnected(const QStringList& ready, int clients, const QString& listener,
                                   RoomRun& run) {
    // A ready answer without field 6 gives -1. Success needs exactly 0, so an unknown count fails
    // the figure.
    run.unaccepted = ready.value(6, QStringLiteral("-1")).toInt();
    if (ready.value(0) == QStringLiteral("ready") && ready.value(1).toInt() == clients && run.unaccepted == 0)
        return true;
    table_.Fail(QStringLiteral("B9: %1 clients believed they were connected while the %2 (queue %3) held no "
                               "connection of theirs; %4 of %5 connected (%6)")
                    .arg(run.unaccepted)
                    .arg(listener)
                    .arg(run.queue)
                    .arg(ready.value(1).toInt())
                    .arg(clients)
                    .arg(ready.join(u' ')));
    return false;
}

// B10: visits as scripts make them, a few at a time; the time from the first connect until the
// last visitor has seen the server close its connection. Beside it the bare acceptor, and
// Packet Sender's TCP server as the tool a person would pick instead.
void NetworkFigures::Visits() {
    // Uses 200 visitors, 10 at a time, with the small option, and 2000, 50 at a time, without.
    const int visitors = options_.small ? 200 : 2000;
    const int atOnce = options_.small ? 10 : 50;
    const VisitRun ours = VisitsIntoServer(visitors, atOnce);
    const VisitRun bare = VisitsIntoBareAcceptor(visitors, atOnce);
    // The row is added only when both runs completed. Otherwise their failures are already in the
    // table.
    if (ours.complete && bare.complete)
        table_.Add(
            {QStringLiteral("B10 visits: %1 peers, %2 at a time, each connects, sends one line and leaves")
                 .arg(visitors)
                 .arg(atOnce),
             VisitText(ours, visitors) + QStringLiteral("; every line logged, every entry gone"),
             QStringLiteral("bare epoll acceptor: ") + VisitText(bare, visitors),
             Times(ours.seconds / bare.seconds) + QStringLiteral(" of bare"),
             QStringLiteral("within 2× of bare"), Met(ours.seconds <= kWithinBare * bare.seconds)});
    // Packet Sender always runs, but its row also needs our run to be complete, because it is
    // compared with ours.
    const VisitRun packetSender = VisitsIntoPacketSender(visitors, atOnce);
    if (ours.complete && packetSender.complete)
        table_.Add({QStringLiteral("B10 baseline: the same visits into Packet Sender's TCP server"),
                    VisitText(packetSender, visitors) +
                        QStringLiteral("; %1 MiB resident after").arg(packetSender.residentBytes >> 20),
                    QStringLiteral("ours: ") + VisitText(ours, visitors),
                    Times(packetSender.seconds / ours.seconds) + QStringLiteral(" slower than ours"),
                    QStringLiteral("—"), QStringLiteral("—")});
}

// Visits per second are visitors over seconds. For example, 2000 visits in 4 s gives 500.
QString NetworkFigures::VisitText(const VisitRun& run, int visitors) {
    return Seconds(run.seconds) + QStringLiteral(" (%1 visits/s; %2 processor time)")
                                      .arg(visitors / run.seconds, 0, 'f', 0)
                                      .arg(Seconds(run.cpuSeconds));
}

// The visitors' answer: "visited <left> <failed> <first connect ns> <last close ns> <how>".
QStringList NetworkFigures::RunVisitors(const QString& port, int visitors, int atOnce) const {
    testkit::ChildProcess visits;
    visits.Start(Program(QStringLiteral("linechat_visitors")),
                 {QStringLiteral("--port"), port, QStringLiteral("--visitors"), QString::number(visitors),
                  QStringLiteral("--at-once"), QString::number(atOnce), QStringLiteral("--line"),
                  QString::number(kVisitLineBytes), QStringLiteral("--timeout-ms"),
                  QString::number(kBoundMs)});
    // The answer is waited on 5 s beyond the visitors' own timeout, so a visitor run that timed
    // out can still give its answer.
    return visits.NextAnswer(kBoundMs + 5000);
}

bool NetworkFigures::AllVisited(const QStringList& done, int visitors, VisitRun& run) {
    // Seconds run from the first connect (field 3) to the last close (field 4). They are set even
    // when the answer is not a full "visited".
    run.seconds = (done.value(4).toLongLong() - done.value(3).toLongLong()) / 1e9;
    return done.value(0) == QStringLiteral("visited") && done.value(1).toInt() == visitors;
}

// The server runs on this thread: its processor time is the thread's.
NetworkFigures::VisitRun NetworkFigures::VisitsIntoServer(int visitors, int atOnce) {
    ServerRig rig;
    VisitRun run;
    // Only this thread's processor time is read before and after the visits.
    const std::int64_t cpuBefore = testkit::ThreadCpuNs();
    const QStringList done = RunVisitors(QString::number(rig.Port()), visitors, atOnce);
    run.cpuSeconds = double(testkit::ThreadCpuNs() - cpuBefore) / 1e9;
    // These are the lines expected in the log, one from each visitor, each kVisitLineBytes long.
    Tally expected;
    for (int visitor = 0; visitor < visitors; ++visitor)
        expected.Add(Payload::Line(visitor, 0, kVisitLineBytes));
    run.complete =
        AllVisited(done, visitors, run) && testkit::WaitUntil([&] { return rig.Listed() == 0; }, kBoundMs);
    if (run.complete) {
        const ServerRig::Logged logged = rig.LoggedPayload();
        // The payload parsed from the log must tally exactly with the expected lines and contain
        // no bad lines.
        run.complete = logged.tally == expected && logged.badLines == 0;
    }
    if (!run.complete)
        table_.Fail(QStringLiteral("B10: %1; %2 still listed").arg(done.join(u' ')).arg(rig.Listed()));
    return run;
}

NetworkFigures::VisitRun NetworkFigures::VisitsIntoBareAcceptor(int visitors, int atOnce) {
    testkit::ChildProcess bare;
    QStringList port;
    VisitRun run;
    if (!bare.Start(Program(QStringLiteral("linechat_bare_reader")), {}) ||
        (port = bare.NextAnswer(5000)).size() < 2) {
        table_.Fail(QStringLiteral("B10: the bare acceptor did not start"));
        return run;
    }
    // Only the bare reader's main thread is measured, to compare with our server's single thread.
    const std::int64_t cpuBefore = MainThreadCpuNs(bare.Pid());
    const QStringList done = RunVisitors(port[1], visitors, atOnce);
    run.cpuSeconds = double(MainThreadCpuNs(bare.Pid()) - cpuBefore) / 1e9;
    // The second word of the "count" answer is the number of bytes read. It must equal visitors ×
    // kVisitLineBytes.
    bare.Send(QStringLiteral("count"));
    const QStringList count = bare.NextAnswer(5000);
    run.complete = AllVisited(done, visitors, run) &&
                   count.value(1).toULongLong() == std::uint64_t(visitors) * kVisitLineBytes;
    if (!run.complete)
        table_.Fail(QStringLiteral("B10 bare: %1 / %2").arg(done.join(u' '), count.join(u' ')));
    return run;
}

// Its processor time is that of all its threads; what it logged is not read back.
NetworkFigures::VisitRun NetworkFigures::VisitsIntoPacketSender(int visitors, int atOnce) {
    PacketSenderServer server;
    VisitRun run;
    // A port of 0 means no free port was found.
    const std::uint16_t port = testkit::FreePort();
    if (port == 0 || !server.Start(options_.display, port)) {
        table_.Fail(QStringLiteral("B10 baseline: Packet Sender did not start: %1")
                        .arg(port == 0 ? QStringLiteral("no free port") : server.Failure()));
        return run;
    }
    const std::int64_t cpuBefore = ProcessCpuNs(server.Pid());
    const QStringList done = RunVisitors(QString::number(port), visitors, atOnce);
    run.cpuSeconds = double(ProcessCpuNs(server.Pid()) - cpuBefore) / 1e9;
    // Resident memory is read after the visits and reported in MiB in the baseline row.
    run.residentBytes = ProcessMemory::Of(server.Pid()).residentBytes;
    run.complete = AllVisited(done, visitors, run);
    if (!run.complete)
        table_.Fail(QStringLiteral("B10 baseline, Packet Sender: %1").arg(done.join(u' ')));
    return run;
}

} // namespace bench
