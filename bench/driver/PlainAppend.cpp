/*
 * Runs the plain-append baseline in a child process and reads its timing back. RunChild appends
 * the payload in 256 KiB slices to a shown read-only box, handling events after each. It then
 * prints the total and the worst slice in nanoseconds. Measure starts this program with
 * --plain-append, reads one answer line and converts it to seconds and milliseconds.
 */
#include "PlainAppend.h"

#include "ChildProcess.h"
#include "Clock.h"
#include "Payload.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

} // namespace

int PlainAppend::RunChild(std::size_t bytes) {
    QPlainTextEdit log;
    log.setReadOnly(true);
    log.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log.resize(300, 145);
    log.show();
    QApplication::processEvents();
    const std::string blob = Payload::Blob(bytes);
    const std::int64_t start = testkit::NowNs();
    std::int64_t worst = 0;
    // One append per slice, like one per server read: 600 KiB gives appends of 256, 256 and 88
    // KiB.
    for (std::size_t at = 0; at < bytes; at += kReadChunk) {
        const std::int64_t stepStart = testkit::NowNs();
        const std::size_t count = std::min(kReadChunk, bytes - at);
        // fromLatin1 maps each payload byte to one character behind the fixed label.
        log.appendPlainText(QStringLiteral("收到信息：") +
                            QString::fromLatin1(blob.data() + at, qsizetype(count)));
        // Handling events here puts each append's layout and paint into that step's time.
        QApplication::processEvents();
        worst = std::max(worst, testkit::NowNs() - stepStart);
    }
    std::printf("plain %lld %lld\n", static_cast<long long>(testkit::NowNs() - start),
                static_cast<long long>(worst));
    return 0;
}

PlainAppend::Result PlainAppend::Measure(const QString& program, std::size_t bytes, int boundMs) {
    testkit::ChildProcess child;
    if (!child.Start(program, {QStringLiteral("--plain-append"), QString::number(bytes)}))
        return {Outcome::Failed, 0, 0, child.EndText()};
    const QStringList answer = child.NextAnswer(boundMs);
    // Nanoseconds divided by 1e9 give seconds and by 1e6 give milliseconds.
    if (answer.size() >= 3 && answer[0] == QStringLiteral("plain"))
        return {Outcome::Finished, answer[1].toDouble() / 1e9, answer[2].toDouble() / 1e6, QString()};
    // No answer from a live child means the bound ran out before it printed.
    if (answer.isEmpty() && child.Running())
        return {Outcome::StillRunning, 0, 0, QString()}; // killed when it goes out of scope
    // Otherwise it failed. Whatever it printed and its error output are joined and cut to 200
    // characters.
    const QString said = (answer.join(u' ') + u' ' + child.ErrorText()).trimmed().left(200);
    return {Outcome::Failed, 0, 0,
            child.EndText() + (said.isEmpty() ? QString() : QStringLiteral(": ") + said)};
}

} // namespace bench
