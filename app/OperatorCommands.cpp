// What the operator reaches besides the toolbar: the "节目" menu (every kind
// of new program, the image and GIF ones included, and adding a screen from
// the keyboard), the same new-program commands on a screen's popup, the
// menus' access keys, texts the language table has no row for, and a tree
// that follows what other programs (the command-line tool) change in the
// store.

#include "app/MainWindow.h"

#include "app/LanguageApplier.h"
#include "app/ProgramTreeView.h"

#include "words/Messages.h"
#include "store/Store.h"
#include "ui/EditorKinds.h"
#include "ui/InterfaceTexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

namespace lumivex {

namespace {

struct OwnText {
    const char* window;   // object name of a dialog; empty for the main window
    const char* control;  // object name in it; empty for the dialog's title
    const char* simplified;
    const char* traditional;
    const char* english;
};

// Texts of the commands that only these menus have, in the three languages.
const OwnText kOwnTexts[] = {
    {"", "programMenu", "节目", "節目", "Programs"},
    {"", "newImageProgram", "图片节目", "圖片節目", "Image program"},
    {"", "newGifProgram", "Gif动画", "Gif動畫", "GIF animation"},
    {"", "RzToolbar1", "工具栏", "工具列", "Toolbar"},
    {"", "U1", "保存到U盘", "儲存到USB隨身碟", "Save to U-disk"},
    {"", "U2", "发送到U盘", "傳送到USB隨身碟", "Send to U-disk"},
    {"Tpasswdf", "", "密码", "密碼", "Password"},
    {"TTimeF", "RzGroupBox7", "时间显示设置", "時間顯示設定", "How the card shows the time"},
};

// The access key of each top menu.
const struct {
    const char* menu;
    char key;
} kAccessKeys[] = {{"File1", 'F'},   {"programMenu", 'P'}, {"N2", 'S'},   {"N10", 'C'},
                   {"Window1", 'W'}, {"N16", 'L'},         {"Help1", 'H'}};

// "文件" becomes "文件(&F)"; "File" becomes "&File"; a title that already
// has an access key keeps it.
QString withAccessKey(const QString& title, char key) {
    if (title.contains(QLatin1Char('&'))) {
        return title;
    }
    const qsizetype at = title.indexOf(QLatin1Char(key), 0, Qt::CaseInsensitive);
    bool latin = !title.isEmpty();
    for (const QChar c : title) {
        latin = latin && c.unicode() < 0x80;
    }
    if (latin && at >= 0) {
        return title.left(at) + QLatin1Char('&') + title.mid(at);
    }
    return title + QStringLiteral("(&") + QLatin1Char(key) + QLatin1Char(')');
}

// Qt's own texts (the buttons of message boxes and dialogs, file dialogs,
// the edit menus of text fields) in the interface language, from the
// system's Qt translations; English is Qt's own language.
void applyQtTranslation(int language) {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString locale = language == messages::kEnglish       ? QString()
                           : language == messages::kTraditional ? QStringLiteral("zh_TW")
                                                                : QStringLiteral("zh_CN");
    if (locale.isEmpty()) {
        return;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qt_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;  // not installed on this system: Qt's texts stay English
    }
}

}  // namespace

void MainWindow::applyOperatorTexts() {
    const int language = m_texts.LanguageSetting;
    applyQtTranslation(language);
    for (const OwnText& t : kOwnTexts) {
        const QString text = language == messages::kEnglish       ? QString::fromUtf8(t.english)
                             : language == messages::kTraditional ? QString::fromUtf8(t.traditional)
                                                                  : QString::fromUtf8(t.simplified);
        QObject* o = this;
        if (*t.window) {
            o = m_language->window(QString::fromUtf8(t.window));
            if (o && !*t.control) {
                static_cast<QWidget*>(o)->setWindowTitle(text);
                continue;
            }
        }
        o = o ? o->findChild<QObject*>(QString::fromUtf8(t.control)) : nullptr;
        if (auto* g = qobject_cast<QGroupBox*>(o)) {
            g->setTitle(text);
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            m->setTitle(text);
        } else if (auto* act = qobject_cast<QAction*>(o)) {
            act->setText(text);
        } else if (auto* bar = qobject_cast<QToolBar*>(o)) {
            // The name the window's context menu gives the toolbar.
            bar->setWindowTitle(text);
        }
    }
    for (const auto& k : kAccessKeys) {
        if (auto* m = findChild<QMenu*>(QString::fromUtf8(k.menu))) {
            m->setTitle(withAccessKey(m->title(), k.key));
        }
    }
}

void MainWindow::startStoreWatch() {
    try {
        m_storeVersion = m_store.dataVersion();
    } catch (const StoreError&) {
        return;
    }
    m_storeWatch->start();
}

void MainWindow::followStoreChanges() {
    qint64 version = 0;
    try {
        version = m_store.dataVersion();
    } catch (const StoreError&) {
        return;  // busy or gone for a moment: the next look tells
    }
    if (version == m_storeVersion) {
        return;
    }
    m_storeVersion = version;
    // Another program changed the store: the tree shows it as it is now.
    reloadTree();
}

void MainWindow::reloadTree() { m_tree->reload(); }

}  // namespace lumivex
