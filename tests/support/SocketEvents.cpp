/*
 * Once attached to a server or client socket, records connect, disconnect and error events as text
 * entries and counts, and collects the received text. In Merged mode it owns a FailureRecorder.
 * Reports not yet copied are added to the entries before each new event and on each read of the
 * entries, so reports and events keep their relative order.
 */
#include "SocketEvents.h"

#include "LineExchange.h"
#include "TClientSocket.h"
#include "TServerSocket.h"

namespace testsupport {

SocketEvents::SocketEvents(Failures failures) {
    // Only Merged mode creates a recorder, which takes over the failure handler for as long as
    // this object lives.
    if (failures == Failures::Merged)
        failures_.emplace();
}

void SocketEvents::Attach(platform::TServerSocket& server) {
    // Assigning replaces any handlers set earlier for these events.
    server.OnAccept = [this](platform::TCustomWinSocket*) {
        ++opened;
        Note(QStringLiteral("connect"));
    };
    server.OnClientRead = [this](platform::TCustomWinSocket* socket) { Receive(socket); };
    server.OnClientDisconnect = [this](platform::TCustomWinSocket*) {
        ++closed;
        Note(QStringLiteral("disconnect"));
    };
}

void SocketEvents::Attach(platform::TClientSocket& client) {
    client.OnConnect = [this](platform::TCustomWinSocket*) {
        ++opened;
        Note(QStringLiteral("connect"));
    };
    client.OnRead = [this](platform::TCustomWinSocket* socket) { Receive(socket); };
    client.OnError = [this](platform::TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        NoteError(event, code);
        // The code is noted before it is set to 0.
        code = 0;
    };
    client.OnDisconnect = [this](platform::TCustomWinSocket*) {
        ++closed;
        Note(QStringLiteral("disconnect"));
    };
}

void SocketEvents::Note(const QString& event) {
    MergeReports();
    entries_.append(event);
}

void SocketEvents::NoteError(platform::TErrorEvent event, int code) {
    Note(QStringLiteral("error %1 %2").arg(KindOf(event)).arg(code));
}

QString SocketEvents::KindOf(platform::TErrorEvent event) {
    static const char* const kinds[] = {"general",    "send",   "receive", "connect",
                                        "disconnect", "accept", "lookup"};
    // Indexes by the event's numeric value, so the names must follow platform::TErrorEvent's
    // order; e.g. value 3 gives "connect".
    return QLatin1String(kinds[event]);
}

QStringList SocketEvents::Entries() {
    MergeReports();
    return entries_;
}

int SocketEvents::Count(const QString& event) {
    // Counts whole-entry matches only, so an error must be given with its full "error kind code"
    // text.
    return int(Entries().count(event));
}

qsizetype SocketEvents::Reports() const {
    return failures_ ? failures_->failures.size() : 0;
}

const FailureRecorder& SocketEvents::Recorded() const {
    // Only valid in Merged mode; otherwise no recorder exists.
    Q_ASSERT(failures_);
    return *failures_;
}

void SocketEvents::Receive(platform::TCustomWinSocket* socket) {
    const QString text = common::ReadPendingText(socket);
    received += text;
    // Reads that bring no text are counted separately from the text itself.
    emptyReads += text.isEmpty() ? 1 : 0;
}

void SocketEvents::MergeReports() {
    if (!failures_)
        return;
    // merged_ counts the reports already copied, so each one is added once. For example, with 3
    // recorded and 1 merged, reports 1 and 2 are added.
    for (; merged_ < failures_->failures.size(); ++merged_)
        entries_.append(QStringLiteral("report: ") + failures_->failures[merged_].text);
}

} // namespace testsupport
