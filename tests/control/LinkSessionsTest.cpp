// A screen's own link that cannot be had is refused as a value (the lock's
// holder, the link's reason) and worded above the control layer as the
// window has always shown it: "无法打开 <port>: " and why for a screen's
// own link, the reason alone for a port asked for directly.

#include "tests/support/TestStore.h"

#include "control/LinkSessions.h"
#include "store/LinkLock.h"
#include "store/Tables.h"
#include "words/LinkTexts.h"
#include "words/Messages.h"
#include "words/StoreTexts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::test;

TEST(LinkSessions, ALinkThatCannotBeHadIsAFailureWordedAsBefore) {
    messages::setLanguage(messages::kSimplified);
    TestStore ts;
    const qint64 held = ts.addScreen("held");
    const qint64 missing = ts.addScreen("missing");
    const qint64 plain = ts.addScreen("plain");
    screenLinks::set(ts.store(), ScreenLink{held, QStringLiteral("COM7"), 9600});
    screenLinks::set(ts.store(), ScreenLink{missing, QStringLiteral("COM250"), 9600});

    LinkSessions sessions;
    sessions.setDataFolder(ts.folder());
    // Another program (this test) holds COM7.
    LinkLock other(ts.folder(), sessions.linkKey(QStringLiteral("COM7")));
    ASSERT_TRUE(other.tryLock());
    const QString pid = QString::number(QCoreApplication::applicationPid());

    struct Case {
        const char* what;
        qint64 screen;
        LinkFailure::Kind kind;
        QString port;
    };
    const Case cases[] = {
        {"a link another program holds", held, LinkFailure::Kind::Held, QStringLiteral("COM7")},
        {"a port that names nothing", missing, LinkFailure::Kind::NotOpened, QStringLiteral("COM250")},
        {"a screen without a link of its own", plain, LinkFailure::Kind::None, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkFailure failure;
        EXPECT_EQ(sessions.forScreen(ts.store(), c.screen, &failure), nullptr);
        EXPECT_EQ(failure.kind, c.kind);
        const QString text = linkFailureText(failure);
        if (c.kind == LinkFailure::Kind::None) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(failure.screenOwnLink);
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开 %1: ").arg(c.port))) << text.toStdString();
        EXPECT_GT(text.size(), QStringLiteral("无法打开 %1: ").arg(c.port).size()) << text.toStdString();
        if (c.kind == LinkFailure::Kind::Held) {
            EXPECT_EQ(failure.holder.pid, QCoreApplication::applicationPid());
            EXPECT_TRUE(text.endsWith(linkHeldText(failure.holder))) << text.toStdString();
            EXPECT_TRUE(text.contains(pid)) << text.toStdString();
        }
    }

    // Asked for directly, the held port is refused with the holder's words alone.
    LinkFailure direct;
    EXPECT_EQ(sessions.open(QStringLiteral("COM7"), 9600, &direct), nullptr);
    ASSERT_EQ(direct.kind, LinkFailure::Kind::Held);
    EXPECT_FALSE(direct.screenOwnLink);
    EXPECT_EQ(linkFailureText(direct), linkHeldText(direct.holder));

    // The store's failure is worded as the store's.
    const StoreError gone(StoreError::Kind::ScreenGone, ts.path());
    EXPECT_EQ(linkFailureText(LinkFailure::store(gone)), storeErrorText(gone));
}
