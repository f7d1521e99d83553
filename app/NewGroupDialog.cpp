/*
 * Dialog that asks for a new program group's name, starting from a default, and checks it before
 * accepting: control characters are refused first, then a name that the chosen screen already uses
 * for a group. Call setScreenId before tryAccept; otherwise the lookup runs with screen id -1.
 */
#include "app/NewGroupDialog.h"

#include "app/DialogParts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Ui.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::label;
using dialog_parts::okCancelRow;

NewGroupDialog::NewGroupDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Tngpform"));
    setWindowTitle(QStringLiteral("新控制卡"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "RzLabel1", QStringLiteral("节目组名称")));
    m_nameEdit = new QLineEdit(QStringLiteral("节目组1"), this);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(m_nameEdit);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("Cancel")));
}

QString NewGroupDialog::name() const { return m_nameEdit->text(); }

void NewGroupDialog::tryAccept() {
    const QString name = m_nameEdit->text();
    if (dialog_parts::refuseControlCharacters(this, m_nameEdit)) {
        return;
    }
    // The check is per screen, so the same group name under another screen passes.
    dialog_parts::acceptUnlessTaken(
        this, m_nameEdit, [&] { return groups::exists(*m_store, m_screenId, name); }, messages::groupExists(name));
}

}  // namespace lumivex
