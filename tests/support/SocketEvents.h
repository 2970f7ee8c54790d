#pragma once

#include "FailureRecorder.h"
#include "SocketTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class TClientSocket;
class TCustomWinSocket;
class TServerSocket;
} // namespace platform

namespace testsupport {

// Records, in order, what socket components report to their handlers: the handlers Attach sets,
// or whatever a test notes from handlers of its own. Received text is read with the line
// exchange's ReadPendingText, as both programs read it.
class SocketEvents {
public:
    // Where the failures the handlers and components raise go: to whatever the test set up, or
    // into this record through the core's failure handler, merged into the entries at the next
    // note so that they show where each failure fell between the handlers.
    enum class Failures { LeftToTest, Merged };

    explicit SocketEvents(Failures failures = Failures::LeftToTest);

    // Handlers for every event of the listener; OnClientError stays unassigned, as in the server.
    void Attach(platform::TServerSocket& server);
    // Handlers for every event of the connecting side; the error handler suppresses every failure,
    // as the client's does.
    void Attach(platform::TClientSocket& client);

    void Note(const QString& event);
    // Notes "error <kind> <code>", the kind by name ("connect").
    void NoteError(platform::TErrorEvent event, int code);
    static QString KindOf(platform::TErrorEvent event);

    QStringList Entries();
    int Count(const QString& event);
    // The failures recorded here; none unless they are merged.
    qsizetype Reports() const;
    const FailureRecorder& Recorded() const;

    int opened = 0;
    int closed = 0;
    QString received;
    // Read notifications whose read gave no text: each one must take at least a byte.
    int emptyReads = 0;

private:
    void Receive(platform::TCustomWinSocket* socket);
    void MergeReports();

    std::optional<FailureRecorder> failures_;
    QStringList entries_;
    qsizetype merged_ = 0;
};

} // namespace testsupport
