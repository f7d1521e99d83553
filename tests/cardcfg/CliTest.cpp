// lumivex-cli encode and card.

#include "tests/support/Cli.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include "link/Protocol.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using lumivex::test::runCli;
using lumivex::test::VirtualCard;

// Each row runs the encode subcommand and checks both its exit code and its exact standard output;
// rows with an empty expected output also prove that a refused argument writes nothing to standard
// output.
TEST(ConsoleCli, EncodePrintsTheDataBytesOfEachRecord) {
    const struct {
        QStringList args;
        int code;
        const char* out;
    } cases[] = {
        {{"brightness", "fixed", "232"}, 0, "31 E8 00 00 00 00 00 00 00 00 00 00 00"},
        {{"brightness", "auto"}, 0, "32 00 00 00 00 00 00 00 00 00 00 00 00"},
        {{"brightness", "schedule", "-", "06:30=248", "-", "22:00=20"}, 0, "33 06 1E F8 16 00 14 FF FF FF FF FF FF"},
        {{"brightness", "schedule", "22:00=20", "06:30=248", "19:00=70", "00:00=39"},
         0,
         "33 00 00 27 06 1E F8 13 00 46 16 00 14"},
        {{"power", "on", "08:00-12:00", "-"}, 0, "31 08 00 0C 00 00 00 00 00"},
        {{"power", "on", "-", "14:00-22:00"}, 0, "31 00 00 00 00 0E 00 16 00"},
        {{"power", "off"}, 0, "30 00 00 00 00 00 00 00 00"},
        {{"clock", "2026-12-13 14:05:09"}, 0, "1A 0C 0D 0E 05 09 01 01"},
        {{"timedisplay", "1", "1", "0", "1", "2", "9", "0", "1", "0"}, 0, "31 30 31 31 33 39 30 31 30 00 00 00 00"},
        {{"timedisplay", "0", "2", "3", "4", "0", "5", "3", "1", "b"}, 0, "30 33 34 31 31 35 33 31 62 00 00 00 00"},
        {{"params", "2032", "512", "1", "0", "1", "a", "0", "1"}, 0, "FE 40 31 30 31 61 30 0A 00 30"},
        {{"params", "64", "32", "0", "1", "0", "0", "1", "0"}, 0, "08 04 30 31 30 30 31 0A 00 31"},
        // The card's own refusals: exit 1 with its message.
        {{"power", "on", "12:00-08:00", "-"}, 1, ""},
        {{"power", "on", "-", "-"}, 1, ""},
        // Arguments the records cannot hold.
        {{"brightness", "fixed", "0"}, 2, ""},
        {{"brightness", "schedule", "24:00=10"}, 2, ""},
        {{"brightness", "schedule", "-", "-", "-", "-", "-"}, 2, ""},
        {{"power", "on", "8-12", "-"}, 2, ""},
        {{"clock", "2026-13-01 00:00:00"}, 2, ""},
        {{"timedisplay", "1", "3", "0", "1", "2", "9", "0", "1", "0"}, 2, ""},
        {{"params", "2032", "512", "1", "0", "1", "p", "0", "1"}, 2, ""},
        {{"params", "2048", "512", "1", "0", "1", "a", "0", "1"}, 2, ""},
        // Sizes the screen-parameter dialog cannot set are refused, not rounded.
        {{"params", "2031", "512", "1", "0", "1", "a", "0", "1"}, 2, ""},
        {{"params", "17", "17", "1", "0", "1", "a", "0", "1"}, 2, ""},
        {{"params", "32", "20", "1", "0", "1", "a", "0", "1"}, 2, ""},
        {{"volume", "3"}, 2, ""},
    };
    // The refusal messages of exit-1 rows are not in the table; the two card refusals are checked
    // on standard error after the loop.
    for (const auto& c : cases) {
        // The trace carries the row's arguments, so a failure among the many rows names the one
        // that broke.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = runCli(QStringList{"encode"} + c.args);
        EXPECT_EQ(r.code, c.code);
        // An empty expected text becomes an empty QString, so any output at all from a refused row
        // fails here.
        EXPECT_EQ(r.out, QString(c.out));
    }
    // Standard error is trimmed before the comparison, so a trailing newline after the card's
    // message does not matter.
    EXPECT_EQ(runCli({"encode", "power", "on", "12:00-08:00", "-"}).err.trimmed(), QString("关机时间必须大于开机时间"));
    EXPECT_EQ(runCli({"encode", "power", "on", "-", "-"}).err.trimmed(), QString("至少选择一组关机时间"));
}

// The verbs and their arguments come from the commands' table; the usage
// texts list them as they always have.
TEST(ConsoleCli, UsageTextsListEveryVerbOfTheTable) {
    // A port is given, so the refusal with exit 2 comes from the unknown verb "volume" and the
    // error text must list every verb the card command accepts.
    const auto card = runCli({"card", "volume", "--port", "/dev/null"});
    EXPECT_EQ(card.code, 2);
    EXPECT_TRUE(card.err.contains(
        "card COMMAND is one of: on, off, restart, clear, delete FIRST LAST, time-set, time-get, params-get, "
        "brightness-set fixed LEVEL | auto | schedule HH:MM=LEVEL..., brightness-get, font FILE, firmware FILE"))
        << card.err.toStdString();
    // A verb given arguments it does not take is no verb at all.
    EXPECT_TRUE(runCli({"card", "on", "now", "--port", "/dev/null"}).err.contains("card COMMAND is one of: on, off"));
    // The encode command without a port also refuses an unknown kind with exit 2 and prints a
    // usage line for each kind it knows.
    const auto encode = runCli({"encode", "volume"});
    EXPECT_EQ(encode.code, 2);
    EXPECT_TRUE(encode.err.contains(
        "usage: encode brightness fixed LEVEL | brightness auto | brightness schedule (HH:MM=LEVEL|-)x4\n"
        "       encode power off | power on (HH:MM-HH:MM|-) (HH:MM-HH:MM|-)\n"
        "       encode clock \"YYYY-MM-DD HH:MM:SS\"\n"
        "       encode timedisplay SHOW FORMAT ENTRY EXIT COLOR SPEED STAY REPEAT BORDER\n"
        "       encode params W H COLOR REVERSE OE SCAN MIRROR USE138"))
        << encode.err.toStdString();
    // Help text may go to either stream, so both are joined before searching.
    const auto help = runCli({"--help"});
    EXPECT_TRUE((help.out + help.err)
                    .contains("card COMMAND [ARGS] --port DEV|tcp://HOST:PORT [--baud N]   (on, off, restart, clear, "
                              "delete FIRST LAST, time-set, time-get, params-get, brightness-set ..., "
                              "brightness-get, font FILE, firmware FILE)"));
    EXPECT_TRUE((help.out + help.err).contains("encode KIND ...   (brightness, power, clock, timedisplay, params)"));
}

// The card starts with a size of 128 by 32, which params-get must read back below as its width and
// height.
TEST(ConsoleCli, CardCommandsWaitForTheCardsAnswer) {
    VirtualCard card;
    const QString port = card.start({"--width", "128", "--height", "32"});
    ASSERT_FALSE(port.isEmpty());
    // Each call puts "card" before the arguments and the card's port after them.
    auto cardCli = [&](const QStringList& args) { return runCli(QStringList{"card"} + args + QStringList{"--port", port}); };

    // Every command in this list must exit 0 with empty standard output; each one the card takes
    // is logged as a letter, checked in order after the loop.
    for (const QStringList& args : {QStringList{"on"}, QStringList{"off"}, QStringList{"restart"}, QStringList{"clear"},
                                    QStringList{"delete", "12", "14"}, QStringList{"time-set"},
                                    QStringList{"brightness-set", "schedule", "06:30=248", "-", "22:00=20"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = cardCli(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Seven commands give seven letters in the order they were sent: on, off and restart arrive as
    // K1, K2 and K3, while clear and delete both arrive as D.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"K1", "K2", "K3", "D", "D", "H", "U"}));

    // The "-" given between the two periods is not kept as an empty slot: the read-back lists the
    // two periods that were set first, and the empty slots after them.
    EXPECT_EQ(cardCli({"brightness-get"}).out,
              QString("mode\tschedule\nlevel\t6\nperiod1\t06:30=248\nperiod2\t22:00=20\nperiod3\t-\nperiod4\t-"));
    // Read-backs print one name, a tab and a value per line, with no trailing newline.
    EXPECT_EQ(cardCli({"params-get"}).out, QString("width\t128\nheight\t32\ncolor\t0\nreverse\t0\noe\t1\nscan\t0\n"
                                                   "mirror\t0\nuse138\t1\nfirmware\t2.1.05"));
    // Only the shape of the answer is checked, since the clock's value depends on when the test
    // runs: a date and time, a tab, then a single digit from 0 to 6.
    const auto clock = cardCli({"time-get"});
    EXPECT_EQ(clock.code, 0);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t[0-6]$").match(clock.out).hasMatch())
        << clock.out.toStdString();

    // Each of these is a usage error with exit 2: delete with its first number above its last,
    // brightness-set fixed with no level, an unknown verb, and a verb given an argument it does
    // not take.
    for (const QStringList& args : {QStringList{"delete", "14", "12"}, QStringList{"brightness-set", "fixed"},
                                    QStringList{"volume"}, QStringList{"on", "now"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(cardCli(args).code, 2);
    }
    // A card command without --port is refused as a usage error before any link is opened.
    EXPECT_EQ(runCli({"card", "on"}).code, 2);  // no port
}

TEST(ConsoleCli, ACardThatDoesNotAnswerFailsTheCommand) {
    VirtualCard card;
    // The card stays silent only to commands logged with a K letter, so the same link still
    // answers other commands.
    const QString endpoint = card.startTcp({"--silent", "K"});
    ASSERT_FALSE(endpoint.isEmpty());
    // Off is logged as K2 above, so it gets no answer; that is a runtime failure with exit 1, and
    // the error says "no answer".
    const auto silent = runCli({"card", "off", "--port", endpoint});
    EXPECT_EQ(silent.code, 1);
    EXPECT_TRUE(silent.err.contains("no answer")) << silent.err.toStdString();
    // The same link still carries the commands the card answers.
    EXPECT_EQ(runCli({"card", "time-set", "--port", endpoint}).code, 0);
    // A link that cannot be reached is also a failure with exit 1, not a usage error.
    EXPECT_EQ(runCli({"card", "on", "--port", "tcp://127.0.0.1:1"}).code, 1);
}

TEST(ConsoleCli, CardFontAndFirmwareUploadTheFile) {
    lumivex::test::TestStore ts;  // speaks the store's language, Simplified Chinese
    VirtualCard card;
    // With 1,024-byte chunks, the 2,500-byte font goes as 1024 + 1024 + 452, which gives the three
    // progress steps 33%, 66% and 100% seen below.
    const QString port = card.start({"--chunk-size", "1024"});
    ASSERT_FALSE(port.isEmpty());
    const QString file = ts.folder() + "/font.BIN";
    QByteArray bytes(2500, '\0');
    // A pattern with a period of 251 does not line up with the chunk boundaries, so a chunk that
    // is lost, repeated or out of order changes the stored bytes.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads what the virtual card kept under its state folder, or gives an empty array if the card
    // kept no such file.
    auto stored = [&](const QString& name) {
        QFile f(card.stateDir() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    const auto font = runCli(ts.folder(), {"card", "font", file, "--port", port});
    EXPECT_EQ(font.code, 0) << font.err.toStdString();
    EXPECT_TRUE(font.out.isEmpty());
    // Progress and the final message go to standard error, one line per chunk, so standard output
    // stays empty.
    EXPECT_EQ(font.err, QString("写字库: 33% (1/3)\n写字库: 66% (2/3)\n写字库: 100% (3/3)\n升级成功\n"));
    EXPECT_EQ(stored("font.bin"), bytes);

    // Each run is a new start: firmware goes in chunks of 3,072.
    const auto firmware = runCli(ts.folder(), {"card", "firmware", file, "--port", port});
    // The same 2,500 bytes fit in a single firmware chunk, so there is only one progress step.
    EXPECT_EQ(firmware.code, 0) << firmware.err.toStdString();
    EXPECT_EQ(firmware.err, QString("升级固件: 100% (1/1)\n升级成功\n"));
    EXPECT_EQ(stored("firmware.bin"), bytes);

    // An unreadable file fails with exit 1 and a message that starts with the upload failure, then
    // the reason.
    const auto missing = runCli(ts.folder(), {"card", "font", ts.folder() + "/none.BIN", "--port", port});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith("升级失败\n无法读取文件: ")) << missing.err.toStdString();
    // A font command without a file argument is a usage error, exit 2.
    EXPECT_EQ(runCli(ts.folder(), {"card", "font", "--port", port}).code, 2);
    // The font upload sent one r before its three R chunks, and the firmware upload sent S and
    // then s; the missing file and the missing argument sent nothing.
    EXPECT_EQ(card.receivedLetters(), (QStringList{"r", "R", "R", "R", "S", "s"}));
}

TEST(ConsoleCli, CardFirmwareFailsWhenTheCardDoesNotTakeItUp) {
    VirtualCard card;
    // The card ignores S, so the firmware request goes unanswered.
    const QString endpoint = card.startTcp({"--silent", "S"});
    ASSERT_FALSE(endpoint.isEmpty());
    lumivex::test::TestStore ts;
    QFile f(ts.folder() + "/fw.BIN");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'z'));
    f.close();
    const auto r = runCli(ts.folder(), {"card", "firmware", f.fileName(), "--port", endpoint});
    // The command gives up with exit 1, and no data follows the request that got no answer: S is
    // the only letter the card logged.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QString("升级失败\n控制卡在 2 秒内没有回应升级固件请求\n"));
    EXPECT_EQ(card.receivedLetters(), QStringList{"S"});
}

// A peer (a damaged card, or a hostile one) whose read-back holds fields
// outside their range: the command says so and fails, printing no values.
TEST(ConsoleCli, ReadBacksOutOfRangeAreRefusedNotPrinted) {
    // One case: the command run, the letter of the reply frame, and that frame's data.
    const struct {
        const char* command;
        char letter;
        QByteArray data;
    } cases[] = {
        {"time-get", 'h', QByteArray::fromHex("00 65 0D 2D 63 63 63 01")},  // month 13, day 45, hour 99
        {"time-get", 'h', QByteArray::fromHex("00 26 02 1E 0C 00 00 01")},  // 30 February
        {"time-get", 'h', QByteArray::fromHex("00 2A 01 01 0C 00 00 01")},  // a year digit above 9
        {"params-get", 'g', QByteArray(14, '\0')},                          // colour -48
        {"brightness-get", 'u', QByteArray(14, '\0')},                      // no mode
        {"brightness-get", 'u', QByteArray::fromHex("00 33 06 1E 63 F8 16 00 14 FF 00 00 FF 00")},  // a period at hour 248
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.data.toHex(' ').toStdString());
        // The peer is given one frame, built from the case's data and letter, to send back to the
        // CLI at its endpoint.
        lumivex::test::ScriptedPeer peer(lumivex::encodeFrame(c.data, c.letter));
        ASSERT_TRUE(peer.listening());
        QProcess cli;
        cli.start(lumivex::test::cliPath(), {"card", c.command, "--port", peer.endpoint()});
        // Waiting for the process to exit, up to 10 seconds, turns a hang into a failed assertion
        // instead of a stuck test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(cli.exitCode(), 1);
        // Nothing reaches standard output, not even the fields that were in range.
        EXPECT_TRUE(cli.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(cli.readAllStandardError().contains("outside its range"));
    }
}

// Inputs without end are refused once past their bound, before the card is
// asked for anything.
TEST(ConsoleCli, UploadsOfEndlessFilesAreRefused) {
    lumivex::test::TestStore ts;
    VirtualCard card;
    const QString port = card.start();
    ASSERT_FALSE(port.isEmpty());
    for (const char* kind : {"font", "firmware"}) {
        // /dev/zero never ends, so each upload must stop at the 32 MB bound and exit 1 instead of
        // reading forever.
        const auto r = runCli(ts.folder(), {"card", kind, "/dev/zero", "--port", port});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, QString("升级失败\n文件超过 32 MB,没有发送\n")) << r.err.toStdString();
    }
    // Neither upload sent the card anything, since the file is refused before the card is asked.
    EXPECT_TRUE(card.receivedLetters().isEmpty());
}
