// The transitions: where each effect takes every pixel from, at its start,
// its end and half way.

#include "media/Transitions.h"

#include <QImage>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

constexpr int W = 64;
constexpr int H = 32;

// A page whose every pixel says which page and which pixel it is.
QImage page(int which) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            img.setPixel(x, y, qRgb(which, x, y));
        }
    }
    return img;
}

struct Source {
    int page;  // 1 old, 2 new
    int x;
    int y;
    bool operator==(const Source&) const = default;
};

Source sourceOf(const QImage& frame, int x, int y) {
    const QRgb p = frame.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

const QImage kOld = page(1);
const QImage kNew = page(2);

TEST(Transitions, EveryStyleStartsOnTheOldPageAndEndsOnTheNew) {
    for (int style : transitionStyles()) {
        SCOPED_TRACE(style);
        EXPECT_EQ(drawTransitionFrame(style, kOld, kNew, 0.0), kOld);
        EXPECT_EQ(drawTransitionFrame(style, kOld, kNew, 1.0), kNew);
        // Out of range is clamped.
        EXPECT_EQ(drawTransitionFrame(style, kOld, kNew, -0.5), kOld);
        EXPECT_EQ(drawTransitionFrame(style, kOld, kNew, 2.0), kNew);
        const QImage half = drawTransitionFrame(style, kOld, kNew, 0.5);
        if (style == transition::Immediately) {
            EXPECT_EQ(half, kNew);
        } else {
            EXPECT_NE(half, kOld);
            EXPECT_NE(half, kNew);
        }
    }
}

TEST(Transitions, HalfWayEachEffectShowsTheRightPartOfEachPage) {
    struct Case {
        int style;
        int x, y;
        Source expected;
    };
    using namespace transition;
    const Case cases[] = {
        {RevealFromLeft, 10, 5, {2, 10, 5}},
        {RevealFromLeft, 50, 5, {1, 50, 5}},
        {RevealFromRight, 10, 5, {1, 10, 5}},
        {RevealFromRight, 50, 5, {2, 50, 5}},
        {RevealOutFromMiddle, 32, 5, {2, 32, 5}},
        {RevealOutFromMiddle, 2, 5, {1, 2, 5}},
        {RevealOutFromMiddle, 62, 5, {1, 62, 5}},
        {RevealInFromSides, 2, 5, {2, 2, 5}},
        {RevealInFromSides, 62, 5, {2, 62, 5}},
        {RevealInFromSides, 32, 5, {1, 32, 5}},
        {RevealFromTop, 5, 3, {2, 5, 3}},
        {RevealFromTop, 5, 20, {1, 5, 20}},
        {RevealFromBottom, 5, 3, {1, 5, 3}},
        {RevealFromBottom, 5, 20, {2, 5, 20}},
        {RevealFromMiddleHoriz, 5, 16, {2, 5, 16}},
        {RevealFromMiddleHoriz, 5, 2, {1, 5, 2}},
        {RevealFromMiddleHoriz, 5, 30, {1, 5, 30}},
        // The new page's top row has come half way up.
        {SlideInFromBottom, 5, 16, {2, 5, 0}},
        {SlideInFromBottom, 5, 3, {1, 5, 3}},
        // Its bottom row has come half way down.
        {SlideInFromTop, 5, 15, {2, 5, 31}},
        {SlideInFromTop, 5, 20, {1, 5, 20}},
        // Halves meet in the middle: the upper from the top, the lower from the bottom.
        {SlideInFromTopBottom, 5, 7, {2, 5, 15}},
        {SlideInFromTopBottom, 5, 24, {2, 5, 16}},
        {SlideInFromTopBottom, 5, 16, {1, 5, 16}},
        // The old page moves up, the new one follows it.
        {PushUp, 5, 3, {1, 5, 19}},
        {PushUp, 5, 16, {2, 5, 0}},
        // The new page's left edge has come in to the middle; the old page
        // is squeezed into the left half.
        {PushAndSqueezeLeft, 32, 5, {2, 0, 5}},
        {PushAndSqueezeLeft, 40, 5, {2, 8, 5}},
        {PushAndSqueezeLeft, 10, 5, {1, 20, 5}},
        // The whole new page, stretched into the upper half.
        {ExpandInFromTop, 5, 8, {2, 5, 16}},
        {ExpandInFromTop, 5, 20, {1, 5, 20}},
        // Eight-row slats, each half open from its top.
        {BlindVertically, 5, 2, {2, 5, 2}},
        {BlindVertically, 5, 6, {1, 5, 6}},
        {BlindVertically, 5, 10, {2, 5, 10}},
        {BlindHorizontally, 2, 5, {2, 2, 5}},
        {BlindHorizontally, 6, 5, {1, 6, 5}},
        {BlindHorizontally, 10, 5, {2, 10, 5}},
        {Immediately, 5, 5, {2, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " at " << c.x << "," << c.y);
        const QImage frame = drawTransitionFrame(c.style, kOld, kNew, 0.5);
        EXPECT_EQ(sourceOf(frame, c.x, c.y), c.expected);
    }
}

TEST(Transitions, OldPageMayBeMissingOrOfAnotherSize) {
    QImage black(W, H, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(drawTransitionFrame(transition::RevealFromLeft, QImage(), kNew, 0.0), black);

    QImage small(W / 2, H / 2, QImage::Format_RGB32);
    small.fill(qRgb(9, 9, 9));
    const QImage start = drawTransitionFrame(transition::RevealFromLeft, small, kNew, 0.0);
    EXPECT_EQ(start.size(), kNew.size());
    EXPECT_EQ(start.pixel(W - 1, H - 1), qRgb(9, 9, 9));

    // An output buffer of another size or format is replaced.
    QImage out(3, 3, QImage::Format_Mono);
    drawTransitionFrame(transition::PushUp, kOld, kNew, 1.0, out);
    EXPECT_EQ(out, kNew);
}

TEST(Transitions, ModesMapToTheirEffects) {
    using namespace transition;
    const std::pair<char16_t, int> cases[] = {
        {u'2', PushAndSqueezeLeft}, {u'3', SlideInFromBottom},   {u'4', SlideInFromTop},
        {u'5', RevealFromBottom},   {u'6', RevealFromTop},       {u'7', RevealFromLeft},
        {u'8', RevealFromRight},    {u'9', RevealOutFromMiddle}, {u'a', RevealInFromSides},
        {u'b', BlindVertically},    {u'c', BlindHorizontally},   {u'd', RevealFromMiddleHoriz},
        {u'e', SlideInFromTopBottom}, {u'f', PushAndSqueezeLeft}, {u'g', PushUp},
        {u'k', ExpandInFromTop},    {u'0', Immediately},         {u'1', Immediately},
        {u'h', Immediately},        {u's', Immediately},         {u'A', Immediately},
        {u'\\', Immediately},
    };
    for (const auto& [code, style] : cases) {
        EXPECT_EQ(modeToTransitionStyle(QChar(code)), style) << char(code);
    }
    EXPECT_EQ(transitionStyleName(PushAndSqueezeLeft), QStringLiteral("Push and squeeze left"));
}

TEST(Transitions, SpeedSetsHowLongAnEffectRuns) {
    using namespace transition;
    EXPECT_EQ(transitionDurationMs(RevealFromLeft, 5), 500);
    EXPECT_EQ(transitionDurationMs(RevealFromLeft, 1), 100);
    EXPECT_EQ(transitionDurationMs(RevealFromLeft, 0), 100);
    EXPECT_EQ(transitionDurationMs(RevealFromLeft, 1000), 25500);
    EXPECT_EQ(transitionDurationMs(Immediately, 200), 0);
    EXPECT_EQ(transitionDurationMs(4711, 5), 0);
}

}  // namespace
}  // namespace lumivex::test
