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
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(260);
    layout->addWidget(Edit1);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("取消")));
}

void RenameDialog::tryAccept() {
    const QString name = Edit1->text();
    if (name.trimmed().isEmpty()) {
        ui::information(this, messages::enterName());
        return;
    }
    if (dialog_parts::refuseControlCharacters(this, Edit1)) {
        return;
    }
    // Programs are checked against screen names too: a name is never shared
    // between a screen and anything else.
    dialog_parts::acceptUnlessTaken(
        this, Edit1, [&] { return screens::findByName(*m_store, name).has_value(); }, messages::screenExists(name));
}

}  // namespace lumivex
