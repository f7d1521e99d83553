#include "store/AppSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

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
    EXPECT_FALSE(QFile::exists(s.settingsPath()));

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
    EXPECT_FALSE(ini.contains("s3cret"));
    // A second setting of the same password gets another salt.
    s.setAdminPassword("s3cret pass");
    QFile again(s.settingsPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_NE(again.readAll(), ini);
}

TEST(AppSettings, DataFolderOverrideOrder) {
    qputenv("LUMIVEX_DATA_DIR", "/tmp/from-env");
    EXPECT_EQ(AppSettings::resolveDataFolder("/tmp/from-flag"), QString("/tmp/from-flag"));
    EXPECT_EQ(AppSettings::resolveDataFolder(), QString("/tmp/from-env"));
    qunsetenv("LUMIVEX_DATA_DIR");
    EXPECT_FALSE(AppSettings::resolveDataFolder().isEmpty());
}
