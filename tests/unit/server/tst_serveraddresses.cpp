// What the server's status line tells, while it listens, of where the clients find it: the host's
// name and the addresses with the port, as the tool tip shows them and a screen reader is told.
// The machine's interfaces are a known set given through a stand-in for the system's list, or the
// real machine's, read by the test from the kernel with ip(8).

#include "InterfaceSeam.h"
#include "ServerWindows.h"

#include "TApplication.h"
#include "TStatusBar.h"

#include <QAccessible>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <cstring>
#include <net/if.h>

using interfaceseam::Entry;
using testsupport::ServerWindows;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {

constexpr unsigned kLive = IFF_UP | IFF_RUNNING;
constexpr unsigned kLoopback = kLive | IFF_LOOPBACK;

// The host's name as the kernel keeps it.
QString KernelHostName() {
    QFile file(QStringLiteral("/proc/sys/kernel/hostname"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
}

QLabel* StatusLabel(ServerWindows& windows) {
    return windows.Form1.StatusBar1->findChild<QLabel*>();
}

// The tool tip that shows when the pointer rests on the status line.
QString ShownTip(ServerWindows& windows) {
    QToolTip::hideText();
    QLabel* label = StatusLabel(windows);
    const QPoint middle = label->rect().center();
    QHelpEvent event(QEvent::ToolTip, middle, label->mapToGlobal(middle));
    QApplication::sendEvent(label, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What a screen reader is told of the status line besides its text.
QString Described(ServerWindows& windows) {
    return QAccessible::queryAccessibleInterface(StatusLabel(windows))->text(QAccessible::Description);
}

// The hint as the user should read it: the kernel's host name, then the places, "%P" standing for
// the port.
QString Expected(const QString& places, int port) {
    return QStringLiteral("本机：") + KernelHostName() + QStringLiteral("；本机地址：") +
           QString(places).replace(QStringLiteral("%P"), QString::number(port));
}

QString IpOutput(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), QStringList{QStringLiteral("-o")} + arguments);
    if (!ip.waitForFinished() || ip.exitCode() != 0)
        return {};
    return QString::fromUtf8(ip.readAllStandardOutput());
}

// The interfaces that are up and have a carrier (ip(8) marks those without one NO-CARRIER).
QSet<QString> LiveInterfaces() {
    QSet<QString> live;
    for (const QString& line :
         IpOutput({QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("up")})
             .split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QStringLiteral("NO-CARRIER")))
            live.insert(line.section(u':', 1, 1).trimmed().section(u'@', 0, 0));
    }
    return live;
}

// The addresses a client elsewhere can use, as the kernel lists them through ip(8): those of
// global scope on live interfaces, else of link scope, else the host's own; IPv4 first, each once.
QStringList KernelAddresses() {
    const QSet<QString> live = LiveInterfaces();
    static const QRegularExpression row(
        QStringLiteral(R"(^\d+:\s+(\S+)\s+(inet6?)\s+([^/\s]+)\S*\s.*\bscope (\w+))"));
    QMap<QString, QStringList> ipv4;
    QMap<QString, QStringList> ipv6;
    for (const QString& line : IpOutput({QStringLiteral("addr")}).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch found = row.match(line);
        if (!found.hasMatch() || !live.contains(found.captured(1)))
            continue;
        QStringList& list = (found.captured(2) == u"inet" ? ipv4 : ipv6)[found.captured(4)];
        if (!list.contains(found.captured(3)))
            list.append(found.captured(3));
    }
    for (const char* scope : {"global", "link", "host"}) {
        const QStringList both = ipv4.value(QLatin1String(scope)) + ipv6.value(QLatin1String(scope));
        if (!both.isEmpty())
            return both;
    }
    return {};
}

} // namespace

class tst_ServerAddresses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { interfaceseam::Reset(); }

    void knownMachine_data();
    void knownMachine();
    void listUnreadable();
    void networkChangesWhileListening();
    void nothingBeforeListeningStatusUnchanged();
    void realMachineAsTheKernelListsIt();
};

void tst_ServerAddresses::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_ServerAddresses::knownMachine_data() {
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("places");

    const Entry lo4{"lo", "127.0.0.1", kLoopback};
    const Entry lo6{"lo", "::1", kLoopback};
    QTest::newRow("only loopback") << QList<Entry>{lo4, lo6} << "127.0.0.1:%P, [::1]:%P";
    QTest::newRow("IPv4 before IPv6, loopback left out")
        << QList<Entry>{lo4, lo6, {"eth0", "2001:db8::20", kLive}, {"eth0", "192.168.1.20", kLive}}
        << "192.168.1.20:%P, [2001:db8::20]:%P";
    QTest::newRow("link-local IPv6 left out beside others") << QList<Entry>{lo4,
                                                                            {"eth0", "fe80::1:2", kLive},
                                                                            {"eth0", "192.168.1.20", kLive},
                                                                            {"eth0", "fd00::7", kLive}}
                                                            << "192.168.1.20:%P, [fd00::7]:%P";
    QTest::newRow("link-local IPv6 when nothing else but loopback")
        << QList<Entry>{lo4, lo6, {"eth0", "fe80::1:2", kLive}} << "[fe80::1:2]:%P";
    QTest::newRow("several IPv4 in the system's order") << QList<Entry>{lo4,
                                                                        {"eth0", "192.168.1.20", kLive},
                                                                        {"wlan0", "10.0.0.5", kLive},
                                                                        {"eth0", "192.168.7.1", kLive}}
                                                        << "192.168.1.20:%P, 10.0.0.5:%P, 192.168.7.1:%P";
    QTest::newRow("down and unplugged interfaces left out")
        << QList<Entry>{lo4,
                        {"eth0", "192.168.1.20", kLive},
                        {"eth1", "192.168.2.1", IFF_UP},
                        {"eth2", "192.168.3.1", 0},
                        {"docker0", "2001:db8::99", IFF_UP}}
        << "192.168.1.20:%P";
    QTest::newRow("only a down interface besides loopback")
        << QList<Entry>{lo4, {"eth1", "192.168.2.1", IFF_UP}} << "127.0.0.1:%P";
    QTest::newRow("an address on two interfaces once")
        << QList<Entry>{{"eth0", "192.168.1.20", kLive}, {"br0", "192.168.1.20", kLive}} << "192.168.1.20:%P";
    QTest::newRow("loopback addresses on another interface left out")
        << QList<Entry>{{"dummy0", "127.0.0.2", kLive}, {"eth0", "10.1.2.3", kLive}} << "10.1.2.3:%P";
    QTest::newRow("a service address on the loopback interface listed")
        << QList<Entry>{lo4, {"lo", "192.0.2.53", kLoopback}, lo6} << "192.0.2.53:%P";
    QTest::newRow("entries without an IP address skipped")
        << QList<Entry>{{"eth0", "", kLive}, lo4, {"eth0", "192.168.1.20", kLive}} << "192.168.1.20:%P";
    QTest::newRow("no interface up") << QList<Entry>{{"eth0", "192.168.1.20", 0}} << "无";
}

void tst_ServerAddresses::knownMachine() {
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, places);
    interfaceseam::SetEntries(entries);
    ServerWindows windows;
    const int port = windows.Listen();
    QCOMPARE(ShownTip(windows), Expected(places, port));
    QCOMPARE(Described(windows), Expected(places, port));
    QCOMPARE(interfaceseam::Outstanding(), 0); // every list read was given back
}

// The error is told, in the system's words, instead of a list that would be wrong.
void tst_ServerAddresses::listUnreadable() {
    ServerWindows windows;
    const int port = windows.Listen();
    interfaceseam::Fail(ENOBUFS);
    const QString tip = ShownTip(windows);
    QVERIFY2(tip.startsWith(Expected(QStringLiteral("读不出（"), port)), qPrintable(tip));
    QVERIFY2(tip.contains(QString::fromLocal8Bit(std::strerror(ENOBUFS))), qPrintable(tip));
    QCOMPARE(Described(windows), tip);
}

// Each showing reads the list again: a network that came or went while listening is seen.
void tst_ServerAddresses::networkChangesWhileListening() {
    const Entry lo{"lo", "127.0.0.1", kLoopback};
    interfaceseam::SetEntries({lo});
    ServerWindows windows;
    const int port = windows.Listen();
    QCOMPARE(ShownTip(windows), Expected(QStringLiteral("127.0.0.1:%P"), port));
    QCOMPARE(Described(windows), Expected(QStringLiteral("127.0.0.1:%P"), port));
    interfaceseam::SetEntries({lo, {"wlan0", "192.168.1.20", kLive}});
    QCOMPARE(ShownTip(windows), Expected(QStringLiteral("192.168.1.20:%P"), port));
    QCOMPARE(Described(windows), Expected(QStringLiteral("192.168.1.20:%P"), port));
    interfaceseam::SetEntries({lo, {"wlan0", "192.168.1.20", IFF_UP}});
    QCOMPARE(ShownTip(windows), Expected(QStringLiteral("127.0.0.1:%P"), port));
}

void tst_ServerAddresses::nothingBeforeListeningStatusUnchanged() {
    ServerWindows windows;
    QCOMPARE(ShownTip(windows), QString());
    QCOMPARE(Described(windows), QString());
    const int port = windows.Listen();
    QCOMPARE(windows.Status(), QStringLiteral("已经设置好端口!  端口号为 %1").arg(port));
    QVERIFY(ShownTip(windows).endsWith(QStringLiteral(":%1").arg(port)));
}

void tst_ServerAddresses::realMachineAsTheKernelListsIt() {
    const QStringList kernel = KernelAddresses();
    QVERIFY2(!kernel.isEmpty(), "ip(8) lists no address (is iproute2 installed?)");
    ServerWindows windows;
    const int port = windows.Listen();
    QStringList places;
    for (const QString& address : kernel)
        places.append(address.contains(u':') ? u'[' + address + QStringLiteral("]:%P")
                                             : address + QStringLiteral(":%P"));
    QCOMPARE(ShownTip(windows), Expected(places.join(QStringLiteral(", ")), port));
}

QTEST_MAIN(tst_ServerAddresses)
#include "tst_serveraddresses.moc"
