// Layer operations with the paper: shifting the stack, a swap undone by swapping back, a step of
// all layers bringing every layer's content back, and the dry-mask repairs.
#include "SimTestFixture.h"

#include "engine/display/PaintDisplay.h"
#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "gl/GLTextureTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillora {
namespace {

using enum TUndoAction;

// Fixture that turns layer order into numbers. Each of three layers is filled with its own paint
// value, so after a swap, cycle, undo or redo, Order() reads the paint back and says which
// original layer now sits at each index. Tests compare that list with {0, 1, 2}, the order SetUp
// leaves.
class LayerUndoGL : public test::TSimSuite {
protected:
    // Both pointers borrow from the session that InitSim creates; they stay null when the suite is
    // skipped.
    TPaper* Paper = nullptr;
    TSimSupport* Support = nullptr;

    void SetUp() override
    {
        test::TSimSuite::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the simulation is used.
        if (IsSkipped()) return;
        InitSim(64, 64);
        Paper = &Session->Paper();
        Support = &Session->Support();
        // Layer i holds paint of the value Mark(i): the active layer in the active maps, the
        // others in their own copies.
        ASSERT_EQ(Paper->LayerManager.Count(), 3);
        // LayerPaint and the fills below rely on layer 0 being active: its paint goes into the
        // simulation's maps, not into a layer copy.
        ASSERT_EQ(Paper->LayerManager.ActiveLayerIndex(), 0);
        Sim->PaintMapSet().ClearAllTextures(glm::vec4(Mark(0)));
        for (int i = 1; i < 3; ++i) test::FillValue(Layer(i).BufferTex(layer_maps::LyPaintMap), glm::vec4(Mark(i)));
    }
    // Gives 0.2, 0.4 and 0.6. No mark is 0, so a cleared layer can't be mistaken for a marked one.
    static float Mark(int i) { return 0.2f * float(i + 1); }
    TCustomPaintLayer& Layer(int i) { return Paper->LayerManager.Layer(i); }
    // The paint value of layer i at one texel (8-bit copies: within 1/255).
    float LayerPaint(int i)
    {
        // The branch follows the current selection, so the reading stays right after an undo that
        // selects another layer. One float is enough because the fills are uniform.
        if (i == Paper->LayerManager.ActiveLayerIndex()) return test::ReadFloats(Sim->PaintMapSet().Read("PaintMap"))[0];
        return test::ReadFloats(Layer(i).BufferTex(layer_maps::LyPaintMap))[0];
    }
    std::vector<int> Order()  // which mark each layer holds, top first
    {
        std::vector<int> order;
        // Rounding absorbs the 8-bit error: a reading near 0.6 gives 3, hence mark 2. Cleared
        // paint gives 0 and so -1, which matches no layer.
        for (int i = 0; i < 3; ++i) order.push_back(int(std::lround(LayerPaint(i) / 0.2f)) - 1);
        return order;
    }
};

TEST_F(LayerUndoGL, ShiftDownPutsTheBottomLayerOnTopAndShiftUpTakesItBack)
{
    ASSERT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    Support->ShiftLayersDown();
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    Support->ShiftLayersUp();
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(LayerUndoGL, CycleIsUndoneByCyclingBack)
{
    TUndoManager& undo = Support->UndoManager();
    // The step is saved before the layers rotate. Undo has to turn the other way: rotating {2, 0,
    // 1} forward once more would give {1, 2, 0}, not the starting order.
    undo.SaveToUndo(true, NewUndoOperation(uaLayerCycle, WholeTextureRect, true, TQuarter::qtUndefined, 1), true);
    Support->RotateThreeLayers(true);
    ASSERT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
}

TEST_F(LayerUndoGL, FlipIsUndoneByFlippingAgain)
{
    TGLMatLibPingPong& paint = Sim->PaintMapSet();
    // Both sides of the ping-pong pair get the same picture, so the test doesn't depend on which
    // side a pass reads.
    for (TGLTexture* t : {&paint.Read("PaintMap"), &paint.Write("PaintMap")}) {
        std::vector<float> left(std::size_t(t->Width()) * std::size_t(t->Height()) * 4);
        // i / 4 is the texel and its remainder by the width is the column, so columns 0 to 15 are
        // 1 and the rest 0. At width 64, i = 260 is texel 65, column 1, and gets 1.
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = (i / 4) % std::size_t(t->Width()) < 16 ? 1.0f : 0.0f;
        WriteTextureRect(*t, {0, 0, t->Width(), t->Height()}, GL_FLOAT, std::as_bytes(std::span(left)));
    }
    const std::vector<float> before = test::ReadFloats(paint.Read("PaintMap"));
    TUndoManager& undo = Support->UndoManager();
    undo.SaveToUndo(true, NewUndoOperation(uaFlipH, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Support->FlipArtwork(false);
    // The stripe is the same in every row, so a vertical flip would leave it unchanged. This check
    // therefore also proves that the flip was horizontal.
    ASSERT_NE(test::ReadFloats(paint.Read("PaintMap")), before);
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(test::ReadFloats(paint.Read("PaintMap")), before);
}

TEST_F(LayerUndoGL, SwapIsUndoneBySwappingBackAndRedoneAgain)
{
    TUndoManager& undo = Support->UndoManager();
    TUndoOperation op = NewUndoOperation(uaLayerSwap, WholeTextureRect, true, TQuarter::qtUndefined, 0);
    // A swap needs two indices: the first is the last argument above, the second goes here. Both
    // must match the pair swapped below, since the step holds no pixels to fall back on.
    op.Param2 = 2;
    undo.SaveToUndo(true, op, true);
    Support->SwapLayersAndRefresh(0, 2, true, true);
    ASSERT_EQ(Order(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(undo.UndoStack().Peek()->MemoryBytes(), 0) << "a swap keeps no copies";
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(Order(), (std::vector<int>{2, 1, 0}));
}

TEST_F(LayerUndoGL, StepOfAllLayersBringsEveryLayerBack)
{
    TUndoManager& undo = Support->UndoManager();
    undo.SaveToUndo(true, NewUndoOperation(uaAllLayersSanRef, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Paper->ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    // Confirms that the clear really changed the paint; otherwise the undo check below would pass
    // without restoring anything.
    ASSERT_NE(Order(), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LayerPaint(0), Mark(0)) << "the active layer comes back exactly";
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(LayerPaint(0), 0.0f);
    EXPECT_EQ(LayerPaint(2), 0.0f);
}

TEST_F(LayerUndoGL, DeletedLayerComesBackWithItsPaintAndAnAddedOneGoesAgain)
{
    TUndoManager& undo = Support->UndoManager();
    TLayerManager& m = Paper->LayerManager;
    // Saved while layer 1 still exists, because its paint has to be available for the undo to
    // bring it back.
    undo.SaveToUndo(true, NewUndoOperation(uaLayerDelete, WholeTextureRect, true, TQuarter::qtUndefined, 1), true);
    m.DeleteLayer(1);
    ASSERT_EQ(m.Count(), 2);
    ASSERT_TRUE(undo.UserUndo());
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.ActiveLayerIndex(), 1) << "the layer comes back selected";
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(m.Count(), 2);

    const int added = m.AppendNewLayer();
    // Here the step is saved after the layer was added, using the index AppendNewLayer returned;
    // the next test saves it before inserting.
    undo.SaveToUndo(true, NewUndoOperation(uaLayerAdd, WholeTextureRect, true, TQuarter::qtUndefined, added), true);
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(m.Count(), 2);
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(m.Count(), 3);
}

// Undoing an added layer removes it and selects the layer now at its place again, keeping every
// layer's paint; an added top layer leaves the new top selected.
TEST_F(LayerUndoGL, UndoOfAnAddedLayerSelectsTheLayerAtItsPlace)
{
    TUndoManager& undo = Support->UndoManager();
    TLayerManager& m = Paper->LayerManager;
    undo.SaveToUndo(true, NewUndoOperation(uaLayerAdd, WholeTextureRect, true, TQuarter::qtUndefined, 2), true);
    m.InsertNewLayer(2);
    // Inserting at 2 leaves layer 0 selected, so the index 2 expected after the undo can only come
    // from the undo itself.
    ASSERT_EQ(m.ActiveLayerIndex(), 0);
    ASSERT_TRUE(undo.UserUndo());
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.ActiveLayerIndex(), 2);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));

    const int added = m.AppendNewLayer();
    // Selects the new top layer, index 3. Undo then removes the selected layer and nothing is left
    // at its index, so the selection has to fall back to 2.
    m.DoSetActiveLayerIndex(added, true);
    undo.SaveToUndo(true, NewUndoOperation(uaLayerAdd, WholeTextureRect, true, TQuarter::qtUndefined, added), true);
    ASSERT_TRUE(undo.UserUndo());
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.ActiveLayerIndex(), 2);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

// The user's layer operations save their steps and hand the recorder their commands; each is
// undone exactly and redone the same way, a backward cycle included.
TEST_F(LayerUndoGL, UserLayerOperationsAreUndoneAndRedoneExactly)
{
    TUndoManager& undo = Support->UndoManager();
    std::vector<std::string> commands;
    // Flattens a command to text such as "L 0 0 2". Casting to int keeps the decimals that
    // to_string writes for a float out of the comparison.
    Support->OnRecordCommand = [&](char c, std::initializer_list<float> values) {
        std::string s(1, c);
        for (float v : values) s += " " + std::to_string(int(v));
        commands.push_back(s);
    };
    struct TOp {
        const char* Name;
        std::function<void()> Run;
        const char* Command;
    };
    const TOp ops[] = {
        {"swap", [&] { Support->UserSwapLayers(0, 2); }, "L 0 0 2"},
        {"move", [&] { Support->UserMoveLayer(0, 2); }, "L 0 0 2"},
        {"cycle forward", [&] { Support->UserCycleLayers(true); }, "L 1 1"},
        {"cycle backward", [&] { Support->UserCycleLayers(false); }, "L 1 0"},
    };
    for (const TOp& o : ops) {
        SCOPED_TRACE(o.Name);
        commands.clear();
        o.Run();
        // Comparing the whole list also proves that the operation recorded exactly one command.
        EXPECT_EQ(commands, std::vector<std::string>{o.Command});
        const std::vector<int> after = Order();
        ASSERT_NE(after, (std::vector<int>{0, 1, 2}));
        ASSERT_TRUE(undo.UserUndo());
        EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
        ASSERT_TRUE(undo.UserRedo());
        EXPECT_EQ(Order(), after);
        // Returns to {0, 1, 2}, the order the next row's checks assume.
        ASSERT_TRUE(undo.UserUndo());
    }

    // The paper's own request (making it square) goes through the user's crop or expand.
    Paper->PaintSimDimensons.Assign(64, 64, 1, 1, 1.0f);
    const TDim2D before = Paper->PaintSimDimensons.TargetPaintMapDim;
    ASSERT_TRUE(Paper->OnUserCropExpand);
    Paper->OnUserCropExpand({4, 0, 0, 0});
    EXPECT_EQ(Paper->PaintSimDimensons.TargetPaintMapDim.Width, before.Width + 4);
    // The step keeps the inverse margins: 4 texels were added on that side, so undoing applies -4
    // and gives the old width back.
    EXPECT_EQ(undo.UndoStack().Peek()->Operation().Delta, (TMargin4i{-4, 0, 0, 0}));
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Paper->PaintSimDimensons.TargetPaintMapDim, before);
    const int steps = undo.UndoCount();
    // Removing 200 from a 64 wide paper leaves no valid size, so the call throws. The checks after
    // it require both the step count and the dimensions to be untouched.
    EXPECT_ANY_THROW(Support->UserCropExpand({-200, 0, 0, 0}));
    EXPECT_EQ(undo.UndoCount(), steps) << "a refused size leaves no step";
    EXPECT_EQ(Paper->PaintSimDimensons.TargetPaintMapDim, before);
    // Emptied first, so that the request found inside the next block must have been installed by
    // the new support object's constructor.
    Paper->OnUserCropExpand = nullptr;
    {
        TSimSupport other(*Sim, Paper);
        EXPECT_TRUE(Paper->OnUserCropExpand);
    }
    EXPECT_FALSE(Paper->OnUserCropExpand) << "the paper keeps no request into support objects that are gone";
}

TEST_F(LayerUndoGL, LightBoxFadesAPictureTowardWhiteKeepingItsAlpha)
{
    TPaintDisplay display(*Sim, *Paper);
    display.Wire();
    TGLTexture picture;
    picture.InitFormatSize(8, 4, TGLTextureFormat::tfRGBA);
    test::FillValue(picture, {0.2f, 0.4f, 0.6f, 0.5f});
    // The session's display is put aside while a local one stands in, and must be restored before
    // the local one is destroyed at the end of the test.
    TPaintDisplay* const sessionDisplay = Support->Display;
    Support->Display = nullptr;
    Support->ApplyLightBoxing(picture, 0.5f);  // no display: nothing
    EXPECT_NEAR(test::ReadFloats(picture)[0], 0.2f, 1.0f / 255);
    Support->Display = &display;
    Support->ApplyLightBoxing(picture, 0.5f);
    const std::vector<float> lit = test::ReadFloats(picture);
    // Strength 0.5 moves each colour half the way to 1: 0.2 + 0.8 * 0.5 = 0.6, and likewise 0.4 to
    // 0.7 and 0.6 to 0.8. Alpha stays 0.5.
    const float expected[4] = {0.6f, 0.7f, 0.8f, 0.5f};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(lit[std::size_t(c)], expected[c], 1.5f / 255) << "channel " << c;
    // The picture is destroyed before the display, so a source pointer left set would dangle.
    EXPECT_EQ(display.LightBoxSource, nullptr);
    Support->Display = sessionDisplay;
}

// The mx/rho repair passes over both top layers and leaves them in their order; the recovery
// step after loading clears its flag again.
TEST_F(LayerUndoGL, RepairsOfTheTopLayersKeepTheLayerOrder)
{
    Support->FixMaskMap_mx_rho();
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Paper->LayerManager.ActiveLayerIndex(), 0);
    EXPECT_EQ(Sim->FixMaskValues, 0);
    Support->RecoverArtworkWetMask();
    EXPECT_FALSE(Support->RecoveringWetMask());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

// The undo manager reaches the windows through the engine host: the GPU pause around every
// save (redo's included), the step count after every change, and the notice of a pen-up that
// found no step. Its alpha-mode steps set the artwork's alpha mode.
TEST_F(LayerUndoGL, UndoEventsReachTheHostAndTheArtwork)
{
    TUndoManager& undo = Support->UndoManager();
    // Drops the calls made during setup, since the lists below are compared whole and in order.
    Host.Calls.clear();
    undo.SaveToUndo(true, NewUndoOperation(uaActiveLayer, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"push", "pop", "stack 00"}));
    Host.Calls.clear();
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"stack 00"});
    Host.Calls.clear();
    ASSERT_TRUE(undo.UserRedo());
    // Redo first saves a step of its own, which gives the first three calls, then reports its own
    // change with the last one. Undo above saves nothing, so it has no push or pop.
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"push", "pop", "stack 00", "stack 00"}));
    Host.Calls.clear();
    undo.Clear();
    // Part two normally completes a step that SaveToUndo opened. With the stack just cleared there
    // is none, and the host gets a notice instead.
    undo.SaveToUndoPart2({0, 0, 8, 8});
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"stack 01", "notify Warning: Undo slot count is zero"}));

    undo.SaveToUndo(true, NewUndoOperation(uaToRGBAMode, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    // The mode is held in two places, the simulation's environment and the paper's artwork info.
    // Both change after the step was saved, so undo and redo have to set both.
    Sim->Env.ArtworkAlphaMode = Paper->ArtworkInfo.ArtworkAlphaMode = 1;
    ASSERT_TRUE(undo.UserUndo());
    EXPECT_EQ(Sim->Env.ArtworkAlphaMode, 0);
    EXPECT_EQ(Paper->ArtworkInfo.ArtworkAlphaMode, 0);
    ASSERT_TRUE(undo.UserRedo());
    EXPECT_EQ(Sim->Env.ArtworkAlphaMode, 1);
    EXPECT_EQ(Paper->ArtworkInfo.ArtworkAlphaMode, 1);
}

struct TFixCase {
    const char* Name;
    TDryMaskFillMode Mode;
    bool SaveUndo;
    std::vector<bool> Flipped;  // DryPaintMap, DryMaskMap, DryAttribMap (the set's order)
};
// Lets the test framework print a case by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const TFixCase& c) { return os << c.Name; }
const TFixCase FixCases[] = {
    {"SmoothTouchesTheMaskOnly", TDryMaskFillMode::dfMakeStrokeSmooth, false, {false, true, false}},
    {"FillFromTouchWithUndo", TDryMaskFillMode::dfFillFromMxTch, true, {false, true, false}},
    {"RectifyTouchesAllThree", TDryMaskFillMode::dfJustRectify, false, {true, true, true}},
};
class DryMaskRepair : public LayerUndoGL, public ::testing::WithParamInterface<TFixCase> {};

TEST_P(DryMaskRepair, PassesOverTheMapsOfItsMode)
{
    const TFixCase& c = GetParam();
    TGLMatLibPingPong& set = Sim->DryPaintSet();
    // Flipped is matched by position, so these checks pin the order of the set that the table
    // relies on.
    ASSERT_EQ(set.IndexOf("DryPaintMap"), 0);
    ASSERT_EQ(set.IndexOf("DryMaskMap"), 1);
    std::vector<bool> before;
    for (int i = 0; i < 3; ++i) before.push_back(set.IsFlipped(i));
    Support->DryMaskFix(c.Mode, c.SaveUndo);
    std::vector<bool> flipped;
    // Only the change against the state before counts, as a map may already be flipped. A flip
    // shows an odd number of passes; an even number would look like none.
    for (int i = 0; i < 3; ++i) flipped.push_back(set.IsFlipped(i) != before[std::size_t(i)]);
    EXPECT_EQ(flipped, c.Flipped);
    EXPECT_EQ(Support->UndoManager().UndoCount(), c.SaveUndo ? 1 : 0);
    EXPECT_NO_THROW(Support->RectifyDryMaskAfterLoad());
}
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, DryMaskRepair, ::testing::ValuesIn(FixCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stroke's undo renews the active layer's distance field and keeps every other layer's field
// exactly as a full regeneration would make it.
TEST_F(LayerUndoGL, StrokeUndoRenewsTheActiveFieldAndKeepsTheOthers)
{
    // Half of each inactive layer wet, so its field is not uniform.
    auto wetHalf = [](TGLTexture& t) {
        std::vector<float> v(std::size_t(t.Width()) * std::size_t(t.Height()) * 4, 0.0f);
        // The first half of the floats is the first half of the rows: in a 64 x 64 map, 8192 of
        // 16384 floats, or 32 rows.
        for (std::size_t i = 0; i < v.size() / 2; ++i) v[i] = 1.0f;
        WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(v)));
    };
    for (int i = 1; i < 3; ++i) wetHalf(Layer(i).BufferTex(layer_maps::LyFlowMap));
    Support->GenerateAllLayerSDF();
    TGLMaterialLibrary& fields = Session->Display().SDFGenerator().MatLib();
    auto readFields = [&] {
        std::vector<std::vector<float>> f;
        for (int i = 0; i < fields.Count(); ++i) f.push_back(test::ReadFloats(fields.At(i).Texture()));
        return f;
    };
    TUndoManager& undo = Support->UndoManager();
    // Opens the step with an empty rectangle, as at pen down; SaveToUndoPart2 supplies the
    // stroke's rectangle once the mask has changed.
    undo.SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    // Stands in for a real stroke: the active layer's wet mask is written directly, on both sides
    // of the pair.
    for (TGLTexture* t : {&Sim->WetMaskSet().Read("MaskMap"), &Sim->WetMaskSet().Write("MaskMap")}) wetHalf(*t);
    undo.SaveToUndoPart2({0, 0, 64, 64});
    Support->GenerateAllLayerSDF();
    const auto afterStroke = readFields();
    ASSERT_TRUE(undo.UserUndo());
    const auto afterUndo = readFields();
    // Regenerating everything gives the reference. The fields left by the undo had to be read
    // before this call, which overwrites them.
    Support->GenerateAllLayerSDF();
    const auto regenerated = readFields();
    ASSERT_EQ(afterUndo.size(), regenerated.size());
    // Without this check, a stroke that never altered field 0 would let the comparison below pass
    // even if the undo renewed nothing.
    EXPECT_NE(afterUndo[0], afterStroke[0]) << "the active layer's field did not follow the undo";
    for (std::size_t i = 0; i < afterUndo.size(); ++i) EXPECT_EQ(afterUndo[i], regenerated[i]) << "layer " << i;
}

} // namespace
} // namespace quillora
