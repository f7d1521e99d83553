/*
 * Runs the settings-layer tests, each on a throwaway folder: AppSettings defaults, how the admin
 * password is stored, the order in which a data folder is chosen and the parsing of its
 * command-line option. It also covers DataFolderLock, which lets one holder at a time use a
 * folder, and the domain's name and size rules. Every AppSettings object is built on a fresh
 * QTemporaryDir, so no test sees a settings file left by another. The lock test switches the
 * global message language to English for a single message and then back to simplified.
 */
#include "store/AppSettings.h"
#include "store/DataFolderLock.h"
#include "store/Messages.h"
#include "domain/Rules.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace lumivex;

TEST(AppSettings, DefaultsWithoutFileAndPortMap) {
    QTemporaryDir dir;
    AppSettings s(dir.path());
    EXPECT_EQ(s.storePath(), dir.path() + "/set.qxd");
    EXPECT_EQ(s.databasePassword(), AppSettings::defaultDatabasePassword());
    EXPECT_TRUE(s.checkAdminPassword("168"));
    EXPECT_FALSE(s.checkAdminPassword("169"));
    EXPECT_FALSE(s.checkAdminPassword(""));
    EXPECT_TRUE(s.portMap().isEmpty());
    // Reading defaults must not create the settings file; it appears only once something is
    // written, as the next test relies on when it opens the file after setAdminPassword.
    EXPECT_FALSE(QFile::exists(s.settingsPath()));

    // Only the in-memory read-back through portMap is checked here, not what reaches disk.
    s.setPortDevice(3, "/dev/pts/7");
    EXPECT_EQ(s.portMap().value(3), QString("/dev/pts/7"));
}

TEST(AppSettings, AdminPasswordIsStoredHashedAndSalted) {
    QTemporaryDir dir;
    AppSettings s(dir.path());
    s.setAdminPassword("s3cret pass");
    EXPECT_TRUE(s.checkAdminPassword("s3cret pass"));
    EXPECT_FALSE(s.checkAdminPassword("168"));
    QFile f(s.settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    // The whole INI text is searched, so the password must not be stored in any readable form.
    EXPECT_FALSE(ini.contains("s3cret"));
    // A second setting of the same password gets another salt.
    s.setAdminPassword("s3cret pass");
    QFile again(s.settingsPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Same password, same file, different bytes: the only thing that can differ is a fresh salt on
    // each call.
    EXPECT_NE(again.readAll(), ini);
}

TEST(AppSettings, DataFolderOverrideOrder) {
    // An explicit argument outranks LUMIVEX_DATA_DIR, which outranks the built-in fallback. The
    // variable is unset again so later tests see a clean environment, and the fallback is only
    // required to be non-empty.
    qputenv("LUMIVEX_DATA_DIR", "/tmp/from-env");
    EXPECT_EQ(AppSettings::resolveDataFolder("/tmp/from-flag"), QString("/tmp/from-flag"));
    EXPECT_EQ(AppSettings::resolveDataFolder(), QString("/tmp/from-env"));
    qunsetenv("LUMIVEX_DATA_DIR");
    EXPECT_FALSE(AppSettings::resolveDataFolder().isEmpty());
}

TEST(DataFolderLock, OneHolderAtATimeAndTheOthersAreToldWho) {
    QTemporaryDir dir;
    const AppSettings settings(dir.path());
    // Held in a unique_ptr so that reset() can release the first lock mid-test, after which the
    // second holder must succeed.
    auto first = std::make_unique<DataFolderLock>(settings);
    ASSERT_TRUE(first->tryLock());
    DataFolderLock second(settings);
    EXPECT_FALSE(second.tryLock());
    // heldMessage is built in whatever language is active when it is called, and the setting is
    // global, so English is on only for this one call.
    messages::setLanguage(messages::kEnglish);
    const QString why = second.heldMessage();
    messages::setLanguage(messages::kSimplified);
    // Both holders live in this process, so the message must name this process's id and the folder
    // written with native separators.
    EXPECT_TRUE(why.contains(QString::number(QCoreApplication::applicationPid()))) << why.toStdString();
    EXPECT_TRUE(why.contains(QDir::toNativeSeparators(dir.path()))) << why.toStdString();
    first.reset();
    EXPECT_TRUE(second.tryLock());
}

TEST(AppSettings, DataFolderOptionNeedsAFolder) {
    struct Case {
        QStringList args;
        bool ok;
        QString folder;
        QStringList rest;
    } cases[] = {
        {{"screens"}, true, "", {"screens"}},
        {{"--data-dir", "/d", "screens"}, true, "/d", {"screens"}},
        {{"screens", "--data-dir=/e"}, true, "/e", {"screens"}},
        {{"add-screen", "--", "--data-dir", "x"}, true, "", {"add-screen", "--", "--data-dir", "x"}},
        {{"--data-dir", "", "screens"}, false, "", {}},
        {{"--data-dir=", "screens"}, false, "", {}},
        {{"screens", "--data-dir"}, false, "", {}},
    };
    // args is copied because takeDataFolderOption removes the option and its value from the list.
    // A "--" ends option parsing, so a later --data-dir is kept as a plain argument. An empty
    // value, an empty "=" form or a flag with nothing after it fails, and a failure only has to
    // yield a non-empty error.
    for (const Case& c : cases) {
        QStringList args = c.args;
        QString folder;
        QString error;
        EXPECT_EQ(AppSettings::takeDataFolderOption(args, &folder, &error), c.ok) << c.args.join(' ').toStdString();
        if (c.ok) {
            EXPECT_EQ(folder, c.folder);
            EXPECT_EQ(args, c.rest);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(Rules, NamesAreOneLineAndSizesComeInSteps) {
    // Tab, newline, carriage return, escape and DEL all count as control characters.
    for (const char* bad : {"a\tb", "a\nb", "a\rb", "\x1b[1m", "a\x7f"}) {
        EXPECT_TRUE(hasControlCharacters(QString::fromLatin1(bad))) << bad;
    }
    // U+2028, a line separator outside ASCII, is caught as well.
    EXPECT_TRUE(hasControlCharacters(QStringLiteral("a\u2028b")));
    // Quotes, percent, a leading dash, spaces and CJK text pass, and an empty string has no
    // control characters.
    for (const char* good : {"门口 'A' 50%", "-platform", "a b", ""}) {
        EXPECT_FALSE(hasControlCharacters(QString::fromUtf8(good))) << good;
    }
    // 32 and 1536 are accepted while 16 and 1552 are not, which brackets both ends; 33 and 40 lie
    // inside that span yet are refused, so not every width in range is offered.
    EXPECT_TRUE(screenWidthOffered(32) && screenWidthOffered(1536) && screenWidthOffered(48));
    EXPECT_FALSE(screenWidthOffered(33) || screenWidthOffered(40) || screenWidthOffered(16) || screenWidthOffered(1552));
    // Heights 16 and 128 pass; 0, 24 and 144 are refused.
    EXPECT_TRUE(screenHeightOffered(16) && screenHeightOffered(128));
    EXPECT_FALSE(screenHeightOffered(24) || screenHeightOffered(0) || screenHeightOffered(144));
}
