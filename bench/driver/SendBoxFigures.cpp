/*
 * Measures B14: the server window's send box takes a large pasted text of each kind, then a few
 * keys, then a SendMeg that one load-generator client must receive in full. PasteAndKeys sets up a
 * single server rig and client and runs OneKind once per kind. OneKind times the paste and the
 * keys through PasteSession, checks the box's text, sends it through SendMegMs, and measures a
 * plain QPlainTextEdit in a child process as the baseline. sentBytes_ carries, across kinds, the
 * running total the client is told to expect, since the client counts every byte it has received.
 * Each kind adds one row to the shared table, and each mismatch adds a failure.
 */
#include "SendBoxFigures.h"

#include "ChildProcess.h"
#include "Clock.h"
#include "FigureText.h"
#include "PasteSession.h"
#include "PasteTexts.h"
#include "PlainPaste.h"
#include "ResultTable.h"
#include "ServerRig.h"
#include "TMemo.h"
#include "WaitUntil.h"
#include "WireText.h"
#include "server/Unit1.h"

#include <QApplication>
#include <QTimer>

namespace bench {

namespace {

// 1 Mi characters for the full run; SizeText prints any count at or above this as "1 Mi".
constexpr qsizetype kChars = qsizetype(1) << 20;
constexpr qsizetype kSmallChars = 16 * 1024;
constexpr int kBoundMs = 120000;
constexpr int kPlainBoundMs = 30000;
constexpr int kSmallPlainBoundMs = 5000;
constexpr double kStallTargetMs = 50;
constexpr qsizetype kMaxLineBytes = 4096;

// What "SendMeg" must put on the wire for the box's text: the UTF-8 of its last line, cut at
// 4096 bytes between characters. Counted here, apart from the programs' own rule.
QByteArray LastLineBytes(const QString& text) {
    // A trailing line break is dropped first, so that the last line is the text before it. For
    // "ab\ncd\n" the line is "cd".
    QString line = text.endsWith(u'\n') ? text.chopped(1) : text;
    // lastIndexOf gives -1 when there is no break, so mid(0) keeps the whole text.
    line = line.mid(line.lastIndexOf(u'\n') + 1);
    QByteArray bytes;
    for (const QChar c : line) {
        const QByteArray one = QString(c).toUtf8();
        // Characters go in whole. One that would take the total past 4096 bytes ends the loop, so
        // a 3-byte character starting at byte 4095 leaves a 4095-byte line rather than a cut
        // character.
        if (bytes.size() + one.size() > kMaxLineBytes)
            break;
        bytes += one;
    }
    return bytes;
}

QString Stall(double ms) {
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
}

QString SizeText(qsizetype chars) {
    // Kibi counts round down: 16384 characters give "16 Ki".
    return chars >= kChars ? QStringLiteral("1 Mi") : QStringLiteral("%1 Ki").arg(chars >> 10);
}

// The baseline's worst stall against ours; "> " when the baseline did not finish in its bound.
QString StallRatio(double plainMs, double oursMs, bool plainFinished) {
    // Our stall is floored at 0.1 ms so that a zero stall cannot divide by zero: a plain 500 ms
    // against our 0 ms gives a factor of 5000.
    const double ratio = plainMs / std::max(oursMs, 0.1);
    const QString bound = plainFinished ? QString() : QStringLiteral("> ");
    // A ratio below 1 is inverted, so the text always shows a factor of at least 1: a plain 20 ms
    // against our 40 ms reads as a factor of 2 with "longer stall". Only the "shorter" side takes
    // the "> " mark.
    return ratio >= 1 ? bound + Times(ratio) + QStringLiteral(" shorter stall")
                      : Times(1 / ratio) + QStringLiteral(" longer stall");
}

// The cell reports how far the baseline got: a failure text, no paste within the bound, a paste
// without keys within the bound, or every figure together with its idle CPU.
QString PlainCell(const PlainPaste::Result& plain, int boundMs) {
    if (!plain.failure.isEmpty())
        return QStringLiteral("plain QPlainTextEdit: failed, ") + plain.failure;
    const QString bound = Seconds(boundMs / 1000.0);
    if (!plain.pasted)
        return QStringLiteral("plain QPlainTextEdit: paste not done within %1").arg(bound);
    const QString paste = QStringLiteral("plain QPlainTextEdit: paste stall %1")
                              .arg(Seconds(plain.figures.pasteStallMs / 1000));
    if (!plain.keyed)
        return paste + QStringLiteral("; keys not done within %1").arg(bound);
    return paste + QStringLiteral(", keys %1; idle caret %2 ms CPU in 1 s")
                       .arg(Seconds(plain.figures.keysStallMs / 1000))
                       .arg(plain.idleCpuMs, 0, 'f', 0);
}

} // namespace

SendBoxFigures::SendBoxFigures(const Suite::Options& options, ResultTable& table)
    : options_(options)
    , table_(table) {}

QString SendBoxFigures::Program(const QString& name) const {
    return options_.binDir + u'/' + name;
}

// B14 for every kind of text, on one server window with one client.
void SendBoxFigures::PasteAndKeys() {
    // UTF-8 is set for the whole run of kinds and cleared afterwards, so that the bytes on the
    // wire are the UTF-8 that LastLineBytes counts.
    common::WireText::SetCodecName("UTF-8");
    ServerRig rig;
    testkit::ChildProcess generator;
    generator.Start(Program(QStringLiteral("linechat_loadgen")),
                    {QStringLiteral("--port"), QString::number(rig.Port()), QStringLiteral("--clients"),
                     QStringLiteral("1"), QStringLiteral("--timeout-ms"), QString::number(kBoundMs)});
    // The generator's first answer is read before waiting for the listing; its content is not
    // checked here.
    generator.NextAnswer(kBoundMs);
    // Without a listed client there is no receiver for SendMeg, so no kind is run.
    if (!testkit::WaitUntil([&] { return rig.Listed() == 1; }, kBoundMs)) {
        table_.Fail(QStringLiteral("B14: the client was not listed"));
        return;
    }
    for (const QString& kind : PasteTexts::Kinds())
        OneKind(rig, generator, kind);
    common::WireText::SetCodecName({});
}

void SendBoxFigures::OneKind(ServerRig& rig, testkit::ChildProcess& generator, const QString& kind) {
    const qsizetype chars = options_.small ? kSmallChars : kChars;
    platform::TMemo& box = *rig.Form().Memo2;
    const QString text = PasteTexts::Of(kind, chars);
    // The session is told when the box is still inserting through box.Inserting(), so it can wait
    // on the box's own work.
    PasteSession session(box, [&] { return box.Inserting(); });
    session.WarmUp(); // it also empties the box: a fresh one for each kind, the window never clears it
    PasteSession::Figures ours = session.Paste(text, kBoundMs);
    session.Keys(ours, kBoundMs);
    const double idleMs = PasteSession::IdleCpuMs();
    // The keys typed "abc", took the c back, and typed x at the start and y at the end.
    if (!ours.done || box.Text() != u'x' + text + QStringLiteral("aby"))
        table_.Fail(QStringLiteral("B14 %1: the box does not hold what was pasted and typed").arg(kind));
    // The box's full text is passed, so after the keys its last line is the pasted text's last
    // line with "x" before it and "aby" after it.
    const double sendMs = SendMegMs(rig, generator, box.Text());

    const int plainBoundMs = options_.small ? kSmallPlainBoundMs : kPlainBoundMs;
    const PlainPaste::Result plain = PlainPaste::Measure(options_.self, kind, chars, plainBoundMs);
    // A failed child is recorded as a check here and also shown in the baseline cell.
    if (!plain.failure.isEmpty())
        table_.Fail(QStringLiteral("B14 %1: the plain child %2").arg(kind, plain.failure));
    const double worst = std::max(ours.pasteStallMs, ours.keysStallMs);
    const double worstBusy = std::max(ours.pasteBusyMs, ours.keysBusyMs);
    // A baseline that did not finish its keys counts as stalling for its whole bound, and
    // StallRatio then marks the ratio with "> ".
    const double plainWorst =
        plain.keyed ? std::max(plain.figures.pasteStallMs, plain.figures.keysStallMs) : double(plainBoundMs);
    const bool sent = sendMs >= 0;
    // Met is judged twice, once on the wall-clock stall and once on the time the GUI thread ran.
    // Both verdicts also need the paste done and SendMeg delivered.
    table_.Add(
        {QStringLiteral("B14 send box: paste %1 characters, %2; keys in it; SendMeg")
             .arg(SizeText(chars), kind),
         QStringLiteral("largest stall %1 (%2 running; paste %3, keys %4); in the box in %5; SendMeg to the "
                        "client %6; idle caret %7 ms CPU in 1 s")
             .arg(Stall(worst), Stall(worstBusy), Stall(ours.pasteStallMs), Stall(ours.keysStallMs),
                  Seconds(ours.pasteMs / 1000), sent ? Seconds(sendMs / 1000) : QStringLiteral("failed"))
             .arg(idleMs, 0, 'f', 0),
         PlainCell(plain, plainBoundMs), StallRatio(plainWorst, worst, plain.keyed),
         QStringLiteral("every stall ≤ 50 ms"),
         Met(ours.done && sent && worst <= kStallTargetMs) + QStringLiteral("; running time only: ") +
             Met(ours.done && sent && worstBusy <= kStallTargetMs)});
}

double SendBoxFigures::SendMegMs(ServerRig& rig, testkit::ChildProcess& generator, const QString& text) {
    const QByteArray line = LastLineBytes(text);
    // The client reports a running total, so the expected count grows by each kind's line: after
    // lines of 4096 and 3000 bytes it expects 7096.
    sentBytes_ += std::uint64_t(line.size());
    // The start is taken before the click is posted, so the figure includes the wait for the event
    // loop to run it.
    const std::int64_t start = testkit::NowNs();
    // Posted so that the click handler runs from the event loop, as a click does, rather than
    // inside this call.
    QTimer::singleShot(0, &rig.Form(), [&rig] { rig.Form().SpeedButton1Click(); });
    generator.Send(QStringLiteral("expect %1").arg(sentBytes_));
    const QStringList received = generator.NextAnswer(kBoundMs);
    // Field 3 of the answer is the client's byte total. Field 4 is when it got the last byte, on
    // the same clock as NowNs here.
    if (received.value(0) != u"received" || received.value(3).toULongLong() != sentBytes_) {
        table_.Fail(
            QStringLiteral("B14: the client got %1 of %2 bytes").arg(received.value(3)).arg(sentBytes_));
        return -1;
    }
    // Nanoseconds are converted to milliseconds.
    return double(received.value(4).toLongLong() - start) / 1e6;
}

} // namespace bench
