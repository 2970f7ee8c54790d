#include "EntryFactsProbe.h"

#include "TLogBox.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

namespace testsupport {

std::vector<EntryFactsProbe::Band> EntryFactsProbe::Bands(platform::TLogBox* log) {
    log->Flush();
    std::vector<Band> bands;
    const int x = log->viewport()->width() / 2;
    for (int y = 0; y < log->viewport()->height(); ++y) {
        const QString words = log->EntryDescriptionAt(QPoint(x, y));
        if (!bands.empty() && bands.back().words == words)
            ++bands.back().height;
        else
            bands.push_back({words, y, 1});
    }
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
    QHelpEvent event(QEvent::ToolTip, point, view->mapToGlobal(point));
    QCoreApplication::sendEvent(view, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString EntryFactsProbe::DescriptionAt(platform::TLogBox* log, int offset) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(log);
    if (accessible == nullptr || accessible->textInterface() == nullptr)
        return QStringLiteral("(no text interface)");
    accessible->textInterface()->setCursorPosition(offset);
    return accessible->text(QAccessible::Description);
}

QList<bool> EntryFactsProbe::Marked(platform::TLogBox* log, const std::vector<Band>& bands) {
    const QImage image = log->viewport()->grab().toImage();
    const QRgb background = log->palette().color(QPalette::Base).rgb();
    QList<bool> marked;
    for (const Band& band : bands)
        marked.append(image.pixel(image.width() - 3, band.Middle()) != background);
    return marked;
}

} // namespace testsupport
