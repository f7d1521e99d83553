// Lumivex: screens, programs and controller cards of LED message displays.

#include "app/Application.h"
#include "app/MainWindow.h"
#include "ui/Ui.h"
#include "store/AppSettings.h"
#include "store/Store.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumivex"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));

    QString dataDir;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--data-dir") && i + 1 < args.size()) {
            dataDir = args[++i];
        } else if (args[i].startsWith(QStringLiteral("--data-dir="))) {
            dataDir = args[i].mid(11);
        }
    }
    lumivex::AppSettings settings(lumivex::AppSettings::resolveDataFolder(dataDir));

    std::unique_ptr<lumivex::Application> application;
    try {
        auto store = lumivex::Store::open(settings.storePath(), settings.databasePassword());
        QDir().mkpath(settings.tmpFolder());
        QDir().mkpath(settings.tempFolder());
        application = std::make_unique<lumivex::Application>(settings, std::move(store));
    } catch (const lumivex::StoreError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), e.text());
        return 1;
    }
    application->window().show();
    return QApplication::exec();
}
