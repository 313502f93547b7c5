// The main window's rules that need no window: first layout height, brand name place, paper in
// view, brush quarter, remote tilt, packing percentage, dot cursor size; and the scene cursor.
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/SceneCursor.h"

#include <gtest/gtest.h>

#include <string>

namespace quillora {
namespace {

// Calls the rules as plain functions with literal inputs and compares the results with worked-out
// values. Larger rule sets are tables: a row struct, a fixture that carries one row and a single
// TEST_P that checks it, with the row's Name ending the test's name. Rows are filled by position,
// so reordering a struct's fields silently changes what its rows mean. The paper and cursor tests
// pass lambdas in place of a real view and scene.
struct TLayoutCase {
    const char* Name;
    bool UseWorkArea;
    QSize WorkArea, Screen;
    int Height;
};

class LayoutHeight : public testing::TestWithParam<TLayoutCase> {};

TEST_P(LayoutHeight, LogicalPixelsScaledOnceAtMostTheWorkArea)
{
    const TLayoutCase& c = GetParam();
    EXPECT_EQ(LayoutDefaultHeight(c.UseWorkArea, c.WorkArea, c.Screen), c.Height);
}

// Logical sizes: a 1920 x 1080 screen at 150 % is 1280 x 720 logical, so 768 is cut to the work
// area once instead of growing to 768 x 1.5 x 1.5.
INSTANTIATE_TEST_SUITE_P(MainWindow, LayoutHeight,
                         testing::Values(TLayoutCase{"landscape", false, {1920, 1040}, {1920, 1080}, 768},
                                         TLayoutCase{"portrait", false, {1080, 1880}, {1080, 1920}, 676},
                                         TLayoutCase{"hidpi_150_cut_to_work_area", false, {1280, 690}, {1280, 720}, 690},
                                         TLayoutCase{"work_area_height", true, {1920, 1040}, {1920, 1080}, 1040}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TQuarterCase {
    const char* Name;
    float X, Z;
    TQuarter Quarter;
};

class BrushQuarter : public testing::TestWithParam<TQuarterCase> {};

TEST_P(BrushQuarter, TheLineXEqualsZeroCountsAsLeft)
{
    // Both axes break ties one way: right needs x > 0 and bottom needs z > 0, so (1, 0) is top
    // right and the origin is top left.
    EXPECT_EQ(QuarterOf(GetParam().X, GetParam().Z), GetParam().Quarter);
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(MainWindow, BrushQuarter,
                         testing::Values(TQuarterCase{"bottom_right", 1, 1, TQuarter::qtBottomRight},
                                         TQuarterCase{"top_right", 1, -1, TQuarter::qtTopRight},
                                         TQuarterCase{"right_on_z_zero", 1, 0, TQuarter::qtTopRight},
                                         TQuarterCase{"x_zero_bottom", 0, 1, TQuarter::qtBottomLeft},
                                         TQuarterCase{"x_zero_top", 0, -1, TQuarter::qtTopLeft},
                                         TQuarterCase{"origin", 0, 0, TQuarter::qtTopLeft},
                                         TQuarterCase{"bottom_left", -1, 1, TQuarter::qtBottomLeft}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TTiltCase {
    const char* Name;
    float X, Y, Z;
    // In the rows' order: axis pair (0 xy, 1 xz, 2 yz), magnification from 0 to 1, swap, then the
    // two flips.
    TRemoteTiltSettings Settings;
    float A, B;
};

class RemoteTilt : public testing::TestWithParam<TTiltCase> {};

TEST_P(RemoteTilt, AxisPairMagnificationSwapAndFlips)
{
    const TTiltCase& c = GetParam();
    const auto [a, b] = ConvertRemoteTilt(c.X, c.Y, c.Z, c.Settings);
    EXPECT_NEAR(a, c.A, 1e-4);
    EXPECT_NEAR(b, c.B, 1e-4);
}

// The expected angles fit a factor of 1 + magnification x (85 / 35 - 1), applied before the clamp
// and the sign change. At 0.5 that is about 1.714, so 14 reads -24; at 1, 60 would pass 145 and is
// held at 85.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, RemoteTilt,
    testing::Values(TTiltCase{"xy_negated", 10, 20, 30, {0, 0, false, false, false}, -10, -20},
                    TTiltCase{"xz", 10, 20, 30, {1, 0, false, false, false}, -10, -30},
                    TTiltCase{"yz", 10, 20, 30, {2, 0, false, false, false}, -20, -30},
                    TTiltCase{"unknown_pair_is_level", 10, 20, 30, {7, 1, true, true, true}, 0, 0},
                    TTiltCase{"full_magnification_35_reads_85", 35, -35, 0, {0, 1, false, false, false}, -85, 85},
                    TTiltCase{"clamped_at_85", 60, 0, 0, {0, 1, false, false, false}, -85, 0},
                    TTiltCase{"half_magnification", 14, 0, 0, {0, 0.5f, false, false, false}, -24, 0},
                    TTiltCase{"swapped", 10, 20, 0, {0, 0, true, false, false}, -20, -10},
                    TTiltCase{"swapped_then_flipped", 10, 20, 0, {0, 0, true, true, true}, 20, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MainWindowRules, PackingPercentRoundsAndNeverDividesByZero)
{
    EXPECT_EQ(PackingPercent(1, 3), 33);
    // 66.7 must become 67; truncation would give 66.
    EXPECT_EQ(PackingPercent(2, 3), 67);
    EXPECT_EQ(PackingPercent(3, 3), 100);
    EXPECT_EQ(PackingPercent(5, 0), 0);
}

TEST(MainWindowRules, DotCursorSizeAt96AndScaledPPI)
{
    // Not proportional to the size: 5 gives 30, yet 1 gives 9 rather than 6, while 0 stays 0. The
    // pixel density then scales the result, 30 x 144 / 96 = 45.
    EXPECT_FLOAT_EQ(DotCursorPixels(1, 96), 9);
    EXPECT_FLOAT_EQ(DotCursorPixels(5, 96), 30);
    EXPECT_FLOAT_EQ(DotCursorPixels(5, 144), 45);
    EXPECT_FLOAT_EQ(DotCursorPixels(0, 96), 0);
}

TEST(MainWindowRules, BrandnameSitsAwayFromTheIcons)
{
    // The point is the picture's centre: a margin of 32 plus half the width across, and 9 plus
    // half the height up from the bottom edge.
    EXPECT_EQ(BrandnamePlace(false, 800, 600, {200, 68}, 1.0f), QPoint(32 + 100, 600 - (9 + 34)));
    EXPECT_EQ(BrandnamePlace(true, 800, 600, {200, 68}, 1.0f), QPoint(800 - 132, 557));
    // Only the margins are scaled here, as the picture's size comes in already scaled: 32 x 1.5 =
    // 48, and 9 x 1.5 = 13.5 rounds to 14.
    EXPECT_EQ(BrandnamePlace(false, 800, 600, {300, 102}, 1.5f), QPoint(48 + 150, 600 - (14 + 51)));
}

// A view of 100 x 100 pixels, one pixel per scene unit, the scene origin at view (50, 50) plus
// an offset that drags the paper (20 x 10 units) around.
class PaperInView : public testing::Test {
protected:
    bool Within(glm::vec2 offset, float margin)
    {
        // The first lambda maps view to scene and the second scene to view; they must stay exact
        // inverses, or the two directions would describe different papers.
        return PaperWithinView(
            {20, 10}, 100, 100, margin, [&](glm::vec2 s) { return s - glm::vec2(50) - offset; },
            [&](glm::vec2 p) { return p + glm::vec2(50) + offset; });
    }
};

TEST_F(PaperInView, DraggedOutIsOutsideTouchingTheInsetBorderIsInside)
{
    EXPECT_TRUE(Within({0, 0}, 10));
    // The paper's right edge (x = 10) exactly on the inset left border (10 pixels): inside.
    EXPECT_TRUE(Within({-50, 0}, 10));
    EXPECT_FALSE(Within({-50.5f, 0}, 10));
    EXPECT_FALSE(Within({0, 200}, 10));
    // The paper reaches 5 units below its centre, so its far edge is at 50 - 46 + 5 = 9, short of
    // the inset border at 10; an offset of -45 puts it exactly on 10.
    EXPECT_FALSE(Within({0, -46}, 10));
    EXPECT_TRUE(Within({0, -45}, 10));
}

// ---- the scene cursor

TEST(SceneCursor, JustPressedFollowsTouchWhateverWasDownSays)
{
    TSCursor c;
    c.SetIsDown(true);
    EXPECT_TRUE(c.JustPressed());
    c.SetIsDown(true);  // held: no longer just pressed
    EXPECT_FALSE(c.JustPressed());
    c.SetTouchDown(true);
    // The button is still held, so this press comes from the touch alone.
    EXPECT_TRUE(c.JustPressed());
    c.TouchAsPress = false;
    EXPECT_FALSE(c.JustPressed());
}

TEST(SceneCursor, UpdateReportsMovementAndKeepsThePointOnAMiss)
{
    TSCursor c;
    bool onPaper = true;
    // Stands in for the scene's hit test at a tenth of the view position. A miss returns before
    // writing p, and onPaper is captured by reference so the test can switch to misses later.
    c.Ground = [&](const QPointF& pos, glm::vec2& p) {
        if (!onPaper) return false;
        p = {float(pos.x()) / 10, float(pos.y()) / 10};
        return true;
    };
    EXPECT_TRUE(c.Update({30, 40}));
    // Measured from the fresh cursor's position at the origin: the 30, 40, 50 triangle.
    EXPECT_FLOAT_EQ(c.MovingSpeed, 50);
    EXPECT_EQ(c.Point, glm::vec2(3, 4));
    EXPECT_FALSE(c.Update({30, 40}));
    EXPECT_FLOAT_EQ(c.MovingSpeed, 0);
    onPaper = false;
    // The result tells whether the cursor moved, not whether it hit: on a miss Pos still advances,
    // while Point keeps the last place found on the paper.
    EXPECT_TRUE(c.Update({900, 900}));
    EXPECT_FALSE(c.Hit);
    EXPECT_EQ(c.Point, glm::vec2(3, 4));
    EXPECT_EQ(c.Pos, QPointF(900, 900));
}

// The underlay a snap-down paints into: the paint map times the scale, lowered only as far as
// the driver's largest texture needs.
struct TSnapSizeCase {
    const char* Name;
    TDim2D Paint;
    // A MaxTexture of 0 means the limit is unknown, and the scale is then used as asked.
    int Scale, MaxTexture;
    TDim2D Want;
};
// Lets GoogleTest print a failing row by its name; it has to be in the struct's own namespace to
// be found.
std::ostream& operator<<(std::ostream& os, const TSnapSizeCase& c) { return os << c.Name; }

// The scale drops to the largest whole number that fits the longer side: 16384 / 2000 gives 8, and
// 16384 / 3000 gives 5. It stops at 1, so a paint map 20000 wide keeps its size even though that
// exceeds the limit.
const TSnapSizeCase SnapSizeCases[] = {
    {"DefaultScale", {128, 96}, 6, 16384, {768, 576}},
    {"NoLimitKnown", {2000, 1000}, 16, 0, {32000, 16000}},
    {"LoweredToFit", {2000, 1000}, 16, 16384, {16000, 8000}},
    {"TallPaperLimitedByHeight", {500, 3000}, 6, 16384, {2500, 15000}},
    {"NeverBelowOne", {20000, 100}, 4, 16384, {20000, 100}},
    {"ZeroScaleIsOne", {128, 96}, 0, 16384, {128, 96}},
};

class SnapDownSize : public ::testing::TestWithParam<TSnapSizeCase> {};

TEST_P(SnapDownSize, ScaledPaintMapWithinTheDriversLimit)
{
    const TSnapSizeCase& c = GetParam();
    EXPECT_EQ(SnapDownTargetDim(c.Paint, c.Scale, c.MaxTexture), c.Want);
}
INSTANTIATE_TEST_SUITE_P(Rows, SnapDownSize, ::testing::ValuesIn(SnapSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
