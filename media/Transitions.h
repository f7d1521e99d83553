#pragma once

// The page transitions of the preview: how a page picture enters over the
// one before it. One pure function draws any frame of any effect, so the
// preview window, the command-line tool and the tests see the same pictures.
//
// Effects are known by their style numbers, which the program's display
// modes map to (modeToTransitionStyle). Frame t = 0 is exactly the old
// page and t = 1 exactly the new one. How long an effect lasts follows the
// program's speed (transitionDurationMs; docs/preview.md).

#include <QChar>
#include <QImage>
#include <QList>
#include <QString>

namespace lumivex {

namespace transition {
constexpr int RevealFromLeft = 5;
constexpr int RevealFromRight = 6;
constexpr int RevealOutFromMiddle = 11;
constexpr int RevealInFromSides = 12;
constexpr int SlideInFromBottom = 20;
constexpr int SlideInFromTop = 21;
constexpr int RevealFromTop = 22;
constexpr int RevealFromBottom = 23;
constexpr int ExpandInFromTop = 25;
constexpr int RevealFromMiddleHoriz = 28;
constexpr int SlideInFromTopBottom = 29;
constexpr int PushAndSqueezeLeft = 132;
constexpr int PushUp = 134;
constexpr int BlindVertically = 137;
constexpr int BlindHorizontally = 138;
constexpr int Immediately = 173;

// Height or width of one slat of the blinds, in pixels.
constexpr int kBlindSlat = 8;
// An effect advances in this many steps, each `speed` milliseconds long.
constexpr int kSteps = 100;
}  // namespace transition

// The effect that previews a display mode (the mode's code character);
// modes without an effect of their own turn the page at once.
int modeToTransitionStyle(QChar modeCode);

// Every style that drawTransitionFrame draws, in ascending order.
const QList<int>& transitionStyles();
// The effect's English name ("Push and squeeze left"); empty when unknown.
QString transitionStyleName(int style);

// Milliseconds an effect of this style runs at the program's speed
// (1..255, out-of-range values clamped): kSteps steps of `speed` ms each;
// the immediate page turn takes none.
int transitionDurationMs(int style, int speed);

// Draws frame t (0..1, clamped) of the effect into `out`, which becomes a
// picture of `to`'s size in Format_RGB32. `from` is stretched to that size
// when it differs; a null `from` counts as black. Unknown styles turn the
// page at once. `out` is reused when it already has the right size and
// format, so a caller drawing many frames allocates once.
void drawTransitionFrame(int style, const QImage& from, const QImage& to, double t, QImage& out);
QImage drawTransitionFrame(int style, const QImage& from, const QImage& to, double t);

}  // namespace lumivex
