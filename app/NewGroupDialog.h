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

    // The screen the group is added to.
    void setScreenId(qint64 screenId) { m_screenId = screenId; }
    qint64 screenId() const { return m_screenId; }
    // The group's name as typed.
    QString name() const;

    // The OK button's check: the screen must not have a group of this name.
    void tryAccept();

private:
    Store* m_store;
    qint64 m_screenId = -1;
    QLineEdit* m_nameEdit = nullptr;  // Edit1
};

}  // namespace lumivex
