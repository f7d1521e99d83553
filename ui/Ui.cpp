#include "ui/Ui.h"

#include <QApplication>

namespace lumivex::ui {

namespace {
MessageHook& messageHook() {
    static MessageHook hook;
    return hook;
}
DialogHook& dialogHook() {
    static DialogHook hook;
    return hook;
}
}  // namespace

void setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }
void setDialogHook(DialogHook hook) { dialogHook() = std::move(hook); }

QMessageBox::StandardButton message(QWidget* parent, Box kind, const QString& text,
                                    QMessageBox::StandardButtons buttons, const QString& title) {
    if (messageHook()) {
        return messageHook()(kind, text, buttons);
    }
    const QString caption = title.isEmpty() ? QApplication::applicationDisplayName() : title;
    switch (kind) {
    case Box::Information:
        return QMessageBox::information(parent, caption, text, buttons);
    case Box::Warning:
        return QMessageBox::warning(parent, caption, text, buttons);
    case Box::Error:
        return QMessageBox::critical(parent, caption, text, buttons);
    case Box::Question:
        return QMessageBox::question(parent, caption, text, buttons);
    }
    return QMessageBox::NoButton;
}

bool closeAfterAsking(QWidget* parent, const QString& prompt, const std::function<bool()>& save) {
    switch (message(parent, Box::Question, prompt, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

int execDialog(QDialog* dialog) {
    if (dialogHook()) {
        return dialogHook()(dialog);
    }
    return dialog->exec();
}

}  // namespace lumivex::ui
