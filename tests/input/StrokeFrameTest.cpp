#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "InputTestUtil.h"
#include "input/StrokeFrame.h"

namespace quillora {
namespace {

TEST(StrokeFrameLine, PoseLineIsExact)
{
    const TStrokeFrame f = TStrokeFrame::Pose(Post(1, 2, 3, 0.5f, -18, -23, 0));
    EXPECT_EQ(f.AsString(), "s   1.00000   3.00000   2.00000 -18.00000 -23.00000   0.00000   0.50000 ");
    TStrokeFrame back;
    ASSERT_TRUE(ReadStrokeFrameLine(f.AsString(), false, back));
    EXPECT_EQ(back, f);
}

// The exact decimal value of a float, as coreutils printf reads it (a hexadecimal float).
std::string HexArg(float v)
{
    char buf[64];
    const double d = double(v);
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::hex);
    return std::string(std::signbit(d) ? "-0x" : "0x") + std::string(buf, res.ptr);
}

struct TPrintfCase {
    const char* Name;
    TStrokeFrame Frame;
    std::string Format;          // printf format of the line
    std::vector<float> Args;     // in the order the line carries them
};
std::ostream& operator<<(std::ostream& os, const TPrintfCase& c) { return os << c.Name; }

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

std::vector<TPrintfCase> PrintfCases()
{
    std::vector<TPrintfCase> cases;
    const std::string f7 = "s" + Repeat(" %9.5f", 7) + " ";
    cases.push_back({"Pose", TStrokeFrame::Pose(Post(1, 2, 3, 0.5f, -18, -23, 0)), f7, {1, 3, 2, -18, -23, 0, 0.5f}});
    // Rounding at the fifth decimal, a negative that rounds to zero, a value wider than the
    // field, a negative zero.
    cases.push_back({"PoseRounding", TStrokeFrame::Pose(Post(0.123455f, -0.000001f, 123456.789f, 0.3f, 1e-5f, -0.0f, 99.999995f)), f7,
                     {0.123455f, 123456.789f, -0.000001f, 1e-5f, -0.0f, 99.999995f, 0.3f}});
    // Whole numbers with halves: printf rounds them to even.
    cases.push_back({"LoadingHalves", Cmd('l', {0.5f, 1.5f, 2.5f, 254.5f}), "l %.0f %.0f %.0f %.0f ", {0.5f, 1.5f, 2.5f, 254.5f}});
    cases.push_back({"BrushSize", Cmd('B', {12}), "B %9.5f ", {12}});
    cases.push_back({"Layer", Cmd('L', {2, 1, 3}), "L %9.5f %9.5f %9.5f ", {2, 1, 3}});
    cases.push_back({"Tilt", Cmd('t', {-0.0125f, 7.25f}), "t %9.5f %9.5f ", {-0.0125f, 7.25f}});
    TSpineConfig config;
    std::vector<float> values;
    for (int k = 0; k < 6; ++k) {
        TNodeOptVariables& n = config.Data[std::size_t(k)];
        n = {0.1f * float(k), -1.5707964f, 3.1415927f / float(k + 1), 1e-4f * float(k), -2.000005f};
        for (float v : {n.BendAngle, n.TurnAngle, n.LatLineAngle, n.LtLatDelta, n.RtLatDelta}) values.push_back(v);
    }
    cases.push_back({"BrushConfig", TStrokeFrame::BrushConfig(config), "b" + Repeat(" %9.5f", 30) + " ", values});
    return cases;
}

class StrokeFrameMatchesPrintf : public ::testing::TestWithParam<TPrintfCase> {};

TEST_P(StrokeFrameMatchesPrintf, InAnyLocale)
{
    const TPrintfCase& c = GetParam();
    std::string cmd = std::string("LC_ALL=C ") + QUILLORA_COREUTILS_PRINTF + " " + ShellQuote(c.Format);
    for (float v : c.Args) cmd += " " + HexArg(v);
    int status = -1;
    const std::string expected = RunCommand(cmd, &status);
    ASSERT_EQ(status, 0) << cmd;
    EXPECT_EQ(c.Frame.AsString(), expected);

    TCommaLocale comma;
    if (!comma.Active) GTEST_SKIP() << "no decimal-comma locale could be made here (localedef)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");   // the C library now writes commas
    EXPECT_EQ(c.Frame.AsString(), expected);
    TStrokeFrame back;
    ASSERT_TRUE(ReadStrokeFrameLine(expected, false, back));
    EXPECT_EQ(back.AsString(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, StrokeFrameMatchesPrintf, ::testing::ValuesIn(PrintfCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TReadCase {
    const char* Name;
    const char* Line;
    bool OldVersion;
    TStrokeFrame Expected;
};
std::ostream& operator<<(std::ostream& os, const TReadCase& c) { return os << c.Name; }

TStrokeFrame EmptyLineFrame()
{
    TStrokeFrame f;
    f.Command = TStrokeFrame::EmptyLineCommand;
    return f;
}

const TReadCase ReadCases[] = {
    {"BrushSize", "B  12.00000 ", false, Cmd('B', {12})},
    {"LoadingStop", "l 0 255 128 0 ", false, Cmd('l', {0, 255, 128, 0})},
    {"PoseStoresXZY", "s 1 3 2 -18 -23 0 0.5", false, TStrokeFrame::Pose(Post(1, 2, 3, 0.5f, -18, -23, 0))},
    {"OldPoseStoresXYZ", "s 1 3 2 -18 -23 0 0.5", true, TStrokeFrame::Pose(Post(1, 3, 2, 0.5f, -18, -23, 0))},
    {"PoseWithStepSpan", "s 1 3 2 -18 -23 0 0.5 2.5 ", false, [] {
         TBrushPost p = Post(1, 2, 3, 0.5f, -18, -23, 0);
         p.StepSpan = 2.5f;
         return TStrokeFrame::Pose(p);
     }()},
    {"LayerThreeValues", "L   1.00000   1.00000   0.00000 ", false, Cmd('L', {1, 1, 0})},
    {"LayerTwoValuesIsSwap", "L   1.00000   2.00000 ", false, Cmd('L', {0, 1, 2})},
    {"LetterOnly", "c", false, Cmd('c')},
    {"UnknownLetterTakesNoNumbers", "q 1 2", false, Cmd('q')},
    {"TabsAndPlusSign", "w\t+0.25\t", false, Cmd('w', {0.25f})},
    {"PanMarker", "p 100 0 ", false, Cmd('p', {100, 0})},
    {"EmptyLinePlaysAsNothing", "", false, EmptyLineFrame()},
};

class StrokeFrameRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(StrokeFrameRead, GivesTheFrame)
{
    const TReadCase& c = GetParam();
    TStrokeFrame f = Cmd('z', {9});   // whatever was there before is replaced whole
    ASSERT_TRUE(ReadStrokeFrameLine(c.Line, c.OldVersion, f));
    EXPECT_EQ(f, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, StrokeFrameRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeFrameLine, CommentLineGivesNoFrame)
{
    TStrokeFrame f;
    EXPECT_FALSE(ReadStrokeFrameLine("# Quillora Stroke File v0.6", false, f));
    TStrokeFrameList list;
    list.ReadAndAddStroke("# Format:", false);
    list.ReadAndAddStroke("c", false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].Command, 'c');
}

struct TBadLineCase {
    const char* Name;
    std::string Line;
};
std::ostream& operator<<(std::ostream& os, const TBadLineCase& c) { return os << c.Name; }

const TBadLineCase BadLines[] = {
    {"PoseMissingNumber", "s 1 2 3 4 5 6"},
    {"PoseNaN", "s 1 2 3 4 5 6 nan"},
    {"PoseInfinite", "s 1 2 inf 4 5 6 0.5"},
    {"PoseHuge", "s 1 2 1e30 4 5 6 0.5"},
    {"NegativePressure", "s 1 2 3 4 5 6 -0.5"},
    {"NegativeStepSpan", "s 1 2 3 4 5 6 0.5 -1"},
    {"StepSpanTooLong", "s 1 2 3 4 5 6 0.5 31"},
    {"DecimalComma", "B 1,5"},
    {"TrailingGarbage", "B 12x"},
    {"NumberTooLong", "B " + std::string(70, '1')},
    {"BrushConfigShort", "b 1 2 3"},
    {"ColourPresetOutOfRange", "C 10000"},
    {"BrushPresetNegative", "T -2"},
    {"LoadingStopOutOfRange", "l 300 0 0 0"},
    {"ColourComponentOutOfRange", "l 0 256 0 0"},
    {"EraserControlUnknown", "e 3"},
    {"LayerKindUnknown", "L 3 0 1"},
    {"LayerIndexNegative", "L 0 -1 2"},
    {"LayerCycleDirection", "L 1 2 0"},
    {"MoistureCodeUnknown", "m 5"},
    {"WetnessAboveOne", "w 1.5"},
    {"AdjustmentTypeUnknown", "a 4 0"},
    {"DepositionTypeUnknown", "d 2 0.5"},
    {"BinaryByte", "\x89PNG"},
    {"ControlCharacter", std::string("\0\0\0", 3)},
};

class StrokeFrameBadLine : public ::testing::TestWithParam<TBadLineCase> {};

TEST_P(StrokeFrameBadLine, IsRefused)
{
    TStrokeFrame f;
    EXPECT_THROW(ReadStrokeFrameLine(GetParam().Line, false, f), EStrokeFileError);
}

INSTANTIATE_TEST_SUITE_P(Lines, StrokeFrameBadLine, ::testing::ValuesIn(BadLines),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeFrameLine, EveryLetterWritesWhatItReads)
{
    TSpineConfig config;
    config.Data[2] = {0.25f, -0.5f, 1.5f, 0.125f, -0.0625f};
    const TStrokeFrame frames[] = {
        TStrokeFrame::Pose(Post(-1.5f, 0.25f, 2.75f, 0.5f, -18, 23, 180)), TStrokeFrame::BrushConfig(config),
        [] {   // a pose the hand took longer over than a step, and one of a step with no new sample
            TBrushPost p = Post(0.5f, 0.25f, -1, 0.75f, 10, 0, 0);
            p.StepSpan = 3.25f;
            return TStrokeFrame::Pose(p);
        }(),
        [] {
            TBrushPost p = Post(0.5f, 0.25f, -1, 0.75f, 10, 0, 0);
            p.StepSpan = 0;
            return TStrokeFrame::Pose(p);
        }(),
        Cmd('B', {40}), Cmd('C', {3}), Cmd('T', {7}), Cmd('w', {0.75f}), Cmd('e', {2}), Cmd('k', {1}),
        Cmd('f', {0.5f}), Cmd('m', {-2}), Cmd('d', {1, 0.25f}), Cmd('a', {2, -0.5f}), Cmd('h', {3, 1}),
        Cmd('t', {0.5f, -0.25f}), Cmd('l', {4, 10, 20, 30}), Cmd('p', {3, -2}), Cmd('P', {100, 0}),
        Cmd('L', {1, 1, 0}), Cmd('L', {2, 0, 3}), Cmd('c'), Cmd('r'), Cmd('u'), Cmd('S'), Cmd('x', {0.5f, 0.25f}),
    };
    TStrokeFrameList list;
    for (const TStrokeFrame& f : frames) {
        TStrokeFrame back;
        ASSERT_TRUE(ReadStrokeFrameLine(f.AsString(), false, back)) << f.AsString();
        EXPECT_EQ(back, f) << f.AsString();
        list.Add(f);
    }
    // The in-memory list keeps every frame as it was given, step spans included.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], frames[i]) << frames[i].AsString();
}

struct TRoundCase {
    const char* Name;
    float Value;
    int Expected;
};
std::ostream& operator<<(std::ostream& os, const TRoundCase& c) { return os << c.Name; }

const TRoundCase RoundCases[] = {
    {"HalfDownToEven", 12.5f, 12},
    {"HalfUpToEven", 13.5f, 14},
    {"NegativeHalf", -0.5f, 0},
    {"NegativeHalfToEven", -1.5f, -2},
    {"BelowHalf", 2.4999f, 2},
    {"HugeIsClamped", 1e30f, INT_MAX},
    {"HugeNegativeIsClamped", -1e30f, INT_MIN},
    {"NaNIsZero", std::numeric_limits<float>::quiet_NaN(), 0},
};

class RoundParamCase : public ::testing::TestWithParam<TRoundCase> {};

TEST_P(RoundParamCase, NearestHalvesToEven) { EXPECT_EQ(RoundParam(GetParam().Value), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Values, RoundParamCase, ::testing::ValuesIn(RoundCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
