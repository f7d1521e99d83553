#pragma once

// What an editor hands to the preview window: the page pictures of a
// program, in page order, with the screen size and the effect settings.

#include <QChar>
#include <QStringList>

namespace lumivex {

struct PreviewPageList {
    QStringList pages;          // picture files, page 1 first
    int width = 512;            // screen size in pixels
    int height = 64;
    QChar modeCode = u'1';      // the program's display (entry) mode code
    int speed = 1;              // the program's effect speed
    int stayCount = 1;          // pause between pages, in units of 200 ms
};

}  // namespace lumivex
