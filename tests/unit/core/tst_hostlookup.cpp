// The host lookup against a test resolver that hangs on demand and records what it is asked,
// with the kernel's own count of the process's threads and descriptors; and the host name as the
// resolver gets it under each locale, checked against the C library's iconv and, where a private
// mount namespace can be had, against a real hosts file.

#include "CoreProgram.h"
#include "FailureOf.h"
#include "Iconv.h"
#include "LookupThreads.h"
#include "LoopbackAddresses.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "SystemSeams.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::LookupThreads;
using platform::TClientSocket;
using platform::TCustomWinSocket;
using testsupport::Iconv;
using testsupport::PosixListener;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

// A name whose lookup the test resolver holds until released.
constexpr const char* kHangingName = "hangs.test";
// Well under the waits a held lookup would cause: a start that is not held back.
constexpr int kPromptMs = 1000;

// The kernel's count of the entries in one of the process's /proc folders.
int ProcEntries(const char* folder) {
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

int Threads() {
    return ProcEntries("/proc/self/task");
}

int Descriptors() {
    return ProcEntries("/proc/self/fd");
}

// A client component that notes its events under a name of its own.
struct NamedClient {
    NamedClient(SocketEvents& log, const QString& name) {
        const auto note = [&log, name](const char* event) {
            return [&log, name, event](TCustomWinSocket*) { log.Note(name + " " + QLatin1String(event)); };
        };
        client.OnConnect = note("connect");
        client.OnDisconnect = note("disconnect");
        client.OnError = [&log, name](TCustomWinSocket*, platform::TErrorEvent event, int& code) {
            log.Note(QStringLiteral("%1 error %2").arg(name, SocketEvents::KindOf(event)));
            code = 0;
        };
    }
    void Open(const QString& host, std::uint16_t port = 1) {
        client.SetHost(host);
        client.SetPort(port);
        client.SetActive(true);
    }

    TClientSocket client;
};

// As a user whose resolver hangs tries again and again: each try starts once the one before it
// hangs, and gives that one up. The last one is not given up.
void HangAndGiveUp(NamedClient& hanging, int tries, std::uint16_t port) {
    seams::SetAddresses(kHangingName, {"127.0.0.1"}); // once released, not the system's resolver
    for (int i = 0; i < tries; ++i) {
        hanging.Open(QString::fromLatin1(kHangingName), port);
        QTRY_COMPARE(seams::HeldNow(), i + 1);
    }
}

} // namespace

class tst_HostLookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void numericHostNeedsNoResolver_data();
    void numericHostNeedsNoResolver();
    void lookupsGivenUpHoldNoNewOne();
    void lookupsPastTheBoundWaitTheirTurn();
    void lookupThatCannotStartIsRaised();
    void hostNameGoesInTheLocaleCodeSet_data();
    void hostNameGoesInTheLocaleCodeSet();
    void aliasInAHostsFileIsFound_data();
    void aliasInAHostsFileIsFound();

private:
    QStringList RunLookup(const QString& locale, const QString& host, std::uint16_t port,
                          const QStringList& before = {}, const QStringList& extra = {});

    std::unique_ptr<SocketEvents> log_;
    // The kernel's counts before a case.
    int threads_ = 0;
    int descriptors_ = 0;
};

void tst_HostLookup::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("client"));
}

void tst_HostLookup::init() {
    seams::Reset();
    log_ = std::make_unique<SocketEvents>(SocketEvents::Failures::Merged);
    threads_ = Threads();
}

void tst_HostLookup::cleanup() {
    seams::Reset(); // lets go of any lookup still held
    log_.reset();
}

void tst_HostLookup::numericHostNeedsNoResolver_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("listener");

    QTest::newRow("dotted IPv4") << "127.0.0.1" << QByteArray("127.0.0.1");
    QTest::newRow("IPv6") << "::1" << QByteArray("::1");
    QTest::newRow("IPv6 in brackets") << "[::1]" << QByteArray("::1");
}

// The resolver would hold the address as it holds any name; the connection comes at once all the
// same, and the resolver is never asked.
void tst_HostLookup::numericHostNeedsNoResolver() {
    QFETCH(QString, host);
    QFETCH(QByteArray, listener);
    seams::HoldName(listener);
    const int fd = testsupport::ListenOn(listener, 0);
    QVERIFY(fd >= 0);
    NamedClient numeric(*log_, "numeric");

    numeric.Open(host, testsupport::LocalPortOf(fd));

    QTRY_COMPARE_WITH_TIMEOUT(log_->Entries(), QStringList({"numeric connect"}), kPromptMs);
    ::close(fd);
    QCOMPARE(seams::ResolverNames(), QList<QByteArray>());
}

// Lookups given up while the resolver hangs leave room: a new one, numeric or a name, starts at
// once. Released, the hanging lookups end with their threads and leave no descriptor behind.
void tst_HostLookup::lookupsGivenUpHoldNoNewOne() {
    constexpr int kGivenUp = 12; // more than the threads lookups used to share
    seams::HoldName(kHangingName);
    seams::SetAddresses("reachable.test", {"127.0.0.1"});
    PosixListener listener;
    descriptors_ = Descriptors();
    NamedClient hanging(*log_, "hanging");
    HangAndGiveUp(hanging, kGivenUp, listener.Port());
    if (QTest::currentTestFailed())
        return;
    NamedClient numeric(*log_, "numeric");
    NamedClient named(*log_, "named");

    numeric.Open(QStringLiteral("127.0.0.1"), listener.Port());
    named.Open(QStringLiteral("reachable.test"), listener.Port());

    QTRY_COMPARE_WITH_TIMEOUT(log_->Count("numeric connect"), 1, kPromptMs);
    QTRY_COMPARE_WITH_TIMEOUT(log_->Count("named connect"), 1, kPromptMs);
    QVERIFY(listener.Accept().IsOpen());
    QVERIFY(listener.Accept().IsOpen());
    QCOMPARE(Threads(), threads_ + kGivenUp);
    numeric.client.SetActive(false);
    named.client.SetActive(false);
    hanging.client.SetActive(false);

    seams::ReleaseHeld();

    QTRY_COMPARE(Threads(), threads_);
    QCOMPARE(Descriptors(), descriptors_);
    QCOMPARE(seams::ResolverNames().count(kHangingName), kGivenUp);
    QCOMPARE(log_->Count("numeric disconnect"), 1);
    QCOMPARE(log_->Count("named disconnect"), 1);
    QCOMPARE(log_->Entries().size(), 4); // nothing from the lookups given up
}

// Past the bound on lookup threads, a new lookup waits for a thread to come back; one given up
// while it waits never reaches the resolver.
void tst_HostLookup::lookupsPastTheBoundWaitTheirTurn() {
    seams::HoldName(kHangingName);
    seams::SetAddresses("waits.test", {"127.0.0.1"});
    PosixListener listener;
    descriptors_ = Descriptors();
    NamedClient hanging(*log_, "hanging");
    HangAndGiveUp(hanging, LookupThreads::kMaxThreads, listener.Port());
    if (QTest::currentTestFailed())
        return;
    NamedClient givenUp(*log_, "given up");
    NamedClient waiting(*log_, "waiting");

    givenUp.Open(QStringLiteral("given-up.test"), listener.Port());
    givenUp.client.SetActive(false);
    waiting.Open(QStringLiteral("waits.test"), listener.Port());
    hanging.client.SetActive(false);

    QTest::qWait(300); // long enough for a lookup that did not wait to connect
    QCOMPARE(log_->Entries(), QStringList());
    QCOMPARE(Threads(), threads_ + LookupThreads::kMaxThreads);
    seams::ReleaseHeld();
    QTRY_COMPARE(log_->Entries(), QStringList({"waiting connect"}));
    QVERIFY(listener.Accept().IsOpen());
    waiting.client.SetActive(false);
    QTRY_COMPARE(Threads(), threads_);
    QVERIFY(!seams::ResolverNames().contains("given-up.test"));
    QCOMPARE(Descriptors(), descriptors_);
}

// A lookup that gets no thread is a lookup that cannot be started: the socket closes, then the
// failure is raised.
void tst_HostLookup::lookupThatCannotStartIsRaised() {
    NamedClient client(*log_, "client");
    seams::RefuseThreads(true);

    const QString failure = testsupport::FailureOf([&] { client.Open(QStringLiteral("a-name.test"), 1); });

    seams::RefuseThreads(false);
    QCOMPARE(failure, QStringLiteral("Windows socket error: %1 (%2), on API 'WSAASyncGetHostByName'")
                          .arg(QString::fromLocal8Bit(std::strerror(EAGAIN)))
                          .arg(EAGAIN));
    QCOMPARE(log_->Entries(), QStringList({"client disconnect"}));
    QCOMPARE(client.client.CurrentStage(), TClientSocket::Stage::Idle);
}

void tst_HostLookup::hostNameGoesInTheLocaleCodeSet_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("codeSet");
    QTest::addColumn<QString>("host");

    const QString chat = QStringLiteral("聊天服务器");
    QTest::newRow("zh_CN.GB18030") << "zh_CN.GB18030" << QByteArray("GB18030") << chat;
    QTest::newRow("zh_CN.GB2312") << "zh_CN.GB2312" << QByteArray("GB2312") << chat;
    QTest::newRow("zh_CN.GBK, mixed with ASCII")
        << "zh_CN.GBK" << QByteArray("GBK") << QStringLiteral("聊天-2.局域网");
    QTest::newRow("zh_CN.GB18030, beyond the BMP")
        << "zh_CN.GB18030" << QByteArray("GB18030") << QStringLiteral("𠀀服务器");
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << QByteArray("UTF-8") << chat;
    // The plain C locale passes bytes through; the toolkit's texts are UTF-8 there.
    QTest::newRow("C") << "C" << QByteArray("UTF-8") << chat;
}

// The resolver answers only for the bytes iconv gives: the connection arrives, and the name it was
// asked for is those bytes.
void tst_HostLookup::hostNameGoesInTheLocaleCodeSet() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, codeSet);
    QFETCH(QString, host);
    const QByteArray expected = Iconv(host, codeSet);
    QVERIFY(!expected.isEmpty());
    PosixListener listener;

    const QStringList output =
        RunLookup(locale, host, listener.Port(), {}, {QString::fromLatin1(expected.toHex())});

    QCOMPARE(output, QStringList({"connect", "asked " + expected.toHex()}));
    QCOMPARE(listener.Accept().ReceiveAtLeast(5), QByteArray("hello"));
}

void tst_HostLookup::aliasInAHostsFileIsFound_data() {
    hostNameGoesInTheLocaleCodeSet_data();
}

// The same with the system's own resolver and a hosts file whose alias is in the locale's code
// set, in a mount namespace of the lookup's own.
void tst_HostLookup::aliasInAHostsFileIsFound() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, codeSet);
    QFETCH(QString, host);
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no private mount namespace to be had here");
    const QByteArray alias = Iconv(host, codeSet);
    QTemporaryFile hosts;
    QVERIFY(hosts.open());
    hosts.write("127.0.0.1 " + alias + "\n");
    hosts.close();
    PosixListener listener;

    const QStringList output = RunLookup(locale, host, listener.Port(),
                                         {"--user", "--map-root-user", "--mount", "sh", "-c",
                                          "mount --bind \"$0\" /etc/hosts && exec \"$@\"", hosts.fileName()});

    QCOMPARE(output, QStringList({"connect", "asked " + alias.toHex()}));
    QCOMPARE(listener.Accept().ReceiveAtLeast(5), QByteArray("hello"));
}

// Runs the lookup program under the locale, with a clean locale environment, behind the command
// before (if any), and returns its lines.
QStringList tst_HostLookup::RunLookup(const QString& locale, const QString& host, std::uint16_t port,
                                      const QStringList& before, const QStringList& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") ||
            name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LC_ALL"), locale);
    QProcess lookup;
    lookup.setProcessEnvironment(environment);
    const QStringList arguments = QStringList{QString::number(port), host} + extra;
    if (before.isEmpty())
        lookup.start(QStringLiteral(LOOKUP_IN_LOCALE_PATH), arguments);
    else
        lookup.start(QStringLiteral("unshare"),
                     before + QStringList{QStringLiteral(LOOKUP_IN_LOCALE_PATH)} + arguments);
    if (!lookup.waitForFinished(30000) || lookup.exitStatus() != QProcess::NormalExit ||
        lookup.exitCode() != 0)
        return {"failed: " + QString::fromLocal8Bit(lookup.readAllStandardError())};
    QStringList lines = QString::fromLatin1(lookup.readAllStandardOutput()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

QTEST_GUILESS_MAIN(tst_HostLookup)
#include "tst_hostlookup.moc"
