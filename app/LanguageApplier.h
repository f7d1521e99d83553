#pragma once

// The interface language: the 188 positions of the main window's text set
// in table 语言, each feeding a control (by window and control object name),
// a main-window text or a list entry. The applier owns that table; windows
// take part by being registered (the main window itself, and each folder's
// windows from its install function).

#include "ui/LanguageRegistry.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace lumivex {

class Store;
struct InterfaceTexts;

class LanguageApplier : public LanguageRegistry {
public:
    LanguageApplier(QWidget& mainWindow, Store& store, InterfaceTexts& texts);

    void registerWindow(QWidget* window) override;
    // A registered window by its object name; null when none is (or it is gone).
    QWidget* window(const QString& objectName) const;

    // Feeds the rows of the language's column to the positions; the
    // main-window texts go into the interface texts. Throws StoreError.
    void apply(const QString& column);

private:
    QWidget& m_main;
    Store& m_store;
    InterfaceTexts& m_texts;
    QHash<QString, QPointer<QWidget>> m_windows;
};

}  // namespace lumivex
