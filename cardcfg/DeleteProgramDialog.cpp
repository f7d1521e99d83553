/*
 * A non-modal dialog that deletes the program remembered by openFor in one of three ways, each
 * behind an Ok/Cancel question. Deleting from the card goes through one of two CardDeletion waits,
 * one per card button, and each has its own countdown and handlers. The screen-only wait just
 * reports its outcome. The both-ways wait removes the program from the store only on
 * acknowledgement and then closes. Store removal always passes through removeFromStore, which
 * tells the shell only after the store call succeeded.
 */
#include "cardcfg/DeleteProgramDialog.h"

#include "cardcfg/CardDeletion.h"
#include "cardcfg/DialogTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

DeleteProgramDialog::DeleteProgramDialog(Store& store, CardConsole& console, Shell& shell, QWidget* parent)
    : QDialog(parent), m_store(store), m_shell(shell) {
    setObjectName(QStringLiteral("Tdelmsgf"));
    setWindowTitle(QStringLiteral("删除信息"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(16);

    deleteFromScreenButton = button(this, "RzBitBtn1", QStringLiteral("从屏中删除"));
    deleteFromStoreButton = button(this, "RzBitBtn2", QStringLiteral("软件中删除"));
    deleteFromBothButton = button(this, "RzBitBtn3", QStringLiteral("屏和软件中都删除"));
    grid->addWidget(deleteFromScreenButton, 0, 0);
    grid->addWidget(deleteFromStoreButton, 0, 1);
    grid->addWidget(deleteFromBothButton, 0, 2);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("软件中继续保留本节目,\n但在屏中删除并不再显示")), 1, 0,
                    Qt::AlignTop);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("软件上删除此节目,\n但屏上继续显示")), 1, 1, Qt::AlignTop);
    grid->addWidget(label(this, "RzLabel3", QStringLiteral("软件和屏上都不再\n显示此信息")), 1, 2, Qt::AlignTop);
    auto* closeButton = button(this, "RzBitBtn4", QStringLiteral("关闭"));
    // Which program the buttons work on.
    programLabel = label(this, "programLabel", QString());
    auto* row = new QHBoxLayout;
    row->addWidget(programLabel);
    row->addStretch();
    row->addWidget(closeButton);
    grid->addLayout(row, 2, 0, 1, 3);

    // With 4 ms ticks a wait of 1,000 ticks lasts about four seconds. Keeping two waits means what
    // follows an answer depends on which button started the wait.
    screenWait = new CardDeletion(store, console, kTickMs, this);
    bothWait = new CardDeletion(store, console, kTickMs, this);

    connect(deleteFromScreenButton, &QPushButton::clicked, this, &DeleteProgramDialog::deleteFromScreen);
    connect(deleteFromStoreButton, &QPushButton::clicked, this, &DeleteProgramDialog::deleteFromSoftware);
    connect(deleteFromBothButton, &QPushButton::clicked, this, &DeleteProgramDialog::deleteFromBoth);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    connect(screenWait, &CardDeletion::acknowledged, this,
            [this] { ui::information(this, cardcfg_texts::deletedFromScreen()); });
    connect(screenWait, &CardDeletion::timedOut, this, [this] { ui::warning(this, cardcfg_texts::deleteTimedOut()); });
    // This removes the id the signal carries, the one the wait started with, not m_programId,
    // which a later openFor may have changed.
    connect(bothWait, &CardDeletion::acknowledged, this, [this](qint64 programId) {
        removeFromStore(programId);
        ui::information(this, cardcfg_texts::deletedFromScreen());
        close();
    });
    // The store keeps the program when the card did not answer.
    connect(bothWait, &CardDeletion::timedOut, this, [this] { ui::warning(this, cardcfg_texts::deleteTimedOut()); });
}

void DeleteProgramDialog::openFor(qint64 programId) {
    m_programId = programId;
    std::optional<ItemRow> program;
    try {
        // A store failure leaves `program` empty and the label blank, but m_programId is already
        // set, so the buttons still act on that id.
        program = items::byId(m_store, programId);
    } catch (const StoreError&) {
    }
    programLabel->setText(program ? messages::pick(QStringLiteral("节目: %1 (编号 %2)"), QStringLiteral("節目: %1 (編號 %2)"),
                                                   QStringLiteral("Program: %1 (number %2)"))
                                        .arg(program->name)
                                        .arg(program->item)
                                  : QString());
    show();
    raise();
    activateWindow();
}

bool DeleteProgramDialog::confirm(const QString& question) {
    // Only Ok confirms; Cancel or any other answer declines.
    return ui::message(this, ui::Box::Information, question, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// True only when the wait started; a program missing from the store gives the read-failed message,
// a StoreError gives the store's text. The callers do not use the result.
bool DeleteProgramDialog::startWait(CardDeletion* wait) {
    try {
        if (wait->start(m_programId)) {
            return true;
        }
        ui::error(this, messages::readFailed());
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
    }
    return false;
}

void DeleteProgramDialog::deleteFromScreen() {
    if (confirm(cardcfg_texts::confirmDeleteFromScreen())) {
        startWait(screenWait);
    }
}

void DeleteProgramDialog::deleteFromSoftware() {
    if (!confirm(cardcfg_texts::confirmDeleteFromSoftware())) {
        return;
    }
    // Nothing goes to the card. The dialog closes even when removal failed, after removeFromStore
    // has shown the error.
    removeFromStore(m_programId);
    close();
}

void DeleteProgramDialog::deleteFromBoth() {
    if (confirm(cardcfg_texts::confirmDeleteFromBoth())) {
        startWait(bothWait);
    }
}

void DeleteProgramDialog::removeFromStore(qint64 programId) {
    try {
        items::remove(m_store, programId);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return;
    }
    // The shell hears of the deletion only after the store removal returned, so the tree and an
    // open editor never drop a program the store still holds.
    m_shell.programDeleted(programId);
}

}  // namespace lumivex
