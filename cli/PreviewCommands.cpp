// The preview as pictures: every frame that the preview window shows while
// a program's pages enter, with a timeline, for people and scripts that
// want to look at the effects without the window.

#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "media/PreviewPages.h"
#include "media/Transitions.h"
#include "store/ProgramKind.h"
#include "store/Tables.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>

namespace lumivex::cli {
namespace {

const QString kUsage = QStringLiteral("ITEM_ID -o DIR [--fps N]");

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
    if (!takeOutput(args, &dir, &error)) {
        return usageError(error + QStringLiteral("; usage: preview ") + kUsage);
    }
    Options o(args, {QStringLiteral("fps")}, {});
    int fps = 60;
    qint64 id = 0;
    if (!o.ok()) {
        return usageError(o.error());
    }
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
    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("cannot create a temporary folder: %1").arg(work.errorString()));
        return kFailed;
    }
    std::optional<PreviewPageList> list;
    try {
        const std::optional<int> type = items::typeOf(*store, id);
        if (type && programKindOfType(*type) != ProgramKind::Text && programKindOfType(*type) != ProgramKind::RichText) {
            err(QStringLiteral("program %1 is not a text or rich-text program").arg(id));
            return kFailed;
        }
        StderrReporter reporter;
        list = RenderPreviewPages(*store, id, work.path(), reporter);
    } catch (const StoreError& e) {
        err(e.text());
        return kFailed;
    }
    if (!list) {
        return kFailed;
    }
    if (!QDir().mkpath(dir)) {
        err(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(dir)));
        return kFailed;
    }
    removeEarlierFrames(dir);

    const QSize size(list->width, list->height);
    const int style = ModeToTransitionStyle(list->modeCode);
    const int duration = TransitionDurationMs(style, list->speed);
    // Frames k = 0..n at t = k / n; an effect without duration is one
    // picture of the page.
    const int n = duration > 0 ? std::max(1, int(std::ceil(duration * double(fps) / 1000.0))) : 0;
    QImage previous(size, QImage::Format_RGB32);
    previous.fill(Qt::black);
    QImage frame;
    QStringList timeline;
    qint64 start = 0;
    for (qsizetype p = 0; p < list->pages.size(); ++p) {
        const QImage page = LoadPreviewPage(list->pages[p], size, &error);
        if (page.isNull()) {
            err(error);
            return kFailed;
        }
        for (int k = 0; k <= n; ++k) {
            const double t = n > 0 ? double(k) / n : 1.0;
            const qint64 at = start + (n > 0 ? std::llround(double(duration) * k / n) : 0);
            DrawTransitionFrame(style, previous, page, t, frame);
            const QString file =
                QDir(dir).filePath(QStringLiteral("page-%1-frame-%2.png").arg(p + 1).arg(k, 4, 10, QLatin1Char('0')));
            if (!frame.save(file, "PNG")) {
                err(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(file)));
                return kFailed;
            }
            timeline.append(record({QString::number(p + 1), QString::number(style), QString::number(at)}));
        }
        out(record({QString::number(p + 1), QString::number(style), QString::number(n + 1), QString::number(start)}));
        start += duration + qint64(std::max(0, list->stayCount)) * kStayUnitMs;
        previous = page;
    }
    QSaveFile file(QDir(dir).filePath(QStringLiteral("timeline.txt")));
    const QByteArray text = (timeline.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        err(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        return kFailed;
    }
    return kOk;
}

const Registrar r({QStringLiteral("preview"), kUsage, preview});

}  // namespace
}  // namespace lumivex::cli
