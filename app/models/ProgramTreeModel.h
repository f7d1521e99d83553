#pragma once

// The screens and programs of the store as a tree: screens at the top, their
// programs below, the pages of a paged program below those, and the program
// groups made in this run beside the programs. Labels are the ones the tree
// has always shown ("name[number]frames" with the language's suffix, pages
// "prefix k suffix(number)"). A screen carries its link state (icon and
// tooltip, from whoever watches the links) and its health (online, offline,
// unknown); a scheduled program carries its clock mark and play times. Both
// outlive a reload.

#include "schedule/Schedule.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class Store;
struct InterfaceTexts;

class ProgramTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole,      // the row id of a screen or program; -1 for pages and groups
        LevelRole,                  // 0 screen, 1 program or group, 2 page
        HealthRole,                 // screens: "online", "offline" or "unknown"
    };
    enum class Health { Unknown, Online, Offline };

    ProgramTreeModel(Store& store, const InterfaceTexts& texts, QObject* parent = nullptr);
    ~ProgramTreeModel() override;

    // Rebuilds every node from the store. A store that fails part way keeps
    // what was read before and returns false.
    bool reload();

    QModelIndex screenIndex(qint64 screenId) const;
    QModelIndex programIndex(qint64 programId) const;
    static qint64 idOf(const QModelIndex& index);
    static int levelOf(const QModelIndex& index);
    // The screen of a node (the node, its parent or grandparent).
    static QModelIndex screenOf(const QModelIndex& index);

    // ---- changes made by this window
    // A new screen at the end (its id -1 until `setScreenId`).
    QModelIndex appendScreen(const QString& name, qint64 screenId);
    void setScreenId(const QModelIndex& screen, qint64 screenId);
    void renameScreen(const QModelIndex& screen, const QString& name);
    // A group node at the end of a screen's children: no id, not stored in the tree.
    void appendGroup(const QModelIndex& screen, const QString& name);
    // A program's node with its label, schedule mark and (for paged content)
    // page nodes; `pagePrefix`/`pageSuffix` are the page texts to use.
    struct ProgramNode {
        QString label;
        std::optional<Schedule> schedule;
        bool keepMark = false;  // an update leaves the schedule mark as it is
        bool paged = false;
        int item = 0;
        int frame = 1;
        QString pagePrefix;
        QString pageSuffix;
    };
    QModelIndex appendProgram(const QModelIndex& screen, qint64 programId, const ProgramNode& node);
    void updateProgram(const QModelIndex& program, const ProgramNode& node);
    void setLabel(const QModelIndex& index, const QString& label);
    // Moves a program among its screen's children; false at either end.
    bool moveProgram(const QModelIndex& program, int direction);
    void removeNode(const QModelIndex& index);

    // The label of a program: name[item]frame and the language's suffix.
    QString programLabel(const QString& name, int item, int frame) const;

    // ---- what the node of a screen shows about its link
    void setScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip);
    void setScreenHealth(qint64 screenId, Health health);
    Health screenHealth(qint64 screenId) const { return m_health.value(screenId, Health::Unknown); }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Node;
    static std::unique_ptr<Node> makeNode(int level, qint64 id, const QString& label);
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    void fillProgram(Node* program, const ProgramNode& description);
    void screenChanged(qint64 screenId);
    QString screenTooltip(qint64 screenId) const;

    Store& m_store;
    const InterfaceTexts& m_texts;
    std::unique_ptr<Node> m_root;

    struct LinkDecoration {
        QIcon icon;
        QString tooltip;
    };
    QHash<qint64, LinkDecoration> m_links;
    QHash<qint64, Health> m_health;
};

}  // namespace lumivex
