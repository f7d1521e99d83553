/*
 * Builds the tree's mark for a program's schedule. Without a schedule the mark is empty: a null
 * icon and no tooltip. With one, it is a shared clock icon plus the schedule described as text.
 */
#include "app/ScheduleMarks.h"
#include "words/ScheduleTexts.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace lumivex {

namespace {

QIcon clockIcon() {
    // The clock is painted once, on the first call, and every later call returns the same QIcon.
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 90, 170), 1.5));
        p.setBrush(QColor(220, 236, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        return QIcon(pixmap);
    }();
    return icon;
}

}  // namespace

ScheduleMark scheduleMark(const std::optional<Schedule>& schedule) {
    if (!schedule) {
        return {};
    }
    return {clockIcon(), describeSchedule(*schedule)};
}

}  // namespace lumivex
