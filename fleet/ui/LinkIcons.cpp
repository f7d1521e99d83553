#include "fleet/ui/LinkIcons.h"

#include <QPainter>
#include <QPixmap>

namespace lumivex {

QIcon linkStateIcon(LinkState state) {
    // A dot: grey nothing known, green the card answered, red it did not; a
    // transfer's result adds a tick or a cross to the dot.
    QColor colour = QColor(150, 150, 150);
    switch (state) {
    case LinkState::Unknown:
        break;
    case LinkState::Reachable:
    case LinkState::TransferOk:
        colour = QColor(40, 160, 60);
        break;
    case LinkState::Unreachable:
    case LinkState::TransferFailed:
        colour = QColor(210, 40, 40);
        break;
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(130));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.setPen(QPen(Qt::white, 2));
    if (state == LinkState::TransferOk) {
        p.drawPolyline(QPolygonF{QPointF(5, 8), QPointF(7, 10.5), QPointF(11, 5.5)});
    } else if (state == LinkState::TransferFailed) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else if (state == LinkState::Unknown) {
        p.drawPoint(QPointF(8, 8));
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace lumivex
