// The pressure curve: remapping, the brush panel's bend, editing without equal inputs, and .acv
// files, including files no curve should come from.
#include "input/AdjustmentCurve.h"

#include "InputTestUtil.h"
#include "foundation/QuilloraError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Drives TAdjustmentCurve from four sides, namely the bend value, mouse calls, byte strings and
// files, and judges it by its points and by RemapCurve. Points are counted from 1 and run 0 to 255
// on both axes, while RemapCurve takes and returns 0 to 1, so the tests scale by 255. Words builds
// the file images as 16-bit words, high byte first, in which a point is written output first and
// input second. The file tests share a fixture that gives them a scratch directory of their own.
std::string Words(std::initializer_list<int> words)
{
    std::string s;
    for (int w : words) {
        s.push_back(char((w >> 8) & 0xFF));
        s.push_back(char(w & 0xFF));
    }
    return s;
}

class CurveFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files. A parameterised test has a slash in its name, so Dir is then nested and
        // create_directories has to make the parents too.
        Dir = fs::temp_directory_path() / ("quillora_curves_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir / "Curves");
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

// The comparisons are exact, so the identity has to hand back its input without rounding it
// through a table of 256 steps. The bend of -1 lifts 0.2 (input 51 of 255) well above itself,
// which is how the last check shows that a disabled curve is bypassed rather than reset.
TEST(AdjustmentCurve, TheIdentityPassesEveryInputAndZeroStaysZero)
{
    TAdjustmentCurve c;
    EXPECT_TRUE(c.PassThru());
    for (float x : {0.0f, 0.01f, 0.3f, 0.99f, 1.0f}) EXPECT_EQ(c.RemapCurve(x), x);
    c.SetPressureAdjustmentSimple(-1);
    EXPECT_EQ(c.RemapCurve(0), 0.0f);
    c.SetEnabled(false);
    EXPECT_EQ(c.RemapCurve(0.2f), 0.2f);
}

// X is the input and Y the output of the point that Value adds. A negative Value lifts light
// pressure: the rows keep Y at 128 and move X by 96 per unit, so -0.5 gives 128 - 48 = 80. A
// positive Value puts the point below the diagonal, as 229 to 191 for 1.
struct TBendRow {
    const char* Name;
    float Value;
    int X, Y;
};
class AdjustmentCurveBend : public testing::TestWithParam<TBendRow> {};

TEST_P(AdjustmentCurveBend, AddsOnePointAndPassesThroughIt)
{
    const TBendRow& r = GetParam();
    TAdjustmentCurve c;
    int changes = 0;
    // Counts notifications: the whole bend must report one change, however many steps it takes
    // inside.
    c.OnCurveChange = [&](TAdjustmentCurve&) { ++changes; };
    c.SetPressureAdjustmentSimple(r.Value);
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Point(2), (TAdjustmentCurve::TCurvePoint{r.X, r.Y}));
    EXPECT_FALSE(c.PassThru());
    EXPECT_NEAR(c.RemapCurve(float(r.X) / 255) * 255, float(r.Y), 0.01);
    EXPECT_EQ(c.RemapCurve(1.0f), 1.0f);
    EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdjustmentCurveBend,
                         testing::Values(TBendRow{"minus1", -1, 32, 128}, TBendRow{"minus_half", -0.5f, 80, 128},
                                         TBendRow{"minus_quarter", -0.25f, 104, 128},
                                         TBendRow{"quarter", 0.25f, 177, 167}, TBendRow{"half", 0.5f, 194, 175},
                                         TBendRow{"one", 1, 229, 191}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A move without the button picks the point under the cursor and a move with it drags the picked
// point, so the first call must come before the drags. Dragging the end back to 255 restores
// PassThru, which therefore follows the points and not whether an edit took place. The second half
// checks the same after a round trip through bytes.
TEST(AdjustmentCurve, PassThruIsTrueExactlyForTheTwoPointIdentity)
{
    TAdjustmentCurve c;
    c.OnMouseMove({255, 255}, false);  // picks the last point
    c.OnMouseMove({255, 200}, true);   // drags it down
    EXPECT_FALSE(c.PassThru());
    EXPECT_NEAR(c.RemapCurve(1.0f), 200.0f / 255, 1e-6);
    c.OnMouseMove({255, 255}, true);  // and back
    EXPECT_TRUE(c.PassThru());
    c.SetPressureAdjustmentSimple(0.5f);
    TAdjustmentCurve loaded;
    loaded.ApplyCurveBytes(c.CurveToBytes());
    EXPECT_FALSE(loaded.PassThru());
    EXPECT_NEAR(loaded.RemapCurve(194.0f / 255), 175.0f / 255, 1e-4);
}

TEST(AdjustmentCurve, AboveTheLastPointTheLastOutputHoldsAsDrawn)
{
    TAdjustmentCurve c;
    // Three points as output, input: 0 at 0, 200 at 128 and 220 at 200. Inputs 201 to 255 lie past
    // the last point and hold 220, in RemapCurve and in the table alike.
    c.ApplyCurveBytes(Words({4, 5, 3, 0, 0, 200, 128, 220, 200, 2, 0, 0, 255, 255}));
    for (float x : {201.0f, 230.0f, 255.0f}) EXPECT_NEAR(c.RemapCurve(x / 255) * 255, 220.0f, 1e-3) << x;
    EXPECT_EQ(c.LUT()[250], 220);
}

// Two points on one input would leave a segment of zero width to interpolate over, which the
// isfinite loop at the end would show. The second click is too far in output to pick the point at
// 100, yet must not add another there. The drags then try to push that point onto the inputs of
// both ends, and its X stays 100.
TEST(AdjustmentCurve, ClicksAndDragsNeverMakeEqualOrDecreasingInputs)
{
    TAdjustmentCurve c;
    c.OnMouseDown({100, 100}, true, false);
    c.OnMouseUp();
    ASSERT_EQ(c.Count(), 3);
    c.OnMouseDown({100, 220}, true, false);  // the same input, far in output
    c.OnMouseUp();
    EXPECT_EQ(c.Count(), 3);
    c.OnMouseMove({100, 100}, false);
    c.OnMouseMove({0, 50}, true);  // an inner point onto the first one's input
    EXPECT_EQ(c.Point(2).X, 100);
    c.OnMouseMove({255, 50}, true);
    EXPECT_EQ(c.Point(2).X, 100);
    for (int i = 2; i <= c.Count(); ++i) EXPECT_GT(c.Point(i).X, c.Point(i - 1).X);
    for (int x = 0; x <= 255; ++x) EXPECT_TRUE(std::isfinite(c.RemapCurve(float(x) / 255)));
}

// Clicks at inputs 1 and 0 add nothing. The full curve gets 29 points at 8 to 232 besides its two
// ends, so input 250 is free and the click is refused for the count of 31 alone. With the last two
// arguments swapped, the click at 128 asks for a removal and gets the message even though no point
// lies there.
TEST(AdjustmentCurve, ClickRulesAtTheFirstPointTheLowEdgeAndAFullCurve)
{
    TAdjustmentCurve c;
    c.OnMouseDown({3, 3}, true, false);  // within 5 of the first point: a new point beside it
    EXPECT_EQ(c.Count(), 3);
    TAdjustmentCurve low;
    low.OnMouseDown({1, 40}, true, false);
    low.OnMouseDown({0, 80}, true, false);
    EXPECT_EQ(low.Count(), 2);
    TAdjustmentCurve full;
    for (int i = 1; full.Count() < 31; ++i) full.AddPoint({i * 8, i * 8});
    full.OnMouseDown({250, 10}, true, false);
    EXPECT_EQ(full.Count(), 31);
    std::string said;
    TAdjustmentCurve two;
    two.OnMessage = [&](const std::string& m) { said = m; };
    two.OnMouseDown({128, 30}, false, true);
    EXPECT_EQ(said, "At least two points must exist.");
    EXPECT_EQ(two.Count(), 2);
}

// Fourteen words of two bytes: three of header, three points and five that close the file. The
// middle point (128, 64) reads 00 40 00 80, output before input. The tr call squeezes od's padding
// and line breaks to single spaces, so the comparison doesn't hang on its layout.
TEST_F(CurveFiles, AThreePointCurveIsTheExact28Bytes)
{
    TAdjustmentCurve c;
    c.AddPoint({128, 64});
    const std::string file = (Dir / "Curves" / "three.acv").string();
    c.SaveToFile(file);
    EXPECT_EQ(RunCommand("od -An -tx1 " + ShellQuote(file) + " | tr -s ' \\n' ' '"),
              " 00 04 00 05 00 03 00 00 00 00 00 40 00 80 00 ff 00 ff 00 02 00 00 00 00 00 ff 00 ff ");
    EXPECT_EQ(fs::file_size(file), 28u);
}

TEST_F(CurveFiles, LoadThenSaveOfValidCurvesIsByteIdentical)
{
    for (int n = 2; n <= TAdjustmentCurve::MaxPoints; ++n) {
        std::string bytes = Words({4, 5, n});
        for (int i = 0; i < n; ++i) {
            // Inputs spread evenly from 0 to 255 and strictly increase, while the outputs jump
            // about: for n = 3 the middle point has input 127 and output (889 + 13) % 256 = 134.
            // Outputs need not rise for a file to be valid.
            const int x = n == 1 ? 0 : i * 255 / (n - 1);
            bytes += Words({(x * 7 + 13 * i) % 256, x});
        }
        bytes += Words({2, 0, 0, 255, 255});
        const fs::path in = Dir / "Curves" / "in.acv", out = Dir / "Curves" / "out.acv";
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // LoadFromFile opens the file.
        std::ofstream(in, std::ios::binary) << bytes;
        TAdjustmentCurve c;
        c.LoadFromFile(in.string());
        ASSERT_EQ(c.Count(), n);
        c.SaveToFile(out.string());
        std::ifstream f(out, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(back, bytes) << n << " points";
    }
}

struct THostileRow {
    const char* Name;
    std::string Bytes;
    const char* Message;
};
class CurveHostileFiles : public CurveFiles, public testing::WithParamInterface<THostileRow> {};

// The curve starts bent rather than as the identity, so a refused load that reset it would show.
// Equality covers the stored state, and the remap at 194 shows that the curve still works as
// before.
TEST_P(CurveHostileFiles, AreRefusedWithTheCurveUnchanged)
{
    const THostileRow& r = GetParam();
    TAdjustmentCurve c;
    c.SetPressureAdjustmentSimple(0.5f);
    TAdjustmentCurve before;
    before.SetPressureAdjustmentSimple(0.5f);
    const fs::path file = Dir / "Curves" / "hostile.acv";
    std::ofstream(file, std::ios::binary) << r.Bytes;
    try {
        c.LoadFromFile(file.string());
        ADD_FAILURE() << "loaded";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find(r.Message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(c == before);
    EXPECT_NEAR(c.RemapCurve(194.0f / 255), 175.0f / 255, 1e-4);
}

std::string Points(int n)
{
    std::string s = Words({4, 5, n});
    for (int i = 0; i < n; ++i) s += Words({i, i});
    return s + Words({2, 0, 0, 255, 255});
}

// Each row reaches one check. The count is judged before the length, since n255 holds just two
// points and still fails on its count. In truncated, three points are promised and two given;
// odd_byte ends in half a word. The inputs run 0, 128, 128 in equal_inputs and 0, 200, 128 in
// decreasing. The last row begins with a valid curve, so its size alone refuses it.
INSTANTIATE_TEST_SUITE_P(
    Rows, CurveHostileFiles,
    testing::Values(THostileRow{"version1", Words({1, 5, 2, 0, 0, 255, 255}), "File version is not supported."},
                    THostileRow{"empty", "", "File version is not supported."},
                    THostileRow{"n0", Words({4, 5, 0}), "holds 0 points"},
                    THostileRow{"n1", Words({4, 5, 1, 0, 0}), "holds 1 points"},
                    THostileRow{"n33", Points(33).substr(0, 200), "holds 33 points"},
                    THostileRow{"n255", Words({4, 5, 255, 0, 0, 1, 1}), "holds 255 points"},
                    THostileRow{"truncated", Words({4, 5, 3, 0, 0, 64, 128}), "cut short"},
                    THostileRow{"odd_byte", Words({4, 5, 2, 0, 0, 255}) + "\x01", "cut short"},
                    THostileRow{"equal_inputs", Words({4, 5, 3, 0, 0, 64, 128, 200, 128, 2, 0, 0, 255, 255}),
                                "do not increase"},
                    THostileRow{"decreasing", Words({4, 5, 3, 0, 0, 64, 200, 200, 128}), "do not increase"},
                    THostileRow{"ten_megabytes", Points(3) + std::string(10 << 20, '\0'), "too large"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Both kinds of slash are refused on every platform, and so are control characters such as a tab.
// Dots are refused just when they are the whole name, which is why "..x" passes.
TEST(AdjustmentCurve, PresetNamesAreFileNamesOnly)
{
    for (const char* bad : {"", ".", "..", "../x", "a/b", "x\\y", "tab\tname"}) EXPECT_FALSE(IsValidCurvePresetName(bad)) << bad;
    for (const char* good : {"User", "soft touch", "Firm-2", "..x"}) EXPECT_TRUE(IsValidCurvePresetName(good)) << good;
}

} // namespace
} // namespace quillora
