// The locale path itself: a program started under each locale reads that locale's code set, and
// shows the system's error texts in its language, even after the process switched to UTF-8.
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

    for (const char* codeSet : {"GB2312", "GBK", "GB18030", "UTF-8"}) {
        const QString locale = QStringLiteral("zh_CN.%1").arg(QLatin1String(codeSet));
        QTest::addRow("%s", qPrintable(locale))
            << "LC_ALL" << locale << false << QByteArray(codeSet) << kRefusedInChinese;
        QTest::addRow("%s, then switched to UTF-8", qPrintable(locale))
            << "LC_ALL" << locale << true << QByteArray(codeSet) << kRefusedInChinese;
    }
    QTest::newRow("zh_CN.GBK named by LANG") << "LANG"
                                             << "zh_CN.GBK" << true << QByteArray("GBK") << kRefusedInChinese;
    // The plain C locale names ASCII; its texts are read as UTF-8.
    QTest::newRow("C") << "LC_ALL"
                       << "C" << false << QByteArray("UTF-8") << kRefusedInEnglish;
}

void tst_SystemLocale::programReadsTheLocale() {
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(bool, switchToUtf8);
    QFETCH(QByteArray, codeSet);
    QFETCH(QString, refused);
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
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], codeSet);
    QCOMPARE(QString::fromUtf8(lines[1]), refused);
}

QTEST_GUILESS_MAIN(tst_SystemLocale)
#include "tst_systemlocale.moc"
