#pragma once

// The application with the card's maintenance windows, for their tests: the
// dialogs found by type, the commands the program sends recorded as they
// leave the sender, and the service marker on demand.

#include "tests/app/AppFixture.h"

#include "link/ui/AnswerMark.h"
#include "link/CardLink.h"
#include "link/Protocol.h"

#include <QAbstractButton>
#include <QFile>
#include <QSettings>

namespace lumivex::test {

// Every command the link sends, as letter and data, in order.
class SentCommands {
public:
    explicit SentCommands(CardLink& link) {
        link.setMonitorHex(true);
        link.setMonitorStarted(true);
        QObject::connect(&link, &CardLink::monitorLine, &m_context, [this](const QString& line) {
            const QByteArray frame = QByteArray::fromHex(line.toLatin1());
            if (frame.size() >= kFrameOverhead) {
                list.append(CardCommand{frame.at(kFrameLetterOffset),
                                        frame.mid(kFrameDataOffset, frame.size() - kFrameOverhead)});
            }
        });
    }
    CardCommand last() const { return list.isEmpty() ? CardCommand{} : list.last(); }
    QList<CardCommand> list;

private:
    QObject m_context;
};

inline bool isSkyBlue(const QAbstractButton* b) { return b->styleSheet() == QLatin1String(AnswerMark::sentStyle()); }
inline bool isWhite(const QAbstractButton* b) { return b->styleSheet() == QLatin1String(AnswerMark::answeredStyle()); }

class ConsoleFixture : public AppFixture {
public:
    // The service marker exists (the administrator password is not asked).
    void serviceMode(bool on) {
        const QString marker = ts.folder() + QStringLiteral("/qxlabs.txt");
        QSettings(AppSettings(ts.folder()).settingsPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("Service/MarkerPath"), marker);
        if (on) {
            QFile f(marker);
            (void)f.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(marker);
        }
    }
    // COM1, the port the program opens at start, is this device.
    void cardOn(const QString& device) { AppSettings(ts.folder()).setPortDevice(1, device); }

    template <typename Dialog>
    Dialog* dialog() {
        return app->window().findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    }
    CardLink& link() { return app->link(); }
};

}  // namespace lumivex::test
