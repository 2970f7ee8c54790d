#include "ServerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace server {

namespace {

const QColor kOutline(0x20, 0x20, 0x40);

// A transparent square painted by draw, offered unchanged for the normal and the selected state
// (the style would otherwise tint a selected picture).
QIcon Drawn(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(ServerIcons::kSize, ServerIcons::kSize);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

} // namespace

QIcon ServerIcons::DishAerial() {
    return Drawn([](QPainter& painter) {
        painter.setPen(QPen(kOutline, 1.2));
        // Stand and foot.
        painter.drawLine(QPointF(7.5, 9), QPointF(7.5, 14));
        painter.drawLine(QPointF(4, 14.5), QPointF(11, 14.5));
        // The dish, a bowl tipped towards the upper right.
        QPainterPath dish;
        dish.moveTo(1.5, 5);
        dish.quadTo(4, 12.5, 12, 10.5);
        dish.closeSubpath();
        painter.setBrush(QColor(0xd8, 0xd8, 0xe0));
        painter.drawPath(dish);
        // Feed arm and the receiver at its end.
        painter.drawLine(QPointF(6.5, 8), QPointF(11.5, 3.5));
        painter.setBrush(QColor(0xc0, 0x20, 0x20));
        painter.drawEllipse(QPointF(12, 3), 1.6, 1.6);
    });
}

QIcon ServerIcons::Flask() {
    return Drawn([](QPainter& painter) {
        QPainterPath flask;
        flask.moveTo(6, 1.5);
        flask.lineTo(10, 1.5);
        flask.lineTo(10, 6);
        flask.lineTo(14, 14.5);
        flask.lineTo(2, 14.5);
        flask.lineTo(6, 6);
        flask.closeSubpath();
        // The liquid fills the cone below the neck.
        QPainterPath liquid;
        liquid.addRect(0, 9.5, 16, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x30, 0xa0, 0x40));
        painter.drawPath(flask.intersected(liquid));
        painter.setPen(QPen(kOutline, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(flask);
        painter.drawLine(QPointF(5, 1.5), QPointF(11, 1.5));
    });
}

QIcon ServerIcons::Globe() {
    return Drawn([](QPainter& painter) {
        const QRectF ball(1.5, 1.5, 13, 13);
        painter.setPen(QPen(kOutline, 1));
        painter.setBrush(QColor(0x40, 0x80, 0xe0));
        painter.drawEllipse(ball);
        // Meridians and parallels.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0xe0, 0xf0, 0xff), 0.8));
        painter.drawEllipse(QRectF(5, 1.5, 6, 13));
        painter.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        painter.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
        painter.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
    });
}

} // namespace server
