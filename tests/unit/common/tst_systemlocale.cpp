// The locale path itself: a program started under each locale reads that locale's code set, reads
// a peer's text in it as the C library does, and shows the system's error texts in its language,
// even after the process switched to UTF-8. A locale named but not installed still gives its code
// set; one the programs cannot convert is told at start-up. Under each, a UTF-8 peer and a code
// page 936 peer each have their text read and a reply written in their own code set, the bytes as
// the C library's iconv writes them.
// The program is LocaleReport.cpp, started with a clean locale environment.

#include "Iconv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kRefusedInChinese = QStringLiteral("Windows socket error: 拒绝连接 (111), on API 'connect'");
const QString kRefusedInEnglish =
    QStringLiteral("Windows socket error: Connection refused (111), on API 'connect'");

// What the two peers write, and the reply the programs send each of them.
const QString kDesktopText = QStringLiteral("我用UTF-8：你好");
const QString kWindowsText = QStringLiteral("欢迎各位同事");
const QString kReply = QStringLiteral("收到，谢谢");

// A locale directory that holds no locale: a locale named under it is not installed.
const QTemporaryDir& NoLocales() {
    static const QTemporaryDir empty;
    return empty;
}

// The leak checker's exception for the C library's newlocale, which keeps the LOCPATH list it
// split (with argz_add_sep) when no locale is found there: 38 bytes, once per process, not the
// programs' own. The C library keeps no frame pointers, so the split is all the stack shows.
QString LocalePathLeakSuppressions() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("newlocale.supp"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("leak:__argz_add_sep\n");
    return path;
}

} // namespace

class tst_SystemLocale : public QObject {
    Q_OBJECT

private slots:
    void programReadsTheLocale_data();
    void programReadsTheLocale();
};

void tst_SystemLocale::programReadsTheLocale_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("switchToUtf8");
    QTest::addColumn<QByteArray>("codeSet");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QByteArray>("national"); // the code set a code page 936 peer's text settles
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("locales"); // LOCPATH, where not the system's

    // FE 51 A6 D9 A1 A4 80 as iconv reads them in each code set: GB18030's 2022 two-byte codes in
    // all three GB locales; A1 A4 as GB2312's own symbol; 0x80 as code page 936's euro sign under
    // GB2312 and GBK (iconv's GB2312 has none); under UTF-8, bytes that begin no character.
    const QString gb2022 = QString::fromUcs4(U"\U00020087\uFE10");
    const QString received[] = {gb2022 + QStringLiteral("\u30FB€"), gb2022 + QStringLiteral("\u00B7€"),
                                gb2022 + QStringLiteral("\u00B7\uFFFD"),
                                QStringLiteral("\uFFFDQ\uFFFD\u0661\uFFFD\uFFFD")};
    const char* const codeSets[] = {"GB2312", "GBK", "GB18030", "UTF-8"};
    for (std::size_t row = 0; row < std::size(codeSets); ++row) {
        const QString locale = QStringLiteral("zh_CN.%1").arg(QLatin1String(codeSets[row]));
        const QByteArray codeSet(codeSets[row]);
        const QByteArray national = codeSet == "UTF-8" ? QByteArray("GB18030") : codeSet;
        QTest::addRow("%s", qPrintable(locale)) << "LC_ALL" << locale << false << codeSet << kRefusedInChinese
                                                << received[row] << national << QString() << QString();
        QTest::addRow("%s, then switched to UTF-8", qPrintable(locale))
            << "LC_ALL" << locale << true << codeSet << kRefusedInChinese << received[row] << national
            << QString() << QString();
    }
    QTest::newRow("zh_CN.GBK named by LANG") << "LANG"
                                             << "zh_CN.GBK" << true << QByteArray("GBK") << kRefusedInChinese
                                             << received[1] << QByteArray("GBK") << QString() << QString();
    // The plain C locale names ASCII; its texts are read as UTF-8.
    QTest::newRow("C") << "LC_ALL"
                       << "C" << false << QByteArray("UTF-8") << kRefusedInEnglish << received[3]
                       << QByteArray("GB18030") << QString() << QString();
    // Not installed: the programs convert texts themselves, so the code set still holds; the
    // system's texts are its untranslated ones.
    QTest::newRow("zh_CN.GBK not installed")
        << "LC_ALL"
        << "zh_CN.GBK" << false << QByteArray("GBK") << kRefusedInEnglish << received[1] << QByteArray("GBK")
        << QString() << NoLocales().path();
    QTest::newRow("zh_TW.gb18030 not installed, named by LANG")
        << "LANG"
        << "zh_TW.gb18030" << false << QByteArray("GB18030") << kRefusedInEnglish << received[2]
        << QByteArray("GB18030") << QString() << NoLocales().path();
    QTest::newRow("a code set nobody converts")
        << "LC_ALL"
        << "zh_CN.FOO" << false << QByteArray("UTF-8") << kRefusedInEnglish << received[3]
        << QByteArray("GB18030")
        << QStringLiteral("环境变量 LC_ALL=zh_CN.FOO 所指的编码“FOO”本程序无法识别。\\n"
                          "文字将按 UTF-8 收发；对方发来 GBK 或 GB18030 文字时，改按对方的编码收发。")
        << QString();
}

void tst_SystemLocale::programReadsTheLocale() {
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(bool, switchToUtf8);
    QFETCH(QByteArray, codeSet);
    QFETCH(QString, refused);
    QFETCH(QString, received);
    QFETCH(QByteArray, national);
    QFETCH(QString, problem);
    QFETCH(QString, locales);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") ||
            name == QLatin1String("LANGUAGE") || name == QLatin1String("LOCPATH"))
            environment.remove(name);
    }
    environment.insert(variable, locale);
    if (!locales.isEmpty()) {
        environment.insert(QStringLiteral("LOCPATH"), locales);
        const QString checks = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"), (checks.isEmpty() ? QString() : checks + u':') +
                                                               QStringLiteral("suppressions=") +
                                                               LocalePathLeakSuppressions());
    }
    QStringList arguments{QString::fromLatin1(testsupport::IconvBytes("UTF-8", kDesktopText).toHex()),
                          QString::fromLatin1(testsupport::IconvBytes("CP936", kWindowsText).toHex())};
    if (switchToUtf8)
        arguments.prepend(QStringLiteral("--switch-to-utf8"));
    QProcess report;
    report.setProcessEnvironment(environment);

    report.start(QStringLiteral(LOCALE_REPORT_PATH), arguments);

    QVERIFY2(report.waitForFinished(30000), qPrintable(report.errorString()));
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 0);
    const QList<QByteArray> lines = report.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], codeSet);
    QCOMPARE(QString::fromUtf8(lines[1]), refused);
    QCOMPARE(QString::fromUtf8(lines[2]), received);
    QCOMPARE(QString::fromUtf8(lines[3]), problem);
    const auto peerLine = [](const QString& text, const QByteArray& peerCodeSet) {
        return text + QStringLiteral("\t%1\t1\t").arg(QString::fromLatin1(peerCodeSet)) +
               QString::fromLatin1(testsupport::IconvBytes(peerCodeSet.constData(), kReply).toHex());
    };
    QCOMPARE(QString::fromUtf8(lines[4]), peerLine(kDesktopText, "UTF-8"));
    QCOMPARE(QString::fromUtf8(lines[5]), peerLine(kWindowsText, national));
}

QTEST_GUILESS_MAIN(tst_SystemLocale)
#include "tst_systemlocale.moc"
