// lumivex-cli udisk: the file of a screen with chosen programs, time and
// settings, and what it refuses.

#include "tests/support/Cli.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace lumivex;
using lumivex::test::CliResult;
using lumivex::test::hexText;

namespace {

// Each test gets a 128 x 32 screen with three text programs, "one", "two" and "three". Their ids
// are kept in ids in creation order.
class UdiskCli : public ::testing::Test {
protected:
    void SetUp() override {
        screen = ts.addScreen("S", 128, 32, 0);
        ts.close();
        for (const char* text : {"one", "two", "three"}) {
            const CliResult r = cli({"add-text", QString::number(screen), text});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            ids.append(r.out.toLongLong());
        }
    }

    CliResult cli(const QStringList& args) { return test::runCli(ts.folder(), args); }
    QString path(const QString& name) const { return QDir(ts.folder()).filePath(name); }
    // Every call overwrites the same settings.json. The QFile closes when it goes out of scope, so
    // the text is on disk before the CLI reads it.
    QString writeSettings(const QByteArray& json) {
        QFile f(path("settings.json"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        return f.fileName();
    }
    QByteArray file() { return test::readFile(path("out.qxs")); }
    QStringList udisk(const QStringList& extra) {
        return QStringList{"udisk", QString::number(screen), "-o", path("out.qxs")} + extra;
    }

    test::TestStore ts;
    // Stays -1 until SetUp adds the screen.
    qint64 screen = -1;
    QList<qint64> ids;
};

}  // namespace

TEST_F(UdiskCli, BuildsTheFileWithTheGivenSettings) {
    const QString settings = writeSettings(R"({
        "params": {"update": true, "oe": 1, "scan": 10, "reverse": true, "mirror": false, "use138": false},
        "speeds": {"update": true, "levels": [1, 2, 3, 4, 30]},
        "brightness": {"update": true, "mode": "period",
                       "periods": [{"enabled": false}, {"enabled": true, "time": "06:30", "level": 248},
                                   {"enabled": false}, {"enabled": true, "time": "22:00", "level": 20}]},
        "power": {"update": true, "mode": "auto",
                  "groups": [{"enabled": true, "on": "08:00", "off": "12:00"}, {"enabled": false}]},
        "clock": {"update": true, "show": true, "format": 1, "entry": "2", "exit": "3", "border": "1",
                  "colour": 2, "speed": 9, "stay": 0, "repeat": 1}
    })");
    // The items are given as the third program, then the first, to show that the file follows list
    // order rather than this order.
    const CliResult r = cli(udisk({"--time", "2026-01-01 00:00:00.000", "--settings", settings, "--items",
                                   QString::number(ids[2]) + "," + QString::number(ids[0])}));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The output is the record count, the record size and the file size: 1024 + 2 × 612 = 2248.
    EXPECT_EQ(r.out, "2\t612\t2248");
    const QByteArray f = file();
    ASSERT_EQ(f.size(), 1024 + 2 * 612);
    // These are the same eight time bytes that midnight of 2026-01-01 gives in the header tests.
    EXPECT_EQ(hexText(f.mid(7, 8)), "00 00 03 9D D3 25 84 00");
    EXPECT_EQ(hexText(f.mid(27, 16)), "02 10 04 00 01 31 31 61 30 31 01 01 02 03 04 1E");
    EXPECT_EQ(hexText(f.mid(50, 14)), "01 33 06 1E F8 16 00 14 FF FF FF FF FF FF");
    EXPECT_EQ(hexText(f.mid(70, 10)), "01 31 08 00 0C 00 00 00 00 00");
    EXPECT_EQ(hexText(f.mid(90, 10)), "01 31 32 33 31 33 39 30 31 31");
    // The checked programs in the list's order, whatever the order given.
    EXPECT_EQ(f.mid(1024 + 30, 3), "one");
    // Each record holds its text from byte 30 on, so the second record begins at 1024 + 612.
    EXPECT_EQ(f.mid(1024 + 612 + 30, 5), "three");
}

// One checked program that its compiler refuses (its number is past the
// card's 200) leaves the others in the file.
TEST_F(UdiskCli, AProgramItsCompilerRefusesLeavesTheOthers) {
    ts.reopen();
    const qint64 over = ts.addProgram(screen, "over", 201, 1, 1, 0);
    // The new program gets the content of "two", so that only its number, 201, differs from a
    // program that compiles.
    ts.store().execScript(QStringLiteral("update items set content=(select content from items where id=%1) where id=%2")
                              .arg(ids[1])
                              .arg(over));
    ts.close();
    const CliResult r = cli(udisk({"--time", "2026-01-01 00:00:00.000", "--items",
                                   QString::number(ids[0]) + "," + QString::number(over) + "," + QString::number(ids[2])}));
    // The refused program only adds a warning on stderr; the command still succeeds.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("编号超限")) << r.err.toStdString();
    const QByteArray f = file();
    ASSERT_EQ(f.size(), 1024 + 2 * 612);
    EXPECT_EQ(f.mid(1024 + 30, 3), "one");
    EXPECT_EQ(f.mid(1024 + 612 + 30, 5), "three");
}

TEST_F(UdiskCli, RefusesWhatTheWizardCouldNotDo) {
    const struct {
        const char* name;
        QByteArray settings;  // empty: no --settings
        QStringList extra;
        int code;
        const char* err;
    } cases[] = {
        {"unknown key", R"({"brightness": {"levle": 3}})", {}, 2, "unknown key brightness.levle"},
        {"level out of range", R"({"brightness": {"level": 251}})", {}, 2, "brightness.level"},
        {"no such effect", R"({"clock": {"entry": "s"}})", {}, 2, "clock.entry takes one of"},
        {"not an object", "[1]", {}, 2, "not a JSON object"},
        {"an empty array", "[]", {}, 2, "not a JSON object {...} but an array"},
        {"not JSON", "{\"params\":", {}, 2, "not a JSON object (unterminated object at offset"},
        {"power on after off", R"({"power": {"mode": "auto", "groups": [{"enabled": true, "on": "12:00", "off": "08:00"}]}})",
         {}, 1, "关机时间必须大于开机时间"},
        {"program of another screen", {}, {"--items", "999"}, 2, "not a program of screen"},
        {"bad time", {}, {"--time", "yesterday"}, 2, "--time"},
        {"year 1", {}, {"--time", "0001-01-01 00:00:00"}, 2, "in the years 2000 to 2255"},
        {"a negative year", {}, {"--time", "-0005-01-01 00:00:00"}, 2, "in the years 2000 to 2255"},
        {"year 2256", {}, {"--time", "2256-01-01 00:00:00"}, 2, "in the years 2000 to 2255"},
        {"settings without end", {}, {"--settings", "/dev/zero"}, 1, "/dev/zero is too large: at most 1 MiB."},
    };
    for (const auto& c : cases) {
        QStringList extra = c.extra;
        // An empty settings text means the case passes no --settings option at all.
        if (!c.settings.isEmpty()) extra << "--settings" << writeSettings(c.settings);
        // Removed first, so the check below shows that a refused command wrote no file.
        QFile::remove(path("out.qxs"));
        const CliResult r = cli(udisk(extra));
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.qxs"))) << c.name;
    }
    // An unknown screen fails with code 1, while a missing -o option is an argument error with
    // code 2.
    EXPECT_EQ(cli({"udisk", "999", "-o", path("out.qxs")}).code, 1);
    EXPECT_EQ(cli({"udisk", QString::number(screen)}).code, 2);
}

// A full disk: the old file stays as it was and the command fails, for
// every command that writes files, small ones included.
TEST_F(UdiskCli, AFullDiskKeepsTheOldFilesAndFails) {
    test::FullDisk disk;
    if (!disk.mounted()) {
        // Without a mountable small tmpfs the test is skipped rather than failed.
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (root only)";
    }
    const QString old = disk.filePath("out.qxs");
    ASSERT_TRUE(QDir().mkpath(disk.filePath("frames")));
    // Each file given an "old" body here is one that a command below would overwrite.
    for (const QString& name : {QString("out.qxs"), QString("frames/%1_1.png").arg(ids[0])}) {
        QFile f(disk.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Filled only after the old files exist, so they are already on the full disk.
    disk.fill();
    const struct {
        QStringList args;
        QString file;
    } cases[] = {
        {{"udisk", QString::number(screen), "-o", old, "--time", "2026-01-01 00:00:00"}, old},
        {{"render", QString::number(ids[0]), "-o", disk.filePath("frames")},
         disk.filePath(QString("frames/%1_1.png").arg(ids[0]))},
        // The preview clears its earlier frames first: the room they leave
        // takes a frame or two before the disk is full again.
        {{"preview", QString::number(ids[0]), "-o", disk.filePath("frames")}, QString()},
        {{"compile", QString::number(ids[0]), "-o", old}, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = cli(c.args);
        // Every command must fail with code 1 and the disk-full message.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("磁盘已满")) << r.err.toStdString();
        // The preview case names no file, because the frames it clears beforehand leave room for a
        // frame or two.
        if (!c.file.isEmpty()) {
            EXPECT_EQ(test::readFile(c.file), "old");
        }
    }
}
