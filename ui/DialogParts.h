#pragma once

// Building blocks of dialogs and editor windows: controls that carry the
// object names the language table and the tests look for.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

namespace lumivex::dialog_parts {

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

}  // namespace lumivex::dialog_parts
