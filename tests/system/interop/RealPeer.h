#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real program from a Debian package (telnet, ncat, socat) as the other end of a connection,
// driven through its standard input and watched through its output. Waits keep Qt's event loop
// running, so the window under test goes on working meanwhile.
class RealPeer {
public:
    RealPeer() = default;
    ~RealPeer();
    RealPeer(const RealPeer&) = delete;
    RealPeer& operator=(const RealPeer&) = delete;

    // Starts the program; false when it could not be started (not installed, for one).
    bool Start(const QString& program, const QStringList& arguments);
    // What a user types, or what a script pipes in.
    void Type(const QByteArray& bytes);
    // The end of the input: the peer leaves, or shuts down its sending side.
    void EndInput();
    // True once the program says it listens (ncat -v and socat -d -d say so on their error output).
    bool WaitListening(int timeoutMs = 10000);
    bool WaitFinished(int timeoutMs);
    bool Finished() const { return process_.state() == QProcess::NotRunning; }

    // What arrived on its standard output, and what it said on its error output.
    QByteArray Output();
    QByteArray Errors();

private:
    QProcess process_;
    QByteArray output_;
    QByteArray errors_;
};
