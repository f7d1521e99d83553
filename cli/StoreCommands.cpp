// Store commands: the data folder, screens and programs.

#include "cli/Cli.h"
#include "store/delivered/Delivered.h"
#include "store/Messages.h"
#include "store/Tables.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace lumivex::cli {
namespace {

int init(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("init takes no arguments"));
    }
    if (deliveredStorePresent(ctx.dataFolder)) {
        err(QStringLiteral("A store already exists in %1").arg(QDir::toNativeSeparators(ctx.dataFolder)));
        return kFailed;
    }
    if (!QDir().mkpath(ctx.dataFolder)) {
        err(QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(ctx.dataFolder)));
        return kFailed;
    }
    QString error;
    if (!installDeliveredFiles(ctx.dataFolder, &error)) {
        err(error);
        return kFailed;
    }
    AppSettings settings = ctx.settings();
    settings.writeDefaults();
    QDir().mkpath(settings.tmpFolder());
    QDir().mkpath(settings.tempFolder());
    out(QDir::toNativeSeparators(ctx.dataFolder));
    return kOk;
}

int listScreens(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("screens takes no arguments"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        auto rows = screens::all(*store);
        std::sort(rows.begin(), rows.end(), [](const CardRow& a, const CardRow& b) { return a.id < b.id; });
        for (const CardRow& r : rows) {
            out(record({QString::number(r.id), r.card, QString::number(r.width), QString::number(r.height),
                        QString::number(r.color)}));
        }
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    return kOk;
}

int listPrograms(Context& ctx) {
    qint64 cardId = 0;
    if (ctx.args.size() != 1 || !parseId(ctx.args[0], &cardId)) {
        return usageError(QStringLiteral("usage: programs SCREEN_ID"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (!screens::byId(*store, cardId)) {
            err(QStringLiteral("No screen has the id %1").arg(cardId));
            return kFailed;
        }
        for (const ItemRow& r : items::forScreen(*store, cardId)) {
            out(record({QString::number(r.id), QString::number(r.item), QString::number(r.frame),
                        QString::number(r.type), QString::number(r.filetype), r.name}));
        }
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    return kOk;
}

int addScreen(Context& ctx) {
    Options o(ctx.args, {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("color"),
                         QStringLiteral("oe")},
              {});
    CardRow row;
    int color = 0;
    int oe = 0;
    if (!o.ok() || !o.integer(QStringLiteral("width"), 32, 1536, &row.width) ||
        !o.integer(QStringLiteral("height"), 16, 128, &row.height) ||
        !o.integer(QStringLiteral("color"), 0, 1, &color) || !o.integer(QStringLiteral("oe"), 0, 1, &oe)) {
        return usageError(o.error());
    }
    if (o.positional().size() != 1 || o.positional()[0].trimmed().isEmpty()) {
        return usageError(QStringLiteral("usage: add-screen NAME [--width W] [--height H] [--color 0|1] [--oe 0|1]"));
    }
    row.card = o.positional()[0];
    row.color = color;
    row.oe = oe;
    row.use138 = true;
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (screens::findByName(*store, row.card)) {
            err(messages::screenExists(row.card));
            return kFailed;
        }
        screens::insert(*store, row);
        out(QString::number(screens::idByName(*store, row.card)));
    } catch (const StoreError& e) {
        err(messages::addFailed());
        err(e.text());
        return kFailed;
    }
    return kOk;
}

int removeScreen(Context& ctx) {
    qint64 id = 0;
    if (ctx.args.size() != 1 || !parseId(ctx.args[0], &id)) {
        return usageError(QStringLiteral("usage: remove-screen ID"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        if (screens::count(*store) <= 1) {
            err(messages::keepOneScreen());
            return kFailed;
        }
        if (!screens::byId(*store, id)) {
            err(QStringLiteral("No screen has the id %1").arg(id));
            return kFailed;
        }
        screens::remove(*store, id);
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    return kOk;
}

int compact(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("compact takes no arguments"));
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    try {
        store->compact();
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    return kOk;
}

int setAdminPassword(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("set-admin-password reads the password from stdin"));
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        err(QStringLiteral("No password on standard input"));
        return kFailed;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const QString password = QString::fromUtf8(line.c_str());
    if (password.isEmpty()) {
        err(QStringLiteral("The password must not be empty"));
        return kFailed;
    }
    ctx.settings().setAdminPassword(password);
    return kOk;
}

const Registrar r1({QStringLiteral("init"), QString(), init});
const Registrar r2({QStringLiteral("screens"), QString(), listScreens});
const Registrar r3({QStringLiteral("programs"), QStringLiteral("SCREEN_ID"), listPrograms});
const Registrar r4({QStringLiteral("add-screen"),
                    QStringLiteral("NAME [--width W] [--height H] [--color 0|1] [--oe 0|1]"), addScreen});
const Registrar r5({QStringLiteral("remove-screen"), QStringLiteral("ID"), removeScreen});
const Registrar r6({QStringLiteral("compact"), QString(), compact});
const Registrar r7({QStringLiteral("set-admin-password"), QStringLiteral("(password on stdin)"), setAdminPassword});

}  // namespace
}  // namespace lumivex::cli
