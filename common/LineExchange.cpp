#include "LineExchange.h"

#include "OutgoingLine.h"
#include "PeerText.h"
#include "TCustomWinSocket.h"
#include "WireEncoder.h"
#include "WireText.h"

namespace common {

namespace {

// What a read asks for when the pending count says 0. The count can leave out bytes that are
// there (urgent data at the head of the stream does so), and a read notification means at least
// one byte waits: the read must take it, or the notification comes back for ever.
constexpr int kReadWhenNoneCounted = 4096;

// The text state of one connection, kept with it.
class ConnectionText : public platform::SocketAttachment {
public:
    PeerText text{WireText::CodecName()};
};

PeerText* PeerTextIn(const platform::TCustomWinSocket& connection) {
    auto* attached = dynamic_cast<ConnectionText*>(connection.Attachment());
    return attached == nullptr ? nullptr : &attached->text;
}

PeerText& PeerTextOf(platform::TCustomWinSocket& connection) {
    if (PeerText* text = PeerTextIn(connection))
        return *text;
    auto created = std::make_unique<ConnectionText>();
    PeerText& text = created->text;
    connection.SetAttachment(std::move(created));
    return text;
}

} // namespace

int SendLine(platform::TCustomWinSocket* connection, const QString& line) {
    if (connection == nullptr || !connection->Connected())
        return 0;
    const QByteArray bytes = WireEncoder(PeerTextOf(*connection).CodeSet()).Encode(line);
    return connection->SendBuf(bytes.constData(), int(bytes.size()));
}

int SendLine(platform::TCustomWinSocket* connection, OutgoingLine& line) {
    if (connection == nullptr || !connection->Connected())
        return 0;
    const QByteArray& bytes = line.BytesIn(PeerTextOf(*connection).CodeSet());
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
    return PeerTextOf(*connection).Decode(bytes);
}

QString FinishReceivedText(platform::TCustomWinSocket* connection) {
    if (connection == nullptr)
        return {};
    PeerText* text = PeerTextIn(*connection);
    return text == nullptr ? QString() : text->Finish();
}

ConnectionCodeSet CodeSetOf(const platform::TCustomWinSocket& connection) {
    if (const PeerText* text = PeerTextIn(connection))
        return {text->CodeSet(), text->Settled()};
    const PeerText fresh(WireText::CodecName());
    return {fresh.CodeSet(), fresh.Settled()};
}

QString CodeSetNote(const platform::TCustomWinSocket& connection) {
    const ConnectionCodeSet codeSet = CodeSetOf(connection);
    const QString name = QString::fromLatin1(codeSet.name);
    if (codeSet.settled)
        return QStringLiteral("编码：%1").arg(name);
    return QStringLiteral("编码：%1（本机编码，尚未确定）").arg(name);
}

} // namespace common
