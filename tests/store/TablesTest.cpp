// Every statement of the store against a copy of the delivered file.

#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumivex;
using lumivex::test::TestStore;

TEST(DeliveredStore, HoldsSettingsLinkTextsAndLists) {
    TestStore ts;
    auto& s = ts.store();
    // The delivered store starts with language 1, port 0, rate code '7' and no screens.
    EXPECT_EQ(settings::language(s), 1);
    const LinkSettings link = link::read(s);
    EXPECT_EQ(link.port, 0);
    EXPECT_EQ(link.rateCode, '7');
    EXPECT_EQ(screens::count(s), 0);

    struct Set {
        const char* window;
        int rows;
    } sets[] = {{"主窗口", 188}, {"文本", 14}, {"RTF", 62}};
    for (const auto& set : sets) {
        for (const char* column : {"简体", "繁体", "英文"}) {
            const QStringList texts = language::texts(s, column, set.window, true);
            EXPECT_EQ(texts.size(), set.rows) << set.window << " " << column;
        }
        // The editors read without an order clause and still get ID order.
        EXPECT_EQ(language::texts(s, "英文", set.window, false), language::texts(s, "英文", set.window, true));
    }
    // The main-window label texts that the tree uses.
    const QStringList zh = language::texts(s, "简体", "主窗口", true);
    // Indexes 116 to 118 of the ordered main-window list are the label words the tree uses; a
    // change in ordering would shift them.
    EXPECT_EQ(zh.value(116), QString("帧"));
    EXPECT_EQ(zh.value(117), QString("页"));
    EXPECT_EQ(zh.value(118), QString("第"));

    struct List {
        const char* name;
        QString firstCodes;
    } lists[] = {{"显示方式", "0123456789abcdefghijklmnopqrstuvw"},
                 {"退出方式", "0123456789abcdefghijkl"},
                 {"边框", "0123456789ab"}};
    for (const auto& list : lists) {
        for (const char* column : {"简体", "繁体", "英文"}) {
            const auto entries = effects::list(s, list.name, column);
            QString codes;
            for (const auto& e : entries) {
                // Every code is a single character, so a list's codes join into one string that is
                // then searched character by character.
                EXPECT_EQ(e.code.size(), 1) << list.name;
                EXPECT_FALSE(e.text.isEmpty()) << list.name << " " << e.code.toStdString();
                codes += e.code;
            }
            // Each list offers at least its documented codes, in order.
            for (QChar c : list.firstCodes) {
                EXPECT_TRUE(codes.contains(c)) << list.name << " lacks " << QString(c).toStdString();
            }
        }
    }
    // A column name cannot be bound as an SQL parameter, so unknown names must be refused; the
    // injected text throws StoreError.
    EXPECT_THROW(language::texts(s, "name; drop table cards", "主窗口", true), StoreError);
    // card is a column of the cards table but not a language column, so it is refused as well.
    EXPECT_THROW(effects::list(s, "边框", "card"), StoreError);
}

TEST(Screens, InsertFindRenameUpdateWithAwkwardNames) {
    TestStore ts;
    auto& s = ts.store();
    // A quote, double quotes, percent, an underscore and an SQL fragment check that names are
    // bound as values and matched exactly.
    const QString names[] = {"O'Brien 屏", "100% \"bright\"", "a_b%", "'; delete from cards; --"};
    for (const QString& n : names) {
        CardRow row;
        row.card = n;
        row.width = 256;
        row.height = 64;
        row.oe = 1;
        row.color = 1;
        row.showtime = true;
        row.turnover = true;
        screens::insert(s, row);
    }
    EXPECT_EQ(screens::count(s), 4);
    for (const QString& n : names) {
        const auto found = screens::findByName(s, n);
        ASSERT_TRUE(found.has_value()) << n.toStdString();
        EXPECT_EQ(found->card, n);
        EXPECT_EQ(screens::idByName(s, n), found->id);
        EXPECT_EQ(found->width, 256);
        EXPECT_EQ(found->oe, 1);
        EXPECT_TRUE(found->showtime);
        EXPECT_TRUE(found->turnover);
        // use138 reads true although the test never set it on the row.
        EXPECT_TRUE(found->use138);
    }
    // Percent and underscore are plain characters, not patterns.
    EXPECT_FALSE(screens::findByName(s, "a_b").has_value());
    // idByName gives -1 rather than an empty optional when no screen has the name.
    EXPECT_EQ(screens::idByName(s, "nothing"), -1);

    const auto newest = screens::newest(s);
    ASSERT_TRUE(newest);
    // newest is the last screen inserted, here the one named with the SQL fragment.
    EXPECT_EQ(newest->card, names[3]);

    screens::rename(s, newest->id, "renamed");
    EXPECT_EQ(screens::byId(s, newest->id)->card, QString("renamed"));

    // Starts from the stored row so that fields not changed here keep their values when the row is
    // written back.
    CardRow params = *screens::byId(s, newest->id);
    params.ctype = 2;
    params.width = 512;
    params.height = 32;
    params.scanmode = 26;
    params.mirror = true;
    params.dspeed = 30;
    params.bdspeed2 = 1;
    params.use138 = false;
    // updateParameters also writes the size, as geometry then reads the new width and height.
    screens::updateParameters(s, params);
    const auto geo = screens::geometry(s, newest->id);
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->width, 512);
    EXPECT_EQ(geo->height, 32);
    const auto back = screens::byId(s, newest->id);
    EXPECT_EQ(back->scanmode, 26);
    EXPECT_TRUE(back->mirror);
    EXPECT_FALSE(back->use138);
    EXPECT_EQ(back->dspeed, 30);

    params.powerMode = '1';
    params.firstEnabled = true;
    params.firstOn = "7:30:00";
    params.firstOff = "22:00:00";
    params.secondEnabled = false;
    params.secondOn = "0:00:00";
    params.secondOff = "23:59:59";
    // The power schedule has its own write call, and its times are kept as text.
    screens::updatePowerSchedule(s, params);
    const auto power = screens::byId(s, newest->id);
    EXPECT_EQ(power->powerMode, '1');
    EXPECT_TRUE(power->firstEnabled);
    EXPECT_EQ(power->firstOn, QString("7:30:00"));
    EXPECT_EQ(power->secondOff, QString("23:59:59"));
    // An id with no row gives an empty geometry, not an exception.
    EXPECT_FALSE(screens::geometry(s, 9999).has_value());
}

namespace {
// Context for the statement hook: any statement that begins with prefix throws, and seen counts
// how many did.
struct FailOn {
    QString prefix;
    int seen = 0;
};
// Called with each statement's SQL and the context pointer; throwing here makes that statement
// fail with a StoreError.
void failHook(const QString& sql, void* context) {
    auto* f = static_cast<FailOn*>(context);
    if (sql.startsWith(f->prefix)) {
        ++f->seen;
        throw StoreError("injected failure");
    }
}
}  // namespace

TEST(Screens, RemoveDeletesScreenAndProgramsTogether) {
    TestStore ts;
    auto& s = ts.store();
    const qint64 a = ts.addScreen("A");
    const qint64 b = ts.addScreen("B");
    ts.addProgram(a, "a1", 0, 1);
    ts.addProgram(a, "a2", 1, 3, 2, 1);
    ts.addProgram(b, "b1", 0, 1);
    groups::insert(s, a, "g");

    // A failure after the screen row is gone must not leave its programs
    // orphaned nor the screen half-removed.
    FailOn fail{"delete from items"};
    // Only the program delete inside screens::remove fails. The screen row and both programs must
    // still be there afterwards, so the removal is rolled back as a whole.
    s.setStatementHook(failHook, &fail);
    EXPECT_THROW(screens::remove(s, a), StoreError);
    // The hook is cleared before the checks so that the later remove runs normally.
    s.setStatementHook(nullptr, nullptr);
    // Exactly one matching statement ran, so remove stopped at its first failure.
    EXPECT_EQ(fail.seen, 1);
    EXPECT_TRUE(screens::byId(s, a).has_value());
    EXPECT_EQ(items::forScreen(s, a).size(), 2);

    screens::remove(s, a);
    EXPECT_FALSE(screens::byId(s, a).has_value());
    EXPECT_TRUE(items::forScreen(s, a).isEmpty());
    EXPECT_EQ(items::forScreen(s, b).size(), 1);
    EXPECT_TRUE(groups::exists(s, a, "g"));  // groups stay
}

TEST(Items, ProgramWritesAndNumberQueries) {
    TestStore ts;
    auto& s = ts.store();
    const qint64 card = ts.addScreen("S");

    // A text program with every code field set. Its content holds a NUL and 0xff bytes to check
    // blob storage.
    ItemRow text;
    text.name = "通知 50% 'x'";
    text.card = card;
    text.item = 0;
    text.color = 2;
    text.dmode = 'a';
    text.fmode = '3';
    text.pagestop = 5;
    text.speed = 7;
    text.laststop = 2;
    text.repeat = 4;
    text.content = QByteArray("\x00doc\xff", 5);
    text.border = 'b';
    text.sides = '2';
    text.font = '1';
    insertProgram(s, ProgramKind::Text, text);
    // Each new program's id is read back with lastId straight after its insert.
    text.id = items::lastId(s);

    ItemRow rich;
    rich.name = "rich";
    rich.card = card;
    rich.item = 3;
    rich.frame = 5;
    rich.smode = 2;
    rich.marginLeft = -100;
    rich.marginBottom = 12;
    rich.valign = 1;
    rich.threshold = 250;
    rich.singleLine = true;
    rich.content = "R";
    insertProgram(s, ProgramKind::RichText, rich);
    rich.id = items::lastId(s);
    EXPECT_GT(rich.id, text.id);

    ItemRow image;
    image.name = "img";
    image.card = card;
    image.item = 99;
    image.dmode = 4;  // list positions, not codes
    image.filetype = 3;
    insertProgram(s, ProgramKind::Image, image);
    image.id = items::lastId(s);

    const auto t = items::byId(s, text.id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, text.name);
    // The kind sets type: 1 for text, 2 for rich text, 3 for image. The text row gets filetype 0,
    // an unset frame reads 1, and an unset smode stays empty.
    EXPECT_EQ(t->type, 1);
    EXPECT_EQ(t->filetype, 0);
    EXPECT_EQ(t->frame, 1);
    EXPECT_FALSE(t->smode.has_value());
    EXPECT_EQ(t->dmode, 'a');
    EXPECT_EQ(t->fmode, '3');
    EXPECT_EQ(t->border, 'b');
    EXPECT_EQ(t->sides, '2');
    EXPECT_EQ(t->font, '1');
    EXPECT_EQ(t->content, text.content);
    EXPECT_DOUBLE_EQ(t->speed, 7);

    const auto r = items::byId(s, rich.id);
    EXPECT_EQ(r->type, 2);
    EXPECT_EQ(r->filetype, 1);
    EXPECT_EQ(r->frame, 5);
    EXPECT_EQ(r->smode, 2);
    // sides was never set on the rich row and reads back as a NUL character.
    EXPECT_EQ(r->sides, '\0');
    EXPECT_EQ(r->marginLeft, -100);
    EXPECT_EQ(r->valign, 1);
    EXPECT_EQ(r->threshold, 250);
    EXPECT_TRUE(r->singleLine);

    const auto im = items::byId(s, image.id);
    EXPECT_EQ(im->type, 3);
    EXPECT_EQ(im->dmode, 4);
    EXPECT_EQ(im->filetype, 3);

    // Updates write the same columns.
    text.name = "changed";
    text.content = "new";
    updateProgram(s, ProgramKind::Text, text);
    EXPECT_EQ(items::byId(s, text.id)->name, QString("changed"));
    rich.frame = 2;
    updateProgram(s, ProgramKind::RichText, rich);
    // frameOf reads only the frame column.
    EXPECT_EQ(items::frameOf(s, rich.id), 2);
    image.filetype = 2;
    updateProgram(s, ProgramKind::Image, image);
    EXPECT_EQ(items::byId(s, image.id)->filetype, 2);

    EXPECT_EQ(items::typeOf(s, rich.id), 2);
    // typeOf is empty for an id with no row.
    EXPECT_FALSE(items::typeOf(s, 12345).has_value());

    const QList<NumberRange> all = items::ranges(s, card);
    // Each pair is a program's item number and frame, in number order: text 0 with frame 1, rich 3
    // with the frame 2 just written, image 99 with frame 1.
    EXPECT_EQ(all, (QList<NumberRange>{{0, 1}, {3, 2}, {99, 1}}));
    // rangesExcept leaves out the given program, and rangesAbove keeps only numbers greater than
    // 0.
    EXPECT_EQ(items::rangesExcept(s, card, rich.id), (QList<NumberRange>{{0, 1}, {99, 1}}));
    EXPECT_EQ(items::rangesAbove(s, card, 0), (QList<NumberRange>{{3, 2}, {99, 1}}));
    EXPECT_EQ(items::atNumber(s, card, 3).size(), 1);
    EXPECT_EQ(items::atNumber(s, card, 3)[0].id, rich.id);
    // Both results leave out the program at number 3, so below 99 only 0 remains and above 0 only
    // 99.
    EXPECT_EQ(items::below(s, card, 99, 3), (QList<NumberRange>{{0, 1}}));
    EXPECT_EQ(items::above(s, card, 0, 3), (QList<NumberRange>{{99, 1}}));

    const auto tree = items::forTree(s, card);
    ASSERT_EQ(tree.size(), 3);
    // The rich program is second by both id and number.
    EXPECT_EQ(tree[1].name, QString("rich"));
    EXPECT_EQ(tree[1].filetype, 1);

    items::rename(s, rich.id, "r2");
    // renumber changes the item number and setFrame the frame, each on the same row.
    items::renumber(s, rich.id, 10);
    items::setFrame(s, rich.id, 4);
    const auto moved = items::byId(s, rich.id);
    EXPECT_EQ(moved->name, QString("r2"));
    EXPECT_EQ(moved->item, 10);
    EXPECT_EQ(moved->frame, 4);

    items::remove(s, image.id);
    EXPECT_FALSE(items::byId(s, image.id).has_value());
    // Removing the image leaves the screen's other two programs.
    EXPECT_EQ(items::forScreen(s, card).size(), 2);
}

TEST(Groups, InsertLookUpRename) {
    TestStore ts;
    auto& s = ts.store();
    const qint64 a = ts.addScreen("A");
    const qint64 b = ts.addScreen("B");
    groups::insert(s, a, "节目组1");
    // Groups are keyed by screen and name, so the same name under another screen is not found.
    EXPECT_TRUE(groups::exists(s, a, "节目组1"));
    EXPECT_FALSE(groups::exists(s, b, "节目组1"));
    // The single row of gp gives the id that rename needs.
    auto q = s.prepare("select id from gp");
    ASSERT_TRUE(q.next());
    groups::rename(s, q.integer("id"), "x%'");
    EXPECT_TRUE(groups::exists(s, a, "x%'"));
}

TEST(SettingsAndLink, LanguageAndPortRoundTrip) {
    TestStore ts;
    auto& s = ts.store();
    settings::setLanguage(s, 3);
    EXPECT_EQ(settings::language(s), 3);
    // With the row deleted, language() falls back to 0 instead of throwing.
    s.execScript("delete from 设置");
    EXPECT_EQ(settings::language(s), 0);  // a missing row reads as 0

    // The braces give the port and the rate code.
    link::write(s, {11, '4'});
    const LinkSettings l = link::read(s);
    EXPECT_EQ(l.port, 11);
    EXPECT_EQ(l.rateCode, '4');

    // languageColumn maps 2 to 繁体 and 0 to an empty name; listLanguageColumn gives 简体 for 7.
    EXPECT_EQ(languageColumn(2), QString("繁体"));
    EXPECT_TRUE(languageColumn(0).isEmpty());
    EXPECT_EQ(listLanguageColumn(7), QString("简体"));
}

TEST(GoneRows, UpdatesAndDeletesThatFindNoRowFail) {
    TestStore ts;
    auto& s = ts.store();
    const qint64 screen = ts.addScreen("S");
    const qint64 program = ts.addProgram(screen, "p", 0, 1);
    // A second copy of the program on the same store removes both rows.
    {
        // A second connection removes the program and its screen, so the helper's connection now
        // refers to rows that are gone.
        auto other = Store::open(ts.path(), test::deliveredPassword());
        items::remove(*other, program);
        screens::remove(*other, screen);
    }
    ItemRow item;
    item.id = program;
    CardRow card;
    card.id = screen;
    using Kind = StoreError::Kind;
    // Each write that expects a row must throw the kind naming what vanished rather than report
    // success after changing nothing; no group with id 4242 is expected to exist.
    const std::pair<Kind, std::function<void()>> cases[] = {
        {Kind::ScreenGone, [&] { screens::rename(s, screen, "T"); }},
        {Kind::ScreenGone, [&] { screens::updateParameters(s, card); }},
        {Kind::ScreenGone, [&] { screens::updatePowerSchedule(s, card); }},
        {Kind::ScreenGone, [&] { screens::remove(s, screen); }},
        {Kind::ProgramGone, [&] { items::rename(s, program, "q"); }},
        {Kind::ProgramGone, [&] { items::renumber(s, program, 3); }},
        {Kind::ProgramGone, [&] { items::setFrame(s, program, 2); }},
        {Kind::ProgramGone, [&] { updateProgram(s, ProgramKind::Text, item); }},
        {Kind::ProgramGone, [&] { updateProgram(s, ProgramKind::RichText, item); }},
        {Kind::ProgramGone, [&] { updateProgram(s, ProgramKind::Image, item); }},
        {Kind::ProgramGone, [&] { items::update(s, program, {{ItemColumn::Name, QStringLiteral("q")}}); }},
        {Kind::ProgramGone, [&] { items::remove(s, program); }},
        {Kind::GroupGone, [&] { groups::rename(s, 4242, "g"); }},
    };
    // Each case runs on its own, so one throw does not skip the rest.
    for (const auto& [kind, run] : cases) {
        try {
            run();
            ADD_FAILURE() << "reported success on a row that is gone";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), kind) << e.detail().toStdString();
        }
    }
    // A row that is there is still changed, once.
    const qint64 again = ts.addScreen("S2");
    // SQLite counts a matched row as changed even when the value is the same, so renaming S2 to S2
    // must not be read as gone.
    EXPECT_NO_THROW(screens::rename(s, again, "S2"));
    EXPECT_EQ(screens::byId(s, again)->card, QString("S2"));
}
