#pragma once

// Everything of the U-disk export that is not a window, shared by the
// wizard and `lumivex-cli udisk`: the wizard's lists and its state after
// opening on a screen, the chosen programs compiled into one stream, the
// removable drives, and writing the file so that an interrupted export
// never leaves a truncated one behind.

#include "link/Choices.h"
#include "media/UdiskProgramFile.h"
#include "store/Tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

namespace lumivex {

class Store;

// The lists of the clock-display page in the interface language: display
// modes (without the typing effects and the end marker), exit modes,
// borders and colours. Throws StoreError when the store cannot be read.
struct UdiskChoiceLists {
    QList<EffectEntry> entries;
    QList<EffectEntry> exits;
    QList<EffectEntry> borders;
    int languageSetting = 1;  // the store's interface language: the colours' captions

    static UdiskChoiceLists read(Store& store);
};

// The wizard's choices when it is created: fixed brightness 232 with the
// four periods unused (00:00/39, 06:30/248, 19:00/70, 22:00/20), no
// automatic power-off (08:00-12:00 and 14:00-22:00), the clock shown on two
// lines with the first display mode, the second exit mode, the first
// border, red, speed 5, stay 3, repeat 1; every update flag clear.
UdiskSettings udiskDefaultSettings(const UdiskChoiceLists& lists);

// What opening the wizard on a screen takes from its row: the optional
// parameters, the speeds and the power schedule (a time that cannot be
// read becomes `now`); every update flag is cleared.
void applyScreenRow(UdiskSettings& settings, const CardRow& row, const QTime& now);

UdiskScreen udiskScreen(const CardRow& row);

// One entry of the program list: name[item]frame and the suffix.
struct UdiskProgramEntry {
    qint64 id = -1;
    QString label;
};
QList<UdiskProgramEntry> udiskProgramEntries(Store& store, qint64 screenId, const QString& frameSuffix);

// Appends the blocks of the checked programs, in list order, each compiled
// by its content kind as a batch; returns the blocks appended.
using UdiskCompileFunction = std::function<int(QByteArray& stream, qint64 itemId, SendMode mode)>;
int compileCheckedItems(QByteArray& stream, const QList<qint64>& checkedIds, const UdiskCompileFunction& compile);

// A removable drive: the folder the file goes to, and what names it in the
// list: its drive letter, or else its mount point (without trailing
// separators, in the system's notation). removableDriveText
// (words/MediaTexts.h) makes the list's caption.
struct RemovableDrive {
    QString root;
    QChar letter;  // 'E' for "E:\"; null for a mount point
    QString mountPoint;
};
RemovableDrive removableDrive(const QString& root);
QList<RemovableDrive> listRemovableDrives();

// Where the file goes on a drive.
QString udiskTargetPath(const QString& driveRoot);

}  // namespace lumivex
