/*
 * Gives a log box a find bar. Install creates the bar and makes both the window's Find shortcut
 * and the log's FindRequested signal call Open. Open takes the bar's height from the bottom of the
 * log's geometry and remembers the old geometry; Close ends the find and gives that geometry back.
 * Edits in the line edit go to the log's Find, and keys in the edit are caught by the event
 * filter. Each FindStatusChanged from the log runs ShowStatus, which turns the status into words
 * with CountText.
 */
#include "TFindBar.h"

#include "HandlerGuard.h"
#include "TLogBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace platform {

namespace {

// A long line is cut in what the screen reader is told: the count comes first and is what matters.
constexpr qsizetype kToldLineLength = 200;

} // namespace

TFindBar* TFindBar::Install(TLogBox& log) {
    auto* bar = new TFindBar(log);
    auto* shortcut = new QShortcut(QKeySequence::Find, log.window());
    connect(shortcut, &QShortcut::activated, bar, Guarded([bar] { bar->Open(); }));
    connect(&log, &TLogBox::FindRequested, bar, Guarded([bar] { bar->Open(); }));
    return bar;
}

TFindBar::TFindBar(TLogBox& log)
    : QFrame(log.parentWidget())
    , log_(log)
    , edit_(new QLineEdit(this))
    , count_(new QLabel(this))
    , close_(new QToolButton(this)) {
    setFrameShape(QFrame::NoFrame);
    setFont(log.font());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    layout->addWidget(close_);
    edit_->setAccessibleName(QStringLiteral("查找"));
    edit_->setPlaceholderText(QStringLiteral("查找"));
    edit_->installEventFilter(this);
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("关闭查找 (Esc)"));
    close_->setAccessibleName(QStringLiteral("关闭查找"));
    close_->setFocusPolicy(Qt::NoFocus);
    connect(edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { HandlerGuard::Run([this, &text] { log_.Find(text); }); });
    connect(close_, &QToolButton::clicked, this, Guarded([this] { Close(); }));
    connect(&log_, &TLogBox::FindStatusChanged, this, Guarded([this] { ShowStatus(); }));
    hide();
}

void TFindBar::Open() {
    // Only a hidden bar saves the log's place, so a second Open while the bar is open just moves
    // the focus back, and logPlace_ keeps the log's full size.
    if (isHidden()) {
        logPlace_ = log_.geometry();
        // The bar takes at most half the log's height: with a hint of 30, a log 100 px tall gives
        // 30, while a log 40 px tall gives 20.
        const int height = qMin(sizeHint().height(), logPlace_.height() / 2);
        log_.setGeometry(logPlace_.adjusted(0, 0, 0, -height));
        // QRect::bottom() is top + height - 1, so the +1 puts the bar's top on the first pixel
        // below the shrunken log.
        setGeometry(logPlace_.left(), logPlace_.bottom() - height + 1, logPlace_.width(), height);
        show();
        raise();
        // Text left from an earlier opening is searched again, because Close ended that find.
        if (!edit_->text().isEmpty())
            log_.Find(edit_->text());
    }
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void TFindBar::Close() {
    // A hidden bar returns at once, so a logPlace_ that was never saved is never applied to the
    // log.
    if (isHidden())
        return;
    log_.EndFind();
    hide();
    log_.setGeometry(logPlace_);
    log_.setFocus(Qt::OtherFocusReason);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    // Returning true swallows the key, so the edit never sees Enter, F3 or Escape; any other key
    // returns false and reaches the edit.
    bool handled = false;
    HandlerGuard::Run([&] { handled = HandleKey(*static_cast<QKeyEvent*>(event)); });
    return handled;
}

bool TFindBar::HandleKey(const QKeyEvent& key) {
    const bool back = key.modifiers() & Qt::ShiftModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        back ? log_.FindPrevious() : log_.FindNext();
        return true;
    case Qt::Key_Escape:
        Close();
        return true;
    default:
        return false;
    }
}

QString TFindBar::CountText(const LogFindStatus& status) {
    if (!status.active)
        return {};
    // The checks run in order: a current match with a finished count shows its number, then a
    // search still running or a count not finished, then the final total or none.
    if (status.number > 0 && status.counted)
        return QStringLiteral("第 %1 个，共 %2 个").arg(status.number).arg(status.count);
    if (status.searching || !status.counted)
        return status.count > 0 ? QStringLiteral("正在查找…已找到 %1 个").arg(status.count)
                                : QStringLiteral("正在查找…");
    return status.count > 0 ? QStringLiteral("共 %1 个").arg(status.count) : QStringLiteral("没有找到");
}

// The count's name is the count, so that a screen reader that reads the bar reads it; the edit's
// description, which a screen reader tells while the focus is in the edit, adds the matched line.
void TFindBar::ShowStatus() {
    const LogFindStatus status = log_.FindStatus();
    const QString text = CountText(status);
    // Equal text returns early, so a new matched line with the same count does not change the
    // description.
    if (text == count_->text())
        return;
    count_->setText(text);
    count_->setAccessibleName(text);
    const QString line = status.line.left(kToldLineLength);
    edit_->setAccessibleDescription(line.isEmpty() ? text : text + QStringLiteral("：") + line);
}

} // namespace platform
