// The window and lumivexd on one data folder: a card link that the service
// holds is refused by the window, which names the process that holds it.

#include "tests/app/AppFixture.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/VirtualCard.h"

#include "link/CardLink.h"

#include <gtest/gtest.h>

using namespace lumivex;

TEST(WindowBesideTheService, ALinkTheServiceHoldsIsRefusedNamingTheService) {
    // Over TCP, as behind a serial device server: a serial device that the
    // service holds is refused by the system already (exclusive open).
    test::VirtualCard card;
    const QString device = card.startTcp();
    ASSERT_FALSE(device.isEmpty());

    test::AppFixture fx;
    const qint64 screen = fx.ts.addScreen("S", 128, 32);
    // The program's link (COM1) is the card, for the service and the window.
    AppSettings(fx.ts.folder()).setPortDevice(1, device);
    fx.ts.close();

    test::ServiceProcess service;
    ASSERT_TRUE(service.start(fx.ts.folder())) << service.log().toStdString();
    // A command makes the service open the link and hold it.
    const test::HttpAnswer answer =
        service.post("/screens/" + QByteArray::number(screen) + "/commands/time-get", QByteArray());
    ASSERT_EQ(answer.status, 200) << answer.body.constData();

    fx.start();
    EXPECT_FALSE(fx.app->link().isOpen());
    const QString pid = QString::number(service.process().processId());
    const auto refusal = std::find_if(fx.messages.cbegin(), fx.messages.cend(), [&](const QString& m) {
        return m.contains(QStringLiteral("lumivexd")) && m.contains(pid);
    });
    ASSERT_NE(refusal, fx.messages.cend()) << fx.messages.join(QStringLiteral(" | ")).toStdString();
    // The message names the link the service holds.
    EXPECT_TRUE(refusal->contains(device)) << refusal->toStdString();

    // Once the service has ended, the window opens the link.
    EXPECT_EQ(service.stop(), 0);
    fx.app.reset();
    fx.messages.clear();
    fx.start();
    EXPECT_TRUE(fx.app->link().isOpen());
}
