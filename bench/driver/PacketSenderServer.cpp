/*
 * Starts the external TCP server program as a child process and waits until it listens on the
 * asked port. Start first rejects an empty display, then has WriteSettings put a settings file
 * under the temporary home. It launches the child with HOME and DISPLAY set, then polls the
 * kernel's socket tables until the port listens or the child exits. Every failing path leaves its
 * reason in failure_ for Failure().
 */
#include "PacketSenderServer.h"

#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace bench {

namespace {

const QString kProgram = QStringLiteral("packetsender");

// Whether a socket of this system listens on the TCP port, as the kernel lists its sockets.
bool Listening(std::uint16_t port) {
    // The kernel lists a local address as hex IP, a colon and a four-digit uppercase hex port, so
    // port 80 becomes ":0050" and 8080 becomes ":1F90".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // sl local_address rem_address st ...; st 0A is LISTEN
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Matching only the port suffix accepts a listener on any address, IPv4 or IPv6. The
            // size check skips the empty line after the last newline.
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

} // namespace

bool PacketSenderServer::Start(const QString& display, std::uint16_t port) {
    if (display.isEmpty()) {
        failure_ = QStringLiteral("no X display given (--display), and it needs one");
        return false;
    }
    // The settings go under the temporary home, so a directory that could not be created fails
    // here before anything starts.
    if (!home_.isValid() || !WriteSettings(port)) {
        failure_ = QStringLiteral("its settings could not be written");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child reads its settings from below HOME, so it picks up the file WriteSettings just
    // wrote.
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Dropped so the child does not inherit this process's platform choice and opens on the given
    // display instead.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process_.SetEnvironment(environment);
    if (!process_.Start(kProgram, {})) {
        failure_ = process_.EndText() + QStringLiteral(" (bench/run.sh installs Debian's packetsender)");
        return false;
    }
    // The wait also ends as soon as the child exits, and the second Running check tells a
    // listening child from one that died.
    if (testkit::WaitUntil([&] { return Listening(port) || !process_.Running(); }, kStartBoundMs) &&
        process_.Running())
        return true;
    // A live child means the bound ran out. A dead one is reported with how it ended and the first
    // 200 characters of its error output.
    failure_ =
        process_.Running()
            ? QStringLiteral("not listening on port %1 after %2 s").arg(port).arg(kStartBoundMs / 1000)
            : process_.EndText() + QStringLiteral("; it said: \"%1\"").arg(process_.ErrorText().left(200));
    return false;
}

// Its TCP server on the port; its UDP and SSL servers on ports the system chooses.
bool PacketSenderServer::WriteSettings(std::uint16_t port) {
    const QString folder = home_.path() + QStringLiteral("/.local/share/PacketSender");
    QFile settings(folder + QStringLiteral("/ps_settings.ini"));
    if (!QDir().mkpath(folder) || !settings.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "[General]\ntcpPort=" + QByteArray::number(port) + "\nudpPort=0\nsslPort=0\n";
    // A short write counts as failure just as a failed open does.
    return settings.write(text) == text.size();
}

} // namespace bench
