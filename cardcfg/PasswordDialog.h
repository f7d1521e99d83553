#pragma once

// The administrator password that guards the screen parameters and the
// alarm texts. The typed text is checked against the salted hash of the
// settings file; it is never compared or kept in the clear.

#include <QDialog>

class QLineEdit;

namespace lumivex {

class AppSettings;

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const AppSettings& settings, QWidget* parent);

    // Shows the dialog modally with an empty field; true when the right
    // password was given.
    bool askAdminPassword();

    // -1 until the right password is given, then 1.
    int tag() const { return m_tag; }
    // "确定": the right password closes the dialog, a wrong one shows the
    // dialog's message and keeps it open.
    void tryAccept();

private:
    QLineEdit* passwordEdit = nullptr;

    const AppSettings& m_settings;
    int m_tag = -1;
};

}  // namespace lumivex
