#include "PasteSession.h"

#include "Clock.h"
#include "LatenessProbe.h"
#include "PaintCounter.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace bench {

namespace {

// The longest wait for a paint the box was asked for; the offscreen platform paints at once.
constexpr int kPaintBoundMs = 500;
constexpr int kIdleMs = 1000;

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

// Typing at the end of the text, mending, moving, and typing at its start and end again.
const Key kKeys[] = {{Qt::Key_A, Qt::NoModifier, "a"},        {Qt::Key_B, Qt::NoModifier, "b"},
                     {Qt::Key_C, Qt::NoModifier, "c"},        {Qt::Key_Backspace, Qt::NoModifier, ""},
                     {Qt::Key_Left, Qt::NoModifier, ""},      {Qt::Key_Right, Qt::NoModifier, ""},
                     {Qt::Key_Home, Qt::ControlModifier, ""}, {Qt::Key_X, Qt::NoModifier, "x"},
                     {Qt::Key_End, Qt::ControlModifier, ""},  {Qt::Key_Y, Qt::NoModifier, "y"}};

} // namespace

PasteSession::PasteSession(QPlainTextEdit& box, std::function<bool()> busy)
    : box_(box)
    , busy_(std::move(busy))
    , paints_(new testkit::PaintCounter(box.viewport())) {
    box_.installEventFilter(this);
}

PasteSession::~PasteSession() {
    box_.removeEventFilter(this);
    delete paints_;
}

bool PasteSession::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyRelease)
        ++released_;
    return false;
}

bool PasteSession::Press(int key, Qt::KeyboardModifiers modifiers, const QString& text, int boundMs) {
    const int released = released_;
    QCoreApplication::postEvent(&box_, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(&box_, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    const bool handled = testkit::WaitUntil([&] { return released_ > released && !busy_(); }, boundMs);
    // Until the screen shows it: a paint asked for now comes after every change the key made.
    const int paints = paints_->paints;
    box_.viewport()->update();
    testkit::WaitUntil([&] { return paints_->paints > paints; }, kPaintBoundMs);
    return handled;
}

void PasteSession::WarmUp() {
    // Latin, Chinese and digits, so that the faces for each are found before any figure is taken.
    QApplication::clipboard()->setText(QStringLiteral("warm up 中文字体 0123456789"));
    Press(Qt::Key_V, Qt::ControlModifier, QString(), kPaintBoundMs);
    box_.clear();
    QApplication::processEvents();
}

PasteSession::Figures PasteSession::Paste(const QString& text, int boundMs) {
    QApplication::clipboard()->setText(text);
    box_.setFocus();
    testkit::LatenessProbe stalls;
    stalls.Start();
    const std::int64_t start = testkit::NowNs();
    Figures figures;
    figures.done = Press(Qt::Key_V, Qt::ControlModifier, QString(), boundMs);
    figures.pasteMs = double(testkit::NowNs() - start) / 1e6;
    stalls.Stop();
    figures.pasteStallMs = stalls.WorstMs();
    figures.pasteBusyMs = stalls.WorstBusyMs();
    return figures;
}

void PasteSession::Keys(Figures& figures, int boundMs) {
    testkit::LatenessProbe stalls;
    stalls.Start();
    for (const Key& key : kKeys)
        figures.done = figures.done && Press(key.key, key.modifiers, QString::fromLatin1(key.text), boundMs);
    stalls.Stop();
    figures.keysStallMs = stalls.WorstMs();
    figures.keysBusyMs = stalls.WorstBusyMs();
}

double PasteSession::IdleCpuMs() {
    const std::int64_t before = testkit::ThreadCpuNs();
    testkit::WaitUntil([] { return false; }, kIdleMs, 50);
    return double(testkit::ThreadCpuNs() - before) / 1e6;
}

} // namespace bench
