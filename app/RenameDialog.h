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

    // Shows the current name, all of it chosen so that typing replaces it.
    void setName(const QString& name);
    // The new name as typed.
    QString name() const;

    // The OK button's check: a name, and not one a screen has.
    void tryAccept();

private:
    Store* m_store;
    QLineEdit* m_nameEdit = nullptr;  // Edit1
};

}  // namespace lumivex
