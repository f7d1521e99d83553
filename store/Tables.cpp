/*
 * Runs the store's statements for screens, their programs, groups, settings, language texts,
 * per-screen links and the acknowledgement ledger. Each function prepares its statement on the
 * Store it is given and reads the rows into plain structs. The row readers in the anonymous
 * namespace map column names, including the Chinese-named ones, to struct fields, so a renamed
 * column has to change in the reader and in every statement that writes it. Updates and deletes of
 * one row by its id go through execOnRow, which turns a zero change count into the matching Gone
 * error. Changes made of several statements (screen removal, ledger reset) run inside a
 * Store::Transaction that is committed only after every statement has run.
 */
#include "store/Tables.h"

#include <type_traits>

namespace lumivex {

namespace {

// Reads every cards column by name from the current row, so the statement has to select them all;
// the callers use select *.
CardRow readCard(const Statement& q) {
    CardRow r;
    r.id = q.integer("id");
    r.card = q.text("card");
    r.width = int(q.integer("width"));
    r.height = int(q.integer("height"));
    r.oe = int(q.integer("oe"));
    r.color = int(q.integer("color"));
    r.showtime = q.boolean("showtime");
    r.waittime = int(q.integer("waittime"));
    r.addr = int(q.integer("addr"));
    r.turnover = q.boolean("turnover");
    r.use138 = q.boolean("use138");
    r.ctype = int(q.integer("ctype"));
    r.scanmode = int(q.integer("scanmode"));
    r.mirror = q.boolean("mirror");
    r.dspeed = int(q.integer("dspeed"));
    r.dtime = int(q.integer("dtime"));
    r.lspeed = int(q.integer("lspeed"));
    r.bdspeed1 = int(q.integer("bdspeed1"));
    r.bdspeed2 = int(q.integer("bdspeed2"));
    // The power mode comes back as the stored number: 48 for '0', the same signed byte that
    // storedCharCode writes.
    r.powerMode = int(q.integer("关机模式"));
    r.firstEnabled = q.boolean("第一组使能");
    r.firstOn = q.text("第一组开机");
    r.firstOff = q.text("第一组关机");
    r.secondEnabled = q.boolean("第二组使能");
    r.secondOn = q.text("第二组开机");
    r.secondOff = q.text("第二组关机");
    return r;
}

// Does for items what readCard does for cards: it needs every column of the row, so only select *
// statements feed it.
ItemRow readItem(const Statement& q) {
    ItemRow r;
    r.id = q.integer("id");
    r.name = q.text("name");
    r.card = q.integer("card");
    r.item = int(q.integer("item"));
    r.frame = int(q.integer("frame"));
    r.type = int(q.integer("type"));
    r.filetype = int(q.integer("filetype"));
    r.color = int(q.integer("color"));
    r.dmode = int(q.integer("dmode"));
    r.fmode = int(q.integer("fmode"));
    // smode is the one optional field. A NULL leaves it empty instead of reading as 0.
    if (!q.isNull("smode")) {
        r.smode = int(q.integer("smode"));
    }
    r.pagestop = int(q.integer("pagestop"));
    r.speed = q.number("speed");
    r.laststop = int(q.integer("laststop"));
    r.repeat = int(q.integer("repeat"));
    // content is read as a blob, matching the bindBlob used for QByteArray values when a program
    // is saved.
    r.content = q.blob("content");
    r.border = int(q.integer("边框"));
    r.sides = int(q.integer("两边装饰"));
    r.font = int(q.integer("字体"));
    r.marginLeft = int(q.integer("左边距"));
    r.marginRight = int(q.integer("右边距"));
    r.marginTop = int(q.integer("上边距"));
    r.marginBottom = int(q.integer("下边距"));
    r.valign = int(q.integer("上下对齐"));
    r.threshold = int(q.integer("域值"));
    r.singleLine = q.boolean("单行处理");
    return r;
}

// Collects item/frame pairs from a statement whose parameters are already bound. It steps the
// statement itself, so the caller must not call next() first.
QList<NumberRange> readRanges(Statement& q) {
    QList<NumberRange> out;
    while (q.next()) {
        out.append({int(q.integer("item")), int(q.integer("frame"))});
    }
    return out;
}

// Runs an update or delete of one row by its id. A statement that found no
// row has changed nothing: the row went (another window, another program
// on the same store), and the caller must not report success.
void execOnRow(Store& store, Statement& q, StoreError::Kind gone) {
    q.exec();
    if (store.changes() == 0) {
        throw StoreError(gone, store.path(), QStringLiteral("no row [%1]").arg(q.sql()));
    }
}

}  // namespace

// Narrows the code to a signed byte and widens it again, so only the low eight bits count. 48
// ('0') and 55 ('7') stay as they are, 200 becomes -56 and 300 becomes 44.
qint64 storedCharCode(int code) { return static_cast<qint64>(static_cast<signed char>(code)); }

// The switch has no default, so each enumerator needs its own case. These literal names are
// spliced into statement text by items::insert and items::update.
QString itemColumnName(ItemColumn column) {
    switch (column) {
    case ItemColumn::Name: return QStringLiteral("name");
    case ItemColumn::Card: return QStringLiteral("card");
    case ItemColumn::Item: return QStringLiteral("item");
    case ItemColumn::Frame: return QStringLiteral("frame");
    case ItemColumn::Type: return QStringLiteral("type");
    case ItemColumn::Filetype: return QStringLiteral("filetype");
    case ItemColumn::Color: return QStringLiteral("color");
    case ItemColumn::Dmode: return QStringLiteral("dmode");
    case ItemColumn::Fmode: return QStringLiteral("fmode");
    case ItemColumn::Smode: return QStringLiteral("smode");
    case ItemColumn::Pagestop: return QStringLiteral("pagestop");
    case ItemColumn::Speed: return QStringLiteral("speed");
    case ItemColumn::Laststop: return QStringLiteral("laststop");
    case ItemColumn::Repeat: return QStringLiteral("repeat");
    case ItemColumn::Content: return QStringLiteral("content");
    case ItemColumn::Border: return QStringLiteral("边框");
    case ItemColumn::Sides: return QStringLiteral("两边装饰");
    case ItemColumn::Font: return QStringLiteral("字体");
    case ItemColumn::MarginLeft: return QStringLiteral("左边距");
    case ItemColumn::MarginRight: return QStringLiteral("右边距");
    case ItemColumn::MarginTop: return QStringLiteral("上边距");
    case ItemColumn::MarginBottom: return QStringLiteral("下边距");
    case ItemColumn::Valign: return QStringLiteral("上下对齐");
    case ItemColumn::Threshold: return QStringLiteral("域值");
    case ItemColumn::SingleLine: return QStringLiteral("单行处理");
    }
    // Not a column of the enumeration: never a name built from it.
    throw StoreError(StoreError::Kind::Failed, QString(), QStringLiteral("unknown program column %1").arg(int(column)));
}

// ------------------------------------------------------------------ screens

namespace screens {

// No order by is given, so the rows come back in whatever order the engine scans cards.
QList<CardRow> all(Store& store) {
    auto q = store.prepare(QStringLiteral("select * from cards "));
    QList<CardRow> out;
    while (q.next()) {
        out.append(readCard(q));
    }
    return out;
}

// Counts by stepping through every id row instead of using count(*). An empty table gives 0.
int count(Store& store) {
    auto q = store.prepare(QStringLiteral("select id from cards "));
    int n = 0;
    while (q.next()) {
        ++n;
    }
    return n;
}

// The highest id is taken as the most recently inserted screen. An empty table gives nullopt.
std::optional<CardRow> newest(Store& store) {
    auto q = store.prepare(QStringLiteral("select * from cards order by id desc limit 1"));
    if (!q.next()) {
        return std::nullopt;
    }
    return readCard(q);
}

// Only the first matching row is read. Nothing in the statement rules out two screens with the
// same name.
std::optional<CardRow> findByName(Store& store, const QString& name) {
    auto q = store.prepare(QStringLiteral("select * from cards where card=:c"));
    q.bind(":c", name);
    if (!q.next()) {
        return std::nullopt;
    }
    return readCard(q);
}

// The same lookup as findByName, but it returns only the id, or -1 when no row matches.
qint64 idByName(Store& store, const QString& name) {
    auto q = store.prepare(QStringLiteral("select * from cards where card=:ca"));
    q.bind(":ca", name);
    return q.next() ? q.integer("id") : -1;
}

std::optional<CardRow> byId(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select * from cards where id=:cardid"));
    q.bind(":cardid", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return readCard(q);
}

// Selects only the three geometry columns, so readCard cannot be used on this statement.
std::optional<ScreenGeometry> geometry(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select width,height,color from cards where id=:g"));
    q.bind(":g", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return ScreenGeometry{int(q.integer("width")), int(q.integer("height")), int(q.integer("color"))};
}

// Writes only the ten columns a new screen sets. The others (ctype, the speeds, the power
// schedule) take the table's defaults, and row.id is not used.
void insert(Store& store, const CardRow& row) {
    auto q = store.prepare(
        QStringLiteral("insert into cards(card,width,height,oe,color,showtime,waittime,addr,turnover,use138)"
                       " values(:ca,:w,:h,:o,:c,:s,:wt,:a,:trv,:u138)"));
    q.bind(":ca", row.card)
        .bind(":w", row.width)
        .bind(":h", row.height)
        .bind(":o", row.oe)
        .bind(":c", row.color)
        .bind(":s", row.showtime)
        .bind(":wt", row.waittime)
        .bind(":a", row.addr)
        .bind(":trv", row.turnover)
        .bind(":u138", row.use138);
    // Plain exec: an insert has no existing row to miss, so the zero-change check does not apply.
    q.exec();
}

void rename(Store& store, qint64 id, const QString& name) {
    auto q = store.prepare(QStringLiteral("update cards set card=:na where id=:mid"));
    q.bind(":na", name).bind(":mid", id);
    execOnRow(store, q, StoreError::Kind::ScreenGone);
}

// Writes the hardware parameters of the row with row.id. The name, showtime, waittime, addr and
// the power schedule keep what they hold.
void updateParameters(Store& store, const CardRow& row) {
    auto q = store.prepare(QStringLiteral(
        "update cards set ctype=:ctp,width=:wit,height=:hit,oe=:oes ,color=:cl,scanmode=:smd,mirror=:mir,"
        "turnover=:trv,dspeed=:dsp,dtime=:dtm,lspeed=:lsp,bdspeed1=:bdsp1,bdspeed2=:bdsp2,use138=:us1 "
        "where id=:cardid"));
    q.bind(":ctp", row.ctype)
        .bind(":wit", row.width)
        .bind(":hit", row.height)
        .bind(":oes", row.oe)
        .bind(":cl", row.color)
        .bind(":smd", row.scanmode)
        .bind(":mir", row.mirror)
        .bind(":trv", row.turnover)
        .bind(":dsp", row.dspeed)
        .bind(":dtm", row.dtime)
        .bind(":lsp", row.lspeed)
        .bind(":bdsp1", row.bdspeed1)
        .bind(":bdsp2", row.bdspeed2)
        .bind(":us1", row.use138)
        .bind(":cardid", row.id);
    execOnRow(store, q, StoreError::Kind::ScreenGone);
}

void updatePowerSchedule(Store& store, const CardRow& row) {
    auto q = store.prepare(QStringLiteral(
        "update cards set 关机模式=:gjms,第一组使能=:ysn,第一组开机=:ykj,第一组关机=:ygj,"
        "第二组使能=:esn,第二组开机=:ekj,第二组关机=:egj where id=:cardid"));
    // powerMode goes through storedCharCode, so it is written as the same signed byte that
    // readCard reads back.
    q.bind(":gjms", storedCharCode(row.powerMode))
        .bind(":ysn", row.firstEnabled)
        .bind(":ykj", row.firstOn)
        .bind(":ygj", row.firstOff)
        .bind(":esn", row.secondEnabled)
        .bind(":ekj", row.secondOn)
        .bind(":egj", row.secondOff)
        .bind(":cardid", row.id);
    execOnRow(store, q, StoreError::Kind::ScreenGone);
}

void remove(Store& store, qint64 id) {
    // The screen and its programs go together: a failure in between must not
    // leave programs of a screen that no longer exists.
    Store::Transaction tx(store);
    auto screen = store.prepare(QStringLiteral("delete from cards where id=:aid "));
    screen.bind(":aid", id);
    // The screen row is deleted first, so a missing id throws ScreenGone before any program or
    // link row is touched.
    execOnRow(store, screen, StoreError::Kind::ScreenGone);
    auto programs = store.prepare(QStringLiteral("delete from items where card=:aid "));
    programs.bind(":aid", id);
    // Plain exec: a screen with no programs is still removed without error.
    programs.exec();
    // Its own link and what its card acknowledged go with it.
    for (const char* sql : {"delete from screen_links where card=:aid", "delete from ledger where card=:aid",
                            "delete from ledger_state where card=:aid"}) {
        auto q = store.prepare(QString::fromUtf8(sql));
        q.bind(":aid", id);
        q.exec();
    }
    // The commit is reached only when every statement above ran without throwing. The screen's gp
    // rows are not deleted.
    tx.commit();
}

}  // namespace screens

// -------------------------------------------------------------------- items

namespace items {

// Reads only the five columns the tree shows, in program-number order.
QList<ItemSummary> forTree(Store& store, qint64 cardId) {
    auto q = store.prepare(QStringLiteral("select id,name,frame,item,filetype from items where card=:g order by item"));
    q.bind(":g", cardId);
    QList<ItemSummary> out;
    while (q.next()) {
        out.append({q.integer("id"), q.text("name"), int(q.integer("frame")), int(q.integer("item")),
                    int(q.integer("filetype"))});
    }
    return out;
}

// Selects id alongside type, but only type is read.
std::optional<int> typeOf(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select type,id from items where id=:g"));
    q.bind(":g", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return int(q.integer("type"));
}

std::optional<ItemRow> byId(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select * from items where id=:g"));
    q.bind(":g", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return readItem(q);
}

// Returns full rows in item order, read through readItem.
QList<ItemRow> forScreen(Store& store, qint64 cardId) {
    auto q = store.prepare(QStringLiteral("select * from items where card=:cid order by item"));
    q.bind(":cid", cardId);
    QList<ItemRow> out;
    while (q.next()) {
        out.append(readItem(q));
    }
    return out;
}

// Each pair is a program's start number and how many numbers it spans: item 5 with frame 3 holds
// 5, 6 and 7.
QList<NumberRange> ranges(Store& store, qint64 cardId) {
    auto q = store.prepare(QStringLiteral("select item,frame from  items where card=:cardid  order by item"));
    q.bind(":cardid", cardId);
    return readRanges(q);
}

// Gives the same ranges without the row whose id is exceptId, so that row's own numbers are not
// among the others.
QList<NumberRange> rangesExcept(Store& store, qint64 cardId, qint64 exceptId) {
    auto q = store.prepare(
        QStringLiteral("select item,frame from  items where card=:cardid and id<>:iid  order by item"));
    q.bind(":cardid", cardId).bind(":iid", exceptId);
    return readRanges(q);
}

// Only programs that start strictly after item.
QList<NumberRange> rangesAbove(Store& store, qint64 cardId, int item) {
    auto q = store.prepare(
        QStringLiteral("select item,frame from  items where card=:cardid and item>:itgt order by item"));
    q.bind(":cardid", cardId).bind(":itgt", item);
    return readRanges(q);
}

// Programs that start exactly at item, with their id and filetype. Every row here has the same
// item, so the order by has no effect.
QList<RangeWithId> atNumber(Store& store, qint64 cardId, int item) {
    auto q = store.prepare(QStringLiteral(
        "select id,item,frame,filetype from  items where card=:cardid and item=:itgt order by item"));
    q.bind(":cardid", cardId).bind(":itgt", item);
    QList<RangeWithId> out;
    while (q.next()) {
        out.append({q.integer("id"), int(q.integer("item")), int(q.integer("frame")), int(q.integer("filetype"))});
    }
    return out;
}

// Programs that start strictly before item, skipping any that start at oldItem.
QList<NumberRange> below(Store& store, qint64 cardId, int item, int oldItem) {
    auto q = store.prepare(QStringLiteral(
        "select item,frame from  items where card=:cardid and item<:itgt and item<>:nit order by item"));
    q.bind(":cardid", cardId).bind(":itgt", item).bind(":nit", oldItem);
    return readRanges(q);
}

// The mirror of below: strictly after item, skipping any that start at oldItem.
QList<NumberRange> above(Store& store, qint64 cardId, int item, int oldItem) {
    auto q = store.prepare(QStringLiteral(
        "select item,frame from  items where card=:cardid and item>:itgt and item<>:nit order by item"));
    q.bind(":cardid", cardId).bind(":itgt", item).bind(":nit", oldItem);
    return readRanges(q);
}

// Gives nullopt when no program has this id.
std::optional<int> frameOf(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("select frame from  items where id=:cid "));
    q.bind(":cid", id);
    if (!q.next()) {
        return std::nullopt;
    }
    return int(q.integer("frame"));
}

qint64 lastId(Store& store) {
    // Read in id order: a plain scan may come back in the order of an index.
    auto q = store.prepare(QStringLiteral("select id from items order by id"));
    // Keeps the last id seen, so the result is the largest id, found by reading every id. An empty
    // table leaves -1.
    qint64 last = -1;
    while (q.next()) {
        last = q.integer("id");
    }
    return last;
}

namespace {

// The parameter the i-th value is bound to: :v0, :v1, ...
QString parameter(std::size_t i) { return QStringLiteral(":v%1").arg(i); }

// Binds the i-th value to :vi, the same names insert and update put into the statement text, so
// values and placeholders pair up by position.
void bindValues(Statement& q, const ItemValues& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The UTF-8 bytes live in name until the end of this iteration, which covers the bind call
        // that receives p.
        const QByteArray name = parameter(i).toUtf8();
        const char* p = name.constData();
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // monostate binds NULL and a QByteArray binds a blob. qint64, double and QString
                // use the plain bind overloads.
                if constexpr (std::is_same_v<T, std::monostate>) {
                    q.bindNull(p);
                } else if constexpr (std::is_same_v<T, QByteArray>) {
                    q.bindBlob(p, v);
                } else {
                    q.bind(p, v);
                }
            },
            values[i].value.value());
    }
}

// Refuses an empty list and a column given twice: neither is a row a kind
// saves.
void checkColumns(Store& store, const ItemValues& values) {
    // An empty list would build "insert into items() values()" or "update items set  where
    // id=:ids", and neither is a valid statement.
    if (values.empty()) {
        throw StoreError(StoreError::Kind::Failed, store.path(), QStringLiteral("a program's row without columns"));
    }
    // A pairwise check, quadratic in the list length. Without repeats the list can be no longer
    // than the number of enumerators.
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            if (values[i].column == values[j].column) {
                throw StoreError(StoreError::Kind::Failed, store.path(),
                                 QStringLiteral("column %1 given twice").arg(itemColumnName(values[i].column)));
            }
        }
    }
}

}  // namespace

// Example: {Name, "a"} and {Card, 3} build "insert into items(name,card) values(:v0,:v1)", then
// bind "a" to :v0 and 3 to :v1.
void insert(Store& store, const ItemValues& values) {
    checkColumns(store, values);
    QStringList names;
    QStringList parameters;
    for (std::size_t i = 0; i < values.size(); ++i) {
        names.append(itemColumnName(values[i].column));
        parameters.append(parameter(i));
    }
    auto q = store.prepare(
        QStringLiteral("insert into items(%1) values(%2)").arg(names.join(u','), parameters.join(u',')));
    bindValues(q, values);
    // Plain exec. The new row's id can be read afterwards with lastId.
    q.exec();
}

// Example: {Frame, 2} and {Speed, 1.5} build "update items set frame=:v0,speed=:v1 where id=:ids".
// :ids cannot clash with the :vN names.
void update(Store& store, qint64 id, const ItemValues& values) {
    checkColumns(store, values);
    QStringList sets;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sets.append(itemColumnName(values[i].column) + u'=' + parameter(i));
    }
    auto q = store.prepare(QStringLiteral("update items set %1 where id=:ids").arg(sets.join(u',')));
    bindValues(q, values);
    // The id is bound after the values, under its own name.
    q.bind(":ids", id);
    execOnRow(store, q, StoreError::Kind::ProgramGone);
}

void rename(Store& store, qint64 id, const QString& name) {
    auto q = store.prepare(QStringLiteral("update items set name=:na where id=:mid"));
    q.bind(":na", name).bind(":mid", id);
    execOnRow(store, q, StoreError::Kind::ProgramGone);
}

// Moves only the program's start number. Its frame and the ranges of the other programs are not
// checked here.
void renumber(Store& store, qint64 id, int item) {
    auto q = store.prepare(QStringLiteral("update items set item=:itto where id=:aim"));
    q.bind(":itto", item).bind(":aim", id);
    execOnRow(store, q, StoreError::Kind::ProgramGone);
}

void setFrame(Store& store, qint64 id, int frame) {
    auto q = store.prepare(QStringLiteral("update  items set frame=:fr where id=:g"));
    q.bind(":fr", frame).bind(":g", id);
    execOnRow(store, q, StoreError::Kind::ProgramGone);
}

// Deletes one program, throwing ProgramGone when the id is not there.
void remove(Store& store, qint64 id) {
    auto q = store.prepare(QStringLiteral("delete from items where id=:mid"));
    q.bind(":mid", id);
    execOnRow(store, q, StoreError::Kind::ProgramGone);
}

}  // namespace items

// ------------------------------------------------------------------- groups

namespace groups {

// True when at least one gp row has this name for this screen.
bool exists(Store& store, qint64 cardId, const QString& name) {
    auto q = store.prepare(QStringLiteral("select * from gp where name=:c and cardno=:a"));
    q.bind(":c", name).bind(":a", cardId);
    return q.next();
}

// Nothing here checks for a duplicate name; exists is the separate query for that.
void insert(Store& store, qint64 cardId, const QString& name) {
    auto q = store.prepare(QStringLiteral("insert into gp(cardno,name) values(:ca,:a)"));
    q.bind(":ca", cardId).bind(":a", name);
    q.exec();
}

void rename(Store& store, qint64 id, const QString& name) {
    auto q = store.prepare(QStringLiteral("update gp set name=:na where id=:mid"));
    q.bind(":na", name).bind(":mid", id);
    execOnRow(store, q, StoreError::Kind::GroupGone);
}

// distinct lists each screen once, even when it holds the name more than once.
QList<qint64> screensNamed(Store& store, const QString& name) {
    auto q = store.prepare(QStringLiteral("select distinct cardno from gp where name=:na order by cardno"));
    q.bind(":na", name);
    QList<qint64> ids;
    while (q.next()) {
        ids.append(q.integer("cardno"));
    }
    return ids;
}

// The names come back in gp id order.
QStringList ofScreen(Store& store, qint64 cardId) {
    auto q = store.prepare(QStringLiteral("select name from gp where cardno=:ca order by id"));
    q.bind(":ca", cardId);
    QStringList names;
    while (q.next()) {
        names.append(q.text("name"));
    }
    return names;
}

}  // namespace groups

// ------------------------------------------------------- settings and link

namespace settings {

// Looks up the 设置 row named 语言 and reads its 值 column.
int language(Store& store) {
    auto q = store.prepare(QStringLiteral("select * from 设置 where 名称=:mc"));
    q.bind(":mc", QStringLiteral("语言"));
    return q.next() ? int(q.integer("值")) : 0;
}

// Only updates an existing row. When there is no 语言 row, nothing is written and no error is
// raised.
void setLanguage(Store& store, int value) {
    auto q = store.prepare(QStringLiteral("update 设置 set  值=:yy where 名称=:mc"));
    q.bind(":yy", value).bind(":mc", QStringLiteral("语言"));
    q.exec();
}

}  // namespace settings

namespace link {

// Reads the first row of 通信. An empty table gives port 0 and rate code 0, not the struct's
// defaults.
LinkSettings read(Store& store) {
    auto q = store.prepare(QStringLiteral("select * from 通信"));
    if (!q.next()) {
        return LinkSettings{0, 0};
    }
    return LinkSettings{int(q.integer("端口")), int(q.integer("速率"))};
}

// There is no where clause, so every row of 通信 gets the port and the rate code. The rate code is
// written as a signed byte through storedCharCode.
void write(Store& store, const LinkSettings& s) {
    auto q = store.prepare(QStringLiteral("update 通信 set 端口=:cmm,速率=:bdr "));
    q.bind(":cmm", s.port).bind(":bdr", storedCharCode(s.rateCode));
    q.exec();
}

}  // namespace link

// Maps the setting to a column name of 语言 and 方式. Any other value, 0 included, gives an empty
// string.
QString languageColumn(int setting) {
    switch (setting) {
    case 1:
        return QStringLiteral("简体");
    case 2:
        return QStringLiteral("繁体");
    case 3:
        return QStringLiteral("英文");
    default:
        return {};
    }
}

// Setting 0 or 7 gives 简体; setting 3 gives 英文.
QString listLanguageColumn(int setting) {
    const QString c = languageColumn(setting);
    return c.isEmpty() ? QStringLiteral("简体") : c;
}

namespace language {

QStringList texts(Store& store, const QString& column, const QString& window, bool ordered) {
    // The column name is put into the statement text, so only the three
    // language columns are accepted.
    if (column != QStringLiteral("简体") && column != QStringLiteral("繁体") && column != QStringLiteral("英文")) {
        throw StoreError(StoreError::Kind::Failed, store.path(), QStringLiteral("unknown language column %1").arg(column));
    }
    // Example: column 英文 with ordered true builds "select 英文 from 语言 where  窗口 =:window order by
    // ID".
    auto q = store.prepare(QStringLiteral("select %1 from 语言 where  窗口 =:window%2")
                               .arg(column, ordered ? QStringLiteral(" order by ID") : QString()));
    q.bind(":window", window);
    QStringList out;
    // The column name's UTF-8 bytes are kept for the whole loop, so q.text can read the column by
    // that name on each row.
    const QByteArray col = column.toUtf8();
    while (q.next()) {
        out.append(q.text(col.constData()));
    }
    return out;
}

}  // namespace language

namespace effects {

QList<EffectEntry> list(Store& store, const QString& listName, const QString& column) {
    // Checks the column the same way as language::texts, although here the column is read by name
    // from select * and never spliced into the statement.
    if (column != QStringLiteral("简体") && column != QStringLiteral("繁体") && column != QStringLiteral("英文")) {
        throw StoreError(StoreError::Kind::Failed, store.path(), QStringLiteral("unknown language column %1").arg(column));
    }
    auto q = store.prepare(QStringLiteral("select * from 方式  where 属性=:sss  order by 排序"));
    q.bind(":sss", listName);
    QList<EffectEntry> out;
    const QByteArray col = column.toUtf8();
    while (q.next()) {
        // Each entry pairs the 序号 code with its text in the chosen language, in 排序 order.
        out.append({q.text("序号"), q.text(col.constData())});
    }
    return out;
}

}  // namespace effects

// ------------------------------------------------------------ screen links

namespace screenLinks {

// Returns every screen_links row by card id. Screens without a row use 通信 and do not appear.
QList<ScreenLink> all(Store& store) {
    auto q = store.prepare(QStringLiteral("select card,port,baud from screen_links order by card"));
    QList<ScreenLink> out;
    while (q.next()) {
        out.append({q.integer("card"), q.text("port"), int(q.integer("baud"))});
    }
    return out;
}

std::optional<ScreenLink> of(Store& store, qint64 screenId) {
    auto q = store.prepare(QStringLiteral("select card,port,baud from screen_links where card=:card"));
    q.bind(":card", screenId);
    if (!q.next()) {
        return std::nullopt;
    }
    return ScreenLink{q.integer("card"), q.text("port"), int(q.integer("baud"))};
}

// insert or replace removes any row that conflicts on a unique key before it inserts, which is how
// a screen's existing link gets replaced.
void set(Store& store, const ScreenLink& link) {
    auto q = store.prepare(QStringLiteral(
        "insert or replace into screen_links(card,port,baud) values(:card,:port,:baud)"));
    q.bind(":card", link.screen).bind(":port", link.port).bind(":baud", link.baud);
    q.exec();
}

bool remove(Store& store, qint64 screenId) {
    auto q = store.prepare(QStringLiteral("delete from screen_links where card=:card"));
    q.bind(":card", screenId);
    // Plain exec followed by changes(): a missing row is not an error here, only a false result.
    q.exec();
    return store.changes() > 0;
}

}  // namespace screenLinks

// ------------------------------------------------------------------ ledger

namespace ledger {

namespace {

// Upserts the card's state row with insert or replace, so the row holds whichever flag was set
// last.
void setKnown(Store& store, qint64 screenId, bool known) {
    auto q = store.prepare(QStringLiteral(
        "insert or replace into ledger_state(card,known) values(:card,:known)"));
    q.bind(":card", screenId).bind(":known", known);
    q.exec();
}

void dropEntries(Store& store, qint64 screenId) {
    auto q = store.prepare(QStringLiteral("delete from ledger where card=:card"));
    q.bind(":card", screenId);
    q.exec();
}

}  // namespace

// A screen with no ledger_state row counts as unknown.
bool known(Store& store, qint64 screenId) {
    auto q = store.prepare(QStringLiteral("select known from ledger_state where card=:card"));
    q.bind(":card", screenId);
    return q.next() && q.boolean("known");
}

QList<LedgerEntry> entries(Store& store, qint64 screenId) {
    // Entries are returned only while the state is known. Rows stored for an unknown screen are
    // not shown.
    if (!known(store, screenId)) {
        return {};
    }
    auto q = store.prepare(QStringLiteral(
        "select number,hash,acked,source,source_part,source_parts from ledger where card=:card order by number"));
    q.bind(":card", screenId);
    QList<LedgerEntry> out;
    while (q.next()) {
        out.append({int(q.integer("number")), q.text("hash"), q.text("acked"), q.text("source"),
                    int(q.integer("source_part")), int(q.integer("source_parts"))});
    }
    return out;
}

// insert or replace: a row that conflicts on a unique key is removed first, so a repeated
// acknowledgement replaces the earlier one there.
void acknowledged(Store& store, qint64 screenId, const LedgerEntry& entry) {
    auto q = store.prepare(QStringLiteral(
        "insert or replace into ledger(card,number,hash,acked,source,source_part,source_parts) "
        "values(:card,:number,:hash,:acked,:source,:part,:parts)"));
    q.bind(":card", screenId).bind(":number", entry.number).bind(":hash", entry.hash).bind(":acked", entry.acked);
    q.bind(":source", entry.source).bind(":part", entry.sourcePart).bind(":parts", entry.sourceParts);
    q.exec();
}

// A number that is not present changes nothing and raises no error.
void forget(Store& store, qint64 screenId, int number) {
    auto q = store.prepare(QStringLiteral("delete from ledger where card=:card and number=:number"));
    q.bind(":card", screenId).bind(":number", number);
    q.exec();
}

// Dropping the entries and setting the flag happen in one transaction, so the ledger is never left
// known with old entries.
void cleared(Store& store, qint64 screenId) {
    Store::Transaction tx(store);
    dropEntries(store, screenId);
    setKnown(store, screenId, true);
    tx.commit();
}

// Sets known without touching the entries, so any rows already stored become visible through
// entries.
void markKnown(Store& store, qint64 screenId) { setKnown(store, screenId, true); }

// The same pair of steps as cleared, with the flag false. The transaction keeps a failure from
// leaving stale entries under a changed state.
void markUnknown(Store& store, qint64 screenId) {
    Store::Transaction tx(store);
    dropEntries(store, screenId);
    setKnown(store, screenId, false);
    tx.commit();
}

}  // namespace ledger

}  // namespace lumivex
