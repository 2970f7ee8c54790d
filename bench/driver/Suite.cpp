/*
 * Runs the benchmark figures B1 to B14 that the options select, and writes each one as a row, a
 * note or a failed check into one ResultTable. Run calls the figures in a fixed order, with scale
 * first. B1 and B2 share the GUI-stall maxima that become B3, and B2's throughput feeds B8. Each
 * load figure starts a fresh ServerRig or a bare-reader child, drives load-generator children
 * through GeneratorCrowd or ChildProcess, and reads their text answers by field position.
 * IntoServer and IntoBareReader return LoadRun figures that are complete only when every expected
 * byte arrived, and CheckLog then compares the log's tally with what was sent.
 */
#include "Suite.h"

#include "AcceptQueueProbe.h"
#include "ChildProcess.h"
#include "ClientFigures.h"
#include "Clock.h"
#include "FigureText.h"
#include "FindFigures.h"
#include "GeneratorCrowd.h"
#include "LatenessProbe.h"
#include "Loopback.h"
#include "Median.h"
#include "NetworkFigures.h"
#include "PlainAppend.h"
#include "ProcessCpu.h"
#include "ProcessMemory.h"
#include "SendBoxFigures.h"
#include "ServerRig.h"
#include "StartupProbe.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "WaitUntil.h"
#include "server/Unit1.h"
#include "server/Unit2.h"

#include <QPlainTextEdit>
#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// Time bounds: a baseline that needs longer is reported as slower than the bound.
constexpr int kLoadBoundMs = 120000;
constexpr int kPlainBlobBoundMs = 30000;
constexpr int kSmallPlainBlobBoundMs = 5000;
constexpr int kConnectBoundMs = 120000;
constexpr double kStallTargetMs = 50;
constexpr double kStartupTarget = 1.2; // of the bare window, for each start-up figure

// "Within N× of a floor" is judged only while the floor is faster than what it is the floor of; a
// floor that did not run fails the row.
QString MetAgainstFloor(double seconds, double floorSeconds, bool floorRan, double factor) {
    // A floor that did not run fails the row rather than passing it, since there is nothing to
    // judge against.
    if (!floorRan)
        return QStringLiteral("NO (the floor did not run)");
    // When the floor is slower, for example our 3 s against a floor of 4 s, the row shows "—"
    // instead of a verdict.
    if (floorSeconds > seconds)
        return QStringLiteral("—");
    // For a factor of 5 and a floor of 0.4 s, anything up to 2 s meets the target.
    return Met(seconds <= factor * floorSeconds);
}

QString MetAgainstFloor(const LoadRun& run, const LoadRun& floor, double factor) {
    // An incomplete run on either side is passed as a floor that did not run, so the row then
    // reads NO.
    return MetAgainstFloor(run.seconds, floor.seconds, floor.complete && run.complete, factor);
}

QString Finished(const LoadRun& run) {
    return run.complete ? Seconds(run.seconds) : QStringLiteral("failed (see the checks)");
}

QString CpuPerLine(const LoadRun& run, double lines) {
    // The CPU time is averaged over every line sent: 2 s of CPU for 200000 lines prints 10.00 µs.
    return run.complete ? QStringLiteral("%1 µs CPU per line").arg(run.cpuSeconds * 1e6 / lines, 0, 'f', 2)
                        : QStringLiteral("no CPU figure");
}

// A ratio between two runs, shown only when both ran to the end.
QString RatioOf(const LoadRun& run, const LoadRun& other, const QString& ratio) {
    return run.complete && other.complete ? ratio : QStringLiteral("—");
}

QString StartupCell(const StartupProbe::Sample& sample) {
    return QStringLiteral("%1 MiB; %2 MiB; %3 ms (%4 ms CPU)")
        .arg(sample.residentKiB / 1024, 0, 'f', 1)
        .arg(sample.anonymousKiB / 1024, 0, 'f', 1)
        .arg(sample.windowMs, 0, 'f', 0)
        .arg(sample.processorMs, 0, 'f', 0);
}

QString Rate(double perSecond, const QString& unit) {
    // At or above one million the value is shown in M, otherwise in k: 250000 gives "250.0 k",
    // 3.5e6 gives "3.5 M" and 500 gives "0.5 k".
    return QString::number(perSecond >= 1e6 ? perSecond / 1e6 : perSecond / 1e3, 'f', 1) +
           (perSecond >= 1e6 ? QStringLiteral(" M") : QStringLiteral(" k")) + unit;
}

// Builds the expected content of a fan-in run from Payload::Line for each client and index, so the
// log's tally can be compared with it byte for byte.
Tally FanInTally(int clients, int lines, int size) {
    Tally tally;
    for (int client = 0; client < clients; ++client)
        for (int index = 0; index < lines; ++index)
            tally.Add(Payload::Line(client, index, std::size_t(size)));
    return tally;
}

QString SizeText(std::size_t bytes) {
    // Both units round down: 1.5 MiB prints as "1 MiB".
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                                : QStringLiteral("%1 KiB").arg(bytes >> 10);
}

} // namespace

Suite::Suite(const Options& options)
    : options_(options) {}

void Suite::Run() {
    // Scale first, while the process is fresh, so that its memory figure is not blurred by what
    // the other figures left to the allocator.
    if (Wanted(QStringLiteral("B5")) || Wanted(QStringLiteral("B6")))
        ScaleAndBroadcast();
    if (Wanted(QStringLiteral("B1")))
        FanIn();
    if (Wanted(QStringLiteral("B2")))
        Bulk();
    // B3 has no run of its own; it reports the largest stalls kept from whichever of B1 and B2
    // ran.
    if (Wanted(QStringLiteral("B1")) || Wanted(QStringLiteral("B2")))
        table_.Add({QStringLiteral("B3 GUI stall during B1 and B2 (largest lateness of a 10 ms timer)"),
                    QStringLiteral("%1 ms (%2 ms counting only time the GUI thread ran)")
                        .arg(worstStallMs_, 0, 'f', 1)
                        .arg(worstBusyStallMs_, 0, 'f', 1),
                    QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("≤ 50 ms"),
                    Met(worstStallMs_ <= kStallTargetMs) + QStringLiteral("; running time only: ") +
                        Met(worstBusyStallMs_ <= kStallTargetMs)});
    NetworkFigures network(options_, table_);
    // Runs after B2 so that B2's rate is set first; a B2 that did not complete leaves 0.
    if (Wanted(QStringLiteral("B8")))
        network.FloodBesideChat(bulkMegabytesPerSecond_);
    if (Wanted(QStringLiteral("B9")))
        network.Room();
    if (Wanted(QStringLiteral("B10")))
        network.Visits();
    if (Wanted(QStringLiteral("B4")))
        LongTexts();
    if (Wanted(QStringLiteral("B11")))
        FindFigures(options_, table_).RareWord();
    if (Wanted(QStringLiteral("B12")) || Wanted(QStringLiteral("B13")))
        ClientFigures(options_, table_).Flood();
    if (Wanted(QStringLiteral("B14")))
        SendBoxFigures(options_, table_).PasteAndKeys();
    if (Wanted(QStringLiteral("B7")))
        Idle();
}

bool Suite::Wanted(const QString& figure) const {
    // An empty list selects every figure.
    return options_.only.isEmpty() || options_.only.contains(figure);
}

QString Suite::Program(const QString& name) const {
    return options_.binDir + u'/' + name;
}

QStringList Suite::GeneratorArguments(std::uint16_t port, int clients, int timeoutMs) const {
    return {QStringLiteral("--port"), QString::number(port),          QStringLiteral("--clients"),
            QString::number(clients), QStringLiteral("--timeout-ms"), QString::number(timeoutMs)};
}

// B1: many clients each sending short lines, a burst of them per send call, from several
// processes at once: together they send faster than one reader takes the lines, so the times
// are the readers' and not the sender's.
void Suite::FanIn() {
    const int clients = options_.small ? 20 : 1000;
    const int lines = options_.small ? 20 : 200;
    const int size = 60;
    const int perSend = 10;
    const int processes = options_.small ? 2 : 4;
    // The generator command is plain text: "burst 200 60 10" for the full run.
    const Load load{clients, processes, QStringLiteral("burst %1 %2 %3").arg(lines).arg(size).arg(perSend)};
    const Tally expected = FanInTally(clients, lines, size);
    // All three runs use the same load, each with fresh processes: the bare reader first, then the
    // log box, then the plain log.
    const LoadRun bare = IntoBareReader(load, expected.bytes);
    const LoadRun log = IntoServer(load, expected, false);
    const LoadRun plain = IntoServer(load, expected, true);
    // Only the log box's stalls feed B3; the plain log's stall goes into the note below.
    worstStallMs_ = std::max(worstStallMs_, log.worstStallMs);
    worstBusyStallMs_ = std::max(worstBusyStallMs_, log.worstBusyStallMs);
    const double totalLines = double(clients) * lines;
    // For 1000 × 200 lines in 0.8 s this gives 250000 lines/s.
    const double linesPerSecond = totalLines / log.seconds;
    const QString figure = QStringLiteral("B1 fan-in: %1 clients × %2 lines of %3 B, %4 lines per send, from "
                                          "%5 processes")
                               .arg(clients)
                               .arg(lines)
                               .arg(size)
                               .arg(perSend)
                               .arg(processes);
    // The verdict needs the plain log to be at least 10 times slower than the log box and the log
    // box to reach 200000 lines/s. An unfinished baseline fails the row outright.
    table_.Add(
        {figure + QStringLiteral(" (vs plain log)"),
         Seconds(log.seconds) + QStringLiteral(", ") + Rate(linesPerSecond, QStringLiteral("lines/s")) +
             QStringLiteral("; ") + CpuPerLine(log, totalLines),
         QStringLiteral("plain QPlainTextEdit: ") + Finished(plain) + QStringLiteral("; ") +
             CpuPerLine(plain, totalLines),
         RatioOf(log, plain,
                 Times(plain.seconds / log.seconds) + QStringLiteral(" faster; ") +
                     Times(plain.cpuSeconds / log.cpuSeconds) + QStringLiteral(" less CPU")),
         QStringLiteral("≥ 10× faster; ≥ 200 k lines/s"),
         plain.complete ? Met(log.complete && plain.seconds / log.seconds >= 10 && linesPerSecond >= 200000)
                        : QStringLiteral("NO (the baseline did not finish)")});
    table_.Add({figure + QStringLiteral(" (vs wire)"),
                Seconds(log.seconds) + QStringLiteral("; ") + CpuPerLine(log, totalLines),
                QStringLiteral("bare epoll reader: ") + Finished(bare) + QStringLiteral("; ") +
                    CpuPerLine(bare, totalLines),
                RatioOf(log, bare,
                        Times(log.seconds / bare.seconds) + QStringLiteral(" of bare; CPU ") +
                            Times(log.cpuSeconds / bare.cpuSeconds)),
                QStringLiteral("within 5× of bare"), MetAgainstFloor(log, bare, 5)});
    table_.Note(QStringLiteral("B1 largest stall: log box %1 ms, plain QPlainTextEdit %2 ms.")
                    .arg(log.worstStallMs, 0, 'f', 1)
                    .arg(plain.worstStallMs, 0, 'f', 1));
}

// B2: one peer sending 80-byte lines in 64 KiB sends, as fast as the socket takes them.
void Suite::Bulk() {
    // 48 MiB for the full run, 1 MiB for the small one.
    const std::size_t bytes = (options_.small ? 1 : 48) * std::size_t(1024 * 1024);
    const Load load{1, 1, QStringLiteral("bulk %1 80").arg(bytes)};
    Tally expected;
    // Client 0's 80-byte lines, filling the bulk size.
    expected.Add(Payload::Lines(0, bytes, 80));
    const LoadRun bare = IntoBareReader(load, bytes);
    const LoadRun log = IntoServer(load, expected, false);
    worstStallMs_ = std::max(worstStallMs_, log.worstStallMs);
    worstBusyStallMs_ = std::max(worstBusyStallMs_, log.worstBusyStallMs);
    const double megabytesPerSecond = double(bytes) / log.seconds / 1e6;
    // Kept for B8 only when the run completed.
    bulkMegabytesPerSecond_ = log.complete ? megabytesPerSecond : 0;
    // The printed bound is four times the bytes sent, as IntoServer sets it, so 48 MiB prints as
    // 192 MiB.
    table_.Note(
        QStringLiteral(
            "B2 raises the log box's bound (SetMaxBytes) from its default 64 MiB of UTF-16 text to "
            "%1 MiB: at the default it keeps only the newest 32 M characters, less than the figure sends.")
            .arg(bytes * 4 >> 20));
    // The verdict cell holds two judgements: the absolute rate, and the ratio to the bare reader.
    table_.Add({QStringLiteral("B2 bulk: one peer, %1 MiB of 80 B lines").arg(bytes >> 20),
                QString::number(megabytesPerSecond, 'f', 0) + QStringLiteral(" MB/s into the log (") +
                    Seconds(log.seconds) + QStringLiteral("; GUI thread ") + Seconds(log.cpuSeconds) +
                    QStringLiteral(" CPU)"),
                QStringLiteral("bare epoll reader: ") +
                    (bare.complete ? QString::number(double(bytes) / bare.seconds / 1e6, 'f', 0) +
                                         QStringLiteral(" MB/s")
                                   : QStringLiteral("failed")),
                RatioOf(log, bare, Times(log.seconds / bare.seconds) + QStringLiteral(" of bare")),
                QStringLiteral("≥ 50 MB/s; within 5× of bare"),
                Met(log.complete && megabytesPerSecond >= 50) + QStringLiteral("; within 5× of bare: ") +
                    MetAgainstFloor(log, bare, 5)});
}

LoadRun Suite::IntoBareReader(const Load& load, std::uint64_t bytes) {
    testkit::ChildProcess reader;
    QStringList port;
    // The reader's first answer carries its port at field 1. A shorter answer or a failed start
    // ends the figure.
    if (!reader.Start(Program(QStringLiteral("linechat_bare_reader")), {}) ||
        (port = reader.NextAnswer(5000)).size() < 2) {
        table_.Fail(QStringLiteral("the bare reader %1 %2").arg(reader.EndText(), reader.ErrorText()));
        return {};
    }
    GeneratorCrowd crowd(Program(QStringLiteral("linechat_loadgen")), port[1].toUShort(), load.clients,
                         load.processes, kLoadBoundMs);
    if (!crowd.Connect(kConnectBoundMs)) {
        table_.Fail(
            QStringLiteral("bare reader: the clients did not connect (%1)").arg(crowd.ConnectAnswers()));
        return {};
    }
    // The reader is told the total first, so it answers "done" only once every byte has been read.
    reader.Send(QStringLiteral("expect %1").arg(bytes));
    // The reader's main-thread CPU is sampled around the load. A negative value means it could not
    // be read, and the run then fails.
    const std::int64_t cpuStart = MainThreadCpuNs(reader.Pid());
    crowd.Send(load.command);
    const QStringList done = reader.NextAnswer(kLoadBoundMs);
    const std::int64_t cpuEnd = MainThreadCpuNs(reader.Pid());
    // The crowd's start time from WaitSent is the zero of the figure.
    const GeneratorCrowd::Sent sent = crowd.WaitSent(kLoadBoundMs);
    if (done.value(0) != QStringLiteral("done") || done.value(1).toULongLong() != bytes || !sent.complete ||
        cpuStart < 0 || cpuEnd < 0) {
        table_.Fail(QStringLiteral("bare reader: %1 / %2").arg(done.join(u' '), sent.answers));
        return {};
    }
    // Time runs from the first send to the reader's last byte, reported at field 2 of its answer.
    // Both stalls are 0 because the reader has no GUI.
    return {true, (done[2].toLongLong() - sent.startNs) / 1e9, 0, 0, (cpuEnd - cpuStart) / 1e9};
}

// The clock and the stall probe stop once the log shows every byte: the plain log lays out as it
// appends, the log box when it next paints, and both count in full.
LoadRun Suite::IntoServer(const Load& load, const Tally& expected, bool plain) {
    ServerRig rig;
    // The plain log is switched on before any client connects, so that every read goes to it. The
    // log box's bound is then raised to four times the bytes expected, so 48 MiB sets 192 MiB and
    // a small load keeps the default.
    if (plain)
        rig.UsePlainLog();
    // The log box keeps a bounded amount of text (UTF-16); the figure needs room for all of it.
    rig.Form().Memo1->SetMaxBytes(
        std::max<qint64>(platform::LogLines::kDefaultMaxBytes, qint64(expected.bytes) * 4));
    const QString what = plain ? QStringLiteral("plain log") : QStringLiteral("log box");
    GeneratorCrowd crowd(Program(QStringLiteral("linechat_loadgen")), rig.Port(), load.clients,
                         load.processes, kLoadBoundMs);
    // Being connected in the generators is not enough; the window must have listed every client
    // before the load starts.
    if (!crowd.Connect(kConnectBoundMs) ||
        !testkit::WaitUntil([&] { return rig.Listed() == load.clients; }, kConnectBoundMs)) {
        table_.Fail(QStringLiteral("%1: %2 of %3 clients listed (%4)")
                        .arg(what)
                        .arg(rig.Listed())
                        .arg(load.clients)
                        .arg(crowd.ConnectAnswers()));
        return {};
    }
    // The lateness probe and the CPU clock start just before the command, so they cover only the
    // load and the wait for the log.
    testkit::LatenessProbe stalls;
    stalls.Start();
    // This is the CPU time of the calling thread, the GUI thread that runs the server's handlers.
    const std::int64_t cpuStart = testkit::ThreadCpuNs();
    crowd.Send(load.command);
    const GeneratorCrowd::Sent sent = crowd.WaitSent(kLoadBoundMs);
    // The log is waited for only if every generator reported its sends as done.
    const bool complete =
        sent.complete && testkit::WaitUntil([&] { return rig.ShowsAll(expected.bytes); }, kLoadBoundMs);
    const std::int64_t end = testkit::NowNs();
    const double cpuSeconds = (testkit::ThreadCpuNs() - cpuStart) / 1e9;
    stalls.Stop();
    if (!complete) {
        table_.Fail(QStringLiteral("%1: the log did not show every byte within %2 (%3)")
                        .arg(what, Seconds(kLoadBoundMs / 1000.0), sent.answers));
        // An incomplete run reports the bound as its time and keeps its stalls, so that B3 still
        // sees them.
        return {false, kLoadBoundMs / 1000.0, stalls.WorstMs(), stalls.WorstBusyMs(), cpuSeconds};
    }
    // The log is checked only for a complete run. The return value is not used here, because a
    // failure is already written to the table.
    CheckLog(rig, expected, what);
    return {true, (end - sent.startNs) / 1e9, stalls.WorstMs(), stalls.WorstBusyMs(), cpuSeconds};
}

bool Suite::CheckLog(ServerRig& rig, const Tally& expected, const QString& what) {
    // Counted whatever the outcome of the check.
    table_.CountByteCheck();
    const ServerRig::Logged logged = rig.LoggedPayload();
    // Tally equality covers bytes and marks, and any bad line or misplaced line head fails the
    // check even when the bytes match.
    if (logged.tally == expected && logged.badLines == 0 && logged.misplaced == 0)
        return true;
    table_.Fail(QStringLiteral("%1 holds %2 bytes, %3 marks, %4 bad lines, %5 of %6 line heads out of "
                               "order; sent %7 bytes, %8 marks")
                    .arg(what)
                    .arg(logged.tally.bytes)
                    .arg(logged.tally.marks)
                    .arg(logged.badLines)
                    .arg(logged.misplaced)
                    .arg(logged.heads)
                    .arg(expected.bytes)
                    .arg(expected.marks));
    return false;
}

// B4: one text of letters with no blank, 1 MiB then 16 MiB, into the same log.
void Suite::LongTexts() {
    ServerRig rig;
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")),
                    GeneratorArguments(rig.Port(), 1, kLoadBoundMs));
    // The generator's answer and the listing are waited for but not checked; a missing client
    // shows up as an incomplete figure below.
    generator.NextAnswer(kConnectBoundMs);
    testkit::WaitUntil([&] { return rig.Listed() == 1; }, kConnectBoundMs);
    // The expected tally accumulates across both sizes because the log keeps the first text: after
    // the second send it must hold 1 + 16 = 17 MiB.
    Tally expected;
    for (const std::size_t mebibytes : {std::size_t(1), std::size_t(16)}) {
        // The small run uses 16 KiB per mebibyte, so it sends 16 KiB and then 256 KiB.
        const std::size_t bytes = options_.small ? mebibytes * 16 * 1024 : mebibytes << 20;
        expected.Add(Payload::Blob(bytes));
        testkit::LatenessProbe stalls;
        stalls.Start();
        generator.Send(QStringLiteral("blob %1").arg(bytes));
        const QStringList sent = generator.NextAnswer(kLoadBoundMs);
        // As in B1 and B2: until the log box has painted what was read last.
        const bool complete = testkit::WaitUntil([&] { return rig.ShowsAll(expected.bytes); }, kLoadBoundMs);
        // Time runs from the generator's send time, field 2 of its answer, to now, whether the log
        // became complete or the bound ran out.
        const double seconds = (testkit::NowNs() - sent.value(2).toLongLong()) / 1e9;
        stalls.Stop();
        if (!complete ||
            !CheckLog(rig, expected, QStringLiteral("log box after %1 bytes without a blank").arg(bytes)))
            table_.Fail(QStringLiteral("B4: the log did not take %1 bytes").arg(bytes));
        // The baseline is given our time so that its cell can show the ratio.
        const QStringList plain = PlainBlobBaseline(bytes, seconds);
        // Only the wall-clock stall is judged; the running-time stall is shown but not judged.
        table_.Add({QStringLiteral("B4 one text of %1 with no blank").arg(SizeText(bytes)),
                    QStringLiteral("largest stall %1 ms (%2 ms running); all on screen in %3")
                        .arg(stalls.WorstMs(), 0, 'f', 1)
                        .arg(stalls.WorstBusyMs(), 0, 'f', 1)
                        .arg(Seconds(seconds)),
                    plain.value(0), plain.value(1), QStringLiteral("largest stall ≤ 50 ms"),
                    Met(complete && stalls.WorstMs() <= kStallTargetMs)});
    }
}

// The baseline of B4 (one appendPlainText per text read) under a time bound: its cell and ratio.
// The small run gives it a short bound: there it only shows that the child runs.
QStringList Suite::PlainBlobBaseline(std::size_t bytes, double logSeconds) {
    const int boundMs = options_.small ? kSmallPlainBlobBoundMs : kPlainBlobBoundMs;
    const PlainAppend::Result plain = PlainAppend::Measure(options_.self, bytes, boundMs);
    switch (plain.outcome) {
    case PlainAppend::Outcome::Finished:
        return {QStringLiteral("plain QPlainTextEdit: largest stall %1, all in %2")
                    .arg(Seconds(plain.worstStallMs / 1000), Seconds(plain.seconds)),
                Times(plain.seconds / logSeconds) + QStringLiteral(" faster")};
    case PlainAppend::Outcome::StillRunning: {
        const QString bound = Seconds(boundMs / 1000.0);
        return {
            QStringLiteral("plain QPlainTextEdit: not done within %1 (a stall of more than %1)").arg(bound),
            QStringLiteral("> ") + Times(boundMs / 1000.0 / logSeconds) + QStringLiteral(" faster")};
    }
    case PlainAppend::Outcome::Failed:
        break;
    }
    // Only a failed child reaches this point, and it becomes both a failed check and the row's
    // cell.
    table_.Fail(
        QStringLiteral("B4: the plain QPlainTextEdit child for %1 bytes %2").arg(bytes).arg(plain.failure));
    return {QStringLiteral("plain QPlainTextEdit: failed, %1").arg(plain.failure), QStringLiteral("—")};
}

// B5 and B6: many clients, connected at the pace the accept queue allows, then one broadcast.
void Suite::ScaleAndBroadcast() {
    const int clients = options_.small ? 100 : 10000;
    ServerRig rig;
    // The window's own memory is not the connections'.
    const ProcessMemory before = ProcessMemory::OfSelf();
    // The server's accept-queue limit is read before any client connects.
    const unsigned queue = AcceptQueueProbe(rig.Port()).Read().limit;
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")),
                    GeneratorArguments(rig.Port(), clients, kConnectBoundMs));
    // The listing time is taken right after the window lists every client and before the
    // generator's answer is read, so reading that answer adds nothing to the time.
    const bool listed = testkit::WaitUntil([&] { return rig.Listed() == clients; }, kConnectBoundMs);
    const std::int64_t listedAt = testkit::NowNs();
    const QStringList ready = generator.NextAnswer(kConnectBoundMs);
    if (!listed || ready.value(1).toInt() != clients) {
        table_.Fail(
            QStringLiteral("B5: %1 of %2 listed (%3)").arg(rig.Listed()).arg(clients).arg(ready.join(u' ')));
        // Without every client listed, neither B5's row nor B6 is produced.
        return;
    }
    const ProcessMemory after = ProcessMemory::OfSelf();
    // Time runs from the generator's start time at field 3 to the moment all clients were listed:
    // 10000 clients in 2 s give 5000 listed/s.
    const double perSecond = clients / ((listedAt - ready[3].toLongLong()) / 1e9);
    // Takes the larger of the RSS growth and the heap growth, per client: 40 MB of growth over
    // 10000 clients gives 4000 B.
    const double perConnection =
        std::max(after.residentBytes - before.residentBytes, after.heapBytes - before.heapBytes) /
        double(clients);
    const auto& costs = rig.AcceptCosts();
    // Samples one percent of the accepts at each end, at least one: 10000 costs give samples of
    // 100.
    const std::size_t sample = std::max<std::size_t>(1, costs.size() / 100);
    const double firstCost =
        Median(std::vector<std::int64_t>(costs.begin(), costs.begin() + qsizetype(sample)));
    const double lastCost = Median(std::vector<std::int64_t>(costs.end() - qsizetype(sample), costs.end()));
    // The ncat note and the bare acceptor run while this rig and its clients stay connected,
    // before the broadcast.
    NcatBroker(clients);
    unsigned bareQueue = 0;
    const double bareRate = BareAcceptRate(clients, bareQueue);
    // The verdict needs a measured bare rate, at least 5000 listed/s, a bare rate no more than
    // twice ours, at most 4096 B per connection, and last accept costs no more than 1.5 times the
    // first.
    table_.Add(
        {QStringLiteral("B5 scale: %1 clients connect and are listed").arg(clients),
         Rate(perSecond, QStringLiteral("listed/s")) +
             QStringLiteral("; %1 B per connection (RSS %2 B, heap %3 B); accept handlers: first 1 % "
                            "%4 µs, last 1 % %5 µs")
                 .arg(perConnection, 0, 'f', 0)
                 .arg((after.residentBytes - before.residentBytes) / clients)
                 .arg((after.heapBytes - before.heapBytes) / clients)
                 .arg(firstCost / 1e3, 0, 'f', 1)
                 .arg(lastCost / 1e3, 0, 'f', 1),
         QStringLiteral("bare epoll acceptor, queue %1 (the server's %2, as the kernel reports them): ")
                 .arg(bareQueue)
                 .arg(queue) +
             (bareRate > 0 ? Rate(bareRate, QStringLiteral("/s")) : QStringLiteral("failed")) +
             (options_.ncat ? QStringLiteral("; ncat --broker: see below") : QString()),
         bareRate > 0 ? Times(bareRate / perSecond) + QStringLiteral(" slower than bare")
                      : QStringLiteral("—"),
         QStringLiteral("≥ 5 k/s; within 2× of bare; ≤ 4 KiB per connection; last ≤ 1.5 × first"),
         Met(bareRate > 0 && perSecond >= 5000 && bareRate <= perSecond * 2 && perConnection <= 4096 &&
             lastCost <= firstCost * 1.5)});
    // B6 reuses this rig and this generator with every client still connected.
    Broadcast(rig, generator, clients);
}

// The pace at which connections get through the same accept queue to a listener that does nothing
// else, and that listener's queue as the kernel reports it; 0, with the failure among the checks, when
// that run failed.
double Suite::BareAcceptRate(int clients, unsigned& queue) {
    testkit::ChildProcess reader;
    QStringList port;
    if (!reader.Start(Program(QStringLiteral("linechat_bare_reader")), {}) ||
        (port = reader.NextAnswer(5000)).size() < 2) {
        table_.Fail(QStringLiteral("B5: the bare acceptor %1").arg(reader.EndText()));
        return 0;
    }
    // The bare acceptor's queue limit is read the same way as the server's, for the same cell.
    queue = AcceptQueueProbe(port[1].toUShort()).Read().limit;
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")),
                    GeneratorArguments(port[1].toUShort(), clients, kConnectBoundMs));
    const QStringList ready = generator.NextAnswer(kConnectBoundMs);
    if (ready.value(1).toInt() != clients) {
        table_.Fail(QStringLiteral("B5: %1 of %2 clients connected to the bare acceptor (%3)")
                        .arg(ready.value(1).toInt())
                        .arg(clients)
                        .arg(ready.isEmpty() ? generator.EndText() : ready.join(u' ')));
        return 0;
    }
    // The rate uses the generator's own start and end times, at fields 3 and 4 of its answer.
    return clients / ((ready.value(4).toLongLong() - ready.value(3).toLongLong()) / 1e9);
}

// B6: one "SendMeg" of a 100-byte line to every client, against a bare loop of send calls.
void Suite::Broadcast(ServerRig& rig, testkit::ChildProcess& generator, int clients) {
    const std::string line = Payload::Line(0, 0, 100);
    // The line goes in through the send box, and the send button's handler sends it, as a user
    // would send it.
    rig.Form().Memo2->setPlainText(QString::fromLatin1(line));
    std::int64_t start = testkit::NowNs();
    // Called directly, so the time covers the whole handler and the wait for every client.
    rig.Form().SpeedButton1Click();
    // The expected count is per client and running: 100 after the broadcast, and 200 after the
    // bare loop sends the same line again.
    generator.Send(QStringLiteral("expect 100"));
    const QStringList real = generator.NextAnswer(kLoadBoundMs);
    // Field 4 of the answer is when the last client got its bytes.
    const double seconds = (real.value(4).toLongLong() - start) / 1e9;

    const auto connections = rig.Form().ServerSocket1->Connections();
    start = testkit::NowNs();
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps a full socket
    // from blocking the loop.
    for (const auto& connection : connections)
        ::send(connection->SocketHandle(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    generator.Send(QStringLiteral("expect 200"));
    const QStringList bare = generator.NextAnswer(kLoadBoundMs);
    const double bareSeconds = (bare.value(4).toLongLong() - start) / 1e9;

    const qulonglong everyByte = qulonglong(clients) * line.size();
    // Field 3 totals every client's bytes: 10000 clients × 100 B must give 1000000, and then
    // 2000000.
    if (real.value(0) != QStringLiteral("received") || real.value(3).toULongLong() != everyByte ||
        bare.value(3).toULongLong() != 2 * everyByte)
        table_.Fail(QStringLiteral("B6: clients got %1 / %2").arg(real.join(u' '), bare.join(u' ')));
    // The broadcast must also be logged as a sent line, with the log's prefix for sent text and a
    // closing line break.
    if (!rig.Form().Memo1->Text().endsWith(QStringLiteral("发送信息：") + QString::fromLatin1(line) + u'\n'))
        table_.Fail(QStringLiteral("B6: the log does not show the line sent"));
    // The floor counts as run only if the bare loop's answer was "received".
    table_.Add({QStringLiteral("B6 broadcast: one SendMeg of 100 B to %1 clients").arg(clients),
                Seconds(seconds) + QStringLiteral(" until every client has it"),
                QStringLiteral("bare send loop: ") + Seconds(bareSeconds),
                Times(seconds / bareSeconds) + QStringLiteral(" of bare"),
                QStringLiteral("within 2× of bare"),
                MetAgainstFloor(seconds, bareSeconds, bare.value(0) == QStringLiteral("received"), 2)});
}

// The broker of ncat as a crowd server: how many it keeps and what it does past its limits.
void Suite::NcatBroker(int clients) {
    // When the options leave ncat out, this adds neither a note nor a failure.
    if (!options_.ncat)
        return;
    const std::uint16_t port = testkit::FreePort();
    testkit::ChildProcess ncat;
    if (!ncat.Start(QStringLiteral("ncat"),
                    {QStringLiteral("--broker"), QStringLiteral("--max-conns"), QString::number(clients),
                     QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QString::number(port)})) {
        table_.Fail(QStringLiteral("B5: ncat did not start, no baseline (--no-ncat leaves it out)"));
        return;
    }
    AcceptQueueProbe probe(port);
    // Waits up to 5 s for ncat to appear as listening on the port; the outcome of the wait is not
    // checked.
    testkit::WaitUntil([&] { return probe.Read().found; }, 5000);
    const ProcessMemory before = ProcessMemory::Of(ncat.Pid());
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")), GeneratorArguments(port, clients, 30000));
    const QStringList ready = generator.NextAnswer(kConnectBoundMs);
    const ProcessMemory after = ProcessMemory::Of(ncat.Pid());
    testkit::WaitUntil([&] { return !ncat.Running(); }, 500); // only to see whether it ends; it may well not
    // The generator's answer to "alive" gives at field 1 the count that the note reports as still
    // open.
    generator.Send(QStringLiteral("alive"));
    const QStringList alive = generator.NextAnswer(10000);
    const double seconds = (ready.value(4).toLongLong() - ready.value(3).toLongLong()) / 1e9;
    const int connected = ready.value(1).toInt();
    // std::max keeps a run with no connections from dividing by zero.
    const QString fate = ncat.Running()
                             ? QStringLiteral("still running, its RSS grew %1 B per connection")
                                   .arg((after.residentBytes - before.residentBytes) / std::max(1, connected))
                             : QStringLiteral("exited with code %1").arg(ncat.ExitCode());
    // ncat's error output is cut to 200 characters.
    table_.Note(
        QStringLiteral(
            "B5 baseline, `ncat --broker --max-conns %1`: %2 of %1 clients connected in %3 (then: %4), "
            "%5 still open; ncat %6; it said: \"%7\".")
            .arg(clients)
            .arg(connected)
            .arg(Seconds(seconds), ready.value(5), alive.value(1), fate, ncat.ErrorText().left(200)));
}

// B7: each program started as a user starts it, against a bare Qt window of the same size that
// shows one label in the same CJK face: any window with Chinese text loads that font.
void Suite::Idle() {
    // A figure asked for that cannot run fails the run: bench/with-xvfb.sh gives it a display.
    if (options_.display.isEmpty()) {
        table_.Fail(QStringLiteral("B7 not run: no X display given (--display)"));
        return;
    }
    // The small run only shows that the figure works.
    const int runs = options_.small ? 1 : 9;
    // The client and server are measured against the same bare window, in the same rounds.
    const QStringList names = {QStringLiteral("server"), QStringLiteral("client")};
    // The bare window comes first, so samples[0] is the floor and samples[i + 1] belongs to
    // names[i].
    QStringList programs = {Program(QStringLiteral("linechat_bare_window"))};
    // Each program is found beside the bin directory: "server" resolves to
    // binDir/../server/server.
    for (const QString& name : names)
        programs.append(options_.binDir + QStringLiteral("/../%1/%1").arg(name));
    const std::vector<StartupProbe::Sample> samples = StartupProbe::MeasureInTurn(
        Program(QStringLiteral("linechat_winwatch")), programs, options_.display, runs);
    const StartupProbe::Sample& bare = samples[0];
    for (qsizetype index = 0; index < names.size(); ++index) {
        const QString& name = names[index];
        const StartupProbe::Sample& idle = samples[std::size_t(index) + 1];
        // A sample is invalid when any of its runs failed, and a bad bare window fails both rows.
        if (!bare.valid || !idle.valid) {
            table_.Fail(QStringLiteral("B7: %1 or the bare window showed no window").arg(name));
            continue;
        }
        // Each ratio is ours over the bare window's: 48 MiB resident against 40 MiB gives 1.20,
        // just within the target.
        const double resident = idle.residentKiB / bare.residentKiB;
        const double anonymous = idle.anonymousKiB / bare.anonymousKiB;
        const double start = idle.windowMs / bare.windowMs;
        const double processor = idle.processorMs / bare.processorMs;
        // CPU is shown but not judged; the other three ratios must each be within 1.2×.
        table_.Add(
            {QStringLiteral("B7 idle `%1`: resident memory; its private part; exec to first map").arg(name),
             StartupCell(idle), QStringLiteral("bare window, one CJK label: ") + StartupCell(bare),
             QStringLiteral("%1×; %2×; %3× (CPU %4×)")
                 .arg(resident, 0, 'f', 2)
                 .arg(anonymous, 0, 'f', 2)
                 .arg(start, 0, 'f', 2)
                 .arg(processor, 0, 'f', 2),
             QStringLiteral("within 1.2× for all three"),
             Met(resident <= kStartupTarget && anonymous <= kStartupTarget && start <= kStartupTarget)});
    }
}

} // namespace bench
