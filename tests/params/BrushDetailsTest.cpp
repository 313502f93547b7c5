// The brush-details levels: what each one shows, and how a pressed pen raises the level.
#include "params/BrushDetails.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using enum TBrushShader;

TEST(BrushDetails, EachLevelSetsItsLook)
{
    // The rows fill TBrushUILook by position, so their order must match its members. Levels 0 and
    // 1 differ only in the dot cursor, level 4 adds the handle to level 3, and level 5 drops
    // "indicative only".
    struct TRow {
        int Level;
        TBrushUILook Look;
    };
    // dot cursor, hide brush, handle, indicative only, shadow, transparent, shader, fader, layer, arrow
    const TRow rows[] = {
        {0, {false, true, false, true, false, false, bsSimple, false, false, true}},
        {1, {true, true, false, true, false, false, bsSimple, false, false, true}},
        {2, {true, false, false, true, false, false, bsSimple, true, false, false}},
        {3, {true, false, false, true, false, true, bsOutlined, true, true, false}},
        {4, {true, false, true, true, false, true, bsOutlined, true, true, false}},
        {5, {true, false, true, false, false, true, bsOutlined, true, true, false}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Level);
        EXPECT_EQ(BrushUILook(r.Level), r.Look);
    }
    // Out of range: the nearest level.
    EXPECT_EQ(BrushUILook(-3), BrushUILook(0));
    EXPECT_EQ(BrushUILook(9), BrushUILook(5));
}

TEST(BrushDetails, HintsNameTheLevelAndLimitingStopsAtLow)
{
    EXPECT_EQ(BrushUILevelHint(2), "Brush Details: Low");
    EXPECT_EQ(BrushUILevelHint(5), "Brush Details: Full");
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values. The lambda captures nothing, so the + below can turn it into a plain function
    // pointer.
    const auto upper = [](const char* s) {
        std::string t(s);
        for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    EXPECT_EQ(BrushUILevelHint(0, +upper), "BRUSH DETAILS: NONE");
    // Pairs of level and limited level: anything above 2 comes down to 2, lower levels stay, and
    // -1 is raised to 0.
    const std::pair<int, int> limits[] = {{5, 2}, {3, 2}, {2, 2}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto& [level, limited] : limits) EXPECT_EQ(LimitedBrushUILevel(level), limited) << level;
}

TEST(BrushDetails, ALevelAppliesOnceUnlessForcedAndThePenRaisesItWhileDown)
{
    TBrushUILevelState s;
    // -1 stands for no level applied yet, so the first Apply counts as a change.
    EXPECT_EQ(s.Applied(), -1);
    bool changed = false;
    EXPECT_TRUE(s.Apply(2, false, &changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(s.Apply(2, false, &changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(s.Apply(2, true, &changed));  // forced: applied again, but nothing changed
    EXPECT_FALSE(changed);
    EXPECT_EQ(s.Applied(), 2);

    // A release with nothing forced does nothing.
    EXPECT_EQ(s.Force(false, 2), std::nullopt);
    struct TRow {
        int Chosen, WhileDown;
    };
    // While the pen is down the level is at least 4: a chosen 0 becomes 4, a chosen 5 stays 5. The
    // release gives back the chosen level once, and a second release gives nothing.
    for (const TRow r : {TRow{0, 4}, TRow{2, 4}, TRow{4, 4}, TRow{5, 5}}) {
        SCOPED_TRACE(r.Chosen);
        EXPECT_EQ(s.Force(true, r.Chosen), r.WhileDown);
        EXPECT_TRUE(s.Forced());
        EXPECT_EQ(s.Force(false, r.Chosen), r.Chosen);
        EXPECT_FALSE(s.Forced());
        EXPECT_EQ(s.Force(false, r.Chosen), std::nullopt);
    }
}

} // namespace
} // namespace quillora
