#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace lumivex {

class Store;

// Change a program's number. Not modal.
class RenumberDialog : public QDialog {
    Q_OBJECT
public:
    RenumberDialog(QWidget* parent, Store* store);

    // Fills the dialog for a program and shows it.
    void openFor(qint64 programId);
    // "确定": checks the new number against the screen's other programs and
    // stores it.
    void tryAccept();

    // Offers the button that deletes the program's old number from the
    // card (hidden until a window serves that command).
    void offerDeleteFromCard(bool offered);

    qint64 programId() const { return m_programId; }
    qint64 screenId() const { return m_screenId; }
    int oldItem() const { return m_oldItem; }

signals:
    // The store holds the program's new number.
    void renumbered(qint64 programId, const QString& name, int item, int frame, int filetype);
    // "从控制卡中删除原节目": the program's old number is to go from the card.
    void deleteFromCardRequested(qint64 programId);

private:
    Store* m_store;
    QLabel* m_programName = nullptr;        // ItemName
    QLabel* m_oldNumber = nullptr;          // oldno
    QSpinBox* m_newNumber = nullptr;        // newno
    QPushButton* m_deleteOldButton = nullptr;  // RzBitBtn3
    qint64 m_programId = -1;
    qint64 m_screenId = -1;
    int m_oldItem = 0;
    int m_pages = 1;
    int m_filetype = 0;
    QString m_name;
};

}  // namespace lumivex
