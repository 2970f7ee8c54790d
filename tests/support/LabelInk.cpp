/*
 * Grabs a label at its own size, then again 40 pixels wider and taller. It checks that the
 * top-left part of the larger picture matches the first one, and that nothing is drawn outside the
 * original bounds.
 */
#include "LabelInk.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace testsupport {

namespace {

constexpr int kRoom = 40;

QImage Drawn(QLabel& label) {
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel of roomy, outside the label's own rect, that differs from the background.
QString InkOutside(const QImage& roomy, const QSize& size) {
    // The bottom-right pixel lies deep in the added margin, so it stands for the background
    // colour.
    const QRgb background = roomy.pixel(roomy.width() - 1, roomy.height() - 1);
    for (int y = 0; y < roomy.height(); ++y) {
        for (int x = 0; x < roomy.width(); ++x) {
            // Only the L-shaped margin to the right of and below the original rect is searched;
            // ink inside the rect is expected.
            if ((x >= size.width() || y >= size.height()) && roomy.pixel(x, y) != background)
                return QStringLiteral("ink at (%1, %2) outside its %3 x %4 bounds")
                    .arg(x)
                    .arg(y)
                    .arg(size.width())
                    .arg(size.height());
        }
    }
    return {};
}

} // namespace

QString LabelDrawingProblem(QLabel& label) {
    const QSize size = label.size();
    const QImage own = Drawn(label);
    label.resize(size + QSize(kRoom, kRoom));
    const QImage roomy = Drawn(label);
    // Puts the label back at its original size before any result is returned.
    label.resize(size);
    if (roomy.copy(QRect(QPoint(0, 0), size)) != own)
        return QStringLiteral("the text moves when the label has more room");
    return InkOutside(roomy, size);
}

} // namespace testsupport
