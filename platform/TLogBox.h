#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace platform {

// The log box: a read-only, scrollable list of appended lines that wraps words at its width.
// The user can scroll, select and copy, but not edit. Users of the box rely only on the members
// declared here (and QWidget's): its inner workings are free to change for speed.
class TLogBox : public QWidget {
    Q_OBJECT
public:
    explicit TLogBox(QWidget* parent = nullptr);

    // Adds text as a new last line; line breaks inside it show as several lines. Appends made in
    // one pass of the event loop reach the screen together.
    void AppendLine(const QString& text);
    void Clear();
    // Everything appended and still kept: each line followed by a line break.
    QString Text() const;
    qsizetype Length() const;

private:
    QPlainTextEdit* view_ = nullptr;
};

} // namespace platform
