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
    void AddByteChecks(int count) { byteChecks_ += count; }
    bool ChecksPassed() const { return failures_.isEmpty(); }

    const std::vector<Row>& Rows() const { return rows_; }
    const QStringList& Notes() const { return notes_; }
    const QStringList& Failures() const { return failures_; }
    int ByteChecks() const { return byteChecks_; }

    QString Markdown(const QString& heading) const;
    // The whole table as a file, so that a run in a child process hands it to its parent.
    bool Save(const QString& path) const;
    // An empty table with a failure that says why, when the file cannot be read.
    static ResultTable Load(const QString& path);

private:
    std::vector<Row> rows_;
    QStringList notes_;
    QStringList failures_;
    int byteChecks_ = 0;
};

} // namespace bench
