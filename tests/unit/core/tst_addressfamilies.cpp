// Both address families on real loopback sockets (::1 and 127.0.0.1): the listener that takes
// both, the client that tries every address of its host in turn, and a system without IPv6.

#include "CoreProgram.h"
#include "FailureOf.h"
#include "LineExchange.h"
#include "LoopbackAddresses.h"
#include "PeerAddressText.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "SystemSeams.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QHash>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

using platform::TClientSocket;
using platform::TCustomWinSocket;
using platform::TServerSocket;
using testsupport::ConnectTo;
using testsupport::ListenOn;
using testsupport::LocalPortOf;
using testsupport::SocketEvents;

namespace {

// A name the test resolver answers for; the addresses come from each case.
constexpr const char* kSeamedName = "several-addresses.test";

// Short waits so that the cases of addresses that do not answer take little time; the per-address
// wait stays well under the whole time-out, as the defaults do.
constexpr int kAddressWaitMs = 300;
constexpr int kConnectTimeoutMs = 3000;

// A peer of one role on one loopback address, at the port every peer of a case shares:
//   "listens <addr>"     accepts connections;
//   "refuses <addr>"     nothing listens there;
//   "silent <addr>"      a listener whose queue is full, so that an attempt gets no answer;
//   "unreachable <addr>" an address no route leads to (nothing is set up);
//   "invalid <addr>"     an address the system refuses to connect to at once (nothing is set up);
//   "no-socket <addr> <error>"      socket() of the address's family fails (the test resolver);
//   "fails-at-once <addr> <error>"  connect() to the address fails at once (the test resolver);
//   "fails-later <addr> <error>"    connect() begins, then SO_ERROR gives the error.
struct Role {
    QByteArray kind;
    QByteArray address;
    int error = 0;
};

int ErrorNamed(const QString& name) {
    static const QHash<QString, int> errors{{"EACCES", EACCES},
                                            {"EPERM", EPERM},
                                            {"EADDRNOTAVAIL", EADDRNOTAVAIL},
                                            {"EAFNOSUPPORT", EAFNOSUPPORT},
                                            {"EHOSTUNREACH", EHOSTUNREACH},
                                            {"EINVAL", EINVAL}};
    return errors.value(name);
}

Role ParseRole(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    return {parts.at(0).toLatin1(), parts.at(1).toLatin1(), parts.size() > 2 ? ErrorNamed(parts.at(2)) : 0};
}

// The system calls that fail as the roles say.
void FailAsTheRolesSay(const std::vector<Role>& roles) {
    for (const Role& role : roles) {
        if (role.kind == "no-socket")
            seams::FailSockets(role.address.contains(':') ? AF_INET6 : AF_INET, role.error);
        else if (role.kind == "fails-at-once")
            seams::FailConnect(role.address, role.error, seams::When::AtOnce);
        else if (role.kind == "fails-later")
            seams::FailConnect(role.address, role.error, seams::When::Later);
    }
}

// The peers of one case, all at one port.
class LoopbackPeers {
public:
    explicit LoopbackPeers(const std::vector<Role>& roles) {
        for (int tries = 0; tries < 20 && !SetUp(roles); ++tries)
            CloseAll();
    }
    ~LoopbackPeers() { CloseAll(); }

    std::uint16_t Port() const { return port_; }

private:
    bool SetUp(const std::vector<Role>& roles) {
        port_ = 0;
        for (const Role& role : roles) {
            if (role.kind != "listens" && role.kind != "silent")
                continue;
            const int fd = ListenOn(role.address, port_, role.kind == "silent" ? 0 : 5);
            if (fd < 0)
                return false;
            fds_.push_back(fd);
            port_ = LocalPortOf(fd);
            // A listener that never accepts and whose queue is full drops further requests.
            for (int i = 0; role.kind == "silent" && i < 4; ++i)
                fds_.push_back(ConnectTo(role.address, port_, false));
        }
        if (port_ == 0) { // no listener at all: a port that was free a moment ago
            const int fd = ListenOn("127.0.0.1", 0, 1);
            port_ = LocalPortOf(fd);
            ::close(fd);
        }
        return true;
    }

    void CloseAll() {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

    std::vector<int> fds_;
    std::uint16_t port_ = 0;
};

} // namespace

class tst_AddressFamilies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientTriesEachAddressInTurn_data();
    void clientTriesEachAddressInTurn();
    void lastFailureIsTheOneReported();
    void oddFailureGivesWayToTheNext_data();
    void oddFailureGivesWayToTheNext();
    void failureOfEveryAddressIsTold_data();
    void failureOfEveryAddressIsTold();
    void hostTextOfEitherFamily_data();
    void hostTextOfEitherFamily();
    void serverTakesBothFamilies();
    void serverWithoutIPv6ListensOnIPv4_data();
    void serverWithoutIPv6ListensOnIPv4();
    void portInUseNamesBind_data();
    void portInUseNamesBind();

private:
    void WatchClient();
    void WatchServer();
    void ConnectToSeamedName(const QStringList& roles, std::uint16_t port = 0);

    std::unique_ptr<SocketEvents> log_;
    std::unique_ptr<TClientSocket> client_;
    std::unique_ptr<TServerSocket> server_;
    bool suppress_ = true;
};

void tst_AddressFamilies::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("client"));
    // Without an IPv6 loopback these cases cannot run; that must show as a failure, not a pass.
    const int probe = ListenOn("::1", 0, 1);
    QVERIFY2(probe >= 0, "no IPv6 loopback address ::1");
    ::close(probe);
}

void tst_AddressFamilies::init() {
    log_ = std::make_unique<SocketEvents>(SocketEvents::Failures::Merged);
    suppress_ = true;
    seams::Reset();
}

void tst_AddressFamilies::cleanup() {
    client_.reset();
    server_.reset();
    log_.reset();
    seams::Reset();
}

void tst_AddressFamilies::WatchClient() {
    client_ = std::make_unique<TClientSocket>();
    client_->AddressWaitMs = kAddressWaitMs;
    client_->ConnectTimeoutMs = kConnectTimeoutMs;
    const auto note = [this](const char* event) {
        return [this, event](TCustomWinSocket*) {
            log_->Note(
                QStringLiteral("%1%2").arg(QLatin1String(event), client_->Active() ? " (active)" : ""));
        };
    };
    client_->OnConnecting = note("connecting");
    client_->OnConnect = note("connect");
    client_->OnDisconnect = note("disconnect");
    client_->OnError = [this](TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        log_->NoteError(event, code);
        if (suppress_)
            code = 0;
    };
}

void tst_AddressFamilies::WatchServer() {
    server_ = std::make_unique<TServerSocket>();
    server_->OnAccept = [this](TCustomWinSocket* socket) {
        log_->Note("accept " + platform::PeerAddressText(*socket));
    };
}

void tst_AddressFamilies::clientTriesEachAddressInTurn_data() {
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<bool>("withoutIPv6");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("reached");

    const QStringList connected{"connecting", "connect (active)"};
    const auto failed = [](int code) {
        return QStringList{"connecting", QStringLiteral("error connect %1").arg(code), "disconnect"};
    };
    QTest::newRow("IPv6 refuses, IPv4 listens")
        << QStringList{"refuses ::1", "listens 127.0.0.1"} << false << connected << "127.0.0.1";
    QTest::newRow("IPv4 refuses, IPv6 listens")
        << QStringList{"refuses 127.0.0.1", "listens ::1"} << false << connected << "::1";
    QTest::newRow("unreachable, then listens")
        << QStringList{"unreachable 255.255.255.255", "listens ::1"} << false << connected << "::1";
    QTest::newRow("no answer, then listens")
        << QStringList{"silent 127.0.0.1", "listens ::1"} << false << connected << "::1";
    QTest::newRow("IPv6 on a system without it, then IPv4 listens")
        << QStringList{"listens ::1", "listens 127.0.0.1"} << true << connected << "127.0.0.1";
    QTest::newRow("all refuse") << QStringList{"refuses ::1", "refuses 127.0.0.1"} << false
                                << failed(ECONNREFUSED) << QString();
    // The documentation prefix is routed nowhere: the system either refuses at once or never
    // answers; either way the attempt moves on.
    QTest::newRow("only unreachable addresses")
        << QStringList{"unreachable 2001:db8::1", "unreachable 255.255.255.255"} << false
        << failed(ENETUNREACH) << QString();
    QTest::newRow("last does not answer")
        << QStringList{"refuses ::1", "silent 127.0.0.1"} << false << failed(ETIMEDOUT) << QString();
}

// OnConnecting runs once, failures before the last address stay quiet, and the connection is to the
// first address that answers.
void tst_AddressFamilies::clientTriesEachAddressInTurn() {
    QFETCH(QStringList, roles);
    QFETCH(bool, withoutIPv6);
    QFETCH(QStringList, events);
    QFETCH(QString, reached);
    std::vector<Role> parsed;
    QList<QByteArray> addresses;
    for (const QString& role : roles) {
        parsed.push_back(ParseRole(role));
        addresses.append(parsed.back().address);
    }
    LoopbackPeers peers(parsed);
    seams::SetAddresses(kSeamedName, addresses);
    if (withoutIPv6)
        seams::SetIPv6(seams::IPv6::NoSockets);
    WatchClient();
    client_->SetHost(QString::fromLatin1(kSeamedName));
    client_->SetPort(peers.Port());

    client_->SetActive(true);

    QTRY_COMPARE_WITH_TIMEOUT(log_->Entries().size(), events.size(), kConnectTimeoutMs + 2000);
    QTest::qWait(100); // long enough for a late report of an abandoned attempt to show
    QCOMPARE(log_->Entries(), events);
    QCOMPARE(seams::FamilyAsked(), AF_UNSPEC);
    QCOMPARE(client_->Active(), !reached.isEmpty());
    if (!reached.isEmpty())
        QCOMPARE(client_->Socket()->RemoteAddress(), reached);
    QCOMPARE(seams::IPv6Refusals(), withoutIPv6 ? 1 : 0);
}

void tst_AddressFamilies::lastFailureIsTheOneReported() {
    LoopbackPeers peers(std::vector<Role>{{"refuses", "127.0.0.1"}});
    seams::SetAddresses(kSeamedName, {"255.255.255.255", "127.0.0.1"});
    WatchClient();
    suppress_ = false;
    client_->SetHost(QString::fromLatin1(kSeamedName));
    client_->SetPort(peers.Port());

    client_->SetActive(true);

    QTRY_COMPARE(log_->Reports(), 1);
    QTest::qWait(100); // long enough for a second report to show
    QCOMPARE(log_->Entries(),
             QStringList({"connecting", QStringLiteral("error connect %1").arg(ECONNREFUSED), "disconnect",
                          QStringLiteral("report: Asynchronous socket error %1").arg(ECONNREFUSED)}));
}

// Starts the client on the test resolver's name, whose addresses are those of the roles, in order;
// the peers' port unless port is given.
void tst_AddressFamilies::ConnectToSeamedName(const QStringList& roles, std::uint16_t port) {
    std::vector<Role> parsed;
    QList<QByteArray> addresses;
    for (const QString& role : roles) {
        parsed.push_back(ParseRole(role));
        addresses.append(parsed.back().address);
    }
    seams::SetAddresses(kSeamedName, addresses);
    FailAsTheRolesSay(parsed);
    client_->SetHost(QString::fromLatin1(kSeamedName));
    client_->SetPort(port);
    client_->SetActive(true);
}

void tst_AddressFamilies::oddFailureGivesWayToTheNext_data() {
    QTest::addColumn<QString>("odd");

    // Real refusals of this system's own.
    QTest::newRow("EINVAL at once: a link-local address without its interface") << "invalid fe80::1";
    // Those the test resolver stands in for.
    QTest::newRow("EADDRNOTAVAIL at once: ::1 where IPv6 is off") << "fails-at-once ::1 EADDRNOTAVAIL";
    QTest::newRow("EACCES at once: a local firewall") << "fails-at-once 192.0.2.7 EACCES";
    QTest::newRow("EPERM at once: a local firewall") << "fails-at-once 192.0.2.7 EPERM";
    QTest::newRow("EHOSTUNREACH at once") << "fails-at-once 192.0.2.7 EHOSTUNREACH";
    QTest::newRow("EACCES from socket()") << "no-socket 2001:db8::7 EACCES";
    QTest::newRow("EAFNOSUPPORT from socket()") << "no-socket 2001:db8::7 EAFNOSUPPORT";
    QTest::newRow("EACCES later, from SO_ERROR") << "fails-later 192.0.2.7 EACCES";
    QTest::newRow("EADDRNOTAVAIL later, from SO_ERROR") << "fails-later ::1 EADDRNOTAVAIL";
}

// Whatever stops the attempt at the first address, the second is tried, and the connection
// arrives at the listener there.
void tst_AddressFamilies::oddFailureGivesWayToTheNext() {
    QFETCH(QString, odd);
    testsupport::PosixListener listener;
    WatchClient();
    client_->OnRead = [this](TCustomWinSocket* socket) {
        log_->Note("read " + common::ReadPendingText(socket));
    };

    ConnectToSeamedName({odd, "listens 127.0.0.1"}, listener.Port());

    testsupport::PosixPeer server = listener.Accept(2000);
    QVERIFY(server.IsOpen());
    QTRY_COMPARE(log_->Entries(), QStringList({"connecting", "connect (active)"}));
    QCOMPARE(client_->Socket()->RemoteAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(common::SendLine(client_->Socket(), QStringLiteral("hello")), 5);
    QCOMPARE(server.ReceiveAtLeast(5), QByteArray("hello"));
    QVERIFY(server.Send("back"));
    QTRY_COMPARE(log_->Entries(), QStringList({"connecting", "connect (active)", "read back"}));
}

void tst_AddressFamilies::failureOfEveryAddressIsTold_data() {
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QStringList>("events");

    const auto refusedAtOnce = [](int code) {
        return QStringList{"disconnect",
                           QStringLiteral("report: Windows socket error: %1 (%2), on API 'connect'")
                               .arg(QString::fromLocal8Bit(std::strerror(code)))
                               .arg(code)};
    };
    const QStringList refused{"connecting", QStringLiteral("error connect %1").arg(ECONNREFUSED),
                              "disconnect",
                              QStringLiteral("report: Asynchronous socket error %1").arg(ECONNREFUSED)};
    // One address: as the system's refusal has always been told.
    QTest::newRow("EINVAL alone") << QStringList{"invalid fe80::1"} << refusedAtOnce(EINVAL);
    QTest::newRow("no socket alone") << QStringList{"no-socket ::1 EAFNOSUPPORT"}
                                     << QStringList{"report: Can't create new socket"};
    // An answer from the peer says more than an address this system cannot use, whichever came
    // first.
    QTest::newRow("EINVAL, then refused") << QStringList{"invalid fe80::1", "refuses 127.0.0.1"} << refused;
    QTest::newRow("refused, then EINVAL") << QStringList{"refuses 127.0.0.1", "invalid fe80::1"} << refused;
    QTest::newRow("refused, then EACCES at once")
        << QStringList{"refuses 127.0.0.1", "fails-at-once 192.0.2.7 EACCES"} << refused;
    // So does a firewall's refusal.
    QTest::newRow("EINVAL, then EACCES")
        << QStringList{"invalid fe80::1", "fails-at-once 192.0.2.7 EACCES"} << refusedAtOnce(EACCES);
    QTest::newRow("EPERM, then EADDRNOTAVAIL")
        << QStringList{"fails-at-once 192.0.2.7 EPERM", "fails-at-once ::1 EADDRNOTAVAIL"}
        << refusedAtOnce(EPERM);
    QTest::newRow("EADDRNOTAVAIL, then no socket")
        << QStringList{"fails-at-once ::1 EADDRNOTAVAIL", "no-socket 192.0.2.7 EAFNOSUPPORT"}
        << QStringList{"report: Can't create new socket"};
}

// Nothing is told until every address has failed; then one failure is, in the form its kind
// has always had.
void tst_AddressFamilies::failureOfEveryAddressIsTold() {
    QFETCH(QStringList, roles);
    QFETCH(QStringList, events);
    std::vector<Role> parsed;
    for (const QString& role : roles)
        parsed.push_back(ParseRole(role));
    LoopbackPeers peers(parsed);
    WatchClient();
    suppress_ = false;

    ConnectToSeamedName(roles, peers.Port());

    QTRY_COMPARE(log_->Reports(), 1);
    QTest::qWait(100); // long enough for a second report to show
    QCOMPARE(log_->Entries(), events);
    QCOMPARE(client_->CurrentStage(), TClientSocket::Stage::Idle);
}

void tst_AddressFamilies::hostTextOfEitherFamily_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("listener");

    QTest::newRow("IPv6 literal") << "::1" << QByteArray("::1");
    QTest::newRow("bracketed IPv6 literal") << "[::1]" << QByteArray("::1");
    QTest::newRow("dotted IPv4") << "127.0.0.1" << QByteArray("127.0.0.1");
}

void tst_AddressFamilies::hostTextOfEitherFamily() {
    QFETCH(QString, host);
    QFETCH(QByteArray, listener);
    LoopbackPeers peers(std::vector<Role>{{"listens", listener}});
    WatchClient();
    client_->SetHost(host);
    client_->SetPort(peers.Port());

    client_->SetActive(true);

    QTRY_COMPARE(log_->Entries(), QStringList({"connecting", "connect (active)"}));
    QCOMPARE(client_->Socket()->RemoteAddress(), QString::fromLatin1(listener));
    QCOMPARE(client_->Host(), host);
}

// One listener takes both families; the IPv4 peer shows dotted, never as ::ffff:127.0.0.1.
void tst_AddressFamilies::serverTakesBothFamilies() {
    WatchServer();
    server_->SetPort(0);
    server_->SetActive(true);
    const auto port = std::uint16_t(server_->LocalPort());

    const int v6 = ConnectTo("::1", port);
    const int v4 = ConnectTo("127.0.0.1", port);

    QTRY_COMPARE(log_->Entries().size(), 2);
    const QStringList expected{QStringLiteral("accept [::1]:%1").arg(LocalPortOf(v6)),
                               QStringLiteral("accept 127.0.0.1:%1").arg(LocalPortOf(v4))};
    QCOMPARE(log_->Entries(), expected);
    ::close(v6);
    ::close(v4);
}

void tst_AddressFamilies::serverWithoutIPv6ListensOnIPv4_data() {
    QTest::addColumn<seams::IPv6>("ipv6");
    QTest::newRow("no IPv6 sockets") << seams::IPv6::NoSockets;
    QTest::newRow("no IPv6 address to bind") << seams::IPv6::NoAddress;
}

void tst_AddressFamilies::serverWithoutIPv6ListensOnIPv4() {
    QFETCH(seams::IPv6, ipv6);
    seams::SetIPv6(ipv6);
    WatchServer();
    server_->SetPort(0);

    server_->SetActive(true);

    QVERIFY(server_->Active());
    QCOMPARE(seams::IPv6Refusals(), 1);
    const auto port = std::uint16_t(server_->LocalPort());
    const int v4 = ConnectTo("127.0.0.1", port);
    QTRY_COMPARE(log_->Entries(), QStringList({QStringLiteral("accept 127.0.0.1:%1").arg(LocalPortOf(v4))}));
    ::close(v4);
}

void tst_AddressFamilies::portInUseNamesBind_data() {
    QTest::addColumn<seams::IPv6>("ipv6");
    QTest::newRow("both families") << seams::IPv6::Present;
    QTest::newRow("IPv4 only") << seams::IPv6::NoSockets;
}

// A port that an IPv4 listener holds is refused alike, whichever family the listener would have.
void tst_AddressFamilies::portInUseNamesBind() {
    QFETCH(seams::IPv6, ipv6);
    const int holder = ListenOn("0.0.0.0", 0, 1);
    seams::SetIPv6(ipv6);
    WatchServer();
    server_->SetPort(LocalPortOf(holder));

    const QString failure = testsupport::FailureOf([&] { server_->SetActive(true); });

    ::close(holder);
    QCOMPARE(failure, QStringLiteral("Windows socket error: %1 (%2), on API 'bind'")
                          .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)))
                          .arg(EADDRINUSE));
    QVERIFY(!server_->Active());
}

QTEST_GUILESS_MAIN(tst_AddressFamilies)
#include "tst_addressfamilies.moc"
