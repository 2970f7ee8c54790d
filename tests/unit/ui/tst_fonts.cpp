// The font names the windows ask for and this system lacks: laid out in them, text is drawn in the
// same faces as through the substitutes alone, Chinese in a CJK face, and no name costs a fallback
// search over every installed face. The searches are counted at fontconfig's own entry point,
// which this program takes over from the library.

#include "ControlStyle.h"
#include "FamilyAlias.h"
#include "TApplication.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace {

// The family each full sort fontconfig was asked for was for: the first of the pattern's names, as
// fontconfig's own substitutions append theirs (the generic family and its preferred faces).
QStringList& SortedFamilies() {
    static QStringList sorts;
    return sorts;
}

int SortsFor(const QString& family) {
    return int(SortedFamilies().count(family));
}

// A face's family as its own name table gives it (name 1, in the Windows or the Macintosh
// encoding), not as the toolkit labels the request that loaded it.
QString FamilyInNameTable(const QRawFont& face) {
    const QByteArray table = face.fontTable("name");
    const auto number = [&](qsizetype at) {
        return at + 2 <= table.size() ? (uchar(table[at]) << 8) | uchar(table[at + 1]) : -1;
    };
    const int strings = number(4);
    for (int record = 6, end = 6 + 12 * number(2); record < end; record += 12) {
        const int platform = number(record);
        if (number(record + 6) != 1 || (platform != 1 && platform != 3))
            continue;
        const QByteArray text = table.mid(strings + number(record + 10), number(record + 8));
        if (platform == 1)
            return QString::fromLatin1(text);
        QString family;
        for (qsizetype at = 0; at + 1 < text.size(); at += 2)
            family.append(QChar(char16_t((uchar(text[at]) << 8) | uchar(text[at + 1]))));
        return family;
    }
    return QString();
}

// The faces a text is drawn in, each once, in name order.
QStringList FacesDrawing(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces.append(FamilyInNameTable(run.rawFont()));
    faces.sort();
    faces.removeDuplicates();
    return faces;
}

} // namespace

// Takes fontconfig's full sort over from the library for the whole program, to count each call and
// the names it was for, then hands it on.
extern "C" FcFontSet* FcFontSort(FcConfig* config, FcPattern* pattern, FcBool trim, FcCharSet** charsets,
                                 FcResult* result) {
    using Sort = FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
    static const auto sort = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSort"));
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        SortedFamilies().append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
    return sort(config, pattern, trim, charsets, result);
}

class tst_Fonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void missingNameIsDrawnWithoutSearch_data();
    void missingNameIsDrawnWithoutSearch();
    void installedNameKeepsItsFace_data();
    void installedNameKeepsItsFace();
};

// The faces are those the substitutes alone gave on this system's font set (the build's fonts:
// DejaVu and the AR PL faces).
void tst_Fonts::missingNameIsDrawnWithoutSearch_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("faces");

    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString ming = QStringLiteral("AR PL UMing CN");
    QTest::newRow("window font") << "MS Sans Serif" << false << QStringList{ming, sans};
    QTest::newRow("dialog button, bold") << "Tahoma" << true << QStringList{ming, sans};
    QTest::newRow("entry") << "Courier" << false << QStringList{ming, "DejaVu Sans Mono"};
    QTest::newRow("captions") << "华文行楷" << false << QStringList{kai};
    QTest::newRow("log and entries") << "宋体" << false << QStringList{ming};
    QTest::newRow("client tool buttons") << "Italic" << false << QStringList{kai, serif};
    QTest::newRow("server tool bar") << "ItalicC" << false << QStringList{kai, serif};
}

void tst_Fonts::missingNameIsDrawnWithoutSearch() {
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(QStringList, faces);

    const QFont font = platform::FontOf(family, 10, bold);
    QCOMPARE(FacesDrawing(font, QStringLiteral("Port 端口")), faces);
    QCOMPARE(SortsFor(family), 0);
}

// A face that carries the name is drawn, whatever it was given as substitutes.
void tst_Fonts::installedNameKeepsItsFace_data() {
    QTest::addColumn<QString>("family");

    QTest::newRow("as installed") << "DejaVu Serif";
    QTest::newRow("in other letter case") << "dejavu serif";
}

void tst_Fonts::installedNameKeepsItsFace() {
    QFETCH(QString, family);

    const bool aliased = platform::AliasMissingFamily(family, {QStringLiteral("AR PL UKai CN")});
    QCOMPARE(FacesDrawing(QFont(family, 10), QStringLiteral("Port")),
             QStringList(QStringLiteral("DejaVu Serif")));
    QVERIFY(!aliased);
}

QTEST_MAIN(tst_Fonts)
#include "tst_fonts.moc"
