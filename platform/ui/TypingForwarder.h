#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace platform {

class TMemo;

// Passes typing that lands in a view that takes no text (a window's log) on to the window's send
// box, as a chat window does: a printable key, or the text an input method commits, moves the
// focus to the send box and goes in at its caret, replacing nothing there. Keys that move, select,
// copy or change the focus stay with the view.
class TypingForwarder : public QObject {
    Q_OBJECT
public:
    // Watches view for as long as it lives.
    static void Install(QWidget& view, TMemo& sendBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TypingForwarder(QWidget& view, TMemo& sendBox);
    void PassOn(QEvent& typing);

    QPointer<TMemo> sendBox_;
};

} // namespace platform
