/*
 * Lays out and caches wrapped text one segment of a log line at a time, keyed by line id and
 * segment number. LogLines supplies the segment's bounds and text. Reset or Clear empties the
 * cache whenever the font, device, width or meaning of the ids changes.
 */
#include "LogLayoutCache.h"

#include "LogLines.h"

#include <QTextOption>

namespace platform {

void LogLayoutCache::Reset(const QFont& font, QPaintDevice* device, qreal width) {
    layouts_.clear();
    font_ = font;
    device_ = device;
    // A width below 1 is raised to 1, so a viewport narrower than its margins still lays out.
    width_ = qMax<qreal>(1, width);
}

LogLayoutCache::Layout LogLayoutCache::At(const LogLines& lines, qint64 line, qsizetype segment) {
    const QPair<qint64, qsizetype> key(line, segment);
    if (const auto found = layouts_.constFind(key); found != layouts_.cend())
        return *found;
    // At kMaxLayouts the whole cache is emptied rather than evicting one entry. Layouts already
    // handed out stay alive through their shared pointers.
    if (layouts_.size() >= kMaxLayouts)
        layouts_.clear();
    const qsizetype start = lines.SegmentStart(line, segment);
    const qsizetype end = lines.SegmentStart(line, segment + 1);
    return layouts_[key] = Build(lines.Line(line).mid(start, end - start));
}

LogLayoutCache::Layout LogLayoutCache::Build(const QString& text) const {
    auto layout = std::make_shared<QTextLayout>(text, font_, device_);
    QTextOption option;
    // Words wrap at the width; a word longer than the width breaks anywhere, as in an edit box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    // Rows are stacked downwards at the full wrap width, each placed at the sum of the heights
    // above it.
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width_);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace platform
