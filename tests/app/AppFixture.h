#pragma once

#include "app/Application.h"
#include "app/EditorArea.h"
#include "app/MainWindow.h"
#include "app/ProgramTreeView.h"
#include "app/models/ProgramTreeModel.h"
#include "tests/support/TestStore.h"
#include "tests/support/UiAnswers.h"
#include "ui/Ui.h"

#include <QDialog>
#include <QStringList>
#include <QModelIndex>

#include <functional>
#include <memory>

namespace lumivex::test {

// The tree's nodes: a screen's or a program's by its row id (invalid when
// the tree has none), a node's label, children and their labels.
inline QModelIndex screenNode(const MainWindow& window, qint64 screenId) {
    return window.treeModel()->screenIndex(screenId);
}
inline QModelIndex programNode(const MainWindow& window, qint64 programId) {
    return window.treeModel()->programIndex(programId);
}
inline QModelIndex topNode(const MainWindow& window, int row) { return window.treeModel()->index(row, 0); }
inline int topNodeCount(const MainWindow& window) { return window.treeModel()->rowCount(); }
inline QString label(const QModelIndex& node) { return node.data().toString(); }
inline int childCount(const QModelIndex& node) { return node.isValid() ? node.model()->rowCount(node) : 0; }
inline QModelIndex child(const QModelIndex& node, int row) { return node.model()->index(row, 0, node); }
inline QStringList childLabels(const QModelIndex& node) {
    QStringList out;
    for (int i = 0; i < childCount(node); ++i) out << label(child(node, i));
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
