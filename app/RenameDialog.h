#pragma once

#include <QDialog>

class QLineEdit;

namespace lumivex {

class Store;

// Rename a screen or a program.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    RenameDialog(QWidget* parent, Store* store);
    QLineEdit* Edit1 = nullptr;
    // The OK button's check: a name, and not one a screen has.
    void tryAccept();

private:
    Store* m_store;
};

}  // namespace lumivex
