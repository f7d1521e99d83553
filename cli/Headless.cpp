/*
 * Selects Qt's offscreen platform and, on Unix when XDG_RUNTIME_DIR is unset, points it at a
 * per-user folder under the temp path: a new one made with mode 0700 or an existing one reused.
 */
#include "cli/Headless.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumivex::cli {

void prepareHeadlessRun() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/lumivex-runtime-" + QByteArray::number(getuid());
        if (mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) {
            qputenv("XDG_RUNTIME_DIR", dir);
        }
    }
#endif
}

}  // namespace lumivex::cli
