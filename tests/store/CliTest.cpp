// lumivex-cli's store commands on a data folder of their own.

#include "store/AppSettings.h"
#include "words/Messages.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "tests/support/Cli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace lumivex;

namespace {

// Result of one run of the tool; code stays -1 unless the process reports an exit code.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs the binary at LUMIVEX_CLI with "--data-dir folder" put before the given arguments, so every
// command works on the test's own folder. Output is decoded as UTF-8, and the wait is capped at 30
// seconds.
CliRun cli(const QString& folder, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(LUMIVEX_CLI), QStringList{"--data-dir", folder} + args);
    p.waitForStarted();
    p.write(input);
    // Closing stdin right after writing lets a command that reads a line, such as
    // set-admin-password, see end of input instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(StoreCli, InitScreensProgramsAndRemoval) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    // init creates the store, the black image and the ini file. A second init on the same folder
    // must fail with 1 rather than overwrite them.
    EXPECT_EQ(cli(folder, {"init"}).code, 0);
    EXPECT_TRUE(QFile::exists(folder + "/set.qxd"));
    EXPECT_TRUE(QFile::exists(folder + "/images/black.jpg"));
    EXPECT_TRUE(QFile::exists(folder + "/lumivex.ini"));
    EXPECT_EQ(cli(folder, {"init"}).code, 1);  // never over an existing store

    // A name with CJK text, a quote and a percent sign must be stored and listed verbatim. New
    // screens get ids 1 and 2 in order, printed alone on stdout.
    EXPECT_EQ(cli(folder, {"add-screen", "门口 'A' 50%"}).out, QString("1\n"));
    EXPECT_EQ(cli(folder, {"add-screen", "B", "--width", "256", "--height", "64", "--color", "1", "--oe", "1"}).out,
              QString("2\n"));
    // A duplicate name is a runtime failure (exit 1) with the screenExists message on stderr.
    const CliRun dup = cli(folder, {"add-screen", "B"});
    EXPECT_EQ(dup.code, 1);
    EXPECT_EQ(dup.err.trimmed(), messages::screenExists("B"));
    for (const QStringList& bad : {QStringList{"add-screen"}, QStringList{"add-screen", "C", "--width", "20"},
                                   QStringList{"add-screen", "C", "--color", "2"}, QStringList{"programs"},
                                   QStringList{"remove-screen", "x"}, QStringList{"nonsense"}}) {
        // Usage errors exit with 2, apart from the 1 of runtime failures. The cases are a missing
        // name, width 20, colour 2, programs without an id, a non-numeric id and an unknown
        // command.
        EXPECT_EQ(cli(folder, bad).code, 2) << bad.join(' ').toStdString();
    }
    // Columns are id, name, width, height and colour, tab separated. Screen 1 shows the defaults
    // 128, 48 and 0.
    EXPECT_EQ(cli(folder, {"screens"}).out, QString("1\t门口 'A' 50%\t128\t48\t0\n2\tB\t256\t64\t1\n"));

    {
        // Rows are written straight into the store. The block ends the handle before the tool
        // opens the file again.
        auto store = Store::open(folder + "/set.qxd", AppSettings(folder).databasePassword());
        store->execScript("insert into items(name,card,item,frame,type,filetype) values ('p2',1,3,2,2,1),"
                          "('p1',1,0,1,1,0),('q',2,0,1,1,0)");
    }
    // Only card 1's rows appear, ordered by item number: p1 (item 0) comes before p2 (item 3)
    // although p2 has the lower id. Columns are id, item, frame, type, filetype and name.
    EXPECT_EQ(cli(folder, {"programs", "1"}).out, QString("2\t0\t1\t1\t0\tp1\n1\t3\t2\t2\t1\tp2\n"));
    EXPECT_EQ(cli(folder, {"programs", "9"}).code, 1);

    // After screen 1 is removed, listing its programs fails as for any unknown screen.
    EXPECT_EQ(cli(folder, {"remove-screen", "1"}).code, 0);
    EXPECT_EQ(cli(folder, {"programs", "1"}).code, 1);
    // Screen 2 is now the only one, so removing it is refused with keepOneScreen.
    const CliRun last = cli(folder, {"remove-screen", "2"});
    EXPECT_EQ(last.code, 1);
    EXPECT_EQ(last.err.trimmed(), messages::keepOneScreen().trimmed());
    // A screen that does not exist is named as such, one screen left or not.
    const CliRun none = cli(folder, {"remove-screen", "999"});
    // Even with one screen left, an unknown id gets noSuchScreen, not keepOneScreen.
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err.trimmed(), messages::noSuchScreen(999).trimmed());
    // compact succeeds, and the remaining program q keeps its id 3.
    EXPECT_EQ(cli(folder, {"compact"}).code, 0);
    EXPECT_EQ(cli(folder, {"programs", "2"}).out, QString("3\t0\t1\t1\t0\tq\n"));
}

TEST(StoreCli, AdminPasswordFromStdinAndStoreErrors) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Before init there is no store; the error names set.qxd.
    const CliRun missing = cli(folder, {"screens"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("set.qxd")) << missing.err.toStdString();

    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    // The password is one line from stdin without its newline, as checkAdminPassword("n3w pass")
    // shows.
    EXPECT_EQ(cli(folder, {"set-admin-password"}, "n3w pass\n").code, 0);
    EXPECT_TRUE(AppSettings(folder).checkAdminPassword("n3w pass"));
    // Empty input sets nothing and exits 1.
    EXPECT_EQ(cli(folder, {"set-admin-password"}, "").code, 1);
    // A NUL byte would cut the password short; an endless line is refused
    // at its bound. The password in force stays.
    for (const QByteArray& input : {QByteArray("abc\0def\n", 8), QByteArray("tab\there\n"), QByteArray(5000, 'x')}) {
        const CliRun refused = cli(folder, {"set-admin-password"}, input);
        EXPECT_EQ(refused.code, 1) << refused.err.toStdString();
        EXPECT_TRUE(AppSettings(folder).checkAdminPassword("n3w pass"));
    }
    // The part before the NUL was not stored either.
    EXPECT_FALSE(AppSettings(folder).checkAdminPassword("abc"));

    // The ini's database password no longer matches the store's key, and the tool must say the
    // password is wrong.
    QSettings(folder + "/lumivex.ini", QSettings::IniFormat).setValue("Store/DatabasePassword", "wrong");
    const CliRun wrongKey = cli(folder, {"screens"});
    EXPECT_EQ(wrongKey.code, 1);
    EXPECT_TRUE(wrongKey.err.contains("password is wrong")) << wrongKey.err.toStdString();
}

namespace {

// Goes through test::runCli with the data folder set and QT_QPA_PLATFORM given explicitly; an
// empty platform sets the variable to empty.
test::CliResult run(const QStringList& args, const QString& folder, const QByteArray& platform = "offscreen") {
    test::CliOptions o;
    o.dataDir = folder;
    o.environment.insert("QT_QPA_PLATFORM", QString::fromLatin1(platform));
    return test::runCli(args, o);
}

}  // namespace

TEST(StoreCli, EveryArgumentReachesTheCommandInAnyEnvironment) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    // Qt's own options are names here, and a platform that is not there (or
    // none) does not stop a tool that shows no window.
    const struct {
        QStringList args;
        QByteArray platform;
    } cases[] = {{{"add-screen", "-platform"}, "no-such-platform"},
                 {{"add-screen", "-reverse"}, ""},
                 {{"add-screen", "-session"}, "xcb"},
                 {{"add-screen", "--", "--width"}, "offscreen"}};
    for (const auto& c : cases) {
        const test::CliResult r = run(c.args, folder, c.platform);
        EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    }
    // The four names arrive unchanged, in order, with default sizes.
    EXPECT_EQ(run({"screens"}, folder, "").out,
              QString("1\t-platform\t128\t48\t0\n2\t-reverse\t128\t48\t0\n3\t-session\t128\t48\t0\n"
                      "4\t--width\t128\t48\t0"));
}

TEST(StoreCli, DataFoldersAreNamedAndNeverMadeOnTheWay) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("nowhere");
    // An empty --data-dir value, in either spelling, or a flag with no value is a usage error (2).
    EXPECT_EQ(test::runCli({"--data-dir", "", "screens"}).code, 2);
    EXPECT_EQ(test::runCli({"--data-dir=", "screens"}).code, 2);
    EXPECT_EQ(test::runCli({"screens", "--data-dir"}).code, 2);
    // Against a folder that does not exist, every command but init fails with 1, says so, and
    // never creates the folder.
    for (const QStringList& args : {QStringList{"screens"}, QStringList{"add-screen", "A"},
                                    QStringList{"compact"}, QStringList{"set-admin-password"}}) {
        const CliRun r = cli(missing, args, "pw\n");
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(missing)) << args.join(' ').toStdString();
    }
    // init alone creates the missing folder.
    EXPECT_EQ(cli(missing, {"init"}).code, 0);
}

TEST(StoreCli, FailuresThatLookedLikeSuccess) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_EQ(cli(folder, {"init"}).code, 0);

    // Settings that cannot be written (a folder where the file should be).
    const QString ini = folder + "/lumivex.ini";
    // A directory named lumivex.ini makes the settings write fail; the tool must exit 1 and name
    // the file.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkdir(ini));
    const CliRun unwritten = cli(folder, {"set-admin-password"}, "new one\n");
    EXPECT_EQ(unwritten.code, 1);
    EXPECT_TRUE(unwritten.err.contains("lumivex.ini")) << unwritten.err.toStdString();
    ASSERT_TRUE(QDir().rmdir(ini));

    // A zero-byte store stays what it is.
    const QString store = folder + "/set.qxd";
    // The real store is moved aside and an empty file takes its place. compact and screens must
    // both fail and leave it at zero bytes; then the original is restored.
    ASSERT_TRUE(QFile::rename(store, store + ".kept"));
    QFile(store).open(QIODevice::WriteOnly);
    EXPECT_EQ(cli(folder, {"compact"}).code, 1);
    EXPECT_EQ(cli(folder, {"screens"}).code, 1);
    EXPECT_EQ(QFileInfo(store).size(), 0);
    ASSERT_TRUE(QFile::remove(store));
    ASSERT_TRUE(QFile::rename(store + ".kept", store));

    // A store that lacks a table says so.
    Store::open(store, AppSettings(folder).databasePassword())->execScript("drop table gp");
    const CliRun damaged = cli(folder, {"screens"});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.err.contains("gp")) << damaged.err.toStdString();
    EXPECT_FALSE(damaged.err.contains("select")) << damaged.err.toStdString();
}

TEST(StoreCli, InitKeysTheNewStoreWithThePasswordInForce) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A database password containing a quote is in force before init; the new store must be keyed
    // with it, not with the default.
    QSettings(folder + "/lumivex.ini", QSettings::IniFormat).setValue("Store/DatabasePassword", "an'other");
    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    const CliRun listed = cli(folder, {"screens"});
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_NO_THROW(Store::open(folder + "/set.qxd", "an'other"));
    EXPECT_THROW(Store::open(folder + "/set.qxd", AppSettings::defaultDatabasePassword()), StoreError);
}

TEST(StoreCli, AddScreenTakesTheDialogsSizesAndNamesOnOneLine) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    // Width 33, width 40, height 24, or a tab or newline in the name are usage errors. The empty
    // listing shows none of them added a screen.
    for (const QStringList& bad :
         {QStringList{"add-screen", "A", "--width", "33"}, QStringList{"add-screen", "A", "--width", "40"},
          QStringList{"add-screen", "A", "--height", "24"}, QStringList{"add-screen", "A\tB"},
          QStringList{"add-screen", "A\nB"}}) {
        EXPECT_EQ(cli(folder, bad).code, 2) << bad.join(' ').toStdString();
    }
    EXPECT_EQ(cli(folder, {"screens"}).out, QString());
    // The card cannot take a rich-text page of this size: said at once.
    const CliRun large = cli(folder, {"add-screen", "L", "--width", "1536", "--height", "128"});
    EXPECT_EQ(large.code, 0);
    EXPECT_TRUE(large.err.contains("16384")) << large.err.toStdString();
    const CliRun fits = cli(folder, {"add-screen", "F", "--width", "512", "--height", "128"});
    EXPECT_EQ(fits.code, 0);
    EXPECT_TRUE(fits.err.isEmpty()) << fits.err.toStdString();
}

TEST(StoreCli, MessagesFollowTheStoresLanguage) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    // A fresh store reports errors in Chinese.
    EXPECT_EQ(cli(folder, {"programs", "999"}).err.trimmed(), QString("没有 id 为 999 的显示屏"));
    {
        auto store = Store::open(folder + "/set.qxd", AppSettings(folder).databasePassword());
        // After the store's language is set to English, the same error comes in English.
        settings::setLanguage(*store, messages::kEnglish);
    }
    EXPECT_EQ(cli(folder, {"programs", "999"}).err.trimmed(), QString("There is no screen with the id 999."));
    // The store had no screens, so "only" is the single screen and removing it is refused.
    const QString onlyScreen = cli(folder, {"add-screen", "only"}).out.trimmed();
    EXPECT_EQ(cli(folder, {"remove-screen", onlyScreen}).err.trimmed(), QString("At least one screen must stay."));
}

TEST(StoreCli, AStoreLockedByAnotherProgramIsInUse) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    auto holder = Store::open(folder + "/set.qxd", AppSettings(folder).databasePassword());
    // An exclusive transaction in this process locks the store. The tool must report it as in use,
    // not as a wrong password, and the commit releases it.
    holder->execScript("begin exclusive");
    const CliRun r = cli(folder, {"screens"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("in use")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("password")) << r.err.toStdString();
    holder->execScript("commit");
}
