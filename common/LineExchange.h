#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class TCustomWinSocket;
}

namespace common {

class OutgoingLine;

// What passes between the programs: the bytes of single lines of text on a TCP connection, in the
// code set of the peer on its other end (see PeerText), with nothing added: no length, no
// terminator, no acknowledgement.

// Offers all bytes of the line, in the connection's code set, to the connection; what it cannot
// take at once goes later, in order. Returns the count of bytes taken; 0, doing nothing, when the
// connection is not open or the line is empty.
int SendLine(platform::TCustomWinSocket* connection, const QString& line);
// The same for a line taken from a send box: cut to kMaxLineBytes in the connection's code set,
// and encoded once for each code set among the connections it goes to.
int SendLine(platform::TCustomWinSocket* connection, OutgoingLine& line);

// Reads the bytes pending on the connection in one receive call and returns them as one text,
// decoded with the connection's own decoder, so a character cut across two reads shows whole in
// the second text. It reads whatever the call gives even when the pending count says 0. Empty
// when nothing was waiting or the connection is not open.
QString ReadPendingText(platform::TCustomWinSocket* connection);

// For the disconnect handler: the text of a character that the connection's last bytes cut
// short, shown as a replacement character rather than lost. Empty when the bytes ended between
// characters.
QString FinishReceivedText(platform::TCustomWinSocket* connection);

// The code set of the connection's texts, and whether its peer's text has settled it.
struct ConnectionCodeSet {
    QByteArray name;
    bool settled;
};
ConnectionCodeSet CodeSetOf(const platform::TCustomWinSocket& connection);
// The code set as the windows name it to the user: "编码：GB18030"; before the peer's text has
// settled it, "编码：UTF-8（本机编码，尚未确定）".
QString CodeSetNote(const platform::TCustomWinSocket& connection);

} // namespace common
