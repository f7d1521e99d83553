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

#include <atomic>

namespace lumivex {

class LinkEvents : public QObject {
    Q_OBJECT
public:
    explicit LinkEvents(QObject* parent = nullptr);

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
    // The card acknowledged a command whose answer the result pane shows as
    // acknowledged (the front ends word it: ResponseText2).
    void acknowledged();
    // A window's command got no answer in time; `what` names it as the
    // window shows it (its window and button). The front ends word it.
    void commandUnanswered(const QString& what);
    void ackNumberSet(quint16 number);
    void fontChunkReplySet(quint32 chunkSize);
    void firmwareReadySet();
    void deleteAcknowledged();
    void screenParamsRead(const lumivex::ScreenParamsReadBack& params);
    void paramsReadSet();
    void speedLevelsRead(const lumivex::SpeedLevels& levels);
    // The clock as read (the windows word it with `clockText`).
    void clockRead(const lumivex::CardClock& clock);
    void brightnessRead(const lumivex::BrightnessReadBack& schedule);
};

}  // namespace lumivex

Q_DECLARE_METATYPE(lumivex::ScreenParamsReadBack)
Q_DECLARE_METATYPE(lumivex::SpeedLevels)
Q_DECLARE_METATYPE(lumivex::CardClock)
Q_DECLARE_METATYPE(lumivex::BrightnessReadBack)
