#pragma once

// Building blocks of the main window's small dialogs: the named controls of
// every dialog (ui/DialogParts.h), one OK/cancel row and the name check.

#include "store/Messages.h"
#include "store/Rules.h"
#include "store/Store.h"
#include "ui/DialogParts.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace lumivex::dialog_parts {

// The OK and cancel buttons at the bottom right of a dialog: OK runs the
// dialog's own check, cancel closes it.
template <typename Dialog>
QHBoxLayout* okCancelRow(Dialog* dialog, const char* okName, const QString& okText, const char* cancelName,
                         const QString& cancelText) {
    auto* ok = button(dialog, okName, okText);
    auto* cancel = button(dialog, cancelName, cancelText);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &Dialog::tryAccept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// A spin box that takes only its minimum plus whole steps: a typed 33 is
// not a screen width, and goes back to the last value taken.
class StepSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state != QValidator::Acceptable) {
            return state;
        }
        return (valueFromText(text) - minimum()) % singleStep() == 0 ? QValidator::Acceptable
                                                                      : QValidator::Intermediate;
    }
};

// Names are one line: a name with a TAB or a line break is refused with a
// message, and the focus goes back to the field.
inline bool refuseControlCharacters(QDialog* dialog, QLineEdit* field) {
    if (!NameHasControlCharacters(field->text())) {
        return false;
    }
    ui::information(dialog, messages::nameHasControlCharacters());
    field->setFocus();
    return true;
}

// The OK check of a name field: the dialog closes with OK unless `taken`
// finds the name in use (the message is shown and the focus goes back to the
// field) or the lookup fails (the dialog stays open).
template <typename Taken>
void acceptUnlessTaken(QDialog* dialog, QLineEdit* field, Taken taken, const QString& message) {
    try {
        if (taken()) {
            ui::information(dialog, message);
            field->setFocus();
            return;
        }
    } catch (const StoreError&) {
        return;
    }
    dialog->accept();
}

}  // namespace lumivex::dialog_parts
