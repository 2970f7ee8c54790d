/*
 * Reads a log view's entry facts the way a user meets them: tool tips found by sliding a point
 * down the middle of the view, the accessible description at a text offset, and the sender mark
 * seen in grabbed pixels. Bands groups pixel rows by their tool tip, and Marked and MarkSpoils
 * take those bands to sample each row's mark and text. MarkSpoils compares a grab with the mark
 * against one without it, using contrast and ink coverage to judge whether the mark hurts reading.
 */
#include "EntryFactsProbe.h"

#include "TLogBox.h"

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

namespace testsupport {

namespace {

// A colour's relative luminance and two colours' contrast ratio, as the Web's accessibility
// guidelines define them.
double Luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        // Undoes the sRGB gamma of one channel. Values up to 0.04045 lie on the linear part of the
        // curve, and higher ones follow the power law; 255 maps to 1.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Weights the linear channels by their share of perceived brightness, so white gives 1 and
    // black gives 0.
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double Contrast(QRgb one, QRgb other) {
    const double first = Luminance(one), second = Luminance(other);
    // The ratio runs from 1 for equal colours up to 21 for black on white, since (1 + 0.05) / (0 +
    // 0.05) is 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The pixel of the band that stands out most from the background: the text's full ink.
std::optional<QRgb> InkOf(const QImage& image, const EntryFactsProbe::Band& band, QRgb background) {
    std::optional<QRgb> ink;
    // Starting at 1 means that a band whose pixels all equal the background yields no ink.
    double strongest = 1;
    for (int y = band.top; y < band.top + band.height; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const double contrast = Contrast(image.pixel(x, y), background); contrast > strongest) {
                strongest = contrast;
                ink = image.pixel(x, y);
            }
    return ink;
}

// How much of a pixel the ink covers, 0 to 1, on a background: where it lies between the two by
// the mean of its channels, as text is blended.
double Coverage(QRgb pixel, QRgb background, QRgb ink) {
    const auto mean = [](QRgb colour) { return (qRed(colour) + qGreen(colour) + qBlue(colour)) / 3.0; };
    // The background gives 0 and the ink gives 1; a pixel whose channel mean lies halfway between
    // theirs gives 0.5.
    return (mean(background) - mean(pixel)) / (mean(background) - mean(ink));
}

// A pixel the glyph covers at least this much is glyph; the mark may change its coverage by as much
// as the blend's rounding and hinting allow, no more.
constexpr double kGlyphCoverage = 0.5;
constexpr double kCoverageSlack = 0.2;

QString Hex(QRgb colour) {
    return QColor(colour).name();
}

} // namespace

std::vector<EntryFactsProbe::Band> EntryFactsProbe::Bands(platform::TLogBox* log) {
    log->Flush();
    std::vector<Band> bands;
    // A single column, the middle one, stands for the whole row.
    const int x = log->viewport()->width() / 2;
    for (int y = 0; y < log->viewport()->height(); ++y) {
        const QString words = log->EntryDescriptionAt(QPoint(x, y));
        // Adjacent rows with the same description extend the current band. For example, rows 0 to
        // 14 of one entry and rows 15 to 29 of the next give two bands of height 15.
        if (!bands.empty() && bands.back().words == words)
            ++bands.back().height;
        else
            bands.push_back({words, y, 1});
    }
    // Only a trailing empty band is dropped; empty bands above or between the others stay.
    if (!bands.empty() && bands.back().words.isEmpty())
        bands.pop_back();
    return bands;
}

QStringList EntryFactsProbe::Words(const std::vector<Band>& bands) {
    QStringList words;
    for (const Band& band : bands)
        words.append(band.words);
    return words;
}

QString EntryFactsProbe::Shown(platform::TLogBox* log, const QPoint& point) {
    QWidget* view = log->viewport();
    // A synthetic ToolTip help event at the point, with the matching global position, makes the
    // view handle a tool tip request as if the pointer rested there.
    QHelpEvent event(QEvent::ToolTip, point, view->mapToGlobal(point));
    QCoreApplication::sendEvent(view, &event);
    // The tool tip text is read back only when a tool tip is visible; otherwise the result is
    // empty.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString EntryFactsProbe::DescriptionAt(platform::TLogBox* log, int offset) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(log);
    if (accessible == nullptr || accessible->textInterface() == nullptr)
        return QStringLiteral("(no text interface)");
    // Setting the caret of the text interface first selects which entry the Description text is
    // about.
    accessible->textInterface()->setCursorPosition(offset);
    return accessible->text(QAccessible::Description);
}

QList<bool> EntryFactsProbe::Marked(platform::TLogBox* log, const std::vector<Band>& bands) {
    // Grabs the rendered viewport, so the check sees the pixels that were drawn.
    const QImage image = log->viewport()->grab().toImage();
    const QRgb background = log->palette().color(QPalette::Base).rgb();
    QList<bool> marked;
    for (const Band& band : bands)
        marked.append(image.pixel(image.width() - 3, band.Middle()) != background);
    return marked;
}

QStringList EntryFactsProbe::MarkSpoils(platform::TLogBox* log, const QString& sender,
                                        const std::vector<Band>& bands) {
    const QImage marked = log->viewport()->grab().toImage();
    // Clearing the mark and grabbing again gives the same rows unmarked. The sender is marked
    // again right after, so the log is left marked as before.
    log->MarkSender({});
    const QImage plain = log->viewport()->grab().toImage();
    log->MarkSender(sender);
    const QRgb background = log->palette().color(QPalette::Base).rgb();
    QStringList spoils;
    for (std::size_t index = 0; index < bands.size(); ++index) {
        const Band& band = bands[index];
        const QRgb mark = marked.pixel(marked.width() - 3, band.Middle());
        const std::optional<QRgb> ink = InkOf(plain, band, background);
        // A band with no mark or with no ink has nothing to compare, so it is skipped.
        if (mark == background || !ink)
            continue;
        const QString where = QStringLiteral("band %1 (%2): ").arg(index).arg(band.words);
        // Compares the strongest ink of the plain rows with the mark's colour taken at the band's
        // middle row.
        if (const double contrast = Contrast(*ink, mark); contrast < kReadableContrast)
            spoils.append(where + QStringLiteral("ink %1 on the mark %2 has a contrast of %3:1")
                                      .arg(Hex(*ink), Hex(mark))
                                      .arg(contrast, 0, 'f', 2));
        int inked = 0, changed = 0;
        for (int y = band.top; y < band.top + band.height; ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const double covered = Coverage(plain.pixel(x, y), background, *ink);
                // Only pixels that the glyph covers at least half in the plain grab are checked.
                if (covered < kGlyphCoverage)
                    continue;
                ++inked;
                // Each glyph pixel's coverage is measured again in the marked grab, with the
                // mark's colour as the background. A shift of more than 0.2, such as 0.9 plain
                // against 0.6 marked, counts as changed.
                changed += std::abs(Coverage(marked.pixel(x, y), mark, *ink) - covered) > kCoverageSlack;
            }
        // One report line per band gives how many of its inked pixels the mark changed.
        if (changed > 0)
            spoils.append(
                where + QStringLiteral("the mark changed %1 of the %2 glyph pixels").arg(changed).arg(inked));
    }
    return spoils;
}

} // namespace testsupport
