/*
 * Finds and counts matches of a pattern in the kept lines by comparing folded text, in small steps
 * that Work() runs until a deadline. SetPattern() restarts both jobs. The count walks the lines in
 * windows and keeps, for each line with matches, its count and the running total before it. A seek
 * started by Seek() walks forward or backward from a place, goes round the log's ends once, skips
 * lines the count has passed without matches, and leaves its match or none in found_. A pending
 * seek goes before the count.
 */
#include "LogSearch.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// The offset a backward seek gives a line it has not searched yet; SeekBackwardStep() clamps it to
// the line's last start.
constexpr qsizetype kLineEnd = std::numeric_limits<qsizetype>::max();

// Full-width forms (U+FF01 to U+FF5E) are the ASCII characters U+0021 to U+007E at twice the
// width; the ideographic space is the space of Chinese text.
constexpr char16_t kFirstWide = 0xFF01;
constexpr char16_t kLastWide = 0xFF5E;
constexpr char16_t kWideOffset = 0xFEE0;
constexpr char16_t kIdeographicSpace = 0x3000;

// Each unit folds to exactly one unit, so folded text keeps the line's offsets. For example,
// U+FF21 (full-width A) less the offset is U+0041, which is then lowered to 'a'. ASCII is lowered
// by hand, and other units go through Qt's case folding one unit at a time.
char16_t Folded(char16_t unit) {
    if (unit >= kFirstWide && unit <= kLastWide)
        unit -= kWideOffset;
    else if (unit == kIdeographicSpace)
        unit = u' ';
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    return QChar::toCaseFolded(unit);
}

void FoldInto(QStringView text, char16_t* out) {
    std::transform(text.begin(), text.end(), out, [](QChar c) { return Folded(c.unicode()); });
}

// Steps one unit past each match, so overlapping matches count: "aa" occurs twice in "aaa".
qint64 CountIn(QStringView text, QStringView pattern) {
    qint64 count = 0;
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + 1))
        ++count;
    return count;
}

} // namespace

LogSearch::LogSearch(const LogLines& lines)
    : lines_(lines) {}

void LogSearch::SetPattern(const QString& pattern) {
    // The pattern is folded as the text is, so every comparison is between folded forms.
    pattern_ = QString(pattern.size(), Qt::Uninitialized);
    FoldInto(pattern, reinterpret_cast<char16_t*>(pattern_.data()));
    // A new pattern voids the count, any seek in progress and its result.
    hits_.clear();
    counted_ = {FirstSearchable(), 0};
    seek_.reset();
    found_.reset();
}

qint64 LogSearch::FirstSearchable() const {
    // The dropped-lines marker is never searched or counted.
    return lines_.FirstLine() + (lines_.HasMarker() ? 1 : 0);
}

// The folded text of the line where matches may start from `from` to before `to`.
QStringView LogSearch::FoldWindow(const QString& line, qsizetype from, qsizetype to) {
    // Takes pattern length minus one units past `to`, so that a match starting just before `to`
    // fits whole: 1024 starts and a five-unit pattern give a window of 1028 units. The shared
    // buffer only grows.
    const QStringView text = QStringView(line).mid(from, to - from + pattern_.size() - 1);
    if (window_.size() < text.size())
        window_.resize(text.size());
    FoldInto(text, reinterpret_cast<char16_t*>(window_.data()));
    return QStringView(window_).left(text.size());
}

// What the bound dropped leaves the count and the seek.
void LogSearch::Forget() {
    // Kept records keep their running totals; Count() and NumberOf() subtract the total before the
    // first kept record.
    const qint64 first = FirstSearchable();
    while (!hits_.empty() && hits_.front().line < first)
        hits_.pop_front();
    if (counted_.line < first)
        counted_ = {first, 0};
}

bool LogSearch::Work(QDeadlineTimer deadline) {
    if (!HasPattern())
        return false;
    Forget();
    // At least one step runs even past the deadline, so every slice makes progress.
    do {
        if (seek_)
            SeekStep();
        else if (counted_.line < lines_.EndLine())
            CountStep();
        else
            return false;
    } while (!deadline.hasExpired());
    return seek_ || counted_.line < lines_.EndLine();
}

void LogSearch::CountStep() {
    const QString& line = lines_.Line(counted_.line);
    // A line shorter than the pattern has no starts and is passed at once; a ten-unit line and a
    // three-unit pattern give starts 0 to 7.
    const qsizetype starts = line.size() - pattern_.size() + 1; // places a match can start at
    if (counted_.offset >= starts) {
        counted_ = {counted_.line + 1, 0};
        return;
    }
    // At most kWindowLength starts per step bound a slice's work. The windows meet without
    // overlap, so no match is counted twice.
    const qsizetype to = qMin(starts, counted_.offset + kWindowLength);
    const qint64 found = CountIn(FoldWindow(line, counted_.offset, to), pattern_);
    counted_.offset = to;
    if (found == 0)
        return;
    // A line counted over several windows keeps one record, and a new record's total before it is
    // the sum of all earlier records.
    if (!hits_.empty() && hits_.back().line == counted_.line)
        hits_.back().count += found;
    else
        hits_.push_back({counted_.line, hits_.empty() ? 0 : hits_.back().before + hits_.back().count, found});
}

bool LogSearch::Counted() const {
    return !HasPattern() || qMax(counted_.line, FirstSearchable()) >= lines_.EndLine();
}

// Records are in line order, so the first one at or after a line is found by binary search.
std::deque<LogSearch::LineHits>::const_iterator LogSearch::HitsFrom(qint64 line) const {
    return std::lower_bound(hits_.begin(), hits_.end(), line,
                            [](const LineHits& hits, qint64 value) { return hits.line < value; });
}

// Entries of dropped lines stay until the next slice forgets them; they are never counted.
std::deque<LogSearch::LineHits>::const_iterator LogSearch::FirstKeptHits() const {
    return HitsFrom(FirstSearchable());
}

// The end stands for the total of every record.
qint64 LogSearch::HitsBefore(std::deque<LineHits>::const_iterator at) const {
    if (at == hits_.end())
        return hits_.empty() ? 0 : hits_.back().before + hits_.back().count;
    return at->before;
}

qint64 LogSearch::Count() const {
    const auto first = FirstKeptHits();
    // Records of dropped lines not yet forgotten are left out by subtracting their total.
    return first == hits_.end() ? 0 : HitsBefore(hits_.end()) - first->before;
}

qint64 LogSearch::NumberOf(LogPosition match) const {
    if (!HasPattern() || match.line < FirstSearchable() || match.line >= lines_.EndLine() ||
        (match.line >= counted_.line && !Counted()))
        return 0;
    const QString& line = lines_.Line(match.line);
    const qsizetype end = qMin(line.size(), match.offset + pattern_.size());
    QString folded(end, Qt::Uninitialized);
    FoldInto(QStringView(line).left(end), reinterpret_cast<char16_t*>(folded.data()));
    const qint64 inLine = CountIn(folded, pattern_);
    return inLine == 0 ? 0 : HitsBefore(HitsFrom(match.line)) - HitsBefore(FirstKeptHits()) + inLine;
}

void LogSearch::Seek(LogPosition from, bool forward) {
    found_.reset();
    seek_.reset();
    if (HasPattern())
        seek_ = SeekState{from, from, forward, false};
}

void LogSearch::EndSeek(std::optional<LogPosition> found) {
    found_ = found;
    seek_.reset();
}

void LogSearch::SeekStep() {
    // A log holding only the marker has nothing to find.
    if (lines_.LineCount() == 0 || lines_.EndLine() <= FirstSearchable())
        return EndSeek(std::nullopt);
    if (seek_->forward)
        SeekForwardStep(*seek_);
    else
        SeekBackwardStep(*seek_);
}

// Lines the count has passed are skipped straight to the next one it found matches in.
void LogSearch::SeekForwardStep(SeekState& seek) {
    const qint64 first = FirstSearchable();
    if (seek.cursor.line < first)
        seek.cursor = {first, 0};
    // Past the last line the seek starts over at the top once; after going round, reaching the
    // starting place ends it with no match.
    if (!seek.wrapped && seek.cursor.line >= lines_.EndLine())
        seek = {seek.from, {first, 0}, true, true};
    if (seek.wrapped && seek.cursor >= seek.from)
        return EndSeek(std::nullopt);
    // Where the count has passed, a line without a record holds no match, so the cursor jumps to
    // the next recorded line or to where the count stands.
    if (seek.cursor.line < counted_.line) {
        const auto next = HitsFrom(seek.cursor.line);
        const qint64 target = next != hits_.end() && next->line < counted_.line ? next->line : counted_.line;
        if (target > seek.cursor.line)
            return void(seek.cursor = {target, 0});
    }
    const QString& line = lines_.Line(seek.cursor.line);
    qsizetype starts = line.size() - pattern_.size() + 1;
    // On the starting line after going round, only starts before the starting place are left; the
    // rest were searched first.
    if (seek.wrapped && seek.cursor.line == seek.from.line)
        starts = qMin(starts, seek.from.offset);
    if (seek.cursor.offset >= starts)
        return void(seek.cursor = {seek.cursor.line + 1, 0});
    const qsizetype to = qMin(starts, seek.cursor.offset + kWindowLength);
    const qsizetype at = FoldWindow(line, seek.cursor.offset, to).indexOf(pattern_);
    if (at >= 0)
        return EndSeek(LogPosition{seek.cursor.line, seek.cursor.offset + at});
    seek.cursor.offset = to;
}

void LogSearch::SeekBackwardStep(SeekState& seek) {
    const qint64 first = FirstSearchable();
    // Before the first line, the seek goes round to the end of the last line once.
    if (!seek.wrapped && seek.cursor.line < first)
        seek = {seek.from, {lines_.EndLine() - 1, kLineEnd}, false, true};
    if (seek.wrapped && (seek.cursor <= seek.from || seek.cursor.line < first))
        return EndSeek(std::nullopt);
    // Jumps back to the nearest earlier recorded line; with none, it jumps to just before the
    // first line, so that the next step goes round.
    if (seek.cursor.line < counted_.line) {
        const auto after = HitsFrom(seek.cursor.line + 1);
        const qint64 target =
            after == hits_.begin() || std::prev(after)->line < first ? first - 1 : std::prev(after)->line;
        if (target < seek.cursor.line)
            return void(seek.cursor = {target, kLineEnd});
    }
    const QString& line = lines_.Line(seek.cursor.line);
    const qsizetype to = qMin(seek.cursor.offset, line.size() - pattern_.size() + 1);
    // After going round, on the starting line only starts from the starting place on are left; the
    // earlier ones were searched first.
    const qsizetype least = seek.wrapped && seek.cursor.line == seek.from.line ? seek.from.offset : 0;
    if (to <= least)
        return void(seek.cursor = {seek.cursor.line - 1, kLineEnd});
    const qsizetype from = qMax(least, to - kWindowLength);
    // From the last start in the window: without it, a one-unit pattern may be looked for one unit
    // past the window's end.
    const QStringView window = FoldWindow(line, from, to);
    const qsizetype at = window.lastIndexOf(pattern_, window.size() - pattern_.size());
    if (at >= 0)
        return EndSeek(LogPosition{seek.cursor.line, from + at});
    // The next window ends where this one began.
    seek.cursor.offset = from;
}

} // namespace platform
