/*
 * Builds expected screen-reader units apart from the box, for the log box tests to compare
 * against. UnitOf finds the character, word or sentence around an offset by asking
 * QTextBoundaryFinder about one offset at a time, and finds the paragraph by searching for line
 * breaks. SpanOf cuts a [start, end) unit out of a text. Shown, toString and BoundaryName turn
 * units and boundary types into words for failure messages.
 */
#include "TextUnitOracle.h"

#include <QTest>
#include <QTextBoundaryFinder>

namespace {

// Character and any type not listed become Grapheme, so a character unit holds a whole surrogate
// pair or a letter with its combining marks.
QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

} // namespace

QString Shown(const TextUnit& unit) {
    constexpr int kShown = 60;
    // Long texts are cut to 60 characters plus an ellipsis.
    const QString text = unit.text.size() > kShown ? unit.text.left(kShown) + u'…' : unit.text;
    return QStringLiteral("[%1, %2) \"%3\"").arg(unit.start).arg(unit.end).arg(text);
}

char* toString(const TextUnit& unit) {
    return QTest::toString(Shown(unit));
}

const char* BoundaryName(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::CharBoundary:
        return "character";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    default:
        return "whole text";
    }
}

TextUnit SpanOf(const QString& text, int start, int end) {
    return {text.mid(start, end - start), start, end};
}

// Boundaries are tried one offset at a time, the plainest way to ask the finder.
TextUnit UnitOf(const QString& text, int offset, QAccessible::TextBoundaryType type) {
    if (type == QAccessible::ParagraphBoundary) {
        // lastIndexOf() counts a negative start from the end.
        const int start = offset == 0 ? 0 : int(text.lastIndexOf(u'\n', offset - 1) + 1);
        const int end = int(text.indexOf(u'\n', offset));
        // The paragraph takes its own break, giving [3, 6) "cd\n" in that example; with no later
        // break, it runs to the text's end.
        return SpanOf(text, start, end < 0 ? int(text.size()) : end + 1);
    }
    QTextBoundaryFinder finder(FinderType(type), text);
    const auto atBoundary = [&finder](int at) {
        finder.setPosition(at);
        return finder.isAtBoundary();
    };
    int start = offset;
    while (start > 0 && !atBoundary(start))
        --start;
    // Starting one past the offset keeps the unit from ever being empty; for "hi 😀" at offset 3, 4
    // falls inside the pair and the unit is [3, 5).
    int end = offset + 1;
    while (end < text.size() && !atBoundary(end))
        ++end;
    return SpanOf(text, start, end);
}
