#include "media/Transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivex {

namespace {

struct StyleInfo {
    int style;
    const char* name;
};

// Names as operators of the preview know the effects.
constexpr StyleInfo kStyles[] = {
    {transition::RevealFromLeft, "Reveal from left"},
    {transition::RevealFromRight, "Reveal from right"},
    {transition::RevealOutFromMiddle, "Reveal out from middle"},
    {transition::RevealInFromSides, "Reveal in from sides"},
    {transition::SlideInFromBottom, "Slide in from bottom"},
    {transition::SlideInFromTop, "Slide in from top"},
    {transition::RevealFromTop, "Reveal from top"},
    {transition::RevealFromBottom, "Reveal from bottom"},
    {transition::ExpandInFromTop, "Expand in from top"},
    {transition::RevealFromMiddleHoriz, "Reveal from middle (horiz)"},
    {transition::SlideInFromTopBottom, "Slide in from top / bottom"},
    {transition::PushAndSqueezeLeft, "Push and squeeze left"},
    {transition::PushUp, "Push up"},
    {transition::BlindVertically, "Blind vertically"},
    {transition::BlindHorizontally, "Blind horizontally"},
    {transition::Immediately, "Immediately"},
};

// The pixels of one frame: the old and new pages at the output's size and
// the output, all Format_RGB32 of the same size.
class Canvas {
public:
    Canvas(const QImage& from, const QImage& to, QImage& out) : m_out(out) {
        w = to.width();
        h = to.height();
        m_to = to.format() == QImage::Format_RGB32 ? to : to.convertToFormat(QImage::Format_RGB32);
        if (from.isNull()) {
            m_from = QImage(w, h, QImage::Format_RGB32);
            m_from.fill(Qt::black);
        } else {
            QImage f = from.size() == to.size() ? from
                                                 : from.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            m_from = f.format() == QImage::Format_RGB32 ? f : f.convertToFormat(QImage::Format_RGB32);
        }
        if (m_out.size() != to.size() || m_out.format() != QImage::Format_RGB32) {
            m_out = QImage(w, h, QImage::Format_RGB32);
        }
    }

    int w = 0;
    int h = 0;

    const QRgb* oldRow(int y) const { return reinterpret_cast<const QRgb*>(m_from.constScanLine(y)); }
    const QRgb* newRow(int y) const { return reinterpret_cast<const QRgb*>(m_to.constScanLine(y)); }
    QRgb* outRow(int y) { return reinterpret_cast<QRgb*>(m_out.scanLine(y)); }

    // Row `dy` of the output from row `sy` of a page, whole.
    void row(int dy, const QRgb* src) { std::memcpy(outRow(dy), src, size_t(w) * sizeof(QRgb)); }
    // Columns [x, x + n) of output row `dy` from columns [sx, sx + n) of a page row.
    void span(int dy, int x, const QRgb* src, int sx, int n) {
        if (n > 0) {
            std::memcpy(outRow(dy) + x, src + sx, size_t(n) * sizeof(QRgb));
        }
    }
    void all(bool newPage) {
        for (int y = 0; y < h; ++y) {
            row(y, newPage ? newRow(y) : oldRow(y));
        }
    }

private:
    QImage m_from;
    QImage m_to;
    QImage& m_out;
};

int part(int length, double t) { return std::clamp(int(std::lround(length * t)), 0, length); }

// The new page shows in the columns [x0, x1) of every row, the old one elsewhere.
void columns(Canvas& c, int x0, int x1) {
    for (int y = 0; y < c.h; ++y) {
        c.row(y, c.oldRow(y));
        c.span(y, x0, c.newRow(y), x0, x1 - x0);
    }
}

// The new page shows in the rows [y0, y1), the old one elsewhere.
void rows(Canvas& c, int y0, int y1) {
    for (int y = 0; y < c.h; ++y) {
        c.row(y, y >= y0 && y < y1 ? c.newRow(y) : c.oldRow(y));
    }
}

void draw(int style, Canvas& c, double t) {
    using namespace transition;
    const int W = c.w;
    const int H = c.h;
    switch (style) {
    case RevealFromLeft:
        columns(c, 0, part(W, t));
        return;
    case RevealFromRight:
        columns(c, W - part(W, t), W);
        return;
    case RevealOutFromMiddle: {
        const int n = part(W, t);
        columns(c, (W - n) / 2, (W - n) / 2 + n);
        return;
    }
    case RevealInFromSides: {
        // Both edges move in to the middle.
        const int n = part(W / 2, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, c.oldRow(y));
            c.span(y, 0, c.newRow(y), 0, n);
            c.span(y, W - n, c.newRow(y), W - n, n);
        }
        return;
    }
    case RevealFromTop:
        rows(c, 0, part(H, t));
        return;
    case RevealFromBottom:
        rows(c, H - part(H, t), H);
        return;
    case RevealFromMiddleHoriz: {
        const int m = part(H, t);
        rows(c, (H - m) / 2, (H - m) / 2 + m);
        return;
    }
    case SlideInFromBottom: {
        // The new page moves up over the old one.
        const int top = H - part(H, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, y < top ? c.oldRow(y) : c.newRow(y - top));
        }
        return;
    }
    case SlideInFromTop: {
        const int bottom = part(H, t);  // rows of the new page in view, its lower ones
        for (int y = 0; y < H; ++y) {
            c.row(y, y < bottom ? c.newRow(H - bottom + y) : c.oldRow(y));
        }
        return;
    }
    case SlideInFromTopBottom: {
        // The upper half of the new page comes down from the top, the lower
        // half up from the bottom; they meet in the middle.
        const int half = H / 2;
        const int upper = part(half, t);
        const int lower = part(H - half, t);
        for (int y = 0; y < H; ++y) {
            if (y < upper) {
                c.row(y, c.newRow(half - upper + y));
            } else if (y >= H - lower) {
                c.row(y, c.newRow(half + y - (H - lower)));
            } else {
                c.row(y, c.oldRow(y));
            }
        }
        return;
    }
    case PushUp: {
        const int shift = part(H, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, y < H - shift ? c.oldRow(y + shift) : c.newRow(y - (H - shift)));
        }
        return;
    }
    case PushAndSqueezeLeft: {
        // The new page enters from the right, its left edge first; the old
        // page is squeezed into what is left.
        const int shown = part(W, t);
        const int rest = W - shown;
        for (int y = 0; y < H; ++y) {
            QRgb* out = c.outRow(y);
            const QRgb* old = c.oldRow(y);
            for (int x = 0; x < rest; ++x) {
                out[x] = old[int(qint64(x) * W / rest)];
            }
            c.span(y, rest, c.newRow(y), 0, shown);
        }
        return;
    }
    case ExpandInFromTop: {
        // The whole new page, stretched down from the top edge.
        const int m = part(H, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, y < m ? c.newRow(int(qint64(y) * H / m)) : c.oldRow(y));
        }
        return;
    }
    case BlindVertically: {
        // Horizontal slats, each opening downwards.
        const int open = part(kBlindSlat, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, y % kBlindSlat < open ? c.newRow(y) : c.oldRow(y));
        }
        return;
    }
    case BlindHorizontally: {
        // Vertical slats, each opening to the right.
        const int open = part(kBlindSlat, t);
        for (int y = 0; y < H; ++y) {
            c.row(y, c.oldRow(y));
            for (int x = 0; x < W; x += kBlindSlat) {
                c.span(y, x, c.newRow(y), x, std::min(open, W - x));
            }
        }
        return;
    }
    default:
        c.all(true);
        return;
    }
}

}  // namespace

int modeToTransitionStyle(QChar modeCode) {
    using namespace transition;
    switch (modeCode.unicode()) {
    case u'2':
    case u'f':
        return PushAndSqueezeLeft;
    case u'3':
        return SlideInFromBottom;
    case u'4':
        return SlideInFromTop;
    case u'5':
        return RevealFromBottom;
    case u'6':
        return RevealFromTop;
    case u'7':
        return RevealFromLeft;
    case u'8':
        return RevealFromRight;
    case u'9':
        return RevealOutFromMiddle;
    case u'a':
        return RevealInFromSides;
    case u'b':
        return BlindVertically;
    case u'c':
        return BlindHorizontally;
    case u'd':
        return RevealFromMiddleHoriz;
    case u'e':
        return SlideInFromTopBottom;
    case u'g':
        return PushUp;
    case u'k':
        return ExpandInFromTop;
    default:
        return Immediately;
    }
}

const QList<int>& transitionStyles() {
    static const QList<int> list = [] {
        QList<int> l;
        for (const StyleInfo& s : kStyles) {
            l.append(s.style);
        }
        std::sort(l.begin(), l.end());
        return l;
    }();
    return list;
}

QString transitionStyleName(int style) {
    for (const StyleInfo& s : kStyles) {
        if (s.style == style) {
            return QString::fromLatin1(s.name);
        }
    }
    return {};
}

int transitionDurationMs(int style, int speed) {
    if (style == transition::Immediately || transitionStyleName(style).isEmpty()) {
        return 0;
    }
    return transition::kSteps * std::clamp(speed, 1, 255);
}

void drawTransitionFrame(int style, const QImage& from, const QImage& to, double t, QImage& out) {
    if (to.isNull()) {
        out = QImage();
        return;
    }
    Canvas c(from, to, out);
    if (!(t > 0.0)) {  // NaN counts as the start
        c.all(false);
    } else if (t >= 1.0) {
        c.all(true);
    } else {
        draw(style, c, t);
    }
}

QImage drawTransitionFrame(int style, const QImage& from, const QImage& to, double t) {
    QImage out;
    drawTransitionFrame(style, from, to, t, out);
    return out;
}

}  // namespace lumivex
