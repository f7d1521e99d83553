/*
 * Builds the about dialog: the bold product name, a description in two languages and the version,
 * stacked top to bottom, with an OK button aligned to the right.
 */
#include "app/AboutBox.h"

#include "app/DialogParts.h"

#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    auto* layout = new QVBoxLayout(this);
    auto* product = label(this, "ProductName", QStringLiteral("<b>Lumivex</b>"));
    auto* description = label(this, "Comments",
                              QStringLiteral("LED 显示屏节目编辑与控制卡维护软件\n"
                                             "LED display program editor and controller card console"));
    auto* version = label(this, "Version", QStringLiteral("V1.2"));
    layout->addWidget(product);
    layout->addWidget(description);
    layout->addWidget(version);
    auto* ok = button(this, "OKButton", QStringLiteral("OK"));
    // As the default button, OK also takes Enter, and accept closes the dialog with an accepted
    // result.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace lumivex
