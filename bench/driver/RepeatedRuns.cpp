#include "RepeatedRuns.h"

#include "LoadAverage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

namespace bench {

RepeatedRuns::RepeatedRuns(QString self, QStringList arguments)
    : self_(std::move(self))
    , arguments_(std::move(arguments)) {}

void RepeatedRuns::Run(int count) {
    for (int index = 1; index <= count; ++index) {
        loads_.append(LoadAverage());
        tables_.push_back(RunOnce(index, count));
    }
}

ResultTable RepeatedRuns::RunOnce(int index, int count) {
    std::fprintf(stderr, "\n# Run %d of %d\n", index, count);
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("table.json"));
    QProcess child;
    // A child that writes its table to a file prints it on its standard error, beside its
    // diagnostics; this process's output is the merged table alone.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(self_, arguments_ + QStringList{QStringLiteral("--table-out"), path});
    if (!child.waitForStarted()) {
        ResultTable failed;
        failed.Fail(QStringLiteral("the driver did not start: %1").arg(child.errorString()));
        return failed;
    }
    child.waitForFinished(-1);
    ResultTable table = ResultTable::Load(path);
    if (child.exitStatus() != QProcess::NormalExit)
        table.Fail(QStringLiteral("the driver ended with signal %1").arg(child.exitCode()));
    return table;
}

} // namespace bench
