// lumivex-cli frame and receive.

#include "tests/support/Cli.h"

#include <gtest/gtest.h>

using lumivex::test::runCli;

namespace {

// Runs the command line tool with these arguments and feeds `input` as its standard input; the
// result carries the exit code and the raw standard output.
lumivex::test::CliResult cli(const QStringList& args, const QByteArray& input = {}) {
    lumivex::test::CliOptions o;
    o.input = input;
    return runCli(args, o);
}

}  // namespace

// "frame" prints the frame for a letter and hex data. Digits may be split over several arguments
// or be absent: "S" with "" and "S" alone give the same frame. An odd digit count, a non-hex
// digit, a two-letter command or a missing letter all end with code 2 and print nothing.
TEST(LinkCli, Frame) {
    struct Case {
        QStringList args;
        int code;
        QString out;
    };
    const std::vector<Case> cases = {
        {{"frame", "K", "31"}, 0, "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA\n"},
        {{"frame", "D", "00 ff"}, 0, "51 58 00 0E 0B 00 00 00 44 00 FF 02 05 AA\n"},
        {{"frame", "D", "00", "FF"}, 0, "51 58 00 0E 0B 00 00 00 44 00 FF 02 05 AA\n"},
        {{"frame", "S", ""}, 0, "51 58 00 0C 0B 00 00 00 53 01 13 AA\n"},
        {{"frame", "S"}, 0, "51 58 00 0C 0B 00 00 00 53 01 13 AA\n"},
        {{"frame", "K", "3"}, 2, ""},
        {{"frame", "K", "zz"}, 2, ""},
        {{"frame", "KK", "31"}, 2, ""},
        {{"frame"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(QString::fromUtf8(r.rawOut), c.out);
    }
}

TEST(LinkCli, Receive) {
    // Line one holds a frame start that a second 51 breaks, so no frame comes of it. Tabs count as
    // blanks, and the trailing 13 is noise. Unspaced digit pairs parse as well.
    const QByteArray input =
        "00 51 51 58 00 0D 0B 00 00 00 4B 31 01 3D AA\n"   // broken by the second 51
        "51 58 00 0E 0B 00 00 00 41\t00 07 01 0A AA 13\n"  // one answer, then noise
        "5158000D0B0000004B31013DAA\n";                    // pairs without blanks
    const auto r = cli({"receive"}, input);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(QString::fromUtf8(r.rawOut),
              "51 58 00 0E 0B 00 00 00 41 00 07 01 0A AA\n"
              "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA\n");

    // Text that is not whole hex pairs ends with code 1, not the usage code 2.
    EXPECT_EQ(cli({"receive"}, "51 5").code, 1);
    EXPECT_EQ(cli({"receive"}, "51 xy").code, 1);
}
