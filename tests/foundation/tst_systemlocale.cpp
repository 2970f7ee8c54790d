// The locale path itself: a program started under each locale reads that locale's code set, reads
// a peer's text in it as the C library does, and shows the system's error texts in its language,
// even after the process switched to UTF-8.
// The program is LocaleReport.cpp, started with a clean locale environment.

#include <QProcess>
#include <QTest>

namespace {

const QString kRefusedInChinese = QStringLiteral("Windows socket error: 拒绝连接 (111), on API 'connect'");
const QString kRefusedInEnglish =
    QStringLiteral("Windows socket error: Connection refused (111), on API 'connect'");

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
        QTest::addRow("%s", qPrintable(locale))
            << "LC_ALL" << locale << false << QByteArray(codeSets[row]) << kRefusedInChinese << received[row];
        QTest::addRow("%s, then switched to UTF-8", qPrintable(locale))
            << "LC_ALL" << locale << true << QByteArray(codeSets[row]) << kRefusedInChinese << received[row];
    }
    QTest::newRow("zh_CN.GBK named by LANG")
        << "LANG"
        << "zh_CN.GBK" << true << QByteArray("GBK") << kRefusedInChinese << received[1];
    // The plain C locale names ASCII; its texts are read as UTF-8.
    QTest::newRow("C") << "LC_ALL"
                       << "C" << false << QByteArray("UTF-8") << kRefusedInEnglish << received[3];
}

void tst_SystemLocale::programReadsTheLocale() {
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(bool, switchToUtf8);
    QFETCH(QByteArray, codeSet);
    QFETCH(QString, refused);
    QFETCH(QString, received);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") ||
            name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    environment.insert(variable, locale);
    QProcess report;
    report.setProcessEnvironment(environment);

    report.start(QStringLiteral(LOCALE_REPORT_PATH),
                 switchToUtf8 ? QStringList{QStringLiteral("--switch-to-utf8")} : QStringList{});

    QVERIFY2(report.waitForFinished(30000), qPrintable(report.errorString()));
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 0);
    const QList<QByteArray> lines = report.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], codeSet);
    QCOMPARE(QString::fromUtf8(lines[1]), refused);
    QCOMPARE(QString::fromUtf8(lines[2]), received);
}

QTEST_GUILESS_MAIN(tst_SystemLocale)
#include "tst_systemlocale.moc"
