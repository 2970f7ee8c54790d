#include "ClientRig.h"

#include "PaintCounter.h"
#include "TClientSocket.h"
#include "TLogBox.h"
#include "WaitUntil.h"
#include "client/Unit1.h"

namespace bench {

ClientRig::ClientRig()
    : form_(std::make_unique<client::TForm1>()) {
    form_->show();
    paints_ = std::make_unique<testkit::PaintCounter>(form_->Memo1->viewport());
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
    form_->ClientSocket1->OnRead = [this, handler](platform::TCustomWinSocket* socket) {
        handler(socket);
        ++reads_;
        paintsAtLastRead_ = paints_->paints;
    };
}

bool ClientRig::ShowsAll(std::uint64_t payloadBytes) {
    if (reads_ != readsAtLastCheck_) {
        readsAtLastCheck_ = reads_;
        return false;
    }
    // A read's text has no line break of its own: each read is one line, and one break apart.
    const bool holds = std::uint64_t(form_->Memo1->Length()) + 1 >= payloadBytes + reads_;
    return holds && paints_->paints > paintsAtLastRead_;
}

Tally ClientRig::LoggedTally() const {
    Tally tally;
    for (const QChar c : form_->Memo1->Text())
        if (c != u'\n')
            tally.AddChar(c.unicode());
    return tally;
}

} // namespace bench
