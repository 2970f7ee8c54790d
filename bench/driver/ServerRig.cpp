/*
 * Builds the real server window, starts it listening on a port the system chooses, and wraps its
 * socket handlers so that reads and accept costs are recorded without changing what the handlers
 * do. Every read notifies the LogWatch of the log box's viewport, which ShowsAll consults to
 * decide when the log has shown all the expected text. UsePlainLog replaces the read handler with
 * one that appends to a separate QPlainTextEdit. LogText, LogLength and LoggedPayload then read
 * whichever log is in use. LoggedPayload parses that log back into a byte tally and a check of
 * each client's line order.
 */
#include "ServerRig.h"

#include "Clock.h"
#include "LineExchange.h"
#include "LineOrder.h"
#include "LogWatch.h"
#include "TLogBox.h"
#include "TServerSocket.h"
#include "server/Unit1.h"
#include "server/Unit2.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <stdexcept>

namespace bench {

namespace {

// With this five-character prefix each read adds 6 characters to the log, so two reads of 60 bytes
// need at least 120 + 2 × 6 = 132.
const QString kReceivedPrefix = QStringLiteral("收到信息：");
// The received-text line of the log: the prefix, the text, the line break.
const qsizetype kLineOverhead = kReceivedPrefix.size() + 1;

} // namespace

ServerRig::ServerRig()
    : form_(std::make_unique<server::TForm1>()) {
    form_->show();
    // Port "0" asks the system for any free port; Port() reads back the one it gave.
    if (!form_->StartListening(QStringLiteral("0")))
        throw std::runtime_error("the server refused port 0");
    // Created after listening and before the handlers are wrapped, since every wrapped read
    // handler calls it.
    watch_ = std::make_unique<LogWatch>(form_->Memo1->viewport());
    WatchReads();
    WatchAccepts();
}

ServerRig::~ServerRig() = default;

std::uint16_t ServerRig::Port() const {
    return std::uint16_t(form_->ServerSocket1->LocalPort());
}

int ServerRig::Listed() const {
    return form_->RootNode->childCount();
}

void ServerRig::WatchReads() {
    auto handler = form_->ServerSocket1->OnClientRead;
    form_->ServerSocket1->OnClientRead = [this, handler](platform::TCustomWinSocket* socket) {
        // The window's own handler runs first, so the read is noted only after its text reached
        // the log.
        handler(socket);
        watch_->NoteRead();
    };
}

void ServerRig::WatchAccepts() {
    auto connect = form_->ServerSocket1->OnClientConnect;
    auto accept = form_->ServerSocket1->OnAccept;
    form_->ServerSocket1->OnClientConnect = [this, connect](platform::TCustomWinSocket* socket) {
        // Taken before the window's connect handler runs, while OnAccept below takes the time
        // after its own handler, so each cost spans from the start of the one to the end of the
        // other.
        acceptStartNs_ = testkit::NowNs();
        connect(socket);
    };
    form_->ServerSocket1->OnAccept = [this, accept](platform::TCustomWinSocket* socket) {
        accept(socket);
        const std::int64_t now = testkit::NowNs();
        acceptCosts_.push_back(now - acceptStartNs_);
        acceptTimes_.push_back(now);
    };
}

void ServerRig::UsePlainLog() {
    plainLog_ = std::make_unique<QPlainTextEdit>();
    plainLog_->setReadOnly(true);
    plainLog_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    plainLog_->resize(form_->Memo1->size());
    plainLog_->show();
    // This replaces the handler installed by WatchReads outright, so received text no longer
    // reaches the log box. It therefore has to run before any client sends.
    form_->ServerSocket1->OnClientRead = [this](platform::TCustomWinSocket* socket) {
        plainLog_->appendPlainText(kReceivedPrefix + common::ReadPendingText(socket));
        watch_->NoteRead();
    };
}

bool ServerRig::ShowsAll(std::uint64_t payloadBytes) {
    const auto holds = [&](std::uint64_t reads) {
        // reads is supplied by the watch, and each read adds one prefix and one separator on top
        // of the payload.
        return std::uint64_t(LogLength()) >= payloadBytes + reads * std::uint64_t(kLineOverhead);
    };
    // The second argument is true only for the log box, which must then also have painted after
    // its last read.
    return watch_->ShowsAll(holds, !plainLog_);
}

qsizetype ServerRig::LogLength() const {
    // A document's character count includes one separator per block, the last one included.
    return plainLog_ ? plainLog_->document()->characterCount() : form_->Memo1->Length();
}

QString ServerRig::LogText() const {
    // A line break is added so that both logs end their last line the same way and parse alike.
    return plainLog_ ? plainLog_->toPlainText() + u'\n' : form_->Memo1->Text();
}

ServerRig::Logged ServerRig::LoggedPayload() const {
    Logged logged;
    LineOrder order;
    const QString text = LogText();
    // Empty parts are skipped, so the final break and any blank line count neither as text nor as
    // bad lines.
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(kReceivedPrefix)) {
            ++logged.badLines;
            continue;
        }
        const QStringView received = line.mid(kReceivedPrefix.size());
        // Every character after the prefix is tallied by its UTF-16 code unit.
        for (QChar c : received)
            logged.tally.AddChar(c.unicode());
        order.Add(received);
    }
    logged.misplaced = order.Misplaced();
    logged.heads = order.HeadsSeen();
    return logged;
}

} // namespace bench
