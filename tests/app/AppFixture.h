#pragma once

#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/TestStore.h"
#include "tests/support/UiAnswers.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QStringList>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

namespace lumivex::test {

// The labels of a tree node's children, in order.
inline QStringList childLabels(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

// The application on a private store, with message boxes and modal dialogs
// answered by the test.
class AppFixture : public UiAnswers {
public:
    ~AppFixture() { app.reset(); }

    // Starts the application on the store as it is now, with the install
    // functions of every window folder and then `extraInstalls`, and shows
    // the main window.
    MainWindow& start(std::vector<InstallFunction> extraInstalls = {}) {
        ts.close();
        std::vector<InstallFunction> installs = subsystemInstalls();
        installs.insert(installs.end(), extraInstalls.begin(), extraInstalls.end());
        app = std::make_unique<Application>(AppSettings(ts.folder()), Store::open(ts.path(), deliveredPassword()),
                                            std::move(installs));
        app->window().show();
        // Without a serial port the start-up warns once; tests look at what follows.
        messages.removeAll(QStringLiteral("    打开端口错误! 未找到串口    "));
        return app->window();
    }

    const InterfaceTexts& texts() const { return app->texts(); }

    TestStore ts;
    std::unique_ptr<Application> app;
};

}  // namespace lumivex::test
