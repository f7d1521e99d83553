// The connection: opening, keys, statements by name, transactions.

#include "words/Messages.h"
#include "tests/support/TestStore.h"
#include "words/StoreTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lumivex;
using lumivex::test::TestStore;

TEST(StoreOpen, RefusesMissingForeignAndWrongKeyedFiles) {
    // Four opens must fail: a path with no file, a plain text file, and the real store with a
    // wrong password and with an empty one.
    QTemporaryDir dir;
    const QString missing = dir.path() + "/set.qxd";
    const QString plain = dir.path() + "/plain.qxd";
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a store file at all, just some text that is long enough");
    }
    TestStore ts;
    ts.close();

    struct Case {
        QString path;
        QString password;
    } cases[] = {{missing, test::deliveredPassword()},
                 {plain, test::deliveredPassword()},
                 {ts.path(), "wrong"},
                 {ts.path(), ""}};
    for (const auto& c : cases) {
        try {
            Store::open(c.path, c.password);
            ADD_FAILURE() << "opened " << c.path.toStdString() << " with " << c.password.toStdString();
        } catch (const StoreError& e) {
            // The message names the file so the operator knows which one.
            EXPECT_TRUE(storeErrorText(e).contains(QFileInfo(c.path).fileName())) << e.what();
        }
    }
    // After all the refusals the right password still opens the store.
    EXPECT_NO_THROW(Store::open(ts.path(), test::deliveredPassword()));
}

TEST(StoreOpen, FileIsEncryptedOnDisk) {
    QFile f(test::deliveredStorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An unencrypted SQLite file begins with the "SQLite format 3" header and would hold its UTF-8
    // texts verbatim; neither may be found in the delivered file.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("主窗口").toUtf8()));
}

TEST(StoreOpen, KeyWithQuotesDoesNotChangeStatements) {
    TestStore ts;
    const QString path = ts.path();
    // The key holds both quote kinds, a semicolon and a comment marker, so reopening with it shows
    // the key is passed as data. Its prefix up to the first quote must not open the store.
    const QString key = "a'b\";drop table x;--";
    ts.store().rekey(key);
    ts.store().execScript("create table t(v integer); insert into t values (7);");
    ts.close();
    auto s = Store::open(path, key);
    auto q = s->prepare("select v from t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("v"), 7);
    EXPECT_THROW(Store::open(path, "a'b"), StoreError);
}

TEST(Statement, BindsByNameAndReadsByColumn) {
    TestStore ts;
    auto& s = ts.store();
    s.execScript("create table t(i integer, b integer, r real, s text, x blob, n integer)");
    const QByteArray blob("\x00\x01\xff\x7f", 4);
    // Parameter names include the colon, and bind returns the statement so calls chain. The 1 <<
    // 40 value checks that integers wider than 32 bits survive.
    auto ins = s.prepare("insert into t(i,b,r,s,x,n) values(:i,:b,:r,:s,:x,:n)");
    ins.bind(":i", qint64(1) << 40).bind(":b", true).bind(":r", 2.5).bind(":s", "名'称%").bindBlob(":x", blob).bindNull(
        ":n");
    ins.exec();

    auto q = s.prepare("select * from t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("i"), qint64(1) << 40);
    EXPECT_TRUE(q.boolean("b"));
    EXPECT_DOUBLE_EQ(q.number("r"), 2.5);
    EXPECT_EQ(q.integer("R"), 2);  // column names are matched without case; reals truncate
    EXPECT_EQ(q.text("s"), QString("名'称%"));
    EXPECT_EQ(q.blob("x"), blob);
    EXPECT_TRUE(q.isNull("n"));
    EXPECT_FALSE(q.next());

    // An unknown parameter name and a missing table both throw instead of failing silently.
    EXPECT_THROW(s.prepare("select * from t").bind(":nope", 1), StoreError);
    EXPECT_THROW(s.prepare("select * from nowhere"), StoreError);
    auto noRow = s.prepare("select * from t where i=0");
    EXPECT_FALSE(noRow.next());
    // Reading a column after next() returned false throws rather than giving a default.
    EXPECT_THROW(noRow.integer("i"), StoreError);

    // Columns read out of order, an unknown one, and a statement that takes
    // another's place: each finds its own columns.
    auto reorder = s.prepare("select s, i, n from t");
    ASSERT_TRUE(reorder.next());
    EXPECT_TRUE(reorder.isNull("n"));
    EXPECT_EQ(reorder.text("S"), QString("名'称%"));
    EXPECT_EQ(reorder.integer("i"), qint64(1) << 40);
    // x is a column of t but not of this select, so it is unknown to this statement.
    EXPECT_THROW(reorder.integer("x"), StoreError);
    // Assigning a new statement must drop the old column lookup: n and s now name other columns,
    // and stale positions would read wrong values.
    reorder = s.prepare("select 7 as n, i as s from t");
    ASSERT_TRUE(reorder.next());
    EXPECT_EQ(reorder.integer("n"), 7);
    EXPECT_EQ(reorder.integer("s"), qint64(1) << 40);
}

TEST(Store, CompactKeepsDataAndKey) {
    TestStore ts;
    const qint64 id = ts.addScreen("A");
    ts.addProgram(id, "p", 0, 1);
    // The store is closed and reopened with the same password after compacting, proving both the
    // rows and the key survived.
    ts.store().compact();
    ts.close();
    ts.reopen();
    EXPECT_EQ(items::forScreen(ts.store(), id).size(), 1);
}

TEST(StoreOpen, StandardShellReadsItWithTheKeyOnly) {
    const QString shell = QStandardPaths::findExecutable("sqlcipher");
    if (shell.isEmpty()) {
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    }
    auto run = [&](const QString& key) {
        QProcess p;
        p.start(shell, {test::deliveredStorePath()});
        p.waitForStarted();
        p.write(QStringLiteral("PRAGMA key='%1';\nselect count(*) from 语言;\n").arg(key).toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // 264 is the row count this test expects from the 语言 table; a wrong key must print anything
    // else.
    EXPECT_EQ(run(test::deliveredPassword()), QString("264"));
    EXPECT_NE(run("wrong"), QString("264"));
}

TEST(StoreOpen, EmptyFilesAndStoresLackingATableAreRefused) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("set.qxd");
    // Opening the QFile for writing creates a zero-byte file, closed again when the temporary is
    // destroyed.
    QFile(empty).open(QIODevice::WriteOnly);
    try {
        Store::open(empty, test::deliveredPassword());
        ADD_FAILURE() << "opened an empty file";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::Empty);
    }
    // The refusal must come before anything is written, so the file stays at 0 bytes.
    EXPECT_EQ(QFileInfo(empty).size(), 0);  // never made into a database

    // Each required table is dropped from its own fresh copy, so each refusal has exactly one
    // missing table to name.
    for (const QString& table : Store::requiredTables()) {
        TestStore ts;
        ts.store().execScript(QStringLiteral("drop table %1").arg(table));
        ts.close();
        try {
            ts.reopen();
            ADD_FAILURE() << "opened a store without " << table.toStdString();
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), StoreError::Kind::MissingPart);
            EXPECT_TRUE(storeErrorText(e).contains(table)) << storeErrorText(e).toStdString();
        }
    }
}

TEST(StoreOpen, AStoreLockedByAnotherProgramIsInUseNotAStranger) {
    TestStore ts;
    // An exclusive transaction on the helper's connection holds the file; a second open must
    // report InUse and must not mention a password.
    ts.store().execScript("begin exclusive");
    try {
        Store::open(ts.path(), test::deliveredPassword());
        ADD_FAILURE() << "opened a store locked by another connection";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::InUse);
        EXPECT_FALSE(storeErrorText(e).contains("password")) << storeErrorText(e).toStdString();
    }
    // Committing releases the lock the test took.
    ts.store().execScript("commit");
}

TEST(Store, ShortOverlapsWaitInsteadOfFailing) {
    TestStore ts;
    auto other = Store::open(ts.path(), test::deliveredPassword());
    other->execScript("begin exclusive");
    // The other connection keeps its exclusive lock for about 300 ms from a second thread.
    // addScreen on the helper's connection must wait for it rather than fail as busy.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->execScript("commit");
    });
    // Waits for the other connection's lock, then stores.
    EXPECT_NO_THROW(ts.addScreen("waited"));
    // Joined before the lookup so the thread has finished with the other connection.
    release.join();
    EXPECT_TRUE(screens::findByName(ts.store(), "waited"));
}

TEST(StoreError, SaysAPlainSentenceInTheRunsLanguageAndKeepsTheDetail) {
    TestStore ts;
    // In both languages the text shown to the user must leave out SQL and keep the table name,
    // while detail() keeps the full statement.
    for (int language : {messages::kSimplified, messages::kEnglish}) {
        messages::setLanguage(language);
        try {
            ts.store().prepare("select * from nowhere");
            ADD_FAILURE();
        } catch (const StoreError& e) {
            EXPECT_FALSE(storeErrorText(e).contains("select")) << storeErrorText(e).toStdString();
            EXPECT_TRUE(storeErrorText(e).contains("nowhere"));
            // "missing" is expected only in the English text, which shows the sentence follows the
            // language setting.
            EXPECT_EQ(storeErrorText(e).contains("missing"), language == messages::kEnglish) << storeErrorText(e).toStdString();
            EXPECT_TRUE(e.detail().contains("select * from nowhere"));
        }
        try {
            // The second insert repeats id 1, so it fails on uniqueness; neither the statement nor
            // the engine's UNIQUE wording may reach the text.
            ts.store().execScript("insert into cards(id, card) values (1, 'a'); insert into cards(id, card) values (1, 'b')");
            ADD_FAILURE();
        } catch (const StoreError& e) {
            EXPECT_FALSE(storeErrorText(e).contains("insert")) << storeErrorText(e).toStdString();
            EXPECT_FALSE(storeErrorText(e).contains("UNIQUE")) << storeErrorText(e).toStdString();
        }
    }
    // Restores simplified, the same language the lock test returns to.
    messages::setLanguage(messages::kSimplified);
}

// A store written by a version before the upgrades (no upgrade tables,
// user_version 0) is brought up to date when it opens, keeping every row;
// opening it again changes nothing.
TEST(StoreUpgrade, OlderStoreIsUpgradedInPlaceAndKeepsItsRows) {
    TestStore ts;
    ASSERT_GT(Store::latestSchemaVersion(), 0);
    EXPECT_EQ(ts.store().schemaVersion(), Store::latestSchemaVersion());

    const qint64 screen = ts.addScreen(QStringLiteral("门口"), 128, 32);
    const qint64 program = ts.addProgram(screen, QStringLiteral("欢迎"), 3, 2);
    {
        // Every table outside the listed originals came from an upgrade. Dropping them all and
        // setting user_version to 0 recreates an older store.
        auto tables = ts.store().prepare(
            "select name from sqlite_master where type='table' and name not in "
            "('cards','items','gp','设置','通信','语言','方式','sqlite_sequence')");
        QStringList added;
        while (tables.next()) {
            added << tables.text("name");
        }
        // At least one upgrade table must exist, or the test would check nothing.
        ASSERT_FALSE(added.isEmpty());
        for (const QString& t : added) {
            ts.store().execScript(QStringLiteral("drop table \"%1\"").arg(t));
        }
        ts.store().execScript("pragma user_version = 0");
    }
    ts.close();

    // The first open upgrades and the second must find nothing to do. Both rounds must see
    // screen_links and the program row unchanged; the count query only has to run.
    for (int round = 0; round < 2; ++round) {
        ts.reopen();
        EXPECT_EQ(ts.store().schemaVersion(), Store::latestSchemaVersion());
        auto links = ts.store().prepare("select count(*) as n from screen_links");
        ASSERT_TRUE(links.next());
        auto q = ts.store().prepare("select name, card, item, frame from items where id = :id");
        q.bind(":id", program);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("name"), QStringLiteral("欢迎"));
        EXPECT_EQ(q.integer("card"), screen);
        EXPECT_EQ(q.integer("item"), 3);
        EXPECT_EQ(q.integer("frame"), 2);
        ts.close();
    }
}
