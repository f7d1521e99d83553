#pragma once

// GIF files for the tests: frames of palette indices, each with its place on
// the canvas, disposal, delay and transparent index. The picture data is LZW
// with a clear code often enough that codes stay 9 bits wide, which every
// decoder reads.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace lumivex::test {

struct GifTestFrame {
    QRect rect;             // where the frame sits on the canvas
    QByteArray indices;     // rect.width() * rect.height() palette indices, rows top down
    int disposal = 1;       // 1 keep, 2 restore to background, 3 restore to previous
    int transparent = -1;   // palette index that shows what lies below, -1 for none
};

// The palette the tests draw with: black, red, green, blue, yellow.
inline const QList<QRgb> kGifTestPalette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                            qRgb(255, 255, 0)};

// A whole frame of one colour.
inline GifTestFrame solidGifFrame(QSize canvas, int index) {
    return {QRect(QPoint(), canvas), QByteArray(canvas.width() * canvas.height(), char(index))};
}

inline QByteArray gifTestFile(QSize canvas, const QList<QRgb>& palette, const QList<GifTestFrame>& frames) {
    QByteArray out("GIF89a");
    auto u16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    u16(canvas.width());
    u16(canvas.height());
    out.append(char(0xF7));  // a global table of 256 colours
    out.append(char(0));     // background: index 0
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    for (const GifTestFrame& f : frames) {
        out.append("\x21\xF9\x04", 3);  // graphic control: disposal, transparency, 0.1 s
        out.append(char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
        u16(10);
        out.append(char(f.transparent >= 0 ? f.transparent : 0));
        out.append(char(0));
        out.append(char(0x2C));
        u16(f.rect.x());
        u16(f.rect.y());
        u16(f.rect.width());
        u16(f.rect.height());
        out.append(char(0));  // no local table, not interlaced
        out.append(char(8));  // minimum code size
        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        auto code = [&](int c) {
            acc |= quint32(c) << bits;
            bits += 9;
            while (bits >= 8) {
                data.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        for (qsizetype i = 0; i < f.indices.size(); ++i) {
            if (i % 200 == 0) {
                code(256);  // clear: the table never grows past 9-bit codes
            }
            code(quint8(f.indices[i]));
        }
        code(257);
        if (bits > 0) {
            data.append(char(acc & 0xFF));
        }
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray part = data.mid(at, 255);
            out.append(char(part.size()));
            out.append(part);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

}  // namespace lumivex::test
