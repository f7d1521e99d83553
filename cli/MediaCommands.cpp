// Media commands: the U-disk program file of a screen, built as the wizard
// builds it.

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StderrReporter.h"
#include "content/Compilers.h"
#include "content/EffectLists.h"
#include "link/Protocol.h"
#include "media/UdiskExport.h"
#include "media/UdiskProgramFile.h"
#include "store/FileIo.h"
#include "words/MediaTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/StoreTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivex::cli {
namespace {

// The settings object is a few hundred bytes; a file far beyond that is a
// wrong choice (or a device that never ends).
constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;

// Shared by every usage error in udisk and by the registration.
const QString kUdiskUsage = QStringLiteral(
    "SCREEN_ID -o FILE [--time \"YYYY-MM-DD HH:MM:SS.zzz\"] [--items ID,ID,...] [--settings FILE]");

// Reads the --settings object into the wizard's choices. Every key is
// optional; an unknown key or a value the wizard could not show is an error.
class SettingsReader {
public:
    // The reader keeps references and writes choices straight into s, so both arguments must
    // outlive it. Sections read before a failure stay applied.
    SettingsReader(UdiskSettings& s, const UdiskChoiceLists& lists) : m_s(s), m_lists(lists) {}

    // The top-level keys are checked first, then each section in a fixed order. The && chain stops
    // at the first failure, so error() holds that one problem. An empty object passes and changes
    // nothing.
    bool read(const QJsonObject& root) {
        return keys(root, {"params", "speeds", "brightness", "power", "clock"}, QString()) &&
               section(root, "params", &SettingsReader::params) && section(root, "speeds", &SettingsReader::speeds) &&
               section(root, "brightness", &SettingsReader::brightness) &&
               section(root, "power", &SettingsReader::power) && section(root, "clock", &SettingsReader::clock);
    }
    // Meaningful only after read has returned false.
    const QString& error() const { return m_error; }

private:
    using Section = bool (SettingsReader::*)(const QJsonObject&, const QString&);

    // Always returns false, so checks can end with return fail(...).
    bool fail(const QString& text) {
        m_error = QStringLiteral("settings: ") + text;
        return false;
    }

    // where prefixes the path of nested keys. An unknown "foo" inside "params" reads "settings:
    // unknown key params.foo", while at the top level no prefix is added.
    bool keys(const QJsonObject& o, std::initializer_list<const char*> allowed, const QString& where) {
        for (const QString& k : o.keys()) {
            bool known = false;
            for (const char* a : allowed) known = known || k == QLatin1String(a);
            if (!known) return fail(QStringLiteral("unknown key %1%2").arg(where.isEmpty() ? QString() : where + '.', k));
        }
        return true;
    }

    // An absent section succeeds and leaves the defaults. A present one must be an object, whose
    // reader gets the section name as its path. The member-function pointer lets one routine drive
    // all five sections.
    bool section(const QJsonObject& root, const char* name, Section read) {
        if (!root.contains(QLatin1String(name))) return true;
        const QJsonValue v = root.value(QLatin1String(name));
        if (!v.isObject()) return fail(QStringLiteral("%1 must be an object").arg(QLatin1String(name)));
        return (this->*read)(v.toObject(), QString::fromLatin1(name));
    }

    // Only JSON true and false are accepted: 0, 1 or "true" fail. An absent key leaves *out as it
    // was.
    bool boolean(const QJsonObject& o, const char* key, const QString& where, bool* out) {
        if (!o.contains(QLatin1String(key))) return true;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) return fail(QStringLiteral("%1.%2 must be true or false").arg(where, QLatin1String(key)));
        *out = v.toBool();
        return true;
    }

    // A non-number fails the isDouble test. The round trip through qint64 rejects fractions: for
    // 2.5 it gives 2, and 2.0 differs from 2.5. The range is inclusive, and the -1e300 default
    // only fills d for values that already fail.
    bool integer(const QJsonValue& v, const QString& what, int min, int max, int* out) {
        const double d = v.toDouble(-1e300);
        if (!v.isDouble() || d != double(qint64(d)) || d < min || d > max) {
            return fail(QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(min).arg(max));
        }
        *out = int(d);
        return true;
    }

    // The path shown in errors is where plus "." plus key, for example "clock.speed".
    bool integer(const QJsonObject& o, const char* key, const QString& where, int min, int max, int* out) {
        if (!o.contains(QLatin1String(key))) return true;
        return integer(o.value(QLatin1String(key)), where + '.' + QLatin1String(key), min, max, out);
    }

    // "HH:mm" into hour and minute.
    bool time(const QJsonObject& o, const char* key, const QString& where, int* hour, int* minute) {
        if (!o.contains(QLatin1String(key))) return true;
        // A non-string value reads as empty text, which gives an invalid time and an error. For
        // example, "07:30" gives hour 7 and minute 30.
        const QTime t = QTime::fromString(o.value(QLatin1String(key)).toString(), QStringLiteral("HH:mm"));
        if (!t.isValid()) return fail(QStringLiteral("%1.%2 must be a time HH:mm").arg(where, QLatin1String(key)));
        *hour = t.hour();
        *minute = t.minute();
        return true;
    }

    // The value must be exactly one character that appears as a code in the list. It is stored as
    // a Latin-1 char, and the error lists every allowed code separated by spaces.
    bool code(const QJsonObject& o, const char* key, const QString& where, const QList<EffectEntry>& list, char* out) {
        if (!o.contains(QLatin1String(key))) return true;
        const QString v = o.value(QLatin1String(key)).toString();
        if (v.size() != 1 || !hasCode(list, v.at(0))) {
            QStringList codes;
            for (const EffectEntry& e : list) codes.append(e.code);
            return fail(QStringLiteral("%1.%2 takes one of: %3").arg(where, QLatin1String(key), codes.join(' ')));
        }
        *out = v.at(0).toLatin1();
        return true;
    }

    // The name's position in names becomes *out, so the list order fixes the numbers. For example,
    // "auto" in fixed/auto/period gives 1.
    bool choice(const QJsonObject& o, const char* key, const QString& where, const QStringList& names, int* out) {
        if (!o.contains(QLatin1String(key))) return true;
        const int i = names.indexOf(o.value(QLatin1String(key)).toString());
        if (i < 0) return fail(QStringLiteral("%1.%2 takes one of: %3").arg(where, QLatin1String(key), names.join(' ')));
        *out = i;
        return true;
    }

    // An array of at most `max` objects; `each` reads entry i.
    template <typename Each>
    bool array(const QJsonObject& o, const char* key, const QString& where, int max, Each each) {
        // An absent key or an empty array changes nothing, and slots past the array's length keep
        // their earlier values. Each entry gets its path, such as "power.groups[1]", and its
        // index, which is always below max.
        if (!o.contains(QLatin1String(key))) return true;
        const QJsonValue v = o.value(QLatin1String(key));
        const QString what = where + '.' + QLatin1String(key);
        if (!v.isArray() || v.toArray().size() > max) {
            return fail(QStringLiteral("%1 must be an array of at most %2 entries").arg(what).arg(max));
        }
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            if (!each(a.at(i), QStringLiteral("%1[%2]").arg(what).arg(i), i)) return false;
        }
        return true;
    }

    bool params(const QJsonObject& o, const QString& w) {
        // The stored scanValue is turned into a list index, and a negative result becomes 0. The
        // index is written back through scanModeValue even when ok is false; the caller then stops
        // anyway.
        int scan = std::max(0, scanModeIndexForValue(m_s.params.scanValue));
        const bool ok = keys(o, {"update", "oe", "scan", "reverse", "mirror", "use138"}, w) &&
                        boolean(o, "update", w, &m_s.updateParams) &&
                        integer(o, "oe", w, 0, 1, &m_s.params.oeIndex) &&
                        integer(o, "scan", w, 0, kScanModeCount - 1, &scan) &&
                        boolean(o, "reverse", w, &m_s.params.dataReverse) &&
                        boolean(o, "mirror", w, &m_s.params.mirror) && boolean(o, "use138", w, &m_s.params.use138);
        m_s.params.scanValue = scanModeValue(scan);
        return ok;
    }

    bool speeds(const QJsonObject& o, const QString& w) {
        if (!keys(o, {"update", "levels"}, w) || !boolean(o, "update", w, &m_s.updateSpeeds)) return false;
        if (!o.contains(QStringLiteral("levels"))) return true;
        // toArray on a non-array gives an empty array, so the isArray test is what tells "not an
        // array" apart. Exactly five levels of 1 to 30 are needed and fill levels[0] to levels[4]
        // in order.
        const QJsonArray a = o.value(QStringLiteral("levels")).toArray();
        if (!o.value(QStringLiteral("levels")).isArray() || a.size() != 5) {
            return fail(QStringLiteral("%1.levels must be an array of five levels").arg(w));
        }
        for (int i = 0; i < 5; ++i) {
            if (!integer(a.at(i), QStringLiteral("%1.levels[%2]").arg(w).arg(i), 1, 30, &m_s.speeds.levels[std::size_t(i)])) {
                return false;
            }
        }
        return true;
    }

    bool brightness(const QJsonObject& o, const QString& w) {
        int mode = int(m_s.brightness.mode) - '1';
        const bool ok = keys(o, {"update", "mode", "level", "periods"}, w) &&
                        boolean(o, "update", w, &m_s.updateBrightness) &&
                        choice(o, "mode", w, {QStringLiteral("fixed"), QStringLiteral("auto"), QStringLiteral("period")}, &mode) &&
                        integer(o, "level", w, 1, 250, &m_s.brightness.level) &&
                        array(o, "periods", w, 4, [this](const QJsonValue& v, const QString& at, int i) {
                            // The reference selects period slot i, within the four that array
                            // allows. Only the keys present in the entry overwrite that slot.
                            ScheduleEntry& e = m_s.brightness.periods[std::size_t(i)];
                            if (!v.isObject()) return fail(at + QStringLiteral(" must be an object"));
                            const QJsonObject p = v.toObject();
                            return keys(p, {"enabled", "time", "level"}, at) && boolean(p, "enabled", at, &e.used) &&
                                   time(p, "time", at, &e.hour, &e.minute) && integer(p, "level", at, 1, 250, &e.level);
                        });
        m_s.brightness.mode = BrightnessSchedule::Mode(char('1' + mode));
        return ok;
    }

    bool power(const QJsonObject& o, const QString& w) {
        int mode = m_s.power.automatic ? 1 : 0;
        const bool ok = keys(o, {"update", "mode", "groups"}, w) && boolean(o, "update", w, &m_s.updatePower) &&
                        choice(o, "mode", w, {QStringLiteral("none"), QStringLiteral("auto")}, &mode) &&
                        array(o, "groups", w, 2, [this](const QJsonValue& v, const QString& at, int i) {
                            PowerSchedule::Group& g = m_s.power.groups[std::size_t(i)];
                            if (!v.isObject()) return fail(at + QStringLiteral(" must be an object"));
                            const QJsonObject p = v.toObject();
                            return keys(p, {"enabled", "on", "off"}, at) && boolean(p, "enabled", at, &g.enabled) &&
                                   time(p, "on", at, &g.onHour, &g.onMinute) && time(p, "off", at, &g.offHour, &g.offMinute);
                        });
        m_s.power.automatic = mode == 1;
        return ok;
    }

    bool clock(const QJsonObject& o, const QString& w) {
        TimeDisplaySettings& c = m_s.clock;
        // format is held as the character '1' or '2', and subtracting '0' turns it into the number
        // 1 or 2 that the JSON uses.
        int format = c.format - '0';
        const bool ok = keys(o, {"update", "show", "format", "entry", "exit", "border", "colour", "speed", "stay", "repeat"}, w) &&
                        boolean(o, "update", w, &m_s.updateClock) && boolean(o, "show", w, &c.shown) &&
                        integer(o, "format", w, 1, 2, &format) && code(o, "entry", w, m_lists.entries, &c.entry) &&
                        code(o, "exit", w, m_lists.exits, &c.exit) && code(o, "border", w, m_lists.borders, &c.border) &&
                        integer(o, "colour", w, 0, 2, &c.colorIndex) && integer(o, "speed", w, 1, 9, &c.speed) &&
                        integer(o, "stay", w, 0, 9, &c.stay) && integer(o, "repeat", w, 1, 9, &c.repeat);
        c.format = char('0' + format);
        return ok;
    }

    UdiskSettings& m_s;
    const UdiskChoiceLists& m_lists;
    QString m_error;
};

// Every argument, the time, the items and the settings file are checked before the store opens.
// The work then runs in this order: screen row, defaults, screen values, JSON choices, program
// selection, compiling, building the file, writing it, the ledger, and the summary.
int udisk(Context& ctx) {
    QStringList args = ctx.args;
    QString path;
    QString error;
    // takeOutput works on a copy of the arguments, and Options then parses that copy.
    if (!takeOutput(args, &path, &error)) {
        return usageError(error + QStringLiteral("; usage: udisk ") + kUdiskUsage);
    }
    Options o(args, {QStringLiteral("time"), QStringLiteral("items"), QStringLiteral("settings")}, {});
    qint64 screenId = 0;
    if (!o.ok() || o.positional().size() != 1 || !parseId(o.positional().first(), &screenId)) {
        return usageError((o.ok() ? QString() : o.error() + QStringLiteral("; ")) + QStringLiteral("usage: udisk ") +
                          kUdiskUsage);
    }
    // The moment defaults to the local time now. It goes into the file and also sets the time of
    // day given to applyScreenRow.
    QDateTime moment = QDateTime::currentDateTime();
    if (o.has(QStringLiteral("time"))) {
        const QString text = o.value(QStringLiteral("time"));
        // The form with milliseconds is tried first, then the form without. The year range of 2000
        // to 2255 is inclusive.
        moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!moment.isValid()) {
            moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        // The card's clock runs from 2000 to 2255; a time stamp outside it
        // (year 1, a negative year) is a mistake.
        if (!moment.isValid() || moment.date().year() < 2000 || moment.date().year() > 2255) {
            return usageError(
                QStringLiteral("--time takes a local time \"YYYY-MM-DD HH:MM:SS.zzz\" in the years 2000 to 2255"));
        }
    }
    QList<qint64> chosen;
    if (o.has(QStringLiteral("items"))) {
        // Each comma-separated part is trimmed before parseId. The order given here does not
        // matter, because the checked list below follows the program list.
        for (const QString& part : o.value(QStringLiteral("items")).split(QLatin1Char(','))) {
            qint64 id = 0;
            if (!parseId(part.trimmed(), &id)) {
                return usageError(QStringLiteral("--items takes program ids: ID,ID,..."));
            }
            chosen.append(id);
        }
    }
    QJsonObject settingsJson;
    if (o.has(QStringLiteral("settings"))) {
        const QString file = o.value(QStringLiteral("settings"));
        files::ReadFailure why = files::ReadFailure::None;
        // A settings file larger than kMaxSettingsFileSize, or one that cannot be read, is
        // reported through readFailureText.
        const std::optional<QByteArray> bytes = files::readFileBounded(file, kMaxSettingsFileSize, &why);
        if (!bytes) {
            err(files::readFailureText(file, why, kMaxSettingsFileSize));
            return kFailed;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
        // A syntax error reports Qt's description and the byte offset. Without --settings,
        // settingsJson stays an empty object, which the reader accepts without changes.
        if (parseError.error != QJsonParseError::NoError) {
            return usageError(QStringLiteral("settings: not a JSON object (%1 at offset %2)")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset));
        }
        if (!doc.isObject()) {
            return usageError(QStringLiteral("settings: not a JSON object {...} but an array or a single value"));
        }
        settingsJson = doc.object();
    }

    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    StderrReporter reporter;
    try {
        const std::optional<CardRow> row = screens::byId(*store, screenId);
        if (!row) {
            err(messages::noSuchScreen(screenId));
            return kFailed;
        }
        // The wizard as it stands after opening on the screen, then the
        // choices of --settings.
        const UdiskChoiceLists lists = UdiskChoiceLists::read(*store);
        // Each later step overrides the earlier one: the list defaults, then the screen's row at
        // the moment's time, then the JSON choices.
        UdiskSettings settings = udiskDefaultSettings(lists);
        applyScreenRow(settings, *row, moment.time());
        SettingsReader reader(settings, lists);
        if (!reader.read(settingsJson)) {
            return usageError(reader.error());
        }

        // The checked programs in the list's order (by number).
        QList<qint64> listed;
        for (const UdiskProgramEntry& e : udiskProgramEntries(*store, screenId, QString())) {
            listed.append(e.id);
        }
        // Every --items id must be one of this screen's listed programs. The first stranger ends
        // the command as a usage error.
        for (qint64 id : chosen) {
            if (!listed.contains(id)) {
                return usageError(QStringLiteral("program %1 is not a program of screen %2").arg(id).arg(screenId));
            }
        }
        QList<qint64> checked;
        for (qint64 id : listed) {
            // Without --items every listed program is checked. With it, the list order is kept and
            // an id repeated in --items still appears only once.
            if (!o.has(QStringLiteral("items")) || chosen.contains(id)) checked.append(id);
        }

        QByteArray stream;
        // compileCheckedItems calls this once per checked program with its send mode. Diagnostics
        // go to the stderr reporter, and the output is appended to stream.
        compileCheckedItems(stream, checked, [&](QByteArray& out, qint64 id, SendMode mode) {
            return compileForSending(out, *store, id, mode, reporter);
        });
        // A count below 1 means the checked programs produced no block, so no file is built.
        if (transferBlockCount(stream.size()) < 1) {
            err(QStringLiteral("nothing to write: no checked program gave a block"));
            return kFailed;
        }
        UdiskProblem problem;
        const std::optional<QByteArray> file =
            buildUdiskProgramFile(stream, udiskScreen(*row), settings, moment, &problem);
        if (!file) {
            err(udiskProblemText(problem));
            return kFailed;
        }
        if (!writeOutput(path, *file, &error)) {
            err(error);
            return kFailed;
        }
        // The card may take this file at its next power-up: what it holds is
        // no longer what the ledger says.
        ledger::markUnknown(*store, screenId);
        const int records = transferBlockCount(stream.size());
        // The summary record holds the block count, the record size for this screen, and the
        // file's size in bytes.
        const QString summary = record({QString::number(records), QString::number(udiskRecordSize(udiskScreen(*row))),
                                        QString::number(file->size())});
        // With the file on standard output, the summary goes beside it.
        if (isStandardOutput(path)) {
            err(summary);
        } else {
            out(summary);
        }
        return kOk;
    } catch (const StoreError& e) {
        // Here a store error is printed through storeErrorText and returns kFailed, instead of
        // going through storeFailed.
        err(storeErrorText(e));
        return kFailed;
    }
}

const Registrar udiskCommand({QStringLiteral("udisk"), kUdiskUsage, udisk});

}  // namespace
}  // namespace lumivex::cli
