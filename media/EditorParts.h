#pragma once

// Building blocks of the image and GIF editor windows: controls with their
// object names, and the caption of an editor in the editor area.

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

namespace lumivex::editor_parts {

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

inline QSpinBox* number(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

inline QComboBox* list(QWidget* parent, const char* name, const QStringList& entries, int current) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->addItems(entries);
    c->setCurrentIndex(current);
    return c;
}

// The editor's caption, on the frame the editor area put around it too.
inline void setCaption(QWidget* editor, const QString& caption) {
    editor->setWindowTitle(caption);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget())) {
        frame->setWindowTitle(caption);
    }
}

}  // namespace lumivex::editor_parts
