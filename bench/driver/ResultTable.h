#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

// The figures of one run, each beside its baseline, with the checks that keep them honest.
class ResultTable {
public:
    struct Row {
        QString figure;
        QString measured;
        QString baseline;
        QString ratio;
        QString target;
        QString met; // "yes", "NO", or "—" where there is nothing to judge
    };

    void Add(const Row& row) { rows_.push_back(row); }
    void Note(const QString& note) { notes_.append(note); }
    // A check that failed: the figure beside it cannot be trusted.
    void Fail(const QString& check) { failures_.append(check); }
    // A check of every byte received that ran, whatever it found.
    void CountByteCheck() { ++byteChecks_; }
    bool ChecksPassed() const { return failures_.isEmpty(); }

    QString Markdown(const QString& heading) const;

private:
    std::vector<Row> rows_;
    QStringList notes_;
    QStringList failures_;
    int byteChecks_ = 0;
};

} // namespace bench
