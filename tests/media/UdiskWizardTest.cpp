// The U-disk wizard in the running application: opened from the tree on a
// screen, its pages, and the export to a drive (a temporary folder that the
// platform function presents as a removable drive).

#include "tests/app/AppFixture.h"
#include "tests/support/Cli.h"
#include "tests/support/Files.h"

#include "content/ProgramSave.h"
#include "media/ui/UdiskWizard.h"
#include "store/Tables.h"
#include "ui/Commands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace lumivex::test;  // the tree helpers of AppFixture.h

using namespace lumivex;

namespace {

// Each test gets one temporary folder presented as the only drive, a 128 by 32 screen named Lobby
// with set display and power values, and two text programs on it.
class UdiskWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(drive.isValid());
        // The wizard's drive list is taken from this variable, so it must be set before open
        // starts the application.
        presentDrives(drive.path());
        screen = fx.ts.addScreen("Lobby", 128, 32, 0);
        // The stored row is copied and changed; the values written here are the ones the first
        // test expects on the wizard's pages.
        CardRow row = *screens::byId(fx.ts.store(), screen);
        row.oe = 0;
        row.scanmode = 10;
        row.turnover = true;
        row.mirror = false;
        row.use138 = false;
        row.dspeed = 2;
        row.dtime = 3;
        row.lspeed = 4;
        row.bdspeed1 = 5;
        row.bdspeed2 = 6;
        screens::updateParameters(fx.ts.store(), row);
        // Power mode '1' is what shows as autoPowerOff checked, and the first group's times
        // 7:30:00 and 11:00:00 appear as QTime(7, 30) and QTime(11, 0).
        row.powerMode = '1';
        row.firstEnabled = true;
        row.firstOn = "7:30:00";
        row.firstOff = "11:00:00";
        // With the second group off, its time edits stay disabled even when power updates are
        // checked.
        row.secondEnabled = false;
        screens::updatePowerSchedule(fx.ts.store(), row);
        // Saved in this order, the programs are listed as [0] and [1] in the wizard.
        first = addText(QStringLiteral("早上好"));
        second = addText(QStringLiteral("AB"));
    }
    // Emptying the variable leaves later tests with no drive unless they present one.
    void TearDown() override { presentDrives(QString()); }

    static void presentDrives(const QString& folders) { qputenv("LUMIVEX_REMOVABLE_DRIVES", folders.toUtf8()); }

    // Returns -1 when the save fails.
    qint64 addText(const QString& text) {
        auto doc = Document::textProgram(text, 0, '0');
        TextProgramFields fields = newTextProgramFields(fx.ts.store());
        fields.name = text;
        const SaveOutcome saved = saveNewTextProgram(fx.ts.store(), screen, fields, *doc);
        return saved.ok() ? saved.id : -1;
    }

    // Starts the application and opens the wizard from a node's popup.
    UdiskWizard* open(qint64 programId = -1) {
        MainWindow& f = fx.start();
        // With the default -1 the screen node is selected instead of a program node.
        f.tree()->setCurrentIndex(programId >= 0 ? programNode(f, programId) : screenNode(f, screen));
        f.findChild<QAction*>("U2")->trigger();
        auto* w = f.findChild<UdiskWizard*>("Tudiskf");
        // Page 4 holds the program list, the drive list and the export button.
        w->goToPage(4);  // the programs and the drive
        return w;
    }

    // The export writes one file under this name in the store's folder and another copy on the
    // drive.
    QString localFile() const { return QDir(fx.ts.folder()).filePath("tobedisp.qxs"); }
    QString driveFile() const { return QDir(drive.path()).filePath("tobedisp.qxs"); }

    test::AppFixture fx;
    QTemporaryDir drive;
    qint64 screen = -1;
    qint64 first = -1;
    qint64 second = -1;
};

}  // namespace

TEST_F(UdiskWizardTest, OpensOnTheScreenOfTheSelectedNode) {
    MainWindow& f = fx.start();
    // One request per opening, carrying the screen id; the count reaches 2 after the second
    // opening below.
    QSignalSpy pointed(&fx.app->commands(), &Commands::screenParametersTargetRequested);
    auto* w = f.findChild<UdiskWizard*>("Tudiskf");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    // Boxes left checked by an earlier opening are cleared.
    w->updateParams->setChecked(true);
    w->updateClock->setChecked(true);

    // A program node is selected, yet the wizard takes its values from that program's screen and
    // lists both of its programs.
    f.tree()->setCurrentIndex(programNode(f, second));
    f.findChild<QAction*>("U2")->trigger();
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "U盘节目文件生成向导");
    ASSERT_EQ(pointed.count(), 1);
    EXPECT_EQ(pointed.first().at(0).toLongLong(), screen);

    EXPECT_EQ(w->widthBox->value(), 128);
    EXPECT_EQ(w->heightBox->value(), 32);
    EXPECT_EQ(w->colorList->currentText(), "单红色");
    EXPECT_EQ(w->oeList->currentText(), "OE低有效");
    // Scan index 10 and the speeds 2 to 6 come straight from the row written in SetUp, in the
    // order dspeed, dtime, lspeed, bdspeed1, bdspeed2.
    EXPECT_EQ(w->scanList->currentIndex(), 10);
    EXPECT_TRUE(w->reverseBox->isChecked());
    EXPECT_FALSE(w->mirrorBox->isChecked());
    EXPECT_FALSE(w->use138Box->isChecked());
    QList<int> speeds;
    for (QSpinBox* s : w->speedBoxes) speeds.append(s->value());
    EXPECT_EQ(speeds, (QList<int>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(w->autoPowerOff->isChecked());
    EXPECT_TRUE(w->groupBoxes[0]->isChecked());
    EXPECT_FALSE(w->groupBoxes[1]->isChecked());
    EXPECT_EQ(w->groupOn[0]->time(), QTime(7, 30));
    EXPECT_EQ(w->groupOff[0]->time(), QTime(11, 0));
    for (QCheckBox* box : {w->updateParams, w->updateSpeeds, w->updateBrightness, w->updatePower, w->updateClock}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }

    ASSERT_EQ(w->programList->count(), 2);
    EXPECT_EQ(w->programList->item(0)->text(), "早上好[0]1" + fx.texts().FrameSuffixText);
    EXPECT_EQ(w->programList->item(1)->text(), "AB[1]1" + fx.texts().FrameSuffixText);
    // Every program starts checked.
    EXPECT_EQ(w->checkedPrograms(), (QList<qint64>{first, second}));
    ASSERT_EQ(w->driveList->count(), 1);
    // The drive is shown with its path in native separators.
    EXPECT_EQ(w->driveList->currentText(), "可移动磁盘 (" + QDir::toNativeSeparators(drive.path()) + ")");

    // The pages one after the other; only the page shown can be used.
    EXPECT_EQ(w->pageIndex(), 0);
    EXPECT_FALSE(w->prevButton->isEnabled());
    // Four clicks on Next walk pages 1 to 4; at each step only the shown page is enabled.
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(w->nextButton->isEnabled());
        w->nextButton->click();
        EXPECT_EQ(w->pageIndex(), k);
        for (int i = 0; i < UdiskWizard::kPageCount; ++i) EXPECT_EQ(w->pages->widget(i)->isEnabled(), i == k);
    }
    // On the last page Next is disabled, and Prev goes back one page.
    EXPECT_FALSE(w->nextButton->isEnabled());
    w->prevButton->click();
    EXPECT_EQ(w->pageIndex(), 3);
    w->closeButton->click();
    EXPECT_FALSE(w->isVisible());

    // Reopened from the menu command on the screen itself: page 0 again.
    f.tree()->setCurrentIndex(screenNode(f, screen));
    f.findChild<QAction*>("U1")->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pageIndex(), 0);
    EXPECT_EQ(pointed.count(), 2);
}

TEST_F(UdiskWizardTest, BoxesEnableWhatTheyGovern) {
    UdiskWizard* w = open();
    w->goToPage(1);
    auto* panel = w->findChild<QWidget*>("brightnessPanel");
    // The brightness panel stays disabled until its update box is checked.
    EXPECT_FALSE(panel->isEnabled());
    w->updateBrightness->setChecked(true);
    EXPECT_TRUE(w->fixedLevel->isEnabled());
    // A period's time edit needs both the period mode and its own box; period 0's box stays
    // unchecked, so it stays disabled.
    EXPECT_FALSE(w->periodTimes[1]->isEnabled());
    w->periodBrightness->setChecked(true);
    w->periodBoxes[1]->setChecked(true);
    EXPECT_TRUE(w->periodTimes[1]->isEnabled());
    EXPECT_FALSE(w->periodTimes[0]->isEnabled());
    w->fixedLevel->setValue(100);
    // The label follows the level value.
    EXPECT_EQ(w->fixedLevelLabel->text(), "100");

    w->goToPage(2);
    w->updatePower->setChecked(true);
    EXPECT_TRUE(w->groupOn[0]->isEnabled());
    EXPECT_FALSE(w->groupOn[1]->isEnabled());
    w->noPowerOff->setChecked(true);
    // Choosing no power off disables the time edits of every group, the checked one included.
    EXPECT_FALSE(w->groupOn[0]->isEnabled());
}

TEST_F(UdiskWizardTest, ClockListsSpeakTheInterfaceLanguage) {
    // After language 3 is set, the wizard fills its clock lists from the store's 英文 entries.
    settings::setLanguage(fx.ts.store(), 3);
    const QList<EffectEntry> exits = effects::list(fx.ts.store(), "退出方式", "英文");
    UdiskWizard* w = open();
    EXPECT_EQ(w->clockColorList->itemText(0), "Red");
    ASSERT_GE(exits.size(), 2);
    EXPECT_EQ(w->exitList->currentText(), exits[1].text);
    // The setting keeps the first character of the selected exit's code.
    EXPECT_EQ(w->settings().clock.exit, exits[1].code.at(0).toLatin1());
    EXPECT_EQ(w->entryList->findData("s"), -1);  // no typing effects
}

TEST_F(UdiskWizardTest, ExportWritesTheFileBesideTheStoreAndOnTheDrive) {
    UdiskWizard* w = open();
    // Brightness is checked here to match the settings file the command line is given below, so
    // both builds agree.
    w->updateBrightness->setChecked(true);
    w->exportButton->click();
    // fx.messages collects the text of every message box shown.
    EXPECT_EQ(fx.messages, QStringList{"复制完成!"});

    const QByteArray local = test::readFile(localFile());
    // 1024 bytes followed by 612 per checked program: with two programs that is 1024 + 1224 = 2248
    // bytes.
    ASSERT_EQ(local.size(), 1024 + 2 * 612);
    EXPECT_EQ(test::readFile(driveFile()), local);
    // Byte 27 reads 2 here and 1 once a program is unchecked at the end of this test.
    EXPECT_EQ(uint8_t(local.at(27)), 2);
    EXPECT_EQ(uint8_t(local.at(50)), 1);
    EXPECT_EQ(uint8_t(local.at(31)), 0);
    EXPECT_EQ(local.at(34), 'a');  // the screen's scan mode, flag or not
    // The first program's block starts at 1024, and its name is found 30 bytes into it.
    EXPECT_EQ(local.mid(1024 + 30, 6), "\xD4\xE7\xC9\xCF\xBA\xC3");  // 早上好 in GBK
    EXPECT_EQ(QDir(drive.path()).entryList(QDir::Files), QStringList{"tobedisp.qxs"});  // no temporary left

    // The command line builds the same file (but for the moment it was made).
    QFile settings(fx.ts.folder() + "/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"brightness": {"update": true}})");
    settings.close();
    const QString cliFile = fx.ts.folder() + "/cli.qxs";
    const test::CliResult r = test::runCli(
        fx.ts.folder(), {"udisk", QString::number(screen), "-o", cliFile, "--settings", settings.fileName()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QByteArray fromCli = test::readFile(cliFile);
    ASSERT_EQ(fromCli.size(), local.size());
    // Bytes 7 to 14 are copied over from the wizard's file, so the comparison ignores them.
    fromCli.replace(7, 8, local.mid(7, 8));
    EXPECT_EQ(fromCli, local);

    // Only the checked programs.
    fx.messages.clear();
    w->programList->item(0)->setCheckState(Qt::Unchecked);
    // The drive file now exists, so the overwrite question is asked; Ok lets the export go on.
    fx.answer = QMessageBox::Ok;
    w->exportButton->click();
    EXPECT_EQ(uint8_t(test::readFile(driveFile()).at(27)), 1);
}

TEST_F(UdiskWizardTest, AnExistingFileOnTheDriveIsReplacedOnlyOnOk) {
    UdiskWizard* w = open();
    QFile old(driveFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();

    // Cancel keeps the drive file, but the local file has already been written by then.
    fx.answer = QMessageBox::Cancel;
    w->exportButton->click();
    EXPECT_EQ(fx.messages, QStringList{"文件已存在,是否覆盖?"});
    EXPECT_EQ(test::readFile(driveFile()), "old file");
    EXPECT_EQ(test::readFile(localFile()).size(), 1024 + 2 * 612);  // the local copy is the new one

    fx.messages.clear();
    fx.answer = QMessageBox::Ok;
    w->exportButton->click();
    // Each export that meets an existing file asks the question first.
    EXPECT_EQ(fx.messages, (QStringList{"文件已存在,是否覆盖?", "复制完成!"}));
    EXPECT_EQ(test::readFile(driveFile()), test::readFile(localFile()));
}

TEST_F(UdiskWizardTest, MessagesWhenTheExportCannotGoOn) {
    UdiskWizard* w = open();

    // No drive plugged in.
    presentDrives(QString());
    // Detect reads the variable again, now empty, so the list is cleared.
    w->detectButton->click();
    EXPECT_EQ(w->driveList->count(), 0);
    w->exportButton->click();
    EXPECT_EQ(fx.messages, QStringList{"请先插上U盘再点击检测U盘按钮检测U盘!"});
    // With no drive listed, the export stops before any file is written.
    EXPECT_FALSE(QFile::exists(localFile()));

    // An invalid power schedule (set on its page): nothing is written.
    presentDrives(drive.path());
    w->detectButton->click();
    fx.messages.clear();
    w->goToPage(2);
    // With the only enabled group unchecked, the schedule check fails before anything is written.
    w->groupBoxes[0]->setChecked(false);
    w->goToPage(4);
    w->exportButton->click();
    EXPECT_EQ(fx.messages, QStringList{"至少选择一组关机时间"});
    EXPECT_FALSE(QFile::exists(localFile()));
    w->goToPage(2);
    w->groupBoxes[0]->setChecked(true);
    w->goToPage(4);

    // No program checked: nothing happens.
    fx.messages.clear();
    // With nothing checked, the export neither writes nor shows a message.
    w->checkNoneButton->click();
    w->exportButton->click();
    EXPECT_TRUE(fx.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(localFile()));
    w->checkAllButton->click();

    // The drive cannot take the file (its name is taken by a folder).
    ASSERT_TRUE(QDir(drive.path()).mkdir("tobedisp.qxs"));
    w->exportButton->click();
    EXPECT_EQ(fx.messages, (QStringList{"文件已存在,是否覆盖?", "复制失败,请确定磁盘是否可写!"}));
    EXPECT_TRUE(QFile::exists(localFile()));

    // The drive was pulled out after it was listed: the local file only, and
    // the operator is asked for the drive.
    QFile::remove(localFile());
    fx.messages.clear();
    // The drive is still listed, but its folder is gone; the local file is written and the drive
    // is asked for.
    ASSERT_TRUE(QDir(drive.path()).removeRecursively());
    w->exportButton->click();
    EXPECT_EQ(fx.messages, QStringList{"请先插上U盘再点击检测U盘按钮检测U盘!"});
    EXPECT_TRUE(QFile::exists(localFile()));
}

// A drive that is full: the copy fails and says so, the file on the drive
// stays as it was ("复制完成!" would send the operator off with an empty file).
TEST_F(UdiskWizardTest, AFullDriveSaysTheCopyFailed) {
    test::FullDisk disk;
    if (!disk.mounted()) {
        // The test is skipped where the small disk cannot be mounted.
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (root only)";
    }
    {
        QFile old(disk.filePath("tobedisp.qxs"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    // Filled, the disk has no room for the new file.
    disk.fill();
    presentDrives(disk.path());
    UdiskWizard* w = open();
    fx.answer = QMessageBox::Ok;
    w->exportButton->click();
    EXPECT_EQ(fx.messages, (QStringList{"文件已存在,是否覆盖?", "复制失败,请确定磁盘是否可写!"}));
    EXPECT_EQ(test::readFile(disk.filePath("tobedisp.qxs")), "old file");
    // The local copy is still complete at 1024 + 2 * 612 bytes.
    EXPECT_EQ(test::readFile(localFile()).size(), 1024 + 2 * 612);
}
