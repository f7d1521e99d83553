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
    Edit1 = new QLineEdit(QStringLiteral("节目组1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("Cancel")));
}

void NewGroupDialog::tryAccept() {
    const QString name = Edit1->text();
    if (dialog_parts::refuseControlCharacters(this, Edit1)) {
        return;
    }
    dialog_parts::acceptUnlessTaken(
        this, Edit1, [&] { return groups::exists(*m_store, cardId, name); }, messages::groupExists(name));
}

}  // namespace lumivex
