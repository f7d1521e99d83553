// Transfer commands: send programs to a card on a serial port or a serial
// device server (tcp://HOST:PORT), and find a card on the installed ports.

#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "content/Compilers.h"
#include "link/PortDetector.h"
#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"
#include "link/Transfer.h"

#include <QEventLoop>
#include <QTimer>

namespace lumivex::cli {
namespace {

int send(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("port"), QStringLiteral("baud")}, {QStringLiteral("all")});
    int baud = 115200;
    if (!o.ok() || !o.integer(QStringLiteral("baud"), 50, 4000000, &baud)) {
        return usageError(o.error());
    }
    const QString port = o.value(QStringLiteral("port"));
    QList<qint64> ids;
    for (const QString& a : o.positional()) {
        qint64 id = 0;
        if (!parseId(a, &id)) {
            return usageError(QStringLiteral("not a program id: %1").arg(a));
        }
        ids.append(id);
    }
    if (ids.isEmpty() || port.isEmpty()) {
        return usageError(QStringLiteral("usage: send ITEM_ID... --port PORT [--baud N] [--all]"));
    }
    QString endpointError;
    if (looksLikeTcpEndpoint(port) && !parseEndpoint(port, &endpointError)) {
        return usageError(endpointError);
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }

    CardLink link;
    link.setPortNames(PortNames::withInstalledPorts(ctx.settings().portMap()));
    QString error;
    if (!link.openEndpoint(port, baud, &error)) {
        err(QStringLiteral("cannot open %1: %2").arg(port, error));
        return kFailed;
    }
    QObject::connect(&link, &CardLink::connectionLost,
                     [](const QString& reason) { err(QStringLiteral("connection lost: %1").arg(reason)); });
    StderrReporter reporter;
    bool compileFailed = false;
    const ProgramSender::Compiler compile = [&](QByteArray& stream, qint64 id, SendMode) {
        try {
            return CompileForSending(stream, *store, id, SendMode::All, reporter);
        } catch (const StoreError& e) {
            err(e.text());
            compileFailed = true;
            return 0;
        }
    };

    ProgramSender sender(link);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&sender, &ProgramSender::started, [](SendMode, int blocks) {
        err(QStringLiteral("sending %1 block(s)").arg(blocks));
    });
    QObject::connect(&sender, &ProgramSender::progressChanged, [](int done, int count) {
        err(QStringLiteral("block %1/%2 acknowledged").arg(done).arg(count));
    });
    QObject::connect(&sender, &ProgramSender::finished, [&](bool transferOk, SendMode) {
        ok = transferOk;
        loop.quit();
    });

    if (o.has(QStringLiteral("all"))) {
        sender.sendAll(ids, compile);
    } else {
        QByteArray stream;
        for (qint64 id : ids) {
            compile(stream, id, SendMode::All);
        }
        if (stream.isEmpty()) {
            err(QStringLiteral("nothing was compiled"));
            return kFailed;
        }
        sender.sendStream(stream, SendMode::One, ids.first());
    }
    loop.exec();
    link.flush(2000);
    link.refreshStatus();
    err(QStringLiteral("ok: %1").arg(link.okCount()));
    if (!ok || compileFailed) {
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
    CardLink link;
    link.setPortNames(PortNames::withInstalledPorts(ctx.settings().portMap()));
    QStringList ports = link.portNames().installedPortNames();
    if (o.has(QStringLiteral("port"))) {
        // One port only: a configured number, or a device or tcp:// endpoint
        // that gets a number of its own for the search.
        const QString port = o.value(QStringLiteral("port"));
        QString error;
        const std::optional<Endpoint> endpoint = link.portNames().resolve(port, &error);
        if (!endpoint) {
            return usageError(error);
        }
        int com = link.portNames().comFor(endpoint->text());
        if (com == 0) {
            com = link.portNames().map().isEmpty() ? 1 : link.portNames().map().lastKey() + 1;
            link.portNames().bind(com, endpoint->text());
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
        err(QStringLiteral("没有检测到控制卡"));
        return kFailed;
    }
    out(record({foundPort, QString::number(foundBaud)}));
    return kOk;
}

const Registrar r1({QStringLiteral("send"), QStringLiteral("ITEM_ID... --port PORT [--baud N] [--all]"), send});
const Registrar r2({QStringLiteral("detect"), QStringLiteral("[--port PORT]"), detect});

}  // namespace
}  // namespace lumivex::cli
