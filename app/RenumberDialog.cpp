/*
 * Changes a program's number in a dialog that stays open beside the main window. openFor copies
 * the program's stored row into member fields and the labels, then shows the dialog. tryAccept
 * checks the chosen number against the other programs of the same screen, stores it, and emits
 * renumbered with the fields openFor kept. The delete-from-card button only forwards the program
 * id through deleteFromCardRequested, and it stays hidden until offerDeleteFromCard shows it.
 */
#include "app/RenumberDialog.h"

#include "app/DialogParts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

RenumberDialog::RenumberDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Tsetidf"));
    setWindowTitle(QStringLiteral("重新设置ID"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    m_programName = label(this, "ItemName", QString());
    m_oldNumber = label(this, "oldno", QString());
    m_newNumber = new QSpinBox(this);
    m_newNumber->setObjectName(QStringLiteral("newno"));
    // The spin box accepts 0 to 200. openFor sets it to the stored number, and QSpinBox clamps any
    // value outside that range.
    m_newNumber->setRange(0, 200);
    grid->addWidget(m_programName, 0, 0, 1, 3);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("原编号")), 1, 0);
    grid->addWidget(m_oldNumber, 1, 1);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("新编号")), 2, 0);
    grid->addWidget(m_newNumber, 2, 1);
    auto* note = label(this, "RzLabel4",
                       QStringLiteral("提示：编号修改以后，如果原来节目已经发送到控制卡里了，\n"
                                      "原来节目不会被删除，控制卡里原来的编号也不会改变，\n"
                                      "因此您如果不想再在原来编号显示原来的消息，请先点击左边的\n"
                                      "按钮删除原消息，然后更改过编号后再发送一次。"));
    note->setWordWrap(true);
    grid->addWidget(note, 3, 0, 1, 3);
    m_deleteOldButton = button(this, "RzBitBtn3", QStringLiteral("从控制卡中删除原节目"));
    // Enter in the number field confirms, as in the other small dialogs.
    QHBoxLayout* buttons =
        dialog_parts::okCancelRow(this, "RzBitBtn1", QStringLiteral("确定"), "RzBitBtn2", QStringLiteral("取消"));
    buttons->insertWidget(0, m_deleteOldButton);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // Deleting the old program from the card is a card command: the tree's
    // commands offer the button when the card's windows serve it.
    m_deleteOldButton->setVisible(false);
    // The lambda reads m_programId when clicked, so it carries the program of the latest openFor,
    // or -1 if openFor never found a row.
    connect(m_deleteOldButton, &QPushButton::clicked, this, [this] { emit deleteFromCardRequested(m_programId); });
}

void RenumberDialog::offerDeleteFromCard(bool offered) { m_deleteOldButton->setVisible(offered); }

void RenumberDialog::openFor(qint64 programId) {
    const auto row = items::byId(*m_store, programId);
    // An id with no row leaves the dialog as it was: hidden, or still showing the previous
    // program's fields.
    if (!row) {
        return;
    }
    m_programId = row->id;
    m_screenId = row->card;
    m_oldItem = row->item;
    m_pages = row->frame;
    m_filetype = row->filetype;
    m_name = row->name;
    m_programName->setText(row->name);
    m_oldNumber->setText(QString::number(row->item));
    m_newNumber->setValue(row->item);
    show();
    raise();
    activateWindow();
}

void RenumberDialog::tryAccept() {
    const int target = m_newNumber->value();
    // An unchanged number closes the dialog without touching the store or emitting renumbered.
    if (target == m_oldItem) {
        accept();
        return;
    }
    // A store that fails here (locked by another program, damaged) is
    // reported; the dialog stays open and nothing is changed.
    try {
        if (!items::atNumber(*m_store, m_screenId, target).isEmpty()) {
            ui::information(this, messages::numberTaken());
            return;
        }
        const auto lower = items::below(*m_store, m_screenId, target, m_oldItem);
        // The last entry of the lower list is taken as the closest program under the target, and
        // it occupies its number plus its frame count. For example, one at 5 with 3 frames holds 5
        // to 7, so a target of 7 is refused and 8 passes.
        if (!lower.isEmpty() && target < lower.last().item + lower.last().frame) {
            ui::information(this, messages::numberTakenBefore());
            return;
        }
        const auto upper = items::above(*m_store, m_screenId, target, m_oldItem);
        // The moved program needs the target plus its own page count free. With 4 pages moved to
        // 10 it spans 10 to 13, so a following program at 13 is refused and one at 14 fits.
        if (!upper.isEmpty() && upper.first().item < target + m_pages) {
            ui::information(this, messages::numberNoRoom());
            return;
        }
        // Fails too when the program went meanwhile.
        items::renumber(*m_store, m_programId, target);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    // Reached only after renumber returned without throwing. m_oldItem and the label then follow
    // the stored number, so a later tryAccept compares against it.
    emit renumbered(m_programId, m_name, target, m_pages, m_filetype);
    m_oldItem = target;
    m_oldNumber->setText(QString::number(target));
    accept();
}

}  // namespace lumivex
