// Both address families on real loopback sockets (::1 and 127.0.0.1): the listener that takes
// both, the client that tries every address of its host in turn, and a system without IPv6.

#include "FailureOf.h"
#include "LoopbackAddresses.h"
#include "PeerAddressText.h"
#include "SocketEvents.h"
#include "SystemSeams.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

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
//   "unreachable <addr>" an address no route leads to (nothing is set up).
struct Role {
    QByteArray kind;
    QByteArray address;
};

Role ParseRole(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    return {parts.at(0).toLatin1(), parts.at(1).toLatin1()};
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

    std::unique_ptr<SocketEvents> log_;
    std::unique_ptr<TClientSocket> client_;
    std::unique_ptr<TServerSocket> server_;
    bool suppress_ = true;
};

void tst_AddressFamilies::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("client"));
    // Without an IPv6 loopback these cases cannot run; that must show as a failure, not a pass.
    const int probe = ListenOn("::1", 0, 1);
    QVERIFY2(probe >= 0, "no IPv6 loopback address ::1");
    ::close(probe);
}

void tst_AddressFamilies::init() {
    log_ = std::make_unique<SocketEvents>(SocketEvents::Boxes::Merged);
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
                          QStringLiteral("report: Asynchronous socket error %1.").arg(ECONNREFUSED)}));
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

QTEST_MAIN(tst_AddressFamilies)
#include "tst_addressfamilies.moc"
