#pragma once

#include "app/MainWindow.h"
#include "ui/Ui.h"
#include "tests/support/TestStore.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex::test {

// A main window on a private store, with message boxes and modal dialogs
// answered by the test.
class AppFixture {
public:
    AppFixture() {
        ui::setMessageHook([this](ui::Box, const QString& text, QMessageBox::StandardButtons) {
            messages.append(text);
            return answer;
        });
        ui::setDialogHook([this](QDialog* dialog) {
            dialog->setResult(QDialog::Rejected);
            if (onDialog) {
                onDialog(dialog);
            }
            return dialog->result();
        });
    }
    ~AppFixture() {
        form.reset();
        ui::setMessageHook(nullptr);
        ui::setDialogHook(nullptr);
    }

    // Opens the main window on the store as it is now and shows it.
    MainWindow& start() {
        ts.close();
        form = std::make_unique<MainWindow>(AppSettings(ts.folder()), Store::open(ts.path(), deliveredPassword()));
        form->show();
        // Without a serial port the start-up warns once; tests look at what follows.
        messages.removeAll(QStringLiteral("    打开端口错误! 未找到串口    "));
        return *form;
    }

    TestStore ts;
    std::unique_ptr<MainWindow> form;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void(QDialog*)> onDialog;
};

}  // namespace lumivex::test
