#pragma once

#include <QAccessible>
#include <QString>

// A unit of text as a screen reader is given it: the text, where it starts and where it ends.
struct TextUnit {
    QString text;
    int start = 0;
    int end = 0;
    bool operator==(const TextUnit&) const = default;
};

QString Shown(const TextUnit& unit);
char* toString(const TextUnit& unit);
const char* BoundaryName(QAccessible::TextBoundaryType type);

// The character, word or sentence around an offset of a text by the Unicode rules, found apart
// from the box with QTextBoundaryFinder: from the boundary at or before the offset to the next
// one after it. The paragraph runs from one line break to the next, the second included.
TextUnit UnitOf(const QString& text, int offset, QAccessible::TextBoundaryType type);
// The unit [start, end) of a text.
TextUnit SpanOf(const QString& text, int start, int end);
