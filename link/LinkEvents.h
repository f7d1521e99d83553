#pragma once

// What the card's answers change: the shared values that waiting workers poll
// and one signal per effect for the windows.
//
// The dispatcher writes the values and emits the signals on the UI thread.
// Workers only read the values (each is one atomic word); the side that waits
// for an answer resets its value before it sends the command.

#include "link/CardAnswer.h"
#include "link/Protocol.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace lumivex {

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
    std::atomic<bool> deleteAcked{false};

signals:
    // The card answered a command: its letter, and for 'K' and 'P' the
    // sub-command ('K' only when the card reports success), else 0. Windows
    // map it to the button or field that sent the command.
    void answered(char letter, char sub);
    // The same answer whole, with its frame, emitted right after `answered`
    // (the control layer completes the command waiting for it).
    void answerReceived(const lumivex::CardAnswer& answer);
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

Q_DECLARE_METATYPE(lumivex::ScreenParamsReadBack)
Q_DECLARE_METATYPE(lumivex::SpeedLevels)
Q_DECLARE_METATYPE(lumivex::CardClock)
Q_DECLARE_METATYPE(lumivex::BrightnessReadBack)
