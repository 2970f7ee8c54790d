#include "GlyphWarmer.h"

#include <QFontMetricsF>
#include <QList>

namespace platform {

namespace {

// Every code point, so that a lookup needs no hashing.
constexpr std::size_t kCodePoints = 0x110000;

} // namespace

bool GlyphWarmer::Measure(const QFont& font, QStringView text, const QDeadlineTimer& deadline) {
    if (font != font_ || measured_.empty())
        Forget(font);
    const QFontMetricsF metrics(font_);
    const QList<uint> codes = text.toUcs4();
    QString run;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (IsMeasured(c))
            continue;
        measured_[c] = true;
        run += QStringView(QChar::fromUcs4(c));
        if (run.size() < kRunChars)
            continue;
        metrics.horizontalAdvance(run);
        run.clear();
        if (deadline.hasExpired())
            return i + 1 == codes.size();
    }
    metrics.horizontalAdvance(run);
    return true;
}

// Glyphs belong to a font: another font measures them again.
void GlyphWarmer::Forget(const QFont& font) {
    font_ = font;
    measured_.assign(kCodePoints, false);
}

} // namespace platform
