// What window folders plug into: the editor kinds and their captions, the
// editor registry reached from the toolbar and the tree, the command object
// reaching a server installed the way every folder installs, and what an
// editor's context does for it.

#include "tests/app/AppFixture.h"
#include "tests/support/Controls.h"

#include "words/Messages.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/EditorContext.h"
#include "ui/EditorKinds.h"
#include "ui/EditorRegistry.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;
using lumivex::test::AppFixture;
using lumivex::test::childLabels;

namespace {

// An editor folder and a command-serving folder, installed like the real
// ones: every factory call and every command is written down.
struct FakeFolder {
    // Every EditorRequest the fake factories receive, in call order, so tests can compare them
    // with the captions and ids the application computed.
    QList<EditorRequest> requests;
    // One line per command signal caught, worded by install()'s lambdas, for example "send 7" or
    // "delete 3 of 1".
    QStringList commands;
    // The context passed to the most recent factory call; it stays null until some editor is made.
    EditorContext* context = nullptr;

    InstallFunction install() {
        // The returned lambdas capture this, so every request and command is written into this
        // object.
        return [this](AppContext& c) {
            // A factory is added for every kind listed when this install runs. AppFixture::start
            // runs the extra installs after subsystemInstalls, so the kinds the real folders
            // registered are already listed here.
            for (const EditorKindInfo& k : c.editors.kinds()) {
                c.editors.add(k.kind, [this](EditorContext& context, const EditorRequest& r) {
                    this->context = &context;
                    requests.append(r);
                    // A QLabel showing the request's caption is returned, which is enough for the
                    // window title checks in the tests.
                    return new QLabel(r.caption);
                });
            }
            Commands* cmd = &c.commands;
            // [=] copies note and id into each connection below; writes reach commands through the
            // this captured by note.
            auto note = [this](const QString& what) { commands.append(what); };
            auto id = [](qint64 v) { return QString::number(v); };
            // These connections have no context object, so they last as long as cmd. Each one
            // records the command's name followed by its ids.
            QObject::connect(cmd, &Commands::screenParametersRequested, [=](qint64 s) { note("parameters " + id(s)); });
            QObject::connect(cmd, &Commands::clockRequested, [=] { note("clock"); });
            QObject::connect(cmd, &Commands::brightnessRequested, [=] { note("brightness"); });
            QObject::connect(cmd, &Commands::powerScheduleRequested, [=](qint64 s) { note("power " + id(s)); });
            // Any ScreenControl other than On and Off is recorded as "restart".
            QObject::connect(cmd, &Commands::screenControlRequested, [=](ScreenControl k) {
                note(k == ScreenControl::On ? "on" : k == ScreenControl::Off ? "off" : "restart");
            });
            QObject::connect(cmd, &Commands::clearCardRequested, [=](qint64 s) { note("clear " + id(s)); });
            QObject::connect(cmd, &Commands::deleteProgramRequested,
                             [=](qint64 p, qint64 s) { note("delete " + id(p) + " of " + id(s)); });
            QObject::connect(cmd, &Commands::alarmRequested, [=] { note("alarm"); });
            QObject::connect(cmd, &Commands::monitorRequested, [=] { note("monitor"); });
            QObject::connect(cmd, &Commands::linkSettingsRequested, [=] { note("link"); });
            QObject::connect(cmd, &Commands::sendProgramRequested, [=](qint64 p) { note("send " + id(p)); });
            QObject::connect(cmd, &Commands::sendAllRequested, [=](qint64 s) { note("send all " + id(s)); });
            QObject::connect(cmd, &Commands::udiskRequested, [=](qint64 s) { note("udisk " + id(s)); });
            // The preview's page names are joined with commas, so two pages give one line such as
            // "preview p1.bmp,p2.bmp".
            QObject::connect(cmd, &Commands::previewRequested,
                             [=](const PreviewPageList& l) { note("preview " + l.pages.join(',')); });
            QObject::connect(cmd, &Commands::softwareSettingsRequested, [=] { note("software settings"); });
        };
    }
};

}  // namespace

// editorCaption is checked directly for each registered kind, with screen name "门口屏", prefix "文本"
// and a count of 2. An opened text program takes the count plus one, which gives "文本3". The other
// kinds ignore the count, and an opened Gif expects no caption at all.
TEST(EditorKinds, CaptionsOfNewAndOpenedEditors) {
    // The kinds as their folders register them.
    AppFixture fx;
    fx.start();
    const EditorRegistry& editors = fx.app->editors();
    const struct {
        ProgramKind kind;
        EditorOpening opening;
        std::optional<QString> caption;
    } cases[] = {
        {ProgramKind::Text, EditorOpening::New, QString("门口屏文本")},
        {ProgramKind::Text, EditorOpening::Existing, QString("文本3")},  // two editors open already
        {ProgramKind::RichText, EditorOpening::New, QString("门口屏->RTF")},
        {ProgramKind::RichText, EditorOpening::Existing, QString("门口屏->RTF")},
        {ProgramKind::Image, EditorOpening::New, QString("门口屏->BMP")},
        {ProgramKind::Image, EditorOpening::Existing, QString("门口屏->BMP")},
        {ProgramKind::Gif, EditorOpening::New, QString("门口屏->RTF")},
        {ProgramKind::Gif, EditorOpening::Existing, std::nullopt},
    };
    // The ASSERT stops the test at the first kind that is not registered, before its caption is
    // dereferenced.
    for (const auto& c : cases) {
        const EditorKindInfo* kind = editors.kind(c.kind);
        ASSERT_NE(kind, nullptr) << int(c.kind);
        EXPECT_EQ(editorCaption(*kind, c.opening, "门口屏", "文本", 2), c.caption)
            << int(c.kind) << (c.opening == EditorOpening::New ? " new" : " opened");
    }
}

// Four programs are stored on screen A. odd is given a type that no editor kind makes, so
// double-clicking it must produce no request.
TEST(Install, FakeEditorsAreMadeFromTheToolbarAndTheTree) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    const qint64 text = fx.ts.addProgram(a, "t", 0, 1, 1, 0);
    const qint64 rich = fx.ts.addProgram(a, "r", 1, 2, 2, 1);
    const qint64 image = fx.ts.addProgram(a, "i", 3, 1, 3, 3);
    const qint64 odd = fx.ts.addProgram(a, "o", 4, 1, 7, 0);  // a type no editor makes
    FakeFolder folder;
    MainWindow& f = fx.start({folder.install()});
    // The text kind's caption prefix comes from the interface texts. If that text were empty, the
    // caption comparisons below would not distinguish anything.
    const QString editorText = fx.texts().EditorCaptionText;
    ASSERT_FALSE(editorText.isEmpty());

    // Toolbar: one command per kind, the hidden ones included; Ctrl+N is the text command.
    f.tree()->setCurrentIndex(child(programNode(f, rich), 1));  // a page: its screen counts
    const std::vector<EditorKindInfo> kinds = fx.app->editors().kinds();
    // Exactly four kinds are expected. The visibility check below expects Text and RichText to be
    // visible and the other two hidden.
    ASSERT_EQ(kinds.size(), 4u);
    for (const EditorKindInfo& k : kinds) {
        QAction* action = f.findChild<QAction*>(QString::fromUtf8(k.action));
        ASSERT_NE(action, nullptr) << k.action;
        EXPECT_EQ(action->isVisible(), k.kind == ProgramKind::Text || k.kind == ProgramKind::RichText) << k.action;
        // Triggering a hidden action still runs it, so each kind makes exactly one request.
        action->trigger();
    }
    EXPECT_EQ(f.findChild<QAction*>("BtnNew")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // New editors carry itemId -1 and take screen A from the selected page's program. Text gets
    // "A" followed by the prefix with no count, the others get "A->RTF" or "A->BMP", and Gif also
    // opens with the RTF caption.
    ASSERT_EQ(folder.requests.size(), 4);
    const QStringList newCaptions{"A" + editorText, "A->RTF", "A->BMP", "A->RTF"};
    for (int i = 0; i < 4; ++i) {
        const EditorRequest& r = folder.requests[i];
        EXPECT_EQ(r.kind, kinds[size_t(i)].kind);
        EXPECT_EQ(r.screenId, a);
        EXPECT_EQ(r.screenName, QString("A"));
        EXPECT_EQ(r.itemId, -1);
        EXPECT_EQ(r.caption, newCaptions[i]);
    }
    // CreationOrder follows trigger order, so window 1 is the rich-text editor. An editor with no
    // saved program reports program id -1.
    const auto windows = f.editorArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(windows[1]->windowTitle(), QString("A->RTF"));
    EXPECT_EQ(f.editorArea()->programIdOf(windows[1]), -1);

    // Tree: a double click opens a stored program in the editor of its type.
    folder.requests.clear();
    ProgramTreeView* tree = f.tree();
    // odd comes last, so a request for it would show up as a fourth entry.
    for (qint64 id : {text, rich, image, odd}) {
        QModelIndex node = programNode(f, id);
        tree->scrollTo(node);
        // A double click is a click and a second press soon after.
        const QPoint at = tree->visualRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(folder.requests.size(), 3);
    const struct {
        ProgramKind kind;
        qint64 id;
        QString caption;
    } opened[] = {{ProgramKind::Text, text, editorText + "5"},  // the fifth editor window
                  {ProgramKind::RichText, rich, "A->RTF"},
                  {ProgramKind::Image, image, "A->BMP"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folder.requests[i].kind, opened[i].kind);
        EXPECT_EQ(folder.requests[i].itemId, opened[i].id);
        EXPECT_EQ(folder.requests[i].screenId, a);
        EXPECT_EQ(folder.requests[i].caption, opened[i].caption);
        // editorOf finds each window by its stored program id. The new-program windows above have
        // no stored id, so they cannot be confused with these.
        ASSERT_NE(f.editorArea()->editorOf(opened[i].id), nullptr);
        EXPECT_EQ(f.editorArea()->editorOf(opened[i].id)->windowTitle(), opened[i].caption);
    }
}

// The kinds' folders place their new-program commands, whatever order they
// are installed in: on the toolbar among the main window's own commands, in
// the program menu after "add screen", and the hidden kinds' own commands
// at the end of the screen's popup.
TEST(Install, NewProgramCommandsKeepTheirPlaces) {
    AppFixture fx;
    MainWindow& f = fx.start();
    // Separators become "|", so a misplaced separator shows up in the list comparison.
    const auto names = [](const QList<QAction*>& actions) {
        QStringList list;
        for (const QAction* a : actions) {
            list.append(a->isSeparator() ? QStringLiteral("|") : a->objectName());
        }
        return list;
    };
    const QStringList toolbar = names(f.findChild<QToolBar*>(QStringLiteral("RzToolbar1"))->actions());
    const QStringList expected{"BtnFinish",      "BtnClose", "BtnNew",        "BtnViewIcons",
                               "DateView",       "BtnInsertImage", "BtnGif1", "BtnInformation"};
    ASSERT_GE(toolbar.size(), expected.size());
    // Only the leading entries are fixed; commands added after them do not fail the test.
    EXPECT_EQ(toolbar.mid(0, expected.size()), expected);
    const QStringList menu = names(f.findChild<QMenu*>(QStringLiteral("programMenu"))->actions());
    // The program menu is compared whole, separator included.
    EXPECT_EQ(menu, (QStringList{"BtnFinish", "|", "BtnNew", "BtnViewIcons", "newImageProgram", "newGifProgram"}));
    const QStringList popup = names(f.tree()->screenPopup()->actions());
    ASSERT_GE(popup.size(), 2);
    // Only the popup's last two entries are checked; whatever comes before them is free.
    EXPECT_EQ(popup.mid(popup.size() - 2), (QStringList{"newImageProgram", "newGifProgram"}));
}

// Each case selects a tree node or nothing, triggers an action by object name, and expects exactly
// one recorded command or none.
TEST(Install, CommandsReachTheirServerFromMenusToolbarAndPopups) {
    AppFixture fx;
    const qint64 a = fx.ts.addScreen("A");
    const qint64 p = fx.ts.addProgram(a, "p", 0, 2, 2, 1);
    FakeFolder folder;
    MainWindow& f = fx.start({folder.install()});
    QModelIndex screen = screenNode(f, a);
    QModelIndex program = programNode(f, p);
    QModelIndex page = child(program, 0);
    const QString A = QString::number(a);
    const QString P = QString::number(p);

    // A page or program resolves to its screen's id. Deleting with a page selected emits nothing,
    // because the delete needs a program node. N3 is the hidden software-settings action, and
    // triggering it still emits the command.
    const struct {
        const char* action;
        QModelIndex selected;
        QString command;  // empty: nothing is emitted
    } cases[] = {
        {"BtnUtilities", page, "parameters " + A},
        {"N1", program, "parameters " + A},
        {"N14", screen, "parameters " + A},
        {"BtnUtilities", QModelIndex(), "parameters -1"},  // the password comes first
        {"DateView", QModelIndex(), "clock"},
        {"Reminder", QModelIndex(), "brightness"},
        {"Error", program, "power " + A},
        {"Error", QModelIndex(), ""},  // a hint instead
        {"N11", QModelIndex(), "on"},
        {"N12", QModelIndex(), "off"},
        {"N13", QModelIndex(), "restart"},
        {"N6", screen, "clear " + A},
        {"删除消息", program, "delete " + P + " of " + A},
        {"删除消息", page, ""},
        {"Warning", QModelIndex(), "alarm"},
        {"BtnInternet", QModelIndex(), "monitor"},
        {"串口通讯设置", QModelIndex(), "link"},
        {"N26", program, "send " + P},
        {"N15", screen, "send all " + A},
        {"U1", page, "udisk " + A},
        {"U1", QModelIndex(), ""},
        {"U2", screen, "udisk " + A},
        {"N3", QModelIndex(), "software settings"},
    };
    for (const auto& c : cases) {
        // Clearing the list before each case means each action's output is compared on its own.
        folder.commands.clear();
        // An invalid index clears the current selection.
        f.tree()->setCurrentIndex(c.selected);
        QAction* action = f.findChild<QAction*>(QString::fromUtf8(c.action));
        ASSERT_NE(action, nullptr) << c.action;
        action->trigger();
        EXPECT_EQ(folder.commands, c.command.isEmpty() ? QStringList() : QStringList{c.command}) << c.action;
    }
    // The hint shown by the cases that had no screen selected is still visible in this panel after
    // the loop.
    EXPECT_TRUE(control<QLabel>(&f, "RzPanel1")->isVisible());
    EXPECT_EQ(control<QLabel>(&f, "RzPanel1")->text(), messages::selectScreen());
}

TEST(Install, EditorContextSavesIntoTheTreeAndSendsAndPreviews) {
    AppFixture fx;
    // Screen A is 128x32 and already holds one stored program, so the program saved below becomes
    // its second child.
    const qint64 a = fx.ts.addScreen("A", 128, 32);
    fx.ts.addProgram(a, "old", 0, 1);
    FakeFolder folder;
    MainWindow& f = fx.start({folder.install()});
    f.tree()->setCurrentIndex(screenNode(f, a));
    // With screen A selected, this new-program action makes an editor, and that hands the fake
    // factory the EditorContext.
    f.findChild<QAction*>("BtnViewIcons")->trigger();
    ASSERT_NE(folder.context, nullptr);
    EditorContext& context = *folder.context;
    Store& store = fx.app->store();

    // A first save adds the node with its pages; a later one relabels it
    // and rebuilds them.
    ItemRow row;
    row.name = "新";
    row.card = a;
    row.item = 5;
    row.frame = 3;
    // The program is written straight to the store. programSaved with true then adds its node to
    // the tree.
    insertProgram(store, ProgramKind::RichText, row);
    row.id = items::lastId(store);
    context.programSaved(row.id, true);
    QModelIndex node = programNode(f, row.id);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(node.parent(), screenNode(f, a));
    EXPECT_EQ(node.row(), 1);  // the last child
    // The label is built from name, item and frame count. Pages are numbered up from the item:
    // item 5 with 3 frames gives pages (5), (6) and (7).
    EXPECT_EQ(label(node), QString("新[5]3帧"));
    EXPECT_EQ(childLabels(node), (QStringList{"第1页(5)", "第2页(6)", "第3页(7)"}));

    row.name = "改";
    row.item = 7;
    row.frame = 1;
    // After an update, programSaved with false keeps the same node index and relabels it. Item 7
    // with 1 frame leaves a single page (7).
    updateProgram(store, ProgramKind::RichText, row);
    context.programSaved(row.id, false);
    EXPECT_EQ(programNode(f, row.id), node);
    EXPECT_EQ(label(node), QString("改[7]1帧"));
    EXPECT_EQ(childLabels(node), QStringList{"第1页(7)"});

    // Sending and previewing go through the commands.
    folder.commands.clear();
    // Sending and previewing both emit commands that the fake folder records in call order.
    context.sendProgram(row.id);
    PreviewPageList pages;
    pages.pages = QStringList{"p1.bmp", "p2.bmp"};
    context.preview(pages);
    EXPECT_EQ(folder.commands, (QStringList{"send " + QString::number(row.id), "preview p1.bmp,p2.bmp"}));

    // Working files and texts.
    EXPECT_EQ(context.takeTempFileSerial(), 0);
    EXPECT_EQ(context.takeTempFileSerial(), 1);
    EXPECT_EQ(context.tempFileSerial(), 2);
    // tmp and temp are separate folders, both under the test store's folder.
    EXPECT_EQ(QDir(context.tmpFolder()).absolutePath(), QDir(fx.ts.folder() + "/tmp").absolutePath());
    EXPECT_EQ(QDir(context.tempFolder()).absolutePath(), QDir(fx.ts.folder() + "/temp").absolutePath());
    // textSet("文本") has 14 entries under the language currently stored, and it is empty after
    // setLanguage(store, 0).
    EXPECT_EQ(context.textSet("文本").size(), 14);
    settings::setLanguage(store, 0);
    EXPECT_TRUE(context.textSet("文本").isEmpty());
}
