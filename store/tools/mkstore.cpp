// Builds the delivered store file from the versioned SQL sources, and the
// black background picture that the preview uses.
//
//   lumivex-mkstore OUT_DIR PASSWORD FILE.sql...

#include "store/Store.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: lumivex-mkstore OUT_DIR PASSWORD FILE.sql...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString password = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir + QStringLiteral("/images"));

    const QString storePath = outDir + QStringLiteral("/set.qxd");
    // A name of this run's own: should two builds of the store overlap, each
    // writes its own file and the last rename wins with a whole store.
    const QString partial = storePath + QStringLiteral(".part.") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(partial);
    try {
        auto store = lumivex::Store::create(partial, password);
        lumivex::Store::Transaction tx(*store);
        for (int i = 3; i < argc; ++i) {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "lumivex-mkstore: cannot read %s\n", argv[i]);
                return 1;
            }
            store->execScript(QString::fromUtf8(f.readAll()));
        }
        tx.commit();
        // The delivered store is born at the latest version.
        store->upgrade();
        store->compact();
    } catch (const lumivex::StoreError& e) {
        std::fprintf(stderr, "lumivex-mkstore: %s\n", e.what());
        QFile::remove(partial);
        return 1;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(storePath).constData()) != 0) {
        QFile::remove(partial);
        std::fprintf(stderr, "lumivex-mkstore: cannot write %s\n", qPrintable(storePath));
        return 1;
    }

    QImage black(256, 128, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString picture = outDir + QStringLiteral("/images/black.jpg");
    const QString picturePartial = picture + QStringLiteral(".part.") + QString::number(QCoreApplication::applicationPid());
    if (!black.save(picturePartial, "JPEG", 95) ||
        std::rename(QFile::encodeName(picturePartial).constData(), QFile::encodeName(picture).constData()) != 0) {
        QFile::remove(picturePartial);
        std::fprintf(stderr, "lumivex-mkstore: cannot write the background picture\n");
        return 1;
    }
    return 0;
}
