// The toolkit's own texts, the standard context menus of the send boxes and entries and the
// standard buttons, in the user's language: a program started under each locale starts as the
// programs do and reports them (ToolkitTexts.cpp). The Chinese texts are those of Debian's
// translations of the toolkit.

#include "LocaleEnvironment.h"

#include <QProcess>
#include <QTest>

namespace {

QStringList MenusAndButtons(const QStringList& menu, const QStringList& buttons) {
    QStringList lines;
    for (const char* owner : {"box", "entry"}) {
        for (const QString& text : menu)
            lines << QStringLiteral("%1: %2").arg(QLatin1String(owner), text);
    }
    for (const QString& text : buttons)
        lines << QStringLiteral("button: ") + text;
    return lines;
}

const QStringList kChinese = MenusAndButtons(
    {"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}, {"确定", "取消"});
const QStringList kEnglish =
    MenusAndButtons({"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}, {"OK", "Cancel"});

} // namespace

class tst_ToolkitTexts : public QObject {
    Q_OBJECT

private slots:
    void textsFollowTheLocale_data();
    void textsFollowTheLocale();
};

void tst_ToolkitTexts::textsFollowTheLocale_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");

    for (const char* codeSet : {"UTF-8", "GB2312", "GBK", "GB18030"}) {
        const QString locale = QStringLiteral("zh_CN.%1").arg(QLatin1String(codeSet));
        QTest::addRow("%s", qPrintable(locale)) << "LC_ALL" << locale << kChinese;
    }
    QTest::newRow("zh_CN.UTF-8 named by LANG") << "LANG"
                                               << "zh_CN.UTF-8" << kChinese;
    QTest::newRow("C") << "LC_ALL"
                       << "C" << kEnglish;
    QTest::newRow("C.UTF-8") << "LC_ALL"
                             << "C.UTF-8" << kEnglish;
}

void tst_ToolkitTexts::textsFollowTheLocale() {
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QProcess report;
    report.setProcessEnvironment(EnvironmentWithLocale(variable, locale));
    report.start(QStringLiteral(TOOLKIT_TEXTS_PATH));

    QVERIFY2(report.waitForFinished(30000), qPrintable(report.errorString()));
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 0);
    const QString output = QString::fromUtf8(report.readAllStandardOutput());
    QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), texts);
}

QTEST_GUILESS_MAIN(tst_ToolkitTexts)
#include "tst_toolkittexts.moc"
