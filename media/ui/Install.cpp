#include "media/ui/Install.h"

#include "media/ui/GifEditor.h"
#include "media/ui/ImageEditor.h"
#include "media/ui/PreviewWindow.h"
#include "media/ui/UdiskWizard.h"
#include "store/AppSettings.h"
#include "words/Messages.h"
#include "store/Store.h"
#include "ui/ActionPlaces.h"
#include "ui/AppContext.h"
#include "ui/Commands.h"
#include "ui/EditorRegistry.h"
#include "ui/Shell.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace lumivex {

namespace {

// The window side of the kinds this folder edits; the toolbar hides both,
// and the menus have a command of their own for each.
const EditorKindInfo kImageKind{ProgramKind::Image, "BtnInsertImage", "图片", "", QStyle::SP_FileDialogContentsView,
                                false, {CaptionForm::ScreenThenSuffix, "->BMP"}, {CaptionForm::ScreenThenSuffix, "->BMP"},
                                toolbar_slots::ImageProgram, "newImageProgram"};
// The GIF editor shares the rich-text caption; its programs are never
// stored, so the tree never opens one.
const EditorKindInfo kGifKind{ProgramKind::Gif, "BtnGif1", "Gif动画", "", QStyle::SP_MediaPlay, false,
                              {CaptionForm::ScreenThenSuffix, "->RTF"}, {CaptionForm::NotOpened},
                              toolbar_slots::GifProgram, "newGifProgram"};

void installUdiskWizard(AppContext& context) {
    QMainWindow* main = context.shell.mainWindow();
    UdiskWizard* wizard = nullptr;
    try {
        wizard = new UdiskWizard(
            UdiskWizard::Services{context.store, context.texts, context.settings, context.commands, context.compile},
            main);
    } catch (const StoreError&) {
        // Its lists come from the store: a store that cannot be read here
        // (a program run from a read-only medium) ends the program.
        ui::information(main, messages::copyToHardDisk());
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    QObject::connect(&context.commands, &Commands::udiskRequested, wizard, [wizard](qint64 screenId) {
        try {
            wizard->openFor(screenId);
        } catch (const StoreError& e) {
            ui::error(wizard->parentWidget(), storeErrorText(e));
        }
    });
}

}  // namespace

void installMediaWindows(AppContext& context) {
    // The preview: created once, shown by every editor's preview request.
    auto* preview = new PreviewWindow(context.settings.dataFolder(), context.shell.mainWindow());
    QObject::connect(&context.commands, &Commands::previewRequested, preview, &PreviewWindow::preview);
    installUdiskWizard(context);
    // The U-disk export from the file menu (a hint without a screen) and from a screen's popup.
    Shell& shell = context.shell;
    Commands& commands = context.commands;
    shell.actionPlaces().add(ActionPlace::FileMenu, file_slots::Udisk, "U1", QStringLiteral("保存到U盘"),
                             [&shell, &commands] {
                                 shell.forChosenScreen([&](qint64 s) { emit commands.udiskRequested(s); }, true);
                             });
    shell.actionPlaces().add(ActionPlace::ScreenPopup, screen_popup_slots::SendToUdisk, "U2",
                             QStringLiteral("发送到U盘"), [&shell, &commands] {
                                 shell.forChosenScreen([&](qint64 s) { emit commands.udiskRequested(s); }, false);
                             });
    // The editors of image programs and GIF animations, one window a program.
    installEditorKind(context, kImageKind, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new ImageEditor(c, r);
    });
    installEditorKind(context, kGifKind, [](EditorContext& c, const EditorRequest& r) -> QWidget* {
        return new GifEditor(c, r);
    });
}

}  // namespace lumivex
