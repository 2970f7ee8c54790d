#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QStringList>

namespace testkit {

// A helper process that takes one command per line on its input and answers one line per command
// (the load generator, the bare reader, ncat). Waiting for an answer keeps the event loop running.
class ChildProcess {
public:
    ChildProcess() = default;
    // Ends the input, gives the process a moment to leave, then kills it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // For the processes started after it; the default is this process's own.
    void SetEnvironment(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
    }
    bool Start(const QString& program, const QStringList& arguments);
    void Send(const QString& command);
    // The words of the next answer line; empty when none came in time or the process ended.
    QStringList NextAnswer(int timeoutMs);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process_.processId(); }
    int ExitCode() const { return process_.exitCode(); }
    // How the process ended, or why it did not start, in words.
    QString EndText() const;
    // What the process wrote on its error output, on one line.
    QString ErrorText();
    void Stop();
    // Ends the input and waits for the process to leave by itself; false when it is still running
    // after timeoutMs (and is left so) or was killed by a signal.
    bool Finish(int timeoutMs);

private:
    void Collect();

    QProcess process_;
    QByteArray pending_;
    QByteArrayList lines_;
};

} // namespace testkit
