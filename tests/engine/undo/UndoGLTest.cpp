// Undo steps on the GPU: a stroke undone and redone map for map, the stroke's rectangle of the dry
// mask, steps on recycled storage, the pictures, the footprint of a step and no growth over many
// strokes.
#include "SimTestFixture.h"

#include "engine/undo/UndoTextureStore.h"

#include <gtest/gtest.h>

#include <map>

namespace quillora {
namespace {

using enum TUndoAction;

using test::TMapState;

class UndoGL : public test::TSimSuite {
protected:
    std::unique_ptr<TUndoTextureStore> Store;
    std::unique_ptr<TUndoManager> Undo;
    TExtraImage Underlay, Overlay;

    void TearDown() override
    {
        Undo.reset();
        Store.reset();
        Underlay.Texture = {};
        Overlay.Texture = {};
        test::TSimSuite::TearDown();
    }
    void InitUndo(int w = 96, int h = 64, int lbmRatio = 1, int dryMaskRatio = 1, const std::function<void()>& beforeInit = {})
    {
        InitSim(w, h, lbmRatio, dryMaskRatio, beforeInit);
        TUndoTextureSources src;
        src.Active = {&Sim->LBMSet(), &Sim->PaintMapSet(), &Sim->WetMaskSet(), &Sim->DryPaintSet(), &Sim->MLPaintMap2().At(1)};
        src.Underlay = &Underlay;
        src.Overlay = &Overlay;
        src.LiteMode = [this] { return Sim->LiteMode(); };
        Store = std::make_unique<TUndoTextureStore>(Sim->TextureOp(), Sim->Shaders(), src);
        Undo = std::make_unique<TUndoManager>(*Store);
    }
    // A stroke of a disc at (x, z) as the brush makes it: the step at pen down, a few steps on the
    // paper, pen up with the stroke's rectangle on the dry-mask grid.
    void Stroke(float x, float z, int steps = 4)
    {
        StartStroke(0.8f);
        Disc = test::MakeDisc(x, z, 0.8f);
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*Disc);
        Sim->Brush.DepositRect = Sim->Brush.StrokeRect = {x - 0.8f, z - 0.8f, x + 0.8f, z + 0.8f};
        Undo->SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
        for (int i = 0; i < steps; ++i) Sim->Stepper().Step(1.0 / 60.0, false);
        Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
        Sim->Stepper().Step(1.0 / 60.0, false);
        Undo->SaveToUndoPart2(
            SceneRectToTexels(Sim->Brush.StrokeRect, Sim->PaperSize(), Sim->GridDim(TSimGrid::sgDryMask)));
    }
    // Keeps the two copies of every saved map equal, as the frame after a stroke does.
    void SettleCopies()
    {
        Sim->LBMSet().CopyPingToPong();
        Sim->PaintMapSet().CopyPingToPong();
        Sim->WetMaskSet().CopyPingToPong();
        Sim->DryPaintSet().CopyPingToPong();
    }
    static int Differences(const TMapState& a, const TMapState& b, std::string* first = nullptr)
    {
        int n = 0;
        for (const auto& [name, v] : a) {
            const auto it = b.find(name);
            if (it == b.end() || it->second != v) {
                if (first && first->empty()) *first = name;
                ++n;
            }
        }
        return n;
    }
};

// Grids and modes: the water lattice coarser than the paint map, the dry mask finer, and a lite
// mode (whose steps keep only the wet mask and the dry mask).
struct TGridCase {
    const char* Name;
    int LBMRatio, DryMaskRatio;
    bool Lite;
};
std::ostream& operator<<(std::ostream& os, const TGridCase& c) { return os << c.Name; }
const TGridCase GridCases[] = {
    {"SameGrids", 1, 1, false},
    {"CoarseLatticeFineDryMask", 2, 2, false},
    {"DryMaskFourTimes", 1, 4, false},
    {"Lite", 1, 1, true},
};
class UndoGLGrids : public UndoGL, public ::testing::WithParamInterface<TGridCase> {};

TEST_P(UndoGLGrids, StrokeUndoneAndRedoneMapForMap)
{
    const TGridCase& c = GetParam();
    InitUndo(96, 64, c.LBMRatio, c.DryMaskRatio, [&] {
        if (c.Lite) {
            Engine->SetSystemMode(TSystemMode::smLite);
            ApplySystemModeToSettings(*Model, TSystemMode::smLite);
        }
    });
    Stroke(-2.0f, 1.0f);  // paint and water already on the paper
    SettleCopies();
    const TMapState before = test::StrokeStepMaps(*Sim);
    Stroke(2.0f, -1.0f);
    SettleCopies();
    const TMapState after = test::StrokeStepMaps(*Sim);
    std::string first;
    ASSERT_GT(Differences(before, after, &first), 0) << "the second stroke changed nothing";

    ASSERT_TRUE(Undo->UserUndo());
    first.clear();
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), before, &first), 0) << "first differing map after undo: " << first;
    ASSERT_TRUE(Undo->UserRedo());
    first.clear();
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), after, &first), 0) << "first differing map after redo: " << first;
    if (c.Lite) return;  // the lite modes keep no water or paint map to compare below
    ASSERT_TRUE(Undo->UserUndo());
    ASSERT_TRUE(Undo->UserUndo());
    const TMapState blank = test::StrokeStepMaps(*Sim);
    for (const auto& [name, v] : blank) {
        if (name.starts_with("Dist0Map") || name.starts_with("PaintMap")) {
            EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float f) { return f == 0.0f; })) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, UndoGLGrids, ::testing::ValuesIn(GridCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UndoGL, StrokeStepKeepsTheDryMaskOnlyInsideItsRectangle)
{
    InitUndo(128, 96);
    Stroke(-3.0f, 2.0f);
    const TUndoOperation& op = Undo->UndoStack().Peek()->Operation();
    EXPECT_GE(op.DryMaskRect.GetWidth(), UndoMinRectSize);
    EXPECT_GE(op.DryMaskRect.GetHeight(), UndoMinRectSize);
    EXPECT_TRUE((TMyRect{0, 0, 128, 96}).Contains(op.DryMaskRect));
    TMemBuffer* buffer = Undo->MLUndoBufferPeek();
    ASSERT_NE(buffer, nullptr);
    const int dm = [&] {
        for (int i = 0; i < buffer->GetTextureCount(); ++i)
            if (buffer->GetMaterial(i).Name() == "DryMaskMap") return i;
        return -1;
    }();
    ASSERT_GE(dm, 0);
    EXPECT_EQ(buffer->GetTexture(dm).Width(), op.DryMaskRect.GetWidth());
    EXPECT_EQ(buffer->GetTexture(dm).Height(), op.DryMaskRect.GetHeight());
}

TEST_F(UndoGL, CancelledStrokeLeavesNoPaint)
{
    InitUndo();
    const TMapState before = test::StrokeStepMaps(*Sim);
    StartStroke(0.8f);
    Undo->SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    for (int i = 0; i < 3; ++i) Sim->Stepper().Step(1.0 / 60.0, false);
    SettleCopies();
    ASSERT_GT(Differences(before, test::StrokeStepMaps(*Sim)), 0);
    ASSERT_TRUE(Undo->RevertLastSaveUndo());  // a touch gesture took the pen's place
    std::string first;
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), before, &first), 0) << first;
    EXPECT_FALSE(Undo->CanUndo());
    EXPECT_FALSE(Undo->CanRedo());
}

// A step takes the storage of the copies dropped before it (a stroke's cancel state at pen up,
// the step that fell off the stack) and still puts back exactly what it kept, a cancel too.
TEST_F(UndoGL, StepsOnDroppedCopiesStorageStayExact)
{
    InitUndo();
    Undo->SetLevelOfUndo(2);
    Stroke(-3.0f, 1.0f);
    EXPECT_EQ(Store->Spares().Count(), 3) << "pen up keeps the cancel state's water populations and supplement";
    Stroke(3.0f, -1.0f);
    SettleCopies();
    const TMapState beforeThird = test::StrokeStepMaps(*Sim);
    Stroke(0.0f, 2.0f);
    EXPECT_EQ(Store->Spares().Count(), 8) << "the first step fell off: its five maps are kept too";
    SettleCopies();
    const TMapState beforeFourth = test::StrokeStepMaps(*Sim);
    Stroke(-1.0f, -2.0f);
    EXPECT_LE(Store->Spares().Count(), TSpareTextures::DefaultCapacity);
    ASSERT_TRUE(Undo->UserUndo());
    std::string first;
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), beforeFourth, &first), 0) << "undo of the fourth: " << first;
    ASSERT_TRUE(Undo->UserUndo());
    first.clear();
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), beforeThird, &first), 0) << "undo of the third: " << first;

    // A stroke cancelled on kept storage (the redo steps it dropped gave theirs) leaves the maps
    // as they were.
    StartStroke(0.8f);
    Undo->SaveToUndo(true, NewUndoOperation(uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0), false);
    for (int i = 0; i < 3; ++i) Sim->Stepper().Step(1.0 / 60.0, false);
    SettleCopies();
    ASSERT_GT(Differences(beforeThird, test::StrokeStepMaps(*Sim)), 0);
    ASSERT_TRUE(Undo->RevertLastSaveUndo());
    first.clear();
    EXPECT_EQ(Differences(test::StrokeStepMaps(*Sim), beforeThird, &first), 0) << "after the cancel: " << first;

    Undo->SetLevelOfUndo(0);
    EXPECT_EQ(Store->Spares().Count(), 0) << "undo switched off keeps nothing";
}

TEST_F(UndoGL, PicturesComeBackAndAMissingOneIsClearedAgain)
{
    InitUndo(64, 64);
    Underlay.Texture.InitFormatSize(8, 4, TGLTextureFormat::tfRGBA);
    test::FillValue(Underlay.Texture, {0.2f, 0.4f, 0.6f, 1.0f});
    Underlay.Loaded = true;
    int changes = 0;
    Underlay.OnChange = [&] { ++changes; };
    const std::vector<float> picture = test::ReadFloats(Underlay.Texture);
    Undo->SaveToUndo(true, NewUndoOperation(uaUnderlayOnly, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Underlay.Texture.InitFormatSize(16, 16, TGLTextureFormat::tfRGBA);  // another picture imported
    test::FillValue(Underlay.Texture, {1.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(Undo->UserUndo());
    EXPECT_TRUE(Underlay.Loaded);
    ASSERT_EQ(Underlay.Texture.Width(), 8);
    EXPECT_EQ(test::ReadFloats(Underlay.Texture), picture);
    EXPECT_EQ(changes, 1);

    // An overlay imported where there was none: undo removes it.
    Undo->SaveToUndo(true, NewUndoOperation(uaOverlayOnly, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Overlay.Texture.InitFormatSize(4, 4, TGLTextureFormat::tfRGBA);
    test::FillValue(Overlay.Texture, glm::vec4(1.0f));
    Overlay.Loaded = true;
    ASSERT_TRUE(Undo->UserUndo());
    EXPECT_FALSE(Overlay.Loaded);
    EXPECT_EQ(Overlay.Texture.Width(), 0);
    ASSERT_TRUE(Undo->UserRedo());
    EXPECT_TRUE(Overlay.Loaded);
    EXPECT_EQ(Overlay.Texture.Width(), 4);
}

// The main window's debug views of the kept buffers: by slot and by buffer, and the first slot
// that keeps a buffer. Steps that keep no memory buffers show none, also when they keep a picture.
TEST_F(UndoGL, DebugViewsFindTheKeptBuffers)
{
    InitUndo(64, 64);
    Undo->SaveToUndo(true, NewUndoOperation(uaUnderlayOnly, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Undo->SaveToUndo(true, NewUndoOperation(uaActiveLayer, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    Undo->SaveToUndo(true, NewUndoOperation(uaAllLayers, WholeTextureRect, true, TQuarter::qtUndefined, 0), true);
    const TUndoSlotStack& stack = Undo->UndoStack();
    EXPECT_EQ(stack.GetMLUndoBufferSlot(0, -1), nullptr);
    TMemBuffer* active1 = stack.GetMLUndoBufferSlot(1, 0);
    ASSERT_NE(active1, nullptr);
    EXPECT_EQ(active1->GetTextureCount(), 7) << "wet and dry maps of the full mode";
    EXPECT_EQ(stack.GetMLUndoBufferSlot(1, -1), nullptr);
    TMemBuffer* underlay2 = stack.GetMLUndoBufferSlot(2, -1);
    TMemBuffer* overlay2 = stack.GetMLUndoBufferSlot(2, -2);
    ASSERT_NE(underlay2, nullptr);
    ASSERT_NE(overlay2, nullptr);
    EXPECT_NE(underlay2, overlay2);
    EXPECT_EQ(stack.GetMLUndoBufferSlot(2, 1), nullptr) << "no layer list here";
    EXPECT_THROW(stack.GetMLUndoBufferSlot(3, 0), EUndoError);
    EXPECT_EQ(stack.GetFirstMemUndoBufferML(0), active1);
    EXPECT_EQ(stack.GetFirstMemUndoBufferML(-1), underlay2);
    EXPECT_EQ(stack.GetFirstMemUndoBufferML(1), nullptr);
    EXPECT_EQ(Undo->MLUndoBufferPeek(), stack.GetMLUndoBufferSlot(2, 0));
    EXPECT_EQ(stack.At(0).GetDebugMemBufferML(), nullptr);
    EXPECT_EQ(Undo->MLRedoBufferPeek(), nullptr);
}

// The bytes of one ordinary stroke step at 768 x 512 (LBM and dry-mask ratio 1): the wet maps
// whole, the dry mask as the stroke's rectangle. Measured, and compared with the maps it must hold.
TEST_F(UndoGL, StrokeStepFootprintAt768x512)
{
    InitUndo(768, 512);
    Stroke(0.0f, 0.0f, 1);
    const TUndoOperation& op = Undo->UndoStack().Peek()->Operation();
    auto bytes = [](TGLTexture& t) { return t.MemoryBytes(); };
    const std::int64_t expected = bytes(Sim->LBMSet().Read("AggreMap")) + bytes(Sim->LBMSet().Read("Dist0Map")) +
                                  bytes(Sim->PaintMapSet().Read("PaintMap")) + bytes(Sim->WetMaskSet().Read("MaskMap")) +
                                  std::int64_t(op.DryMaskRect.GetWidth()) * op.DryMaskRect.GetHeight() * 4;
    const std::int64_t measured = Undo->MemoryBytes();
    EXPECT_EQ(measured, expected);
    RecordProperty("StrokeStepBytes768x512", std::to_string(measured));
    RecordProperty("DryMaskRect", std::to_string(op.DryMaskRect.GetWidth()) + "x" +
                                      std::to_string(op.DryMaskRect.GetHeight()));
    RecordProperty("SnapshotBytes", std::to_string(Store->SnapshotBytes()));
    // 768 x 512 texels: AggreMap, Dist0Map, MaskMap half float (3 MiB each), PaintMap float (6 MiB).
    EXPECT_LT(measured, 16ll << 20);
}

TEST_F(UndoGL, TwoHundredStrokesHoldNoMoreThanTheLevel)
{
    InitUndo(64, 64);
    Undo->SetLevelOfUndo(5);
    std::int64_t stepBytes = 0;
    for (int i = 0; i < 200; ++i) {
        const float x = float(i % 7) - 3.0f;
        Stroke(x, 0.0f, 1);
        if (i == 0) stepBytes = Undo->MemoryBytes();
        ASSERT_LE(Undo->UndoCount(), 5) << "stroke " << i;
        ASSERT_LE(Undo->MemoryBytes(), 5 * stepBytes) << "stroke " << i;
        if (i % 50 == 25) {  // undo and redo in between: the redo stack is bounded too and emptied by new strokes
            ASSERT_TRUE(Undo->UserUndo());
            ASSERT_TRUE(Undo->UserUndo());
            ASSERT_LE(Undo->TotalBufferUsed(), 5);
        }
    }
    EXPECT_EQ(Undo->UndoCount(), 5);
    EXPECT_EQ(Undo->RedoCount(), 0);
    EXPECT_EQ(Undo->MemoryBytes(), 5 * stepBytes);
    Undo->SetLevelOfUndo(0);
    EXPECT_EQ(Undo->MemoryBytes(), 0);
}

} // namespace
} // namespace quillora
