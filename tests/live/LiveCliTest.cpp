// lumivex-cli set-var, vars and status, as scripts use them.

#include "store/Tables.h"
#include "tests/support/Cli.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Runs lumivex-cli against the test store's folder and returns its code and output.
class LiveCli : public ::testing::Test {
protected:
    CliResult cli(const QStringList& args) { return runCli(ts.folder(), args); }

    TestStore ts;
};

TEST_F(LiveCli, ValuesAreSetListedAndRefused) {
    // The store is closed first so the command line opens it on its own.
    ts.close();
    EXPECT_EQ(cli({"set-var", "temp", "21.5", "--ttl", "600"}).code, 0);
    // "--" ends the options, so -7 is taken as the value.
    EXPECT_EQ(cli({"set-var", "queue", "--", "-7"}).code, 0);
    const CliResult r = cli({"vars"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Columns are name, value, expiry (never or an ISO time) and state; queue is listed before
    // temp.
    EXPECT_EQ(lines[0], QStringLiteral("queue\t-7\tnever\tlive"));
    const QStringList temp = lines[1].split('\t');
    ASSERT_EQ(temp.size(), 4);
    EXPECT_EQ(temp[1], QStringLiteral("21.5"));
    // The expiry was 600 s ahead when set; allowing for run time, between 590 and 600 s must
    // remain.
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(QDateTime::fromString(temp[2], Qt::ISODate));
    EXPECT_GT(left, 590);
    EXPECT_LE(left, 600);
    EXPECT_EQ(temp[3], QStringLiteral("live"));

    // Each refusal exits 2: bad name, line break in the value, time to live 0 or not a number, no
    // value. Nothing is stored, so vars still lists two.
    for (const QStringList& bad : {QStringList{"set-var", "a b", "1"}, QStringList{"set-var", "t", "a\nb"},
                                   QStringList{"set-var", "t", "1", "--ttl", "0"},
                                   QStringList{"set-var", "t", "1", "--ttl", "x"}, QStringList{"set-var", "t"}}) {
        EXPECT_EQ(cli(bad).code, 2) << bad.join(' ').toStdString();
    }
    EXPECT_EQ(cli({"vars"}).out.split('\n').size(), 2);
}

// With no service running, status asks the card itself over --port; the card reports height 16
// against the store's 32.
TEST_F(LiveCli, StatusAsksTheCardsWhenNoServiceRuns) {
    const qint64 screen = ts.addScreen(QStringLiteral("door"), 64, 32);
    ts.close();
    VirtualCard card;
    const QString port = card.startTcp({QStringLiteral("--height"), QStringLiteral("16")});
    const CliResult r = cli({"status", QString::number(screen), "--json", "--port", port});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(u"screen").toInteger(), screen);
    EXPECT_EQ(o.value(u"state").toString(), QStringLiteral("online"));
    EXPECT_TRUE(o.value(u"last_answer").isString());
    bool heightNamed = false;
    for (const QJsonValue& d : o.value(u"differences").toArray()) {
        heightNamed |= d.toObject().value(u"field").toString() == QStringLiteral("height") &&
                       d.toObject().value(u"store").toInt() == 32 && d.toObject().value(u"card").toInt() == 16;
    }
    EXPECT_TRUE(heightNamed) << r.out.toStdString();
    // Asking is not setting: the card's clock is left alone.
    EXPECT_FALSE(card.receivedLetters().contains(QStringLiteral("H")));

    card.stop();
    VirtualCard silent;
    const QString quiet = silent.startTcp({QStringLiteral("--silent"), QStringLiteral("gm")});
    // A silent card shows as offline with two dashes in a tab-separated line, having been asked
    // twice; an unknown screen id exits 1.
    const CliResult off = cli({"status", QString::number(screen), "--port", quiet, "--timeout", "200"});
    ASSERT_EQ(off.code, 0) << off.err.toStdString();
    EXPECT_EQ(off.out, QStringLiteral("%1\tdoor\toffline\t-\t-").arg(screen));
    EXPECT_EQ(silent.receivedLetters(), (QStringList{"g", "g"}));
    EXPECT_EQ(cli({"status", "99999", "--port", quiet}).code, 1);
}

}  // namespace
}  // namespace lumivex::test
