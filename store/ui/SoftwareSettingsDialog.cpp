/*
 * Builds the software-settings dialog in code: a compaction button, two help buttons that show
 * fixed messages, three check boxes and an OK button. Only the compaction button touches the
 * store, through compactStore. The check boxes are neither read nor saved here, so their states
 * live only as long as this dialog object. Each widget gets an object name so it can be looked up
 * with findChild.
 */
#include "store/ui/SoftwareSettingsDialog.h"

#include "store/Store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

// The store pointer is not owned. It must stay valid for as long as the dialog can be clicked,
// because compactStore dereferences it on every click.
SoftwareSettingsDialog::SoftwareSettingsDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Tsetform"));
    setWindowTitle(QStringLiteral("软件设置"));
    auto* layout = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    auto* compact = new QPushButton(QStringLiteral("数据压缩"), this);
    compact->setObjectName(QStringLiteral("RzBitBtn1"));
    auto* compactHelp = new QPushButton(QStringLiteral("?"), this);
    compactHelp->setObjectName(QStringLiteral("RzBitBtn2"));
    compactHelp->setFixedWidth(28);
    row->addWidget(compact);
    row->addWidget(compactHelp);
    row->addStretch();
    layout->addLayout(row);

    auto* autoNumber = new QCheckBox(QStringLiteral("编号自动分配"), this);
    autoNumber->setObjectName(QStringLiteral("RzCheckBox1"));
    // This box starts checked each time the dialog is built, since no stored setting is read.
    autoNumber->setChecked(true);
    auto* autoHelp = new QPushButton(QStringLiteral("?"), this);
    autoHelp->setObjectName(QStringLiteral("RzBitBtn3"));
    autoHelp->setFixedWidth(28);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(autoNumber);
    row2->addWidget(autoHelp);
    row2->addStretch();
    layout->addLayout(row2);
    auto* hint = new QCheckBox(QStringLiteral("显示控制卡配置提示"), this);
    hint->setObjectName(QStringLiteral("RzCheckBox2"));
    layout->addWidget(hint);
    auto* sameSize = new QCheckBox(QStringLiteral("RTF编辑窗口与屏大小一致"), this);
    sameSize->setObjectName(QStringLiteral("RzCheckBox3"));
    layout->addWidget(sameSize);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn4"));
    layout->addWidget(ok, 0, Qt::AlignRight);

    // The compaction button is the only connection that reaches the store.
    connect(compact, &QPushButton::clicked, this, &SoftwareSettingsDialog::compactStore);
    // Each help button opens a modal information box titled with the dialog's window title.
    connect(compactHelp, &QPushButton::clicked, this, [this] {
        QMessageBox::information(
            this, windowTitle(),
            QStringLiteral("当节目很多,而且频繁进行删除、添加时,会使数据库产生碎片,点击此按钮可以清除碎片"));
    });
    connect(autoHelp, &QPushButton::clicked, this, [this] {
        QMessageBox::information(
            this, windowTitle(),
            QStringLiteral("提示:控制卡会按序号循环播放节目,取消此选框在新建节目时会弹出节目编号选择对话框"));
    });
    // OK only closes the dialog through accept; nothing is saved.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Only StoreError is caught, so a failed compaction gives no message and any other exception type
// reaches the caller.
void SoftwareSettingsDialog::compactStore() {
    try {
        m_store->compact();
    } catch (const StoreError&) {
        // Compaction is a tidy-up: when it cannot run the store is unchanged.
    }
}

}  // namespace lumivex
