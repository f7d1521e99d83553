#include "link/PortNames.h"
#include "store/AppSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace lumivex;

TEST(PortNames, NumberFromName) {
    const std::vector<std::pair<QString, int>> cases = {
        {"COM1", 1}, {"COM12", 12}, {"COM3 (ttyUSB0)", 3}, {"COM", 1}, {"COM0", 1}, {"ttyS0", 1}, {"", 1}, {"COMx7", 1},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(portNumberFromName(name), number) << name.toStdString();
    }
}

#ifndef Q_OS_WIN
TEST(PortNames, ConfiguredNumbersFirstThenInstalledPortsOnTheFreeNumbers) {
    struct MapCase {
        const char* name;
        QMap<int, QString> configured;
        QStringList installed;
        QMap<int, QString> expected;
    };
    const std::vector<MapCase> cases = {
        {"installed only", {}, {"/dev/ttyS0", "/dev/ttyUSB0"}, {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}}},
        {"configured number kept, the rest fill the gaps",
         {{1, "/dev/ttyUSB0"}, {3, "/dev/pts/7"}},
         {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}, {3, "/dev/pts/7"}, {4, "/dev/ttyS1"}}},
        {"empty entries ignored", {{2, ""}}, {"/dev/ttyS0"}, {{1, "/dev/ttyS0"}}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PortNames names(c.configured, c.installed);
        EXPECT_EQ(names.map(), c.expected);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            EXPECT_EQ(names.deviceFor(it.key()), it.value());
            EXPECT_EQ(names.comFor(it.value()), it.key());
        }
        EXPECT_TRUE(names.deviceFor(99).isEmpty());
        EXPECT_EQ(names.comFor("/dev/none"), 0);
    }
}

TEST(PortNames, InstalledListShowsWhatThePersonKnows) {
    QTemporaryDir dir;
    const QString present = dir.filePath("ttyFAKE0");
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const PortNames names({{5, present}, {6, dir.filePath("gone")}}, {"/dev/ttyUSB1"});
    const QStringList list = names.installedPortNames();
    // The configured device that is gone is not offered; numbers give the order.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], "COM1 (ttyUSB1)");
    EXPECT_TRUE(list[1].startsWith("COM5 ("));
    EXPECT_EQ(portNumberFromName(list[1]), 5);
}

TEST(PortNames, FromTheSettingsFile) {
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    settings.setPortDevice(9, "/dev/pts/42");
    const PortNames names = PortNames::fromSettings(settings);
    EXPECT_EQ(names.deviceFor(9), "/dev/pts/42");
    EXPECT_EQ(names.comFor("/dev/pts/42"), 9);
}
#endif

TEST(PortNames, InstalledDevicesInAStableOrder) {
    const QStringList a = installedSerialDevices();
    EXPECT_EQ(a, installedSerialDevices());
}
