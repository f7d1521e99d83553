#pragma once

// What the compilers and the page layout report, shown to the operator as
// message boxes over a window (an editor's counts, saves and previews).

#include "content/Compilers.h"
#include "ui/Ui.h"
#include "words/ContentTexts.h"

namespace lumivex {

class BoxReporter : public TextReporter {
public:
    explicit BoxReporter(QWidget* parent) : m_parent(parent) {}
    void result(const QString& text) override { ui::information(m_parent, text); }
    void message(const QString& text) override { ui::information(m_parent, text); }

private:
    QWidget* m_parent;
};

}  // namespace lumivex
