// The tuft-shape graph of brush profiles: what a sound graph is, reading it back, and the
// damaged graphs that refuse a brush set whole.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "params/BrushProfiles.h"

namespace quillora {
namespace {

// A sound graph of six points: X rises clearly from point to point and every coordinate lies
// between 0 and 1. The damaged cases below each break one of these conditions.
std::vector<TGraphPoint> RegularShape()
{
    return {{0, 1}, {0.1, 0.95}, {0.3, 0.9}, {0.5, 0.8}, {0.7, 0.6}, {0.9, 0.3}};
}

TEST(TuftShape, ASoundGraphPassesAndReadsBack)
{
    EXPECT_FALSE(TuftShapeProblem(RegularShape()));
    TMemIniFile ini;
    WriteTuftShape(ini, "Profile 0", RegularShape());
    const auto back = ReadTuftShape(ini, "Profile 0", {});
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, RegularShape());
    EXPECT_FALSE(ReadTuftShape(ini, "Profile 1", RegularShape())) << "no graph stored: the shape stays";
}

TEST(TuftShape, AMissingCoordinateTakesTheCurrentOne)
{
    TMemIniFile ini;
    WriteTuftShape(ini, "P", RegularShape());
    // Key numbers start at 0, so Y3 belongs to current[3]. The current value 0.42 differs from the
    // stored 0.8, which shows where the result came from.
    ini.DeleteKey("P", "Y3");
    std::vector<TGraphPoint> current = RegularShape();
    current[3].Y = 0.42;
    EXPECT_DOUBLE_EQ((*ReadTuftShape(ini, "P", current))[3].Y, 0.42);
}

struct TGraphCase {
    const char* Name;
    const char* Key;
    const char* Text;
};
// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const TGraphCase& c) { return os << c.Name; }
// Each row overwrites a single key of the sound graph, so that key is the only possible cause. X2
// is 0.3, so 0.3 for X3 does not rise at all and 0.305 rises by only 0.005.
const TGraphCase DamagedGraphs[] = {
    {"NodeCount7", "NodeCount", "7"},
    {"NodeCountBillion", "NodeCount", "1000000000"},
    {"NodeCountNegative", "NodeCount", "-1"},
    {"NodeCountText", "NodeCount", "six"},
    {"NaNCoordinate", "Y2", "NaN"},
    {"TextCoordinate", "X2", "abc"},
    {"InfiniteCoordinate", "X4", "inf"},
    {"AboveOne", "Y1", "1.5"},
    {"BelowZero", "X0", "-0.2"},
    {"NotRising", "X3", "0.3"},
    {"RisingTooLittle", "X3", "0.305"},
};
class DamagedTuftShape : public ::testing::TestWithParam<TGraphCase> {};

TEST_P(DamagedTuftShape, IsRefusedWithItsCause)
{
    const TGraphCase& c = GetParam();
    TMemIniFile ini;
    WriteTuftShape(ini, "P", RegularShape());
    ini.WriteString("P", c.Key, c.Text);
    // A damaged value throws even though a sound current shape is passed in; only a missing key
    // falls back to it.
    EXPECT_THROW(ReadTuftShape(ini, "P", RegularShape()), EProfileSetError);

    TProfileSet set(BrushProfileKind);
    set.AddProfile("Fine");
    set.AddProfile("Broken");
    // Section 1 is the second profile, "Broken". "Fine" has no graph stored, which is no problem,
    // so the message has to name the other one.
    WriteTuftShape(set.EditStorage(), TProfileSet::SectionName(1), RegularShape());
    set.EditStorage().WriteString(TProfileSet::SectionName(1), c.Key, c.Text);
    try {
        CheckBrushProfileSet(set, "/x/Brush.cfg");
        FAIL() << "accepted";
    } catch (const EProfileSetError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("/x/Brush.cfg"), std::string::npos) << what;
        EXPECT_NE(what.find("\"Broken\""), std::string::npos) << what;
    }
}
// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Graphs, DamagedTuftShape, ::testing::ValuesIn(DamagedGraphs),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
