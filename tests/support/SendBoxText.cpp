/*
 * Helpers for send-box tests. PasteInto goes through the system clipboard and a Ctrl+V key press.
 * AddAsTypedRows fills a QTest data table with pasted text and the bytes expected on the wire for
 * each code set. Three generators make text of an exact length, and ShownRows reads the laid-out
 * lines back from a box.
 */
#include "SendBoxText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace testsupport {

void PasteInto(QWidget* box, const QString& text) {
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Each row must give the three columns in the order they are declared: codec, pasted and wire.
void AddAsTypedRows() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("wire");

    // The bytes as `iconv -t <code set>` writes them, in hexadecimal.
    const auto bytes = [](const char* hex) { return QByteArray::fromHex(hex); };
    // The same text is reused across code sets, so the rows differ only in encoding.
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
    // CR LF acts as a single break, so the expected line is only the text after it.
    QTest::newRow("CR LF ends a line")
        << QByteArray("GB2312") << QStringLiteral("one\r\ntwo") << QByteArray("two");
}

// Appends numbered words until the text is long enough, then cuts it, so the last word may be
// split. For example, length 10 builds "word0 word1 " and returns "word0 word". The i % 97 keeps
// numbers to at most two digits.
QString Words(qsizetype length) {
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97);
    return text.left(length);
}

QString Letters(qsizetype length) {
    QString text(length, u'x');
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(char16_t(u'a' + i % 26));
    return text;
}

QString Chinese(qsizetype length) {
    QString text(length, u'中');
    // The initial fill is overwritten. Characters cycle through 3000 code points from U+4E00, so
    // none repeats within 3000 characters.
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(char16_t(0x4E00 + i % 3000));
    return text;
}

QStringList ShownRows(QPlainTextEdit* box) {
    QStringList rows;
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out, as scrolling to it would
        // lineCount is meaningful only after the layout step above. Each row's text is cut from
        // the block by the line's start and length, so a row keeps the blank it broke at.
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine row = block.layout()->lineAt(i);
            rows.append(block.text().mid(row.textStart(), row.textLength()));
        }
    }
    return rows;
}

} // namespace testsupport
