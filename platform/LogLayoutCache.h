#pragma once

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <memory>

class QPaintDevice;

namespace platform {

class LogLines;

// Wrapped layouts of the log's segments at one font and width. Only what is on screen (and
// near it) is ever laid out, so the cache stays small and is simply emptied when full.
class LogLayoutCache {
public:
    using Layout = std::shared_ptr<const QTextLayout>;

    // Forgets every layout; the next ones use this font, device and wrap width.
    void Reset(const QFont& font, QPaintDevice* device, qreal width);
    // Forgets every layout, for when line ids start naming other text.
    void Clear() { layouts_.clear(); }
    Layout At(const LogLines& lines, qint64 line, qsizetype segment);

private:
    static constexpr qsizetype kMaxLayouts = 512;

    Layout Build(const QString& text) const;

    QHash<QPair<qint64, qsizetype>, Layout> layouts_;
    QFont font_;
    QPaintDevice* device_ = nullptr;
    qreal width_ = 1;
};

} // namespace platform
