/*
 * Collects a new name for a screen or a program. setName fills the edit with the current name, all
 * of it selected. tryAccept refuses a blank name or one with control characters, then hands the
 * shared helper a check for whether any screen already has the name. name() returns the text
 * exactly as typed.
 */
#include "app/RenameDialog.h"

#include "app/DialogParts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Ui.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::label;
using dialog_parts::okCancelRow;

RenameDialog::RenameDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Thintform"));
    setWindowTitle(QStringLiteral("重命名"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "RzLabel1", QStringLiteral("新名称：")));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    m_nameEdit->setMinimumWidth(260);
    layout->addWidget(m_nameEdit);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("取消")));
}

void RenameDialog::setName(const QString& name) {
    m_nameEdit->setText(name);
    m_nameEdit->selectAll();
}

QString RenameDialog::name() const { return m_nameEdit->text(); }

void RenameDialog::tryAccept() {
    const QString name = m_nameEdit->text();
    // A name of only spaces counts as empty. Trimming is used only for this check, so name() still
    // returns any leading or trailing spaces.
    if (name.trimmed().isEmpty()) {
        ui::information(this, messages::enterName());
        return;
    }
    if (dialog_parts::refuseControlCharacters(this, m_nameEdit)) {
        return;
    }
    // Programs are checked against screen names too: a name is never shared
    // between a screen and anything else.
    dialog_parts::acceptUnlessTaken(
        this, m_nameEdit, [&] { return screens::findByName(*m_store, name).has_value(); }, messages::screenExists(name));
}

}  // namespace lumivex
