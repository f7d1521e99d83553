// lumivexd: the background service. See service/Service.h and the README's
// "Run as a service".

#include "cli/Headless.h"
#include "cli/Interrupt.h"
#include "media/BuiltInKinds.h"
#include "service/Log.h"
#include "service/Service.h"
#include "service/ServiceOptions.h"
#include "store/delivered/Delivered.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace lumivex;
using namespace lumivex::service;
using lumivex::cli::prepareHeadlessRun;

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    if (args.contains(QStringLiteral("--help"))) {
        std::fprintf(stdout, "%s\n", qPrintable(ServiceOptions::usage()));
        return 0;
    }
    QString error;
    const auto options = ServiceOptions::parse(args, &error);
    if (!options) {
        std::fprintf(stderr, "lumivexd: %s\n", qPrintable(error));
        return 2;
    }

    // Rich-text programs are laid out with fonts and drawn before they are
    // sent; the service draws off screen, as the command-line tool does.
    prepareHeadlessRun();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    registerBuiltInKinds();

    // A new data folder gets the delivered store, as the window's does.
    if (!deliveredStorePresent(options->dataFolder)) {
        if (!QDir().mkpath(options->dataFolder) || !installDeliveredFiles(options->dataFolder, &error)) {
            logError(error.isEmpty() ? QStringLiteral("the data folder %1 cannot be made").arg(options->dataFolder)
                                     : error);
            return 1;
        }
        logInfo(QStringLiteral("installed the delivered store into %1").arg(options->dataFolder));
    }

    Service service(*options);
    if (!service.start(&error)) {
        logError(error);
        return 1;
    }
    // The first line on standard output says where the API is, so that
    // whoever started the service with port 0 learns the port.
    std::fprintf(stdout, "%s\n", qPrintable(service.url()));
    std::fflush(stdout);

    cli::InterruptWatch interrupt;
    QObject::connect(&interrupt, &cli::InterruptWatch::interrupted, &app, [&] {
        service.stop();
        app.quit();
    });
    const int code = app.exec();
    service.stop();
    return code;
}
