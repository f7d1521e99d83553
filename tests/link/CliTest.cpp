#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct CliRun {
    int code = -1;
    QString out;
};

CliRun cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(LUMIVEX_CLI), args);
    if (!p.waitForStarted(10000)) {
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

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
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(LinkCli, Receive) {
    const QByteArray input =
        "00 51 51 58 00 0D 0B 00 00 00 4B 31 01 3D AA\n"   // broken by the second 51
        "51 58 00 0E 0B 00 00 00 41\t00 07 01 0A AA 13\n"  // one answer, then noise
        "5158000D0B0000004B31013DAA\n";                    // pairs without blanks
    const CliRun r = cli({"receive"}, input);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "51 58 00 0E 0B 00 00 00 41 00 07 01 0A AA\n"
              "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA\n");

    EXPECT_EQ(cli({"receive"}, "51 5").code, 1);
    EXPECT_EQ(cli({"receive"}, "51 xy").code, 1);
}
