/*
 * Checks how COM numbers are tied to device names. portNumberFromName reads a number out of a
 * display name, and PortNames joins a configured number-to-device map with the installed devices.
 * Configured numbers are kept, and installed devices not already mapped take the lowest free
 * numbers; deviceFor and comFor then look up in either direction. installedPortNames lists the
 * offered ports in number order and leaves out configured files that do not exist, and network
 * endpoints sit in the same map. The last test supplies the installed devices through an
 * environment variable and checks natural sorting.
 */
#include "link/PortNames.h"
#include "store/AppSettings.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace lumivex;

TEST(PortNames, NumberFromName) {
    // Any name without a positive number right after "COM" gives 1, as "COM0", "COMx7", "ttyS0"
    // and the empty string show; digits stop at the first non-digit, so "COM3 (ttyUSB0)" gives 3.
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
    // In the second case numbers 1 and 3 are taken, so ttyS0 gets 2 and ttyS1 gets 4; ttyUSB0 is
    // both configured and installed and keeps only number 1.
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
        // Lookups of an unmapped number or device give an empty device and number 0.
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
    // Number 6 points at a file that was never created, so only the installed ttyUSB1 (given
    // number 1) and the temporary file (number 5) are listed.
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
    // The map stored by setPortDevice in the settings directory is read back through portMap.
    const PortNames names = PortNames::withInstalledPorts(settings.portMap());
    EXPECT_EQ(names.deviceFor(9), "/dev/pts/42");
    EXPECT_EQ(names.comFor("/dev/pts/42"), 9);
}
#endif

// A number of the map may stand for a serial device server; it is offered
// with the installed ports and opened over TCP.
TEST(PortNames, NetworkEndpointsInTheMap) {
    PortNames names({{2, "tcp://10.0.0.7:4001"}}, {});
    EXPECT_EQ(names.deviceFor(2), "tcp://10.0.0.7:4001");
    EXPECT_EQ(names.installedPortNames(), QStringList{"COM2 (tcp://10.0.0.7:4001)"});
    EXPECT_EQ(portNumberFromName(names.installedPortNames().first()), 2);
    const auto e = names.endpointFor(2);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isTcp());
    EXPECT_EQ(e->host, "10.0.0.7");
    EXPECT_EQ(e->port, 4001);
    EXPECT_FALSE(names.endpointFor(5));

    // Binding a number to an endpoint moves the endpoint there.
    names.bind(4, "tcp://10.0.0.7:4001");
    EXPECT_EQ(names.comFor("tcp://10.0.0.7:4001"), 4);
    // Number 2 no longer holds the endpoint; the test accepts it being empty or showing a COM
    // name.
    EXPECT_TRUE(names.deviceFor(2).isEmpty() || names.deviceFor(2).startsWith("COM"));
}

// The installed ports come in natural order whatever order the system (here
// the test's stand-in for it) reports them in, without duplicates.
TEST(PortNames, InstalledDevicesInNaturalOrder) {
    // The variable is saved here and restored at the end, so later tests see the environment
    // unchanged.
    const QByteArray saved = qgetenv("LUMIVEX_INSTALLED_PORTS");
    const QString sep = QString(QDir::listSeparator());
    qputenv("LUMIVEX_INSTALLED_PORTS",
            QStringList{"/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS2", "/dev/ttyACM1"}.join(sep).toUtf8());
    // Digit runs compare as numbers, so ttyS2 comes before ttyS10, and the duplicate ttyS2 appears
    // once.
    EXPECT_EQ(installedSerialDevices(), (QStringList{"/dev/ttyACM1", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
    qputenv("LUMIVEX_INSTALLED_PORTS", "");
    // An empty variable yields no devices at all.
    EXPECT_TRUE(installedSerialDevices().isEmpty());
    qputenv("LUMIVEX_INSTALLED_PORTS", saved);
    EXPECT_EQ(sortedPortDevices({"COM10", "COM2", "COM1"}), (QStringList{"COM1", "COM2", "COM10"}));
}
