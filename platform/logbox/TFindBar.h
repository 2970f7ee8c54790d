#pragma once

#include <QFrame>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

namespace platform {

class TLogBox;
struct LogFindStatus;

// A find bar for a log box, inside the window that owns the log: a line edit, the count and a
// close button. Hidden until asked for; while open it takes the bottom of the log's place, and
// gives it back when it closes, so nothing else in the window moves.
//
// Typing finds as you type. Enter and F3 go to the next match, Shift+Enter and Shift+F3 to the
// previous one; Escape closes the bar, the selection stays on the match and the focus goes back
// to the log. A screen reader hears the count and the matched line as the edit's description,
// and reads the count as the count's name.
class TFindBar : public QFrame {
    Q_OBJECT
public:
    // Makes the log's bar: Ctrl+F anywhere in the log's window, and the log's own request (its
    // key or context menu), open it.
    static TFindBar* Install(TLogBox& log);

    void Open();
    void Close();
    QLineEdit* Edit() const { return edit_; }
    QLabel* CountLabel() const { return count_; }
    // The count in words, as the bar shows it.
    static QString CountText(const LogFindStatus& status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TFindBar(TLogBox& log);
    bool HandleKey(const QKeyEvent& key);
    void ShowStatus();

    TLogBox& log_;
    QLineEdit* edit_;
    QLabel* count_;
    QToolButton* close_;
    QRect logPlace_; // the log's place while the bar is closed
};

} // namespace platform
