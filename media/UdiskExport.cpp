/*
 * Prepares what an export to a removable drive needs. It reads the effect choice lists and
 * language from the store, builds default settings from those lists, and then overlays one screen
 * row. It also lists a screen's programs, compiles the checked ones into one stream, and describes
 * the drives the platform reports. udiskDefaultSettings() expects the lists from
 * UdiskChoiceLists::read(), and applyScreenRow() runs after it.
 */
#include "media/UdiskExport.h"

#include "content/EffectLists.h"
#include "store/Platform.h"
#include "store/Store.h"
#include "store/StoredTime.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace lumivex {

UdiskChoiceLists UdiskChoiceLists::read(Store& store) {
    UdiskChoiceLists lists;
    // The clock display leaves out the same entries as pictures do: the
    // typing effects and the end marker.
    lists.entries = entryEffects(store, EditorKind::Rich);
    lists.exits = exitEffects(store, EditorKind::Rich);
    lists.borders = borderEffects(store, EditorKind::Rich);
    lists.languageSetting = settings::language(store);
    return lists;
}

// The clock's entry, exit and border codes come from the lists read from the store, with the
// arguments 0, 1 and 0.
UdiskSettings udiskDefaultSettings(const UdiskChoiceLists& lists) {
    UdiskSettings s;
    s.brightness.mode = BrightnessSchedule::Mode::Fixed;
    s.brightness.level = 232;
    s.brightness.periods = {{{false, 0, 0, 39}, {false, 6, 30, 248}, {false, 19, 0, 70}, {false, 22, 0, 20}}};
    s.power.automatic = false;
    s.power.groups = {{{true, 8, 0, 12, 0}, {true, 14, 0, 22, 0}}};
    s.clock.shown = true;
    s.clock.format = '2';
    s.clock.entry = char(defaultCode(lists.entries, 0));
    s.clock.exit = char(defaultCode(lists.exits, 1));
    s.clock.border = char(defaultCode(lists.borders, 0));
    s.clock.colorIndex = 0;
    s.clock.speed = 5;
    s.clock.stay = 3;
    s.clock.repeat = 1;
    return s;
}

void applyScreenRow(UdiskSettings& s, const CardRow& row, const QTime& now) {
    // All five update flags are cleared, so applying a row marks nothing as changed.
    s.updateParams = s.updateSpeeds = s.updateBrightness = s.updatePower = s.updateClock = false;

    s.params.width = row.width;
    s.params.height = row.height;
    s.params.colorIndex = std::clamp(row.color, 0, 1);
    s.params.oeIndex = std::clamp(row.oe, 0, 1);
    // Out-of-range stored values pick the first or last scan mode, color or OE value.
    s.params.scanValue = scanModeValue(std::clamp(row.scanmode, 0, kScanModeCount - 1));
    s.params.dataReverse = row.turnover;
    s.params.mirror = row.mirror;
    s.params.use138 = row.use138;

    // The speed fields take 1 .. 30.
    const int levels[] = {row.dspeed, row.dtime, row.lspeed, row.bdspeed1, row.bdspeed2};
    for (int i = 0; i < 5; ++i) {
        // Example: a stored 0 becomes 1 and 45 becomes 30.
        s.speeds.levels[std::size_t(i)] = std::clamp(levels[i], 1, 30);
    }

    // Any other power mode keeps the flag the settings already had.
    if (row.powerMode == '0') {
        s.power.automatic = false;
    } else if (row.powerMode == '1') {
        s.power.automatic = true;
    }
    // A stored time that does not parse takes `now`: an unreadable on-time with now at 14:05
    // switches the group on at 14:05.
    auto setGroup = [&now](PowerSchedule::Group& g, bool enabled, const QString& on, const QString& off) {
        const QTime onTime = parseStoredTime(on).value_or(now);
        const QTime offTime = parseStoredTime(off).value_or(now);
        g = {enabled, onTime.hour(), onTime.minute(), offTime.hour(), offTime.minute()};
    };
    setGroup(s.power.groups[0], row.firstEnabled, row.firstOn, row.firstOff);
    setGroup(s.power.groups[1], row.secondEnabled, row.secondOn, row.secondOff);
}

UdiskScreen udiskScreen(const CardRow& row) { return {row.width, row.height, row.color}; }

QList<UdiskProgramEntry> udiskProgramEntries(Store& store, qint64 screenId, const QString& frameSuffix) {
    QList<UdiskProgramEntry> out;
    for (const ItemRow& row : items::forScreen(store, screenId)) {
        // Example: program "News", item 3, frame 2 gives "News[3]2" followed by the suffix.
        out.append({row.id, row.name + QLatin1Char('[') + QString::number(row.item) + QLatin1Char(']') +
                                QString::number(row.frame) + frameSuffix});
    }
    return out;
}

// Each program appends its blocks to the same stream in the order of `checkedIds`; the result is
// the sum of the counts that compile returns.
int compileCheckedItems(QByteArray& stream, const QList<qint64>& checkedIds, const UdiskCompileFunction& compile) {
    int blocks = 0;
    for (qint64 id : checkedIds) {
        blocks += compile(stream, id, SendMode::All);
    }
    return blocks;
}

RemovableDrive removableDrive(const QString& root) {
    // Matches a bare drive letter such as "e:", "E:\" or "E:/"; the letter is stored upper-case
    // and the mount point is left unset.
    static const QRegularExpression letter(QStringLiteral("^([A-Za-z]):[\\\\/]?$"));
    RemovableDrive drive;
    drive.root = root;
    const QRegularExpressionMatch m = letter.match(root);
    if (m.hasMatch()) {
        drive.letter = m.captured(1).toUpper().at(0);
        return drive;
    }
    QString shown = QDir::toNativeSeparators(root);
    // Trailing separators are trimmed while keeping one character, so "/media/usb/" becomes
    // "/media/usb" and "/" stays "/".
    while (shown.size() > 1 && (shown.endsWith(QLatin1Char('/')) || shown.endsWith(QLatin1Char('\\')))) {
        shown.chop(1);
    }
    drive.mountPoint = shown;
    return drive;
}

QList<RemovableDrive> listRemovableDrives() {
    QList<RemovableDrive> out;
    for (const QString& root : platform::removableDrives()) {
        out.append(removableDrive(root));
    }
    return out;
}

// The export file's name joined onto the drive's root.
QString udiskTargetPath(const QString& driveRoot) { return QDir(driveRoot).filePath(udiskFileName()); }

}  // namespace lumivex
