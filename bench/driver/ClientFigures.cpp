/*
 * Measures how fast the client window takes a flood of lines from the bare reader program, beside
 * the linechat_loadgen program with one client taking the same flood. It also measures how long
 * Enter in the send box takes to reach the server while the flood runs. Flood does the bare run
 * first, then the client run, and adds its two rows only when the client run completed and the
 * bare run gave a positive time. Each run starts its own server child, learns the port from its
 * first answer, and measures from the time stamp in the server's flooding answer. Failures go to
 * the table and leave the run's defaults.
 */
#include "ClientFigures.h"

#include "ChildProcess.h"
#include "ClientRig.h"
#include "Clock.h"
#include "FigureText.h"
#include "LatenessProbe.h"
#include "LogLines.h"
#include "Median.h"
#include "Payload.h"
#include "ProcessCpu.h"
#include "ResultTable.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "WaitUntil.h"
#include "client/Unit1.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace bench {

namespace {

// This bounds the reader's answers and the whole client flood; starting, counting and connecting
// use kAnswerBoundMs.
constexpr int kBoundMs = 120000;
constexpr int kAnswerBoundMs = 5000;
constexpr std::size_t kLineBytes = 80;
// Enter is pressed this often while the flood runs.
constexpr int kEnterEveryMs = 100;
constexpr double kEnterTargetMs = 50;
// B12 meets its target when the client's wall time is at most this many times the bare reader's.
constexpr double kWithinBare = 2;

// The server's next answer that starts with word: the flood's own answer may come between.
QStringList AnswerOf(testkit::ChildProcess& server, const QString& word) {
    // Answers with other first words are skipped; an empty answer ends the search and is returned,
    // so callers see an empty list.
    for (;;) {
        const QStringList answer = server.NextAnswer(kAnswerBoundMs);
        if (answer.isEmpty() || answer.value(0) == word)
            return answer;
    }
}

} // namespace

ClientFigures::ClientFigures(const Suite::Options& options, ResultTable& table)
    : options_(options)
    , table_(table) {}

QString ClientFigures::Program(const QString& name) const {
    return options_.binDir + u'/' + name;
}

void ClientFigures::Flood() {
    // 48 MiB, or 1 MiB with the small option: 48 × 1048576 = 50331648 bytes.
    const std::size_t bytes = (options_.small ? 1 : 48) * std::size_t(1024 * 1024);
    const BareRun bare = IntoBareReader(bytes);
    const FloodRun run = IntoClient(bytes);
    // bare.seconds stays -1 when the bare run fails, so this also catches that case.
    if (!run.complete || bare.seconds <= 0)
        return;
    // Megabytes here are 10^6 bytes: 50331648 bytes in 2 s reads as 25 MB/s.
    const double megabytesPerSecond = double(bytes) / run.seconds / 1e6;
    table_.Add(
        {QStringLiteral("B12 client flood: a server sends %1 MiB of 80 B lines into the client's log")
             .arg(bytes >> 20),
         QStringLiteral("%1 MB/s into the log (%2; GUI thread %3 CPU); largest stall %4 ms (%5 ms running)")
             .arg(megabytesPerSecond, 0, 'f', 0)
             .arg(Seconds(run.seconds), Seconds(run.cpuSeconds))
             .arg(run.worstStallMs, 0, 'f', 1)
             .arg(run.worstBusyStallMs, 0, 'f', 1),
         QStringLiteral("bare epoll reader: %1 MB/s (%2 CPU)")
             .arg(double(bytes) / bare.seconds / 1e6, 0, 'f', 0)
             .arg(Seconds(bare.cpuSeconds)),
         Times(run.seconds / bare.seconds) + QStringLiteral(" of bare (CPU ") +
             Times(run.cpuSeconds / bare.cpuSeconds) + u')',
         QStringLiteral("within 2× of bare"), Met(run.seconds <= kWithinBare * bare.seconds)});
    // This is -1 when no Enter was timed, and that fails the ≤ 50 ms test below.
    const double worst =
        run.floodEnterMs.empty() ? -1 : *std::max_element(run.floodEnterMs.begin(), run.floodEnterMs.end());
    table_.Add(
        {QStringLiteral("B13 Enter during B12's flood, until the line's first byte reaches the server"),
         QStringLiteral("largest %1 ms, median %2 ms (%3 lines)")
             .arg(worst, 0, 'f', 1)
             .arg(Median(run.floodEnterMs), 0, 'f', 1)
             .arg(run.floodEnterMs.size()),
         QStringLiteral("Enter with no flood: %1 ms").arg(run.quietEnterMs, 0, 'f', 1), QStringLiteral("—"),
         QStringLiteral("≤ 50 ms"), Met(worst >= 0 && worst <= kEnterTargetMs)});
}

bool ClientFigures::StartServer(testkit::ChildProcess& server, std::uint16_t& port) {
    // The bare reader's first answer is "port N", so field 1 holds the port; a failed start gives
    // an empty list.
    const QStringList answer = server.Start(Program(QStringLiteral("linechat_bare_reader")), {})
                                   ? server.NextAnswer(kAnswerBoundMs)
                                   : QStringList();
    // An empty or non-numeric field converts to 0, which counts as failure.
    port = answer.value(1).toUShort();
    if (port == 0)
        table_.Fail(QStringLiteral("B12: the bare server did not start: %1").arg(server.EndText()));
    return port != 0;
}

// The floor: a bare client reading the same flood from the same bare server.
ClientFigures::BareRun ClientFigures::IntoBareReader(std::size_t bytes) {
    testkit::ChildProcess server;
    std::uint16_t port = 0;
    if (!StartServer(server, port))
        return {};
    testkit::ChildProcess reader;
    reader.Start(
        Program(QStringLiteral("linechat_loadgen")),
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--clients"), QStringLiteral("1")});
    // Field 2 of the count answer is the number of open connections, so the flood cannot start
    // before the reader is accepted.
    const auto accepted = [&] {
        server.Send(QStringLiteral("count"));
        return server.NextAnswer(kAnswerBoundMs).value(2) == u"1";
    };
    if (reader.NextAnswer(kBoundMs).value(0) != QStringLiteral("ready") ||
        !testkit::WaitUntil(accepted, kAnswerBoundMs)) {
        table_.Fail(QStringLiteral("B12: the bare reader did not connect"));
        return {};
    }
    // CPU time of the reader's main thread, sampled around the flood.
    const std::int64_t cpuStart = MainThreadCpuNs(reader.Pid());
    server.Send(QStringLiteral("flood %1 %2").arg(bytes).arg(kLineBytes));
    reader.Send(QStringLiteral("expect %1").arg(bytes));
    const std::int64_t start = AnswerOf(server, QStringLiteral("flooding")).value(1).toLongLong();
    const QStringList done = reader.NextAnswer(kBoundMs);
    const std::int64_t cpuEnd = MainThreadCpuNs(reader.Pid());
    // The run fails unless field 3 of the received answer equals the whole flood; field 4 is taken
    // as its end time.
    if (done.value(0) != QStringLiteral("received") || done.value(3).toULongLong() != bytes) {
        table_.Fail(QStringLiteral("B12 bare: %1").arg(done.join(u' ')));
        return {};
    }
    // Both differences are in nanoseconds.
    return {(done.value(4).toLongLong() - start) / 1e9, (cpuEnd - cpuStart) / 1e9};
}

ClientFigures::FloodRun ClientFigures::IntoClient(std::size_t bytes) {
    FloodRun run;
    testkit::ChildProcess server;
    std::uint16_t port = 0;
    if (!StartServer(server, port))
        return run;
    ClientRig rig;
    // The log box keeps a bounded amount of text (UTF-16); the figure needs room for all of it.
    rig.Form().Memo1->SetMaxBytes(std::max<qint64>(platform::LogLines::kDefaultMaxBytes, qint64(bytes) * 4));
    // The room asked for above is four bytes per payload byte, or the default if that is larger: a
    // 48 MiB flood asks for 192 MiB.
    if (!rig.Connect(port, kAnswerBoundMs)) {
        table_.Fail(QStringLiteral("B12: the client did not connect"));
        return run;
    }
    // A quiet Enter, index 0, gives the no-flood comparison before the flood starts.
    run.quietEnterMs = EnterMs(rig, server, 0);
    server.Send(QStringLiteral("flood %1 %2").arg(bytes).arg(kLineBytes));
    const std::int64_t start = AnswerOf(server, QStringLiteral("flooding")).value(1).toLongLong();
    testkit::LatenessProbe stalls;
    // This thread's CPU time is what the B12 row reports as the GUI thread's.
    const std::int64_t cpuStart = testkit::ThreadCpuNs();
    stalls.Start();
    std::int64_t nextEnter = start; // the first at once, so that even a short flood has one
    const bool complete = testkit::WaitUntil(
        [&] {
            if (testkit::NowNs() >= nextEnter) {
                // A press waits for its answer in a loop of its own, where the timer keeps ticking;
                // the driver's own work around it is not the window's lateness. The timer must not
                // be stopped here: stopped, it ticked only at each press, and each press's
                // interval read as a stall.
                run.floodEnterMs.push_back(EnterMs(rig, server, int(run.floodEnterMs.size()) + 1));
                stalls.Restart();
                // The next press is due 100 ms after this one returned, so slow answers space the
                // presses further apart.
                nextEnter = testkit::NowNs() + std::int64_t(kEnterEveryMs) * 1000000;
            }
            return rig.ShowsAll(bytes);
        },
        kBoundMs);
    // Wall time from the server's start stamp, including the Enters made during the flood.
    run.seconds = (testkit::NowNs() - start) / 1e9;
    run.cpuSeconds = (testkit::ThreadCpuNs() - cpuStart) / 1e9;
    stalls.Stop();
    run.worstStallMs = stalls.WorstMs();
    run.worstBusyStallMs = stalls.WorstBusyMs();
    Tally expected;
    expected.Add(Payload::Lines(0, bytes, kLineBytes));
    table_.CountByteCheck();
    // Comparing tallies checks the log's content as well as the length check in ShowsAll.
    run.complete = complete && rig.LoggedTally() == expected;
    if (!run.complete)
        table_.Fail(QStringLiteral("B12: the client's log did not show every byte of the flood"));
    return run;
}

double ClientFigures::EnterMs(ClientRig& rig, testkit::ChildProcess& server, int index) {
    server.Send(QStringLiteral("count"));
    // The server's byte count before the press is the baseline, so expecting one more byte answers
    // done at the line's first byte.
    const qulonglong before = AnswerOf(server, QStringLiteral("count")).value(1).toULongLong();
    server.Send(QStringLiteral("expect %1").arg(before + 1));
    platform::TMemo& box = *rig.Form().Memo2;
    box.moveCursor(QTextCursor::End);
    // The index makes each press send a different line.
    box.insertPlainText(QStringLiteral("第 %1 行").arg(index));
    const std::int64_t pressed = testkit::NowNs();
    // The key events are posted, not sent, so they take effect only when this thread's event loop
    // next processes events.
    QCoreApplication::postEvent(
        &box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    QCoreApplication::postEvent(
        &box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    const QStringList done = AnswerOf(server, QStringLiteral("done"));
    if (done.isEmpty())
        return -1;
    // Both stamps come from testkit::NowNs; dividing by 1e6 turns nanoseconds into milliseconds.
    return (done.value(2).toLongLong() - pressed) / 1e6;
}

} // namespace bench
