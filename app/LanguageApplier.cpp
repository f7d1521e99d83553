// The main set of interface texts: which row of table 语言 feeds which
// control. Windows that are not registered are skipped; a registered dialog
// only has to carry the object names below to take part.

#include "app/LanguageApplier.h"
#include "store/Tables.h"
#include "ui/InterfaceTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabWidget>

#include <array>
#include <vector>

namespace lumivex {

namespace {

// How a position's row is used. Each position has exactly one kind, and the kind alone decides
// which fields of its targets are read.
enum class Kind {
    Caption,     // text or title of the named control
    Trimmed,     // the same, with surrounding blanks removed
    Skip,        // the row is read but feeds nothing
    MainText,    // one of the nine texts of the main window
    Message,     // a dialog's message text, kept in its "languageMessage" property
    ListEntry,   // one entry of a list (`value` is its fixed value)
};

// One place a row goes. `value` is read only by ListEntry positions, where it becomes the added
// item's data. MainText reads `control` as a field name, and Message reads only `window`.
struct Target {
    const char* window;   // object name of the window ("TMainForm", "TNcardform", ...)
    const char* control;  // object name of the control; empty for the window caption
    const char* value = nullptr;
};

// A position of the set. Its row feeds every target in order, so one row can set the same text in
// several windows.
struct Position {
    Kind kind;
    std::vector<Target> targets;
};

// The object name the main window gives itself before the applier registers it; every main-window
// target looks it up by this name.
const char* kMain = "TMainForm";

// Builders for the set. `cap` feeds one row to many targets; `on` and `main` feed one control;
// `text` names an interface-text field; `message` and `skip` carry no control; `entry` adds a list
// item.
Position cap(std::vector<Target> t) { return {Kind::Caption, std::move(t)}; }
Position on(const char* window, const char* control) { return {Kind::Caption, {{window, control}}}; }
Position main(const char* control) { return on(kMain, control); }
Position skip() { return {Kind::Skip, {}}; }
Position text(const char* which) { return {Kind::MainText, {{kMain, which}}}; }
Position message(const char* window) { return {Kind::Message, {{window, ""}}}; }
Position entry(std::vector<Target> t) { return {Kind::ListEntry, std::move(t)}; }

// Positions 1..188, in order.
const std::vector<Position>& mainSet() {
    // Built by a static lambda on the first call and kept for the program's life. The push_back
    // order is the position order, so inserting or removing one entry shifts every later row onto
    // the wrong control.
    static const std::vector<Position> set = [] {
        std::vector<Position> p;
        // 1-9 toolbar
        for (const char* c : {"BtnFinish", "BtnNew", "BtnViewIcons", "BtnUtilities", "Warning", "DateView",
                              "Reminder", "Error", "BtnExit"}) {
            // Positions 1 to 9: one row each, all on main-window controls.
            p.push_back(main(c));
        }
        // 10-30 main menu
        p.push_back(main("File1"));
        p.push_back(main("FileExitItem"));
        // Position 12: the row is trimmed before it becomes the text of N2.
        p.push_back({Kind::Trimmed, {{kMain, "N2"}}});
        for (const char* c : {"N3", "串口通讯设置", "N1", "N10", "N11", "N12", "N13", "Window1", "WindowCascadeItem",
                              "WindowTileItem", "WindowTileItem2", "WindowMinimizeItem", "N16", "N29", "N31",
                              "English1", "Help1"}) {
            p.push_back(main(c));
        }
        // One row titles both the main window's HelpAboutItem and the about box window itself; an
        // empty control name means the window caption.
        p.push_back(cap({{kMain, "HelpAboutItem"}, {"TAboutBox", ""}}));
        // 31-40 link settings, and the send buttons of the card dialogs
        p.push_back(on("Tcommuf", ""));
        p.push_back(on("Tcommuf", "RzLabel1"));
        p.push_back(on("Tcommuf", "RzGroupBox1"));
        p.push_back(on("Tcommuf", "RzLabel4"));
        p.push_back(cap({{"Tcommuf", "RzLabel6"}, {"Tcommuf", "RzGroupBox2"}}));
        // Position 36: one row labels the send buttons of six dialogs and the main window's N26
        // entry.
        p.push_back(cap({{"Tcommuf", "RzBitBtn3"},
                         {"Thardsetf", "RzBitBtn7"},
                         {"Thardsetf", "RzBitBtn20"},
                         {"TTimeF", "RzBitBtn6"},
                         {"Tlightsetf", "RzBitBtn22"},
                         {"TAlarmf", "RzBitBtn1"},
                         {"Tautodownf", "RzBitBtn13"},
                         {kMain, "N26"}}));
        p.push_back(on("Tcommuf", "RzLabel2"));
        p.push_back(on("Tcommuf", "RzBitBtn1"));
        p.push_back(on("Tcommuf", "RzBitBtn2"));
        // Position 40 is stored as the dialog's languageMessage property rather than shown in a
        // control.
        p.push_back(message("Tcommuf"));
        // 41-75 screen parameters
        p.push_back(on("Thardsetf", "TabSheet1"));
        p.push_back(on("Thardsetf", "RzGroupBox2"));
        p.push_back(on("Thardsetf", "RzLabel50"));
        // These designer names exist in both the screen-settings and new-screen dialogs, so one
        // row sets both. The loop gives four positions, 44 to 47.
        for (const char* c : {"RzLabel5", "RzLabel1", "RzLabel2", "RzLabel10"}) {
            p.push_back(cap({{"Thardsetf", c}, {"TNcardform", c}}));
        }
        // Positions 48 and 49 consume rows without feeding anything. Dropping them would shift
        // every later row by two.
        p.push_back(skip());
        p.push_back(skip());
        p.push_back(on("Thardsetf", "RzCheckBox2"));
        p.push_back(cap({{"Thardsetf", "RzCheckBox3"}, {"TNcardform", "RzCheckBox3"}}));
        for (const char* c : {"RzCheckBox12", "cardver", "TabSheet3", "重启", "RzBitBtn5", "RzBitBtn4", "RzBitBtn1",
                              "RzBitBtn15", "RzBitBtn28", "RzGroupBox4", "RzBitBtn17", "RzBitBtn18", "RzLabel6",
                              "RzLabel57", "RzLabel51", "RzGroupBox9", "RzLabel52", "RzLabel53", "RzLabel54",
                              "RzLabel56", "RzLabel55", "RzLabel61"}) {
            p.push_back(on("Thardsetf", c));
        }
        p.push_back(cap({{"Thardsetf", "RzBitBtn19"},
                         {"TTimeF", "RzBitBtn8"},
                         {"Tlightsetf", "RzBitBtn23"},
                         {"Thardsetf", "RzBitBtn9"}}));
        p.push_back(cap({{"Thardsetf", "RzBitBtn10"}, {"Tdelmsgf", "RzBitBtn4"}}));
        // 76-82 new screen
        p.push_back(on("TNcardform", ""));
        p.push_back(on("TNcardform", "na"));
        p.push_back(on("TNcardform", "Edit1"));
        p.push_back(on("TNcardform", "RzCheckBox1"));
        p.push_back(on("TNcardform", "RzLabel10"));
        p.push_back(cap({{"TNcardform", "BitBtn1"}, {"Tpasswdf", "RzBitBtn1"}}));
        p.push_back(cap({{"TNcardform", "BitBtn2"}, {"Tpasswdf", "RzBitBtn2"}}));
        // 83-84 password
        p.push_back(on("Tpasswdf", "RzLabel1"));
        p.push_back(message("Tpasswdf"));
        // 85-98 clock
        p.push_back(on("TTimeF", ""));
        for (const char* c : {"RzGroupBox6", "RzBitBtn3", "RzBitBtn2"}) p.push_back(on("TTimeF", c));
        // This skip entry is never applied, because apply() reads over position 89 before looking
        // at its kind.
        p.push_back(skip());  // 89
        for (const char* c : {"RzLabel13", "RzLabel36", "RzLabel18", "RzLabel16", "RzLabel25", "RzLabel31",
                              "RzLabel17", "RzLabel9", "RzLabel4"}) {
            p.push_back(on("TTimeF", c));
        }
        // 99-105 brightness
        p.push_back(on("Tlightsetf", ""));
        for (const char* c : {"RzRadioButton4", "RzRadioButton5", "RzRadioButton6", "RzLabel59", "RzLabel75",
                              "RzLabel41"}) {
            p.push_back(on("Tlightsetf", c));
        }
        // 106-113 power schedule
        p.push_back(on("Tautodownf", ""));
        for (const char* c : {"RzRadioButton1", "RzRadioButton2", "RzCheckBox6", "RzCheckBox5"}) {
            p.push_back(on("Tautodownf", c));
        }
        p.push_back(cap({{"Tautodownf", "RzLabel35"}, {"Tautodownf", "RzLabel37"}}));
        p.push_back(cap({{"Tautodownf", "RzLabel38"}, {"Tautodownf", "RzLabel39"}}));
        p.push_back(on("Tautodownf", "RzLabel40"));
        // 114-119 main-window texts
        for (const char* t : {"EditorCaptionText", "SendOkText", "SendFailText", "FrameSuffixText", "PageSuffixText",
                              "PagePrefixText"}) {
            // Positions 114 to 119 set interface-text fields rather than controls. From 114 on,
            // apply() no longer stops at the end of the rows.
            p.push_back(text(t));
        }
        // 120-128 tree popups
        p.push_back(main("N15"));
        // One row names N17, the rename dialog's caption and N27.
        p.push_back(cap({{kMain, "N17"}, {"Thintform", ""}, {kMain, "N27"}}));
        for (const char* c : {"N14", "N18", "删除消息", "N28", "N6", "N7", "N8"}) p.push_back(main(c));
        // 129-135 program deletion
        for (const char* c : {"RzBitBtn1", "RzBitBtn2", "RzBitBtn3", "RzLabel1", "RzLabel2", "RzLabel3", ""}) {
            // The trailing empty name makes position 135 the deletion dialog's caption.
            p.push_back(on("Tdelmsgf", c));
        }
        // 136-142 renumbering
        for (const char* c : {"", "RzLabel2", "RzLabel1", "RzBitBtn3", "RzBitBtn1", "RzBitBtn2", "RzLabel4"}) {
            // Here the empty name comes first, so position 136 is the renumbering dialog's
            // caption.
            p.push_back(on("Tsetidf", c));
        }
        // 143 rename
        p.push_back(on("Thintform", "RzLabel1"));
        // 144-147 OE and colour lists
        for (const char* v : {"0", "1"}) {
            // Each of these two positions adds one item, with data "0" then "1", to both windows'
            // lists. The first position clears each list (see apply).
            p.push_back(entry({{"Thardsetf", "RzComboBox4", v}, {"TNcardform", "RzComboBox4", v}}));
        }
        for (const char* v : {"0", "1"}) {
            p.push_back(entry({{"Thardsetf", "cl", v}, {"TNcardform", "cl", v}}));
        }
        // 148-174 scan modes
        for (const char* v : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d",
                              "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "q", "r"}) {
            // Twenty-seven positions, one list item each, whose item data is the code listed. The
            // first of them empties both lists.
            p.push_back(entry({{"Thardsetf", "RzComboBox7", v}, {"TNcardform", "RzComboBox7", v}}));
        }
        // 175-177 answer texts
        for (const char* t : {"ResponseText1", "ResponseText2", "ResponseText3"}) p.push_back(text(t));
        // 178-181 the clock dialog's format and show lists
        p.push_back(entry({{"TTimeF", "RzComboBox1", "1"}}));
        p.push_back(entry({{"TTimeF", "RzComboBox1", "2"}}));
        p.push_back(entry({{"TTimeF", "RzComboBox2", "1"}}));
        p.push_back(entry({{"TTimeF", "RzComboBox2", "2"}}));
        // 182 card model label
        p.push_back(on("Thardsetf", "RzLabel3"));
        // 183-188 alarm texts
        for (const char* c : {"RzLabel1", "", "RzLabel12", "RzLabel10", "RzLabel2", "RzEdit1"}) {
            p.push_back(on("TAlarmf", c));
        }
        // Debug builds stop here if an edit leaves the set with any count other than 188
        // positions.
        Q_ASSERT(p.size() == 188);
        return p;
    }();
    return set;
}

// Finds a control of the main window without descending into its dialogs,
// whose controls reuse the same designer names.
QObject* findOwn(QObject* root, const QString& name) {
    // Searches depth-first in child order; the first match wins.
    for (QObject* child : root->children()) {
        // Skipping a dialog prunes its whole subtree, not only the dialog itself.
        if (qobject_cast<QDialog*>(child)) {
            continue;
        }
        if (child->objectName() == name) {
            return child;
        }
        if (QObject* found = findOwn(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QObject* findControl(const LanguageApplier& applier, QWidget* main, const Target& t) {
    // If the window is unregistered or already destroyed, the target resolves to null and the row
    // is dropped for that target only.
    QWidget* window = applier.window(QString::fromUtf8(t.window));
    if (!window) {
        return nullptr;
    }
    // An empty control name targets the window itself.
    if (!*t.control) {
        return window;
    }
    const QString name = QString::fromUtf8(t.control);
    // The main window is searched with findOwn. Other windows use findChild, which searches
    // recursively and returns any match.
    if (window == main) {
        return findOwn(main, name);
    }
    return window->findChild<QObject*>(name);
}

// QMenu is a QWidget, so it is tested before the generic QWidget branch; otherwise a menu would
// get a property instead of a title. Objects that are neither actions nor widgets get nothing.
void setCaption(QObject* target, bool isWindow, const QString& text) {
    // A window caption goes to the title whatever the window's type.
    if (isWindow) {
        static_cast<QWidget*>(target)->setWindowTitle(text);
    } else if (auto* a = qobject_cast<QAction*>(target)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(target)) {
        m->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(target)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(target)) {
        g->setTitle(text);
    } else if (auto* e = qobject_cast<QLineEdit*>(target)) {
        e->setText(text);
    } else if (auto* w = qobject_cast<QWidget*>(target)) {
        // A page of a tab widget takes the text as its tab's caption.
        QWidget* stack = w->parentWidget();
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
        // grandparent.
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) {
            tabs->setTabText(tabs->indexOf(w), text);
        } else {
            // Sets the widget's "text" property, or adds a dynamic one when the class declares
            // none.
            w->setProperty("text", text);
        }
    }
}

}  // namespace

LanguageApplier::LanguageApplier(QWidget& mainWindow, Store& store, InterfaceTexts& texts)
    : m_main(mainWindow), m_store(store), m_texts(texts) {
    // Registered here so every TMainForm target resolves. The main window must already carry that
    // object name.
    registerWindow(&mainWindow);
}

void LanguageApplier::registerWindow(QWidget* window) {
    if (window) {
        // Keyed by the object name at registration time. A window renamed later keeps its old key,
        // and a second window with the same name replaces the first.
        m_windows.insert(window->objectName(), window);
    }
}

// QPointer turns a destroyed window into null; an unknown name also gives null.
QWidget* LanguageApplier::window(const QString& objectName) const { return m_windows.value(objectName).data(); }

void LanguageApplier::apply(const QString& column) {
    QWidget* const main = &m_main;
    // Rows of the language's column for the main-window set. All rows are fetched before anything
    // is applied, so a StoreError here leaves every control unchanged.
    const QStringList rows = language::texts(m_store, column, QStringLiteral("主窗口"), true);
    const auto& set = mainSet();
    // Index of the next unread row. It equals position − 1 while rows last, and it stops moving
    // once the rows run out, except at 89.
    qsizetype cursor = 0;
    // Lists cleared during this call. Each list is emptied only once, at its first entry, and
    // selections are later set only on lists this pass rebuilt.
    QSet<QObject*> refilled;

    auto apply = [&](const Position& pos, const QString& value) {
        switch (pos.kind) {
        case Kind::Skip:
            break;
        case Kind::Caption:
        case Kind::Trimmed: {
            // This is the only place where Trimmed differs from Caption.
            const QString v = pos.kind == Kind::Trimmed ? value.trimmed() : value;
            for (const Target& t : pos.targets) {
                if (QObject* o = findControl(*this, main, t)) {
                    setCaption(o, !*t.control, v);
                }
            }
            break;
        }
        case Kind::MainText: {
            // For a MainText position, the control field holds the name of the interface-text
            // field.
            const QString which = QString::fromUtf8(pos.targets[0].control);
            QString* texts[] = {&m_texts.EditorCaptionText, &m_texts.SendOkText,     &m_texts.SendFailText,
                                &m_texts.FrameSuffixText,   &m_texts.PageSuffixText, &m_texts.PagePrefixText,
                                &m_texts.ResponseText1,     &m_texts.ResponseText2,  &m_texts.ResponseText3};
            static const char* names[] = {"EditorCaptionText", "SendOkText",    "SendFailText",
                                          "FrameSuffixText",   "PageSuffixText", "PagePrefixText",
                                          "ResponseText1",     "ResponseText2", "ResponseText3"};
            // A linear match over the nine names; a name that matches none sets nothing.
            for (int i = 0; i < 9; ++i) {
                if (which == QLatin1String(names[i])) *texts[i] = value;
            }
            break;
        }
        case Kind::Message: {
            // The dialog reads its own message from a property.
            if (QWidget* w = window(QString::fromUtf8(pos.targets[0].window))) {
                w->setProperty("languageMessage", value);
            }
            break;
        }
        case Kind::ListEntry:
            for (const Target& t : pos.targets) {
                auto* list = qobject_cast<QComboBox*>(findControl(*this, main, t));
                // A missing window, or a control that is not a combo box, skips that target only.
                if (!list) continue;
                // The first entry of a list empties it before it is refilled.
                if (!refilled.contains(list)) {
                    list->clear();
                    refilled.insert(list);
                }
                // The visible text comes from the row, while the fixed code goes into the item
                // data. The code therefore stays the same whatever the language.
                list->addItem(value, QString::fromUtf8(t.value));
            }
            break;
        }
    };

    // Example with 100 rows: positions 1–88 read rows 0–87, 89 skips row 88, 90–100 read rows
    // 89–99, 101–113 keep their texts, and every position from 114 on gets row 99.
    for (qsizetype i = 0; i < qsizetype(set.size()); ++i) {
        const int position = int(i) + 1;
        const Position& pos = set[size_t(i)];
        if (position <= 113) {
            // Position 89 is read over whether or not a row exists, so the cursor can pass the end
            // by one.
            if (position == 89) {
                ++cursor;  // read over without an end test
                continue;
            }
            if (cursor >= rows.size()) {
                continue;  // past the last row: the position keeps its text
            }
            apply(pos, rows[cursor]);
            ++cursor;
        } else {
            // No end test from here on: past the end, the last row is read again.
            const QString value = rows.isEmpty() ? QString() : rows[std::min(cursor, rows.size() - 1)];
            apply(pos, value);
            // The cursor stops at rows.size(), so std::min above pins it to the last row.
            if (cursor < rows.size()) ++cursor;
        }
    }

    // Selections after refilling: some lists start on a given entry, the
    // others have none until a command sets one.
    const struct {
        const char* window;
        const char* control;
        int index;
    } selections[] = {{"TNcardform", "RzComboBox4", 0}, {"TNcardform", "RzComboBox7", 0},
                      {"TTimeF", "RzComboBox1", 1},     {"TTimeF", "RzComboBox2", 0},
                      {"TNcardform", "cl", -1},         {"Thardsetf", "RzComboBox4", -1},
                      {"Thardsetf", "cl", -1},          {"Thardsetf", "RzComboBox7", -1}};
    // Index −1 leaves a list with no current entry. TTimeF's RzComboBox1 starts on its second
    // entry; the lists given 0 start on their first.
    for (const auto& s : selections) {
        if (auto* list = qobject_cast<QComboBox*>(findControl(*this, main, {s.window, s.control}))) {
            // A list this pass did not refill keeps whatever selection it had.
            if (refilled.contains(list)) list->setCurrentIndex(s.index);
        }
    }
}

}  // namespace lumivex
