/*
 * Checks the traffic monitor window attached to a CardLink. Its child widgets are found by object
 * name, their labels and starting states are fixed, and sent frames appear in the output memo only
 * while the start box is checked. A frame sent from another thread shows only after the event loop
 * runs. Hex mode prints each frame as spaced upper-case hex on its own line, plain mode prints the
 * bytes as text, and the clear button empties both memos.
 */
#include "link/CardLink.h"
#include "link/ui/TrafficMonitor.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <thread>

using namespace lumivex;
using lumivex::test::hex;

TEST(TrafficMonitor, LogsSentFramesWhileStarted) {
    CardLink link;
    TrafficMonitor term(&link);
    EXPECT_EQ(term.windowTitle(), "term");
    auto* output = term.findChild<QPlainTextEdit*>("RzMemo1");
    auto* input = term.findChild<QPlainTextEdit*>("RzMemo2");
    auto* started = term.findChild<QCheckBox*>("started");
    auto* hexBox = term.findChild<QCheckBox*>("RzCheckBox1");
    auto* clear = term.findChild<QPushButton*>("RzBitBtn1");
    ASSERT_TRUE(output && input && started && hexBox && clear);
    EXPECT_EQ(started->text(), "启用");
    EXPECT_EQ(hexBox->text(), "十六进制");
    EXPECT_EQ(clear->text(), "清除");
    EXPECT_FALSE(started->isChecked());
    EXPECT_TRUE(hexBox->isChecked());

    // Not started: nothing is logged.
    link.send(screenControlCommand(ScreenControl::On));
    QCoreApplication::processEvents();
    EXPECT_TRUE(output->toPlainText().isEmpty());

    started->setChecked(true);
    link.send(screenControlCommand(ScreenControl::On));
    // A worker's frame reaches the memo through the UI thread.
    std::thread worker([&] { link.send(screenControlCommand(ScreenControl::Off)); });
    worker.join();
    // Processing events lets the log entries, including the one from the worker thread, reach the
    // memo before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(output->toPlainText(),
              "51 58 00 0D 0B 00 00 00 4B 31 01 3D AA \n"
              "51 58 00 0D 0B 00 00 00 4B 32 01 3E AA ");

    hexBox->setChecked(false);
    output->clear();
    link.sendCommand(QByteArray("AB"), 'Z');
    QCoreApplication::processEvents();
    // With hex off the frame's bytes appear as text, starting with its two start bytes.
    EXPECT_TRUE(output->toPlainText().startsWith("QX"));
    EXPECT_TRUE(output->toPlainText().contains("ZAB"));

    clear->click();
    EXPECT_TRUE(output->toPlainText().isEmpty());
    EXPECT_TRUE(input->toPlainText().isEmpty());
}
