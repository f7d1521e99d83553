#pragma once

#include <QDialog>

class QLineEdit;

namespace lumivex {

class Store;

// New program group of a screen.
class NewGroupDialog : public QDialog {
    Q_OBJECT
public:
    NewGroupDialog(QWidget* parent, Store* store);
    QLineEdit* Edit1 = nullptr;
    qint64 cardId = -1;  // the screen the group is added to
    // The OK button's check: the screen must not have a group of this name.
    void tryAccept();

private:
    Store* m_store;
};

}  // namespace lumivex
