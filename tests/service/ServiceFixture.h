#pragma once

// A data folder with the delivered store and one screen, and lumivexd
// running on it.

#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

namespace lumivex::test {

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        screen = data.addScreen(QStringLiteral("Hall"), 128, 32);
    }
    // Starts the service; the test fails when it does not come up.
    void startService(const QStringList& extra = {}) {
        ASSERT_TRUE(service.start(data.folder(), extra)) << service.log().toStdString();
    }
    // Counts the rows of `items`, to see that a refused request changed nothing.
    int programCount() {
        auto q = data.store().prepare(QStringLiteral("select count(*) as n from items"));
        q.next();
        return int(q.integer("n"));
    }

    TestStore data;
    qint64 screen = -1;
    ServiceProcess service;
};

}  // namespace lumivex::test
