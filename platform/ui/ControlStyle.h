#pragma once

#include <QFont>

class QColor;
class QFrame;
class QString;
class QWidget;

namespace platform {

// A control's font as the windows name it: family, size in points, weight.
QFont FontOf(const QString& family, int points, bool bold = false);

// A control's text colour (captions, labels, entries and button texts alike).
void SetTextColor(QWidget* widget, const QColor& color);

// A panel: a plain area with a raised frame and no caption.
QFrame* NewRaisedPanel(QWidget* parent);

} // namespace platform
