#pragma once

// The page pictures that the preview plays: an editor (or the command-line
// tool) renders its program's pages into the program's working folder,
// "tmp/<program id>/<program id>_<page>.BMP" under the data folder, and
// hands the list to the preview window, which removes the files again when
// it gets the next list.

#include "content/Compilers.h"
#include "content/PreviewPageList.h"
#include "store/Store.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace lumivex {

// The working folder of a program's preview pages: `tmpFolder`/<id>.
QString previewFolder(const QString& tmpFolder, qint64 itemId);
// The file of page `page` (counted as the editor counts it) of a program.
QString previewPageFile(const QString& tmpFolder, qint64 itemId, int page);

// Renders the stored program's pages, black background, into its working
// folder under `tmpFolder` and returns the list for the preview window, with
// the screen's size and the program's mode, speed and stay count.
//
// A text program is laid out on pages of the screen's size without margins,
// pages numbered from 1, stay count = its page stop; its fields show the
// store's values and the clock's date and time, as the compiled text does. A rich-text program's
// pages are the pictures its compilation packs (BitmapPages: margins, the
// one vertical offset of all pages), numbered from 1, or in single-line mode
// the screen-wide slices numbered from 0; stay count = its stay + 1.
//
// Earlier page files of the program are removed first. Problems are told
// through the reporter (no such program, no screen, a single line too wide,
// a file that cannot be written) and give nullopt.
std::optional<PreviewPageList> renderPreviewPages(Store& store, qint64 itemId, const QString& tmpFolder,
                                                  CompileReporter& reporter, const Clock& clock = systemClock());

// Removes the page files of `old` that `next` does not use, and then the
// program folders they leave empty. Only files inside `tmpFolder` are
// touched: a list may name pictures that belong to someone else.
void removePreviewPages(const PreviewPageList& old, const PreviewPageList& next, const QString& tmpFolder);

// Reads a page picture as the preview shows it: stretched to `size` (when
// valid), in Format_RGB32. A null image, with the reader's error in
// `error`, when the file cannot be read.
QImage loadPreviewPage(const QString& path, const QSize& size, QString* error);

}  // namespace lumivex
