// The log box against QPlainTextEdit used the plain way (one appendPlainText per text), both
// shown at the server window's size on the offscreen platform:
//   - short lines: "收到信息：" and 60 bytes, a batch per pass of the event loop as the socket
//     reads deliver them, until every line is in and painted; lines per second and the worst
//     lateness of a 10 ms timer (the longest the window could not respond);
//   - long texts without a blank, appended once, until painted;
//   - the log box only: the worst stall in the seconds after a 16 MiB text, while the box wraps it
//     on in the background and the scroll bar jumps into its middle and back to its end, as a user
//     drags it (QPlainTextEdit does not get that far).
// QPlainTextEdit gets fewer lines and shorter texts: its figures per line and its quadratic
// growth are plain long before the sizes the log box takes.
//
// Usage: linechat_logbox_bench [--small]
#include "Clock.h"
#include "LatenessProbe.h"
#include "PaintCounter.h"
#include "Payload.h"
#include "TApplication.h"
#include "TLogBox.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Append = std::function<void(const QString&)>;

constexpr int kLinesPerPass = 1000;
constexpr int kPaintBoundMs = 600000;

struct Figure {
    double seconds = 0;
    double worstStallMs = 0;
    bool painted = false;
};

// Runs load() from the event loop, then waits for the next paint of the view.
Figure Measure(QWidget* viewport, const std::function<void(const std::function<void()>&)>& load) {
    testkit::PaintCounter counter(viewport);
    testkit::LatenessProbe probe;
    // The paint may come within the same pass as the last append: count from that moment.
    int paintsAtLoad = -1;
    probe.Start();
    const std::int64_t start = testkit::NowNs();
    load([&] { paintsAtLoad = counter.paints; });
    testkit::WaitUntil([&] { return paintsAtLoad >= 0; }, kPaintBoundMs);
    Figure figure;
    figure.painted = testkit::WaitUntil([&] { return counter.paints > paintsAtLoad; }, kPaintBoundMs);
    figure.seconds = double(testkit::NowNs() - start) / 1e9;
    probe.Stop();
    figure.worstStallMs = probe.WorstMs();
    return figure;
}

Figure FeedLines(QWidget* viewport, const Append& append, const std::vector<QString>& lines) {
    QTimer driver;
    std::size_t next = 0;
    return Measure(viewport, [&](const std::function<void()>& done) {
        QObject::connect(&driver, &QTimer::timeout, [&, done] {
            for (int i = 0; i < kLinesPerPass && next < lines.size(); ++i)
                append(lines[next++]);
            if (next == lines.size()) {
                driver.stop();
                done();
            }
        });
        driver.start(0);
    });
}

Figure FeedText(QWidget* viewport, const Append& append, const QString& text) {
    return Measure(viewport, [&](const std::function<void()>& done) {
        QTimer::singleShot(0, [&, done] {
            append(text);
            done();
        });
    });
}

std::vector<QString> ShortLines(int count) {
    std::vector<QString> lines;
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(QStringLiteral("收到信息：") +
                        QString::fromStdString(bench::Payload::Line(i % 1000, i, 60)));
    return lines;
}

QString LongText(std::size_t bytes) {
    return QStringLiteral("收到信息：") + QString::fromStdString(bench::Payload::Blob(bytes));
}

// A fresh view per figure, shown at the log box's size in the server window.
template <class View> void Show(View& view) {
    view.resize(300, 145);
    view.show();
    QApplication::processEvents();
}

void PrintLines(const char* view, int count, const Figure& figure) {
    std::printf("| %-15s | %9d short lines | %8.3f s | %10.0f lines/s | %8.2f us/line | %8.1f ms |%s\n", view,
                count, figure.seconds, count / figure.seconds, figure.seconds * 1e6 / count,
                figure.worstStallMs, figure.painted ? "" : " not painted");
}

void PrintText(const char* view, std::size_t bytes, const Figure& figure) {
    std::printf("| %-15s | %9.3f MiB, no blank | %8.3f s | %27s | %8.1f ms |%s\n", view,
                double(bytes) / (1 << 20), figure.seconds, "", figure.worstStallMs,
                figure.painted ? "" : " not painted");
}

void MeasureShortLines(int logBoxLines, int plainLines) {
    const std::vector<QString> lines = ShortLines(logBoxLines);
    {
        platform::TLogBox box;
        Show(box);
        const Figure figure = FeedLines(
            box.viewport(), [&](const QString& t) { box.AppendLine(t); }, lines);
        PrintLines("TLogBox", logBoxLines, figure);
    }
    {
        QPlainTextEdit plain;
        plain.setReadOnly(true);
        Show(plain);
        const std::vector<QString> some(lines.begin(), lines.begin() + plainLines);
        const Figure figure = FeedLines(
            plain.viewport(), [&](const QString& t) { plain.appendPlainText(t); }, some);
        PrintLines("QPlainTextEdit", plainLines, figure);
    }
}

void MeasureLongTexts(const std::vector<std::size_t>& logBoxSizes,
                      const std::vector<std::size_t>& plainSizes) {
    for (const std::size_t bytes : logBoxSizes) {
        platform::TLogBox box;
        Show(box);
        PrintText("TLogBox", bytes,
                  FeedText(
                      box.viewport(), [&](const QString& t) { box.AppendLine(t); }, LongText(bytes)));
    }
    for (const std::size_t bytes : plainSizes) {
        QPlainTextEdit plain;
        plain.setReadOnly(true);
        Show(plain);
        PrintText(
            "QPlainTextEdit", bytes,
            FeedText(
                plain.viewport(), [&](const QString& t) { plain.appendPlainText(t); }, LongText(bytes)));
    }
}

// The worst stall over a few seconds after the text is shown: the background wrapping of the rows
// in view, a jump to the middle of the text after one second, back to its end after two.
void MeasureAfterLongText(std::size_t bytes) {
    constexpr int kJumpMs = 1000;
    constexpr int kWindowMs = 3000;
    platform::TLogBox box;
    Show(box);
    box.AppendLine(LongText(bytes));
    box.Flush();
    QApplication::processEvents();
    QScrollBar* bar = box.verticalScrollBar();
    testkit::LatenessProbe probe;
    probe.Start();
    QTimer::singleShot(kJumpMs, [bar] { bar->setValue(bar->maximum() / 2); });
    QTimer::singleShot(2 * kJumpMs, [bar] { bar->setValue(bar->maximum()); });
    testkit::WaitUntil([] { return false; }, kWindowMs);
    probe.Stop();
    std::printf("| %-15s | %9.3f MiB, wrapping, jumps | %8.3f s | %27s | %8.1f ms |\n", "TLogBox",
                double(bytes) / (1 << 20), kWindowMs / 1000.0, "", probe.WorstMs());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::TApplication::Configure(QStringLiteral("server"));
    const bool small = app.arguments().contains(QStringLiteral("--small"));
    constexpr std::size_t KiB = 1024;

    std::printf("Qt %s, %s\n", qVersion(), QApplication::platformName().toUtf8().constData());
    std::printf("| view            | load                        | time       | rate                        "
                "| worst stall |\n");
    MeasureShortLines(small ? 20000 : 500000, small ? 2000 : 20000);
    MeasureLongTexts(
        small ? std::vector<std::size_t>{KiB * KiB} : std::vector<std::size_t>{KiB * KiB, 16 * KiB * KiB},
        small ? std::vector<std::size_t>{16 * KiB} : std::vector<std::size_t>{16 * KiB, 64 * KiB, 256 * KiB});
    MeasureAfterLongText(small ? KiB * KiB : 16 * KiB * KiB);
    return 0;
}
