#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The failures that occur while an error box is open, kept for the box that follows it: the first
// kMaxKept texts and a count of the rest, so that a storm of failures costs no more memory than a
// few do.
class GatheredFailures {
public:
    static constexpr int kMaxKept = 20;

    void Add(const QString& text);
    void Clear();
    bool IsEmpty() const { return kept_.isEmpty(); }

    const QStringList& Kept() const { return kept_; }
    // Failures counted but not kept.
    qint64 More() const { return more_; }
    // The box text: the kept texts one to a line, then "(<n> more)" when some were only counted.
    QString Text() const;

private:
    QStringList kept_;
    qint64 more_ = 0;
};

} // namespace platform
