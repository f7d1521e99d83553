#pragma once

// Ctrl-C and SIGTERM as a Qt signal, so that a command can end what it does
// properly (a send-all switches the screen back on) instead of dying in the
// middle. A second interruption ends the program at once, as usual.

#include <QObject>

namespace lumivex::cli {

class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(QObject* parent = nullptr);
    ~InterruptWatch() override;

signals:
    void interrupted();
};

}  // namespace lumivex::cli
