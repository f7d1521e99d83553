#pragma once

// The places of the main window where commands appear (menus, the toolbar,
// the tree's popups), each an action container that the window folders fill
// in their install functions. An entry goes to a slot: a number that fixes
// its order among the others, whoever adds them and in whatever order, so a
// new command or kind is added in its folder and the main window is not
// edited.
//
//   QAction* clock = places.add(ActionPlace::Toolbar, toolbar_slots::Clock, "DateView", "较时",
//                               [&] { emit commands.clockRequested(); });

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QToolBar;
class QWidget;

namespace lumivex {

enum class ActionPlace {
    FileMenu,           // "文件" (File1)
    ProgramMenu,        // "节目" (programMenu)
    SetupMenu,          // "设置" (N2)
    ScreenControlMenu,  // "屏幕控制" (N10)
    WindowMenu,         // "窗口" (Window1)
    LanguageMenu,       // "语言" (N16)
    HelpMenu,           // "帮助" (Help1)
    Toolbar,            // RzToolbar1
    ScreenPopup,        // a screen's popup in the tree (PopupMenu1)
    ProgramPopup,       // a program's popup in the tree (PopupMenu3)
};

// The slots of each place, in display order.
namespace toolbar_slots {
enum : int {
    AddScreen = 100, ProgramGroup = 200, TextProgram = 300, RichTextProgram = 400, Clock = 500,
    ImageProgram = 600, GifProgram = 700, InstantMessage = 800, ScreenParameters = 900, Alarm = 1000,
    Monitor = 1100, Brightness = 1200, PowerSchedule = 1300, Exit = 1400,
};
}
namespace file_slots {
enum : int { Udisk = 100, Exit = 1000 };
}
namespace program_menu_slots {
enum : int { AddScreen = 100, NewProgram = 200 };
}
namespace setup_slots {
enum : int { SoftwareSettings = 100, LinkSettings = 200, ScreenParameters = 300 };
}
namespace screen_control_slots {
enum : int { On = 100, Off = 200, Restart = 300 };
}
namespace screen_popup_slots {
enum : int {
    SendAll = 100, PreviewAll = 200, SendScreens = 250, SendToUdisk = 300, Rename = 400,
    ScreenParameters = 500, Remove = 600, ClearCard = 700, MaskMessages = 800, TimeSettings = 900,
    ScreenLink = 1000, NewProgram = 1100,
};
}
namespace program_popup_slots {
enum : int { Send = 100, Rename = 200, Renumber = 300, MoveUp = 400, MoveDown = 500, Delete = 600 };
}

// One place: a menu or a toolbar whose entries stay in slot order.
class ActionContainer {
public:
    explicit ActionContainer(QMenu* menu);
    explicit ActionContainer(QToolBar* toolbar);

    // Puts the action after every entry of a lower or equal slot.
    void addAction(QAction* action, int slot);
    // A separator line at the slot (menus).
    void addSeparator(int slot);
    QWidget* widget() const;

private:
    QAction* insertionPoint(int slot) const;
    void remember(QAction* action, int slot);

    QMenu* m_menu = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::vector<std::pair<int, QAction*>> m_entries;  // in display order
};

// Every place of the main window.
class ActionPlaces {
public:
    virtual ~ActionPlaces() = default;
    virtual ActionContainer& container(ActionPlace place) = 0;
    // The owner of actions made for the places (the main window).
    virtual QObject* actionOwner() = 0;

    // Makes an action with its object name (the language table's) and
    // built-in text, runs `run` when it is triggered, and puts it in the place.
    QAction* add(ActionPlace place, int slot, const char* objectName, const QString& text, std::function<void()> run);
};

}  // namespace lumivex
