#include "media/PreviewPages.h"

#include "content/BitmapPages.h"
#include "content/DocumentFormat.h"
#include "content/Fields.h"
#include "content/PageRenderer.h"
#include "store/FileIo.h"
#include "domain/ProgramKind.h"
#include "store/Tables.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace lumivex {

namespace {

QString cannotWrite(const QString& path) {
    return QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
}

bool writePage(const QImage& page, const QString& path) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    return page.save(&buffer, "BMP") && files::writeFileSafely(path, bmp);
}

QString pageFileName(qint64 itemId, int page) { return QStringLiteral("%1_%2.BMP").arg(itemId).arg(page); }

// Draws the pages of a text program's layout one by one onto a black
// screen-sized picture and writes them as files numbered from 1.
bool writeTextPages(PageRenderer& r, const QString& folder, qint64 itemId, QStringList* files,
                    CompileReporter& reporter) {
    QImage page(r.pageWidth(), r.pageHeight(), QImage::Format_RGB32);
    for (int p = 0; p < r.pageCount(); ++p) {
        page.fill(Qt::black);
        {
            QPainter painter(&page);
            r.drawPage(painter, p, QPoint(0, 0), r.contentHeight(p));
        }
        const QString file = QDir(folder).filePath(pageFileName(itemId, 1 + p));
        if (!writePage(page, file)) {
            reporter.message(cannotWrite(file));
            return false;
        }
        files->append(file);
    }
    return true;
}

// The pages of a rich-text program exactly as they are compiled: pages
// numbered from 1, or the slices of single-line mode from 0.
bool writeBitmapPages(const ItemRow& row, int width, int height, const QString& folder, QStringList* files,
                      CompileReporter& reporter) {
    BitmapPages pages;
    const PageLayout layout{QMargins(row.marginLeft, row.marginTop, row.marginRight, row.marginBottom), width,
                            height, row.valign, row.singleLine};
    if (!pages.layout(row.content, layout, reporter)) {
        return false;
    }
    const int first = row.singleLine ? 0 : 1;
    QImage page(width, height, QImage::Format_RGB32);
    for (int p = 0; p < pages.count(); ++p) {
        pages.draw(p, page);
        const QString file = QDir(folder).filePath(pageFileName(row.id, first + p));
        if (!writePage(page, file)) {
            reporter.message(cannotWrite(file));
            return false;
        }
        files->append(file);
    }
    return true;
}

void removeOldPages(const QString& folder, qint64 itemId) {
    QDir dir(folder);
    const QStringList old = dir.entryList({QStringLiteral("%1_*.BMP").arg(itemId)}, QDir::Files);
    for (const QString& name : old) {
        dir.remove(name);
    }
}

bool isInside(const QString& path, const QString& folder) {
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

}  // namespace

QString previewFolder(const QString& tmpFolder, qint64 itemId) { return QDir(tmpFolder).filePath(QString::number(itemId)); }

QString previewPageFile(const QString& tmpFolder, qint64 itemId, int page) {
    return QDir(previewFolder(tmpFolder, itemId)).filePath(pageFileName(itemId, page));
}

std::optional<PreviewPageList> renderPreviewPages(Store& store, qint64 itemId, const QString& tmpFolder,
                                                  CompileReporter& reporter, const Clock& clock) {
    const std::optional<ItemRow> row = items::byId(store, itemId);
    if (!row) {
        reporter.message(compile_messages::noSuchProgram());
        return std::nullopt;
    }
    const std::optional<ScreenGeometry> screen = screens::geometry(store, row->card);
    if (!screen) {
        reporter.message(compile_messages::screenMissing());
        return std::nullopt;
    }
    const int W = screen->width;
    const int H = screen->height;
    if (W <= 0 || H <= 0) {
        reporter.message(compile_messages::screenWidthNotPacked(W, H));
        return std::nullopt;
    }
    if (!isPreviewedType(row->type)) {
        return std::nullopt;
    }
    const bool rich = programKindOfType(row->type) == ProgramKind::RichText;
    const QString folder = previewFolder(tmpFolder, itemId);
    if (!QDir().mkpath(folder)) {
        reporter.message(cannotWrite(folder));
        return std::nullopt;
    }
    removeOldPages(folder, itemId);

    PreviewPageList list;
    list.width = W;
    list.height = H;
    list.modeCode = QChar(char16_t(row->dmode));
    list.speed = qRound(row->speed);
    list.stayCount = rich ? row->laststop + 1 : row->pagestop;

    bool ok = false;
    if (rich) {
        ok = writeBitmapPages(*row, W, H, folder, &list.pages, reporter);
    } else {
        // The text as the card gets it: fields carry their values.
        Document doc;
        loadDocument(doc, row->content);
        expandFieldsInDocument(*doc.textDocument(), FieldValues::fromStore(store, clock));
        PageRenderer renderer;
        renderer.load(doc);
        renderer.setBackground(Qt::black);
        renderer.layout(W, H);
        ok = writeTextPages(renderer, folder, itemId, &list.pages, reporter);
    }
    if (!ok) {
        removeOldPages(folder, itemId);
        return std::nullopt;
    }
    return list;
}

void removePreviewPages(const PreviewPageList& old, const PreviewPageList& next, const QString& tmpFolder) {
    QStringList folders;
    for (const QString& file : old.pages) {
        if (next.pages.contains(file) || !isInside(file, tmpFolder)) {
            continue;
        }
        QFile::remove(file);
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    for (const QString& folder : folders) {
        QDir().rmdir(folder);  // only when empty
    }
}

QImage loadPreviewPage(const QString& path, const QSize& size, QString* error) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error) {
            *error = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reader.errorString());
        }
        return {};
    }
    if (size.isValid() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace lumivex
