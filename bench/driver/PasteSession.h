#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace testkit {
class PaintCounter;
}
class QPlainTextEdit;

namespace bench {

// A user at a send box: pastes a text with Ctrl+V, then presses keys in what was pasted, one at a
// time, each through the event loop as the window gets it. A 10 ms timer in the same loop tells
// how long the window could not answer meanwhile; nothing here blocks the loop itself.
class PasteSession : public QObject {
public:
    struct Figures {
        bool done = false;
        double pasteStallMs = 0; // the worst lateness from Ctrl+V until the text is in and painted
        double pasteMs = 0;      // from Ctrl+V until then
        double keysStallMs = 0;  // the worst lateness while the keys went in
        // The same two, counting only the time the loop's thread ran: on a busy machine a tick is
        // also late while the thread waits for a core.
        double pasteBusyMs = 0;
        double keysBusyMs = 0;
    };

    // busy: true while the box is still putting a paste in over passes of the event loop.
    PasteSession(QPlainTextEdit& box, std::function<bool()> busy);
    ~PasteSession() override;

    // Pastes and shows a few characters of each script, then empties the box: the first text of a
    // script the process shows loads its face, once, whatever box shows it.
    void WarmUp();
    // Puts text on the clipboard and pastes it.
    Figures Paste(const QString& text, int boundMs);
    // Types, deletes and moves in the pasted text: the keys whose stall the figure shows.
    void Keys(Figures& figures, int boundMs);
    // The processor time of the loop's thread over a second of rest, the caret in the text.
    static double IdleCpuMs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Posts one key to the box and waits until the box has handled it and painted.
    bool Press(int key, Qt::KeyboardModifiers modifiers, const QString& text, int boundMs);

    QPlainTextEdit& box_;
    std::function<bool()> busy_;
    testkit::PaintCounter* paints_;
    int released_ = 0;
};

} // namespace bench
