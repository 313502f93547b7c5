// The undo manager's rules without a GPU: a plain store whose "painting" is a few numbers.
#include "engine/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quillora {
namespace {

using enum TUndoAction;

// The painting the fake store keeps: the active layer's wet and dry values, each layer's copy
// and the two pictures. A step copies what its plan names; writing back copies it again.
struct TFakePainting {
    int ActiveWet = 0, ActiveDry = 0;
    // Three layers bound the indices used with this store: RestoreLayers indexes this vector
    // unchecked, so a restored plan's SingleLayer must stay below 3.
    std::vector<int> Layers{0, 0, 0};
    int Underlay = 0, Overlay = 0;
    int ActiveLayer = 0;
    // Wider than high, so a mix-up of width and height shows in the resolved rectangles. A
    // whole-map rectangle resolves to 0, 0, 256, 128 here.
    TDim2D DryMask{256, 128};
    // Counted up in the content's constructor and down in its destructor, so a dropped step that
    // was not freed leaves this number too high.
    int LiveContents = 0;  // contents alive now (freed with their slot)
    std::vector<TMyRect> Part2Rects;
};

// Takes its copies when constructed and lets the plan decide later what goes back. It holds a
// reference to the store's painting, so writing back changes the very values the tests read.
class TFakeContent : public TUndoContent {
public:
    TFakeContent(TFakePainting& p, const TUndoContentPlan& plan) : P(p), Plan(plan)
    {
        ++P.LiveContents;
        // Both assignments hang on the condition, joined by the comma. When the plan has active
        // buffers but does not ask to fill them, Wet and Dry stay 0.
        if (plan.HasActive() && plan.FillActive) Wet = P.ActiveWet, Dry = P.ActiveDry;
        // The layers and both pictures are copied whatever the plan says. That does no harm for
        // the layers, since RestoreLayers looks at the plan before it writes.
        Layers = P.Layers;
        Underlay = P.Underlay;
        Overlay = P.Overlay;
    }
    // Touches the painting, so the store has to outlive every content made from it.
    ~TFakeContent() override { --P.LiveContents; }
    // Only records the rectangle. The values were already copied in the constructor, so the tests
    // learn from this list whether and with which bounds a step was cut.
    void SavePart2(const TMyRect& r) override { P.Part2Rects.push_back(r); }
    void WriteActive() override
    {
        // Wet and dry go back separately: a step that keeps wet only must leave the dry value as
        // it is now, not as it was at the save.
        if (Plan.Active.Wet) P.ActiveWet = Wet;
        if (Plan.Active.Dry) P.ActiveDry = Dry;
    }
    void RestoreLayers() override
    {
        if (Plan.AllLayers) P.Layers = Layers;
        // A negative SingleLayer means that no single layer is kept. The other layers keep their
        // present values.
        if (Plan.SingleLayer >= 0) P.Layers[std::size_t(Plan.SingleLayer)] = Layers[std::size_t(Plan.SingleLayer)];
    }
    // Does not consult the plan, unlike RestoreLayers. Called for a step that keeps no underlay,
    // it would still put back the value from the time of the save.
    void WriteUnderlay() override { P.Underlay = Underlay; }
    void WriteOverlay() override { P.Overlay = Overlay; }
    std::int64_t MemoryBytes() const override { return 1000; }
    bool HasActive() const override { return Plan.HasActive(); }

    TFakePainting& P;
    TUndoContentPlan Plan;
    int Wet = 0, Dry = 0, Underlay = 0, Overlay = 0;
    std::vector<int> Layers;
};

class TFakeStore : public IUndoStore {
public:
    TFakePainting P;
    int Saves = 0;
    // Makes exactly one save fail; the save that fails also resets it.
    bool FailNextSave = false;
    std::vector<bool> OneGo;  // saveInOneGo of every save
    TDim2D DryMaskDim() const override { return P.DryMask; }
    int ActiveLayerIndex() const override { return P.ActiveLayer; }
    // The operation and the last flag are ignored. What the tests need from a save is the plan,
    // the one-go flag and the count.
    std::unique_ptr<TUndoContent> Save(const TUndoContentPlan& plan, const TUndoOperation&, bool saveInOneGo, bool) override
    {
        // The exchange reads and clears the flag in one go. The throw comes before Saves, OneGo
        // and the new content, so a failed save leaves no trace in the store.
        if (std::exchange(FailNextSave, false)) throw EUndoError("out of GPU memory");
        ++Saves;
        OneGo.push_back(saveInOneGo);
        return std::make_unique<TFakeContent>(P, plan);
    }
};

// Joins a fake store, a manager on top of it and handlers that write each operation as a short
// text. Tests compare these texts, which checks both which events fired and in what order.
class UndoManager : public ::testing::Test {
protected:
    // Declared before the manager and therefore destroyed after it: contents still held by the
    // manager's stacks use this store's painting in their destructors.
    TFakeStore Store;
    TUndoManager Undo{Store};
    std::vector<std::string> Console;
    std::vector<std::string> Events;

    void SetUp() override
    {
        Undo.OnConsole = [this](const std::string& s) { Console.push_back(s); };
        // Each handler below copies this closure, which holds only the fixture pointer, so the
        // handlers stay valid after SetUp has returned.
        auto log = [this](std::string s) { Events.push_back(std::move(s)); };
        Undo.OnDoLayerSwap = [log](int i, int j) { log("swap " + std::to_string(i) + " " + std::to_string(j)); };
        Undo.OnDoLayerMove = [log](int i, int j, bool r) {
            log("move " + std::to_string(i) + " " + std::to_string(j) + (r ? " reverse" : ""));
        };
        Undo.OnDoLayerCycle = [log](bool f) { log(f ? "cycle forward" : "cycle backward"); };
        Undo.OnDoFlipH = [log] { log("flip"); };
        // Prints the margins in the order left, top, right, bottom, so a delta of 10 on the left
        // reads "crop 10 0 0 0".
        Undo.OnDoCropExpand = [log](const TMargin4i& d) {
            log("crop " + std::to_string(d.Left) + " " + std::to_string(d.Top) + " " + std::to_string(d.Right) + " " +
                std::to_string(d.Bottom));
        };
        Undo.OnDoSnapDown = [log](bool all) { log(all ? "snap all" : "snap one"); };
        Undo.OnShiftLayersUp = [log] { log("shift up"); };
        Undo.OnUnderlayToggleClear = [log] { log("underlay toggle"); };
        Undo.OnOverlayToggleClear = [log] { log("overlay toggle"); };
        // The conversion cuts off the fraction, so tests pass amounts that are exact in binary:
        // 0.25 gives "lift 25" and 0.5 gives "lift 50".
        Undo.OnDoLiftPaint = [log](float d) { log("lift " + std::to_string(int(d * 100))); };
        Undo.OnDoLayerAdd = [log](int i) { log("add " + std::to_string(i)); };
        Undo.OnDoLayerDelete = [log](int i) { log("delete " + std::to_string(i)); };
        Undo.OnDoSelectActiveLayer = [log](int i, int from) {
            log("select " + std::to_string(i) + " from " + std::to_string(from));
        };
        Undo.OnSetArtworkAlphaMode = [log](int m) { log("alpha mode " + std::to_string(m)); };
        // Prints the quarter as its enum number: qtTopLeft appears as 3 and qtBottomLeft as 4.
        Undo.OnPerformTempQuarterRender = [log](TQuarter q) { log("quarter " + std::to_string(int(q))); };
    }
    // Builds a step for the whole map with an undefined quarter. Such steps log no "quarter" text
    // when restored, which keeps the expected event lists short.
    static TUndoOperation Op(TUndoAction a, int param = 0, int param2 = 0)
    {
        TUndoOperation op = NewUndoOperation(a, WholeTextureRect, true, TQuarter::qtUndefined, param);
        // NewUndoOperation leaves Param2 at 0, so the second parameter has to be set afterwards.
        op.Param2 = param2;
        return op;
    }
    // The save comes first because a step holds the state before the edit. With ActiveWet at 1,
    // Edit(a, 2) keeps 1 in the step and leaves 2 on the painting.
    void Edit(TUndoAction a, int wet) // saves a step of a, then "paints"
    {
        Undo.SaveToUndo(true, Op(a), true);
        Store.P.ActiveWet = wet;
    }
};

TEST(UndoOperation, FieldsAndNames)
{
    TUndoOperation op;
    op.Delta = {1, 2, 3, 4};
    op.Param2 = 7;
    op.FloatParam = 0.5f;
    const TUndoOperation n = NewUndoOperation(uaLift, {1, 2, 3, 4}, true, TQuarter::qtTopLeft, 9);
    EXPECT_EQ(n.ActionType, uaLift);
    EXPECT_EQ(n.DryMaskRect, (TMyRect{1, 2, 3, 4}));
    EXPECT_TRUE(n.WholeDryMask);
    EXPECT_EQ(n.Quarter, TQuarter::qtTopLeft);
    EXPECT_EQ(n.Param, 9);
    EXPECT_EQ(n.Param2, 0);
    EXPECT_EQ(UndoActionName(uaActiveLayer), "uaActiveLayer");
    // This name has no "ua" in front, unlike its neighbours. The texts are compared as they stand,
    // so code that reads them must not count on the prefix.
    EXPECT_EQ(UndoActionName(uaActiveLayerSanSP), "ActiveLayerSanSP");
    EXPECT_EQ(UndoActionName(uaSelectActiveLayer), "uaSelectActiveLayer");
    // A number that belongs to no action yields a fixed text instead of an error.
    EXPECT_EQ(UndoActionName(TUndoAction(35)), "unknown!");
}

// Every action: its reverse, whether its restore writes the active layer, whether it keeps
// memory buffers, and what it keeps (A active wet+dry, W wet only, D dry only, L layers, 1 one
// layer, U underlay, O overlay).
struct TActionCase {
    TUndoAction Action;
    TUndoAction Reverse;
    // The two flags are independent: uaSettledPaintOnly keeps buffers without counting as an
    // active-layer restore, while uaClearActive counts as one and keeps nothing.
    bool ActiveRestore, MemBuffer;
    const char* Keeps;
};
// Lets the test framework print a failing case by its action name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const TActionCase& c) { return os << UndoActionName(c.Action); }

// The letters must stand in the order in which the test appends them: active maps, layers, single
// layer, underlay, overlay. "ALUO" can match, "AULO" never would. An action and its reverse need
// rows that name each other.
const TActionCase ActionCases[] = {
    {uaActiveLayer, uaActiveLayer, true, true, "A"},
    {uaAllLayers, uaAllLayers, true, true, "ALUO"},
    {uaLayerSwap, uaLayerSwap, false, false, ""},
    {uaLayerCycle, uaLayerCycleRev, false, false, ""},
    {uaLayerCycleRev, uaLayerCycle, false, false, ""},
    {uaLayerMove, uaLayerMoveRev, false, false, ""},
    {uaLayerMoveRev, uaLayerMove, false, false, ""},
    {uaClearActive, uaClearActive, true, false, ""},
    {uaClearAll, uaClearAll, true, false, ""},
    {uaFlipH, uaFlipH, false, false, ""},
    {uaCropExpand, uaCropExpand, true, true, "ALUO"},
    {uaSnapDown, uaSnapDownRev, true, true, "ALU"},
    {uaSnapDownRev, uaSnapDown, false, false, ""},
    {uaUnderlayOnly, uaUnderlayOnly, false, false, "U"},
    {uaUnderlayClear, uaUnderlayClear, false, false, ""},
    {uaOverlayOnly, uaOverlayOnly, false, false, "O"},
    {uaOverlayClear, uaOverlayClear, false, false, ""},
    {uaAllLayersSanRef, uaAllLayersSanRef, true, true, "ALU"},
    {uaSettledPaintOnly, uaSettledPaintOnly, false, true, "D"},
    {uaActiveLayerSanSP, uaActiveLayerSanSP, true, true, "W"},
    {uaSettle, uaSettleRev, true, true, "A"},
    {uaSettleRev, uaSettle, true, true, "A"},
    {uaDryStrokeAndSettle, uaDryStrokeAndSettle, false, false, ""},
    {uaLiftGlobal, uaLiftGlobalRev, false, true, "A"},
    {uaLiftGlobalRev, uaLiftGlobal, false, false, ""},
    {uaLift, uaLiftRev, false, true, "A"},
    {uaLiftRev, uaLift, false, true, "A"},
    {uaMergeLayer, uaMergeLayer, true, true, "A1"},
    {uaLayerAdd, uaLayerAddRev, false, false, ""},
    {uaLayerAddRev, uaLayerAdd, false, false, ""},
    {uaLayerDelete, uaLayerDeleteRev, false, true, "1"},
    {uaLayerDeleteRev, uaLayerDelete, false, false, ""},
    {uaToRGBAMode, uaToRGBAModeRev, true, true, "ALU"},
    {uaToRGBAModeRev, uaToRGBAMode, false, false, ""},
    {uaSelectActiveLayer, uaSelectActiveLayer, false, false, ""},
};

class UndoActionTable : public ::testing::TestWithParam<TActionCase> {};

TEST_P(UndoActionTable, ReverseRestoreAndKeptState)
{
    const TActionCase& c = GetParam();
    // Param and Param2 get different values, 2 and 5, so that an exchange of the two is visible
    // after the reversal.
    TUndoOperation op = NewUndoOperation(c.Action, {3, 4, 5, 6}, false, TQuarter::qtUndefined, 2);
    op.Param2 = 5;
    op.FloatParam = 0.25f;
    op.Delta = {1, 2, 3, 4};
    const TUndoOperation r = ReverseOperation(op);
    EXPECT_EQ(r.ActionType, c.Reverse);
    // Reversing twice must lead back to the same action; otherwise a step would change its kind
    // while moving between the undo and redo stacks.
    EXPECT_EQ(ReverseOperation(r).ActionType, c.Action);
    EXPECT_EQ(r.DryMaskRect, op.DryMaskRect);
    EXPECT_EQ(r.FloatParam, op.FloatParam);
    EXPECT_EQ(r.Delta, op.Delta);
    // Selecting a layer is undone by selecting the one it came from, so here the two parameters
    // change places: 2 and 5 become 5 and 2. Other actions keep them in place.
    if (c.Action == uaSelectActiveLayer) {
        EXPECT_EQ(r.Param, 5);
        EXPECT_EQ(r.Param2, 2);
    } else {
        EXPECT_EQ(r.Param, 2);
        EXPECT_EQ(r.Param2, 5);
    }
    EXPECT_EQ(op.RequireActiveLayerRestore(), c.ActiveRestore);
    EXPECT_EQ(UndoActionUsesMemBuffer(c.Action), c.MemBuffer);

    op.Param = c.Action == uaSnapDown ? 1 : 2;  // a snap-down of all layers fills its active buffer
    // Planned with layer 0 active, so the merge row keeps layer 1, while the delete row keeps the
    // layer named by its Param, 2.
    const TUndoContentPlan p = UndoContentPlan(op, 0);
    std::string keeps;
    if (p.Active.Wet && p.Active.Dry) keeps += "A";
    if (p.Active.Wet && !p.Active.Dry) keeps += "W";
    if (!p.Active.Wet && p.Active.Dry) keeps += "D";
    if (p.AllLayers) keeps += "L";
    if (p.SingleLayer >= 0) keeps += "1";
    if (p.Underlay) keeps += "U";
    if (p.Overlay) keeps += "O";
    EXPECT_EQ(keeps, c.Keeps);
}
// Test names come from the action names. The framework accepts only letters, digits and
// underscores there and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(All, UndoActionTable, ::testing::ValuesIn(ActionCases),
                         [](const auto& info) { return std::string(UndoActionName(info.param.Action)).substr(0, 40); });

TEST(UndoContentPlan, LayerIndicesOfMergeAndDeleteAndTheSingleSnapDown)
{
    // A merge keeps the layer after the active one: with layer 2 active that is 3. Its Param of 0
    // plays no part.
    EXPECT_EQ(UndoContentPlan(NewUndoOperation(uaMergeLayer, {}, false, TQuarter::qtUndefined, 0), 2).SingleLayer, 3);
    // A delete takes the index from Param, 4, and not from the active layer, which is 0.
    EXPECT_EQ(UndoContentPlan(NewUndoOperation(uaLayerDelete, {}, false, TQuarter::qtUndefined, 4), 0).SingleLayer, 4);
    // Snapping down a single layer, Param 0, leaves the active buffer unfilled. The table above
    // covers the other case with Param 1.
    EXPECT_FALSE(UndoContentPlan(NewUndoOperation(uaSnapDown, {}, false, TQuarter::qtUndefined, 0), 0).FillActive);
}

// Restoring a step of each event-driven action fires its inverse operation; its redo fires the
// operation again.
struct TEventCase {
    const char* Name;
    TUndoAction Action;
    int Param, Param2;
    // Several events are joined by commas in the order they fired. An empty text means that the
    // restore fires none of the logged events.
    const char* OnUndo;
    const char* OnRedo;
};
std::ostream& operator<<(std::ostream& os, const TEventCase& c) { return os << c.Name; }
// Undoing a snap-down of all layers or a global lift logs nothing, since those steps put kept
// state back instead of running an inverse. Undoing an added layer deletes it first and then
// selects. The SelectActiveLayer row shows its exchanged parameters: "select 2 from 5" on undo,
// "select 5 from 2" on redo.
const TEventCase EventCases[] = {
    {"LayerSwap", uaLayerSwap, 0, 2, "swap 0 2", "swap 0 2"},
    {"LayerCycleForward", uaLayerCycle, 1, 0, "cycle backward", "cycle forward"},
    {"LayerCycleBackward", uaLayerCycle, 0, 0, "cycle forward", "cycle backward"},
    {"LayerMove", uaLayerMove, 1, 3, "move 1 3 reverse", "move 1 3"},
    {"FlipAgain", uaFlipH, 0, 0, "flip", "flip"},
    {"SnapDownOneLayer", uaSnapDown, 0, 0, "shift up", "snap one"},
    {"SnapDownAllLayers", uaSnapDown, 1, 0, "", "snap all"},
    {"LiftGlobal", uaLiftGlobal, 0, 0, "", "lift 25"},
    {"LayerAddSelectsAgain", uaLayerAdd, 2, 0, "delete 2,select 2 from 0", "add 2"},
    {"LayerDelete", uaLayerDelete, 1, 0, "add 1,select 1 from 0", "delete 1"},
    {"ToRGBAMode", uaToRGBAMode, 0, 0, "alpha mode 0", "alpha mode 1"},
    {"SelectActiveLayer", uaSelectActiveLayer, 2, 5, "select 2 from 5", "select 5 from 2"},
    {"UnderlayClear", uaUnderlayClear, 0, 0, "underlay toggle", "underlay toggle"},
};
// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// class next to the one of the fixture.
class UndoEvents : public UndoManager, public ::testing::WithParamInterface<TEventCase> {};

TEST_P(UndoEvents, UndoRunsTheInverseAndRedoTheOperation)
{
    const TEventCase& c = GetParam();
    TUndoOperation op = Op(c.Action, c.Param, c.Param2);
    // Set for every case, though only the lift prints it: 0.25 appears as "lift 25".
    op.FloatParam = 0.25f;
    Undo.SaveToUndo(true, op, true);
    ASSERT_TRUE(Undo.UserUndo());
    // Empties the list after joining it, so the second call returns only what the redo fired.
    auto joined = [this] {
        std::string s;
        for (const auto& e : Events) s += (s.empty() ? "" : ",") + e;
        Events.clear();
        return s;
    };
    EXPECT_EQ(joined(), c.OnUndo);
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(joined(), c.OnRedo);
    // The round trip must leave one undoable step and nothing to redo, as right after the original
    // save.
    EXPECT_EQ(Undo.UndoCount(), 1);
    EXPECT_EQ(Undo.RedoCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Actions, UndoEvents, ::testing::ValuesIn(EventCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UndoManager, UndoPutsTheStateBackAndRedoTheLaterOne)
{
    // The two edits save 1 and 2 and end with 3 on the painting. Undo therefore gives 2 and then
    // 1, and redo gives 2 and then 3.
    Store.P.ActiveWet = 1;
    Edit(uaActiveLayer, 2);
    Edit(uaActiveLayer, 3);
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Store.P.ActiveWet, 2);
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Store.P.ActiveWet, 1);
    // With the stack empty the call changes nothing, returns false and says so on the console,
    // rather than throwing.
    EXPECT_FALSE(Undo.UserUndo());
    EXPECT_EQ(Console.back(), "UNDO blocked");
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(Store.P.ActiveWet, 2);
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(Store.P.ActiveWet, 3);
    EXPECT_FALSE(Undo.UserRedo());
    EXPECT_EQ(Console.back(), "REDO blocked");
}

TEST_F(UndoManager, CropExpandStepNegatesItsDeltaAndTheRedoStepRestoresIt)
{
    TUndoOperation op = Op(uaCropExpand);
    op.Delta = {10, 0, 0, 0};
    Store.P.ActiveWet = 1;
    Undo.SaveToUndo(true, op, true);
    // The delta is negated when the step is saved, so the step already describes the way back: 10
    // added on the left becomes -10.
    EXPECT_EQ(Undo.UndoStack().Peek()->Operation().Delta, (TMargin4i{-10, 0, 0, 0}));
    Store.P.ActiveWet = 2;  // the expanded paper
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Events, std::vector<std::string>{"crop -10 0 0 0"});
    EXPECT_EQ(Store.P.ActiveWet, 1);
    // The redo step made during the undo carries +10 again, so redoing expands the paper by the
    // original amount.
    EXPECT_EQ(Undo.RedoStack().Peek()->Operation().Delta, (TMargin4i{10, 0, 0, 0}));
    Events.clear();
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(Events, std::vector<std::string>{"crop 10 0 0 0"});
    EXPECT_EQ(Store.P.ActiveWet, 2);
}

TEST_F(UndoManager, CapacityDropsTheOldestAndLoweringTrimsBothStacks)
{
    // Each edit saves the value before it, so the six steps hold 0 to 5. Only five fit, and the
    // step holding 0 is the one that goes.
    for (int i = 1; i <= 6; ++i) Edit(uaActiveLayer, i);
    EXPECT_EQ(Undo.UndoCount(), 5);
    EXPECT_EQ(Store.P.LiveContents, 5);  // the oldest step was freed
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Store.P.ActiveWet, 1);  // the state before the second edit: the first step fell off
    // Two redos leave 2 steps to undo and 3 to redo, so the lower level of 2 takes a step from the
    // redo stack alone.
    ASSERT_TRUE(Undo.UserRedo());
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(Undo.UndoCount(), 2);
    EXPECT_EQ(Undo.RedoCount(), 3);
    std::vector<std::pair<bool, bool>> changes;
    // Connected only now, so the list holds nothing from the edits, undos and redos above.
    Undo.OnBufferStackChange = [&](bool a, bool b) { changes.push_back({a, b}); };
    Undo.SetLevelOfUndo(2);
    EXPECT_EQ(Undo.UndoCount(), 2);
    EXPECT_EQ(Undo.RedoCount(), 2);
    EXPECT_EQ(Store.P.LiveContents, 4);
    // One report covers the whole change of level. Its flags are false and true, whereas a plain
    // undo reports false and false.
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{false, true}}));
    Undo.SetLevelOfUndo(2);  // unchanged: no event
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(UndoManager, LevelZeroFreesEverythingAndDisables)
{
    Edit(uaActiveLayer, 1);
    Edit(uaActiveLayer, 2);
    // Leaves one step on each stack, so that level 0 has something to free in both.
    ASSERT_TRUE(Undo.UserUndo());
    Undo.SetLevelOfUndo(0);
    EXPECT_FALSE(Undo.Enabled());
    EXPECT_EQ(Undo.TotalBufferUsed(), 0);
    EXPECT_EQ(Store.P.LiveContents, 0);
    // A disabled manager must not even ask the store for a copy, so the number of saves is
    // compared and not just the stack heights.
    const int saves = Store.Saves;
    Undo.SaveToUndo(true, Op(uaActiveLayer), true);
    EXPECT_EQ(Store.Saves, saves);
    EXPECT_FALSE(Undo.UserUndo());
    EXPECT_EQ(Console.back(), "UNDO blocked");
    // A negative level is taken as 0.
    Undo.SetLevelOfUndo(-3);
    EXPECT_EQ(Undo.LevelOfUndo(), 0);
    Undo.SetLevelOfUndo(3);
    EXPECT_TRUE(Undo.Enabled());
}

TEST(UndoLevel, AutomaticLevelFollowsTheGraphicsTier)
{
    // The store comes before the manager here too, so that it is destroyed last.
    TFakeStore store;
    TUndoManager undo(store);
    // Tiers 1 to 3 give ten steps each. Numbers outside that range, such as 0 and 7, fall back to
    // 5.
    const std::pair<int, int> cases[] = {{1, 10}, {2, 20}, {3, 30}, {0, 5}, {7, 5}};
    for (auto [tier, level] : cases) {
        EXPECT_EQ(undo.AutoUpdateUndoLevel(tier), level) << "tier " << tier;
        EXPECT_EQ(undo.UndoStack().MaxHeight(), level);
        EXPECT_EQ(undo.RedoStack().MaxHeight(), level);
    }
}

TEST_F(UndoManager, NewActionEmptiesTheRedoStackAndOtherSavesKeepIt)
{
    Edit(uaActiveLayer, 1);
    Edit(uaActiveLayer, 2);
    ASSERT_TRUE(Undo.UserUndo());
    // The first argument says whether this is a new user action. With false the step is saved but
    // the redo stack stays, so the undone edit can still be redone.
    Undo.SaveToUndo(false, Op(uaActiveLayerSanSP), true);  // re-wetting, drying: not a new action
    EXPECT_EQ(Undo.RedoCount(), 1);
    Undo.SaveToUndo(true, Op(uaActiveLayer), true);
    EXPECT_EQ(Undo.RedoCount(), 0);
}

TEST_F(UndoManager, StrokeRectangleGrowsToTheMinimumAndStaysInsideTheMap)
{
    // A larger map leaves room for the grown rectangle, so only the growth is seen here and no
    // shift at an edge.
    Store.P.DryMask = {512, 512};
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {100, 100, 110, 120}, false, TQuarter::qtUndefined, 0), true);
    // Both sides, 10 and 20, are below the minimum of 76, so right and bottom become 100 + 76 =
    // 176 while left and top stay.
    EXPECT_EQ(Undo.UndoStack().Peek()->Operation().DryMaskRect, (TMyRect{100, 100, 176, 176}));
    // A step that keeps no maps keeps its rectangle as given.
    Undo.SaveToUndo(true, NewUndoOperation(uaLayerSwap, {100, 100, 110, 120}, false, TQuarter::qtUndefined, 0), true);
    EXPECT_EQ(Undo.UndoStack().Peek()->Operation().DryMaskRect, (TMyRect{100, 100, 110, 120}));
}

struct TRectCase {
    const char* Name;
    TMyRect In;
    TMyRect Out;  // on a 256 x 128 map
};
std::ostream& operator<<(std::ostream& os, const TRectCase& c) { return os << c.Name; }
// Near the right edge, 240 grows to 316, which is 60 too far, so the rectangle moves back to
// 180..256; its height likewise moves from 100..176 to 52..128. The one sticking out on the left
// keeps its width of 130 and moves from -30..100 to 0..130, and its height of 35 grows to 76,
// giving 5..81. Only a rectangle larger than the map loses size.
const TRectCase RectCases[] = {
    {"Whole", WholeTextureRect, {0, 0, 256, 128}},
    {"GrowsToMinimum", {100, 10, 110, 20}, {100, 10, 176, 86}},
    {"LargeKept", {10, 10, 200, 100}, {10, 10, 200, 100}},
    {"NearRightEdgeMovedBackInside", {240, 100, 250, 110}, {180, 52, 256, 128}},
    {"StickingOutLeftClipped", {-30, 5, 100, 40}, {0, 5, 130, 81}},
    {"LargerThanMapClipped", {-10, -10, 300, 200}, {0, 0, 256, 128}},
    {"ZeroRectAtPenDown", {0, 0, 0, 0}, {0, 0, 76, 76}},
};
class UndoRect : public ::testing::TestWithParam<TRectCase> {};
TEST_P(UndoRect, ResolvedInsideTheMap)
{
    // Tests the function directly, without a manager, on a map of the fixture's default size.
    EXPECT_EQ(ResolveUndoRect(GetParam().In, {256, 128}), GetParam().Out);
}
INSTANTIATE_TEST_SUITE_P(Rects, UndoRect, ::testing::ValuesIn(RectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UndoManager, StrokeInTwoPhasesRefusesUndoUntilPenUp)
{
    // The last argument, false, saves in two phases: the state is taken at pen down and the
    // rectangle follows through SaveToUndoPart2. Until then the step is incomplete and undo is
    // refused.
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    Store.P.ActiveWet = 7;
    EXPECT_TRUE(Undo.StrokeInProgress());
    EXPECT_FALSE(Undo.UserUndo());
    EXPECT_EQ(Console.back(), "UNDO blocked");
    // Grown to 76 a side this would be 250..326 by 120..196, so it is moved back to 180..256 by
    // 52..128.
    Undo.SaveToUndoPart2({250, 120, 260, 130});  // clipped inside the 256 x 128 map
    ASSERT_EQ(Store.P.Part2Rects.size(), 1u);
    EXPECT_EQ(Store.P.Part2Rects[0], (TMyRect{180, 52, 256, 128}));
    // The step takes over the resolved rectangle, not the one passed in, so the restore covers
    // exactly what was cut.
    EXPECT_EQ(Undo.UndoStack().Peek()->Operation().DryMaskRect, (TMyRect{180, 52, 256, 128}));
    EXPECT_FALSE(Undo.StrokeInProgress());
    // The brush reports its own stroke too (steps saved at pen up).
    Undo.SetStrokeInProgress(true);
    EXPECT_FALSE(Undo.UserUndo());
    Undo.SetStrokeInProgress(false);
    EXPECT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Store.P.ActiveWet, 0);
}

TEST_F(UndoManager, AStepSavedDuringAStrokeFirstCompletesTheStrokesStepWhole)
{
    // Leaves the stroke's step without its rectangle. The next save cannot know where the stroke
    // will end, so it completes this step with the whole map before adding its own.
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    Undo.SaveToUndo(false, Op(uaActiveLayerSanSP), true);  // the dry button pressed mid-stroke
    ASSERT_EQ(Store.P.Part2Rects.size(), 1u);
    EXPECT_EQ(Store.P.Part2Rects[0], (TMyRect{0, 0, 256, 128}));
    Undo.SaveToUndoPart2({10, 10, 20, 20});  // the stroke's pen up: its step is complete already
    EXPECT_EQ(Store.P.Part2Rects.size(), 1u);
}

TEST_F(UndoManager, CancelledStrokeIsTakenBackNotJustDropped)
{
    Store.P.ActiveWet = 1;
    Edit(uaActiveLayer, 2);
    // This step holds 2, the value at pen down. Reverting writes it back over the 9 and removes
    // the step, leaving only the first edit's step.
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    Store.P.ActiveWet = 9;  // the stroke painted before the gesture took over
    ASSERT_TRUE(Undo.RevertLastSaveUndo());
    EXPECT_EQ(Store.P.ActiveWet, 2);
    EXPECT_EQ(Undo.UndoCount(), 1);
    // A reverted stroke must not be offered for redo, which is the difference from an ordinary
    // undo.
    EXPECT_EQ(Undo.RedoCount(), 0);
    EXPECT_FALSE(Undo.StrokeInProgress());
    // The whole map is cut from the pen-down snapshots: no rectangle was ever given.
    ASSERT_EQ(Store.P.Part2Rects.size(), 1u);
    EXPECT_EQ(Store.P.Part2Rects[0], (TMyRect{0, 0, 256, 128}));
    // Dropping without restoring stays available for edits that changed nothing.
    Undo.CancelLastSaveUndo();
    EXPECT_EQ(Undo.UndoCount(), 0);
    // The dropped step held 1, yet the painting stays at 2: cancelling discards the step without
    // writing it back.
    EXPECT_EQ(Store.P.ActiveWet, 2);
    // With no step left there is nothing to revert, and the call reports false.
    EXPECT_FALSE(Undo.RevertLastSaveUndo());
}

TEST_F(UndoManager, FailedSaveLeavesTheStacksAndStillEndsTheGPUBracket)
{
    Edit(uaActiveLayer, 1);
    // Goes up before and down after the GPU work. It would stay at 1 if the exception skipped the
    // closing event.
    int depth = 0;
    std::vector<std::pair<bool, bool>> changes;
    Undo.OnBeforeGPUOperation = [&] { ++depth; };
    Undo.OnAfterGPUOperation = [&] { --depth; };
    Undo.OnBufferStackChange = [&](bool a, bool b) { changes.push_back({a, b}); };
    Store.FailNextSave = true;
    EXPECT_THROW(Undo.SaveToUndo(true, Op(uaActiveLayer), true), EUndoError);
    EXPECT_EQ(depth, 0);
    // The stack change is reported once even though the save failed, so listeners must not take it
    // as proof of a new step.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(Undo.UndoCount(), 1);
}

TEST_F(UndoManager, FailedUndoKeepsBothStacksAndEndsBusy)
{
    Edit(uaActiveLayer, 1);
    Undo.OnAfterUndoRedoRestore = [](const TUndoOperation&, TIsUndoRedo) {};
    // First way to fail: the store refuses the copy needed for the redo step, so the undo step has
    // to stay where it is.
    Store.FailNextSave = true;  // the redo step cannot be made
    EXPECT_THROW(Undo.UserUndo(), EUndoError);
    EXPECT_FALSE(Undo.IsBusy());
    EXPECT_EQ(Undo.UndoCount(), 1);
    EXPECT_EQ(Undo.RedoCount(), 0);
    // Second way to fail: the operation's own event throws. Again both stacks must look as before
    // the call, here with 2 steps to undo and none to redo.
    Undo.OnDoLayerSwap = [](int, int) { throw EUndoError("swap failed"); };
    Undo.SaveToUndo(true, Op(uaLayerSwap, 0, 1), true);
    EXPECT_THROW(Undo.UserUndo(), EUndoError);
    EXPECT_EQ(Undo.UndoCount(), 2);
    EXPECT_EQ(Undo.RedoCount(), 0);
    EXPECT_FALSE(Undo.IsBusy());
}

TEST_F(UndoManager, BusyDuringRestoreAndEventsInOrder)
{
    Edit(uaActiveLayer, 1);
    std::vector<std::string> order;
    Undo.OnBeforeUndoRedoRestore = [&](const TUndoOperation& op, TIsUndoRedo m) {
        order.push_back(std::string("before ") + (m == TIsUndoRedo::umIsUndo ? "undo " : "redo ") +
                        std::string(UndoActionName(op.ActionType)));
        EXPECT_TRUE(Undo.IsBusy());
        // Clearing now would free the step that is being restored, so the manager ignores the call
        // while it is busy.
        Undo.Clear();  // refused while busy
    };
    Undo.OnAfterUndoRedoRestore = [&](const TUndoOperation&, TIsUndoRedo) {
        order.push_back("after");
        // The manager is still busy when the closing event fires, so a handler cannot start
        // another undo from here.
        EXPECT_FALSE(Undo.UserUndo());  // no nested undo
    };
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(order, (std::vector<std::string>{"before undo uaActiveLayer", "after"}));
    EXPECT_FALSE(Undo.IsBusy());
    // One redo step is there, so the Clear called inside the handler had no effect.
    EXPECT_EQ(Undo.RedoCount(), 1);
}

TEST_F(UndoManager, QuarterStepsRenderTheirQuarterAfterRestore)
{
    // A step made with a real quarter, unlike those from Op, makes the undo ask for that quarter
    // to be rendered; qtBottomLeft is printed as 4.
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayer, WholeTextureRect, true, TQuarter::qtBottomLeft, 0), true);
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Events, std::vector<std::string>{"quarter 4"});
}

TEST_F(UndoManager, LayerStepsRestoreTheirLayers)
{
    Store.P.Layers = {1, 2, 3};
    Store.P.ActiveLayer = 0;
    // With layer 0 active the merge keeps layer 1, whose value is 2.
    Undo.SaveToUndo(true, Op(uaMergeLayer), true);
    Store.P.Layers = {0, 5, 3};  // layer 0 merged into layer 1
    ASSERT_TRUE(Undo.UserUndo());
    // Layer 0 stays 0 in this list because a merge step brings the active layer back through
    // WriteActive, which writes the wet and dry values and not the layer copies.
    EXPECT_EQ(Store.P.Layers, (std::vector<int>{0, 2, 3}));  // only the layer below came back
    Store.P.Layers = {1, 2, 3};
    Store.P.Underlay = 4;
    Undo.SaveToUndo(true, Op(uaAllLayersSanRef), true);
    Store.P.Layers = {0, 0, 0};
    Store.P.Underlay = 0;
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_EQ(Store.P.Layers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Store.P.Underlay, 4);
}

TEST_F(UndoManager, DisabledForPlaybackSavesAndRestoresNothing)
{
    Edit(uaActiveLayer, 1);
    Undo.SetDisabledForStrokePlayBack(true);
    const int saves = Store.Saves;
    Undo.SaveToUndo(true, Op(uaActiveLayer), true);
    EXPECT_EQ(Store.Saves, saves);
    EXPECT_FALSE(Undo.UserUndo());
    Undo.SetDisabledForStrokePlayBack(false);
    // The step saved before playback is still there: disabling blocks saving and undoing but does
    // not drop what is held.
    EXPECT_TRUE(Undo.UserUndo());
}

TEST_F(UndoManager, SubCopyChangeAndClearEmptyBothStacks)
{
    Edit(uaActiveLayer, 1);
    Edit(uaActiveLayer, 2);
    // Puts a step on each stack, so the change of copy mode has to empty both.
    ASSERT_TRUE(Undo.UserUndo());
    std::vector<std::pair<bool, bool>> changes;
    Undo.OnBufferStackChange = [&](bool a, bool b) { changes.push_back({a, b}); };
    Undo.SetUseSubCopy(false);
    EXPECT_EQ(Undo.TotalBufferUsed(), 0);
    EXPECT_EQ(Store.P.LiveContents, 0);
    // Emptying both stacks is reported once, with the same flags as a lowered level.
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

// Redo saves its undo step the way every edit does: inside the GPU bracket, with a stack change
// of its own before the one that ends the redo. Undo's redo step is made without either.
TEST_F(UndoManager, RedoSavesThroughSaveToUndoWithItsBracketAndTwoStackChanges)
{
    Edit(uaActiveLayer, 1);
    std::vector<std::string> log;
    Undo.OnBeforeGPUOperation = [&] { log.push_back("before GPU"); };
    Undo.OnAfterGPUOperation = [&] { log.push_back("after GPU"); };
    Undo.OnBufferStackChange = [&](bool a, bool b) { log.push_back(std::string("stack ") + (a ? "1" : "0") + (b ? "1" : "0")); };
    ASSERT_TRUE(Undo.UserUndo());
    // Undo makes its redo step without the GPU events, so a single stack report is all that is
    // logged.
    EXPECT_EQ(log, std::vector<std::string>{"stack 00"});
    log.clear();
    Console.clear();
    ASSERT_TRUE(Undo.UserRedo());
    // The first stack report belongs to the save inside the redo, the second to the redo as a
    // whole.
    EXPECT_EQ(log, (std::vector<std::string>{"before GPU", "after GPU", "stack 00", "stack 00"}));
    EXPECT_EQ(Console.front(), "SaveToUndo uaActiveLayer");
    EXPECT_EQ(Undo.RedoCount(), 0) << "the redo's own save is not a new action";
    EXPECT_EQ(Undo.UndoCount(), 1);
}

// Only steps whose restore writes the active layer are copied in one go. Another step that
// keeps active maps is snapshotted and cut to its own rectangle at once, so nothing waits for
// a pen-up that will never come (a redo of a lift makes such a step).
TEST_F(UndoManager, SaveInOneGoOnlyForActiveLayerRestoresAndTheOthersCutAtOnce)
{
    Store.P.DryMask = {512, 512};
    // Restoring this action writes the active layer, so the store is asked for the copy in one go
    // and no SavePart2 follows.
    Undo.SaveToUndo(true, NewUndoOperation(uaActiveLayer, {10, 10, 20, 20}, false, TQuarter::qtUndefined, 0), true);
    // A lift keeps the active maps but is no active-layer restore. The caller asks for one go, yet
    // the store receives false, and the cut follows at once.
    Undo.SaveToUndo(true, NewUndoOperation(uaLift, {10, 10, 20, 20}, false, TQuarter::qtUndefined, 0), true);
    EXPECT_EQ(Store.OneGo, (std::vector<bool>{true, false}));
    // The single entry is the lift's: 10 + 76 = 86 on both axes.
    EXPECT_EQ(Store.P.Part2Rects, (std::vector<TMyRect>{TMyRect{10, 10, 86, 86}}));
    EXPECT_FALSE(Undo.StrokeInProgress());
    // Lifting undone and redone: the lift's step comes back the same way.
    ASSERT_TRUE(Undo.UserUndo());
    ASSERT_TRUE(Undo.UserRedo());
    EXPECT_EQ(Store.OneGo.back(), false);
    // The redo saves the lift step anew, which adds a second cut with the same rectangle.
    EXPECT_EQ(Store.P.Part2Rects.size(), 2u);
    EXPECT_EQ(Store.P.Part2Rects.back(), (TMyRect{10, 10, 86, 86}));
    EXPECT_TRUE(Undo.UserUndo()) << "the redone lift is undoable at once";
    // A stroke's step (not in one go) still waits for its rectangle.
    Undo.SaveToUndo(true, NewUndoOperation(uaLift, {}, false, TQuarter::qtUndefined, 0), false);
    // The caller's false matters: the same action now stays open until the pen-up supplies a
    // rectangle.
    EXPECT_TRUE(Undo.StrokeInProgress());
}

TEST_F(UndoManager, PenUpWithoutAStepNotifiesTheUser)
{
    std::vector<std::string> notes;
    // The fixture leaves this event unset, so the test connects it and joins title and text with a
    // colon.
    Undo.OnNotify = [&](const std::string& title, const std::string& text) { notes.push_back(title + ": " + text); };
    Undo.SaveToUndoPart2({10, 10, 20, 20});
    EXPECT_EQ(notes, std::vector<std::string>{"Warning: Undo slot count is zero"});
    Undo.SaveToUndoPart2({});  // an empty rectangle asks nothing
    EXPECT_EQ(notes.size(), 1u);
}

// The busy tail keeps the manager busy after an undo until the ready timer, run by the frame
// clock, fires; the timer then stops.
TEST_F(UndoManager, BusyTailEndsWhenTheReadyTimerFires)
{
    // Two edits are needed: one undo runs without the tail, the other with it.
    Edit(uaActiveLayer, 1);
    Edit(uaActiveLayer, 2);
    EXPECT_FALSE(Undo.BusyTailEnabled());
    EXPECT_EQ(Undo.BusyTailTimeInMilliSecond(), 100);
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_FALSE(Undo.IsBusy()) << "no tail unless enabled";
    Undo.SetBusyTailEnabled(true);
    ASSERT_TRUE(Undo.UserUndo());
    EXPECT_TRUE(Undo.IsBusy());
    EXPECT_TRUE(Undo.WithinBusyTail());
    EXPECT_FALSE(Undo.UserRedo());
    EXPECT_EQ(Console.back(), "REDO blocked");
    // The argument is in seconds. After 0.06 the 100 ms tail is still running; another 0.05 makes
    // 110 ms and ends it.
    Undo.ProgressTimers(0.06);
    EXPECT_TRUE(Undo.IsBusy());
    Undo.ProgressTimers(0.05);
    EXPECT_FALSE(Undo.IsBusy());
    EXPECT_TRUE(Undo.UserRedo());
    Undo.SetBusyTailEnabled(false);
    Undo.ProgressTimers(0.2);  // the tail of that redo ends as well
    EXPECT_FALSE(Undo.IsBusy());
}

// The level from free GPU memory: a reserve of 450 MiB, then half of what fits on top of the
// steps held; one less when even the reserve holds more steps than fit; always 5..30.
struct TMemLevelCase {
    const char* Name;
    float MemMB;
    TDim2D Dim;
    bool Lite, SubCopy;
    // Held is the number of steps saved beforehand, Before the level set first, and Level the one
    // expected afterwards.
    int Held, Before, Level;
};
std::ostream& operator<<(std::ostream& os, const TMemLevelCase& c) { return os << c.Name; }
// With 2000 MiB, 1550 remain after the reserve. At 107 a step 14 fit, half is 7, and with 3 held
// the level is 10. At 133 a step 11 fit, which gives 5; lite mode gives 96, cut to 30. With 500
// only 50 MiB remain, less than a step, so 12 drops to 11. The large paper has 64 times the
// pixels, about 8512 MiB a step, more bytes than 32 bits can count; 11 fit, so the level is 5.
const TMemLevelCase MemLevelCases[] = {
    // 1024 x 1024: 107 MiB a step with sub-copy, 133 without, 8 in lite mode.
    {"HalfOfWhatFits", 2000, {1024, 1024}, false, true, 0, 5, 7},
    {"OnTopOfTheStepsHeld", 2000, {1024, 1024}, false, true, 3, 5, 10},
    {"WholeCopiesAreLarger", 2000, {1024, 1024}, false, false, 0, 5, 5},
    {"LiteClampedTo30", 2000, {1024, 1024}, true, true, 0, 5, 30},
    {"ReserveAloneTooMuchOneLess", 500, {1024, 1024}, false, true, 0, 12, 11},
    {"NeverBelow5", 500, {1024, 1024}, false, true, 0, 5, 5},
    {"NoMemoryReported", 0, {1024, 1024}, false, true, 0, 12, 12},
    {"LargePaperDoesNotWrap", 100000, {8192, 8192}, false, false, 0, 12, 5},
};
class UndoMemLevel : public UndoManager, public ::testing::WithParamInterface<TMemLevelCase> {};
TEST_P(UndoMemLevel, LevelFromFreeMemory)
{
    const TMemLevelCase& c = GetParam();
    Undo.SetLevelOfUndo(c.Before);
    Undo.SetLiteMode(c.Lite);
    // Has to come before the edits, because a change of this setting empties both stacks and the
    // held steps would be lost.
    Undo.SetUseSubCopy(c.SubCopy);
    for (int i = 0; i < c.Held; ++i) Edit(uaActiveLayer, i);
    const int result = Undo.AutoUpdateUndoLevel(c.MemMB, c.Dim);
    // With no memory reported the function returns 0 but leaves the level alone, so the result and
    // the level are compared separately.
    EXPECT_EQ(result, c.MemMB == 0 ? 0 : c.Level);
    EXPECT_EQ(Undo.LevelOfUndo(), c.Level);
}
INSTANTIATE_TEST_SUITE_P(Cases, UndoMemLevel, ::testing::ValuesIn(MemLevelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UndoManager, LevelFromMemoryWaitsWhileBusy)
{
    Edit(uaActiveLayer, 1);
    Undo.SetBusyTailEnabled(true);
    ASSERT_TRUE(Undo.UserUndo());
    // Small paper and this much memory would allow far more than 5 steps. While the tail keeps the
    // manager busy, the call returns the present level and changes nothing.
    EXPECT_EQ(Undo.AutoUpdateUndoLevel(2000.0f, TDim2D{64, 64}), 5);
    EXPECT_EQ(Undo.LevelOfUndo(), 5);
}

TEST_F(UndoManager, DoWrappersFireTheirEventsOrNothing)
{
    Undo.DoLayerSwap(1, 2);
    Undo.DoSnapDown(true);
    Undo.DoLiftPaint(0.5f);
    Undo.PerformTempQuarterRender(TQuarter::qtTopLeft);
    EXPECT_EQ(Events, (std::vector<std::string>{"swap 1 2", "snap all", "lift 50", "quarter 3"}));
    float settled = 0;
    Undo.DoSettlePaint(0.3f);  // unset: nothing
    Undo.OnDoSettlePaint = [&](float d) { settled = d; };
    Undo.DoSettlePaint(0.3f);
    // Exact equality is right here, since the float is handed through without arithmetic.
    EXPECT_EQ(settled, 0.3f);
}

TEST(UndoSlotStack, PopOfAnEmptyStackAndIndexOutsideAreErrors)
{
    TUndoSlotStack s(3);
    EXPECT_THROW(s.Pop(), EUndoError);
    EXPECT_THROW(s.At(0), EUndoError);
    // Looking at the top of an empty stack gives a null pointer instead of an error, so callers
    // have to check it, whereas Pop and At throw.
    EXPECT_EQ(s.Peek(), nullptr);
}

} // namespace
} // namespace quillora
