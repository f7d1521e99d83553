// Transfer commands: send programs to a card on a serial port or a serial
// device server (tcp://HOST:PORT), and find a card on the installed ports.

#include "cli/Cli.h"
#include "cli/Interrupt.h"
#include "cli/StderrReporter.h"
#include "control/SignSession.h"
#include "content/Compilers.h"
#include "link/PortDetector.h"
#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"
#include "words/EndpointTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/LinkTexts.h"
#include "words/StoreTexts.h"

#include <QEventLoop>
#include <QTimer>

namespace lumivex::cli {
namespace {

using messages::pick;

int send(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port"), QStringLiteral("baud")}, {QStringLiteral("all")});
    std::optional<Endpoint> port;
    int baud = 0;
    if (!linkOptions(o, &port, &baud)) {
        return kUsage;
    }
    QList<qint64> ids;
    for (const QString& a : o.positional()) {
        qint64 id = 0;
        if (!parseId(a, &id)) {
            return usageError(QStringLiteral("not a program id: %1").arg(a));
        }
        ids.append(id);
    }
    if (ids.isEmpty() || !port) {
        return usageError(QStringLiteral("usage: send ITEM_ID... --port PORT [--baud N] [--all]"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }

    SignSession session;
    CardLink& link = session.link();
    if (!openLink(ctx, link, *port, baud)) {
        return kFailed;
    }
    StderrReporter reporter;
    // Every requested program must be sent whole: one that is missing, gives
    // no blocks (an image program) or is cut short fails the command.
    bool compileFailed = false;
    const SignSession::Compiler compile = [&](QByteArray& stream, qint64 id, SendMode) {
        reporter.programId = id;
        reporter.failed = false;
        try {
            if (!items::byId(*store, id)) {
                err(messages::noSuchProgram(id));
                compileFailed = true;
                return 0;
            }
            const int blocks = compileForSending(stream, *store, id, SendMode::All, reporter);
            if (blocks == 0 && !reporter.failed) {
                err(reporter.prefixed(pick(QStringLiteral("不是文本或超文本节目,没有发送"),
                                           QStringLiteral("不是文字或超文字節目,沒有傳送"),
                                           QStringLiteral("not a text or rich-text program; it was not sent."))));
            }
            compileFailed = compileFailed || reporter.failed || blocks == 0;
            return blocks;
        } catch (const StoreError& e) {
            err(storeErrorText(e));
            compileFailed = true;
            return 0;
        }
    };

    QObject::connect(&session, &SignSession::sendStarted, [](SendMode, int blocks) {
        err(pick(QStringLiteral("发送 %1 个节目块"), QStringLiteral("傳送 %1 個節目塊"), QStringLiteral("sending %1 block(s)"))
                .arg(blocks));
    });
    QObject::connect(&session, &SignSession::sendProgress, [](int done, int count) {
        err(pick(QStringLiteral("第 %1/%2 块已确认"), QStringLiteral("第 %1/%2 塊已確認"),
                 QStringLiteral("block %1/%2 acknowledged"))
                .arg(done)
                .arg(count));
    });
    // Ctrl-C or SIGTERM: the transfer stops, a send-all switches the screen
    // back on, and the command fails.
    InterruptWatch interrupt;
    bool interrupted = false;
    QObject::connect(&interrupt, &InterruptWatch::interrupted, [&] {
        interrupted = true;
        session.stop();
    });

    // Without --all the programs go as one stream of blocks.
    const SendMode mode = o.has(QStringLiteral("all")) ? SendMode::All : SendMode::One;
    const SendResult result = session.sendProgramsAndWait(ids, mode, compile);
    if (result.admission == SendResult::Admission::NothingToSend) {
        return nothingCompiled();
    }
    // The screen-on of a send-all must reach the card before the link
    // closes: its answer is awaited (a stopped one was awaited by stop()).
    bool screenOn = true;
    if (o.has(QStringLiteral("all"))) {
        screenOn = session.awaitScreenOn(2000);
        if (!screenOn) {
            err(pick(QStringLiteral("控制卡在 2 秒内没有回应开屏命令"), QStringLiteral("控制卡在 2 秒內沒有回應開屏命令"),
                     QStringLiteral("The card did not answer the screen-on command within 2 s.")));
        }
    }
    link.flush(2000);
    link.refreshStatus();
    // A failed transfer says why, not only the counters.
    if (result.failure.failed()) {
        err(transferFailureText(result.failure, messages::language()));
    }
    err(QStringLiteral("ok: %1").arg(link.okCount()));
    if (!result.ok || compileFailed || interrupted || !screenOn) {
        err(QStringLiteral("lose: %1").arg(link.loseCount()));
        return kFailed;
    }
    return kOk;
}

int detect(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port")}, {});
    if (!o.ok()) {
        return usageError(o.error());
    }
    if (!o.positional().isEmpty()) {
        return usageError(QStringLiteral("usage: detect [--port PORT]"));
    }
    ctx.adoptStoreLanguage();
    CardLink link;
    link.setPortNames(PortNames::withInstalledPorts(ctx.settings().portMap()));
    QStringList ports = link.portNames().installedPortNames();
    if (o.has(QStringLiteral("port"))) {
        // One port only: a configured number, or a device or tcp:// endpoint
        // that gets a number of its own for the search.
        EndpointRefusal error;
        const std::optional<Endpoint> endpoint = link.portNames().resolve(o.value(QStringLiteral("port")), &error);
        if (!endpoint) {
            return usageError(endpointRefusalText(error));
        }
        int com = link.portNames().comFor(*endpoint);
        if (com == 0) {
            const QMap<int, QString> numbers = link.portNames().map();
            com = numbers.isEmpty() ? 1 : numbers.lastKey() + 1;
            link.portNames().bind(com, *endpoint);
        }
        ports = QStringList{link.portNames().displayName(com)};
    }
    PortDetector detector(link, ports);
    QEventLoop loop;
    QString foundPort;
    int foundBaud = 0;
    QObject::connect(&detector, &PortDetector::found, [&](const QString& name, int, int baud) {
        foundPort = name;
        foundBaud = baud;
    });
    QObject::connect(&detector, &QThread::finished, &loop, &QEventLoop::quit);
    detector.start();
    loop.exec();
    if (foundPort.isEmpty()) {
        err(pick(QStringLiteral("没有检测到控制卡"), QStringLiteral("沒有檢測到控制卡"), QStringLiteral("No card was found.")));
        return kFailed;
    }
    out(record({foundPort, QString::number(foundBaud)}));
    return kOk;
}

const Registrar r1({QStringLiteral("send"), QStringLiteral("ITEM_ID... --port PORT [--baud N] [--all]"), send});
const Registrar r2({QStringLiteral("detect"), QStringLiteral("[--port PORT]"), detect, false});

}  // namespace
}  // namespace lumivex::cli
