/*
 * Draws a stored program's preview pages as BMP files in a per-program folder under the temporary
 * folder and lists them for the preview window. renderPreviewPages looks up the row and its
 * screen, clears that program's old page files, then lets the kind's preview callback draw pages.
 * Each page is written at once through writePage and appended to the list. removePreviewPages
 * deletes the files of a superseded list, and loadPreviewPage reads one page back at a given size.
 */
#include "media/PreviewPages.h"

#include "content/ProgramKinds.h"
#include "store/FileIo.h"
#include "store/Tables.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace lumivex {

namespace {

// Encodes in memory first, so a failed BMP encoding leaves no file behind.
bool writePage(const QImage& page, const QString& path) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    return page.save(&buffer, "BMP") && files::writeFileSafely(path, bmp);
}

// Item 12, page 3 gives "12_3.BMP".
QString pageFileName(qint64 itemId, int page) { return QStringLiteral("%1_%2.BMP").arg(itemId).arg(page); }

// The pattern ends the id with an underscore, so clearing item 1 leaves "12_3.BMP" alone.
void removeOldPages(const QString& folder, qint64 itemId) {
    QDir dir(folder);
    const QStringList old = dir.entryList({QStringLiteral("%1_*.BMP").arg(itemId)}, QDir::Files);
    for (const QString& name : old) {
        dir.remove(name);
    }
}

bool isInside(const QString& path, const QString& folder) {
    // The trailing slash stops a sibling such as /tmp/ab from counting as inside /tmp/a.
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
        reporter.message(ContentMessage::of(ContentMessage::Kind::NoSuchProgram));
        return std::nullopt;
    }
    const std::optional<ScreenGeometry> screen = screens::geometry(store, row->card);
    if (!screen) {
        reporter.message(ContentMessage::of(ContentMessage::Kind::ScreenMissing));
        return std::nullopt;
    }
    const int W = screen->width;
    const int H = screen->height;
    // A screen without a positive width and height cannot be drawn; the message carries both
    // values.
    if (W <= 0 || H <= 0) {
        reporter.message(ContentMessage::screen(ContentMessage::Kind::ScreenWidthNotPacked, W, H));
        return std::nullopt;
    }
    const ProgramKindDescriptor* kind = programKinds().ofType(row->type);
    // Kinds without a preview drawer give none, with no message.
    if (!kind || !kind->preview) {
        return std::nullopt;
    }
    const QString folder = previewFolder(tmpFolder, itemId);
    if (!QDir().mkpath(folder)) {
        reporter.message(ContentMessage::file(ContentMessage::Kind::PageFileNotWritten, folder));
        return std::nullopt;
    }
    // Old pages are cleared before drawing, so a run with fewer pages than the last leaves no
    // stale files.
    removeOldPages(folder, itemId);

    PreviewPageList list;
    list.width = W;
    list.height = H;
    // The stored display mode is used as the mode character's code itself.
    list.modeCode = QChar(char16_t(row->dmode));
    list.speed = qRound(row->speed);
    // The kind draws its pages; each is written as it comes.
    const PreviewTarget target{store, W, H, clock, [&](const QImage& page, int number) {
                                   const QString file = QDir(folder).filePath(pageFileName(itemId, number));
                                   if (!writePage(page, file)) {
                                       reporter.message(ContentMessage::file(ContentMessage::Kind::PageFileNotWritten, file));
                                       return false;
                                   }
                                   list.pages.append(file);
                                   return true;
                               }};
    // The drawer returns the stay count; none means it gave up, and the pages written so far are
    // removed.
    const std::optional<int> stayCount = kind->preview(*row, target, reporter);
    if (!stayCount) {
        removeOldPages(folder, itemId);
        return std::nullopt;
    }
    list.stayCount = *stayCount;
    return list;
}

void removePreviewPages(const PreviewPageList& old, const PreviewPageList& next, const QString& tmpFolder) {
    QStringList folders;
    for (const QString& file : old.pages) {
        // Files the next list still uses, and files outside the temporary folder, are never
        // deleted.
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
    // An invalid size keeps the page's own size; any other size stretches the page to it, ignoring
    // the aspect ratio.
    if (size.isValid() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Every page comes back as RGB32, converted only when it is not RGB32 already.
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace lumivex
