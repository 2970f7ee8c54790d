#pragma once

#include "ResultTable.h"

#include <QString>
#include <vector>

namespace bench {

// The figures of several runs of the same table in one: every number that moved between runs
// reads as its median with the spread beside it, "46 (38–61)", so that one loaded run is never
// taken for the figure. A cell whose words differ between runs (a run failed, or a time crossed
// from milliseconds to seconds) lists each run's cell instead. A row's verdict is that of the run
// whose ratio (or, without one, whose measured figure) is the median; where the runs disagree,
// every run's verdict follows in brackets, one after the other with " / " between.
class RepeatedTable {
public:
    static ResultTable Merge(const std::vector<ResultTable>& runs);
    // One cell from each run: the numbers' medians and spreads, or the cells side by side.
    static QString MergeCells(const QStringList& cells);

private:
    static std::vector<ResultTable::Row> RowsNamed(const std::vector<ResultTable>& runs,
                                                   const QString& figure);
    static ResultTable::Row MergeRow(const std::vector<ResultTable::Row>& rows);
    static QString MedianVerdict(const std::vector<ResultTable::Row>& rows);
    static void MergeNotes(const std::vector<ResultTable>& runs, ResultTable& merged);
};

} // namespace bench
