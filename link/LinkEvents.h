#pragma once

// What the card's answers change: the shared values that waiting workers poll
// and one signal per effect for the windows.
//
// The dispatcher writes the values and emits the signals on the UI thread.
// Workers only read the values (each is one atomic word); the side that waits
// for an answer resets its value before it sends the command.

#include "link/Protocol.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace lumivex {

// Dialog buttons that the card's answers mark as acknowledged (white).
enum class AckButton {
    HardwareSend,      // Thardsetf RzBitBtn7  ("发送", 'G')
    HardwareRead,      // Thardsetf RzBitBtn9  ("Read", 'g')
    ScreenOn,          // Thardsetf RzBitBtn4  ("亮屏", 'K' '1')
    ScreenOff,         // Thardsetf RzBitBtn5  ("黑屏", 'K' '2')
    RestartCard,       // Thardsetf 重启       ("重启控制卡", 'K' '3')
    OutputHigh,        // Thardsetf RzBitBtn17 ("输出全高", 'P' '1')
    OutputLow,         // Thardsetf RzBitBtn18 ("输出全低", 'P' '2')
    SpeedSend,         // Thardsetf RzBitBtn20 ('M')
    SpeedRead,         // Thardsetf RzBitBtn19 ('m')
    ClockSend,         // TTimeF RzBitBtn3     ("发送时间", 'H')
    ClockRead,         // TTimeF RzBitBtn2     ("获取时间", 'h')
    ClockDisplaySend,  // TTimeF RzBitBtn6     ('I')
    BrightnessSend,    // Tlightsetf RzBitBtn22 ('U')
    PowerSend,         // Tautodownf RzBitBtn13 ('O')
    RateSend,          // LinkSettingsDialog RzBitBtn3    ('Q')
};

struct AckButtonName {
    const char* dialog;  // class name of the dialog
    const char* button;  // objectName of the button
};
AckButtonName ackButtonName(AckButton button);

class LinkEvents : public QObject {
    Q_OBJECT
public:
    explicit LinkEvents(QObject* parent = nullptr);

    // Interface texts the answers show; given by the language layer.
    void setResponseText1(const QString& text) { m_responseText1 = text; }
    void setResponseText2(const QString& text) { m_responseText2 = text; }
    void setResponseText3(const QString& text) { m_responseText3 = text; }
    // Weekday names in the clock answer (English interface) instead of numbers.
    void setEnglishWeekdays(bool english) { m_english = english; }
    const QString& responseText1() const { return m_responseText1; }
    const QString& responseText2() const { return m_responseText2; }
    const QString& responseText3() const { return m_responseText3; }
    bool englishWeekdays() const { return m_english; }

    // Shared values (read by workers, written by the dispatcher).
    std::atomic<uint16_t> ackNumber{0xFFFF};     // 0xFFFF: nothing received
    std::atomic<uint32_t> fontChunkReply{0};
    std::atomic<bool> firmwareReady{false};
    std::atomic<bool> paramsRead{false};
    std::atomic<bool> deleteAckedDelmsg{false};  // the message-deletion dialog's flag
    std::atomic<bool> deleteAckedSetid{false};   // the program-number dialog's flag

signals:
    void buttonAcknowledged(lumivex::AckButton button);
    // The acknowledgement text for the result pane (ResponseText2).
    void ackText(const QString& text);
    void ackNumberSet(quint16 number);
    void fontChunkReplySet(quint32 chunkSize);
    void firmwareReadySet();
    void deleteAcknowledged();
    void screenParamsRead(const lumivex::ScreenParamsReadBack& params);
    void paramsReadSet();
    void speedLevelsRead(const lumivex::SpeedLevels& levels);
    // The clock as read and the label text built from it.
    void clockRead(const lumivex::CardClock& clock, const QString& label);
    void brightnessRead(const lumivex::BrightnessReadBack& schedule);

private:
    QString m_responseText1;
    QString m_responseText2;
    QString m_responseText3;
    bool m_english = false;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::AckButton)
Q_DECLARE_METATYPE(lumivex::ScreenParamsReadBack)
Q_DECLARE_METATYPE(lumivex::SpeedLevels)
Q_DECLARE_METATYPE(lumivex::CardClock)
Q_DECLARE_METATYPE(lumivex::BrightnessReadBack)
