#pragma once

// Building blocks of the main window's small dialogs beside the named
// controls and the OK/cancel row of every dialog (ui/DialogParts.h): the
// step spin box and the name check.

#include "store/Messages.h"
#include "domain/Rules.h"
#include "store/Store.h"
#include "ui/DialogParts.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

namespace lumivex::dialog_parts {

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
    if (!hasControlCharacters(field->text())) {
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
