/*
 * Keeps the entries of each menu or toolbar in slot order, whoever adds them and in whatever
 * order. `addAction` and `addSeparator` first ask `insertionPoint` for the entry that the new one
 * must precede. They insert into the widget there, then `remember` records the pair at the same
 * position, so `m_entries` mirrors the widget's order. `ActionPlaces::add` builds a named action
 * parented to `actionOwner()`, connects it to `run` and hands it to the place's container.
 */
#include "ui/ActionPlaces.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

namespace lumivex {

ActionContainer::ActionContainer(QMenu* menu) : m_menu(menu) {}

ActionContainer::ActionContainer(QToolBar* toolbar) : m_toolbar(toolbar) {}

QWidget* ActionContainer::widget() const {
    return m_menu ? static_cast<QWidget*>(m_menu) : static_cast<QWidget*>(m_toolbar);
}

QAction* ActionContainer::insertionPoint(int slot) const {
    // The first entry with a higher slot; an equal slot goes after, so entries of one slot keep
    // their adding order. With slots 100 and 300 stored, slot 200 lands before the 300 entry, and
    // slot 300 gets null, which appends at the end.
    const auto next = std::find_if(m_entries.begin(), m_entries.end(), [slot](const auto& e) { return e.first > slot; });
    return next == m_entries.end() ? nullptr : next->second;
}

void ActionContainer::remember(QAction* action, int slot) {
    const auto next = std::find_if(m_entries.begin(), m_entries.end(), [slot](const auto& e) { return e.first > slot; });
    m_entries.insert(next, {slot, action});
}

void ActionContainer::addAction(QAction* action, int slot) {
    QAction* before = insertionPoint(slot);
    widget()->insertAction(before, action);
    remember(action, slot);
}

void ActionContainer::addSeparator(int slot) {
    QAction* before = insertionPoint(slot);
    // `insertSeparator` returns the separator's own action, so it is remembered and ordered like
    // any other entry.
    QAction* separator = m_menu ? m_menu->insertSeparator(before) : m_toolbar->insertSeparator(before);
    remember(separator, slot);
}

QAction* ActionPlaces::add(ActionPlace place, int slot, const char* objectName, const QString& text,
                           std::function<void()> run) {
    auto* action = new QAction(text, actionOwner());
    action->setObjectName(QString::fromUtf8(objectName));
    // The action is the connection's context, so the lambda holding `run` goes away with the
    // action.
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
    container(place).addAction(action, slot);
    return action;
}

}  // namespace lumivex
