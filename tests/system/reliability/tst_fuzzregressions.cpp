// Replays every input the fuzz targets start from (fuzz/corpus) and every input that once broke
// a property (fuzz/regressions) through the same property checks, so that a fault the fuzzer
// found stays fixed without a fuzzer in the build.

#include "TextProperties.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>

namespace {

using Check = std::function<QString(const QByteArray&)>;

const QList<QPair<QString, Check>>& Targets() {
    static const QList<QPair<QString, Check>> targets = {
        {QStringLiteral("SplitDecoding"), fuzzing::CheckSplitDecoding},
        {QStringLiteral("ValidText"), fuzzing::CheckValidText},
        {QStringLiteral("LastLine"), fuzzing::CheckLastLine},
        {QStringLiteral("StrToInt"), fuzzing::CheckStrToInt},
    };
    return targets;
}

const char* const kFolders[] = {"corpus", "regressions"};

QDir Inputs(const char* folder, const QString& target) {
    return QDir(QStringLiteral(FUZZ_DIR "/%1/%2").arg(QLatin1String(folder), target));
}

} // namespace

class tst_FuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void everyTargetHasInputs();
    void propertyHolds_data();
    void propertyHolds();
};

// An empty table passes with "No data available": without this, a fuzz folder that moved or a
// target renamed would replay nothing and still pass.
void tst_FuzzRegressions::everyTargetHasInputs() {
    int regressions = 0;
    for (const auto& [target, check] : Targets()) {
        const QDir corpus = Inputs("corpus", target);
        QVERIFY2(!corpus.entryList(QDir::Files).isEmpty(), qPrintable(corpus.path() + " holds no input"));
        regressions += int(Inputs("regressions", target).entryList(QDir::Files).size());
    }
    QVERIFY2(regressions > 0, FUZZ_DIR "/regressions holds no input for any target");
}

void tst_FuzzRegressions::propertyHolds_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const char* folder : kFolders) {
        for (const auto& [target, check] : Targets()) {
            const QDir inputs = Inputs(folder, target);
            for (const QString& name : inputs.entryList(QDir::Files, QDir::Name)) {
                const QString row = QStringLiteral("%1 %2/%3").arg(QLatin1String(folder), target, name);
                QTest::newRow(qPrintable(row)) << target << inputs.filePath(name);
            }
        }
    }
}

void tst_FuzzRegressions::propertyHolds() {
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    for (const auto& [name, check] : Targets()) {
        if (name == target) {
            const QString violation = check(file.readAll());
            QVERIFY2(violation.isEmpty(), qPrintable(violation));
        }
    }
}

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_fuzzregressions.moc"
