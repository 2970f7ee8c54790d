// The benchmark driver: the real windows, headless, under load from helper processes; prints one
// table. bench/run.sh builds and runs it; --small is the quick run that ctest makes.
#include "LoadAverage.h"
#include "PlainAppend.h"
#include "PlainPaste.h"
#include "RepeatedRuns.h"
#include "RepeatedTable.h"
#include "Suite.h"
#include "TApplication.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

// Runs lscpu and waits up to five seconds for it. The model is whatever follows the 11 characters
// of "Model name:", trimmed. If lscpu is missing or prints no such line, the model stays "unknown
// CPU". The core count comes from Qt's ideal thread count, not from lscpu.
QString Machine() {
    QProcess lscpu;
    lscpu.start(QStringLiteral("lscpu"), {});
    lscpu.waitForFinished(5000);
    QString model = QStringLiteral("unknown CPU");
    for (const QString& line : QString::fromLocal8Bit(lscpu.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Model name:"))
            model = line.mid(11).trimmed();
    return QStringLiteral("%1, %2 cores").arg(model).arg(QThread::idealThreadCount());
}

// Joins the local ISO timestamp, machine, Qt version, OS name and the caller's load text with
// middle dots, and ends with a newline. It becomes the heading of the printed Markdown table.
QString Heading(const QString& loads) {
    return QStringLiteral("%1 · %2 · Qt %3 · %4 · %5\n")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate), Machine(), QString::fromLatin1(qVersion()),
             QSysInfo::prettyProductName(), loads);
}

// The value after an option, or empty.
QString OptionValue(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    // QStringList::value gives an empty string when the option is the last argument. So "--repeat"
    // with nothing after it yields 0 from toInt.
    return at < 0 ? QString() : arguments.value(at + 1);
}

// The arguments without the option and its value.
QStringList Without(QStringList arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    if (at >= 0)
        arguments.remove(at, qMin<qsizetype>(2, arguments.size() - at));
    return arguments;
}

bench::Suite::Options ParseOptions(const QStringList& arguments) {
    bench::Suite::Options options;
    options.small = arguments.contains(QStringLiteral("--small"));
    // A small run never uses the ncat baseline, whatever the flags say.
    options.ncat = !options.small && !arguments.contains(QStringLiteral("--no-ncat"));
    const qsizetype display = arguments.indexOf(QStringLiteral("--display"));
    if (display >= 0)
        options.display = arguments.value(display + 1);
    const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
    if (only >= 0)
        options.only = arguments.value(only + 1).split(u',');
    // Helpers are looked for beside this executable. The executable's own path lets the suite
    // relaunch it in child modes.
    options.binDir = QCoreApplication::applicationDirPath();
    options.self = QCoreApplication::applicationFilePath();
    return options;
}

// --repeat N: every figure from N runs, each in a process of its own, as one table of medians.
int RunRepeated(const QStringList& arguments, int count) {
    // mid(1) drops the program name, and --repeat is stripped so each child runs once.
    bench::RepeatedRuns runs(QCoreApplication::applicationFilePath(),
                             Without(arguments.mid(1), QStringLiteral("--repeat")));
    runs.Run(count);
    const bench::ResultTable table = bench::RepeatedTable::Merge(runs.Tables());
    const QString loads =
        QStringLiteral(
            "median of %1 runs, (min–max) where they differ · load average at each run's start: %2")
            .arg(count)
            .arg(runs.Loads().join(QStringLiteral("; ")));
    std::fputs(table.Markdown(Heading(loads)).toUtf8().constData(), stdout);
    // The exit status is 1 if a check failed in any merged run.
    return table.ChecksPassed() ? 0 : 1;
}

int RunOnce(const QStringList& arguments) {
    bench::Suite suite(ParseOptions(arguments));
    // The load average is read before the suite starts, so the suite's own load does not raise it.
    const QString load = QStringLiteral("load average at start %1").arg(bench::LoadAverage());
    suite.Run();
    const QString tableFile = OptionValue(arguments, QStringLiteral("--table-out"));
    // A table file that cannot be written is reported but does not change the exit status.
    if (!tableFile.isEmpty() && !suite.Table().Save(tableFile))
        std::fprintf(stderr, "could not write the table to %s\n", qPrintable(tableFile));
    // A run for a parent prints its table beside its diagnostics; the parent prints the merged one.
    std::fputs(suite.Table().Markdown(Heading(load)).toUtf8().constData(),
               tableFile.isEmpty() ? stdout : stderr);
    return suite.Table().ChecksPassed() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // This must happen before QApplication is constructed. An explicit QT_QPA_PLATFORM from the
    // environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication::Configure(QStringLiteral("server"));
    const QStringList arguments = QCoreApplication::arguments();
    // Child modes come first and read their arguments by fixed position, bypassing option parsing.
    if (arguments.value(1) == u"--plain-append")
        return bench::PlainAppend::RunChild(arguments.value(2).toULongLong());
    if (arguments.value(1) == u"--plain-paste")
        return bench::PlainPaste::RunChild(arguments.value(2), arguments.value(3).toLongLong(),
                                           arguments.value(4).toInt());
    const int repeat = OptionValue(arguments, QStringLiteral("--repeat")).toInt();
    // A repeat count of 0 or 1, or one that does not parse, runs the suite once.
    return repeat > 1 ? RunRepeated(arguments, repeat) : RunOnce(arguments);
}
