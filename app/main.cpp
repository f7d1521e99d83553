// Lumivex: screens, programs and controller cards of LED message displays.

#include "app/Application.h"
#include "app/MainWindow.h"
#include "media/BuiltInKinds.h"
#include "ui/Ui.h"
#include "store/AppSettings.h"
#include "store/DataFolderLock.h"
#include "words/Messages.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "words/StoreTexts.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // No display name: the platform would append it to every caption, and
    // the main window would read "Lumivex   — Lumivex". Message boxes without
    // a title of their own take the application name.
    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    lumivex::registerBuiltInKinds();

    QString dataDir;
    QString optionError;
    QStringList args = QApplication::arguments().mid(1);
    if (!lumivex::AppSettings::takeDataFolderOption(args, &dataDir, &optionError)) {
        std::fprintf(stderr, "lumivex: %s\n", optionError.toLocal8Bit().constData());
        QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), optionError);
        return 2;
    }
    lumivex::AppSettings settings(lumivex::AppSettings::resolveDataFolder(dataDir));

    // Held for the life of the window: one window per data folder.
    lumivex::DataFolderLock lock(settings);
    std::unique_ptr<lumivex::Application> application;
    try {
        auto store = lumivex::Store::open(settings.storePath(), settings.databasePassword());
        lumivex::messages::setLanguage(lumivex::settings::language(*store));
        if (!lock.tryLock()) {
            QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), folderHeldText(lock.holder()));
            return 1;
        }
        QDir().mkpath(settings.tmpFolder());
        QDir().mkpath(settings.tempFolder());
        application = std::make_unique<lumivex::Application>(settings, std::move(store));
    } catch (const lumivex::StoreError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), storeErrorText(e));
        return 1;
    }
    application->window().show();
    return QApplication::exec();
}
