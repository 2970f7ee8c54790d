// The benchmark driver: the real windows, headless, under load from helper processes; prints one
// table. bench/run.sh builds and runs it; --small is the quick run that ctest makes.
#include "PlainAppend.h"
#include "PlainPaste.h"
#include "Suite.h"
#include "TApplication.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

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

// The load average at the start: other work on the machine blurs every wall-clock figure.
QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString Heading() {
    return QStringLiteral("%1 · %2 · Qt %3 · %4 · load average at start %5\n")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate), Machine(), QString::fromLatin1(qVersion()),
             QSysInfo::prettyProductName(), LoadAverage());
}

bench::Suite::Options ParseOptions(const QStringList& arguments) {
    bench::Suite::Options options;
    options.small = arguments.contains(QStringLiteral("--small"));
    options.ncat = !options.small && !arguments.contains(QStringLiteral("--no-ncat"));
    const qsizetype display = arguments.indexOf(QStringLiteral("--display"));
    if (display >= 0)
        options.display = arguments.value(display + 1);
    const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
    if (only >= 0)
        options.only = arguments.value(only + 1).split(u',');
    options.binDir = QCoreApplication::applicationDirPath();
    options.self = QCoreApplication::applicationFilePath();
    return options;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication::Configure(QStringLiteral("server"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == u"--plain-append")
        return bench::PlainAppend::RunChild(arguments.value(2).toULongLong());
    if (arguments.value(1) == u"--plain-paste")
        return bench::PlainPaste::RunChild(arguments.value(2), arguments.value(3).toLongLong(),
                                           arguments.value(4).toInt());
    bench::Suite suite(ParseOptions(arguments));
    suite.Run();
    std::fputs(suite.Table().Markdown(Heading()).toUtf8().constData(), stdout);
    return suite.Table().ChecksPassed() ? 0 : 1;
}
