// A card that loads the U-disk file ends up as a card to which the same
// programs and settings were sent over the link.

#include "link/CardLink.h"
#include "store/AppSettings.h"
#include "tests/support/Cli.h"
#include "tests/support/Files.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivex;
using lumivex::test::CliResult;

namespace {

// The card's state without what depends on the moment and the wire.
QJsonObject cardState(const QString& stateDir) {
    // If the file's text does not parse as JSON, fromJson gives a null document and object() an
    // empty one, so only the keys of a readable card.json are compared.
    QJsonObject o = QJsonDocument::fromJson(test::readFile(stateDir + "/card.json")).object();
    o.remove("clock");
    o.remove("baud");
    return o;
}

// Runs lumivex-cardsim with these arguments to its end.
QProcess::ExitStatus runCardSim(const QStringList& args, int* code, QString* err) {
    QProcess p;
    p.start(test::VirtualCard::executable(), args);
    // Waits at most 30 seconds. The exit code and stderr are read either way, and the caller
    // checks the returned status, so a crash shows as CrashExit rather than as an exit code.
    p.waitForFinished(30000);
    *code = p.exitCode();
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus();
}

}  // namespace

// The same programs and settings reach two simulated cards: one loads the U-disk file made by the
// CLI, the other gets card commands over TCP and then a CLI send. Their stored state and program
// files must then match.
TEST(UdiskCard, LoadingTheFileEqualsSendingOverTheLink) {
    test::TestStore ts;
    // The 128 x 32 size is repeated in the screen parameters sent over the link below, so both
    // cards hold the same screen.
    const qint64 screen = ts.addScreen("S", 128, 32, 1);
    // Closed before the CLI processes below start, so they work on the folder without this handle
    // holding the store open.
    ts.close();
    auto cli = [&](const QStringList& args) { return test::runCli(ts.folder(), args); };
    QStringList programs;
    // One text is not ASCII, so the file and the link must carry the same encoded bytes for it.
    for (const char* text : {"早上好", "Welcome"}) {
        const CliResult r = cli({"add-text", QString::number(screen), QString::fromUtf8(text), "--color", "2"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The CLI prints the new program's id, which is kept to name the programs in the send
        // command later.
        programs << r.out;
    }
    QFile html(ts.folder() + "/page.html");
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    // Three differently coloured paragraphs make the rich-text program.
    html.write("<p style=\"color:#ff0000;font-size:20px\">Red line</p>"
               "<p style=\"color:#00ff00;font-size:20px\">Green line</p>"
               "<p style=\"color:#ffff00;font-size:20px\">Yellow line</p>");
    html.close();
    const CliResult rich = cli({"add-rich", QString::number(screen), html.fileName()});
    ASSERT_EQ(rich.code, 0) << rich.err.toStdString();
    programs << rich.out;

    // The file, with every section to be taken over.
    QFile settings(ts.folder() + "/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({
        "params": {"update": true, "oe": 0, "scan": 5, "reverse": true, "mirror": true, "use138": false},
        "speeds": {"update": true, "levels": [2, 4, 6, 8, 10]},
        "brightness": {"update": true, "mode": "period",
                       "periods": [{"enabled": true, "time": "19:00", "level": 70},
                                   {"enabled": true, "time": "06:30", "level": 248}]},
        "power": {"update": true, "mode": "auto", "groups": [{"enabled": false}, {"enabled": true}]},
        "clock": {"update": true, "show": true, "format": 1, "colour": 1, "speed": 7, "stay": 2, "repeat": 3}
    })");
    settings.close();
    const QString file = ts.folder() + "/tobedisp.qxs";
    const CliResult made = cli({"udisk", QString::number(screen), "-o", file, "--settings", settings.fileName()});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The first tab-separated field of the udisk output is the record count. Each of the three
    // programs gives at least one record, hence the lower bound of 3.
    const int records = made.out.section('\t', 0, 0).toInt();
    ASSERT_GE(records, 3);

    // One card loads it.
    QTemporaryDir loaded;
    int code = -1;
    QString err;
    // Loading the file needs no link: the simulator reads it and writes its state into this
    // temporary folder.
    ASSERT_EQ(runCardSim({"--load-udisk", file, "--state-dir", loaded.path()}, &code, &err), QProcess::NormalExit);
    ASSERT_EQ(code, 0) << err.toStdString();
    // Both numbers in the message must equal the record count, so no record was dropped while
    // loading.
    EXPECT_TRUE(err.contains(QStringLiteral("%1 of %1 records stored").arg(records))) << err.toStdString();

    // The other is sent the same settings, then the same programs.
    test::VirtualCard card;
    // An empty endpoint means the simulator did not start listening.
    const QString endpoint = card.startTcp();
    ASSERT_FALSE(endpoint.isEmpty());
    {
        CardLink link;
        EndpointRefusal error;
        // The baud rate is removed from the compared state by cardState, so this value cannot
        // cause a mismatch.
        ASSERT_TRUE(link.openEndpoint(endpoint, 115200, &error)) << error.text.toStdString();
        ScreenParameters params;
        params.width = 128;
        params.height = 32;
        params.colorIndex = 1;
        params.oeIndex = 0;
        // The file's "scan": 5 is the index that scanModeValue turns into the byte the card
        // stores.
        params.scanValue = scanModeValue(5);
        params.dataReverse = true;
        params.mirror = true;
        params.use138 = false;
        BrightnessSchedule brightness;
        brightness.mode = BrightnessSchedule::Mode::ByPeriod;
        // The file names only two periods. The last two entries are sent disabled with these times
        // so that the four stored periods match those of the loaded card.
        brightness.periods = {{{true, 19, 0, 70}, {true, 6, 30, 248}, {false, 19, 0, 70}, {false, 22, 0, 20}}};
        PowerSchedule power;
        power.automatic = true;
        power.groups = {{{false, 8, 0, 18, 0}, {true, 8, 0, 18, 0}}};  // the new screen's times
        TimeDisplaySettings clock;
        // The file's "format": 1 becomes the character '1' here. It names no entry, exit or
        // border, so these are the characters the loaded card must also hold.
        clock.format = '1';
        clock.entry = '0';
        clock.exit = '1';
        clock.border = '0';
        clock.colorIndex = 1;
        clock.speed = 7;
        clock.stay = 2;
        clock.repeat = 3;
        // Each command below waits for one more answer before the next is sent, so no command goes
        // out on top of an unanswered one.
        QSignalSpy answers(&link.events(), &LinkEvents::answered);
        // The order is parameters, speeds, brightness, power, clock. The result of
        // powerScheduleCommand is dereferenced, so this schedule must be one it produces a command
        // for.
        const CardCommand commands[] = {screenParametersCommand(params), speedLevelsCommand(SpeedLevels{{2, 4, 6, 8, 10}}),
                                        brightnessCommand(brightness), *powerScheduleCommand(power),
                                        timeDisplayCommand(clock)};
        for (const CardCommand& c : commands) {
            const int before = answers.count();
            link.send(c);
            // On a timeout the failure names the command's letter.
            ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() > before; }, 5000)) << c.letter;
        }
        // The link is closed, and destroyed at the end of this block, before the CLI opens the
        // same endpoint to send the programs.
        link.close();
    }
    const CliResult sent = cli(QStringList{"send"} + programs + QStringList{"--port", endpoint});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    // The card is stopped before its state folder is read.
    card.stop();

    EXPECT_EQ(cardState(loaded.path()), cardState(card.stateDir()));
    const QStringList files = QDir(card.stateDir()).entryList(QDir::Files, QDir::Name);
    // Both folders must hold the same file names, listed in name order.
    EXPECT_EQ(QDir(loaded.path()).entryList(QDir::Files, QDir::Name), files);
    EXPECT_GE(files.filter("program-").size(), records);
    for (const QString& name : files.filter("program-")) {
        // Each program file must match byte for byte, which covers the non-ASCII text and the
        // rich-text rendering.
        EXPECT_EQ(test::readFile(loaded.filePath(name)), test::readFile(card.stateDir() + "/" + name))
            << name.toStdString();
    }
}

// A card keeps what the file does not ask it to take over, and refuses a
// file that is not a program file.
TEST(UdiskCard, SectionsWithoutTheirFlagAreIgnored) {
    test::TestStore ts;
    // A 64 x 16 single-colour screen has 228-byte records, so the 300-character text below cannot
    // fit whole.
    const qint64 screen = ts.addScreen("S", 64, 16, 0);
    ts.close();
    ASSERT_EQ(test::runCli(ts.folder(), {"add-text", QString::number(screen), QString(300, 'x')}).code, 0);
    const QString file = ts.folder() + "/f.qxs";
    QFile settings(ts.folder() + "/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Brightness says "update": false and the params section has no update flag, so the loaded
    // card must take over neither.
    settings.write(R"({"brightness": {"update": false, "mode": "auto"}, "params": {"oe": 0, "scan": 3}})");
    settings.close();
    const CliResult made =
        test::runCli(ts.folder(), {"udisk", QString::number(screen), "-o", file, "--settings", settings.fileName()});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();

    QTemporaryDir state;
    int code = -1;
    QString err;
    // The card is started with a larger two-colour screen. Its screen bytes must stay its own even
    // though the file carries oe 0 and scan 3.
    runCardSim({"--load-udisk", file, "--state-dir", state.path(), "--width", "256", "--height", "64", "--dual"},
               &code, &err);
    ASSERT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(err.contains("(1 cut short)")) << err.toStdString();  // R = 228 for a 333-byte frame
    const QJsonObject s = cardState(state.path());
    // These are the card's own screen bytes for the size it was started with, not the file's.
    EXPECT_EQ(s["screen"].toObject()["bytes"].toString(), "08 02 30 30 31 30 30 0A 00 30");
    EXPECT_EQ(s["brightness"].toString(), "31 E8 00 00 00 00 00 00 00 00 00 00 00");
    // The program text starts 30 bytes into its record, so a 228-byte record keeps 198 of the 300
    // 'x' characters.
    EXPECT_EQ(test::readFile(state.filePath("program-000.txt")), QByteArray(228 - 30, 'x'));

    QFile junk(ts.folder() + "/junk");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 2000 bytes without the file's header must be refused with exit code 1.
    junk.write(QByteArray(2000, 'j'));
    junk.close();
    runCardSim({"--load-udisk", junk.fileName()}, &code, &err);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("not a U-disk program file")) << err.toStdString();
}
