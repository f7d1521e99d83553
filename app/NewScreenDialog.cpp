/*
 * Dialog for a new screen's settings: name, size within the screen size limits, colour, OE
 * polarity, address, scan mode and two data options. prepare copies the newest screen's settings
 * in before the dialog opens, tryAccept checks the name, and screen turns the controls into a
 * CardRow to store. The colour and OE values are stored as list indexes, so the order of the
 * entries must match the stored numbers.
 */
#include "app/NewScreenDialog.h"

#include "app/DialogParts.h"
#include "link/Choices.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Ui.h"
#include "words/ChoiceTexts.h"

#include <QCheckBox>
#include <QComboBox>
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

    m_nameEdit = new QLineEdit(QStringLiteral("新卡1"), this);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    m_widthBox = new dialog_parts::StepSpinBox(this);
    m_widthBox->setObjectName(QStringLiteral("kw"));
    m_widthBox->setRange(kScreenWidthMin, kScreenWidthMax);
    m_widthBox->setSingleStep(kScreenSizeStep);
    // 128 by 48 is the starting size before there is a screen to copy from.
    m_widthBox->setValue(128);
    m_heightBox = new dialog_parts::StepSpinBox(this);
    m_heightBox->setObjectName(QStringLiteral("kh"));
    m_heightBox->setRange(kScreenHeightMin, kScreenHeightMax);
    m_heightBox->setSingleStep(kScreenSizeStep);
    m_heightBox->setValue(48);
    m_colourList = list(this, "cl");
    m_colourList->addItem(QStringLiteral("单红色"), QStringLiteral("0"));
    m_colourList->addItem(QStringLiteral("双色"), QStringLiteral("1"));
    m_oeList = list(this, "RzComboBox4");
    m_oeList->addItem(QStringLiteral("OE低有效"), QStringLiteral("0"));
    m_oeList->addItem(QStringLiteral("OE高有效"), QStringLiteral("1"));
    m_addressBox = new QSpinBox(this);
    m_addressBox->setObjectName(QStringLiteral("addr"));
    m_addressBox->setRange(0, 254);
    // Disabled, so the address stays at the spin box's starting value of 0, the low end of its
    // range.
    m_addressBox->setEnabled(false);
    m_scanList = list(this, "RzComboBox7");
    const QStringList scanCaptions = scanModeCaptions();
    // Reads the first 25 captions, so scanModeCaptions must return at least that many. Each
    // entry's data is the single character that scanModeValue gives for its index. The chosen mode
    // is never read by screen().
    for (int i = 0; i < 25; ++i) {
        m_scanList->addItem(scanCaptions[i], QString(QLatin1Char(scanModeValue(i))));
    }
    m_mirrorBox = new QCheckBox(QStringLiteral("数据镜像"), this);
    m_mirrorBox->setObjectName(QStringLiteral("RzCheckBox3"));
    m_invertBox = new QCheckBox(QStringLiteral("数据反向"), this);
    m_invertBox->setObjectName(QStringLiteral("RzCheckBox1"));

    int row = 0;
    grid->addWidget(label(this, "na", QStringLiteral("控制卡名称")), row, 0);
    grid->addWidget(m_nameEdit, row++, 1, 1, 3);
    grid->addWidget(label(this, "RzLabel5", QStringLiteral("宽度")), row, 0);
    grid->addWidget(m_widthBox, row, 1);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("高度")), row, 2);
    grid->addWidget(m_heightBox, row++, 3);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("色彩")), row, 0);
    grid->addWidget(m_colourList, row, 1);
    grid->addWidget(label(this, "RzLabel3", QStringLiteral("OE")), row, 2);
    grid->addWidget(m_oeList, row++, 3);
    grid->addWidget(label(this, "RzLabel4", QStringLiteral("地址")), row, 0);
    grid->addWidget(m_addressBox, row, 1);
    grid->addWidget(label(this, "RzLabel10", QStringLiteral("扫描")), row, 2);
    grid->addWidget(m_scanList, row++, 3);
    grid->addWidget(m_mirrorBox, row, 0, 1, 2);
    grid->addWidget(m_invertBox, row++, 2, 1, 2);

    grid->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("确定"), "BitBtn2", QStringLiteral("取消")), row, 0, 1,
                    4);
}

void NewScreenDialog::prepare(const std::optional<CardRow>& newest) {
    if (newest) {
        m_widthBox->setValue(newest->width);
        m_heightBox->setValue(newest->height);
        // The stored OE and colour values are used directly as list indexes, in the order the
        // entries were added.
        m_oeList->setCurrentIndex(newest->oe);
        m_colourList->setCurrentIndex(newest->color);
        m_mirrorBox->setChecked(newest->turnover);
    }
    // Without a screen to copy from, a list the language left without a
    // selection shows the entry that is stored for it: the first.
    for (QComboBox* choice : {m_colourList, m_oeList}) {
        // Example: after the language refills the colour list and leaves its selection at -1, this
        // picks index 0, the same value that screen() stores through std::max when nothing is
        // chosen.
        if (choice->currentIndex() < 0 && choice->count() > 0) {
            choice->setCurrentIndex(0);
        }
    }
}

CardRow NewScreenDialog::screen() const {
    CardRow row;
    row.card = m_nameEdit->text();
    row.width = m_widthBox->value();
    row.height = m_heightBox->value();
    // std::max turns a list with no selection (-1) into 0, the first entry.
    row.oe = std::max(0, m_oeList->currentIndex());
    row.color = std::max(0, m_colourList->currentIndex());
    // The data-invert box is stored in showtime and the mirror box in turnover.
    row.showtime = m_invertBox->isChecked();
    // The dialog has no control for this value; it is fixed.
    row.waittime = 0;
    row.addr = m_addressBox->value();
    row.turnover = m_mirrorBox->isChecked();
    // The dialog has no control for this value; it is fixed.
    row.use138 = true;
    return row;
}

void NewScreenDialog::tryAccept() {
    const QString name = m_nameEdit->text();
    // A screen without a name would be a blank line in the tree; renaming
    // and the command line refuse it too.
    if (name.trimmed().isEmpty()) {
        ui::information(this, messages::enterName());
        m_nameEdit->setFocus();
        return;
    }
    if (dialog_parts::refuseControlCharacters(this, m_nameEdit)) {
        return;
    }
    // findByName looks up the name alone, so screen names must be unique across the whole store.
    dialog_parts::acceptUnlessTaken(
        this, m_nameEdit, [&] { return screens::findByName(*m_store, name).has_value(); }, messages::screenExists(name));
}

}  // namespace lumivex
