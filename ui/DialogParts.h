#pragma once

// Building blocks of dialogs and editor windows: controls that carry the
// object names the language table and the tests look for, and the OK/cancel
// row of a dialog.

#include "store/Tables.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>

namespace lumivex::dialog_parts {

// Gives a control of any kind its object name.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf8(name));
    return l;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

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

// A list that asks for the width of its longest entry, whatever language
// refilled it (its dialog has to grant it: a fixed-size layout does).
inline QComboBox* list(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// The same, filled with `entries` and showing entry `current`.
inline QComboBox* list(QWidget* parent, const char* name, const QStringList& entries, int current) {
    QComboBox* c = list(parent, name);
    c->addItems(entries);
    c->setCurrentIndex(current);
    return c;
}

inline QSpinBox* number(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// A list of effect, border or side-decoration entries, each with its code
// character as data. A list refilled (in another language) keeps the
// position it showed.
inline void fillCodes(QComboBox* list, const QList<EffectEntry>& entries) {
    const int keep = list->currentIndex();
    list->clear();
    for (const EffectEntry& e : entries) {
        list->addItem(e.text, e.code);
    }
    if (keep >= 0 && list->count() > 0) {
        list->setCurrentIndex(std::min(keep, int(list->count()) - 1));
    }
}

// Selects the entry of this character code. A code the list does not offer
// (a row of 方式 removed since it was stored) gets an entry of its own, so
// that saving keeps it.
inline void selectCode(QComboBox* list, int code) {
    const QString value{QChar(char16_t(code))};
    int index = list->findData(value);
    if (index < 0) {
        list->addItem(value, value);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

// The code of the selected entry as its character code; `fallback` when
// none is selected.
inline int codeOf(const QComboBox* list, int fallback = '0') {
    const QString code = list->currentData().toString();
    return code.isEmpty() ? fallback : code.at(0).unicode();
}

}  // namespace lumivex::dialog_parts
