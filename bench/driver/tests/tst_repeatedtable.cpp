// The table of several runs: medians and spreads worked out by hand from the runs' cells.
#include "RepeatedTable.h"
#include "ResultTable.h"

#include <QTemporaryDir>
#include <QTest>

using bench::RepeatedTable;
using bench::ResultTable;

// Each slot ending in _data supplies named rows that QFETCH reads in the slot of the same name
// without the suffix.
class RepeatedTableTest : public QObject {
    Q_OBJECT

private slots:
    void mergesCells_data();
    void mergesCells();
    void verdictIsTheMedianRuns_data();
    void verdictIsTheMedianRuns();
    void rowMissingInARunIsSaid();
    void failuresOfEveryRunStay();
    void savedTableReadsBack();
};

void RepeatedTableTest::mergesCells_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("merged");
    // A single cell comes back unchanged, with no range.
    QTest::newRow("one run") << QStringList{"46 MB/s"} << "46 MB/s";
    // The first numbers sort to 39, 45, 46, 59, 73, so the median is 46 and the range is 39–73.
    // The second numbers sort to 690, 857, 1094, 1112, 1275, giving 1094.
    QTest::newRow("median of five, odd order")
        << QStringList{"46 MB/s (1094 ms)", "73 MB/s (690 ms)", "39 MB/s (1275 ms)", "59 MB/s (857 ms)",
                       "45 MB/s (1112 ms)"}
        << "46 (39–73) MB/s (1094 (690–1275) ms)";
    // The widest precision among the cells is two decimals (15.95), so the median 12.2 and the
    // minimum 11 are printed with two as well.
    QTest::newRow("decimals kept, the widest")
        << QStringList{"12.2 ms", "11 ms", "15.95 ms"} << "12.20 (11.00–15.95) ms";
    // 48 is the same in every run, so it gets no range. 2.9, 3.0, 3.1 has the median 3.0.
    QTest::newRow("a number that holds still stays bare")
        << QStringList{"48 MiB at 3.1×", "48 MiB at 2.9×", "48 MiB at 3.0×"} << "48 MiB at 3.0 (2.9–3.1)×";
    // With four values sorted 1, 2, 3, 4, the median taken is the upper of the middle pair, 3.
    QTest::newRow("upper middle of an even count")
        << QStringList{"1 ms", "4 ms", "2 ms", "3 ms"} << "3 (1–4) ms";
    // Digits inside "B2's" and "UTF-8" stay text. For 6.8 and 7.2, the upper middle of two values
    // is 7.2.
    QTest::newRow("names with digits are words")
        << QStringList{"flood rate 7.2× B2's, UTF-8", "flood rate 6.8× B2's, UTF-8"}
        << "flood rate 7.2 (6.8–7.2)× B2's, UTF-8";
    // When the text around the numbers differs, the cells are joined with slashes in run order.
    QTest::newRow("words differ: side by side")
        << QStringList{"850 ms", "1.2 s", "failed"} << "850 ms / 1.2 s / failed";
    // Identical cells without numbers collapse to one.
    QTest::newRow("no numbers") << QStringList{"—", "—"} << "—";
}

void RepeatedTableTest::mergesCells() {
    QFETCH(QStringList, cells);
    QFETCH(QString, merged);
    QCOMPARE(RepeatedTable::MergeCells(cells), merged);
}

void RepeatedTableTest::verdictIsTheMedianRuns_data() {
    QTest::addColumn<QStringList>("ratios");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QString>("met");
    QTest::newRow("all agree") << QStringList{"1.2×", "1.4×", "1.3×"} << QStringList{"yes", "yes", "yes"}
                               << "yes";
    // The ratios sort to 1.9, 2.1, 2.3. The median 2.1 belongs to run 3, whose verdict NO is
    // taken, and the runs' verdicts follow in run order.
    QTest::newRow("the median run failed") << QStringList{"1.9×", "2.3×", "2.1×"}
                                           << QStringList{"yes", "NO", "NO"} << "NO (runs: yes / NO / NO)";
    // The median ratio 1.9 is run 1's, so run 2's NO does not decide.
    QTest::newRow("one slow run does not decide")
        << QStringList{"1.9×", "4.6×", "1.7×"} << QStringList{"yes", "NO", "yes"}
        << "yes (runs: yes / NO / yes)";
    // Without ratios, the measured 60, 40, 50 ms order the runs. The median 50 ms is run 3, which
    // says yes.
    QTest::newRow("no ratio: the measured figure orders")
        << QStringList{"—", "—", "—"} << QStringList{"NO", "yes", "yes"} << "yes (runs: NO / yes / yes)";
}

void RepeatedTableTest::verdictIsTheMedianRuns() {
    QFETCH(QStringList, ratios);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, met);
    // Each run gets one table holding a single row, so the merge must give one row.
    std::vector<ResultTable> runs(std::size_t(ratios.size()));
    const QStringList measured{"60 ms", "40 ms", "50 ms"};
    for (qsizetype i = 0; i < ratios.size(); ++i)
        runs[std::size_t(i)].Add(
            {"B0 a figure", measured.value(i), "—", ratios[i], "within 2×", verdicts[i]});
    const ResultTable merged = RepeatedTable::Merge(runs);
    QCOMPARE(merged.Rows().size(), std::size_t(1));
    QCOMPARE(merged.Rows().front().met, met);
}

void RepeatedTableTest::rowMissingInARunIsSaid() {
    std::vector<ResultTable> runs(3);
    for (ResultTable& run : runs)
        run.Add({"B1 fan-in", "100 ms", "—", "—", "—", "yes"});
    // B2 appears only in run 2, so it is merged after B1 and labelled with the count of runs that
    // have it.
    runs[1].Add({"B2 bulk", "52 MB/s", "—", "—", "—", "yes"});
    const ResultTable merged = RepeatedTable::Merge(runs);
    QCOMPARE(merged.Rows().size(), std::size_t(2));
    QCOMPARE(merged.Rows()[1].figure, QString("B2 bulk (in 1 of 3 runs)"));
    QCOMPARE(merged.Rows()[0].figure, QString("B1 fan-in"));
}

void RepeatedTableTest::failuresOfEveryRunStay() {
    std::vector<ResultTable> runs(3);
    // Failures keep their text, prefixed with the run's number counted from 1. Byte checks are
    // summed: 1 + 1 = 2.
    runs[2].Fail("B12: the client did not connect");
    runs[0].CountByteCheck();
    runs[2].CountByteCheck();
    const ResultTable merged = RepeatedTable::Merge(runs);
    QVERIFY(!merged.ChecksPassed());
    QCOMPARE(merged.Failures(), QStringList{"run 3: B12: the client did not connect"});
    QCOMPARE(merged.ByteChecks(), 2);
}

void RepeatedTableTest::savedTableReadsBack() {
    QTemporaryDir directory;
    ResultTable table;
    table.Add({"B13 Enter | during", "largest 5.7 ms", "0.2 ms", "—", "≤ 50 ms", "yes"});
    // A note with non-ASCII text checks that the save and load keep it intact.
    table.Note("收到信息： noted");
    table.Fail("B2: a byte was lost");
    table.CountByteCheck();
    const QString path = directory.filePath("table.json");
    QVERIFY(table.Save(path));
    const ResultTable back = ResultTable::Load(path);
    QCOMPARE(back.Markdown("h"), table.Markdown("h"));
    // A file that does not exist loads as a table whose checks do not pass.
    QVERIFY(!ResultTable::Load(directory.filePath("missing.json")).ChecksPassed());
}

QTEST_GUILESS_MAIN(RepeatedTableTest)
#include "tst_repeatedtable.moc"
