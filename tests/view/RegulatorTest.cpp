// The refresh regulator: a drop of the frame rate lowers the rate at once, a recovery takes three
// good checks, and no frame rate or target (0 included) makes an interval that is not finite.
#include "view/ViewCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quillora {
namespace {

struct TRegulatorRow {
    const char* Name;
    int Target;
    std::vector<float> FrameRates;   // one check each
    std::vector<int> Rates;          // CurrentCachingFPS after each check (0: none set yet)
};
std::ostream& operator<<(std::ostream& os, const TRegulatorRow& r) { return os << r.Name; }

const TRegulatorRow RegulatorRows[] = {
    {"Fps60DropsToTwentyAtOnce", 30, {60}, {20}},
    {"Fps90RecoversOnTheThirdCheck", 30, {60, 90, 90, 90, 90}, {20, 20, 20, 30, 30}},
    {"Fps45GivesFifteen", 30, {45}, {15}},
    {"Fps100TargetAfterThreeChecks", 30, {100, 100, 100}, {0, 0, 30}},
    {"Fps1point4FloorsAtOne", 30, {1.4f, 1.4f}, {1, 1}},
    {"Fps0FloorsAtOne", 30, {0, 0}, {1, 1}},
    {"TargetZeroFloorsAtOne", 0, {60, 60, 60}, {0, 0, 1}},
    {"NotANumberCountsAsZero", 30, {std::nanf("")}, {1}},
};

class Regulator : public ::testing::TestWithParam<TRegulatorRow> {};

TEST_P(Regulator, FollowsTheFrameRateWithAFloor)
{
    const TRegulatorRow& r = GetParam();
    TViewCache cache("Test");
    TViewCacheRegulator& reg = cache.Regulator();
    reg.SetTargetCachingFPS(r.Target);
    for (std::size_t i = 0; i < r.FrameRates.size(); ++i) {
        reg.RegulateCachingFPS(r.FrameRates[i]);
        EXPECT_EQ(reg.CurrentCachingFPS(), r.Rates[i]) << "check " << i;
        EXPECT_TRUE(std::isfinite(reg.RenderInterval())) << "check " << i;
        EXPECT_GT(reg.RenderInterval(), 0.0f) << "check " << i;
        EXPECT_GT(reg.TimerInterval(), 0) << "check " << i;
        EXPECT_LE(reg.TimerInterval(), 1000) << "check " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, Regulator, ::testing::ValuesIn(RegulatorRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RegulatorTimer, SixtyFramesGiveFiftyMilliseconds)
{
    TViewCache cache("Test");
    TViewCacheRegulator& reg = cache.Regulator();
    std::vector<int> intervals;
    reg.OnTimerChange = [&](bool, int ms) { intervals.push_back(ms); };
    reg.RegulateCachingFPS(60);
    EXPECT_EQ(reg.TimerInterval(), 50);
    EXPECT_FLOAT_EQ(reg.RenderInterval(), 0.05f);
    ASSERT_FALSE(intervals.empty());
    EXPECT_EQ(intervals.back(), 50);
}

// Frame-driven pacing triggers a refresh once the interval has passed, only while Ready; the
// timer ticks only for a cache on its own timer.
TEST(RegulatorPacing, TriggersAfterTheIntervalWhileReady)
{
    TViewCache cache("Test");
    cache.EmbeddedRendering = true;
    int flags = 0;
    cache.OnRenderFlag = [&](bool on) { flags += on ? 1 : 0; };
    cache.CurrentFPS = [] { return 60.0f; };
    cache.SetEnabled(true);
    cache.Progress(0.1, 0.1);
    EXPECT_EQ(flags, 0) << "not ready";
    cache.Ready = true;
    cache.Progress(0.03, 0.13);   // the rate drops to 20: an interval of 0.05 s
    EXPECT_EQ(flags, 0);
    cache.Progress(0.03, 0.16);
    EXPECT_EQ(flags, 1);
    cache.Progress(0.01, 0.17);
    EXPECT_EQ(flags, 1);
    cache.Regulator().TimerTick();
    EXPECT_EQ(flags, 1) << "the timer runs only for a cache on its own timer";
    bool timerOn = false;
    cache.Regulator().OnTimerChange = [&](bool on, int) { timerOn = on; };
    cache.SetUsingSelfTimer(true);
    EXPECT_TRUE(timerOn);
    cache.Regulator().TimerTick();
    EXPECT_EQ(flags, 2);
}

} // namespace
} // namespace quillora
