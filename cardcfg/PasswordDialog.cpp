/*
 * Asks for the administrator password in a small modal window and reports whether it matched.
 * askAdminPassword resets the field and m_tag, runs the dialog, then reads m_tag. tryAccept is the
 * only place that sets m_tag to 1, so cancelling or closing leaves it at -1.
 */
#include "cardcfg/PasswordDialog.h"

#include "cardcfg/DialogTexts.h"
#include "store/AppSettings.h"
#include "ui/DialogParts.h"
#include "ui/Ui.h"

#include <QGridLayout>
#include <QLineEdit>

namespace lumivex {

using dialog_parts::label;

PasswordDialog::PasswordDialog(const AppSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("Tpasswdf"));
    setWindowTitle(QStringLiteral("Password"));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("RzEdit1"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setMinimumWidth(160);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("密码")), 0, 0);
    grid->addWidget(passwordEdit, 0, 1);
    grid->addLayout(
        dialog_parts::okCancelRow(this, "RzBitBtn1", QStringLiteral("确定"), "RzBitBtn2", QStringLiteral("取消")), 1, 0,
        1, 2);
}

bool PasswordDialog::askAdminPassword() {
    passwordEdit->clear();
    // Reset so that a success from an earlier opening cannot count for this one.
    m_tag = -1;
    passwordEdit->setFocus();
    ui::execDialog(this);
    const bool granted = m_tag == 1;
    // The typed text does not stay in the window.
    passwordEdit->clear();
    return granted;
}

void PasswordDialog::tryAccept() {
    // A wrong password leaves m_tag at -1 and the dialog open. The text is selected so that the
    // next typing replaces it.
    if (m_settings.checkAdminPassword(passwordEdit->text())) {
        m_tag = 1;
        accept();
        return;
    }
    // The language table gives the message; the built-in one otherwise.
    const QString text = property("languageMessage").toString();
    ui::warning(this, text.isEmpty() ? cardcfg_texts::wrongPassword() : text);
    passwordEdit->selectAll();
    passwordEdit->setFocus();
}

}  // namespace lumivex
