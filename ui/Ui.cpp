/*
 * Sends every message box and modal dialog through two optional hooks held in function-local
 * statics. When a hook is set, it answers in place of Qt. closeAfterAsking turns the Yes/No/Cancel
 * answer of message into a decision on closing. typeableTimeField attaches a filter object that
 * selects the field's current section after focus or a click.
 */
#include "ui/Ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace lumivex::ui {

namespace {
// The function-local static is built on first use, so it does not depend on static initialisation
// order across files. An empty function means no hook is set.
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
    // The hook receives no parent and no title.
    if (messageHook()) {
        return messageHook()(kind, text, buttons);
    }
    // An empty title falls back to the application's display name.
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
    // This line is reached only for a value outside the enumeration.
    return QMessageBox::NoButton;
}

// Yes leaves the decision to the save's result. Cancel, or dismissing the box in any other way,
// returns false.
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

namespace {

class SectionSelector : public QObject {
public:
    // The field is the parent, so the selector is deleted along with it.
    explicit SectionSelector(QDateTimeEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) {
            // After the field has placed its caret.
            QPointer<QDateTimeEdit> field = m_field;
            // Deferring with a zero-delay timer runs after the field's own event handling. The
            // QPointer covers a field destroyed before the timer fires, and the focus check skips
            // the selection when the focus has already moved on.
            QTimer::singleShot(0, m_field, [field] {
                if (field && field->hasFocus()) {
                    field->setSelectedSection(field->currentSection());
                }
            });
        }
        // The base filter returns false, so the event still reaches the field.
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit* m_field;
};

}  // namespace

// A single selector watches both the field and its inner line edits, because focus and mouse
// events can arrive at either. Only the children that exist at this call are covered.
void typeableTimeField(QDateTimeEdit* field) {
    auto* selector = new SectionSelector(field);
    field->installEventFilter(selector);
    for (QLineEdit* line : field->findChildren<QLineEdit*>()) {
        line->installEventFilter(selector);
    }
}

}  // namespace lumivex::ui
