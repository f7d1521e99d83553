/*
 * Builds the upload group box and drives it from the console's uploader. A button picks a .bin
 * file; a firmware file is also size-checked and confirmed. startUpload hands the file to the
 * uploader, locks both upload buttons and starts a one-second timer. Progress signals move the bar
 * as a percentage, and the finished signal stops the timer, unlocks the buttons and shows the
 * outcome in the result label and in the shell, with a warning box only for some failure kinds.
 * The byte-inversion button shows only while the settings report the service marker, checked again
 * on every show.
 */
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

// The result label starts in the failure colour; showResult picks one of these two on each call,
// so an empty text with false is red but shows nothing.
const char* kFailedStyle = "color: red;";
const char* kSucceededStyle = "color: green;";

}  // namespace

UploadPanel::UploadPanel(CardConsole& console, Shell& shell, const AppSettings& settings, QWidget* parent)
    : QGroupBox(parent), m_shell(shell), m_settings(settings), m_uploader(console.uploader()) {
    setObjectName(QStringLiteral("uploadGroup"));
    fontButton = button(this, "RzBitBtn1", QStringLiteral("写字库"));
    firmwareButton = button(this, "RzBitBtn15", QStringLiteral("升级固件"));
    invertButton = button(this, "文件取反", QStringLiteral("文件取反"));
    invertButton->setVisible(false);
    fileSizeLabel = label(this, "RzLabel51", QStringLiteral("文件大小:"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("RzProgressStatus1"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    elapsedLabel = label(this, "RzLabel8", QString());
    resultLabel = label(this, "updatelabel", QString());
    resultLabel->setStyleSheet(QString::fromLatin1(kFailedStyle));
    secondTimer = new QTimer(this);
    secondTimer->setObjectName(QStringLiteral("Timer1"));
    // tick adds one second per timeout; the timer runs only from a successful startUpload until
    // onFinished.
    secondTimer->setInterval(1000);

    auto* layout = new QGridLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fontButton);
    buttons->addWidget(firmwareButton);
    buttons->addWidget(invertButton);
    buttons->addStretch();
    buttons->addWidget(fileSizeLabel);
    layout->addLayout(buttons, 0, 0, 1, 2);
    layout->addWidget(progressBar, 1, 0, 1, 2);
    layout->addWidget(elapsedLabel, 2, 0);
    layout->addWidget(resultLabel, 2, 1, Qt::AlignRight);

    connect(fontButton, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        if (!path.isEmpty()) {
            startUpload(UploadKind::Font, path);
        }
    });
    connect(firmwareButton, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        // Firmware needs a chosen file and the operator's OK; a font starts as soon as a file is
        // chosen.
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
    connect(secondTimer, &QTimer::timeout, this, &UploadPanel::tick);
    connect(&m_uploader, &Uploader::progressChanged, this,
            [this](int done, int count) { progressBar->setValue(count > 0 ? done * 100 / count : 0); });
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
    // Cancelling, or accepting with nothing selected, gives an empty string, which every button
    // handler treats as doing nothing.
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

bool UploadPanel::confirmFirmware(const QString& path) {
    // A new firmware replaces the card's program: the operator sees which
    // file goes, and a file that cannot be firmware never starts.
    const QFileInfo file(path);
    // An empty file, or one QFileInfo cannot size (it reports 0), and anything over 8,388,608
    // bytes are refused with a warning naming the limit; exactly 8,388,608 passes to the question.
    if (file.size() <= 0 || file.size() > kMaxFirmwareSize) {
        ui::warning(this, messages::notFirmware(file.fileName(), file.size(), kMaxFirmwareSize));
        return false;
    }
    return ui::message(this, ui::Box::Question, messages::confirmFirmware(file.fileName(), file.size()),
                       QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void UploadPanel::startUpload(UploadKind kind, const QString& path) {
    // On refusal nothing on the panel changes: the buttons stay enabled and the last result stays
    // shown.
    if (!m_uploader.start(kind, path)) {
        // A program transfer or another upload has the link.
        ui::warning(this, messages::uploadBusy());
        return;
    }
    // Both uploads report in the same controls: one at a time.
    fontButton->setEnabled(false);
    firmwareButton->setEnabled(false);
    progressBar->setValue(0);
    fileSizeLabel->setText(messages::uploadFileSize(QFileInfo(path).size()));
    // Clears the previous result; the label stays blank until onFinished writes the outcome.
    showResult(QString(), false);
    m_seconds = 0;
    elapsedLabel->setText(messages::uploadElapsed(0));
    secondTimer->start();
}

void UploadPanel::tick() {
    ++m_seconds;
    elapsedLabel->setText(messages::uploadElapsed(m_seconds));
}

void UploadPanel::showResult(const QString& text, bool ok) {
    resultLabel->setStyleSheet(QString::fromLatin1(ok ? kSucceededStyle : kFailedStyle));
    resultLabel->setText(text);
}

// The buttons come back on every outcome, so a failed upload leaves the panel ready for another
// try.
void UploadPanel::onFinished(const UploadResult& result) {
    secondTimer->stop();
    fontButton->setEnabled(true);
    firmwareButton->setEnabled(true);
    if (result.ok) {
        progressBar->setValue(100);
        const QString done =
            result.kind == UploadKind::Font ? messages::fontWritten() : messages::uploadSucceeded();
        showResult(done, true);
        m_shell.showResultText(done);
        return;
    }
    const TransferFailure& why = result.failure;
    showResult(messages::uploadFailed(), false);
    m_shell.showResultText(messages::uploadFailed() + QStringLiteral(": ") + transferFailureText(why, messages::language()));
    // A failed font keeps the bar where it stopped; a failed firmware bar goes back to 0.
    if (result.kind == UploadKind::Firmware) {
        progressBar->setValue(0);
    }
    using Kind = TransferFailure::Kind;
    // Warning boxes by kind: NoHandshake warns only for a font; NoAnswer only for a font whose
    // last partial chunk went unanswered; chunk and file problems always warn with the failure
    // text; the remaining kinds are reported only by the label and the shell text set above.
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
    // Success is silent; on failure invertFileBytes leaves its reason in error for the warning.
    if (!invertFileBytes(path, &error)) {
        ui::warning(this, messages::invertFailed(error));
    }
}

// The invert button is listed even while hidden; Qt's Tab navigation passes over hidden widgets.
QList<QWidget*> UploadPanel::tabChain() const { return {fontButton, firmwareButton, invertButton}; }

}  // namespace lumivex
