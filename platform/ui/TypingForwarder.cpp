#include "TypingForwarder.h"

#include "TMemo.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

// A key that types text: no command modifier, and only characters that show (Tab, Enter,
// Backspace, Escape and Ctrl+letters carry control characters).
bool TypesText(const QKeyEvent& key) {
    constexpr auto kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = key.text();
    return !text.isEmpty() && (key.modifiers() & kCommandModifiers) == 0 &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

// The part of an input method's event that is finished text; what is still being composed stays
// with the input method.
std::unique_ptr<QEvent> CommittedPart(const QInputMethodEvent& input) {
    if (input.commitString().isEmpty())
        return nullptr;
    auto committed = std::make_unique<QInputMethodEvent>();
    committed->setCommitString(input.commitString());
    return committed;
}

} // namespace

void TypingForwarder::Install(QWidget& view, TMemo& sendBox) {
    view.installEventFilter(new TypingForwarder(view, sendBox));
}

TypingForwarder::TypingForwarder(QWidget& view, TMemo& sendBox)
    : QObject(&view)
    , sendBox_(&sendBox) {
    // The input method composes for the view as it would for a text box; the result goes on.
    view.setAttribute(Qt::WA_InputMethodEnabled);
}

bool TypingForwarder::eventFilter(QObject* watched, QEvent* event) {
    std::unique_ptr<QEvent> typing;
    if (event->type() == QEvent::KeyPress && TypesText(*static_cast<QKeyEvent*>(event)))
        typing.reset(event->clone());
    else if (event->type() == QEvent::InputMethod)
        typing = CommittedPart(*static_cast<QInputMethodEvent*>(event));
    if (!typing || sendBox_.isNull())
        return QObject::eventFilter(watched, event);
    PassOn(*typing);
    return true;
}

// A selection left in the send box would be typed over: what it holds was written, not chosen to
// be replaced by a key meant for the log.
void TypingForwarder::PassOn(QEvent& typing) {
    QTextCursor caret = sendBox_->textCursor();
    caret.clearSelection();
    sendBox_->setTextCursor(caret);
    sendBox_->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendEvent(sendBox_, &typing);
}

} // namespace platform
