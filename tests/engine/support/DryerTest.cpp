// The paper dryer, the special-effects record and the surface tilt, without a GPU: their states,
// timing in simulation steps and the values the passes read.
#include "engine/support/PaperDryer.h"
#include "engine/support/SpecialEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillora {
namespace {

using enum TDryingState;

// Stands in for the undo store so a TUndoManager can run without textures. It keeps a copy of each
// operation it is asked to save and hands back null content, so tests can inspect what was
// requested but cannot restore anything from it. The 64 by 64 size it reports is what the
// whole-mask rectangle is compared with in the double-press test.
class TNoContentStore : public IUndoStore {
public:
    std::vector<TUndoOperation> Saved;
    TDim2D DryMaskDim() const override { return {64, 64}; }
    int ActiveLayerIndex() const override { return 0; }
    std::unique_ptr<TUndoContent> Save(const TUndoContentPlan&, const TUndoOperation& op, bool, bool) override
    {
        Saved.push_back(op);
        return nullptr;
    }
};

// A dryer with a simulation stand-in: a tick runs a step unless paused.
class PaperDryer : public ::testing::Test {
protected:
    TPaperDryer Dryer;
    TSimEnvironment Env;
    bool Paused = false, Playing = false;
    int Ticks = 0, Steps = 0;
    // Filled before the dryer is told that the step finished, so each entry is the state the step
    // ran under, not the one it left behind.
    std::vector<TDryingState> StatesSeenBySteps;
    std::vector<std::string> Console;

    void SetUp() override
    {
        Dryer.SetEnvironment(&Env);
        // The dryer uses this when it has to run steps inside a command instead of waiting for the
        // frame loop. The force flag lets such a step through a pause.
        Dryer.OnProgressStep = [this](bool force) { Tick(1.0 / 60.0, force); };
        Dryer.IsPlayingRecording = [this] { return Playing; };
        Dryer.OnConsole = [this](const std::string& s) { Console.push_back(s); };
    }
    // One frame of the frame loop: a step runs unless the simulation is paused.
    void Tick(double dt = 1.0 / 60.0, bool force = false)
    {
        ++Ticks;
        if (Paused && !force) return;
        ++Steps;
        // The state must be noted before OnStepFinished, because that call may end the run and set
        // it back to dsNone.
        StatesSeenBySteps.push_back(Env.Drying);
        Dryer.OnStepFinished(dt);
    }
};

TEST_F(PaperDryer, DryingRunLastsOneSecondOfSteps)
{
    // Both commands go through the same timing on one dryer, so the second pass also shows that a
    // finished run leaves nothing behind that shortens the next.
    for (auto start : {&TPaperDryer::DryGradually, &TPaperDryer::DryCompletely}) {
        (Dryer.*start)();
        EXPECT_TRUE(Dryer.DryingInProgress());
        // 59 steps of 1/60 s make about 0.983 s, just short of the limit; the single Tick after
        // the pause brings the total to one second.
        for (int i = 0; i < 59; ++i) Tick();
        EXPECT_TRUE(Dryer.DryingInProgress()) << "after 59 steps of 1/60 s";
        Paused = true;  // a pause does not end the run: only stepped time counts
        for (int i = 0; i < 100; ++i) Tick();
        EXPECT_TRUE(Dryer.DryingInProgress());
        Paused = false;
        Tick();
        EXPECT_EQ(Dryer.DryingState(), dsNone);
        EXPECT_EQ(Env.Drying, dsNone);
    }
    EXPECT_EQ(Console, (std::vector<std::string>{"DryGradually", "DryCompletely"}));
}

// The test never calls Tick itself: the steps all happen inside DryCompletely, through
// OnProgressStep. Ten steps add up to only about 0.17 s, so here the run ends by its step count
// and not by the one-second limit.
TEST_F(PaperDryer, DuringPlaybackTenStepsRunAtOnce)
{
    Playing = true;
    Dryer.DryCompletely();
    EXPECT_EQ(Steps, 10);
    EXPECT_EQ(StatesSeenBySteps, std::vector<TDryingState>(10, dsDryCompletely));
    EXPECT_EQ(Dryer.DryingState(), dsNone);
}

TEST_F(PaperDryer, WetWholePaperLastsExactlyOneStepEvenWhenPausedOrFailing)
{
    Paused = true;
    Dryer.WetWholePaper();
    // One entry despite the pause means the dryer asked for the step with force set; without it
    // Tick would have returned before recording a state.
    EXPECT_EQ(StatesSeenBySteps, std::vector<TDryingState>{dsWetWholePaper});
    EXPECT_EQ(Dryer.DryingState(), dsNone);
    // This handler never reaches OnStepFinished, so the return to dsNone, in the dryer and in the
    // environment, has to come from WetWholePaper itself while the exception passes through.
    Dryer.OnProgressStep = [](bool) { throw EQuilloraError("step failed"); };
    EXPECT_THROW(Dryer.WetWholePaper(), EQuilloraError);
    EXPECT_EQ(Dryer.DryingState(), dsNone);
    EXPECT_EQ(Env.Drying, dsNone);
}

TEST_F(PaperDryer, RewetCountsStepsThatRanSoAPauseDoesNotLoseIt)
{
    Dryer.RewetPaintedArea(0.3f);
    EXPECT_TRUE(Env.ApplyingMoistureDelta);
    EXPECT_FLOAT_EQ(Env.MoistureDelta, 0.3f);
    Paused = true;
    for (int i = 0; i < 50; ++i) Tick();
    // The 50 paused ticks never reached OnStepFinished, so all ten steps are still owed. Nine real
    // steps then leave the delta active and the tenth clears it.
    EXPECT_EQ(Dryer.SetMoistureFrameCount(), 10);
    EXPECT_FLOAT_EQ(Dryer.MoistureDelta(), 0.3f);
    Paused = false;
    for (int i = 0; i < 9; ++i) Tick();
    EXPECT_TRUE(Dryer.IsApplyingMoistureDelta());
    Tick();
    EXPECT_FALSE(Dryer.IsApplyingMoistureDelta());
    EXPECT_EQ(Dryer.MoistureDelta(), 0.0f);
    EXPECT_FALSE(Env.ApplyingMoistureDelta);
    EXPECT_EQ(Env.MoistureDelta, 0.0f);
}

TEST_F(PaperDryer, DoublePressDriesCompletelyAndEachPressSavesAStep)
{
    TNoContentStore store;
    TUndoManager undo(store);
    Dryer.UndoManager = &undo;
    bool recent = false;
    // The press window is driven by a flag instead of a clock: it is false for the first press,
    // and OnMarkPressed turns it true, so the second press counts as a double press however fast
    // the test runs.
    Dryer.WithinDoublePress = [&] { return recent; };
    Dryer.OnMarkPressed = [&] { recent = true; };
    Dryer.UserClickDryButton();
    EXPECT_EQ(Dryer.DryingState(), dsDryGradually);
    Dryer.UserClickDryButton();
    EXPECT_EQ(Dryer.DryingState(), dsDryCompletely);
    ASSERT_EQ(store.Saved.size(), 2u);
    for (const TUndoOperation& op : store.Saved) {
        EXPECT_EQ(op.ActionType, TUndoAction::uaActiveLayerSanSP);
        EXPECT_EQ(op.DryMaskRect, (TMyRect{0, 0, 64, 64}));  // the whole dry mask
    }
}

TEST_F(PaperDryer, CommandsAreRecordedWhileRecording)
{
    std::vector<double> recorded;
    bool recording = false;
    Dryer.IsRecording = [&] { return recording; };
    Dryer.OnRecordCommand = [&](char c, double v) {
        EXPECT_EQ(c, 'm');
        recorded.push_back(v);
    };
    Dryer.DryGradually();
    recording = true;
    Dryer.DryGradually();
    Dryer.DryCompletely();
    Dryer.WetWholePaper();
    Dryer.RewetPaintedArea(0.7f);
    // The first DryGradually is absent because recording was still off. The rewet is recorded as 1
    // although it was called with 0.7.
    EXPECT_EQ(recorded, (std::vector<double>{-1, -2, 2, 1}));
}

// Surface and FPS are the arguments of GetEvaporationValue, and State is the dryer state in which
// it is asked.
struct TEvapCase {
    const char* Name;
    TDryingState State;
    float Surface, FPS, Expected;
};
// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const TEvapCase& c) { return os << c.Name; }
// With no drying, the surface value is scaled by 200 / FPS: 0.002 * 200 / 50 = 0.008. An FPS of 0
// means no measurement yet and skips the division. Wetting gives a negative value, which adds
// water instead of removing it.
const TEvapCase EvapCases[] = {
    {"ScaledTo200FPS", dsNone, 0.002f, 50.0f, 0.008f},
    {"UnmeasuredFPSUnscaled", dsNone, 0.002f, 0.0f, 0.002f},
    {"GraduallyIgnoresTheSurfaceValue", dsDryGradually, 0.3f, 100.0f, 0.002f},
    {"Completely", dsDryCompletely, 0.002f, 50.0f, 0.05f},
    {"WetWholePaper", dsWetWholePaper, 0.002f, 50.0f, -0.05f},
};
class DryerEvaporation : public ::testing::TestWithParam<TEvapCase> {};
TEST_P(DryerEvaporation, FollowsTheState)
{
    const TEvapCase& c = GetParam();
    TPaperDryer d;
    TSimEnvironment env;
    d.SetEnvironment(&env);
    // dsWetWholePaper is over by the time WetWholePaper returns, so its value can only be checked
    // from within the step.
    d.OnProgressStep = [&](bool) { EXPECT_FLOAT_EQ(d.GetEvaporationValue(c.Surface, c.FPS), c.Expected); };
    switch (c.State) {
    case dsNone: EXPECT_FLOAT_EQ(d.GetEvaporationValue(c.Surface, c.FPS), c.Expected); break;
    case dsDryGradually: d.DryGradually(); EXPECT_FLOAT_EQ(d.GetEvaporationValue(c.Surface, c.FPS), c.Expected); break;
    case dsDryCompletely: d.DryCompletely(); EXPECT_FLOAT_EQ(d.GetEvaporationValue(c.Surface, c.FPS), c.Expected); break;
    case dsWetWholePaper: d.WetWholePaper(); break;  // checked inside its one step
    }
}
// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, DryerEvaporation, ::testing::ValuesIn(EvapCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- special effects ----

class SpecialEffects : public ::testing::Test {
protected:
    TSFXMan Fx;
    int Resets = 0, DryRequests = 0;
    void SetUp() override
    {
        // Without a loaded map every channel value reads 0, whatever its multiplier, so the
        // fixture sets this first.
        Fx.SFXMapTextureLoaded = true;
        for (auto c : {TSFXInput::siSource, TSFXInput::siSink, TSFXInput::siBlock}) {
            Fx.SetSFXEnabled(c, true);
            Fx.SetMultiplier(c, 0.5f);
        }
        Fx.OnCounterReset = [this] { ++Resets; };
        Fx.OnDryPaper = [this] { ++DryRequests; };
    }
};

// The run ends when the count exceeds the maximum, not when it reaches it: with 10, the tenth tick
// still leaves it running and the eleventh finishes it.
TEST_F(SpecialEffects, RunStopsAtTheEndOfTheStepThatPassesItsLength)
{
    Fx.SetMaxFrameCount(10);
    Fx.SetFrameCounterEnabled(true);
    Fx.DryPaperOnCounterStop = true;
    for (int i = 1; i <= 10; ++i) {
        Fx.Tick();
        ASSERT_FALSE(Fx.CounterFinished()) << "step " << i;
    }
    Fx.Tick();  // the count becomes 11
    EXPECT_TRUE(Fx.CounterFinished());
    EXPECT_EQ(Resets, 1);
    EXPECT_EQ(DryRequests, 1);
    Fx.Tick();  // stopped: no counting
    EXPECT_EQ(Fx.CurrentFrameCount(), 11);
}

TEST_F(SpecialEffects, ModulatedLengthRoundsHalfToEven)
{
    Fx.SetMaxFrameCount(10);
    Fx.SetMaxFrameCountDelta(5);
    Fx.SetFrameCounterModEnabled(true);
    Fx.OnGetControlCodes = [] { return glm::vec4(0.0f, 0.0f, 0.0f, 0.5f); };
    Fx.SetFrameCounterEnabled(true);
    Fx.Tick();
    // The fourth control code scales the delta: 5 * 0.5 = 2.5, which rounds to the even 2, where
    // rounding halves up would give 3. The applied length is then 10 + 2 = 12.
    EXPECT_EQ(Fx.CurrentFrameCountDelta(), 2);
    EXPECT_EQ(Fx.AppliedMaxCount(), 12);
    // With modulation still on but no source for the codes, Tick must report the problem once
    // instead of calling an empty function.
    Fx.OnGetControlCodes = nullptr;
    std::vector<std::string> messages;
    Fx.OnMessage = [&](const char* m) { messages.push_back(m); };
    Fx.Tick();
    EXPECT_EQ(messages, std::vector<std::string>{"OnGetControlCodes Unassigned."});
}

TEST_F(SpecialEffects, ChannelsDuringAndAfterTheRun)
{
    Fx.AlwaysApplyBlock = true;
    Fx.SetMaxFrameCount(1);
    Fx.SetFrameCounterEnabled(true);
    // One of the two 0.5 multipliers enters the array negated, while the environment's SFXSink
    // below stays positive.
    EXPECT_EQ(Fx.GetSourceSinkChannelArray(), glm::vec4(0.5f, -0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Fx.GetChannelArray(TSFXInput::siBlock), glm::vec4(0.0f, 0.0f, 0.5f, 0.5f));
    TSimEnvironment env;
    Fx.ApplyTo(env);
    EXPECT_TRUE(env.SFXApply);
    EXPECT_EQ(env.SFXSink, 0.5f);
    Fx.Tick();
    // The count reaches 2, past the maximum of 1. From here AlwaysApplyBlock keeps the block
    // channel alone at 0.5, yet ApplyTo still switches SFXApply off.
    Fx.Tick();
    ASSERT_TRUE(Fx.CounterFinished());
    EXPECT_EQ(Fx.ChannelValue(TSFXInput::siBlock), 0.5f);
    EXPECT_EQ(Fx.ChannelValue(TSFXInput::siSource), 0.0f);
    EXPECT_EQ(Fx.ChannelValue(TSFXInput::siSink), 0.0f);
    EXPECT_EQ(Fx.GetSourceSinkChannelArray(), glm::vec4(0.0f));
    Fx.ApplyTo(env);
    EXPECT_FALSE(env.SFXApply);
    // A missing map overrides even AlwaysApplyBlock.
    Fx.SFXMapTextureLoaded = false;
    EXPECT_EQ(Fx.ChannelValue(TSFXInput::siBlock), 0.0f);
}

struct TTiltCase {
    const char* Name;
    float AngleDeg;
    glm::vec2 User, Expected;
    float ExpectedAngle;
};
std::ostream& operator<<(std::ostream& os, const TTiltCase& c) { return os << c.Name; }
const TTiltCase TiltCases[] = {
    {"NoRotation", 0.0f, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f},
    {"TinyAngleIsZero", 0.00005f, {1.0f, 0.0f}, {1.0f, 0.0f}, 0.0f},
    {"BelowOneHundredthRadianUnrotated", 0.5f, {1.0f, 0.0f}, {1.0f, 0.0f}, 0.5f},
    {"QuarterTurn", 90.0f, {1.0f, 0.0f}, {0.0f, 1.0f}, 90.0f},
    {"HalfTurn", 180.0f, {0.3f, -0.4f}, {-0.3f, 0.4f}, 180.0f},
};
class SurfaceTilt : public ::testing::TestWithParam<TTiltCase> {};
TEST_P(SurfaceTilt, VectorFollowsTheView)
{
    const TTiltCase& c = GetParam();
    TSurfaceGravity g;
    // No case expects -1, so a callback that never fires fails the test, also for an angle of 0.
    float reported = -1.0f;
    g.OnViewAngleChange = [&](float a) { reported = a; };
    g.SetVector(c.User);
    // Set after the vector on purpose: GetVector has to follow a view that turns later.
    g.SetViewAngle(c.AngleDeg);
    EXPECT_EQ(reported, c.ExpectedAngle);
    EXPECT_NEAR(g.GetVector().x, c.Expected.x, 1e-6f);
    EXPECT_NEAR(g.GetVector().y, c.Expected.y, 1e-6f);
    TSimEnvironment env;
    g.ApplyTo(env);
    EXPECT_EQ(env.ViewRotatedGravity, g.GetVector());
    EXPECT_FALSE(env.TiltHeld);
}
INSTANTIATE_TEST_SUITE_P(Angles, SurfaceTilt, ::testing::ValuesIn(TiltCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SurfaceTiltHold, HoldStopsTheForceAndZeroIsZero)
{
    TSurfaceGravity g;
    EXPECT_TRUE(g.IsZero());
    g.SetVector({0.0f, 0.0f});
    EXPECT_TRUE(g.IsZero());
    g.SetVector({0.2f, 0.0f});
    EXPECT_FALSE(g.IsZero());
    // The strength is not the vector's length, which is 0.2 here.
    EXPECT_EQ(g.FlowStrengthNow(), 0.15f);
    g.SetHold(true);
    EXPECT_EQ(g.FlowStrengthNow(), 0.0f);
    TSimEnvironment env;
    g.ApplyTo(env);
    EXPECT_TRUE(env.TiltHeld);
}

} // namespace
} // namespace quillora
