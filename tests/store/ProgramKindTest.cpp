#include "content/ProgramKinds.h"
#include "store/Tables.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace lumivex;
using lumivex::test::TestStore;

// The test programs know the built-in kinds, as every program does.

TEST(ProgramKind, StoredTypesAndThePagingRule) {
    // Only the three editors that store programs have a stored type.
    const struct {
        int type;
        std::optional<ProgramKind> kind;
    } types[] = {{0, std::nullopt}, {1, ProgramKind::Text},  {2, ProgramKind::RichText},
                 {3, ProgramKind::Image}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& t : types) {
        EXPECT_EQ(programKindOfType(t.type), t.kind) << t.type;
        if (t.kind) {
            EXPECT_EQ(storedType(*t.kind), t.type);
        }
    }
    // Pages are listed for content kinds 1 and 4 only.
    for (int filetype = -1; filetype <= 5; ++filetype) {
        EXPECT_EQ(isPagedContent(filetype), filetype == 1 || filetype == 4) << filetype;
    }
}

TEST(ProgramKind, EachStoredKindIsDescribedOnce) {
    // The names the tool and the service give, the content a new program is
    // stored with, how it compiles, and which kinds the preview shows.
    const struct {
        int type;
        const char* name;
        std::optional<ContentKind> content;
        ProgramCompiler compiler;
        bool previewed;
    } kinds[] = {{1, "text", ContentKind::Text, ProgramCompiler::Text, true},
                 {2, "rich", ContentKind::Bitmap, ProgramCompiler::Bitmap, true},
                 {3, "image", std::nullopt, ProgramCompiler::None, false}};
    for (const auto& k : kinds) {
        const ProgramKindDescriptor* info = programKinds().ofType(k.type);
        ASSERT_NE(info, nullptr) << k.type;
        EXPECT_EQ(storedType(info->kind), k.type);
        EXPECT_EQ(info->name, k.name);
        EXPECT_EQ(programKindName(k.type), QString::fromLatin1(k.name));
        EXPECT_EQ(info->content, k.content) << k.type;
        EXPECT_EQ(info->compiler, k.compiler) << k.type;
        EXPECT_EQ(bool(info->compile), k.compiler != ProgramCompiler::None) << k.type;
        EXPECT_EQ(isPreviewedType(k.type), k.previewed) << k.type;
        EXPECT_TRUE(bool(info->save)) << k.type;
    }
    // The GIF editor's kind is described but never stored.
    ASSERT_NE(programKinds().find(ProgramKind::Gif), nullptr);
    EXPECT_FALSE(programKinds().find(ProgramKind::Gif)->stored);
    EXPECT_FALSE(bool(programKinds().find(ProgramKind::Gif)->save));
    for (int type : {0, 4, -1}) {
        EXPECT_EQ(programKinds().ofType(type), nullptr) << type;
        EXPECT_FALSE(isPreviewedType(type)) << type;
        EXPECT_EQ(programKindName(type), QStringLiteral("other")) << type;
    }
    // The content a kind is stored with finds the kind that compiles it.
    for (int filetype = -1; filetype <= 5; ++filetype) {
        const ProgramKindDescriptor* kind = programKinds().ofContent(filetype);
        const std::optional<ProgramKind> expected = filetype == 0   ? std::optional(ProgramKind::Text)
                                                    : filetype == 1 ? std::optional(ProgramKind::RichText)
                                                                    : std::nullopt;
        EXPECT_EQ(kind ? std::optional(kind->kind) : std::nullopt, expected) << filetype;
    }
}

TEST(ProgramKind, AKindDescribedAgainIsReplaced) {
    ProgramKindRegistry kinds;
    kinds.add({ProgramKind::Image, true, std::nullopt, "image", ProgramCompiler::None, {}, {}, {}});
    kinds.add({ProgramKind::Image, true, std::nullopt, "picture", ProgramCompiler::None, {}, {}, {}});
    ASSERT_EQ(kinds.all().size(), 1u);
    EXPECT_EQ(kinds.ofType(3)->name, "picture");
}

namespace {

// The statements each stored kind was written with when the store had one
// insert and one update per kind, word for word: the reference the rows the
// kinds' saves write must still match.
qint64 oldCharCode(int code) { return static_cast<qint64>(static_cast<signed char>(code)); }

void oldBindText(Statement& q, const ItemRow& r) {
    q.bind(":na", r.name)
        .bind(":ca", r.card)
        .bind(":h", r.item)
        .bind(":o", 1)
        .bind(":c", r.color)
        .bind(":s", oldCharCode(r.dmode))
        .bind(":wt", oldCharCode(r.fmode))
        .bind(":a", r.pagestop)
        .bind(":spd", r.speed)
        .bind(":lst", r.laststop)
        .bindBlob(":ctt", r.content)
        .bind(":rpt", r.repeat)
        .bind(":ft", 0)
        .bind(":bk", oldCharCode(r.border))
        .bind(":lbzs", oldCharCode(r.sides))
        .bind(":zt", oldCharCode(r.font))
        .bind(":fra", 1);
    // :sm stayed unbound.
}

void oldBindRich(Statement& q, const ItemRow& r) {
    q.bind(":na", r.name)
        .bind(":ca", r.card)
        .bind(":h", r.item)
        .bind(":o", 2)
        .bind(":c", r.color)
        .bind(":s", oldCharCode(r.dmode))
        .bind(":wt", oldCharCode(r.fmode))
        .bind(":sm", r.smode.value_or(0))
        .bind(":a", r.pagestop)
        .bind(":spd", r.speed)
        .bind(":lst", r.laststop)
        .bindBlob(":ctt", r.content)
        .bind(":rpt", r.repeat)
        .bind(":frm", r.frame)
        .bind(":ftype", 1)
        .bind(":bk", oldCharCode(r.border))
        .bind(":lbzs", 0)
        .bind(":zbj", r.marginLeft)
        .bind(":ybj", r.marginRight)
        .bind(":sbj", r.marginTop)
        .bind(":xbj", r.marginBottom)
        .bind(":sxdq", r.valign)
        .bind(":hdyz", r.threshold)
        .bind(":dhcl", r.singleLine);
}

void oldBindImage(Statement& q, const ItemRow& r) {
    q.bind(":nac", r.name)
        .bind(":ca", r.card)
        .bind(":h", r.item)
        .bind(":o", 3)
        .bind(":s", r.dmode)
        .bind(":wt", r.fmode)
        .bind(":a", r.pagestop)
        .bind(":spd", r.speed)
        .bind(":lst", r.laststop)
        .bindBlob(":ctt", r.content)
        .bind(":rpt", r.repeat)
        .bind(":ftp", r.filetype);
}

struct OldStatements {
    ProgramKind kind;
    const char* insert;
    const char* update;
    void (*bind)(Statement&, const ItemRow&);
};

const OldStatements kOldStatements[] = {
    {ProgramKind::Text,
     "insert into items(name,card,item,type,color,dmode,fmode,smode,pagestop,speed,laststop,content,repeat,filetype,"
     "边框,两边装饰,字体,frame) values(:na,:ca,:h,:o,:c,:s,:wt,:sm,:a,:spd,:lst,:ctt,:rpt,:ft,:bk,:lbzs,:zt,:fra)",
     "update items set name=:na,card=:ca,item=:h,type=:o,color=:c,dmode=:s,fmode=:wt,smode=:sm,pagestop=:a,"
     "speed=:spd,laststop=:lst,content=:ctt,repeat=:rpt,filetype=:ft,边框=:bk,两边装饰=:lbzs,字体=:zt,frame=:fra "
     "where id=:ids",
     oldBindText},
    {ProgramKind::RichText,
     "insert into items(name,card,item,type,color,dmode,fmode,smode,pagestop,speed,laststop,content,repeat,frame,"
     "filetype,边框,两边装饰,左边距,右边距,上边距,下边距,上下对齐,域值,单行处理)"
     " values(:na,:ca,:h,:o,:c,:s,:wt,:sm,:a,:spd,:lst,:ctt,:rpt,:frm,:ftype,:bk,:lbzs,:zbj,:ybj,:sbj,:xbj,:sxdq,"
     ":hdyz,:dhcl)",
     "update items set name=:na,card=:ca,item=:h,type=:o,color=:c,dmode=:s,fmode=:wt,smode=:sm,pagestop=:a,"
     "speed=:spd,laststop=:lst,content=:ctt,repeat=:rpt,frame=:frm,filetype=:ftype,边框=:bk,两边装饰=:lbzs,"
     "左边距=:zbj,右边距=:ybj,上边距=:sbj,下边距=:xbj,上下对齐=:sxdq,域值=:hdyz,单行处理=:dhcl where id=:ids",
     oldBindRich},
    {ProgramKind::Image,
     "insert into items(name,card,item,type,dmode,fmode,pagestop,speed,laststop,content,repeat,filetype)"
     " values(:nac,:ca,:h,:o,:s,:wt,:a,:spd,:lst,:ctt,:rpt,:ftp)",
     "update items set name=:nac,card=:ca,item=:h,type=:o,dmode=:s,fmode=:wt,pagestop=:a,speed=:spd,"
     "laststop=:lst,content=:ctt,repeat=:rpt,filetype=:ftp where id=:ids",
     oldBindImage},
};

// A stored row, every column but the id as an SQL literal (quote()): its
// type and its value, so 7 and 7.0, '' and X'' and NULL all differ.
std::map<QString, QString> storedRow(Store& store, qint64 id) {
    QStringList columns;
    for (auto info = store.prepare(QStringLiteral("pragma table_info(items)")); info.next();) {
        if (info.text("name") != QStringLiteral("id")) {
            columns.append(info.text("name"));
        }
    }
    QStringList quoted;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        quoted.append(QStringLiteral("quote(\"%1\") as c%2").arg(columns[i]).arg(i));
    }
    auto q = store.prepare(QStringLiteral("select %1 from items where id=:id").arg(quoted.join(u',')));
    q.bind(":id", id);
    std::map<QString, QString> row;
    if (!q.next()) {
        return row;
    }
    for (qsizetype i = 0; i < columns.size(); ++i) {
        row[columns[i]] = q.text(QStringLiteral("c%1").arg(i).toUtf8().constData());
    }
    return row;
}

void expectSameRow(Store& store, qint64 oldId, qint64 newId, const char* when) {
    const std::map<QString, QString> expected = storedRow(store, oldId);
    const std::map<QString, QString> actual = storedRow(store, newId);
    // Every column of a program is compared, not a few.
    ASSERT_GE(expected.size(), 25u) << when;
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(actual.at(column), value) << when << ", column " << column.toStdString();
    }
}

}  // namespace

// Each stored kind's save writes exactly the row its own statements used to
// write: the same columns, the same values of the same types, NULL where
// nothing was written, the columns it never wrote left as they were. A row
// of values each kind would normally fix otherwise (a wrong type, a text's
// show mode and pages, codes above 127) shows what each kind keeps.
TEST(ProgramKindSave, EachKindStoresTheRowItsOwnStatementsWrote) {
    TestStore ts;
    Store& s = ts.store();
    const qint64 card = ts.addScreen("S");

    ItemRow first;
    first.name = QStringLiteral("通知 50% 'x'");
    first.card = card;
    first.item = 7;
    first.frame = 3;
    first.type = 9;
    first.filetype = 3;
    first.color = 2;
    first.dmode = 200;
    first.fmode = '3';
    first.smode = 5;
    first.pagestop = 6;
    first.speed = 7.5;
    first.laststop = 8;
    first.repeat = 9;
    first.content = QByteArray("\x00doc\xff", 5);
    first.border = 'b';
    first.sides = '2';
    first.font = '1';
    first.marginLeft = -100;
    first.marginRight = 12;
    first.marginTop = 3;
    first.marginBottom = 4;
    first.valign = 2;
    first.threshold = 250;
    first.singleLine = true;

    // The save after the tree moved the program to number 40: every value
    // another one, the content empty, no show mode.
    ItemRow second;
    second.name = QStringLiteral("changed");
    second.card = card;
    second.item = 40;
    second.frame = 2;
    second.type = 8;
    second.filetype = 2;
    second.color = 1;
    second.dmode = 'z';
    second.fmode = 130;
    second.smode = std::nullopt;
    second.pagestop = 1;
    second.speed = 2;
    second.laststop = 0;
    second.repeat = 3;
    second.content = QByteArray();
    second.border = 0x90;
    second.sides = '0';
    second.font = '0';
    second.marginLeft = 0;
    second.marginRight = 1;
    second.marginTop = 2;
    second.marginBottom = 3;
    second.valign = 0;
    second.threshold = 10;
    second.singleLine = false;

    for (const OldStatements& old : kOldStatements) {
        SCOPED_TRACE(storedType(old.kind));
        auto insert = s.prepare(QString::fromUtf8(old.insert));
        old.bind(insert, first);
        insert.exec();
        const qint64 oldId = items::lastId(s);
        insertProgram(s, old.kind, first);
        const qint64 newId = items::lastId(s);
        ASSERT_NE(oldId, newId);
        expectSameRow(s, oldId, newId, "inserted");

        items::renumber(s, oldId, 40);
        items::renumber(s, newId, 40);
        ItemRow row = second;
        row.id = oldId;
        auto update = s.prepare(QString::fromUtf8(old.update));
        old.bind(update, row);
        update.bind(":ids", oldId);
        update.exec();
        row.id = newId;
        updateProgram(s, old.kind, row);
        expectSameRow(s, oldId, newId, "updated after a renumber");
        EXPECT_EQ(items::byId(s, newId)->name, QStringLiteral("changed"));
    }
}

// What cannot be a kind's row is refused before anything is written: no
// columns, a column twice, a kind that is never stored.
TEST(ProgramKindSave, RowsThatNoKindSavesAreRefused) {
    TestStore ts;
    Store& s = ts.store();
    const qint64 card = ts.addScreen("S");
    const qint64 program = ts.addProgram(card, "p", 0, 1);
    ItemRow row;
    row.id = program;
    row.card = card;
    const ItemValues twice = {{ItemColumn::Name, QStringLiteral("a")}, {ItemColumn::Name, QStringLiteral("b")}};
    const std::function<void()> cases[] = {
        [&] { items::insert(s, {}); },
        [&] { items::update(s, program, {}); },
        [&] { items::insert(s, twice); },
        [&] { items::update(s, program, twice); },
        [&] { insertProgram(s, ProgramKind::Gif, row); },
        [&] { updateProgram(s, ProgramKind::Gif, row); },
        [&] { insertProgram(s, ProgramKind{9}, row); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        try {
            cases[i]();
            ADD_FAILURE() << "case " << i << " was written";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), StoreError::Kind::Failed) << "case " << i;
        }
    }
    EXPECT_EQ(items::forScreen(s, card).size(), 1);
    EXPECT_EQ(items::byId(s, program)->name, QStringLiteral("p"));
}
