#pragma once

// Pictures of what a program lights on its screen, for people to look at.

#include "content/Compilers.h"

#include <QImage>
#include <QList>

namespace lumivex {

// The LEDs that the packed planes of one page light: red, green, or yellow
// (both) on black. `planes` holds packedPageSize(width, height, dual) bytes.
QImage litLedImage(const uchar* planes, int width, int height, bool dual);

// The lit LEDs of a compiled block (planes at offset 30 of the frame).
QImage litLedImageOfBlock(const QByteArray& block, int width, int height, bool dual);

// Each page of a program as its screen shows it. A rich-text program is
// compiled and its blocks decoded, so the pictures are exactly what is
// sent. A text program is drawn by the card with its own font; it is shown
// here in the 16- or 32-dot height of that font with a CJK font of this
// system, one screen-sized page after another (an approximation of the
// card's glyphs, not its effects). Empty when nothing can be shown (the
// reporter has said why).
QList<QImage> renderProgramPages(Store& store, qint64 itemId, CompileReporter& reporter);

}  // namespace lumivex
