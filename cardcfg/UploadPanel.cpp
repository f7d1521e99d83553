#include "cardcfg/UploadPanel.h"

#include "control/CardConsole.h"
#include "store/AppSettings.h"
#include "store/Messages.h"
#include "ui/DialogParts.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "linktexts/LinkTexts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace lumivex {

using dialog_parts::button;
using dialog_parts::label;

namespace {

const char* kFailedStyle = "color: red;";
const char* kSucceededStyle = "color: green;";

}  // namespace

UploadPanel::UploadPanel(CardConsole& console, Shell& shell, const AppSettings& settings, QWidget* parent)
    : QGroupBox(parent), m_shell(shell), m_settings(settings), m_uploader(console.uploader()) {
    setObjectName(QStringLiteral("uploadGroup"));
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("写字库"));
    RzBitBtn15 = button(this, "RzBitBtn15", QStringLiteral("升级固件"));
    invertButton = button(this, "文件取反", QStringLiteral("文件取反"));
    invertButton->setVisible(false);
    RzLabel51 = label(this, "RzLabel51", QStringLiteral("文件大小:"));
    RzProgressStatus1 = new QProgressBar(this);
    RzProgressStatus1->setObjectName(QStringLiteral("RzProgressStatus1"));
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzLabel8 = label(this, "RzLabel8", QString());
    updatelabel = label(this, "updatelabel", QString());
    updatelabel->setStyleSheet(QString::fromLatin1(kFailedStyle));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    auto* layout = new QGridLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn15);
    buttons->addWidget(invertButton);
    buttons->addStretch();
    buttons->addWidget(RzLabel51);
    layout->addLayout(buttons, 0, 0, 1, 2);
    layout->addWidget(RzProgressStatus1, 1, 0, 1, 2);
    layout->addWidget(RzLabel8, 2, 0);
    layout->addWidget(updatelabel, 2, 1, Qt::AlignRight);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        if (!path.isEmpty()) {
            startUpload(UploadKind::Font, path);
        }
    });
    connect(RzBitBtn15, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        if (!path.isEmpty() && confirmFirmware(path)) {
            startUpload(UploadKind::Firmware, path);
        }
    });
    connect(invertButton, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        if (!path.isEmpty()) {
            invertFile(path);
        }
    });
    connect(Timer1, &QTimer::timeout, this, &UploadPanel::tick);
    connect(&m_uploader, &Uploader::progressChanged, this,
            [this](int done, int count) { RzProgressStatus1->setValue(count > 0 ? done * 100 / count : 0); });
    connect(&m_uploader, &Uploader::finished, this, &UploadPanel::onFinished);
}

void UploadPanel::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    // The file tool is a service function; the marker is looked for again
    // each time the page shows.
    invertButton->setVisible(m_settings.serviceMarkerPresent());
}

QString UploadPanel::chooseFile() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("二进制文件(*.BIN *.bin)"));
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

bool UploadPanel::confirmFirmware(const QString& path) {
    // A new firmware replaces the card's program: the operator sees which
    // file goes, and a file that cannot be firmware never starts.
    const QFileInfo file(path);
    if (file.size() <= 0 || file.size() > kMaxFirmwareSize) {
        ui::warning(this, messages::notFirmware(file.fileName(), file.size(), kMaxFirmwareSize));
        return false;
    }
    return ui::message(this, ui::Box::Question, messages::confirmFirmware(file.fileName(), file.size()),
                       QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void UploadPanel::startUpload(UploadKind kind, const QString& path) {
    if (!m_uploader.start(kind, path)) {
        // A program transfer or another upload has the link.
        ui::warning(this, messages::uploadBusy());
        return;
    }
    // Both uploads report in the same controls: one at a time.
    RzBitBtn1->setEnabled(false);
    RzBitBtn15->setEnabled(false);
    RzProgressStatus1->setValue(0);
    RzLabel51->setText(messages::uploadFileSize(QFileInfo(path).size()));
    showResult(QString(), false);
    m_seconds = 0;
    RzLabel8->setText(messages::uploadElapsed(0));
    Timer1->start();
}

void UploadPanel::tick() {
    ++m_seconds;
    RzLabel8->setText(messages::uploadElapsed(m_seconds));
}

void UploadPanel::showResult(const QString& text, bool ok) {
    updatelabel->setStyleSheet(QString::fromLatin1(ok ? kSucceededStyle : kFailedStyle));
    updatelabel->setText(text);
}

void UploadPanel::onFinished(const UploadResult& result) {
    Timer1->stop();
    RzBitBtn1->setEnabled(true);
    RzBitBtn15->setEnabled(true);
    if (result.ok) {
        RzProgressStatus1->setValue(100);
        const QString done =
            result.kind == UploadKind::Font ? messages::fontWritten() : messages::uploadSucceeded();
        showResult(done, true);
        m_shell.showResultText(done);
        return;
    }
    const TransferFailure& why = result.failure;
    showResult(messages::uploadFailed(), false);
    m_shell.showResultText(messages::uploadFailed() + QStringLiteral(": ") + transferFailureText(why, messages::language()));
    if (result.kind == UploadKind::Firmware) {
        RzProgressStatus1->setValue(0);
    }
    using Kind = TransferFailure::Kind;
    switch (why.kind) {
    case Kind::NoHandshake:
        if (result.kind == UploadKind::Font) {
            ui::warning(this, messages::uploadNoFeedback());
        }
        break;
    case Kind::NoAnswer:
        if (result.kind == UploadKind::Font && result.lastPartialChunk) {
            ui::warning(this, messages::uploadWriteFailed());
        }
        break;
    case Kind::ChunkSizeRefused:
    case Kind::TooManyChunks:
    case Kind::FileUnreadable:
    case Kind::FileEmpty:
    case Kind::FileTooLarge:
        ui::warning(this, transferFailureText(why, messages::language()));
        break;
    case Kind::None:
    case Kind::NoPort:
    case Kind::PortClosed:
    case Kind::PeerGone:
    case Kind::Stopped:
        break;
    }
}

void UploadPanel::invertFile(const QString& path) {
    QString error;
    if (!InvertFileBytes(path, &error)) {
        ui::warning(this, messages::invertFailed(error));
    }
}

}  // namespace lumivex
