/*
 * Runs the plain-box paste baseline in a child process and parses its two report lines. RunChild
 * builds a 300 × 64 wrapping box, warms it and pastes the chosen kind through PasteSession. It
 * prints the "pasted" figures, types the keys, then prints "keys" with the idle CPU time. Measure
 * spreads a single boundMs across both reads.
 */
#include "PlainPaste.h"

#include "ChildProcess.h"
#include "Clock.h"
#include "PasteTexts.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>

namespace bench {

int PlainPaste::RunChild(const QString& kind, qsizetype chars, int boundMs) {
    QPlainTextEdit box;
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.resize(300, 64);
    box.show();
    QApplication::processEvents();
    // Busy is always false, so Press waits only for each key release to be handled.
    PasteSession session(box, [] { return false; });
    session.WarmUp();
    PasteSession::Figures figures = session.Paste(PasteTexts::Of(kind, chars), boundMs);
    std::printf("pasted %.1f %.1f %.1f\n", figures.pasteStallMs, figures.pasteBusyMs, figures.pasteMs);
    // Output to a pipe is buffered, so without the flush the paste figures would stay in the child
    // while the keys run.
    std::fflush(stdout);
    session.Keys(figures, boundMs);
    std::printf("keys %.1f %.1f %.1f\n", figures.keysStallMs, figures.keysBusyMs, PasteSession::IdleCpuMs());
    std::fflush(stdout);
    return 0;
}

PlainPaste::Result PlainPaste::Measure(const QString& program, const QString& kind, qsizetype chars,
                                       int boundMs) {
    Result result;
    testkit::ChildProcess child;
    if (!child.Start(program, {QStringLiteral("--plain-paste"), kind, QString::number(chars),
                               QString::number(boundMs)})) {
        result.failure = child.EndText();
        return result;
    }
    const std::int64_t start = testkit::NowNs();
    // The time left of the one bound, never below 1 ms. With a 60000 ms bound and a 45 s paste,
    // the keys read waits 15000 ms.
    const auto left = [&] { return std::max(1, boundMs - int((testkit::NowNs() - start) / 1000000)); };
    const QStringList pasted = child.NextAnswer(left());
    // value() gives an empty string for a missing field, so a short or absent line leaves the
    // figures at 0 and pasted false.
    result.pasted = pasted.value(0) == u"pasted";
    result.figures.pasteStallMs = pasted.value(1).toDouble();
    result.figures.pasteBusyMs = pasted.value(2).toDouble();
    result.figures.pasteMs = pasted.value(3).toDouble();
    // The keys line is awaited only after a paste line arrived.
    const QStringList keys = result.pasted ? child.NextAnswer(left()) : QStringList();
    result.keyed = keys.value(0) == u"keys";
    result.figures.keysStallMs = keys.value(1).toDouble();
    result.figures.keysBusyMs = keys.value(2).toDouble();
    result.idleCpuMs = keys.value(3).toDouble();
    // A failure is recorded only when the child has exited. A live child without keys ran out of
    // bound and leaves failure empty.
    if (!result.keyed && !child.Running())
        result.failure = child.EndText() + u' ' + child.ErrorText().left(200);
    return result; // a child still at work is killed when it goes out of scope
}

} // namespace bench
