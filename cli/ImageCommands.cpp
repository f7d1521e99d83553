// Image programs: new ones from a JPEG or BMP file.

#include "cli/Cli.h"
#include "media/ImageProgram.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/ContentTexts.h"
#include "words/MediaTexts.h"

namespace lumivex::cli {
namespace {

const QString kAddImageUsage = QStringLiteral(
    "SCREEN_ID FILE [--mode 0-19] [--exit 0-11] [--speed 1-16] [--page-stop N] [--stay N] [--repeat N]");

int addImage(Context& ctx) {
    Options o(ctx.args,
              {QStringLiteral("mode"), QStringLiteral("exit"), QStringLiteral("speed"), QStringLiteral("page-stop"),
               QStringLiteral("stay"), QStringLiteral("repeat")},
              {});
    qint64 screenId = 0;
    if (!screenArguments(o, 2, QStringLiteral("add-image ") + kAddImageUsage, &screenId)) {
        return kUsage;
    }
    ImageProgramFields f;
    // On the command line, speed counts from 1, while f.speed holds a list position from 0.
    // Seeding speed with f.speed + 1 means that when --speed is absent, the default is written
    // back unchanged. For example, --speed 1 stores 0.
    int speed = f.speed + 1;
    if (!o.integer(QStringLiteral("mode"), 0, kImageDisplayModeCount - 1, &f.displayMode) ||
        !o.integer(QStringLiteral("exit"), 0, kImageExitModeCount - 1, &f.exitMode) ||
        !o.integer(QStringLiteral("speed"), 1, kImageSpeedCount, &speed) ||
        !o.integer(QStringLiteral("page-stop"), 0, 254, &f.pageStop) ||
        !o.integer(QStringLiteral("stay"), 0, 254, &f.lastStop) || !o.integer(QStringLiteral("repeat"), 0, 254, &f.repeat)) {
        return usageError(o.error());
    }
    f.speed = speed - 1;  // stored as the list position
    auto store = ctx.openStore();  // messages speak its language from here on
    if (!store) {
        return kFailed;
    }
    MediaFailure failure;
    // The picture is read after the store has opened, so a read failure is reported in the store's
    // language. The file is the second positional argument, after SCREEN_ID.
    const std::optional<ImagePicture> picture = readPictureFile(o.positional()[1], &failure);
    if (!picture) {
        err(mediaFailureText(failure));
        return kFailed;
    }
    try {
        if (!screenExists(*store, screenId)) {
            return kFailed;
        }
        // The fields and the decoded picture are saved together. A refusal comes back as a message
        // code, not as a StoreError.
        const SaveOutcome saved = saveNewImageProgram(*store, screenId, f, *picture);
        if (!saved.ok()) {
            err(contentMessageText(saved.message));
            return kFailed;
        }
        out(QString::number(saved.id));
    } catch (const StoreError& e) {
        return storeFailed(e);
    }
    return kOk;
}

// The usage text is shared with this registration, so help and errors show the same syntax.
const Registrar r1({QStringLiteral("add-image"), kAddImageUsage, addImage});

}  // namespace
}  // namespace lumivex::cli
