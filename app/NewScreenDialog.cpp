#include "app/NewScreenDialog.h"

#include "app/DialogParts.h"
#include "link/Choices.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Ui.h"
#include "words/ChoiceTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace lumivex {

using dialog_parts::label;
using dialog_parts::list;
using dialog_parts::okCancelRow;

NewScreenDialog::NewScreenDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("TNcardform"));
    setWindowTitle(QStringLiteral("新建屏(节目组)"));
    auto* grid = new QGridLayout(this);
    // The dialog takes the size its controls ask for, again each time the
    // language refills its lists with longer or shorter entries.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    Edit1 = new QLineEdit(QStringLiteral("新卡1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    kw = new dialog_parts::StepSpinBox(this);
    kw->setObjectName(QStringLiteral("kw"));
    kw->setRange(kScreenWidthMin, kScreenWidthMax);
    kw->setSingleStep(kScreenSizeStep);
    kw->setValue(128);
    kh = new dialog_parts::StepSpinBox(this);
    kh->setObjectName(QStringLiteral("kh"));
    kh->setRange(kScreenHeightMin, kScreenHeightMax);
    kh->setSingleStep(kScreenSizeStep);
    kh->setValue(48);
    cl = list(this, "cl");
    cl->addItem(QStringLiteral("单红色"), QStringLiteral("0"));
    cl->addItem(QStringLiteral("双色"), QStringLiteral("1"));
    oeList = list(this, "RzComboBox4");
    oeList->addItem(QStringLiteral("OE低有效"), QStringLiteral("0"));
    oeList->addItem(QStringLiteral("OE高有效"), QStringLiteral("1"));
    addr = new QSpinBox(this);
    addr->setObjectName(QStringLiteral("addr"));
    addr->setRange(0, 254);
    addr->setEnabled(false);
    scanList = list(this, "RzComboBox7");
    const QStringList scanCaptions = scanModeCaptions();
    for (int i = 0; i < 25; ++i) {
        scanList->addItem(scanCaptions[i], QString(QLatin1Char(scanModeValue(i))));
    }
    mirrorBox = new QCheckBox(QStringLiteral("数据镜像"), this);
    mirrorBox->setObjectName(QStringLiteral("RzCheckBox3"));
    invertBox = new QCheckBox(QStringLiteral("数据反向"), this);
    invertBox->setObjectName(QStringLiteral("RzCheckBox1"));

    int row = 0;
    grid->addWidget(label(this, "na", QStringLiteral("控制卡名称")), row, 0);
    grid->addWidget(Edit1, row++, 1, 1, 3);
    grid->addWidget(label(this, "RzLabel5", QStringLiteral("宽度")), row, 0);
    grid->addWidget(kw, row, 1);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("高度")), row, 2);
    grid->addWidget(kh, row++, 3);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("色彩")), row, 0);
    grid->addWidget(cl, row, 1);
    grid->addWidget(label(this, "RzLabel3", QStringLiteral("OE")), row, 2);
    grid->addWidget(oeList, row++, 3);
    grid->addWidget(label(this, "RzLabel4", QStringLiteral("地址")), row, 0);
    grid->addWidget(addr, row, 1);
    grid->addWidget(label(this, "RzLabel10", QStringLiteral("扫描")), row, 2);
    grid->addWidget(scanList, row++, 3);
    grid->addWidget(mirrorBox, row, 0, 1, 2);
    grid->addWidget(invertBox, row++, 2, 1, 2);

    grid->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("确定"), "BitBtn2", QStringLiteral("取消")), row, 0, 1,
                    4);
}

void NewScreenDialog::tryAccept() {
    const QString name = Edit1->text();
    // A screen without a name would be a blank line in the tree; renaming
    // and the command line refuse it too.
    if (name.trimmed().isEmpty()) {
        ui::information(this, messages::enterName());
        Edit1->setFocus();
        return;
    }
    if (dialog_parts::refuseControlCharacters(this, Edit1)) {
        return;
    }
    dialog_parts::acceptUnlessTaken(
        this, Edit1, [&] { return screens::findByName(*m_store, name).has_value(); }, messages::screenExists(name));
}

}  // namespace lumivex
