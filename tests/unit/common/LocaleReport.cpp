// Started by the locale tests under a locale of their choosing. Prints, one to a line in UTF-8,
// the code set the programs read, the error report's text for a refused connection, the text
// that a peer's bytes FE 51 A6 D9 A1 A4 80 show as, and what the programs tell the user at
// start-up (with its line breaks as "\n"; empty for nothing). Then, for each peer given as hex
// bytes on the command line, what its connection makes of them: the text, tab, the code set the
// connection then speaks, tab, whether the peer's text settled it (1 or 0), tab, the bytes in hex
// that the line 收到，谢谢 goes to that peer in.
// With --switch-to-utf8 it first does what a toolkit that insists on UTF-8 does at start-up:
// it switches the process's character type to C.UTF-8.

#include "ESocketError.h"
#include "OutgoingLine.h"
#include "PeerText.h"
#include "WireText.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <clocale>
#include <cstdio>

namespace {

void PrintPeer(const QByteArray& bytes) {
    common::PeerText peer(common::WireText::CodecName());
    const QString text = peer.Decode(bytes) + peer.Finish();
    common::OutgoingLine reply(QStringLiteral("收到，谢谢"));
    std::printf("%s\t%s\t%d\t%s\n", text.toUtf8().constData(), peer.CodeSet().constData(),
                int(peer.Settled()), reply.BytesIn(peer.CodeSet()).toHex().constData());
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv); // sets the locale from the environment
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.removeAll(QStringLiteral("--switch-to-utf8")) > 0 &&
        std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        return 2;
    const QString report = platform::ESocketError::CallFailed(ECONNREFUSED, "connect").Message();
    common::StreamDecoder decoder = common::WireText::NewDecoder();
    QString received = decoder.Decode("\xFE\x51\xA6\xD9\xA1\xA4\x80");
    received += decoder.Finish();
    const QString problem = common::WireText::LocaleProblem().replace(u'\n', QStringLiteral("\\n"));
    std::printf("%s\n%s\n%s\n%s\n", common::WireText::CodecName().constData(), report.toUtf8().constData(),
                received.toUtf8().constData(), problem.toUtf8().constData());
    for (const QString& peer : arguments)
        PrintPeer(QByteArray::fromHex(peer.toLatin1()));
    return 0;
}
