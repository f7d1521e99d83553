#pragma once

// The font and firmware uploads on the "操作指令" page of the screen-parameter
// dialog: "写字库" and "升级固件" with the file's size, the progress, the
// elapsed time and the result, and in service mode the file tool "文件取反".
// The uploads run on the link's upload workers; this window only starts them
// and shows what they report.

#include "link/Upload.h"

#include <QGroupBox>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lumivex {

class AppSettings;
class CardConsole;
class Shell;

class UploadPanel : public QGroupBox {
    Q_OBJECT
public:
    UploadPanel(CardConsole& console, Shell& shell, const AppSettings& settings, QWidget* parent);

    // Starts an upload of the file, as the buttons do once a file is chosen.
    void startUpload(UploadKind kind, const QString& path);
    // Inverts every byte of the file, as "文件取反" does once a file is chosen.
    void invertFile(const QString& path);

    Uploader& uploader() { return m_uploader; }
    int elapsedSeconds() const { return m_seconds; }
    // The buttons in their Tab order: fonts, firmware, the file tool.
    QList<QWidget*> tabChain() const;

    QPushButton* invertButton = nullptr;  // 文件取反 (service mode)

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* fontButton = nullptr;  // 写字库
    QPushButton* firmwareButton = nullptr;  // 升级固件
    QLabel* fileSizeLabel = nullptr;  // file size
    QProgressBar* progressBar = nullptr;
    QLabel* elapsedLabel = nullptr;  // elapsed time
    QLabel* resultLabel = nullptr;  // result
    QTimer* secondTimer = nullptr;  // one second, while an upload runs

    // The file the operator chooses; empty when cancelled.
    QString chooseFile();
    // Asks before a firmware upgrade, naming the file and its size; refuses
    // an empty file and one larger than a card's flash.
    bool confirmFirmware(const QString& path);
    static constexpr qint64 kMaxFirmwareSize = 8 * 1024 * 1024;
    void showResult(const QString& text, bool ok);
    void onFinished(const UploadResult& result);
    void tick();

    Shell& m_shell;
    const AppSettings& m_settings;
    Uploader& m_uploader;  // the console's
    int m_seconds = 0;
};

}  // namespace lumivex
