// lumivex-cli's store commands on a data folder of their own.

#include "store/AppSettings.h"
#include "store/Messages.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace lumivex;

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

CliRun cli(const QString& folder, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(LUMIVEX_CLI), QStringList{"--data-dir", folder} + args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(StoreCli, InitScreensProgramsAndRemoval) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    EXPECT_EQ(cli(folder, {"init"}).code, 0);
    EXPECT_TRUE(QFile::exists(folder + "/set.qxd"));
    EXPECT_TRUE(QFile::exists(folder + "/images/black.jpg"));
    EXPECT_TRUE(QFile::exists(folder + "/lumivex.ini"));
    EXPECT_EQ(cli(folder, {"init"}).code, 1);  // never over an existing store

    EXPECT_EQ(cli(folder, {"add-screen", "门口 'A' 50%"}).out, QString("1\n"));
    EXPECT_EQ(cli(folder, {"add-screen", "B", "--width", "256", "--height", "64", "--color", "1", "--oe", "1"}).out,
              QString("2\n"));
    const CliRun dup = cli(folder, {"add-screen", "B"});
    EXPECT_EQ(dup.code, 1);
    EXPECT_EQ(dup.err.trimmed(), messages::screenExists("B"));
    for (const QStringList& bad : {QStringList{"add-screen"}, QStringList{"add-screen", "C", "--width", "20"},
                                   QStringList{"add-screen", "C", "--color", "2"}, QStringList{"programs"},
                                   QStringList{"remove-screen", "x"}, QStringList{"nonsense"}}) {
        EXPECT_EQ(cli(folder, bad).code, 2) << bad.join(' ').toStdString();
    }
    EXPECT_EQ(cli(folder, {"screens"}).out, QString("1\t门口 'A' 50%\t128\t48\t0\n2\tB\t256\t64\t1\n"));

    {
        auto store = Store::open(folder + "/set.qxd", AppSettings(folder).databasePassword());
        store->execScript("insert into items(name,card,item,frame,type,filetype) values ('p2',1,3,2,2,1),"
                          "('p1',1,0,1,1,0),('q',2,0,1,1,0)");
    }
    EXPECT_EQ(cli(folder, {"programs", "1"}).out, QString("2\t0\t1\t1\t0\tp1\n1\t3\t2\t2\t1\tp2\n"));
    EXPECT_EQ(cli(folder, {"programs", "9"}).code, 1);

    EXPECT_EQ(cli(folder, {"remove-screen", "1"}).code, 0);
    EXPECT_EQ(cli(folder, {"programs", "1"}).code, 1);
    const CliRun last = cli(folder, {"remove-screen", "2"});
    EXPECT_EQ(last.code, 1);
    EXPECT_EQ(last.err.trimmed(), messages::keepOneScreen().trimmed());
    EXPECT_EQ(cli(folder, {"compact"}).code, 0);
    EXPECT_EQ(cli(folder, {"programs", "2"}).out, QString("3\t0\t1\t1\t0\tq\n"));
}

TEST(StoreCli, AdminPasswordFromStdinAndStoreErrors) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const CliRun missing = cli(folder, {"screens"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("set.qxd")) << missing.err.toStdString();

    ASSERT_EQ(cli(folder, {"init"}).code, 0);
    EXPECT_EQ(cli(folder, {"set-admin-password"}, "n3w pass\n").code, 0);
    EXPECT_TRUE(AppSettings(folder).checkAdminPassword("n3w pass"));
    EXPECT_EQ(cli(folder, {"set-admin-password"}, "").code, 1);

    QSettings(folder + "/lumivex.ini", QSettings::IniFormat).setValue("Store/DatabasePassword", "wrong");
    const CliRun wrongKey = cli(folder, {"screens"});
    EXPECT_EQ(wrongKey.code, 1);
    EXPECT_TRUE(wrongKey.err.contains("password is wrong")) << wrongKey.err.toStdString();
}
