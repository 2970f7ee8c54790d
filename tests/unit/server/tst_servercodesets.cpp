// Clients that speak different code sets on one server, as a UTF-8 desktop and Windows colleagues
// in code page 936 do: each client's text reads in its own code set, its list entry names that
// code set, and "SendMeg" reaches each client in its own. Every peer's bytes, and every byte the
// server should send, come from the C library's iconv.
#include "ServerWindows.h"

#include "Iconv.h"
#include "TApplication.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "WireText.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

using testsupport::IconvBytes;
using testsupport::PosixPeer;
using testsupport::ServerWindows;

namespace {

QString ToolTipOf(const ServerWindows& windows, int client) {
    return windows.Form1.RootNode->child(client)->toolTip(0);
}

void Verify(bool condition, const QString& what) {
    QVERIFY2(condition, qPrintable(what));
}

} // namespace

class tst_ServerCodeSets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }
    void cleanup() { common::WireText::SetCodecName({}); }

    void eachClientInItsOwnCodeSet_data();
    void eachClientInItsOwnCodeSet();
    void longLineCutInEachCodeSet();
};

void tst_ServerCodeSets::eachClientInItsOwnCodeSet_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("national"); // what a code page 936 client is taken to speak

    QTest::newRow("UTF-8 locale") << QByteArray("UTF-8") << QByteArray("GB18030");
    QTest::newRow("GB18030 locale") << QByteArray("GB18030") << QByteArray("GB18030");
    QTest::newRow("GBK locale") << QByteArray("GBK") << QByteArray("GBK");
    QTest::newRow("GB2312 locale") << QByteArray("GB2312") << QByteArray("GB2312");
}

// A UTF-8 client, a code page 936 client and one that never speaks, on one server at once.
void tst_ServerCodeSets::eachClientInItsOwnCodeSet() {
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, national);
    common::WireText::SetCodecName(locale);
    ServerWindows windows;
    windows.Listen();
    PosixPeer desktop = windows.ConnectClient();
    PosixPeer windowsPeer = windows.ConnectClient();
    PosixPeer silent = windows.ConnectClient();
    const QString undecided =
        QStringLiteral(" · 编码：%1（本机编码，尚未确定）").arg(QString::fromLatin1(locale));
    for (int client = 0; client < 3; ++client)
        Verify(ToolTipOf(windows, client).endsWith(undecided), ToolTipOf(windows, client));

    QVERIFY(desktop.Send(IconvBytes("UTF-8", QStringLiteral("我用UTF-8：你好"))));
    QTRY_COMPARE(windows.Form1.Memo1->Text(), QStringLiteral("收到信息：我用UTF-8：你好\n"));
    QVERIFY(windowsPeer.Send(IconvBytes("CP936", QStringLiteral("我用GBK：欢迎各位同事"))));
    QTRY_COMPARE(windows.Form1.Memo1->Text(),
                 QStringLiteral("收到信息：我用UTF-8：你好\n收到信息：我用GBK：欢迎各位同事\n"));
    Verify(ToolTipOf(windows, 0).endsWith(QStringLiteral(" · 编码：UTF-8")), ToolTipOf(windows, 0));
    Verify(ToolTipOf(windows, 1).endsWith(QStringLiteral(" · 编码：") + QString::fromLatin1(national)),
           ToolTipOf(windows, 1));
    Verify(ToolTipOf(windows, 2).endsWith(undecided), ToolTipOf(windows, 2));

    const QString reply = QStringLiteral("服务器：收到，谢谢");
    windows.Form1.Memo2->setPlainText(reply);
    QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton);

    const QByteArray inUtf8 = IconvBytes("UTF-8", reply);
    const QByteArray inNational = IconvBytes(national.constData(), reply);
    const QByteArray inLocale = IconvBytes(locale.constData(), reply);
    QCOMPARE(desktop.ReceiveAtLeast(inUtf8.size()), inUtf8);
    QCOMPARE(windowsPeer.ReceiveAtLeast(inNational.size()), inNational);
    QCOMPARE(silent.ReceiveAtLeast(inLocale.size()), inLocale);
    QVERIFY(windows.Form1.Memo1->Text().endsWith(QStringLiteral("发送信息：") + reply + u'\n'));
    QVERIFY(windows.boxes.boxes.isEmpty());
}

// A line longer than 4096 bytes is cut in each client's code set: 汉 is three bytes in UTF-8 and
// two in GB18030. The log shows the longest part that went out.
void tst_ServerCodeSets::longLineCutInEachCodeSet() {
    common::WireText::SetCodecName("UTF-8");
    ServerWindows windows;
    windows.Listen();
    PosixPeer desktop = windows.ConnectClient();
    PosixPeer windowsPeer = windows.ConnectClient();
    QVERIFY(desktop.Send(IconvBytes("UTF-8", QStringLiteral("中"))));
    QVERIFY(windowsPeer.Send(IconvBytes("CP936", QStringLiteral("中"))));
    QTRY_COMPARE(windows.Form1.Memo1->Text().count(QStringLiteral("收到信息：中\n")), 2);

    windows.Form1.Memo2->setPlainText(QString(2100, u'汉'));
    QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton);

    const QByteArray inUtf8 = IconvBytes("UTF-8", QString(1365, u'汉'));
    const QByteArray inGb18030 = IconvBytes("GB18030", QString(2048, u'汉'));
    QCOMPARE(inUtf8.size(), 4095);
    QCOMPARE(inGb18030.size(), 4096);
    QCOMPARE(desktop.ReceiveAtLeast(inUtf8.size()), inUtf8);
    QCOMPARE(windowsPeer.ReceiveAtLeast(inGb18030.size()), inGb18030);
    QVERIFY(desktop.ReceiveFor(300).isEmpty()); // waits only to prove that nothing more arrives
    QVERIFY(
        windows.Form1.Memo1->Text().endsWith(QStringLiteral("发送信息：") + QString(2048, u'汉') + u'\n'));
}

QTEST_MAIN(tst_ServerCodeSets)
#include "tst_servercodesets.moc"
