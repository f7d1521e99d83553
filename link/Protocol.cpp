#include "link/Protocol.h"

#include <algorithm>
#include <cassert>

namespace lumivex {

uint16_t frameChecksum(const uint8_t* bytes, std::size_t count) {
    uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum = uint16_t(sum + bytes[i]);
    }
    return sum;
}

QByteArray EncodeFrame(const uint8_t* data, int n, char letter) {
    if (n < 0) {
        n = 0;
    }
    QByteArray frame(qsizetype(n) + kFrameOverhead, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(frame.data());
    const uint16_t length = uint16_t(n + kFrameOverhead);
    out[0] = kFrameMagic1;
    out[1] = kFrameMagic2;
    out[2] = uint8_t(length >> 8);
    out[3] = uint8_t(length & 0xFF);
    out[4] = kFrameHeader;
    out[5] = 0;
    out[6] = 0;
    out[7] = 0;
    out[8] = uint8_t(letter);
    if (n > 0) {
        std::copy(data, data + n, out + kFrameDataOffset);
    }
    const uint16_t sum = frameChecksum(out, std::size_t(n) + kFrameDataOffset);
    out[9 + n] = uint8_t(sum >> 8);
    out[10 + n] = uint8_t(sum & 0xFF);
    out[11 + n] = kFrameEnd;
    return frame;
}

QByteArray EncodeFrame(QByteArrayView data, char letter) {
    return EncodeFrame(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), letter);
}

// ---------------------------------------------------------------------------

FrameReceiver::FrameReceiver(int capacity) {
    // A frame always stores at least one data byte and its trailer (13 bytes),
    // whatever its length field says.
    buffer.assign(std::size_t(std::clamp(capacity, kFrameOverhead + 1, 65535)), 0);
}

void FrameReceiver::FeedByte(uint8_t b) {
    if (state < 10) {
        sum = uint16_t(sum + b);
    }
    switch (state) {
    case 0:
        if (b == kFrameMagic1) {
            sum = b;
            buffer[0] = b;
            state = 1;
        }
        break;
    case 1:
        if (b == kFrameMagic2) {
            buffer[1] = b;
            state = 2;
        } else {
            abandon();
        }
        break;
    case 2:
        if (frameReady) {
            abandon();
        } else {
            buffer[2] = b;
            length = b;
            state = 3;
        }
        break;
    case 3:
        length = uint16_t(length * 256 + b);
        buffer[3] = b;
        if (length > buffer.size()) {
            abandon();
        } else {
            state = 4;
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        buffer[std::size_t(state)] = b;
        state += 1;
        break;
    case 8:
        buffer[8] = b;
        index = kFrameDataOffset;
        state = 9;
        break;
    case 9:
        buffer[index] = b;
        index = uint16_t(index + 1);
        // Signed comparison: a length field below 12 ends the data after
        // the first byte instead of running on past the buffer.
        if (int(index) >= int(length) - 3) {
            state = 10;
        }
        break;
    case 10:
        if (b != uint8_t(sum >> 8)) {
            abandon();
        } else {
            buffer[index] = b;
            index = uint16_t(index + 1);
            state = 11;
        }
        break;
    case 11:
        if (b != uint8_t(sum & 0xFF)) {
            abandon();
        } else {
            buffer[index] = b;
            index = uint16_t(index + 1);
            state = 12;
        }
        break;
    case 12:
        if (b == kFrameEnd) {
            buffer[index] = b;
            index = uint16_t(index + 1);
            frameReady = true;
        }
        state = 0;
        break;
    default:
        state = 0;
        break;
    }
    assert(index <= buffer.size());
}

// ---------------------------------------------------------------------------

int transferBlockCount(qint64 streamSize) {
    return streamSize <= 0 ? 0 : int(streamSize / kTransferBlockSize);
}

QByteArrayView transferBlock(QByteArrayView stream, int k) {
    if (k < 0 || k >= transferBlockCount(stream.size())) {
        return {};
    }
    return stream.sliced(qsizetype(k) * kTransferBlockSize, kTransferBlockSize);
}

int blockFrameLength(QByteArrayView block) {
    if (block.size() < 4) {
        return 0;
    }
    return (uint8_t(block[2]) << 8) | uint8_t(block[3]);
}

QByteArrayView blockFrame(QByteArrayView block) {
    const int length = blockFrameLength(block);
    if (length < kFrameOverhead || length > block.size() || length > kTransferBlockSize) {
        return {};
    }
    return block.first(length);
}

int blockProgramNumber(QByteArrayView block) {
    return block.size() > kProgramNumberOffset ? uint8_t(block[kProgramNumberOffset]) : -1;
}

bool appendTransferBlock(QByteArray& stream, QByteArrayView frame) {
    if (frame.size() > kTransferBlockSize) {
        return false;
    }
    stream.append(frame.data(), frame.size());
    stream.append(kTransferBlockSize - frame.size(), '\0');
    return true;
}

// ---------------------------------------------------------------------------

const std::vector<CommandInfo>& commandTable() {
    static const std::vector<CommandInfo> table = {
        {'A', -1, 21, "one program block: 21-byte program header and content"},
        {'B', -1, 12, "vehicle alarm text: speed, stay, ten bytes of 1, GBK text"},
        {'D', 2, 2, "delete the programs numbered first .. last"},
        {'G', 10, 10, "write screen parameters"},
        {'g', 1, 1, "read screen parameters and firmware version"},
        {'H', 8, 8, "set the card clock"},
        {'h', 1, 1, "read the card clock"},
        {'I', 13, 13, "write clock-display settings"},
        {'K', 1, 1, "display control: '1' on, '2' off, '3' restart"},
        {'M', 10, 10, "write global speed levels"},
        {'m', 1, 1, "read global speed levels"},
        {'O', 9, 9, "write the power on/off schedule"},
        {'P', 1, 1, "test outputs: '1' all high, '2' all low"},
        {'Q', 1, 1, "change the card's baud rate"},
        {'R', -1, 9, "one chunk of a font file"},
        {'r', 1, 1, "ask for the font chunk size"},
        {'S', 1, 1, "begin a firmware upgrade"},
        {'s', -1, 9, "one chunk of a firmware file"},
        {'U', 13, 13, "write the brightness schedule"},
        {'u', 1, 1, "read the brightness schedule"},
    };
    return table;
}

const CommandInfo* findCommand(char letter) {
    for (const CommandInfo& c : commandTable()) {
        if (c.letter == letter) {
            return &c;
        }
    }
    return nullptr;
}

int answerMinDataLength(char letter) {
    switch (letter) {
    case 'A':
    case 'K':
    case 'P':
        return 2;
    case 'R':
    case 's':
        return 3;
    case 'r':
        return 5;
    case 'm':
        return 6;
    case 'h':
        return 8;
    case 'g':
    case 'u':
        return 14;
    case 'S':
    case 'D':
    case 'G':
    case 'M':
    case 'H':
    case 'I':
    case 'U':
    case 'O':
    case 'Q':
        return 0;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------

namespace {

bool fits(const FrameView& f, std::initializer_list<char> letters) {
    const char l = f.letter();
    if (std::find(letters.begin(), letters.end(), l) == letters.end()) {
        return false;
    }
    return f.has(answerMinDataLength(l));
}

}  // namespace

std::optional<uint16_t> decodeAckNumber(const FrameView& f) {
    if (!fits(f, {'A', 'R', 's'})) {
        return std::nullopt;
    }
    if (f.letter() == 'A') {
        return uint16_t(f.d(1));
    }
    return uint16_t((f.d(1) << 8) | f.d(2));
}

std::optional<uint32_t> decodeChunkSize(const FrameView& f) {
    if (!fits(f, {'r'})) {
        return std::nullopt;
    }
    return (uint32_t(f.d(1)) << 24) | (uint32_t(f.d(2)) << 16) | (uint32_t(f.d(3)) << 8) | uint32_t(f.d(4));
}

QString ScreenParamsReadBack::firmwareText() const {
    return QStringLiteral("固件版本： %1.%2.%3")
        .arg(firmware[0])
        .arg(firmware[1])
        .arg(int(firmware[2]), 2, 10, QLatin1Char('0'));
}

std::optional<ScreenParamsReadBack> decodeScreenParams(const FrameView& f) {
    if (!fits(f, {'g'})) {
        return std::nullopt;
    }
    ScreenParamsReadBack p;
    p.width = f.d(1) * 8;
    p.height = f.d(2) * 8;
    p.colorIndex = int(f.d(3)) - '0';
    p.dataReverse = f.d(4) == '1';
    p.oeIndex = int(f.d(5)) - '0';
    p.scanValue = char(f.d(6));
    p.scanIndex = scanModeIndexForValue(p.scanValue);
    p.mirror = f.d(7) == '1';
    p.use138 = f.d(10) == '0';
    p.firmware = {f.d(11), f.d(12), f.d(13)};
    return p;
}

std::optional<SpeedLevels> decodeSpeedLevels(const FrameView& f) {
    if (!fits(f, {'m'})) {
        return std::nullopt;
    }
    SpeedLevels s;
    for (int i = 0; i < 5; ++i) {
        s.levels[std::size_t(i)] = f.d(i + 1);
    }
    return s;
}

QString CardClock::text(const QString& responseText1, const QString& responseText3, bool english) const {
    static const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    const QString dayText = (english && weekday >= 0 && weekday <= 6) ? QString::fromLatin1(names[weekday])
                                                                     : QString::number(weekday);
    return responseText1 + QLatin1Char(' ') +
           QStringLiteral("%1-%2-%3  %4:%5:%6").arg(year).arg(month).arg(day).arg(hour).arg(minute).arg(second) +
           QLatin1Char(' ') + responseText3 + QLatin1Char(' ') + dayText;
}

std::optional<CardClock> decodeCardClock(const FrameView& f) {
    if (!fits(f, {'h'})) {
        return std::nullopt;
    }
    CardClock c;
    c.year = 2000 + (f.d(1) >> 4) * 10 + (f.d(1) & 0x0F);
    c.month = f.d(2);
    c.day = f.d(3);
    c.hour = f.d(4);
    c.minute = f.d(5);
    c.second = f.d(6);
    c.weekday = f.d(7);
    return c;
}

std::optional<BrightnessReadBack> decodeBrightness(const FrameView& f) {
    if (!fits(f, {'u'})) {
        return std::nullopt;
    }
    BrightnessReadBack b;
    b.mode = char(f.d(1));
    b.level = f.d(2);
    for (int k = 1; k <= 4; ++k) {
        BrightnessReadBack::Slot& s = b.periods[std::size_t(k - 1)];
        s.hour = f.d(3 * k - 1);
        s.minute = f.d(3 * k);
        s.level = f.d(3 * k + 1);
        s.used = s.hour != 255;
    }
    return b;
}

std::optional<CommandEcho> decodeCommandEcho(const FrameView& f) {
    if (!fits(f, {'K', 'P'})) {
        return std::nullopt;
    }
    return CommandEcho{f.d(0), f.d(1)};
}

}  // namespace lumivex

// ---------------------------------------------------------------------------

#include "link/LinkEvents.h"

namespace lumivex {

void DispatchResponse(const uint8_t* buffer, int length, LinkEvents& events) {
    const FrameView f(buffer, length);
    const char letter = f.letter();
    const int need = answerMinDataLength(letter);
    // Unknown letters, and answers shorter than their layout: the missing
    // bytes would be read from earlier frames, so nothing is done.
    if (need < 0 || !f.has(need)) {
        return;
    }
    auto ackText = [&] { emit events.ackText(events.responseText2()); };
    char sub = 0;

    switch (letter) {
    case 'A':
    case 'R':
    case 's': {
        const uint16_t n = *decodeAckNumber(f);
        events.ackNumber.store(n);
        emit events.ackNumberSet(n);
        break;
    }
    case 'r': {
        const uint32_t size = *decodeChunkSize(f);
        events.fontChunkReply.store(size);
        emit events.fontChunkReplySet(size);
        break;
    }
    case 'S':
        events.firmwareReady.store(true);
        emit events.firmwareReadySet();
        break;
    case 'D':
        events.deleteAcked.store(true);
        emit events.deleteAcknowledged();
        break;
    case 'g':
        emit events.screenParamsRead(*decodeScreenParams(f));
        break;
    case 'K': {
        const CommandEcho e = *decodeCommandEcho(f);
        // Only a card that reports success acknowledges the display command.
        if (e.status == 0 && (e.sub == '1' || e.sub == '2' || e.sub == '3')) {
            sub = char(e.sub);
        }
        ackText();
        break;
    }
    case 'P': {
        const CommandEcho e = *decodeCommandEcho(f);
        if (e.sub == '1' || e.sub == '2') {
            sub = char(e.sub);
        }
        ackText();
        break;
    }
    case 'm':
        emit events.speedLevelsRead(*decodeSpeedLevels(f));
        ackText();
        break;
    case 'h': {
        const CardClock c = *decodeCardClock(f);
        emit events.clockRead(c, c.text(events.responseText1(), events.responseText3(), events.englishWeekdays()));
        break;
    }
    case 'u':
        emit events.brightnessRead(*decodeBrightness(f));
        break;
    case 'G':
    case 'M':
    case 'H':
    case 'I':
    case 'U':
    case 'O':
        ackText();
        break;
    case 'Q':
    default:
        break;
    }
    emit events.answered(letter, sub);
    // A length field below the frame's own size still has its letter stored.
    const int stored = std::max(length, kFrameDataOffset);
    emit events.answerReceived(
        CardAnswer{letter, sub, QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(stored)), length});
    if (letter == 'g') {
        // Set last, after the read-back is shown: detection stops at this flag.
        events.paramsRead.store(true);
        emit events.paramsReadSet();
    }
}

}  // namespace lumivex
