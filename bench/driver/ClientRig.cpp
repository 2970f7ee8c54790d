/*
 * Builds and shows the real client form, then wraps its socket's read handler so that each read is
 * reported to a LogWatch on the log box's viewport after the form's own handler has run. Connect
 * polls the form's connection state, and ShowsAll and LoggedTally read the log box directly.
 */
#include "ClientRig.h"

#include "LogWatch.h"
#include "TClientSocket.h"
#include "TLogBox.h"
#include "WaitUntil.h"
#include "client/Unit1.h"

namespace bench {

ClientRig::ClientRig()
    : form_(std::make_unique<client::TForm1>()) {
    form_->show();
    watch_ = std::make_unique<LogWatch>(form_->Memo1->viewport());
    WatchReads();
}

ClientRig::~ClientRig() = default;

bool ClientRig::Connect(std::uint16_t port, int boundMs) {
    if (!form_->StartConnecting(QStringLiteral("127.0.0.1"), QString::number(port)))
        return false;
    return testkit::WaitUntil(
        [&] { return form_->ConnectionState() == client::TForm1::TConnectionState::Connected; }, boundMs);
}

void ClientRig::WatchReads() {
    auto handler = form_->ClientSocket1->OnRead;
    // The lambda keeps a copy of the original handler and calls it first, so the window behaves as
    // before.
    form_->ClientSocket1->OnRead = [this, handler](platform::TCustomWinSocket* socket) {
        handler(socket);
        watch_->NoteRead();
    };
}

bool ClientRig::ShowsAll(std::uint64_t payloadBytes) {
    // A read's text has no line break of its own: each read is one line, and one break apart.
    return watch_->ShowsAll([&](std::uint64_t reads) {
        // With lines joined by single breaks, 3 reads of 80 bytes give 242 characters, and 242 + 1
        // ≥ 240 + 3 holds.
        return std::uint64_t(form_->Memo1->Length()) + 1 >= payloadBytes + reads;
    });
}

Tally ClientRig::LoggedTally() const {
    Tally tally;
    for (const QChar c : form_->Memo1->Text())
        if (c != u'\n')
            tally.AddChar(c.unicode());
    return tally;
}

} // namespace bench
