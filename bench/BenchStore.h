#pragma once

// A store for benchmarks: the schema in a temporary folder with one screen.

#include "store/Store.h"
#include "store/Tables.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lumivex::bench {

// Opens a new store in `dir` with one screen named "bench" of this size;
// its id in `screenId`.
inline std::unique_ptr<Store> benchStore(const QTemporaryDir& dir, int width, int height, qint64* screenId) {
    auto store = Store::create(dir.filePath(QStringLiteral("bench.qxd")), QStringLiteral("bench"));
    QFile schema(QStringLiteral(LUMIVEX_SCHEMA_SQL));
    schema.open(QIODevice::ReadOnly);
    store->execScript(QString::fromUtf8(schema.readAll()));
    CardRow card;
    card.card = QStringLiteral("bench");
    card.width = width;
    card.height = height;
    screens::insert(*store, card);
    *screenId = screens::idByName(*store, card.card);
    return store;
}

}  // namespace lumivex::bench
