#pragma once

// The store's statements, grouped by table and by use. Each function runs its
// statement when called; nothing is cached. Failures throw StoreError; an
// update or delete of one row by its id that finds no row fails too (kinds
// ScreenGone, ProgramGone, GroupGone), so nothing reports a change that was
// not stored.

#include "store/Store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace lumivex {

// One row of `cards`: a screen with its controller card.
struct CardRow {
    qint64 id = -1;
    QString card;
    int width = 128;
    int height = 48;
    int oe = 0;
    int color = 0;
    bool showtime = false;
    int waittime = 0;
    int addr = 0;
    bool turnover = false;
    bool use138 = true;
    int ctype = 0;
    int scanmode = 0;
    bool mirror = false;
    int dspeed = 15;
    int dtime = 15;
    int lspeed = 15;
    int bdspeed1 = 15;
    int bdspeed2 = 15;
    // Power schedule.
    int powerMode = '0';  // 关机模式, char code
    bool firstEnabled = false;
    QString firstOn;
    QString firstOff;
    bool secondEnabled = false;
    QString secondOn;
    QString secondOff;
};

struct ScreenGeometry {
    int width = 0;
    int height = 0;
    int color = 0;
};

// One row of `items`: a program of a screen. Char-code columns hold the
// character code of the one-character list value ('0' is 48).
struct ItemRow {
    qint64 id = -1;
    QString name;
    qint64 card = -1;
    int item = 0;
    int frame = 1;
    int type = 1;
    int filetype = 0;
    int color = 0;
    int dmode = '0';
    int fmode = '0';
    std::optional<int> smode;
    int pagestop = 3;
    double speed = 1;
    int laststop = 0;
    int repeat = 1;
    QByteArray content;
    int border = '0';      // 边框
    int sides = '0';       // 两边装饰
    int font = '0';        // 字体
    int marginLeft = 0;    // 左边距
    int marginRight = 0;   // 右边距
    int marginTop = 0;     // 上边距
    int marginBottom = 0;  // 下边距
    int valign = 0;        // 上下对齐
    int threshold = 30;    // 域值
    bool singleLine = false;  // 单行处理
};

// The columns of `items` that a program's save writes. Their names are the
// store's own (itemColumnName); a kind only chooses among them, so no
// statement text comes from outside the store.
enum class ItemColumn {
    Name,
    Card,
    Item,
    Frame,
    Type,
    Filetype,
    Color,
    Dmode,
    Fmode,
    Smode,
    Pagestop,
    Speed,
    Laststop,
    Repeat,
    Content,
    Border,        // 边框
    Sides,         // 两边装饰
    Font,          // 字体
    MarginLeft,    // 左边距
    MarginRight,   // 右边距
    MarginTop,     // 上边距
    MarginBottom,  // 下边距
    Valign,        // 上下对齐
    Threshold,     // 域值
    SingleLine,    // 单行处理
};

// The column's name in `items`.
QString itemColumnName(ItemColumn column);

// A value as it is bound into a column: NULL, an integer (a bool is 0 or 1),
// a real, a text or a blob.
class ColumnValue {
public:
    using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;
    ColumnValue() = default;  // NULL
    ColumnValue(int value) : m_value(qint64(value)) {}
    ColumnValue(qint64 value) : m_value(value) {}
    ColumnValue(bool value) : m_value(qint64(value ? 1 : 0)) {}
    ColumnValue(double value) : m_value(value) {}
    ColumnValue(const QString& value) : m_value(value) {}
    ColumnValue(const QByteArray& blob) : m_value(blob) {}
    // Text or blob must be said: a literal is neither.
    ColumnValue(const char*) = delete;
    const Value& value() const { return m_value; }
    bool operator==(const ColumnValue&) const = default;

private:
    Value m_value;
};

struct ItemColumnValue {
    ItemColumn column;
    ColumnValue value;
};
using ItemValues = std::vector<ItemColumnValue>;

// Char-code columns hold the code of a one-character value as a signed byte
// ('0' is 48; a code above 127 is kept as its negative byte).
qint64 storedCharCode(int code);

// The columns the tree shows for a program.
struct ItemSummary {
    qint64 id = -1;
    QString name;
    int frame = 1;
    int item = 0;
    int filetype = 0;
};

// The numbers a program occupies: item .. item + frame - 1.
struct NumberRange {
    int item = 0;
    int frame = 1;
    bool operator==(const NumberRange&) const = default;
};

struct RangeWithId {
    qint64 id = -1;
    int item = 0;
    int frame = 1;
    int filetype = 0;
};

namespace screens {
QList<CardRow> all(Store& store);
int count(Store& store);
std::optional<CardRow> newest(Store& store);
std::optional<CardRow> findByName(Store& store, const QString& name);
// Id of the screen with this name, read back after an insert; -1 if none.
qint64 idByName(Store& store, const QString& name);
std::optional<CardRow> byId(Store& store, qint64 id);
std::optional<ScreenGeometry> geometry(Store& store, qint64 id);
// Inserts the columns the new-screen command sets.
void insert(Store& store, const CardRow& row);
void rename(Store& store, qint64 id, const QString& name);
void updateParameters(Store& store, const CardRow& row);
void updatePowerSchedule(Store& store, const CardRow& row);
// Removes the screen and its programs, both or neither. Groups stay.
void remove(Store& store, qint64 id);
}  // namespace screens

namespace items {
QList<ItemSummary> forTree(Store& store, qint64 cardId);
// The editor kind of a program; nullopt when the row does not exist.
std::optional<int> typeOf(Store& store, qint64 id);
std::optional<ItemRow> byId(Store& store, qint64 id);
QList<ItemRow> forScreen(Store& store, qint64 cardId);
QList<NumberRange> ranges(Store& store, qint64 cardId);
QList<NumberRange> rangesExcept(Store& store, qint64 cardId, qint64 exceptId);
QList<NumberRange> rangesAbove(Store& store, qint64 cardId, int item);
QList<RangeWithId> atNumber(Store& store, qint64 cardId, int item);
QList<NumberRange> below(Store& store, qint64 cardId, int item, int oldItem);
QList<NumberRange> above(Store& store, qint64 cardId, int item, int oldItem);
std::optional<int> frameOf(Store& store, qint64 id);
// Id of the program inserted last; -1 on an empty table.
qint64 lastId(Store& store);

// A program's row as its kind saves it: the columns given, each with its
// value bound; the columns not given keep their defaults (insert) or what
// they hold (update). A column given twice, or none, is refused (Failed).
void insert(Store& store, const ItemValues& values);
// ProgramGone when the row is not there.
void update(Store& store, qint64 id, const ItemValues& values);

void rename(Store& store, qint64 id, const QString& name);
void renumber(Store& store, qint64 id, int item);
void setFrame(Store& store, qint64 id, int frame);
void remove(Store& store, qint64 id);
}  // namespace items

namespace groups {
bool exists(Store& store, qint64 cardId, const QString& name);
void insert(Store& store, qint64 cardId, const QString& name);
void rename(Store& store, qint64 id, const QString& name);
// The screens that have a group of this name (each once, in id order).
QList<qint64> screensNamed(Store& store, const QString& name);
// The group names of a screen, in the order they were made.
QStringList ofScreen(Store& store, qint64 cardId);
}  // namespace groups

namespace settings {
// The stored interface language; 0 when the row is missing.
int language(Store& store);
void setLanguage(Store& store, int value);
}  // namespace settings

struct LinkSettings {
    int port = 0;       // 0-based: 0 is COM1
    int rateCode = '7'; // char code of the rate value
};

namespace link {
LinkSettings read(Store& store);
void write(Store& store, const LinkSettings& settings);
}  // namespace link

// Language column names of `语言` and `方式`: 1 简体, 2 繁体, 3 英文.
// Any other setting gives an empty name (built-in texts stay).
QString languageColumn(int setting);
// Like languageColumn, but Simplified Chinese for any value outside 1..3:
// the effect lists always show some language.
QString listLanguageColumn(int setting);

namespace language {
// Texts of one window's set in the given language column. `ordered` adds the
// ID order the main window uses; the editors read the rows as stored.
QStringList texts(Store& store, const QString& column, const QString& window, bool ordered);
}  // namespace language

struct EffectEntry {
    QString code;  // one character
    QString text;
};

namespace effects {
QList<EffectEntry> list(Store& store, const QString& listName, const QString& column);
}  // namespace effects

// ------------------------------------------------------------ screen links

// A screen's own link: a port as the link settings take it ("COMn", a device
// path or "tcp://HOST:PORT") and the card's rate. A screen without one uses
// the program's link (`通信`).
struct ScreenLink {
    qint64 screen = -1;
    QString port;
    int baud = 115200;
    bool operator==(const ScreenLink&) const = default;
};

namespace screenLinks {
// Every screen's own link, by screen id.
QList<ScreenLink> all(Store& store);
std::optional<ScreenLink> of(Store& store, qint64 screenId);
// Gives the screen its own link (replacing the one it had).
void set(Store& store, const ScreenLink& link);
// The screen uses the program's link again; false when it had none.
bool remove(Store& store, qint64 screenId);
}  // namespace screenLinks

// ------------------------------------------------------------------ ledger

// What a screen's card acknowledged under one program number: a hash of the
// block it took and when ("yyyy-MM-dd HH:mm:ss", local time).
struct LedgerEntry {
    int number = 0;
    QString hash{};
    QString acked{};
    // What the block was compiled from (empty: not noted) and its place
    // among the blocks of that compilation (sourcePart of sourceParts).
    QString source{};
    int sourcePart = 0;
    int sourceParts = 0;
    bool operator==(const LedgerEntry&) const = default;
};

namespace ledger {
// Whether the program knows what the screen's card holds. A screen that was
// never sent to, or whose card was written by other means, is unknown.
bool known(Store& store, qint64 screenId);
// The acknowledged numbers in number order (empty for an unknown ledger).
QList<LedgerEntry> entries(Store& store, qint64 screenId);
// The card acknowledged a block under this number.
void acknowledged(Store& store, qint64 screenId, const LedgerEntry& entry);
// The card confirmed deleting this number, or what it holds there is no
// longer certain.
void forget(Store& store, qint64 screenId, int number);
// The card confirmed that it holds nothing: known and empty.
void cleared(Store& store, qint64 screenId);
// From now on the ledger is known (what it holds is what the card holds).
void markKnown(Store& store, qint64 screenId);
// The card was written by other means (a U-disk file, another computer):
// unknown, and its entries are dropped.
void markUnknown(Store& store, qint64 screenId);
}  // namespace ledger

}  // namespace lumivex
