#pragma once

// Frames and program data as the link and the virtual card see them, for the
// link, virtual-card and transfer tests (which link lumivex_link).

#include "link/ProgramHeader.h"
#include "link/Protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <initializer_list>
#include <utility>
#include <vector>

namespace lumivex::test {

inline QByteArray frame(char letter, const QByteArray& data) { return encodeFrame(data, letter); }
inline QByteArray frame(const CardCommand& command) { return encodeFrame(command.data, command.letter); }

// Feeds bytes the way the transport does: each frame is taken (its `length`
// bytes) and frameReady cleared before the next byte.
inline std::vector<QByteArray> receiveAll(FrameReceiver& r, QByteArrayView bytes) {
    std::vector<QByteArray> frames;
    for (char c : bytes) {
        r.feedByte(uint8_t(c));
        if (r.frameReady) {
            frames.emplace_back(reinterpret_cast<const char*>(r.buffer.data()), r.length);
            r.frameReady = false;
        }
    }
    return frames;
}

inline std::vector<QByteArray> framesIn(QByteArrayView bytes) {
    FrameReceiver r(65535);
    return receiveAll(r, bytes);
}

// Data of a program frame: a header for program `number` (page `page` of
// `pages`) with fixed effects, and the content.
inline QByteArray programData(int number, bool bitmap, const QByteArray& content, int pages = 1, int page = 1) {
    ProgramHeader h;
    h.number = uint8_t(number);
    h.setPage(page, pages);
    h.entry = '1';
    h.exit = '2';
    h.speed = 5;
    h.stay = 3;
    h.repeat = 1;
    h.dataKind = bitmap ? 1 : 0;
    return lumivex::programData(h, content);
}

// A stream of `count` text program blocks numbered `first`...
inline QByteArray textBlocks(int count, int first = 0) {
    QStringEncoder gbk("GBK");
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = gbk.encode(QStringLiteral("节目%1").arg(i));
        appendTransferBlock(stream, encodeFrame(programData(first + i, false, text), 'A'));
    }
    return stream;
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
