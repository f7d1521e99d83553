/*
 * Keeps the store's screens, their programs and program groups, and the pages of paged programs as
 * a three-level Qt item tree. Each node owns its children through unique_ptr, and every model
 * index carries a raw Node pointer as its internal pointer, so a node must stay alive while any
 * index to it is in use. `reload` builds a fresh tree from the store and swaps it in during a
 * model reset. The editing methods change nodes only between the matching begin/end insert, remove
 * or move calls. Link state and health are kept in hashes keyed by screen id, not in nodes, so
 * they are untouched by a rebuild.
 */
#include "app/models/ProgramTreeModel.h"

#include "app/ScheduleMarks.h"
#include "schedule/ScheduleTables.h"
#include "words/Messages.h"
#include "domain/ProgramKind.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "ui/InterfaceTexts.h"

#include <QPainter>
#include <QPixmap>

namespace lumivex {

// The root has level -1 and is never exposed as an index; `parent` is a non-owning back pointer
// that `row` and `indexOf` rely on.
struct ProgramTreeModel::Node {
    int level = 0;  // 0 screen, 1 program or group, 2 page
    qint64 id = -1;
    QString label;
    ScheduleMark mark;  // programs
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // The returned pointer stays valid after later pushes, because each child lives in its own
    // heap block even when the vector reallocates.
    Node* add(std::unique_ptr<Node> child) {
        child->parent = this;
        children.push_back(std::move(child));
        return children.back().get();
    }
    // A linear scan of the siblings, so every `indexOf` costs O(siblings); the root, or a node not
    // found among its parent's children, reports row 0.
    int row() const {
        if (!parent) return 0;
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].get() == this) return int(i);
        }
        return 0;
    }
};

std::unique_ptr<ProgramTreeModel::Node> ProgramTreeModel::makeNode(int level, qint64 id, const QString& label) {
    auto node = std::make_unique<Node>();
    node->level = level;
    node->id = id;
    node->label = label;
    return node;
}

namespace {

// A small disc in the colour of a screen's health, for a node without a link icon.
QIcon healthIcon(ProgramTreeModel::Health health) {
    // Called from `data` only for Online or Offline (Unknown returns earlier), so every non-online
    // screen gets the red disc.
    const QColor colour = health == ProgramTreeModel::Health::Online ? QColor(40, 160, 60) : QColor(200, 40, 40);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(130));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return QIcon(pixmap);
}

// Unknown leaves the switch and takes the final return; `pick` chooses one of the three texts for
// the current language.
QString healthText(ProgramTreeModel::Health health) {
    using messages::pick;
    switch (health) {
    case ProgramTreeModel::Health::Online:
        return pick(QStringLiteral("状态: 在线"), QStringLiteral("狀態: 在線"), QStringLiteral("Health: online"));
    case ProgramTreeModel::Health::Offline:
        return pick(QStringLiteral("状态: 离线"), QStringLiteral("狀態: 離線"), QStringLiteral("Health: offline"));
    case ProgramTreeModel::Health::Unknown:
        break;
    }
    return pick(QStringLiteral("状态: 未知"), QStringLiteral("狀態: 未知"), QStringLiteral("Health: unknown"));
}

}  // namespace

ProgramTreeModel::ProgramTreeModel(Store& store, const InterfaceTexts& texts, QObject* parent)
    : QAbstractItemModel(parent), m_store(store), m_texts(texts), m_root(makeNode(-1, -1, QString())) {}

ProgramTreeModel::~ProgramTreeModel() = default;

// For example, name "News", item 3 and frame 2 give "News[3]2" followed by FrameSuffixText.
QString ProgramTreeModel::programLabel(const QString& name, int item, int frame) const {
    return name + QLatin1Char('[') + QString::number(item) + QLatin1Char(']') + QString::number(frame) +
           m_texts.FrameSuffixText;
}

// The new tree is built away from the model, so views keep showing the old one until the swap.
// Groups added with `appendGroup` are not in the store and vanish on reload.
bool ProgramTreeModel::reload() {
    auto root = makeNode(-1, -1, QString());
    bool ok = true;
    try {
        for (const CardRow& card : screens::all(m_store)) {
            Node* screen = root->add(makeNode(0, card.id, card.card));
            // Schedules are looked up by program id; a program with no entry gets std::nullopt and
            // so the mark `scheduleMark` gives for no schedule.
            const QHash<qint64, Schedule> scheduled = schedules::forScreen(m_store, card.id);
            for (const ItemSummary& p : items::forTree(m_store, card.id)) {
                Node* program = screen->add(makeNode(1, p.id, QString()));
                const auto schedule = scheduled.constFind(p.id);
                ProgramNode description;
                description.label = programLabel(p.name, p.item, p.frame);
                description.schedule = schedule == scheduled.cend() ? std::nullopt : std::optional(*schedule);
                description.paged = isPagedContent(p.filetype);
                description.item = p.item;
                description.frame = p.frame;
                description.pagePrefix = m_texts.PagePrefixText;
                description.pageSuffix = m_texts.PageSuffixText;
                fillProgram(program, description);
            }
        }
    } catch (const StoreError&) {
        // What was read before the failure stays in the tree.
        ok = false;
    }
    // Even after a StoreError the partial tree is swapped in. The old tree is destroyed inside the
    // reset, after views have dropped their indexes.
    beginResetModel();
    m_root = std::move(root);
    endResetModel();
    return ok;
}

// Clears and adds children without any row notifications, so callers must bracket it themselves.
// Page k reads prefix k suffix(item+k-1): item 5 and frame 3 give pages numbered 5, 6 and 7. A
// frame of 0 or less adds no pages.
void ProgramTreeModel::fillProgram(Node* program, const ProgramNode& description) {
    program->label = description.label;
    if (!description.keepMark) {
        program->mark = scheduleMark(description.schedule);
    }
    program->children.clear();
    if (description.paged) {
        for (int k = 1; k <= description.frame; ++k) {
            program->add(makeNode(2, -1,
                                  description.pagePrefix + QString::number(k) + description.pageSuffix +
                                      QLatin1Char('(') + QString::number(description.item + k - 1) +
                                      QLatin1Char(')')));
        }
    }
}

// ------------------------------------------------------------------ finding

QModelIndex ProgramTreeModel::screenIndex(qint64 screenId) const {
    // Returns the first screen with this id, or an invalid index if none matches.
    for (const auto& screen : m_root->children) {
        if (screen->id == screenId) {
            return indexOf(screen.get());
        }
    }
    return {};
}

// Searches only level-1 nodes. Groups also have id -1, so a search for -1 can return a group.
QModelIndex ProgramTreeModel::programIndex(qint64 programId) const {
    for (const auto& screen : m_root->children) {
        for (const auto& program : screen->children) {
            if (program->id == programId) {
                return indexOf(program.get());
            }
        }
    }
    return {};
}

// Reads through `data`, so it works on any index of this model; an invalid index gives -1.
qint64 ProgramTreeModel::idOf(const QModelIndex& index) {
    return index.isValid() ? index.data(IdRole).toLongLong() : -1;
}

int ProgramTreeModel::levelOf(const QModelIndex& index) {
    return index.isValid() ? index.data(LevelRole).toInt() : -1;
}

// Climbs to the top-level ancestor; an invalid index stays invalid.
QModelIndex ProgramTreeModel::screenOf(const QModelIndex& index) {
    QModelIndex node = index;
    while (node.isValid() && node.parent().isValid()) {
        node = node.parent();
    }
    return node;
}

ProgramTreeModel::Node* ProgramTreeModel::nodeOf(const QModelIndex& index) const {
    // An invalid index stands for the root, which lets the top level be addressed with
    // QModelIndex().
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex ProgramTreeModel::indexOf(const Node* node) const {
    if (!node || node == m_root.get()) {
        return {};
    }
    // createIndex takes a non-const pointer, hence the const_cast.
    return createIndex(node->row(), 0, const_cast<Node*>(node));
}

// ------------------------------------------------------------------ changes

QModelIndex ProgramTreeModel::appendScreen(const QString& name, qint64 screenId) {
    const int row = int(m_root->children.size());
    beginInsertRows(QModelIndex(), row, row);
    Node* node = m_root->add(makeNode(0, screenId, name));
    endInsertRows();
    return indexOf(node);
}

void ProgramTreeModel::setScreenId(const QModelIndex& screen, qint64 screenId) {
    // Only level-0 nodes take an id. An invalid index resolves to the root, and the isValid test
    // rejects it. No roles are named because the id also decides the decoration and tooltip.
    if (Node* node = nodeOf(screen); screen.isValid() && node->level == 0) {
        node->id = screenId;
        emit dataChanged(screen, screen);
    }
}

void ProgramTreeModel::renameScreen(const QModelIndex& screen, const QString& name) { setLabel(screen, name); }

void ProgramTreeModel::setLabel(const QModelIndex& index, const QString& label) {
    if (!index.isValid()) return;
    nodeOf(index)->label = label;
    emit dataChanged(index, index, {Qt::DisplayRole});
}

// The group gets id -1, so `idOf` cannot tell it apart from a page.
void ProgramTreeModel::appendGroup(const QModelIndex& screen, const QString& name) {
    if (!screen.isValid()) return;
    Node* parent = nodeOf(screen);
    const int row = int(parent->children.size());
    beginInsertRows(screen, row, row);
    parent->add(makeNode(1, -1, name));
    endInsertRows();
}

// `fillProgram` runs inside the insert bracket, so the new row's page children exist before views
// are told about the row.
QModelIndex ProgramTreeModel::appendProgram(const QModelIndex& screen, qint64 programId, const ProgramNode& node) {
    if (!screen.isValid()) return {};
    Node* parent = nodeOf(screen);
    const int row = int(parent->children.size());
    beginInsertRows(screen, row, row);
    Node* program = parent->add(makeNode(1, programId, QString()));
    fillProgram(program, node);
    endInsertRows();
    return indexOf(program);
}

// Removing the old pages first, refreshing the label and mark with paging off, and only then
// adding pages inside an insert bracket means no rows ever appear unannounced. Calling
// `fillProgram` with paging on outside the bracket would.
void ProgramTreeModel::updateProgram(const QModelIndex& program, const ProgramNode& node) {
    if (!program.isValid()) return;
    Node* n = nodeOf(program);
    if (!n->children.empty()) {
        beginRemoveRows(program, 0, int(n->children.size()) - 1);
        n->children.clear();
        endRemoveRows();
    }
    ProgramNode withoutPages = node;
    withoutPages.paged = false;
    fillProgram(n, withoutPages);
    emit dataChanged(program, program);
    // A frame of 0 would ask beginInsertRows for the empty range 0..-1.
    if (node.paged && node.frame > 0) {
        beginInsertRows(program, 0, node.frame - 1);
        fillProgram(n, node);
        endInsertRows();
    }
}

// Groups are level 1 too, so they can be moved. Moving row 2 down by one gives to = 3, and Qt is
// given destination 4.
bool ProgramTreeModel::moveProgram(const QModelIndex& program, int direction) {
    if (!program.isValid() || levelOf(program) != 1) return false;
    Node* parent = nodeOf(program.parent());
    const int from = program.row();
    const int to = from + direction;
    if (to < 0 || to >= int(parent->children.size())) return false;
    // Qt's move counts the destination before the move.
    const int destination = direction > 0 ? to + 1 : to;
    if (!beginMoveRows(program.parent(), from, from, program.parent(), destination)) return false;
    // The swap matches the announced move when the rows are neighbours, as with a direction of ±1.
    std::swap(parent->children[size_t(from)], parent->children[size_t(to)]);
    endMoveRows();
    return true;
}

// Erasing the unique_ptr destroys the whole subtree, for example a program and its pages.
void ProgramTreeModel::removeNode(const QModelIndex& index) {
    if (!index.isValid()) return;
    Node* parent = nodeOf(index.parent());
    const int row = index.row();
    beginRemoveRows(index.parent(), row, row);
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
}

// ------------------------------------------------------------- screen state

void ProgramTreeModel::setScreenLinkState(qint64 screenId, const QIcon& icon, const QString& tooltip) {
    // Stored by screen id even if no node has that id yet; `screenChanged` then emits nothing, and
    // the value still shows once the node appears.
    m_links[screenId] = {icon, tooltip};
    screenChanged(screenId);
}

void ProgramTreeModel::setScreenHealth(qint64 screenId, Health health) {
    m_health[screenId] = health;
    screenChanged(screenId);
}

void ProgramTreeModel::screenChanged(qint64 screenId) {
    const QModelIndex index = screenIndex(screenId);
    if (index.isValid()) {
        // Only the roles that depend on m_links and m_health are announced.
        emit dataChanged(index, index, {Qt::DecorationRole, Qt::ToolTipRole, HealthRole});
    }
}

// The link tooltip (if not empty) comes first and the health line second; the health line appears
// only once health has been set. With neither, the result is an empty string, which `data` turns
// into no tooltip.
QString ProgramTreeModel::screenTooltip(qint64 screenId) const {
    const auto link = m_links.constFind(screenId);
    const auto health = m_health.constFind(screenId);
    QStringList lines;
    if (link != m_links.cend() && !link->tooltip.isEmpty()) lines << link->tooltip;
    if (health != m_health.cend()) lines << healthText(*health);
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the model

QModelIndex ProgramTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Single column: any other column, or a negative or out-of-range row, gives an invalid index.
    if (column != 0 || row < 0) return {};
    const Node* p = nodeOf(parent);
    if (row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

// `indexOf` maps the root to an invalid index, so top-level screens report no parent.
QModelIndex ProgramTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indexOf(nodeOf(child)->parent);
}

int ProgramTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(nodeOf(parent)->children.size());
}

int ProgramTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ProgramTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->label;
    case IdRole:
        return node->id;
    case LevelRole:
        return node->level;
    // For screens the link icon wins, then the health disc, then nothing. Programs and groups show
    // their schedule mark's icon if it has one; pages never show an icon.
    case Qt::DecorationRole:
        if (node->level == 0) {
            const auto link = m_links.constFind(node->id);
            if (link != m_links.cend() && !link->icon.isNull()) return link->icon;
            const Health health = screenHealth(node->id);
            if (health != Health::Unknown) return healthIcon(health);
            return {};
        }
        if (node->level == 1 && !node->mark.icon.isNull()) return node->mark.icon;
        return {};
    case Qt::ToolTipRole:
        if (node->level == 0) {
            const QString tip = screenTooltip(node->id);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        if (node->level == 1 && !node->mark.tooltip.isEmpty()) return node->mark.tooltip;
        return {};
    // These are fixed English keys, the same in every interface language, and only screens return
    // one.
    case HealthRole:
        if (node->level != 0) return {};
        switch (screenHealth(node->id)) {
        case Health::Online:
            return QStringLiteral("online");
        case Health::Offline:
            return QStringLiteral("offline");
        case Health::Unknown:
            break;
        }
        return QStringLiteral("unknown");
    default:
        return {};
    }
}

}  // namespace lumivex
