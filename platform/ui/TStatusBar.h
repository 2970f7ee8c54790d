#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace platform {

// A status line in single-text mode: it shows one plain text that stays until the next call
// replaces it. Unlike QStatusBar's messages, nothing else (menu hints, tool tips) ever clears it.
class TStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    void SetSimpleText(const QString& text);
    QString SimpleText() const;
    // More on the text, for whoever asks: the tool tip and what a screen reader describes it by.
    void SetHint(const QString& hint);

private:
    QLabel* label_ = nullptr;
};

} // namespace platform
