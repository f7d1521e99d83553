#pragma once

// The small dialogs of the main window: about box, new screen, new program
// group, rename and renumber. Each is created once at start and reused.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace lumivex {

class Store;
class MainWindow;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};

// New screen.
class NewScreenDialog : public QDialog {
    Q_OBJECT
public:
    NewScreenDialog(QWidget* parent, Store* store);

    QLineEdit* Edit1 = nullptr;   // name
    QSpinBox* kw = nullptr;       // width
    QSpinBox* kh = nullptr;       // height
    QComboBox* cl = nullptr;      // colour
    QComboBox* oeList = nullptr;  // OE polarity (RzComboBox4)
    QSpinBox* addr = nullptr;     // card address, not editable
    QComboBox* scanList = nullptr;  // scan mode (RzComboBox7), not stored
    QCheckBox* mirrorBox = nullptr;  // "数据镜像" (RzCheckBox3) -> turnover
    QCheckBox* invertBox = nullptr;  // "数据反向" (RzCheckBox1) -> showtime

    // The OK button's check: the name must not belong to a screen already.
    void tryAccept();

private:
    Store* m_store;
};

// New program group.
class NewGroupDialog : public QDialog {
    Q_OBJECT
public:
    NewGroupDialog(QWidget* parent, Store* store);
    QLineEdit* Edit1 = nullptr;
    qint64 cardId = -1;
    void tryAccept();

private:
    Store* m_store;
};

// Rename a screen or a program.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    RenameDialog(QWidget* parent, Store* store);
    QLineEdit* Edit1 = nullptr;
    void tryAccept();

private:
    Store* m_store;
};

// Change a program's number. Not modal.
class RenumberDialog : public QDialog {
    Q_OBJECT
public:
    RenumberDialog(MainWindow* mainForm, Store* store);

    // Fills the dialog for a program and shows it.
    void openFor(qint64 programId);
    void tryAccept();

    QLabel* programName = nullptr;
    QLabel* oldNumber = nullptr;
    QSpinBox* newNumber = nullptr;
    QPushButton* deleteOldButton = nullptr;  // RzBitBtn3

    qint64 programId() const { return m_programId; }
    qint64 screenId() const { return m_screenId; }
    int oldItem() const { return m_oldItem; }

private:
    MainWindow* m_main;
    Store* m_store;
    qint64 m_programId = -1;
    qint64 m_screenId = -1;
    int m_oldItem = 0;
    int m_pages = 1;
    int m_filetype = 0;
    QString m_name;
};

}  // namespace lumivex
