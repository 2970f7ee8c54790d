#include "LogAccessible.h"

#include "TLogBox.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace platform {

namespace {

QAccessibleInterface* CreateForLogBox(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1String(TLogBox::staticMetaObject.className()))
        return nullptr;
    return new LogAccessible(static_cast<TLogBox*>(object));
}

QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType boundaryType) {
    switch (boundaryType) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

// The character, word or sentence of a paragraph that holds the character at `at`, by the Unicode
// rules: from the boundary at or before it to the next one after it. Each step of the finder moves
// the position on, and the paragraph's end is a boundary, so this always ends.
std::pair<qsizetype, qsizetype> UnitAround(const QString& paragraph, qsizetype at,
                                           QTextBoundaryFinder::BoundaryType type) {
    QTextBoundaryFinder finder(type, paragraph);
    finder.setPosition(at);
    const qsizetype start = finder.isAtBoundary() ? at : qMax<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(at);
    const qsizetype end = finder.toNextBoundary();
    return {start, end > at ? end : paragraph.size()};
}

} // namespace

void LogAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateForLogBox);
        return true;
    }();
    Q_UNUSED(installed);
}

LogAccessible::LogAccessible(TLogBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

TLogBox* LogAccessible::Box() const {
    return static_cast<TLogBox*>(widget());
}

QString LogAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        if (const QString facts = Box()->caret_.Description(); !facts.isEmpty())
            return facts;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State LogAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* LogAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LogAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const TLogBox* box = Box();
    if (selectionIndex != 0 || !box->HasSelection())
        return;
    const auto [from, to] = box->selection_.Range();
    *startOffset = int(box->lines_.OffsetOf(from));
    *endOffset = int(box->lines_.OffsetOf(to));
}

int LogAccessible::selectionCount() const {
    return Box()->HasSelection() ? 1 : 0;
}

void LogAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LogAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Box()->SetSelection(Box()->selection_.Anchor(), Box()->selection_.Anchor());
}

void LogAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    const LogLines& lines = Box()->lines_;
    Box()->SetSelection(lines.PositionAt(startOffset), lines.PositionAt(endOffset));
}

int LogAccessible::cursorPosition() const {
    return int(Box()->lines_.OffsetOf(Box()->caret_.Position()));
}

// The caret has no mark of its own on screen; it is where the next selection starts.
void LogAccessible::setCursorPosition(int position) {
    const LogPosition at = Box()->lines_.PositionAt(position);
    Box()->SetSelection(at, at);
}

QString LogAccessible::text(int startOffset, int endOffset) const {
    const LogLines& lines = Box()->lines_;
    if (endOffset < 0 || endOffset > lines.Length())
        endOffset = int(lines.Length());
    if (startOffset < 0 || startOffset >= endOffset)
        return {};
    const LogPosition from = lines.PositionAt(startOffset);
    QString text = lines.TextBetween(from, lines.PositionAt(endOffset));
    // TextBetween stops before the last line's break; the text as a whole ends with it.
    if (endOffset == lines.Length())
        text += u'\n';
    return text;
}

QString LogAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    textAtOffset(offset, boundaryType, startOffset, endOffset);
    if (*startOffset <= 0)
        return Range(0, 0, startOffset, endOffset);
    return textAtOffset(*startOffset - 1, boundaryType, startOffset, endOffset);
}

QString LogAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
    textAtOffset(offset, boundaryType, startOffset, endOffset);
    // An empty unit is past the text or outside it: nothing comes after it.
    if (*endOffset >= characterCount() || *endOffset <= *startOffset)
        return Range(characterCount(), characterCount(), startOffset, endOffset);
    return textAtOffset(*endOffset, boundaryType, startOffset, endOffset);
}

// Every unit is answered here: Qt's own answer for words and sentences never returns at the start of
// a paragraph that does not begin with a word, nor at a paragraph's end. Past the text's last line
// break, as in a text box that ends in one, there is an empty line.
QString LogAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                    int* endOffset) const {
    const int count = characterCount();
    if (offset == kCaretOffset)
        offset = cursorPosition();
    if (offset < 0 || offset > count)
        return Range(0, 0, startOffset, endOffset);
    if (offset == count && boundaryType != QAccessible::NoBoundary)
        return Range(count, count, startOffset, endOffset);
    switch (boundaryType) {
    case QAccessible::LineBoundary:
        return RowText(offset, startOffset, endOffset);
    case QAccessible::NoBoundary:
        return Range(0, count, startOffset, endOffset);
    default:
        return InParagraph(offset, boundaryType, startOffset, endOffset);
    }
}

int LogAccessible::characterCount() const {
    return int(Box()->lines_.Length());
}

QRect LogAccessible::characterRect(int offset) const {
    const QRectF rect = Box()->CharacterRect(offset);
    if (rect.isNull())
        return {};
    return rect.toAlignedRect().translated(Box()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int LogAccessible::offsetAtPoint(const QPoint& point) const {
    TLogBox* box = Box();
    const QPoint inView = box->viewport()->mapFromGlobal(point);
    if (!box->viewport()->rect().contains(inView))
        return -1;
    return int(box->lines_.OffsetOf(box->HitTest(inView)));
}

void LogAccessible::scrollToSubstring(int startIndex, int) {
    TLogBox* box = Box();
    if (box->lines_.LineCount() == 0)
        return;
    const LogPosition start = box->lines_.PositionAt(startIndex);
    box->ScrollTo(box->rows_.RowAt(start.line, start.offset));
}

// The text has no attributes of its own: one run from start to end.
QString LogAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QString LogAccessible::Range(qsizetype start, qsizetype end, int* startOffset, int* endOffset) const {
    *startOffset = int(start);
    *endOffset = int(end);
    return text(int(start), int(end));
}

QString LogAccessible::RowText(qsizetype offset, int* startOffset, int* endOffset) const {
    const auto [start, end] = Box()->RowAround(offset);
    return Range(start, end, startOffset, endOffset);
}

// The unit of the line that holds the offset, its line break included: no unit spans a break.
QString LogAccessible::InParagraph(qsizetype offset, QAccessible::TextBoundaryType boundaryType,
                                   int* startOffset, int* endOffset) const {
    const LogLines& lines = Box()->lines_;
    const LogPosition position = lines.PositionAt(offset);
    const qsizetype paragraphStart = offset - position.offset;
    const QString paragraph = lines.Line(position.line) + u'\n';
    const auto [start, end] = boundaryType == QAccessible::ParagraphBoundary
                                  ? std::pair<qsizetype, qsizetype>(0, paragraph.size())
                                  : UnitAround(paragraph, position.offset, FinderType(boundaryType));
    *startOffset = int(paragraphStart + start);
    *endOffset = int(paragraphStart + end);
    return paragraph.mid(start, end - start);
}

} // namespace platform
