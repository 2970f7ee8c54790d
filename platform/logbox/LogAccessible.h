#pragma once

#include <QAccessibleWidget>

namespace platform {

class TLogBox;

// What a screen reader is told of the log box: a read-only text of many lines whose lines are the
// rows on screen, with the caret at the start of the newest line, so that reading the current
// line reads the newest entry. The screen reader may move the caret to an older line (as a click
// does); the box's description is then the facts of the entry there: whom it is from and when.
// Text attributes would not carry them: the platform's bridge passes on only the attributes of
// fonts, colours and languages that it knows.
class LogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Makes every log box answer with this interface; safe to call more than once.
    static void Install();

    explicit LogAccessible(TLogBox* box);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    // The offset that stands for the caret, as the platform's bridge passes it.
    static constexpr int kCaretOffset = -2;

    TLogBox* Box() const;
    QString Range(qsizetype start, qsizetype end, int* startOffset, int* endOffset) const;
    QString RowText(qsizetype offset, int* startOffset, int* endOffset) const;
    QString InParagraph(qsizetype offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                        int* endOffset) const;
};

} // namespace platform
