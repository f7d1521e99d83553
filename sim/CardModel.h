#pragma once

// The virtual controller card: what it keeps and what it answers to each
// command. No input or output here; the server feeds it frames and sends its
// answers, and it writes its state into a folder when asked to.

#include "link/ProgramHeader.h"
#include "link/commands/CardState.h"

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

class CardModel : public CardState {
public:
    using Answer = CardReply;

    explicit CardModel(const CardConfig& config = {});

    // Acts on one received command as its command's reply says (the
    // commands' table, link/commands). Returns its answer; nothing for a
    // letter the card does not know, a command shorter than its layout, or a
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
    const QByteArray& screenParams() const { return screenRecord; }   // the 10 'G' bytes
    const QByteArray& speeds() const { return speedRecord; }          // the 10 'M' bytes
    const QByteArray& brightness() const { return brightnessRecord; } // the 13 'U' bytes
    const QByteArray& power() const { return powerRecord; }           // the 9 'O' bytes
    const QByteArray& clockDisplay() const { return clockDisplayRecord; }  // the 13 'I' bytes
    const QByteArray& alarm() const { return alarmRecord; }           // the last 'B' data
    bool screenOn() const { return displayOn; }
    int restarts() const { return restartCount; }
    char outputTest() const { return outputTestLevel; }
    int32_t baud() const { return m_baud; }
    void setBaud(int32_t baud) { m_baud = baud; }
    bool firmwareUpgradeStarted() const { return m_firmwareStarted; }
    const ChunkedImage& font() const { return m_font; }
    const ChunkedImage& firmwareImage() const { return m_firmwareImage; }

    int screenWidth() const { return uint8_t(screenRecord[0]) * 8; }
    int screenHeight() const { return uint8_t(screenRecord[1]) * 8; }
    bool screenDualColor() const { return screenRecord[2] == '1'; }

    // The picture the card shows for a bitmap program: lit red, green or both
    // (yellow) LEDs, dark ones black. Null when the content does not fit the
    // screen's size.
    QImage programImage(const StoredProgram& p) const;
    // The text of a text program, GBK decoded.
    static QString programText(const StoredProgram& p);

    // Program memory and uploads (CardState).
    std::optional<CardReply> storeProgram(QByteArrayView data) override;
    void deletePrograms(int first, int last) override;
    std::optional<CardReply> storeFontChunk(QByteArrayView data) override;
    std::optional<CardReply> storeFirmwareChunk(QByteArrayView data) override;
    void beginFirmwareUpgrade() override;

private:
    std::optional<Answer> storeChunk(char letter, ChunkedImage& image, QByteArrayView data);
    void writeProgramFile(const StoredProgram& p);
    void removeProgramFiles(int number);
    void writeStateSummary();
    void writeImageFile(const QString& name, const ChunkedImage& image);

    CardConfig m_config;
    QString m_stateDir;
    std::map<int, StoredProgram> m_programs;
    int32_t m_baud = 115200;
    bool m_firmwareStarted = false;
    ChunkedImage m_font;
    ChunkedImage m_firmwareImage;
};

}  // namespace lumivex::sim
