#include "StartupProbe.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace bench {

namespace {

constexpr int kRunTimeoutMs = 30000;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

StartupProbe::Sample StartupProbe::Measure(const QString& watcher, const QString& program,
                                           const QString& display, int runs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    std::vector<double> windows, resident, anonymous, processor;
    for (int run = 0; run < runs; ++run) {
        QProcess watch;
        watch.setProcessEnvironment(environment);
        watch.start(watcher, {program});
        if (!watch.waitForFinished(kRunTimeoutMs) || watch.exitCode() != 0)
            return {};
        // window_ms <ms> rss_kib <KiB> anon_kib <KiB> cpu_ms <ms>
        const QStringList words =
            QString::fromLatin1(watch.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        windows.push_back(words.value(1).toDouble());
        resident.push_back(words.value(3).toDouble());
        anonymous.push_back(words.value(5).toDouble());
        processor.push_back(words.value(7).toDouble());
    }
    return {true, Median(windows), Median(resident), Median(anonymous), Median(processor)};
}

} // namespace bench
