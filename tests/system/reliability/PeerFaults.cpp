/*
 * Acts out how a test peer misbehaves toward the server and sets up the rows of a data-driven
 * test. ApplyFault performs a fault on a connected peer. LastWordsOf gives the text sent before
 * the end, and EndsInOrder tells whether the connection ends without a reset. AddPeerFaultRows
 * adds one row per fault, named by who and the fault's description.
 */
#include "PeerFaults.h"

#include "PosixPeer.h"

#include <QByteArray>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>

namespace {

// More than the system buffers hold, so that the reset cuts the transfer short.
constexpr int kLargeTransfer = 8 * 1024 * 1024;

// Offers a large transfer without blocking: the system takes what its buffers hold.
void SendWhatFits(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    // Nonblocking, so a send fails once the socket's buffers are full instead of waiting for the
    // server to read; the loop breaks and the reset follows with data still queued.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const QByteArray block(64 * 1024, 'x');
    // 8 MiB in blocks of 64 KiB is at most 128 sends.
    for (int sent = 0; sent < kLargeTransfer; sent += int(block.size())) {
        if (::send(fd, block.constData(), std::size_t(block.size()), MSG_NOSIGNAL) <= 0)
            break;
    }
}

// Text with an urgent byte at its head, in its middle and at its end, as telnet's "send synch"
// and other raw peers send it: each urgent byte moves the urgent mark.
void SendUrgentAmidText(int fd) {
    // The trailing empty string sends a lone urgent byte after "after", so the peer sends
    // !before!after!, the text LastWordsOf gives.
    for (const char* text : {"before", "after", ""}) {
        ::send(fd, "!", 1, MSG_OOB | MSG_NOSIGNAL);
        if (*text != 0)
            ::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
    }
}

} // namespace

const char* LastWordsOf(PeerFault fault) {
    switch (fault) {
    case PeerFault::Close:
    case PeerFault::HalfClose:
        return "last words";
    case PeerFault::UrgentAmidText:
        return "!before!after!";
    default:
        // Reset, ResetWhileSending and ResetWhileReceiving send no last words.
        return "";
    }
}

bool EndsInOrder(PeerFault fault) {
    switch (fault) {
    case PeerFault::Close:
    case PeerFault::HalfClose:
    case PeerFault::UrgentAmidText:
        return true;
    case PeerFault::Reset:
    case PeerFault::ResetWhileSending:
    case PeerFault::ResetWhileReceiving:
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

void ApplyFault(PeerFault fault, testsupport::PosixPeer& peer) {
    switch (fault) {
    case PeerFault::Close:
        peer.Send(LastWordsOf(fault));
        peer.Close();
        break;
    case PeerFault::Reset:
        peer.Reset();
        break;
    case PeerFault::HalfClose:
        peer.Send(LastWordsOf(fault));
        peer.ShutdownWrite();
        break;
    case PeerFault::ResetWhileSending:
        SendWhatFits(peer.Handle());
        peer.Reset();
        break;
    case PeerFault::ResetWhileReceiving:
        // At least 64 KiB of the server's transfer is received first, so the reset comes while
        // that transfer is under way.
        peer.ReceiveAtLeast(64 * 1024);
        peer.Reset();
        break;
    case PeerFault::UrgentAmidText:
        SendUrgentAmidText(peer.Handle());
        peer.Close();
        break;
    }
}

std::vector<PeerFault> FaultsOf(PeerFaultRows rows) {
    std::vector<PeerFault> faults{PeerFault::Close,
                                  PeerFault::Reset,
                                  PeerFault::HalfClose,
                                  PeerFault::ResetWhileSending,
                                  PeerFault::ResetWhileReceiving,
                                  PeerFault::UrgentAmidText};
    // Rows for servers that send nothing to the peer drop the one fault that needs a transfer to
    // it.
    if (rows == PeerFaultRows::WithoutTransferToPeer)
        std::erase(faults, PeerFault::ResetWhileReceiving);
    return faults;
}

QString DescriptionOf(PeerFault fault) {
    switch (fault) {
    case PeerFault::Close:
        return QStringLiteral("closes");
    case PeerFault::Reset:
        return QStringLiteral("resets");
    case PeerFault::HalfClose:
        return QStringLiteral("half-closes");
    case PeerFault::ResetWhileSending:
        return QStringLiteral("resets while sending a large transfer");
    case PeerFault::ResetWhileReceiving:
        return QStringLiteral("resets while receiving a large transfer");
    case PeerFault::UrgentAmidText:
        return QStringLiteral("sends urgent bytes amid text, then closes");
    }
    return {};
}

void AddPeerFaultRows(const QString& who, PeerFaultRows rows) {
    QTest::addColumn<PeerFault>("fault");
    for (const PeerFault fault : FaultsOf(rows))
        QTest::newRow(qPrintable(who + u' ' + DescriptionOf(fault))) << fault;
}
