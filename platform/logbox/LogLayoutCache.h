#pragma once

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <memory>

class QPaintDevice;

namespace platform {

class LogLines;

// Wrapped layouts of pieces of the log's lines at one font and width. Every row is indented by
// Indent() but the first row of an entry, so that only the start of an entry meets the margin.
// Only what is on screen (and near it) is kept, so the cache stays small and is simply emptied
// when full.
class LogLayoutCache {
public:
    using Layout = std::shared_ptr<const QTextLayout>;

    // Forgets every layout; the next ones use this font, device and width.
    void Reset(const QFont& font, QPaintDevice* device, qreal width);
    // Forgets the layouts of lines up to this id, for when their ids start naming other text.
    void ForgetUpTo(qint64 line);
    qreal Indent() const { return indent_; }

    // The characters [start, end) of a line, laid out as rows; kept for the next call.
    Layout At(const LogLines& lines, qint64 line, qsizetype start, qsizetype end);
    // The same without keeping it: for wrapping text that is not on screen.
    Layout Build(const LogLines& lines, qint64 line, qsizetype start, qsizetype end) const;

private:
    struct Key {
        qint64 line;
        qsizetype start;
        qsizetype end;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed) {
            return qHashMulti(seed, key.line, key.start, key.end);
        }
    };
    static constexpr qsizetype kMaxLayouts = 512;

    QHash<Key, Layout> layouts_;
    QFont font_;
    QPaintDevice* device_ = nullptr;
    qreal width_ = 1;
    qreal indent_ = 0;
};

} // namespace platform
