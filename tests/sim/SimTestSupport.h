#pragma once

#include "tests/support/QtPrinters.h"

#include "link/Protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <ostream>


namespace lumivex::test {

inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }
inline QString hexText(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()); }

// Data of a program frame: the 21-byte header and the content.
inline QByteArray programData(int number, bool bitmap, const QByteArray& content, int pages = 1, int page = 1) {
    QByteArray d(21, '\0');
    d[0] = 1;
    d[1] = 1;
    d[2] = char(number);
    d[3] = char(pages < 2 ? 1 : 2);
    d[4] = char(pages);
    d[5] = char(page);
    d[6] = '1';   // entry effect
    d[7] = '2';   // exit effect
    d[8] = '0';   // font
    d[9] = '1';   // colour
    d[10] = 5;    // speed
    d[11] = 3;    // stay
    d[12] = 1;    // repeat
    d[13] = '0';  // border
    d[14] = char(bitmap ? 1 : 0);
    return d + content;
}

inline QByteArray gbk(const QString& text) {
    QStringEncoder e("GBK");
    return e.encode(text);
}

// A bitmap page for a W x H single-colour screen with only the given pixels lit.
inline QByteArray plane(int w, int h, std::initializer_list<std::pair<int, int>> lit) {
    QByteArray p(w * h / 8, char(0xFF));
    for (const auto& [x, y] : lit) {
        p[y * (w / 8) + x / 8] = char(uint8_t(p[y * (w / 8) + x / 8]) & ~(0x80 >> (x % 8)));
    }
    return p;
}

}  // namespace lumivex::test
