// Many screens: each screen's own link (set-link, links), the ledger of what
// its card acknowledged (ledger) and sending to many screens at once
// (send-screens), in full or only what changed.

#include "cli/Cli.h"
#include "cli/Interrupt.h"
#include "cli/StderrReporter.h"
#include "fleet/ScreenJobs.h"
#include "fleet/ScreenLinks.h"
#include "fleet/ScreensSender.h"
#include "link/PortNames.h"
#include "words/FleetTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace lumivex::cli {
namespace {

using messages::pick;

int setLink(Context& ctx) {
    // none is a flag; with it the screen id is the only positional, otherwise the port follows it.
    Options o(ctx.args, {QStringLiteral("baud")}, {QStringLiteral("none")});
    const QString usage = QStringLiteral("set-link SCREEN_ID PORT [--baud N] | set-link SCREEN_ID --none");
    const bool none = o.has(QStringLiteral("none"));
    qint64 screen = 0;
    if (!screenArguments(o, none ? 1 : 2, usage, &screen)) {
        return kUsage;
    }
    // --none removes the link, so a baud rate given with it is a usage error.
    if (none && o.has(QStringLiteral("baud"))) {
        return usageError(QStringLiteral("usage: ") + usage);
    }
    // Starts at 115200; a given --baud must lie in 1..4000000.
    int baud = 115200;
    if (!o.integer(QStringLiteral("baud"), 1, 4000000, &baud)) {
        return usageError(o.error());
    }
    LinkAddressRefusal refusal;
    const QString port = none ? QString() : o.positional()[1];
    // A bad address is refused now, not at the first send (in English, as
    // every usage error).
    if (!none && !checkLinkAddress(port, baud, &refusal)) {
        return usageError(linkAddressRefusalText(refusal));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, screen)) {
            return kFailed;
        }
        // With --none the screen's link is cleared (nullopt); otherwise it becomes the given port
        // and baud.
        changeScreenLink(*store, screen, none ? std::nullopt : std::optional<ScreenLink>(ScreenLink{screen, port, baud}));
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

int links(Context& ctx) {
    Options o(ctx.args, {}, {});
    // links takes no options and no positionals.
    if (!o.ok() || !o.positional().isEmpty()) {
        return usageError(o.ok() ? QStringLiteral("usage: links") : o.error());
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        for (const ScreenLink& l : screenLinks::all(*store)) {
            // One record per stored link: screen id, port, baud.
            out(record({QString::number(l.screen), l.port, QString::number(l.baud)}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

int showLedger(Context& ctx) {
    Options o(ctx.args, {}, {});
    qint64 screen = 0;
    if (!screenArguments(o, 1, QStringLiteral("ledger SCREEN_ID"), &screen)) {
        return kUsage;
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screenExists(*store, screen)) {
            return kFailed;
        }
        // An unknown ledger prints "unknown" and still succeeds; a known but empty ledger prints
        // nothing.
        if (!ledger::known(*store, screen)) {
            out(QStringLiteral("unknown"));
            return kOk;
        }
        for (const LedgerEntry& e : ledger::entries(*store, screen)) {
            // Each entry gives its number, its hash and its acked text.
            out(record({QString::number(e.number), e.hash, e.acked}));
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// A JSON string (or null for an empty text), as the JSON line writes it.
QString jsonText(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("null");
    }
    // Serializing a one-element array lets QJsonDocument do the escaping; dropping the first and
    // last byte strips the brackets and keeps the quotes, so a"b gives ["a\"b"] and "a\"b" is
    // returned.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Builds one JSON object per screen by hand; texts pass through jsonText, so an empty port or an
// empty failure text becomes null, and seconds has two decimals, e.g. 1.5 gives 1.50.
QString jsonLine(const ScreenResult& r) {
    return QStringLiteral("{\"screen\":%1,\"port\":%2,\"programs\":%3,\"blocks\":%4,\"acknowledged\":%5,"
                          "\"deleted\":%6,\"failed\":%7,\"error\":%8,\"seconds\":%9}")
        .arg(r.screen)
        .arg(jsonText(r.port))
        .arg(r.programs)
        .arg(r.blocks)
        .arg(r.acknowledged)
        .arg(r.deleted)
        .arg(r.failed)
        .arg(jsonText(screenSendFailureText(r.failure)))
        .arg(QString::number(r.seconds, 'f', 2));
}

// Summary in the language pick chooses; the failure text follows "; " only when there is one.
QString summary(const ScreenResult& r) {
    const QString head = pick(QStringLiteral("屏 %1 (%2): "), QStringLiteral("屏 %1 (%2): "),
                              QStringLiteral("screen %1 (%2): "))
                             .arg(r.screen)
                             .arg(r.port);
    const QString counts = pick(QStringLiteral("%1/%2 块已确认, 删除 %3 个, %4 s"),
                                QStringLiteral("%1/%2 塊已確認, 刪除 %3 個, %4 s"),
                                QStringLiteral("%1/%2 blocks acknowledged, %3 deleted, %4 s"))
                               .arg(r.acknowledged)
                               .arg(r.blocks)
                               .arg(r.deleted)
                               .arg(QString::number(r.seconds, 'f', 2));
    const QString error = screenSendFailureText(r.failure);
    return head + counts + (error.isEmpty() ? QString() : QStringLiteral("; ") + error);
}

// "COM3", as the operator writes a COM number.
bool isComName(const QString& port) {
    // Trimmed and case-insensitive: " com12" matches, "COM" and "/dev/ttyS0" do not.
    static const QRegularExpression com(QStringLiteral("^COM[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return com.match(port.trimmed()).hasMatch();
}

int sendScreens(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port"), QStringLiteral("baud")},
              {QStringLiteral("changed"), QStringLiteral("json")});
    const QString usage = QStringLiteral("usage: send-screens SCREEN_ID... [--changed] [--json] [--port PORT] [--baud N]");
    std::optional<Endpoint> fallbackEndpoint;
    int fallbackBaud = 115200;
    // --port and --baud give the fallback for screens that have no link of their own.
    if (!linkOptions(o, &fallbackEndpoint, &fallbackBaud)) {
        return kUsage;
    }
    const QString fallbackPort = fallbackEndpoint ? fallbackEndpoint->text() : QString();
    QList<qint64> ids;
    QSet<qint64> seen;
    // Every positional must be an id and appear once; their order is kept for the jobs.
    for (const QString& a : o.positional()) {
        qint64 id = 0;
        if (!parseId(a, &id)) {
            return usageError(QStringLiteral("not a screen id: %1").arg(a));
        }
        if (seen.contains(id)) {
            return usageError(QStringLiteral("screen %1 is given twice").arg(id));
        }
        seen.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty()) {
        return usageError(usage);
    }
    LinkAddressRefusal refusal;
    // The fallback address is checked once, before the store is opened.
    if (!fallbackPort.isEmpty() && !checkLinkAddress(fallbackPort, fallbackBaud, &refusal)) {
        return usageError(linkAddressRefusalText(refusal));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    const bool changed = o.has(QStringLiteral("changed"));
    const bool json = o.has(QStringLiteral("json"));
    QList<ScreenJob> jobs;
    bool compileFailed = false;
    try {
        // All screens are prepared before anything is sent, so a missing screen, or one with
        // neither its own link nor --port, ends the command with nothing sent.
        for (qint64 id : ids) {
            if (!screenExists(*store, id)) {
                return kFailed;
            }
            const ScreenTarget target = targetOf(*store, id, fallbackPort, fallbackBaud);
            if (target.port.isEmpty()) {
                return usageError(QStringLiteral("screen %1 has no link of its own: give --port PORT").arg(id));
            }
            StderrReporter reporter;
            const PreparedScreen prepared = prepareScreen(*store, target, changed, reporter);
            // A compile problem stops neither preparing nor sending; it only makes the final
            // status fail.
            compileFailed = compileFailed || reporter.failed;
            // With --changed an unknown ledger means a full send, and the operator is told so.
            if (changed && !prepared.ledgerKnown) {
                err(pick(QStringLiteral("屏 %1: 不知道控制卡上有什么, 全部发送"),
                         QStringLiteral("屏 %1: 不知道控制卡上有什麼, 全部傳送"),
                         QStringLiteral("screen %1: what its card holds is unknown; everything is sent"))
                        .arg(id));
            }
            jobs.append(prepared.job);
        }
    } catch (const StoreError& e) {
        return storeFailed(e);
    }

    // The machine's serial devices are looked up (a walk through the
    // device tree that costs more than the rest of a changed send) only
    // when a screen's port is a COM number that the settings do not map.
    bool comNumbers = false;
    for (const ScreenJob& job : jobs) {
        comNumbers = comNumbers || isComName(job.port);
    }
    // Only COM names bring in the installed ports; otherwise the settings' port map is used with
    // an empty list of installed ports.
    ScreensSender sender(*store, comNumbers ? PortNames::withInstalledPorts(ctx.settings().portMap())
                                            : PortNames(ctx.settings().portMap(), {}));
    // A screen's link that the service or the window holds is refused.
    sender.setDataFolder(ctx.settings().dataFolder());
    QEventLoop loop;
    bool allOk = false;
    // Progress and per-screen summaries go to stderr; with --json standard output carries one JSON
    // line per finished screen.
    QObject::connect(&sender, &ScreensSender::screenStarted, [](qint64 screen, const QString& port) {
        err(pick(QStringLiteral("屏 %1: 发送到 %2"), QStringLiteral("屏 %1: 傳送到 %2"),
                 QStringLiteral("screen %1: sending to %2"))
                .arg(screen)
                .arg(port));
    });
    QObject::connect(&sender, &ScreensSender::screenProgress, [](qint64 screen, int done, int count) {
        err(pick(QStringLiteral("屏 %1: 第 %2/%3 块已确认"), QStringLiteral("屏 %1: 第 %2/%3 塊已確認"),
                 QStringLiteral("screen %1: block %2/%3 acknowledged"))
                .arg(screen)
                .arg(done)
                .arg(count));
    });
    QObject::connect(&sender, &ScreensSender::screenFinished, [json](const ScreenResult& r) {
        err(summary(r));
        if (json) {
            out(jsonLine(r));
        }
    });
    // finished carries the overall result and ends the wait.
    QObject::connect(&sender, &ScreensSender::finished, [&](bool ok) {
        allOk = ok;
        loop.quit();
    });
    // Ctrl-C or SIGTERM: every screen stops and the ones switched off are
    // switched on again before the command ends.
    InterruptWatch interrupt;
    bool interrupted = false;
    QObject::connect(&interrupt, &InterruptWatch::interrupted, [&] {
        interrupted = true;
        sender.stop();
        loop.quit();
    });
    sender.start(jobs);
    // The loop is entered only while the sender runs, so a sender that already ended inside start
    // does not leave exec waiting for a signal that has passed.
    if (sender.running()) {
        loop.exec();
    }
    // Success needs the sender's own result, no compile failure and no interruption.
    return allOk && !compileFailed && !interrupted ? kOk : kFailed;
}

// Registered like the content commands, with name, usage text and handler.
const Registrar r1({QStringLiteral("set-link"), QStringLiteral("SCREEN_ID PORT [--baud N] | SCREEN_ID --none"), setLink});
const Registrar r2({QStringLiteral("links"), QString(), links});
const Registrar r3({QStringLiteral("ledger"), QStringLiteral("SCREEN_ID"), showLedger});
const Registrar r4({QStringLiteral("send-screens"),
                    QStringLiteral("SCREEN_ID... [--changed] [--json] [--port PORT] [--baud N]"), sendScreens});

}  // namespace
}  // namespace lumivex::cli
