#include "LogLayoutCache.h"

#include "LogLines.h"

#include <QFontMetricsF>
#include <QTextOption>

namespace platform {

namespace {

// The hanging indent: two Chinese characters wide, plain to see in a narrow box.
constexpr char16_t kIndentSample[] = u"中文";

} // namespace

void LogLayoutCache::Reset(const QFont& font, QPaintDevice* device, qreal width) {
    layouts_.clear();
    font_ = font;
    device_ = device;
    width_ = qMax<qreal>(1, width);
    // A box too narrow for the indent still gets rows half its width.
    indent_ =
        qMin(QFontMetricsF(font, device).horizontalAdvance(QString::fromUtf16(kIndentSample)), width_ / 2);
}

void LogLayoutCache::ForgetUpTo(qint64 line) {
    erase_if(layouts_, [line](const auto& layout) { return layout.key().line <= line; });
}

LogLayoutCache::Layout LogLayoutCache::At(const LogLines& lines, qint64 line, qsizetype start,
                                          qsizetype end) {
    const Key key{line, start, end};
    if (const auto found = layouts_.constFind(key); found != layouts_.cend())
        return *found;
    if (layouts_.size() >= kMaxLayouts)
        layouts_.clear();
    return layouts_[key] = Build(lines, line, start, end);
}

LogLayoutCache::Layout LogLayoutCache::Build(const LogLines& lines, qint64 line, qsizetype start,
                                             qsizetype end) const {
    auto layout = std::make_shared<QTextLayout>(lines.Line(line).mid(start, end - start), font_, device_);
    QTextOption option;
    // Words wrap at the width; a word longer than the width breaks anywhere, as in an edit box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const bool flushFirstRow = start == 0 && lines.StartsEntry(line);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        const qreal indent = flushFirstRow && row.lineNumber() == 0 ? 0 : indent_;
        row.setLineWidth(width_ - indent);
        row.setPosition(QPointF(indent, y));
        y += row.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace platform
