/*
 * A framed picture area that stores one image and a fit mode: setImage and setFit only store and
 * request a repaint, and paintEvent asks pictureRect where to draw, so the placement rule lives in
 * one method. The contents are first filled with the palette's dark colour, which shows wherever
 * the picture does not cover the area.
 */
#include "media/ui/PictureBox.h"

#include <QPainter>

namespace lumivex {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(64, 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureBox::setImage(const QImage& image) {
    m_image = image;
    update();
}

void PictureBox::setFit(Fit fit) {
    m_fit = fit;
    update();
}

// With Centre, a 100×50 picture in a 300×200 area starting at (0,0) gets its centre (49,24) moved
// onto the area's centre (149,99), so it is drawn from (100,75).
QRect PictureBox::pictureRect() const {
    const QRect area = contentsRect();
    if (m_image.isNull()) {
        return {};
    }
    switch (m_fit) {
    case Fit::Stretch:
        return area;
    case Fit::TopLeft:
        return QRect(area.topLeft(), m_image.size());
    case Fit::Centre:
        break;
    }
    QRect r(QPoint(), m_image.size());
    r.moveCenter(area.center());
    return r;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setClipRect(contentsRect());
    p.fillRect(contentsRect(), palette().color(QPalette::Dark));
    if (!m_image.isNull()) {
        // Smoothing matters only when the picture is scaled; at its own size its pixels are copied
        // one to one.
        p.setRenderHint(QPainter::SmoothPixmapTransform, m_fit == Fit::Stretch);
        p.drawImage(pictureRect(), m_image);
    }
}

}  // namespace lumivex
