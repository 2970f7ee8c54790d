#include "SendBoxText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

namespace testsupport {

void PasteInto(QWidget* box, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void AddAsTypedRows() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("wire");

    // The bytes as `iconv -t <code set>` writes them, in hexadecimal.
    const auto bytes = [](const char* hex) { return QByteArray::fromHex(hex); };
    const QString nbsp = QStringLiteral("a\u00A0b");
    QTest::newRow("no-break space, UTF-8") << QByteArray("UTF-8") << nbsp << bytes("61 c2a0 62");
    QTest::newRow("no-break space, GB18030") << QByteArray("GB18030") << nbsp << bytes("61 81308432 62");
    // GB2312 lacks it: it goes in GB18030, as every character the locale's set lacks.
    QTest::newRow("no-break space, GB2312") << QByteArray("GB2312") << nbsp << bytes("61 81308432 62");
    QTest::newRow("no-break spaces among Chinese, GB2312")
        << QByteArray("GB2312") << QStringLiteral("你\u00A0\u00A0好") << bytes("c4e3 81308432 81308432 bac3");
    QTest::newRow("zero-width no-break space, UTF-8")
        << QByteArray("UTF-8") << QStringLiteral("a\uFEFFb") << bytes("61 efbbbf 62");
    QTest::newRow("zero-width no-break space, GB18030")
        << QByteArray("GB18030") << QStringLiteral("a\uFEFFb") << bytes("61 84319533 62");
    QTest::newRow("narrow no-break space, UTF-8")
        << QByteArray("UTF-8") << QStringLiteral("a\u202Fb") << bytes("61 e280af 62");
    QTest::newRow("ideographic space, GB2312")
        << QByteArray("GB2312") << QStringLiteral("a\u3000b") << bytes("61 a1a1 62");
    // The box shows these as line breaks, and a line never holds one: the text after it is the line.
    QTest::newRow("line separator ends a line")
        << QByteArray("UTF-8") << QStringLiteral("one\u2028two") << QByteArray("two");
    QTest::newRow("paragraph separator ends a line")
        << QByteArray("UTF-8") << QStringLiteral("one\u2029two") << QByteArray("two");
    QTest::newRow("CR LF ends a line")
        << QByteArray("GB2312") << QStringLiteral("one\r\ntwo") << QByteArray("two");
}

} // namespace testsupport
