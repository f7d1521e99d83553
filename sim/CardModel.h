#pragma once

// The virtual controller card: what it keeps and what it answers to each
// command. No input or output here; the server feeds it frames and sends its
// answers, and it writes its state into a folder when asked to.

#include "link/ProgramHeader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace lumivex::sim {

// One program as the card stores it under its number.
struct StoredProgram {
    int number = 0;
    ProgramHeader header;  // data bytes 0 .. 20 of the 'A' frame
    QByteArray content;    // everything after the header
    bool bitmap() const { return header.bitmap(); }
    int pageMode() const { return header.pageMode; }
    int pageCount() const { return header.pageCount; }
    int pageIndex() const { return header.pageIndex; }
};

// A file image sent in numbered chunks (font library or firmware).
struct ChunkedImage {
    QByteArray bytes;
    uint32_t totalSize = 0;
    int chunkCount = 0;
    int chunkLength = 0;  // payload of a full chunk, taken from the first one
    std::set<int> received;
    bool complete() const { return chunkCount > 0 && int(received.size()) == chunkCount; }
};

struct CardConfig {
    uint32_t chunkSize = 3072;                 // offered for font uploads
    std::array<uint8_t, 3> firmware{2, 1, 5};  // reported version 2.1.05
    int width = 64;                            // initial screen, pixels
    int height = 32;
    bool dualColor = false;
    int oe = 1;                                  // reported OE: 0 active low, 1 active high
    std::array<uint8_t, 5> speeds{1, 1, 1, 5, 3};  // the five global speed levels
};

class CardModel {
public:
    struct Answer {
        char letter = 0;
        QByteArray data;           // never empty: a frame without data cannot be received
        int32_t switchBaudAfter = 0;  // 'Q': the rate the card takes after answering
    };

    explicit CardModel(const CardConfig& config = {});

    // Acts on one received command. Returns its answer; nothing for a letter
    // the card does not know, a command shorter than its layout, or a
    // command that has no answer ('B').
    std::optional<Answer> handle(char letter, QByteArrayView data);

    // Takes the programs and settings of a U-disk program file, as the card
    // does when it finds one at power-up: the screen's size and colour
    // always, each settings section whose update flag is set, then every
    // record as a program frame. A record cut short of its frame keeps the
    // content bytes it holds; a record that is no program frame, or whose
    // whole frame fails its checksum, is skipped. False, with the reason,
    // when the file is not a program file.
    struct UdiskLoad {
        int records = 0;   // records in the file
        int programs = 0;  // programs stored
        int cut = 0;       // of them, frames longer than their record
    };
    std::optional<UdiskLoad> loadUdiskFile(QByteArrayView file, QString* error = nullptr);

    // Folder that receives a picture or text file per stored program and a
    // summary of the card's state after every change; empty for none.
    void setStateDir(const QString& folder);
    const QString& stateDir() const { return m_stateDir; }

    // State.
    const std::map<int, StoredProgram>& programs() const { return m_programs; }
    const QByteArray& screenParams() const { return m_screen; }   // the 10 'G' bytes
    const QByteArray& speeds() const { return m_speeds; }         // the 10 'M' bytes
    const QByteArray& brightness() const { return m_brightness; } // the 13 'U' bytes
    const QByteArray& power() const { return m_power; }           // the 9 'O' bytes
    const QByteArray& clockDisplay() const { return m_clockDisplay; }  // the 13 'I' bytes
    const QByteArray& alarm() const { return m_alarm; }           // the last 'B' data
    QDateTime clock() const;
    bool screenOn() const { return m_screenOn; }
    int restarts() const { return m_restarts; }
    char outputTest() const { return m_outputTest; }
    int32_t baud() const { return m_baud; }
    void setBaud(int32_t baud) { m_baud = baud; }
    bool firmwareUpgradeStarted() const { return m_firmwareStarted; }
    const ChunkedImage& font() const { return m_font; }
    const ChunkedImage& firmwareImage() const { return m_firmwareImage; }

    int screenWidth() const { return uint8_t(m_screen[0]) * 8; }
    int screenHeight() const { return uint8_t(m_screen[1]) * 8; }
    bool screenDualColor() const { return m_screen[2] == '1'; }

    // The picture the card shows for a bitmap program: lit red, green or both
    // (yellow) LEDs, dark ones black. Null when the content does not fit the
    // screen's size.
    QImage programImage(const StoredProgram& p) const;
    // The text of a text program, GBK decoded.
    static QString programText(const StoredProgram& p);

private:
    std::optional<Answer> storeProgram(QByteArrayView data);
    std::optional<Answer> storeChunk(char letter, ChunkedImage& image, QByteArrayView data);
    void deletePrograms(int first, int last);
    void writeProgramFile(const StoredProgram& p);
    void removeProgramFiles(int number);
    void writeStateSummary();
    void writeImageFile(const QString& name, const ChunkedImage& image);

    CardConfig m_config;
    QString m_stateDir;
    std::map<int, StoredProgram> m_programs;
    QByteArray m_screen;
    QByteArray m_speeds;
    QByteArray m_brightness;
    QByteArray m_power;
    QByteArray m_clockDisplay;
    QByteArray m_alarm;
    qint64 m_clockOffsetSecs = 0;
    bool m_screenOn = true;
    int m_restarts = 0;
    char m_outputTest = 0;
    int32_t m_baud = 115200;
    bool m_firmwareStarted = false;
    ChunkedImage m_font;
    ChunkedImage m_firmwareImage;
};

}  // namespace lumivex::sim
