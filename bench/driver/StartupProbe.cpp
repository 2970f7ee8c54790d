/*
 * Runs an external watcher program once per program in each round and reduces each program's runs
 * to medians. MeasureInTurn interleaves the programs run by run. RunOnce starts the watcher on one
 * program under the given X display and parses its one-line report. MedianOf turns one program's
 * runs into a sample that is valid only if every run was valid.
 */
#include "StartupProbe.h"

#include "Median.h"

#include <QProcess>
#include <algorithm>
#include <functional>

namespace bench {

namespace {

constexpr int kRunTimeoutMs = 30000;

} // namespace

std::vector<StartupProbe::Sample> StartupProbe::MeasureInTurn(const QString& watcher,
                                                              const QStringList& programs,
                                                              const QString& display, int runs) {
    // There is one list of runs per program, indexed as programs is, so the samples come back in
    // the given order.
    std::vector<std::vector<Run>> byProgram(std::size_t(programs.size()));
    for (int run = 0; run < runs; ++run)
        for (qsizetype index = 0; index < programs.size(); ++index)
            byProgram[std::size_t(index)].push_back(RunOnce(watcher, programs[index], display));
    std::vector<Sample> samples;
    for (const std::vector<Run>& runsOfOne : byProgram)
        samples.push_back(MedianOf(runsOfOne));
    return samples;
}

StartupProbe::Run StartupProbe::RunOnce(const QString& watcher, const QString& program,
                                        const QString& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed so that each program picks its platform from DISPLAY as a user's
    // start would, whatever this process itself runs under.
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess watch;
    watch.setProcessEnvironment(environment);
    watch.start(watcher, {program});
    // A watcher that exceeds 30 s, crashes or exits nonzero gives an invalid run.
    if (!watch.waitForFinished(kRunTimeoutMs) || watch.exitStatus() != QProcess::NormalExit ||
        watch.exitCode() != 0)
        return {};
    // window_ms <ms> rss_kib <KiB> anon_kib <KiB> cpu_ms <ms>
    const QStringList words =
        QString::fromLatin1(watch.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    // Each value follows its label: for "window_ms 312 rss_kib 40960 anon_kib 12000 cpu_ms 180",
    // words[1] is 312 and words[7] is 180.
    if (words.size() < 8)
        return {};
    return {true, words[1].toDouble(), words[3].toDouble(), words[5].toDouble(), words[7].toDouble()};
}

StartupProbe::Sample StartupProbe::MedianOf(const std::vector<Run>& runs) {
    const auto median = [&](const std::function<double(const Run&)>& field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(field(run));
        return Median(values);
    };
    // A single failed run voids the whole sample rather than shifting the median, and an empty
    // list of runs is invalid too.
    const bool valid =
        !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.valid; });
    if (!valid)
        return {};
    return {true, median([](const Run& run) { return run.windowMs; }),
            median([](const Run& run) { return run.residentKiB; }),
            median([](const Run& run) { return run.anonymousKiB; }),
            median([](const Run& run) { return run.processorMs; })};
}

} // namespace bench
