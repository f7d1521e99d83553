/*
 * Builds the labels, colour list and layouts that the program editors share, and turns store
 * errors and refused saves into message boxes. The screen and number labels keep an id in the
 * dynamic property "Tag" next to their text. The "show" functions write that property again on
 * later updates, and screenLabel reuses showScreen so that creating a label and updating it set
 * the same fields. readProgram and runSave catch StoreError and return an empty optional after
 * showing the error, so callers only need to test the optional. The layout helpers return new
 * parentless layouts for the caller to install.
 */
#include "ui/EditorParts.h"

#include "content/Document.h"
#include "content/EffectLists.h"
#include "ui/DialogParts.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"
#include "words/ChoiceTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QPainter>

namespace lumivex::editor_parts {

QLabel* screenLabel(QWidget* editor, qint64 screenId, const QString& name) {
    auto* l = new QLabel(editor);
    l->setObjectName(QStringLiteral("ncard"));
    showScreen(l, screenId, name);
    return l;
}

void showScreen(QLabel* ncard, qint64 screenId, const QString& name) {
    ncard->setText(name);
    ncard->setProperty("Tag", screenId);
}

QLabel* numberLabel(QWidget* editor, qint64 itemId) {
    auto* l = new QLabel(editor);
    l->setObjectName(QStringLiteral("itno"));
    // Only the id is set here, so the label starts with no text until showProgram writes the
    // number.
    l->setProperty("Tag", itemId);
    return l;
}

void showProgram(QLabel* itno, qint64 itemId, int number) {
    itno->setProperty("Tag", itemId);
    itno->setText(QString::number(number));
}

std::optional<ProgramToEdit> readProgram(QWidget* editor, Store& store, qint64 itemId) {
    try {
        return readProgramToEdit(store, itemId);
    } catch (const StoreError& e) {
        ui::error(editor, storeErrorText(e));
        return std::nullopt;
    }
}

// The list is cleared first, so calling this again on a language switch does not duplicate the
// entries. The temporary QPainter finishes painting at the end of its statement, before the pixmap
// is wrapped in a QIcon. Its outline rectangle from 0 to 13 covers the last pixel row and column
// of the 14×14 swatch.
void fillColours(QComboBox* list, int languageSetting) {
    const QStringList names = colourCaptions(languageSetting);
    list->clear();
    // The loop runs three times because colourCaptions returns three names in every language, so
    // names[i] stays in range.
    for (int i = 0; i < 3; ++i) {
        QPixmap swatch(14, 14);
        swatch.fill(QColor(Document::listColor(i)));
        QPainter(&swatch).drawRect(0, 0, 13, 13);
        list->addItem(QIcon(swatch), names[i], i);
    }
}

void renameEntries(QComboBox* list, const QStringList& names) {
    // The loop stops at the shorter of the list and the names, so entries beyond the names keep
    // their old text. setItemText leaves the current index and the item data unchanged.
    for (int i = 0; i < list->count() && i < names.size(); ++i) {
        list->setItemText(i, names[i]);
    }
}

// The 16-pixel gap goes only between pairs, never before the first one. The stretch at the end
// takes the spare width, which keeps the pairs on the left.
QHBoxLayout* captionRow(std::initializer_list<std::pair<QLabel*, QWidget*>> pairs) {
    auto* row = new QHBoxLayout;
    bool first = true;
    for (const auto& [caption, value] : pairs) {
        if (!first) {
            row->addSpacing(16);
        }
        first = false;
        row->addWidget(caption);
        row->addWidget(value);
    }
    row->addStretch(1);
    return row;
}

// Each logical column takes two grid columns. For example, column 1 puts the label in grid column
// 2 and the field in grid column 3. Stretching grid columns 1, 3 and 5, which are the field
// columns of logical columns 0 to 2, lets the fields share the extra width while the labels keep
// their natural size.
QGridLayout* fieldGrid(QWidget* editor, std::initializer_list<LabelledField> fields) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    for (const LabelledField& f : fields) {
        QLabel* l = dialog_parts::label(editor, f.name, QString::fromUtf8(f.text));
        l->setBuddy(f.field);
        grid->addWidget(l, f.row, f.column * 2, Qt::AlignRight);
        grid->addWidget(f.field, f.row, f.column * 2 + 1);
    }
    for (int c : {1, 3, 5}) {
        grid->setColumnStretch(c, 1);
    }
    return grid;
}

QHBoxLayout* buttonRow(const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (QPushButton* b : buttons) {
        row->addWidget(b);
    }
    row->addStretch(1);
    return row;
}

void setCaption(QWidget* editor, const QString& caption) {
    editor->setWindowTitle(caption);
    // The editor area titles the frame around the editor when it adopts it;
    // from then on the editor's own caption is the one shown.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget())) {
        frame->setWindowTitle(caption);
    }
}

// This uses the same mapping as colourCaptions: 2 gives Traditional, 3 gives English, and any
// other value gives Simplified.
QString saveQuestion(int languageSetting) {
    switch (languageSetting) {
    case 2:
        return QStringLiteral("是否保存節目?");
    case 3:
        return QStringLiteral("Save File?");
    default:
        return QStringLiteral("是否保存节目?");
    }
}

// There are three outcomes. A thrown StoreError shows an error box and returns none. A refusal
// returns none, and it shows an information box only when its message is not None. A successful
// outcome is returned unchanged.
std::optional<SaveOutcome> runSave(QWidget* editor, const std::function<SaveOutcome()>& save) {
    SaveOutcome out;
    try {
        out = save();
    } catch (const StoreError& e) {
        ui::error(editor, storeErrorText(e));
        return std::nullopt;
    }
    if (!out.ok()) {
        if (!out.message.isNone()) {
            ui::information(editor, contentMessageText(out.message));
        }
        return std::nullopt;
    }
    return out;
}

}  // namespace lumivex::editor_parts
