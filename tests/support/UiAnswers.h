#pragma once

// Message boxes and modal dialogs answered by the test: every box text is
// written down and answered with `answer`; a modal dialog is rejected
// unless `onDialog` sets another result. Header only: for test programs of
// windows, which link the windows' base.

#include "ui/Ui.h"

#include <QDialog>
#include <QFileDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace lumivex::test {

class UiAnswers {
public:
    UiAnswers() {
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
    ~UiAnswers() {
        ui::setMessageHook(nullptr);
        ui::setDialogHook(nullptr);
    }
    UiAnswers(const UiAnswers&) = delete;
    UiAnswers& operator=(const UiAnswers&) = delete;

    // The next file dialogs choose `path` and are accepted.
    void chooseFile(const QString& path) {
        onDialog = [path](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            files->selectFile(path);
            d->setResult(QDialog::Accepted);
        };
    }

    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void(QDialog*)> onDialog;
};

}  // namespace lumivex::test
