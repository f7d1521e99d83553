// Bit planes, bit reversal and the program frame rule.

#include "ContentSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace lumivex::test {
namespace {

// Checks fixed pairs, where bit k of the input moves to bit 7 − k of the output; for example 0x12
// is 00010010 and reads back as 01001000, which is 0x48, while 0xA5 is its own mirror.
TEST(reverseBits, MirrorsTheBitOrder) {
    const std::pair<quint8, quint8> cases[] = {{0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0xF0, 0x0F},
                                               {0x12, 0x48}, {0xFE, 0x7F}, {0xFF, 0xFF}, {0xA5, 0xA5}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(reverseBits(in), out) << int(in);
    }
    // Reversing twice must give back each of the 256 byte values, which also shows that no two
    // inputs share an output.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(reverseBits(reverseBits(quint8(b))), b);
    }
}

// One packing case: the listed pixels get one colour on an otherwise black page. The expected
// output lists only the bytes that differ from 0xFF, since an unlit LED packs as a 1 bit.
struct PackCase {
    const char* what;
    QList<QPoint> lit;  // pixels set to `color`
    QRgb color;
    int threshold;
    bool dual;
    QList<std::pair<int, quint8>> bytes;  // byte index -> value; all others 0xFF
};

// On a 16 × 2 page each plane holds 4 bytes, two per row, and the green plane follows the red one
// at byte 4. Pixel (2, 1) lands in byte 2 at bit 5, giving 0xDF, and also in byte 6 when green is
// lit. A component lights only when strictly above the threshold, so red 251 lights at threshold
// 250 while green 250 does not.
TEST(packBitmapPlanes, PlacesEachLitLedAtItsBit) {
    const int W = 16;
    const int H = 2;
    const QList<PackCase> cases = {
        {"all dark", {}, 0, 30, false, {}},
        {"leftmost pixel is bit 7, lit is 0", {QPoint(0, 0)}, qRgb(255, 0, 0), 30, false, {{0, 0x7F}}},
        {"eighth pixel is bit 0", {QPoint(7, 0)}, qRgb(255, 0, 0), 30, false, {{0, 0xFE}}},
        {"ninth pixel starts the next byte", {QPoint(8, 0)}, qRgb(255, 0, 0), 30, false, {{1, 0x7F}}},
        {"second row follows the first", {QPoint(0, 1)}, qRgb(255, 0, 0), 30, false, {{2, 0x7F}}},
        {"red above the threshold lights", {QPoint(0, 0)}, qRgb(31, 0, 0), 30, false, {{0, 0x7F}}},
        {"red at the threshold stays dark", {QPoint(0, 0)}, qRgb(30, 0, 0), 30, false, {}},
        {"green alone is dark on one colour", {QPoint(0, 0)}, qRgb(0, 255, 0), 30, false, {}},
        {"blue is ignored", {QPoint(0, 0)}, qRgb(0, 0, 255), 30, true, {}},
        {"green lights the second plane", {QPoint(1, 0)}, qRgb(0, 255, 0), 30, true, {{4, 0xBF}}},
        {"yellow lights both planes", {QPoint(2, 1)}, qRgb(255, 255, 0), 30, true, {{2, 0xDF}, {6, 0xDF}}},
        {"threshold 250", {QPoint(0, 0), QPoint(1, 0)}, qRgb(251, 250, 0), 250, true, {{0, 0x3F}}},
    };
    for (const PackCase& c : cases) {
        QImage img = solid(W, H, qRgb(0, 0, 0));
        for (const QPoint& p : c.lit) {
            img.setPixel(p, c.color);
        }
        const int size = packedPageSize(W, H, c.dual);
        // The buffer starts at 0x11 rather than the expected 0xFF, so any byte the packer skips
        // shows up as a mismatch.
        QByteArray out(size, '\x11');
        ASSERT_TRUE(packBitmapPlanes(img, reinterpret_cast<uchar*>(out.data()), W, H, c.threshold, c.dual)) << c.what;
        QByteArray expected(size, '\xFF');
        for (auto [i, v] : c.bytes) {
            expected[i] = char(v);
        }
        EXPECT_EQ(out.toHex(' '), expected.toHex(' ')) << c.what;
    }
}

// The packing as described step by step: set bit j mod 8 of a pixel's byte
// when its component exceeds the threshold, then reverse and invert.
QByteArray referencePack(const QImage& img, int threshold, bool dual) {
    const int w = img.width();
    const int h = img.height();
    // Assumes w is a multiple of 8, as every width in the random test is; each row is w / 8 bytes
    // and the green plane starts at `plane`.
    const int plane = w * h / 8;
    QByteArray out(dual ? 2 * plane : plane, '\0');
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const QRgb p = img.pixel(j, i);
            const int index = (w / 8) * i + j / 8;
            if (qRed(p) > threshold) {
                // Adding 1 << (j % 8) acts as setting the bit, because each pixel touches its own
                // bit only once. Pixel 0 of a byte sets bit 0 here and ends up at bit 7 after the
                // reversal below.
                out[index] = char(quint8(out[index]) + (1 << (j % 8)));
            }
            if (dual && qGreen(p) > threshold) {
                out[plane + index] = char(quint8(out[plane + index]) + (1 << (j % 8)));
            }
        }
    }
    for (char& b : out) {
        // Inverting before or after reversing gives the same byte; either way, lit pixels end up
        // as 0 bits.
        b = char(reverseBits(quint8(~quint8(b))));
    }
    return out;
}

TEST(packBitmapPlanes, MatchesTheStepByStepPackingOnRandomPages) {
    std::mt19937 rng(7);
    for (int width : {8, 16, 24, 40, 136, 256}) {
        // Thresholds outside 0..255 test the edges: at -5 every component is above the threshold
        // and every LED lights, while at 255 and 300 none does.
        for (int threshold : {-5, 0, 1, 30, 127, 254, 255, 300}) {
            for (bool dual : {false, true}) {
                QImage img(width, 3, QImage::Format_RGB32);
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < width; ++x) {
                        // The OR sets the alpha byte, so the random colour is opaque.
                        img.setPixel(x, y, rng() | 0xFF000000u);
                    }
                }
                QByteArray out(packedPageSize(width, 3, dual), '\x55');
                ASSERT_TRUE(packBitmapPlanes(img, reinterpret_cast<uchar*>(out.data()), width, 3, threshold, dual));
                EXPECT_EQ(out.toHex(), referencePack(img, threshold, dual).toHex())
                    << width << " " << threshold << " " << dual;
            }
        }
    }
}

TEST(packBitmapPlanes, RefusesWrongSizesWithoutWriting) {
    struct Case {
        QSize image;
        int w;
        int h;
    };
    // The cases are: image height 2 against h 3, image width 16 against w 8, a 12-wide page whose
    // sizes agree, and a null image with zero sizes. Each call must return false.
    const Case cases[] = {{{16, 2}, 16, 3}, {{16, 2}, 8, 2}, {{12, 2}, 12, 2}, {{0, 0}, 0, 0}};
    for (const Case& c : cases) {
        const QImage img = c.image.isEmpty() ? QImage() : solid(c.image.width(), c.image.height(), qRgb(255, 0, 0));
        QByteArray out(16, '\x11');
        EXPECT_FALSE(packBitmapPlanes(img, reinterpret_cast<uchar*>(out.data()), c.w, c.h, 30, true));
        // The 0x11 fill must be intact, so a refused call writes nothing, not even part of the
        // page.
        EXPECT_EQ(out, QByteArray(16, '\x11'));
    }
}

TEST(packBitmapPlanes, ConvertsOtherPixelFormats) {
    // RGB888 is not the 32-bit format used elsewhere in these tests; red 200 at pixel 0 must still
    // pack with bit 7 cleared, giving 0x7F.
    QImage img(8, 1, QImage::Format_RGB888);
    img.fill(Qt::black);
    img.setPixelColor(0, 0, QColor(200, 0, 0));
    uchar out = 0;
    ASSERT_TRUE(packBitmapPlanes(img, &out, 8, 1, 30, false));
    EXPECT_EQ(out, 0x7F);
}

TEST(ProgramFrame, FramesDataWithLengthChecksumAndEndByte) {
    const QByteArray frame = programframe::encode(QByteArray("\x31", 1));
    // 'A' + one data byte: the same rule as every command frame.
    EXPECT_EQ(frame.toHex(' '), QByteArray("51 58 00 0d 0b 00 00 00 41 31 01 33 aa"));
}

TEST(ProgramFrame, ChecksumKeepsTheLowSixteenBits) {
    // 300 bytes of 0xFE plus the fixed bytes add up to more than 65,535.
    const QByteArray data(300, '\xFE');
    const QByteArray frame = programframe::encode(data);
    // The sum runs over every frame byte before the checksum. With these values it is 302 + 76,200
    // = 76,502, or 0x12AD6, so bytes 309 and 310 must hold 0x2A and 0xD6 and the carried 1 is
    // dropped.
    const quint32 full = 0x51 + 0x58 + 0x01 + 0x38 + 0x0B + 0x41 + 300u * 0xFE;
    ASSERT_GT(full, 0xFFFFu);
    // The 300 data bytes follow 9 fixed bytes, so the high checksum byte sits at 309, the low one
    // at 310 and the end byte at 311.
    EXPECT_EQ(at(frame, 309), quint8((full >> 8) & 0xFF));
    EXPECT_EQ(at(frame, 310), quint8(full & 0xFF));
    EXPECT_EQ(at(frame, 311), 0xAA);
}

TEST(ProgramHeader, ColourCharacterIsTheFirstDigitOfColourPlusOne) {
    // The colour plus one is written as a decimal digit character, keeping only its first digit: 9
    // becomes 10 and gives '1', and -1 becomes 0 and gives '0'.
    const std::pair<int, char> cases[] = {{0, '1'}, {1, '2'}, {2, '3'}, {9, '1'}, {-1, '0'}};
    for (auto [color, ch] : cases) {
        EXPECT_EQ(colorCharacter(color), quint8(ch)) << color;
    }
}

}  // namespace
}  // namespace lumivex::test
