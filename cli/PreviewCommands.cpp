// The preview as pictures: every frame that the preview window shows while
// a program's pages enter, with a timeline, for people and scripts that
// want to look at the effects without the window.

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StderrReporter.h"
#include "media/PreviewPages.h"
#include "media/Transitions.h"
#include "words/Messages.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace lumivex::cli {
namespace {

using messages::pick;

const QString kUsage = QStringLiteral("ITEM_ID -o DIR [--fps N]");

// Each unit of the list's stayCount keeps a page on screen this long after its transition ends.
// The loop adds it to the next page's start time.
constexpr int kStayUnitMs = 200;

// Frames of a previous run would mix with this one's.
void removeEarlierFrames(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("page-*-frame-*.png")}, QDir::Files)) {
        dir.remove(name);
    }
}

int preview(Context& ctx) {
    QStringList args = ctx.args;
    QString dir;
    QString error;
    // -o is taken out of the arguments before Options parses them, and its message gets the usage
    // appended.
    if (!takeOutput(args, &dir, &error)) {
        return usageError(error + QStringLiteral("; usage: preview ") + kUsage);
    }
    Options o(args, {QStringLiteral("fps")}, {});
    int fps = 60;
    qint64 id = 0;
    if (!o.ok()) {
        return usageError(o.error());
    }
    // fps starts at 60, and o.integer accepts it only within 1 to 1000.
    if (!o.integer(QStringLiteral("fps"), 1, 1000, &fps)) {
        return usageError(o.error());
    }
    if (o.positional().size() != 1 || !parseId(o.positional()[0], &id)) {
        return usageError(QStringLiteral("usage: preview ") + kUsage);
    }
    auto store = ctx.openStore();
    if (!store) {
        return kFailed;
    }
    // The pages are rendered into this temporary folder, which QTemporaryDir removes when work
    // goes out of scope.
    QTemporaryDir work;
    if (!work.isValid()) {
        err(pick(QStringLiteral("无法创建临时文件夹"), QStringLiteral("無法建立暫存資料夾"),
                 QStringLiteral("A temporary folder cannot be made.")));
        return kFailed;
    }
    std::optional<PreviewPageList> list;
    try {
        const std::optional<int> type = items::typeOf(*store, id);
        // An id whose type lookup returns nothing is not refused here; it is passed on to
        // renderPreviewPages.
        if (type && !isPreviewedType(*type)) {
            err(pick(QStringLiteral("节目 %1 不是文本或超文本节目"), QStringLiteral("節目 %1 不是文字或超文字節目"),
                     QStringLiteral("Program %1 is not a text or rich-text program."))
                    .arg(id));
            return kFailed;
        }
        StderrReporter reporter;
        list = renderPreviewPages(*store, id, work.path(), reporter);
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    if (!list) {
        return kFailed;
    }
    // With -o - the frames follow each other on standard output and the
    // timeline goes to standard error.
    const bool toStdout = isStandardOutput(dir);
    if (!toStdout) {
        if (!makeOutputFolder(dir)) {
            return kFailed;
        }
        removeEarlierFrames(dir);
    }

    const QSize size(list->width, list->height);
    const int style = modeToTransitionStyle(list->modeCode);
    const int duration = transitionDurationMs(style, list->speed);
    // Frames k = 0..n at t = k / n; an effect without duration is one
    // picture of the page.
    const int n = duration > 0 ? std::max(1, int(std::ceil(duration * double(fps) / 1000.0))) : 0;
    // The first page's transition starts from a black picture. After each page, previous holds the
    // page just finished.
    QImage previous(size, QImage::Format_RGB32);
    previous.fill(Qt::black);
    QImage frame;
    QStringList timeline;
    qint64 start = 0;
    for (qsizetype p = 0; p < list->pages.size(); ++p) {
        const QImage page = loadPreviewPage(list->pages[p], size, &error);
        if (page.isNull()) {
            err(error);
            return kFailed;
        }
        for (int k = 0; k <= n; ++k) {
            const double t = n > 0 ? double(k) / n : 1.0;
            // Frame times are in ms from the first page. With 500 ms and n = 30, frame 1 falls at
            // start + round(500/30) = start + 17.
            const qint64 at = start + (n > 0 ? std::llround(double(duration) * k / n) : 0);
            drawTransitionFrame(style, previous, page, t, frame);
            const QString file =
                toStdout ? dir
                         : QDir(dir).filePath(
                               QStringLiteral("page-%1-frame-%2.png").arg(p + 1).arg(k, 4, 10, QLatin1Char('0')));
            if (!writeOutput(file, pngBytes(frame), &error)) {
                err(error);
                return kFailed;
            }
            timeline.append(record({QString::number(p + 1), QString::number(style), QString::number(at)}));
        }
        const QString pageRecord =
            record({QString::number(p + 1), QString::number(style), QString::number(n + 1), QString::number(start)});
        // The page record holds the page number, style, frame count n+1 and start ms. It goes to
        // stderr when stdout carries the PNG frames.
        toStdout ? err(pageRecord) : out(pageRecord);
        // Example: a 500 ms effect with stayCount 3 moves the next page's start 500 + 600 = 1100
        // ms later. A negative stayCount counts as 0.
        start += duration + qint64(std::max(0, list->stayCount)) * kStayUnitMs;
        previous = page;
    }
    if (toStdout) {
        for (const QString& line : std::as_const(timeline)) {
            err(line);
        }
        return kOk;
    }
    // timeline.txt holds one line per frame, each ended by a newline, and is written only when the
    // frames went to a folder.
    const QByteArray text = (timeline.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!writeOutput(QDir(dir).filePath(QStringLiteral("timeline.txt")), text, &error)) {
        err(error);
        return kFailed;
    }
    return kOk;
}

const Registrar r({QStringLiteral("preview"), kUsage, preview});

}  // namespace
}  // namespace lumivex::cli
