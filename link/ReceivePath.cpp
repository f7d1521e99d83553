#include "link/ReceivePath.h"

namespace lumivex {

namespace {

// The echo is emptied when a frame completes while it is over this length,
// so it normally shows the raw bytes of the last frame or two.
constexpr qsizetype kEchoResetLength = 300;
// Input that never completes a frame (a card at another rate, line noise)
// would grow the echo without end; past this length its older part goes.
constexpr qsizetype kEchoMaxLength = 3 * 4096;

const char kHexDigits[] = "0123456789ABCDEF";

// Frames remembered for the echo rule: a line echoes at once, so only the
// last few writes can come back.
constexpr size_t kWrittenFrames = 8;

// Acknowledgements of program blocks and upload chunks carry at most this
// many data bytes; the blocks and chunks themselves carry more.
constexpr int kLongestAck = 8;

// Whether the card never sends this frame: a letter it never answers with,
// fewer data bytes than its answer of that letter has, or a program block or
// upload chunk. Coming back, such a frame can only be the line's echo.
bool neverFromCard(const uint8_t* frame, int length) {
    const FrameView f(frame, length);
    const char letter = f.letter();
    const int need = answerMinDataLength(letter);
    if (need < 0 || !f.has(need)) {
        return true;
    }
    return (letter == 'A' || letter == 'R' || letter == 's') && f.dataCount() > kLongestAck;
}

}  // namespace

ReceivePath::ReceivePath(QObject* parent) : QObject(parent), m_receiver(kReceiveBufferSize), m_events(this) {}

void ReceivePath::appendEcho(uint8_t b) {
    if (m_echo.size() >= kEchoMaxLength) {
        m_echo.remove(0, m_echo.size() - kEchoMaxLength / 2);
    }
    m_echo += QLatin1Char(kHexDigits[b >> 4]);
    m_echo += QLatin1Char(kHexDigits[b & 0x0F]);
    m_echo += QLatin1Char('.');
}

void ReceivePath::receiveBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    for (char c : bytes) {
        const auto b = uint8_t(c);
        appendEcho(b);
        m_receiver.feedByte(b);
        if (m_receiver.frameReady) {
            if (m_echo.size() > kEchoResetLength) {
                m_echo.clear();
            }
            if (!takeEcho(m_receiver.buffer.data(), m_receiver.length)) {
                dispatchResponse(m_receiver.buffer.data(), m_receiver.length, m_events);
            }
            m_receiver.frameReady = false;
        }
    }
    emit echoChanged(m_echo);
}

void ReceivePath::noteWritten(const QByteArray& bytes) {
    m_written.push_back(bytes);
    if (m_written.size() > kWrittenFrames) {
        m_written.pop_front();
    }
}

void ReceivePath::lineOpened() {
    m_written.clear();
    m_lineEchoes = false;
}

bool ReceivePath::takeEcho(const uint8_t* frame, int length) {
    const QByteArrayView received(reinterpret_cast<const char*>(frame), length);
    for (auto it = m_written.begin(); it != m_written.end(); ++it) {
        if (QByteArrayView(*it) == received) {
            if (!m_lineEchoes && neverFromCard(frame, length)) {
                m_lineEchoes = true;
            }
            if (!m_lineEchoes) {
                return false;  // the card answered with the command's own bytes
            }
            m_written.erase(it);
            ++m_echoedFrames;
            return true;
        }
    }
    return false;
}

void ReceivePath::clearEcho() {
    m_echo.clear();
    emit echoChanged(m_echo);
}

}  // namespace lumivex
