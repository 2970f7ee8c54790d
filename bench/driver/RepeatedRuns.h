#pragma once

#include "ResultTable.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

// Runs the whole driver several times, each run a process of its own: a second run in the same
// process would find the memory and the caches the first left behind, which a user's program
// starting up does not. Each child writes its table to a file for the parent and its own table to
// the parent's standard error, so that every run can still be read.
class RepeatedRuns {
public:
    RepeatedRuns(QString self, QStringList arguments);
    void Run(int count);
    const std::vector<ResultTable>& Tables() const { return tables_; }
    // The load average when each run began.
    const QStringList& Loads() const { return loads_; }

private:
    ResultTable RunOnce(int index, int count);

    QString self_;
    QStringList arguments_; // the driver's own, without the count of runs
    std::vector<ResultTable> tables_;
    QStringList loads_;
};

} // namespace bench
