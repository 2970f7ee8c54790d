#include "LineExchange.h"

#include "TCustomWinSocket.h"
#include "WireText.h"

namespace common {

namespace {

// What a read asks for when the pending count says 0. The count can leave out bytes that are
// there (urgent data at the head of the stream does so), and a read notification means at least
// one byte waits: the read must take it, or the notification comes back for ever.
constexpr int kReadWhenNoneCounted = 4096;

// The decoding state of one connection's incoming bytes.
class IncomingText : public platform::SocketAttachment {
public:
    QString Decode(const QByteArray& bytes) { return decoder_.Decode(bytes); }
    QString Finish() { return decoder_.Finish(); }

private:
    StreamDecoder decoder_ = WireText::NewDecoder();
};

IncomingText& IncomingTextOf(platform::TCustomWinSocket& connection) {
    auto* incoming = dynamic_cast<IncomingText*>(connection.Attachment());
    if (incoming == nullptr) {
        auto created = std::make_unique<IncomingText>();
        incoming = created.get();
        connection.SetAttachment(std::move(created));
    }
    return *incoming;
}

} // namespace

int SendLine(platform::TCustomWinSocket* connection, const QString& line) {
    if (connection == nullptr || !connection->Connected())
        return 0;
    const QByteArray bytes = WireText::Encode(line);
    return connection->SendBuf(bytes.constData(), int(bytes.size()));
}

QString ReadPendingText(platform::TCustomWinSocket* connection) {
    if (connection == nullptr || !connection->Connected())
        return {};
    const int pending = connection->ReceiveLength();
    const int wanted = pending > 0 ? pending : kReadWhenNoneCounted;
    QByteArray bytes(wanted, Qt::Uninitialized);
    const int received = connection->ReceiveBuf(bytes.data(), wanted);
    bytes.truncate(received > 0 ? received : 0);
    if (bytes.isEmpty())
        return {};
    return IncomingTextOf(*connection).Decode(bytes);
}

QString FinishReceivedText(platform::TCustomWinSocket* connection) {
    if (connection == nullptr)
        return {};
    auto* incoming = dynamic_cast<IncomingText*>(connection->Attachment());
    return incoming == nullptr ? QString() : incoming->Finish();
}

} // namespace common
