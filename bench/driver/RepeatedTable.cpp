/*
 * Merges the result tables of several runs into one. Merge collects each figure name in the order
 * first seen and gathers its rows from every run. MergeRow merges each column with MergeCells and
 * picks the verdict with MedianVerdict. MergeCells compares cells by shape, with numbers replaced
 * by "#". Where the shapes match, Spread replaces each number with its median and spread.
 * Failures, byte checks and notes are carried over after the rows.
 */
#include "RepeatedTable.h"

#include "Median.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace bench {

namespace {

// The digits of a name ("B2", "UTF-8") are the same in every run, so they merge to themselves.
const QRegularExpression kNumber(QStringLiteral(R"(\d+(?:\.\d+)?)"));

// "46 ms" and "61 ms" both read "# ms" and merge, while "46 ms" and "2.1 s" differ in shape and
// are listed side by side.
QString Shape(const QString& cell) {
    return QString(cell).replace(kNumber, QStringLiteral("#"));
}

QStringList NumbersIn(const QString& cell) {
    QStringList numbers;
    for (auto match = kNumber.globalMatch(cell); match.hasNext();)
        numbers.append(match.next().captured());
    return numbers;
}

int DecimalsOf(const QString& number) {
    const qsizetype point = number.indexOf(u'.');
    // Counted from the text: "3.25" gives 2 and "46" gives 0.
    return point < 0 ? 0 : int(number.size() - point - 1);
}

// The median of one number's values over the runs, and its spread where it moved.
QString Spread(const QStringList& values) {
    std::vector<double> numbers;
    int decimals = 0;
    for (const QString& value : values) {
        numbers.push_back(value.toDouble());
        // The widest decimals of any run are used for every printed value, so runs of "0.25" and
        // "0.3" print their spread as 0.25–0.30.
        decimals = std::max(decimals, DecimalsOf(value));
    }
    const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    const QString median = QString::number(Median(numbers), 'f', decimals);
    // Equal values in every run print as the bare value with no brackets.
    if (*low == *high)
        return median;
    return QStringLiteral("%1 (%2–%3)")
        .arg(median, QString::number(*low, 'f', decimals), QString::number(*high, 'f', decimals));
}

// What orders the runs of a row: the first number of its ratio, else of its measured figure.
double KeyOf(const ResultTable::Row& row) {
    QStringList numbers = NumbersIn(row.ratio);
    if (numbers.isEmpty())
        numbers = NumbersIn(row.measured);
    // A ratio "3.2×" keys as 3.2, and a row with no numbers in either cell keys as 0.
    return numbers.isEmpty() ? 0 : numbers.first().toDouble();
}

} // namespace

QString RepeatedTable::MergeCells(const QStringList& cells) {
    if (cells.isEmpty())
        return {};
    const QString shape = Shape(cells.first());
    // Cells whose wording differs are joined with " / " in run order.
    if (!std::all_of(cells.begin(), cells.end(), [&](const QString& cell) { return Shape(cell) == shape; }))
        return cells.join(QStringLiteral(" / "));
    std::vector<QStringList> numbers;
    for (const QString& cell : cells)
        numbers.push_back(NumbersIn(cell));
    QString merged;
    qsizetype from = 0;
    int index = 0;
    for (auto match = kNumber.globalMatch(cells.first()); match.hasNext(); ++index) {
        const QRegularExpressionMatch number = match.next();
        QStringList values;
        for (const QStringList& run : numbers)
            values.append(run.value(index));
        merged += QStringView(cells.first()).mid(from, number.capturedStart() - from);
        merged += Spread(values);
        from = number.capturedEnd();
    }
    return merged + cells.first().mid(from);
}

QString RepeatedTable::MedianVerdict(const std::vector<ResultTable::Row>& rows) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The sort is stable, so rows with equal keys keep their run order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return KeyOf(rows[a]) < KeyOf(rows[b]); });
    // With an even count the upper middle is taken: four runs use order[2], the third smallest
    // key. In Merge each figure comes from at least one run, so rows is never empty there.
    const QString median = rows[order[order.size() / 2]].met;
    QStringList each;
    for (const ResultTable::Row& row : rows)
        each.append(row.met);
    if (std::all_of(each.begin(), each.end(), [&](const QString& met) { return met == median; }))
        return median;
    return QStringLiteral("%1 (runs: %2)").arg(median, each.join(QStringLiteral(" / ")));
}

ResultTable::Row RepeatedTable::MergeRow(const std::vector<ResultTable::Row>& rows) {
    QStringList measured, baseline, ratio, target;
    for (const ResultTable::Row& row : rows) {
        measured.append(row.measured);
        baseline.append(row.baseline);
        ratio.append(row.ratio);
        target.append(row.target);
    }
    // The figure name is taken from the first run that has the row.
    return {rows.front().figure, MergeCells(measured), MergeCells(baseline),
            MergeCells(ratio),   MergeCells(target),   MedianVerdict(rows)};
}

std::vector<ResultTable::Row> RepeatedTable::RowsNamed(const std::vector<ResultTable>& runs,
                                                       const QString& figure) {
    std::vector<ResultTable::Row> rows;
    for (const ResultTable& run : runs)
        for (const ResultTable::Row& row : run.Rows())
            if (row.figure == figure)
                rows.push_back(row);
    return rows;
}

ResultTable RepeatedTable::Merge(const std::vector<ResultTable>& runs) {
    ResultTable merged;
    QStringList figures;
    for (const ResultTable& run : runs)
        for (const ResultTable::Row& row : run.Rows())
            if (!figures.contains(row.figure))
                figures.append(row.figure);
    for (const QString& figure : figures) {
        const std::vector<ResultTable::Row> rows = RowsNamed(runs, figure);
        ResultTable::Row row = MergeRow(rows);
        // A figure absent from some runs is marked, for example " (in 2 of 3 runs)".
        if (rows.size() < runs.size())
            row.figure += QStringLiteral(" (in %1 of %2 runs)").arg(rows.size()).arg(runs.size());
        merged.Add(row);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (const QString& failure : runs[i].Failures())
            merged.Fail(QStringLiteral("run %1: %2").arg(i + 1).arg(failure));
        merged.AddByteChecks(runs[i].ByteChecks());
    }
    MergeNotes(runs, merged);
    return merged;
}

void RepeatedTable::MergeNotes(const std::vector<ResultTable>& runs, ResultTable& merged) {
    if (runs.empty())
        return;
    // Notes are matched by position, counting those of the first run. A run short of a note adds
    // an empty cell, which differs in shape and so lists the cells side by side.
    for (qsizetype i = 0; i < runs.front().Notes().size(); ++i) {
        QStringList notes;
        for (const ResultTable& run : runs)
            notes.append(run.Notes().value(i));
        merged.Note(MergeCells(notes));
    }
}

} // namespace bench
