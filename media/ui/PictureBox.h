#pragma once

// The picture area of the image and GIF editors: shows one picture
// stretched to the area, at its own size from the top left, or at its own
// size in the middle.

#include <QFrame>
#include <QImage>

namespace lumivex {

class PictureBox : public QFrame {
    Q_OBJECT
public:
    enum class Fit { Stretch, TopLeft, Centre };

    explicit PictureBox(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }
    // Where the picture is drawn inside the frame.
    QRect pictureRect() const;
    QSize sizeHint() const override { return {420, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    Fit m_fit = Fit::Stretch;
};

}  // namespace lumivex
