// The brush head: construction, size and scale, pressure and height, stroke begin and end with
// their undo steps, tool-mode exclusivity and the footprint under growing pressure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brush/BrushHead.h"
#include "foundation/QuilloraError.h"
#include "params/SettingsModel.h"

namespace quillora {
namespace {

// Records what the brush head asks of the undo manager, the dry mask and the paper.
struct TRecordingStrokeHost : IBrushStrokeHost {
    // One SaveToUndo call as it arrived. The defaulted comparison lets a test match the whole list
    // of calls, order included, with a single EXPECT_EQ.
    struct TSave {
        TBrushUndoAction Action;
        bool WholeDryMask;
        bool operator==(const TSave&) const = default;
    };
    // Returned by FlagSaveUndoOnStrokeUp. While it is true the head holds back its SaveToUndo from
    // stroke down until stroke up.
    bool Defer = false;
    // In texels. The tests pass a 10 x 5 paper, so one scene unit is 20 texels both ways and
    // expected rectangles can be worked out by hand.
    TDim2D Dim{200, 100};
    std::vector<TSave> Saves;
    std::vector<TTexelRect> Part2, Copies;
    int Clears = 0;

    bool FlagSaveUndoOnStrokeUp() const override { return Defer; }
    void SaveToUndo(TBrushUndoAction a, bool whole) override { Saves.push_back({a, whole}); }
    void SaveToUndoPart2(const TTexelRect& r) override { Part2.push_back(r); }
    TDim2D DryMaskDim() const override { return Dim; }
    void CopyDryMaskPingToPong(const TTexelRect& r) override { Copies.push_back(r); }
    void ClearSurfaceWetness() override { ++Clears; }
};

// A head with its surroundings. The meshes are declared before Head because it takes them by
// reference: members are built in order of declaration and destroyed in reverse, so both meshes
// exist for the whole life of the head. Keep that order.
struct TBrushRig {
    TBrushMesh MainMesh, LinkMesh;
    TBrushHead Head;
    TRecordingStrokeHost Host;
    TSettingsModel Model;
    // Stays 0 until ReadyToPaint fills it in, so PoseAt is of use only after ReadyToPaint.
    float Length = 0;
    // Every tuft gets 6 segments. The host is handed over in the body, when all members have been
    // constructed.
    explicit TBrushRig(int tufts = 5) : Head(tufts, 6, MainMesh, LinkMesh) { Head.SetStrokeHost(&Host); }

    // The panels' defaults and a moist brush, ready to be posed over the paper.
    void ReadyToPaint()
    {
        Head.ApplySettings(Model);
        Head.SetMasterWetness(0.6f);
        // Read last, so that it includes whatever the settings did to the size of the brush.
        Length = Head.AbsoluteLength();
    }
    // One frame with the brush over (x, 0) at the height the pressure presses it to.
    void PoseAt(float x, float pressure)
    {
        // The height range depends on the stored pressure, so the pressure is stored before the
        // height is asked for.
        Head.SetPressure(pressure);
        // The pose places the base of the brush, one brush length above where the tip should be.
        // Hover and its contribution are 0, which makes the height follow the plain pressure.
        Head.UpdateFromPose({x, Length + Head.GetHeightFromPressure(pressure, 0, 0), 0}, 0, 0, pressure, false);
    }
};

TEST(BrushHead, FiveTuftsOfSixSegmentsWithOnlyTheMainTuftOn)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    ASSERT_EQ(h.Tufts->Count(), 5);
    EXPECT_EQ(h.ActiveTuftCount(), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ((*h.Tufts)[i].Enabled(), i == 0) << "tuft " << i;
        EXPECT_EQ((*h.Tufts)[i].Skeleton.MaxSegCount(), 6);
    }
    // Half the width of 0.2 that the size tests expect at scale 1. The side tufts are about a
    // third as thick.
    EXPECT_FLOAT_EQ(h.MainTuft().Radius(), 0.1f);
    EXPECT_FLOAT_EQ((*h.Tufts)[3].Radius(), 0.033f);
    EXPECT_FLOAT_EQ((*h.Tufts)[2].BaseShift().Angle, 3.1415927f);
    EXPECT_FLOAT_EQ((*h.Tufts)[4].BaseShift().RadiusFactor, 0.5f);
    h.SetActiveTuftCount(3);
    EXPECT_EQ(h.ActiveTuftCount(), 3);
    // The solver has one problem per active tuft, so its count has to move together with the
    // head's.
    EXPECT_EQ(h.SQPSolver->ActiveProblemCount(), 3);
    // More than the five tufts that exist. The request is dropped, not clamped: the count stays at
    // 3 and does not rise to 5.
    h.SetActiveTuftCount(9);
    EXPECT_EQ(h.ActiveTuftCount(), 3) << "counts beyond the tufts are ignored";
}

class BrushHeadTuftCount : public ::testing::TestWithParam<int> {};

// Turns on every tuft it built and lowers the base to 0.1 less than the brush length, so that an
// undeformed tip would lie 0.1 under the paper. A solver that breaks down for some tuft count
// would show as an infinite or NaN lowest height.
TEST_P(BrushHeadTuftCount, FewerTuftsStillBuildAndPaint)
{
    TBrushRig rig(GetParam());
    EXPECT_EQ(rig.Head.Tufts->Count(), GetParam());
    rig.Head.SetActiveTuftCount(GetParam());
    rig.Head.UpdateFromPose({0, rig.Head.AbsoluteLength() - 0.1f, 0}, 0, 0, 0.5f, false);
    EXPECT_TRUE(std::isfinite(rig.Head.LowestHeight()));
}
INSTANTIATE_TEST_SUITE_P(Counts, BrushHeadTuftCount, ::testing::Values(1, 2, 4, 6));

// Zero tufts and zero segments are each refused by the constructor with an exception, so no head
// without geometry comes into being.
TEST(BrushHead, NoTuftsIsRefused)
{
    TBrushMesh a, b;
    EXPECT_THROW(TBrushHead(0, 6, a, b), EQuilloraError);
    EXPECT_THROW(TBrushHead(5, 0, a, b), EQuilloraError);
}

struct TSizeCase {
    int Size;
    float Scale;
};
class BrushHeadSize : public ::testing::TestWithParam<TSizeCase> {};
TEST_P(BrushHeadSize, SizeToScale)
{
    const TSizeCase c = GetParam();
    EXPECT_FLOAT_EQ(TBrushHead::SizeToScale(c.Size), c.Scale);
    TBrushRig rig;
    rig.Head.SetSize(c.Size);
    EXPECT_FLOAT_EQ(rig.Head.GetScale(), c.Scale);
    EXPECT_FLOAT_EQ(rig.Head.Width(), 0.2f * c.Scale);
    EXPECT_FLOAT_EQ(rig.Head.AbsoluteLength(), c.Scale);
}
// Size 4 is the neutral one with scale 1. Sizes of 0 and below share the smallest scale, 0.1, and
// the steps between sizes are uneven, which is why each size has its own row.
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadSize,
                         ::testing::Values(TSizeCase{-3, 0.1f}, TSizeCase{0, 0.1f}, TSizeCase{1, 0.25f}, TSizeCase{2, 0.5f},
                                           TSizeCase{3, 0.75f}, TSizeCase{4, 1}, TSizeCase{5, 1.5f}, TSizeCase{6, 2},
                                           TSizeCase{7, 3}, TSizeCase{8, 4.5f}, TSizeCase{9, 6}, TSizeCase{10, 8},
                                           TSizeCase{11, 10}));

// Size 5 gives 1.5, and 1.5 x 2 x 0.5 is 1.5 again. The expected 0.75 equals that scale with the
// paper factor of 2 divided out, and the expected 3 equals it with the pen factor of 0.5 divided
// out.
TEST(BrushHead, ScaleChainMultipliesItsFactors)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    int dimChanges = 0;
    // The scale runs 1, 1.5, 3, 1.5. Each call moves it away from the value just before, so each
    // must notify once, even though the last value has occurred earlier.
    h.OnBrushDimChange = [&] { ++dimChanges; };
    h.SetSize(5);
    h.SetPaperRelativeScaleFactor(2);
    h.SetBrushPenScaleFactor(0.5f);
    EXPECT_FLOAT_EQ(h.GetScale(), 1.5f);
    EXPECT_FLOAT_EQ(h.AbsoluteLengthInGLSpace(), 0.75f);
    EXPECT_EQ(dimChanges, 3) << "every factor changed the width";
    EXPECT_FLOAT_EQ(h.MaxScale(), 3);
}

// ---- pressure and height ----

struct THeightCase {
    const char* Name;
    // The expected pressures agree with a blend, weighted by Contribution, of the pressure and of
    // the pressure less Hover, held at 0 or above. Example: 0.8 with hover 1 and contribution 0.5
    // gives half of 0.8 plus half of 0, which is 0.4. A contribution of 0 or less leaves the plain
    // pressure.
    float Pressure, Hover, Contribution;
    float ExpectedA;   // the pressure that lowers the brush
};
// GoogleTest prints parameters with this operator, so a failure shows the name of the case instead
// of raw bytes. The other case types below have one for the same reason.
std::ostream& operator<<(std::ostream& os, const THeightCase& c) { return os << c.Name; }
const THeightCase HeightCases[] = {
    {"PlainPressureIsUsed", 0.8f, 0, 0, 0.8f},
    {"NegativeContributionUsesPressure", 0.6f, 0.5f, -1, 0.6f},
    {"ZeroPressure", 0, 0, 0, 0},
    {"FullHoverBlend", 0.8f, 0.3f, 1, 0.5f},
    {"HalfHoverBlendHighPen", 0.8f, 1, 0.5f, 0.4f},
};
class BrushHeadHeight : public ::testing::TestWithParam<THeightCase> {};
// Pressure 0.8 must give 0.025 - 0.25 x 0.8 = -0.175, a height below the paper; pressure 0 leaves
// only the separation of 0.025 above it.
TEST_P(BrushHeadHeight, HeightFromPressure)
{
    const THeightCase& c = GetParam();
    TBrushRig rig;
    // Length 1, width 0.2: separation 0.025; range 0.25 of the length at the stored pressure 0.
    EXPECT_NEAR(rig.Head.GetHeightFromPressure(c.Pressure, c.Hover, c.Contribution), 0.025f - 0.25f * c.ExpectedA, 1e-6f);
}
// The lambda turns Name into part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and names must be unique within a table.
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadHeight, ::testing::ValuesIn(HeightCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushHead, HeightAtRestAndMouseMapping)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    EXPECT_FLOAT_EQ(h.GetHeightFromPressure(), 0.025f);
    EXPECT_EQ(h.GetPressureFromHeight(-0.1f, true), 0) << "no heights yet: nothing, and no division by zero";
    h.SetEffectorType(TEffectorType::etFixedTuft);
    const float up = h.GetUpHeight(1, false);
    const float down = h.GetDownHeight();
    EXPECT_FLOAT_EQ(up, 0.025f);
    EXPECT_FLOAT_EQ(down, -0.125f);
    EXPECT_FLOAT_EQ(h.GetPressureFromHeight(down, true), 0.45f);
    EXPECT_EQ(h.GetPressureFromHeight(up, true), 0);
    // The mapping is linear between the two heights: they are 0.15 apart and span pressures 0 to
    // 0.45, so the midpoint, -0.05, gives half of 0.45.
    EXPECT_NEAR(h.GetPressureFromHeight((up + down) / 2, true), 0.225f, 1e-6f);
    // The height drops by the change in pressure times the range: from the stored 0 to 0.5 that is
    // 1 - 0.125 = 0.875. The call also remembers the new pressure, which is why the identical call
    // after it sees no change. The order of the two lines matters.
    EXPECT_FLOAT_EQ(h.GetHeightFromPressureDelta(0.5f, 1), 1 - 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(h.GetHeightFromPressureDelta(0.5f, 1), 1) << "unchanged pressure keeps the height";
}

// ---- stroke begin and end ----

enum class TStrokeKind { skPlain, skSettle, skEraser, skRewet };
struct TUndoCase {
    const char* Name;
    // Drawn one after the other with the same head, since what a settling stroke saves depends on
    // the strokes before it.
    std::vector<TStrokeKind> Strokes;
    std::vector<TRecordingStrokeHost::TSave> Expected;
};
std::ostream& operator<<(std::ostream& os, const TUndoCase& c) { return os << c.Name; }

using enum TStrokeKind;
using A = TBrushUndoAction;
// The flag asks for the whole dry mask. In a run of settling strokes only the first one saves it;
// a plain or an erasing stroke in between ends the run, and the next settling stroke saves the
// whole mask again.
const TUndoCase UndoCases[] = {
    {"Plain", {skPlain}, {{A::uaActiveLayerSanSP, false}}},
    {"TwoSettled", {skSettle, skSettle}, {{A::uaSettle, true}, {A::uaSettle, false}}},
    {"SettleBrokenByPlain", {skSettle, skPlain, skSettle}, {{A::uaSettle, true}, {A::uaActiveLayerSanSP, false}, {A::uaSettle, true}}},
    {"EraserWinsOverSettle", {skEraser}, {{A::uaActiveLayer, false}}},
    {"RewetLifts", {skRewet}, {{A::uaLift, false}}},
    {"SettleAfterEraser", {skSettle, skEraser, skSettle}, {{A::uaSettle, true}, {A::uaActiveLayer, false}, {A::uaSettle, true}}},
};

class BrushHeadStrokeUndo : public ::testing::TestWithParam<TUndoCase> {};

TEST_P(BrushHeadStrokeUndo, ActionAndWholeDryMaskAtStrokeDown)
{
    const TUndoCase& c = GetParam();
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    for (TStrokeKind k : c.Strokes) {
        // Auto settle is left on for eraser strokes too, so that the eraser case proves which of
        // the two decides the undo action.
        h.AutoSettleEnabled = k == skSettle || k == skEraser;
        // Eraser and rewetting are set for every stroke, on or off, because the head is shared by
        // the sequence and would otherwise carry a mode into the next stroke.
        h.Eraser.SetControl(k == skEraser ? TEraserControl::ecErase : TEraserControl::ecOff);
        h.SetRewetting(k == skRewet);
        // The second argument says whether the stroke may start; 10 and 5 are the paper's width
        // and height in scene units.
        h.OnStrokeDown(0.5f, true, 10, 5);
        EXPECT_TRUE(h.IsStroking());
        h.OnStrokeUp(false, 10, 5, 0.5f);
        EXPECT_FALSE(h.IsStroking());
    }
    EXPECT_EQ(rig.Host.Saves, c.Expected);
    EXPECT_EQ(rig.Host.Part2.size(), c.Strokes.size()) << "every stroke completes its step";
}
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadStrokeUndo, ::testing::ValuesIn(UndoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Covers three ways in which stroke down does not save at once: the host defers the save, the
// stroke may not start, or the brush is disabled.
TEST(BrushHead, DeferredSnapshotIsSavedAtStrokeUpAndAStrokeThatCannotStartSavesNothing)
{
    TBrushRig rig;
    rig.Host.Defer = true;
    rig.Head.AutoSettleEnabled = true;
    rig.Head.OnStrokeDown(0.5f, true, 10, 5);
    EXPECT_TRUE(rig.Host.Saves.empty());
    rig.Head.OnStrokeUp(false, 10, 5, 0.5f);
    ASSERT_EQ(rig.Host.Saves.size(), 1u);
    // The flag is false here although this is the first settling stroke, for which a save at
    // stroke down would have asked for the whole dry mask.
    EXPECT_EQ(rig.Host.Saves[0], (TRecordingStrokeHost::TSave{A::uaSettle, false}));
    rig.Host.Defer = false;
    rig.Head.OnStrokeDown(0.5f, false, 10, 5);
    // Stroke up without a stroke under way must add neither a save nor a second part, so both
    // counts stay at 1 from the deferred stroke.
    rig.Head.OnStrokeUp(false, 10, 5, 0.5f);
    EXPECT_EQ(rig.Host.Saves.size(), 1u);
    EXPECT_EQ(rig.Host.Part2.size(), 1u);
    rig.Head.SetEnabled(false);
    rig.Head.OnStrokeDown(0.5f, true, 10, 5);
    EXPECT_FALSE(rig.Head.IsStroking()) << "a disabled brush ignores strokes";
}

struct TStrokeRectCase {
    const char* Name;
    float Wetness, Absorbance;
    bool Sprayer;
    TSceneSpaceRect Footprint;   // scene units on a 10 x 5 paper over a 200 x 100 dry mask
    // Left, top, right, bottom in texels, with rows counted from the top while scene y points up.
    // For the edge case, x 4 to 5 becomes 180 to 200 and y 0 to 1 becomes rows 30 to 50. Widened
    // by 38 that is 142 to 238 and -8 to 88, and clipping to 200 x 100 leaves {142, 0, 200, 88}.
    TTexelRect Expected;
};
std::ostream& operator<<(std::ostream& os, const TStrokeRectCase& c) { return os << c.Name; }

// Takes the sides as left, bottom, right, top, with the origin at the centre of the paper.
TSceneSpaceRect SceneRect(float l, float b, float r, float t)
{
    TSceneSpaceRect s;
    s.Left = l;
    s.Bottom = b;
    s.Right = r;
    s.Top = t;
    return s;
}
// A wetness of exactly 0.8 still gets no margin; the rectangle widens only above it. The sprayer
// ignores the footprint and takes the full mask.
const TStrokeRectCase StrokeRectCases[] = {
    {"DryNoMargin", 0.5f, 0.5f, false, SceneRect(-1, -1, 1, 1), {80, 30, 120, 70}},
    {"WetnessAtLimitNoMargin", 0.8f, 0.5f, false, SceneRect(-1, -1, 1, 1), {80, 30, 120, 70}},
    {"VeryWetWidensBy38", 0.9f, 0.5f, false, SceneRect(-1, -1, 1, 1), {42, 0, 158, 100}},
    {"VeryWetAtTheEdgeIsClippedAfterWidening", 0.9f, 0.5f, false, SceneRect(4, 0, 5, 1), {142, 0, 200, 88}},
    {"SprayerTakesTheWholeDryMask", 0.5f, 0.5f, true, SceneRect(-1, -1, 1, 1), {0, 0, 200, 100}},
};
class BrushHeadStrokeRect : public ::testing::TestWithParam<TStrokeRectCase> {};
TEST_P(BrushHeadStrokeRect, UndoRectangleAtStrokeUp)
{
    const TStrokeRectCase& c = GetParam();
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    h.SetMasterWetness(c.Wetness);
    if (c.Sprayer) h.ToggleSprayer();
    h.OnStrokeDown(0.5f, true, 10, 5);
    // The footprint is fed in directly during the stroke, without posing the brush, so the result
    // depends on the numbers in the table and not on the solver.
    h.BoundingRect.UpdateSceneRects(c.Footprint);
    // The first argument turns scissoring on, which adds the dry mask copy checked below.
    h.OnStrokeUp(true, 10, 5, c.Absorbance);
    ASSERT_EQ(rig.Host.Part2.size(), 1u);
    EXPECT_EQ(rig.Host.Part2[0], c.Expected);
    ASSERT_EQ(rig.Host.Copies.size(), 1u) << "scissoring copies the dry mask of the same rectangle";
    EXPECT_EQ(rig.Host.Copies[0], c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadStrokeRect, ::testing::ValuesIn(StrokeRectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushHead, EraserStrokeClearsSurfaceWetnessAtStrokeUp)
{
    TBrushRig rig;
    rig.Head.Eraser.SetControl(TEraserControl::ecErase);
    rig.Head.OnStrokeDown(0.5f, true, 10, 5);
    rig.Head.OnStrokeUp(false, 10, 5, 0.5f);
    // Exactly one call for the whole stroke, so stroke down must not clear as well.
    EXPECT_EQ(rig.Host.Clears, 1);
}

// ---- tool modes ----

enum class TToolAction { taEraser, taLighten, taDarken, taPusher, taAdjusterOff, taCycle };
struct TToolCase {
    const char* Name;
    std::vector<TToolAction> Actions;
    // The adjuster works through the eraser's control, setting it to ecRub. That shared field is
    // what makes the tools exclusive and what the table mostly tests.
    TEraserControl Eraser;
    TPigmentAdjusterMode Adjuster;
    bool Pusher;
    TToolMode Mode;
};
std::ostream& operator<<(std::ostream& os, const TToolCase& c) { return os << c.Name; }
using enum TToolAction;
// The delicate rows are the ones that switch the adjuster off. It has to take its own ecRub away
// with it, yet leave ecErase alone when the eraser has been chosen since. Cycling reaches
// darkening at the second step and off at the third.
const TToolCase ToolCases[] = {
    {"EraserOnly", {taEraser}, TEraserControl::ecErase, TPigmentAdjusterMode::paOff, false, TToolMode::tmErase},
    {"AdjusterRubs", {taLighten}, TEraserControl::ecRub, TPigmentAdjusterMode::paLighten, false, TToolMode::tmLighten},
    {"EraserStopsAdjusterAndPusher", {taPusher, taDarken, taEraser}, TEraserControl::ecErase, TPigmentAdjusterMode::paOff, false, TToolMode::tmErase},
    {"PusherStopsEraser", {taEraser, taPusher}, TEraserControl::ecOff, TPigmentAdjusterMode::paOff, true, TToolMode::tmPush},
    {"PusherStopsAdjuster", {taDarken, taPusher}, TEraserControl::ecOff, TPigmentAdjusterMode::paOff, true, TToolMode::tmPush},
    {"AdjusterStopsPusher", {taPusher, taLighten}, TEraserControl::ecRub, TPigmentAdjusterMode::paLighten, false, TToolMode::tmLighten},
    {"AdjusterOffKeepsEraser", {taLighten, taEraser, taAdjusterOff}, TEraserControl::ecErase, TPigmentAdjusterMode::paOff, false, TToolMode::tmErase},
    {"AdjusterOffStopsRubbing", {taLighten, taAdjusterOff}, TEraserControl::ecOff, TPigmentAdjusterMode::paOff, false, TToolMode::tmPaint},
    {"CycleTwiceDarkens", {taCycle, taCycle}, TEraserControl::ecRub, TPigmentAdjusterMode::paDarken, false, TToolMode::tmDarken},
    {"CycleThriceIsOff", {taCycle, taCycle, taCycle}, TEraserControl::ecOff, TPigmentAdjusterMode::paOff, false, TToolMode::tmPaint},
};
class BrushHeadToolModes : public ::testing::TestWithParam<TToolCase> {};
TEST_P(BrushHeadToolModes, EraserAdjusterAndPusherExcludeEachOther)
{
    const TToolCase& c = GetParam();
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    // The actions run in order on one head and only the final state is compared. All four values
    // are checked, so a tool that was only partly switched off still shows.
    for (TToolAction a : c.Actions) {
        switch (a) {
        case taEraser: h.Eraser.SetControl(TEraserControl::ecErase); break;
        case taLighten: h.SetPigmentAdjusterMode(TPigmentAdjusterMode::paLighten); break;
        case taDarken: h.SetPigmentAdjusterMode(TPigmentAdjusterMode::paDarken); break;
        case taPusher: h.SetPusherMode(true); break;
        case taAdjusterOff: h.DisablePigmentAmountAdjuster(); break;
        case taCycle: h.CyclePigmentAmountAdjuster(); break;
        }
    }
    EXPECT_EQ(h.Eraser.Control, c.Eraser);
    EXPECT_EQ(h.PigmentAdjusterMode(), c.Adjuster);
    EXPECT_EQ(h.PusherMode(), c.Pusher);
    EXPECT_EQ(h.ToolMode(), c.Mode);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadToolModes, ::testing::ValuesIn(ToolCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushHead, SprayerToggledTwiceReturnsToTheModeBefore)
{
    TBrushRig rig;
    int changes = 0;
    rig.Head.OnDepositModeChange = [&] { ++changes; };
    rig.Head.ToggleSprayer();
    EXPECT_TRUE(rig.Head.IsInSprayerMode());
    // Setting the mode the head is already in must not notify, so only the two toggles are
    // counted. It must also not overwrite the mode to return to, or the second toggle would not
    // end in dmNormal.
    rig.Head.SetIsInSprayerMode(true);
    rig.Head.ToggleSprayer();
    EXPECT_EQ(rig.Head.DepositionMode(), TDepositionMode::dmNormal);
    EXPECT_EQ(changes, 2);
}

TEST(BrushHead, WetnessOrStrength)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    h.SetMasterWetness(0.535f);
    EXPECT_FLOAT_EQ(h.MasterWetnessOrStrength(), 0.535f);
    // 0.535 lies midway between 0.07 and 1 and reaches the simulation as 0.5. The eraser strength
    // further down is passed on unscaled.
    EXPECT_NEAR(h.WetnessOrStrengthAsSimInput(), 0.5f, 1e-6f);
    h.Eraser.SetControl(TEraserControl::ecErase);
    EXPECT_FLOAT_EQ(h.MasterWetnessOrStrength(), 0.85f) << "erasing ignores the brush wetness";
    EXPECT_FLOAT_EQ(h.WetnessOrStrengthAsSimInput(), 0.85f);
    // The eraser has to go off first, since while it erases its strength stands in for the wetness
    // and a dry brush could not be observed.
    h.Eraser.SetControl(TEraserControl::ecOff);
    h.SetMasterWetness(0.05f);
    EXPECT_FALSE(h.IsWetstroke());
    EXPECT_EQ(h.GetIdleCheckTime(), 1000u);
    EXPECT_FALSE(h.ShouldRenderMainMesh()) << "a dry brush does not dab";
}

TEST(BrushHead, InkConsumptionFollowsTheStrokeThroughThePaintLoad)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    h.VeryEasyWetness.UseConsumption = true;
    h.VeryEasyWetness.SetVeryEasyWetness(12);
    // One report through the paint load has to reach two counters. The stroke distance drops a
    // move as small as 0.001, while the consumption at level 12 books twice that, 0.002.
    h.BrushLoading->OnStrokeProgress(0.001f);
    EXPECT_FLOAT_EQ(h.StrokeDistance.Value(), 0) << "jitter is no travel";
    EXPECT_NEAR(h.VeryEasyWetness.StrokeDistance, 0.002f, 1e-7f) << "level 12 consumes even so";
    h.BrushLoading->UserWetnessAddOneStep();
    EXPECT_FLOAT_EQ(h.VeryEasyWetness.VeryEasyWetness, 12) << "steps go to the very-easy levels";
}

// ---- the brush on the paper ----

TEST(BrushHead, FootprintGrowsWithPressure)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    rig.ReadyToPaint();
    float lastArea = 0;
    int touching = 0;
    // Pressure rises from 0 to 1 in steps of 0.025 on one head at one spot, so each solution
    // starts from the one before.
    for (int f = 0; f <= 40; ++f) {
        const float p = float(f) / 40;
        rig.PoseAt(0, p);
        const TSceneSpaceRect& r = h.MainTuft().Surface.TuftFootprintBoundingRect();
        const float area = r.IsEmpty() ? 0 : r.Width() * r.Height();
        // Allow a little settling jitter of the solver between neighbouring pressures.
        EXPECT_GE(area, lastArea * 0.97f) << "pressure " << p;
        // Keeps the largest area so far, not the last one. Otherwise the 3 percent allowance could
        // add up from frame to frame and let a steadily shrinking footprint pass.
        lastArea = std::max(area, lastArea);
        if (area > 0) ++touching;
    }
    // At least 21 of the 41 frames must touch. Without this, a brush that never reached the paper
    // would satisfy the growth check with areas of 0.
    EXPECT_GT(touching, 20) << "a pressed brush touches the paper";
    EXPECT_GT(lastArea, 0.01f * h.Width() * h.Width());
    EXPECT_TRUE(h.IsTouching());
    EXPECT_FALSE(h.BoundingRect.FootprintRect.IsEmpty());
}

// The tube is drawn only where it dips into the paper and the links reach back only to the last
// footprint, so where the brush lands the footprint's own hull must be built to cover the inside
// of the tip. It is built from the frame the brush may land (off the paper before it) through the
// initial dab, and no longer once the stroke has moved on, unless it is the hull in use.
TEST(BrushHead, OwnFootprintHullIsBuiltWhileTheBrushLands)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    rig.ReadyToPaint();
    TLinkMesh& link = h.MainTuft().Surface.LinkMesh;
    rig.PoseAt(0, 0);
    EXPECT_TRUE(link.SelfHullEnabled()) << "off the paper the next frame may be the landing";
    h.OnStrokeDown(0.8f, true, 10, 5);
    for (int f = 1; f <= 20; ++f) {
        rig.PoseAt(0, 0.8f * float(f) / 20);
        EXPECT_TRUE(link.SelfHullEnabled()) << "pressing down on the spot, frame " << f;
    }
    ASSERT_TRUE(h.IsTouching());
    // Three points are the fewest that can enclose an area.
    EXPECT_GE(link.MeshSelf().Count(), 3) << "the pressed footprint's own hull is built";
    // Drawn on along x: once past the initial dab, a frame that follows one on the paper builds
    // no hull of its own.
    const float travel = h.AbsoluteSize();
    int movedOn = 0;
    for (int f = 1; f <= 60; ++f) {
        // Read before posing, because the pose updates it and the hull depends on whether the
        // previous frame was on the paper.
        const bool wasTouching = h.IsTouching();
        rig.PoseAt(travel * float(f) / 60, 0.8f);
        if (!wasTouching || h.WithinInitialDab()) continue;
        ++movedOn;
        EXPECT_FALSE(link.SelfHullEnabled()) << "frame " << f << " of the drawn stroke";
        EXPECT_TRUE(link.FrontHullEnabled());
    }
    // The loop skips landing frames. If it skipped them all it would have checked nothing, and
    // this line catches that.
    EXPECT_GT(movedOn, 0) << "the stroke went past its initial dab on the paper";
    h.SetMeshInUse(TMeshInUse::uhSelf);
    // The same pose as the loop's last frame, so the mesh in use is all that changed.
    rig.PoseAt(travel, 0.8f);
    EXPECT_TRUE(link.SelfHullEnabled()) << "the hull in use stays built";
}

TEST(BrushHead, FrameStateCarriesWhatTheDepositionReads)
{
    TBrushRig rig;
    TBrushHead& h = rig.Head;
    TSettingsModel model;
    h.ApplySettings(model);
    h.SetMasterWetness(0.535f);
    h.OnStrokeDown(0.6f, true, 10, 5);
    const float length = h.AbsoluteLength();
    // Five frames creeping along x give the brush a speed, hence the loose tolerance on the
    // wetness below.
    for (int f = 0; f < 5; ++f) h.UpdateFromPose({0.01f * float(f), length + h.GetHeightFromPressure(0.6f, 0, 0), 0}, 0, 0, 0.6f, false);
    TBrushFrameState s = h.GetFrameState();
    EXPECT_TRUE(s.Stroking);
    EXPECT_TRUE(s.TouchesPaper);
    EXPECT_FLOAT_EQ(s.Pressure, 0.6f);
    EXPECT_NEAR(s.WetnessOrStrength, 0.5f, 0.01f) << "slowed a little by the speed";
    const TSceneSpaceRect& r = h.BoundingRect.StrokeRectScene;
    EXPECT_EQ(s.StrokeRect, glm::vec4(r.Left, r.Bottom, r.Right, r.Top));
    EXPECT_LT(s.StrokeRect.x, s.StrokeRect.z);
    EXPECT_FLOAT_EQ(s.Inking, 0.05f * h.MaxDimScale());
    // Asserted, because calling an empty function on the next line would throw.
    ASSERT_TRUE(s.ColorAt);
    EXPECT_EQ(s.ColorAt(0.3f), h.BrushLoading->GetColorAt(0.3f));
    h.Eraser.SetControl(TEraserControl::ecErase);
    s = h.GetFrameState();
    EXPECT_EQ(s.EraserControl, 1);
    EXPECT_NEAR(s.WetnessOrStrength, 0.85f, 0.01f) << "the eraser strength, slowed a little by the speed";
    // The 2-D stamp effector: the deposition passes draw the stamp where its matrix puts it.
    TEffectorManager effectors;
    effectors.Init();
    h.SetEffectorManager(&effectors);
    // Having a manager is not enough: the stamp counts as enabled only once it is the chosen
    // effector.
    EXPECT_FALSE(h.GetFrameState().Stamp2DEnabled);
    effectors.SetEffectorType(TEffectorType::etStamp2D);
    effectors.Stamp2D.SetScenePos({1.0f, -1.0f});
    s = h.GetFrameState();
    EXPECT_TRUE(s.Stamp2DEnabled);
    EXPECT_EQ(s.EffectorMatrix, effectors.GetEffectorModelMatrix());
    // Rules out that the comparison above held merely because both matrices were still the
    // identity.
    EXPECT_NE(s.EffectorMatrix, glm::mat4(1.0f));
    // The stamp stands under the tip, moved by each frame and by a move that does not deform;
    // the footprint is its square there.
    h.UpdateFromPose({0.7f, length + h.GetHeightFromPressure(0.6f, 0, 0), -0.4f}, 0, 0, 0.6f, false);
    // The stamp lives in the plane of the paper: its x is the pose's x and its y is the pose's z,
    // here -0.4.
    EXPECT_NEAR(effectors.Stamp2D.ScenePos().x, 0.7f, 1e-4f);
    EXPECT_NEAR(effectors.Stamp2D.ScenePos().y, -0.4f, 1e-4f);
    const TSceneSpaceRect& footprint = h.BoundingRect.FootprintRect;
    EXPECT_NEAR((footprint.Left + footprint.Right) / 2, 0.7f, 1e-4f);
    EXPECT_NEAR(footprint.Width(), effectors.Stamp2D.Scale(), 1e-4f);
    h.UpdatePosForEffect(h.BaseFrame(), {-1.5f, length, 2.0f});
    EXPECT_NEAR(effectors.Stamp2D.ScenePos().x, -1.5f, 1e-4f);
    EXPECT_NEAR(effectors.Stamp2D.ScenePos().y, 2.0f, 1e-4f);
    // The manager is a local declared after the rig and is destroyed before it, so the head has to
    // let go of the pointer first.
    h.SetEffectorManager(nullptr);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

struct TPoseCase {
    const char* Name;
    float Pitch, Turn, Roll;
    // The expected axis, pointing from the base of the brush to its tip, which is straight down
    // when upright.
    TVector3f E1;
};
std::ostream& operator<<(std::ostream& os, const TPoseCase& c) { return os << c.Name; }
// With angles in radians the axis is (-sin pitch cos turn, -cos pitch, sin pitch sin turn). A
// quarter turn of pitch followed by one of turn gives (0, 0, 1). Roll spins the frame about the
// axis and so does not appear in it.
const TPoseCase PoseCases[] = {
    {"Upright", 0, 0, 0, {0, -1, 0}},
    {"LeansTowardMinusX", Pi / 2, 0, 0, {-1, 0, 0}},
    {"LeansThenTurns", Pi / 2, Pi / 2, 0, {0, 0, 1}},
    {"RollKeepsTheAxis", 0.3f, 0.2f, 1.1f, {-std::sin(0.3f) * std::cos(0.2f), -std::cos(0.3f), std::sin(0.3f) * std::sin(0.2f)}},
};
class BrushHeadPose : public ::testing::TestWithParam<TPoseCase> {};
// Only e1 is compared with a known direction; e0 and e2 are tested for unit length and right
// angles. The length of e1 needs no check of its own, as the table's vectors have length 1.
TEST_P(BrushHeadPose, FrameIsOrthonormalWithTheAxisAlongE1)
{
    const TPoseCase& c = GetParam();
    const T3DFrame f = TBrushHead::FrameFromPose(c.Pitch, c.Turn, c.Roll);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.e1[k], c.E1[k], 1e-6f) << "e1 " << k;
    EXPECT_NEAR(glm::dot(f.e0, f.e1), 0, 1e-6f);
    EXPECT_NEAR(glm::dot(f.e0, f.e2), 0, 1e-6f);
    EXPECT_NEAR(glm::dot(f.e1, f.e2), 0, 1e-6f);
    EXPECT_NEAR(glm::length(f.e0), 1, 1e-6f);
    EXPECT_NEAR(glm::length(f.e2), 1, 1e-6f);
}
INSTANTIATE_TEST_SUITE_P(Table, BrushHeadPose, ::testing::ValuesIn(PoseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
