#pragma once

// The commands of the main window that windows of other folders serve. The
// main window emits them with typed arguments (row ids and enums, never tree
// items or protocol characters); each serving folder connects its window in
// its install function. A command nobody serves does nothing.

#include "content/PreviewPageList.h"
#include "link/CardCommands.h"

#include <QMetaMethod>
#include <QObject>

class QWidget;

namespace lumivex {

class Commands : public QObject {
    Q_OBJECT
public:
    explicit Commands(QObject* parent = nullptr) : QObject(parent) {}

    // True when some window serves the command, e.g.
    // isServed(&Commands::deleteFromCardRequested).
    template <typename Signal>
    bool isServed(Signal signal) const {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }

signals:
    // ---- card configuration
    // Screen parameters of a screen, -1 when no screen is selected: the
    // administrator password comes first unless in service mode, and only
    // then does a missing selection end the command.
    void screenParametersRequested(qint64 screenId);
    // Points the screen-parameter dialog at a screen without opening it: its
    // screen id and the caption "Configuration -- " + the screen's name. The
    // U-disk wizard does so when it opens on a screen.
    void screenParametersTargetRequested(qint64 screenId);
    void clockRequested();
    void brightnessRequested();
    void powerScheduleRequested(qint64 screenId);
    void screenControlRequested(lumivex::ScreenControl control);
    // Deletes every program on the screen's card; the store is not touched.
    void clearCardRequested(qint64 screenId);
    // The deletion dialog for one program of a screen.
    void deleteProgramRequested(qint64 programId, qint64 screenId);
    // Deletes a program's numbers on the card and leaves the store as it is
    // (the renumber dialog, before the program gets a new number); the
    // messages go to `asker`, the window that asked.
    void deleteFromCardRequested(qint64 programId, QWidget* asker);
    // Alarm texts, behind the administrator password unless in service mode.
    void alarmRequested();

    // ---- link
    void monitorRequested();
    void linkSettingsRequested();
    // Compile one program and send it; refused with the busy text while
    // another transfer runs.
    void sendProgramRequested(qint64 programId);
    void sendAllRequested(qint64 screenId);

    // ---- many screens
    // The screen's own link ("通讯设置..." of the screen's popup).
    void screenLinkRequested(qint64 screenId);
    // Sending to many screens, this one ticked ("发送到多个屏").
    void sendScreensRequested(qint64 screenId);
    // Whoever asked a screen's card something (a service's health check)
    // tells whether it answered; the screen's node shows it.
    void screenReachabilityReported(qint64 screenId, bool reachable, const QString& detail);

    // ---- media
    void udiskRequested(qint64 screenId);
    void previewRequested(const lumivex::PreviewPageList& pages);

    // ---- store
    void softwareSettingsRequested();

    // ---- notices
    // The main window is shown for the first time; the link opens its port
    // here, before the language is applied and the tree is loaded.
    void started();
    // The operator switched the interface language (1, 2 or 3); the main
    // window's table has been applied, open editors follow.
    void languageChanged(int language);
};

}  // namespace lumivex
