#pragma once

// What the program editors (text, rich text, image, GIF) share beside the
// named controls and code lists of ui/DialogParts.h: the labels of the
// program's screen and number, reading a program, the colour list, the
// layout of their settings, the caption, the question before a modified
// program closes and the way a save's refusal reaches the operator.

#include "content/ProgramSave.h"
#include "store/Tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace lumivex::editor_parts {

// "ncard": the name of the program's screen, with the screen's id in the
// property "Tag".
QLabel* screenLabel(QWidget* editor, qint64 screenId, const QString& name);
void showScreen(QLabel* ncard, qint64 screenId, const QString& name);

// "itno": the program's first number, with the program's id in the property
// "Tag" (-1 until the first save).
QLabel* numberLabel(QWidget* editor, qint64 itemId);
// A stored program: its id goes into "Tag" of the label, its number into
// the label.
void showProgram(QLabel* itno, qint64 itemId, int number);

// Reads a stored program for its editor; a store error is shown to the
// operator. None when it failed or the program's row is gone.
std::optional<ProgramToEdit> readProgram(QWidget* editor, Store& store, qint64 itemId);

// The program colours red, green and yellow, each with a swatch, in the
// interface language; the entries' data are 0, 1, 2.
void fillColours(QComboBox* list, int languageSetting);
// Names a list's entries anew (a language switch): the entries, their data
// and the chosen one stay, so nothing counts as an edit.
void renameEntries(QComboBox* list, const QStringList& names);

// Captions and what they caption in one row ("控制卡：" and the screen's
// name, "编号：" and the number, ...), apart from each other, left-aligned.
QHBoxLayout* captionRow(std::initializer_list<std::pair<QLabel*, QWidget*>> pairs);

// The settings of an editor in a grid: each field after its label (named
// `name`, its buddy), three pairs a row, the fields sharing the width.
struct LabelledField {
    const char* name;
    const char* text;
    QWidget* field;
    int row;
    int column;
};
QGridLayout* fieldGrid(QWidget* editor, std::initializer_list<LabelledField> fields);

// The editor's command buttons in one row, left-aligned.
QHBoxLayout* buttonRow(const QList<QPushButton*>& buttons);

// The editor's caption, on the frame the editor area put around it too.
void setCaption(QWidget* editor, const QString& caption);

// "是否保存节目?" in the interface language.
QString saveQuestion(int languageSetting);

// Runs an editor's save. A store error or a refusal is shown to the operator
// (a refusal that the compiler's reporter has shown already has no text);
// none when nothing was stored.
std::optional<SaveOutcome> runSave(QWidget* editor, const std::function<SaveOutcome()>& save);

}  // namespace lumivex::editor_parts
