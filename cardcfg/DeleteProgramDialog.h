#pragma once

// Deleting one program: from the card only, from the store only, or from
// both (the store only once the card has acknowledged). Not modal.

#include <QDialog>

class QLabel;
class QPushButton;

namespace lumivex {

class CardDeletion;
class CardConsole;
class Shell;
class Store;

class DeleteProgramDialog : public QDialog {
    Q_OBJECT
public:
    // Ticks of the two countdowns, in milliseconds.
    static constexpr int kTickMs = 4;

    DeleteProgramDialog(Store& store, CardConsole& console, Shell& shell, QWidget* parent);

    // Remembers the program and shows the dialog.
    void openFor(qint64 programId);
    qint64 programId() const { return m_programId; }

    // "从屏中删除": the card only; the store and the tree stay.
    void deleteFromScreen();
    // "软件中删除": the store, the tree and an open editor; nothing is sent.
    void deleteFromSoftware();
    // "屏和软件中都删除": the card first, then, once it has acknowledged,
    // what "软件中删除" removes.
    void deleteFromBoth();

    QLabel* programLabel = nullptr;  // the program's name and number
    CardDeletion* screenWait = nullptr;  // timer 1
    CardDeletion* bothWait = nullptr;  // timer 2

private:
    QPushButton* deleteFromScreenButton = nullptr;
    QPushButton* deleteFromStoreButton = nullptr;
    QPushButton* deleteFromBothButton = nullptr;

    bool confirm(const QString& question);
    bool startWait(CardDeletion* wait);
    void removeFromStore(qint64 programId);

    Store& m_store;
    Shell& m_shell;
    qint64 m_programId = -1;
};

}  // namespace lumivex
