// Transfer commands: send programs to a card on a serial device, and find
// a card on the installed ports.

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
        return usageError(QStringLiteral("usage: send ITEM_ID... --port DEV [--baud N] [--all]"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }

    CardLink link;
    link.setPortNames(PortNames::fromSettings(ctx.settings()));
    QString error;
    if (!link.openDevice(port, baud, &error)) {
        err(QStringLiteral("cannot open %1: %2").arg(port, error));
        return kFailed;
    }
    StderrReporter reporter;
    bool compileFailed = false;
    const ProgramSender::Compiler compile = [&](QByteArray& stream, qint64 id, int) {
        try {
            return CompileForSending(stream, *store, id, kCallerSendAll, reporter);
        } catch (const StoreError& e) {
            err(e.text());
            compileFailed = true;
            return 0;
        }
    };

    ProgramSender sender(link);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&sender, &ProgramSender::started, [](int, int blocks) {
        err(QStringLiteral("sending %1 block(s)").arg(blocks));
    });
    QObject::connect(&sender, &ProgramSender::progressChanged, [](int done, int count) {
        err(QStringLiteral("block %1/%2 acknowledged").arg(done).arg(count));
    });
    QObject::connect(&sender, &ProgramSender::finished, [&](bool transferOk, int) {
        ok = transferOk;
        loop.quit();
    });

    if (o.has(QStringLiteral("all"))) {
        sender.sendAll(ids, compile);
    } else {
        QByteArray stream;
        for (qint64 id : ids) {
            compile(stream, id, kCallerSendAll);
        }
        if (stream.isEmpty()) {
            err(QStringLiteral("nothing was compiled"));
            return kFailed;
        }
        sender.sendStream(stream, kTransferOne, ids.first());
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
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("detect takes no arguments"));
    }
    CardLink link;
    link.setPortNames(PortNames::fromSettings(ctx.settings()));
    PortDetector detector(link, link.portNames().installedPortNames());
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

const Registrar r1({QStringLiteral("send"), QStringLiteral("ITEM_ID... --port DEV [--baud N] [--all]"), send});
const Registrar r2({QStringLiteral("detect"), QString(), detect});

}  // namespace
}  // namespace lumivex::cli
