#pragma once

// Message boxes and modal dialogs go through these functions, so that the
// windows' tests can answer them without a person at the screen.

#include <QDateTimeEdit>
#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace lumivex::ui {

enum class Box { Information, Warning, Error, Question };

// Shows a message box and returns the button pressed. `buttons` as in
// QMessageBox; Ok when none are given.
QMessageBox::StandardButton message(QWidget* parent, Box kind, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    const QString& title = QString());

inline void information(QWidget* parent, const QString& text) { message(parent, Box::Information, text); }
inline void warning(QWidget* parent, const QString& text) { message(parent, Box::Warning, text); }
inline void error(QWidget* parent, const QString& text) { message(parent, Box::Error, text); }

// Asks whether to save a modified program before its editor closes: Yes
// saves (the window stays open when the save fails), No closes without
// saving, Cancel stays. True when the window may close.
bool closeAfterAsking(QWidget* parent, const QString& prompt, const std::function<bool()>& save);

// Runs a dialog modally and returns its result code.
int execDialog(QDialog* dialog);

// A time field that takes typed digits wherever it was clicked: clicking or
// tabbing into it selects the hour or minute under the caret, so the digits
// replace it instead of being refused.
void typeableTimeField(QDateTimeEdit* field);

// Test hooks: replace how boxes and modal dialogs are shown. A null function
// restores the default.
using MessageHook = std::function<QMessageBox::StandardButton(Box, const QString&, QMessageBox::StandardButtons)>;
using DialogHook = std::function<int(QDialog*)>;
void setMessageHook(MessageHook hook);
void setDialogHook(DialogHook hook);

}  // namespace lumivex::ui
