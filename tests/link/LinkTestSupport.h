#pragma once

#include "tests/support/QtPrinters.h"

// Small helpers shared by the link tests.

#include "link/Protocol.h"

#include <QByteArray>
#include <QString>

#include <ostream>
#include <vector>

// Readable QString values in test failures.

namespace lumivex::test {

// "51 58 0D" -> bytes.
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

inline QString hexText(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()); }

inline QByteArray frame(char letter, const QByteArray& data) { return EncodeFrame(data, letter); }

// Feeds bytes the way the transport does: each frame is taken (its `length`
// bytes) and frameReady cleared before the next byte.
inline std::vector<QByteArray> receiveAll(FrameReceiver& r, QByteArrayView bytes) {
    std::vector<QByteArray> frames;
    for (char c : bytes) {
        r.FeedByte(uint8_t(c));
        if (r.frameReady) {
            frames.emplace_back(reinterpret_cast<const char*>(r.buffer.data()), r.length);
            r.frameReady = false;
        }
    }
    return frames;
}

}  // namespace lumivex::test
