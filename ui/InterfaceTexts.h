#pragma once

// The interface language and the main window's texts that other windows
// show. The language layer fills the texts from table 语言; they stay empty
// while the built-in texts are in use.

#include <QString>

namespace lumivex {

struct InterfaceTexts {
    // 1 Simplified Chinese, 2 Traditional Chinese, 3 English; any other
    // value keeps the built-in texts.
    int LanguageSetting = 0;
    // The service marker was present when the program started: the
    // administrator password is not asked.
    bool ServiceMode = false;

    QString EditorCaptionText;  // new text programs' name and window caption
    QString SendOkText;         // result pane after a transfer
    QString SendFailText;
    QString FrameSuffixText;    // tree labels
    QString PageSuffixText;
    QString PagePrefixText;
    QString ResponseText1;      // answers of the card
    QString ResponseText2;
    QString ResponseText3;

    bool english() const { return LanguageSetting == 3; }
};

}  // namespace lumivex
