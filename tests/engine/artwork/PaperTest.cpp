// Simulation dimensions and the paper's own operations (no GPU: layer content is followed by the
// token stand-in).

#include "engine/artwork/Paper.h"
#include "FakeLayerContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace quillora {
namespace {

// One row of the grid table: a paint size W x H, the two ratios handed to Assign, and the grids
// expected from them. The dry mask is the paint size times Dry and the flow mask is four times the
// paint size, while the LBM grid divides by LBM and rounds to a whole cell, so 1000 / 3 gives 333.
struct TDimCase {
    const char* Name;
    int W, H, LBM, Dry;
    TDim2D DryMask, LBMGrid, FlowMask;
};
// GoogleTest prints a parameter through this operator, so a failing row is reported by its name.
std::ostream& operator<<(std::ostream& os, const TDimCase& c) { return os << c.Name; }

// Exact halves show the rounding rule of the LBM grid: 1002 / 4 = 250.5 goes down to 250 and 1006
// / 4 = 251.5 goes up to 252, both to the even neighbour. In the last row 65 / 2 = 32.5 gives 32
// the same way.
const TDimCase DimCases[] = {
    {"Wide1000x600", 1000, 600, 3, 2, {2000, 1200}, {333, 200}, {4000, 2400}},
    {"HalfRoundsToEven", 1002, 600, 4, 1, {1002, 600}, {250, 150}, {4008, 2400}},
    {"HalfRoundsUpToEven", 1006, 600, 4, 1, {1006, 600}, {252, 150}, {4024, 2400}},
    {"Default256", 256, 256, 1, 4, {1024, 1024}, {256, 256}, {1024, 1024}},
    {"Odd65Ratio2", 65, 64, 2, 3, {195, 192}, {32, 32}, {260, 256}},
};

class PaintSimDimensionsGrids : public ::testing::TestWithParam<TDimCase> {};

TEST_P(PaintSimDimensionsGrids, DerivesEveryGridFromThePaintMap)
{
    const TDimCase& c = GetParam();
    TPaintSimDimensons d;
    // Assign returns whether anything changed. The row Default256 passes the very values that
    // SetDefaultDim sets and must still return true here, so a new object does not start out at
    // the default size.
    ASSERT_TRUE(d.Assign(c.W, c.H, c.LBM, c.Dry, 1.0f));
    EXPECT_EQ(d.GetPaintMapDim(), (TDim2D{c.W, c.H}));
    EXPECT_EQ(d.GetDryMaskDim(), c.DryMask);
    EXPECT_EQ(d.GetLBMDim(), c.LBMGrid);
    EXPECT_EQ(d.GetFlowMaskDim(), c.FlowMask);
}
// The row's name becomes part of the test's name, so names must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PaintSimDimensionsGrids, ::testing::ValuesIn(DimCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PaintSimDimensions, PreviewScaledAndOutputFactor)
{
    TPaintSimDimensons d;
    d.Assign(1920, 1080, 1, 4, 1.0f);
    // The argument is the preview's width and the height follows the aspect ratio: 1080 x 480 /
    // 1920 = 270.
    EXPECT_EQ(d.GetPreviewDim(480), (TDim2D{480, 270}));
    EXPECT_EQ(d.GetScaledPaintDim(1.5f), (TDim2D{2880, 1620}));
    d.Assign(100, 64, 1, 4, 1.0f);
    EXPECT_EQ(d.GetPreviewDim(480), (TDim2D{480, 307}));  // enlarges too: 64 x 4.8 = 307.2
    d.Assign(3000, 2000, 1, 1, 1.0f);
    EXPECT_EQ(d.GetMaxOutputScaleFactor(8000), 3);        // 2.67 rounds up
    EXPECT_FLOAT_EQ(d.GetAspectRatio(), 1.5f);
}

TEST(PaintSimDimensions, AssignReportsChangesAndIsDifferentComparesEveryField)
{
    TPaintSimDimensons d;
    d.SetDefaultDim();
    EXPECT_EQ(d, (TPaintSimDimensons{{256, 256}, 1, 4, 1.0f}));
    // Assigning the values already held reports no change; on the next line a new scale alone is
    // enough to report one.
    EXPECT_FALSE(d.Assign(256, 256, 1, 4, 1.0f));
    EXPECT_TRUE(d.Assign(256, 256, 1, 4, 1.5f));
    TPaintSimDimensons o = d;
    EXPECT_FALSE(d.IsDifferent(o));
    o.DryMaskRatio = 2;
    EXPECT_TRUE(d.IsDifferent(o));
    // This overload takes loose values. The scale is 1.5 by now, so the height of 257 is the only
    // difference.
    EXPECT_TRUE(d.IsDifferent(TDim2D{256, 257}, 1, 4, 1.5f));
}

struct TBadDimCase {
    const char* Name;
    int W, H, LBM, Dry;
    float Scale;
};
std::ostream& operator<<(std::ostream& os, const TBadDimCase& c) { return os << c.Name; }

// Each row breaks a limit of Assign. One tile is 64 pixels, so 63 is too small. The dry ratio of 1
// in FlowMaskBeyondGPU keeps the dry mask at 4097, leaving the flow mask as the grid that is too
// large. Four times the width in Huge is 8,000,000,000, which does not fit a 32-bit int, so a
// limit check must not wrap. NaN compares false with everything, so a test such as "below 1 or
// above 4" would let it pass.
const TBadDimCase BadDimCases[] = {
    {"NegativeWidth", -512, 512, 1, 4, 1.0f},
    {"ZeroHeight", 512, 0, 1, 4, 1.0f},
    {"BelowOneTile", 63, 512, 1, 4, 1.0f},
    {"FlowMaskBeyondGPU", 4097, 512, 1, 1, 1.0f},   // 4 x 4097 > 16384
    {"DryMaskBeyondGPU", 512, 4097, 1, 4, 1.0f},
    {"Huge", 2000000000, 512, 1, 4, 1.0f},
    {"LBMRatioZero", 512, 512, 0, 4, 1.0f},
    {"LBMRatioFive", 512, 512, 5, 4, 1.0f},
    {"DryRatioZero", 512, 512, 1, 0, 1.0f},
    {"ScaleBelowOne", 512, 512, 1, 4, 0.5f},
    {"ScaleAboveFour", 512, 512, 1, 4, 4.5f},
    {"ScaleNaN", 512, 512, 1, 4, std::numeric_limits<float>::quiet_NaN()},
};

class PaintSimDimensionsRefused : public ::testing::TestWithParam<TBadDimCase> {};

TEST_P(PaintSimDimensionsRefused, ThrowsAndKeepsTheOldValues)
{
    const TBadDimCase& c = GetParam();
    TPaintSimDimensons d;
    // Width, both ratios and the scale differ from those of every row in the table, so a value
    // written before the exception would show up in the comparison with the saved copy.
    d.Assign(768, 512, 2, 2, 2.0f);
    const TPaintSimDimensons before = d;
    EXPECT_THROW(d.Assign(c.W, c.H, c.LBM, c.Dry, c.Scale), EBadDimensionsError);
    EXPECT_EQ(d, before);
}
INSTANTIATE_TEST_SUITE_P(Table, PaintSimDimensionsRefused, ::testing::ValuesIn(BadDimCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Pixels convert to whole tiles of 64, rounding down: 1000 / 64 = 15.6 gives 15, and 63 gives 0.
// NeedRawUnit tells that whole tiles cannot express the size: true for a width of 1000, false for
// 1024 = 16 x 64.
TEST(PaintSimDimensions, TileUnits)
{
    EXPECT_EQ(PixelsToTileCount(1000), 15);
    EXPECT_EQ(PixelsToTileCount(63), 0);
    EXPECT_EQ(TileCountToPixels(16), 1024);
    TPaper p;
    p.PaintSimDimensons.Assign(1000, 640, 3, 2, 1.0f);
    EXPECT_TRUE(p.NeedRawUnit());
    EXPECT_EQ(p.WidthTiltCount(), 15);
    EXPECT_EQ(p.HeightTiltCount(), 10);
    p.PaintSimDimensons.Assign(1024, 640, 3, 2, 1.0f);
    EXPECT_FALSE(p.NeedRawUnit());
}

// Margins lists left, top, right and bottom, the order in which CropExpand takes them; a positive
// number grows that side.
struct TSquareCase {
    const char* Name;
    int W, H;
    bool Square;
    TMargin4i Margins;
};
std::ostream& operator<<(std::ostream& os, const TSquareCase& c) { return os << c.Name; }

// With an odd difference one side gets the extra pixel. 800 - 501 = 299 splits into 150 at the top
// and 149 at the bottom for the wide paper, but into 149 on the left and 150 on the right for the
// tall one.
const TSquareCase SquareCases[] = {
    {"Wide800x500", 800, 500, false, {0, 150, 0, 150}},
    {"Wide800x501", 800, 501, false, {0, 150, 0, 149}},
    {"Tall501x800", 501, 800, false, {149, 0, 150, 0}},
    {"AlreadySquare", 512, 512, true, {}},
};

class PaperExpandToSquare : public ::testing::TestWithParam<TSquareCase> {};

TEST_P(PaperExpandToSquare, GrowsTheShorterSideOnBothEnds)
{
    const TSquareCase& c = GetParam();
    TPaper p;
    p.PaintSimDimensons.Assign(c.W, c.H, 1, 4, 1.0f);
    std::optional<TMargin4i> asked;
    // ExpandToSquare hands its margins to this callback. The optional stays empty when the
    // callback is not fired, which is what a paper that is already square must lead to.
    p.OnUserCropExpand = [&](const TMargin4i& m) { asked = m; };
    p.ExpandToSquare();
    ASSERT_EQ(asked.has_value(), !c.Square);
    // Reading an empty optional is undefined, so the square row ends here.
    if (!asked) return;
    EXPECT_EQ(*asked, c.Margins);
    TDim2D d{c.W, c.H};
    // Applying the margins to a plain size proves that they end in a square, whatever the table
    // says: 501 + 149 + 150 = 800.
    d.CropExpand(asked->Left, asked->Top, asked->Right, asked->Bottom);
    EXPECT_EQ(d.Width, d.Height);
}
INSTANTIATE_TEST_SUITE_P(Table, PaperExpandToSquare, ::testing::ValuesIn(SquareCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Paper, CropExpandPassesTheDeltasWithContentKept)
{
    TPaper p;
    p.PaintSimDimensons.Assign(512, 512, 1, 4, 1.0f);
    TCropExpandOp seen;
    TPaintSimDimensons seenDims;
    int calls = 0;
    p.OnUpdateSimDimensons = [&](const TPaintSimDimensons& d, const TCropExpandOp& op) {
        ++calls;
        seenDims = d;
        seen = op;
    };
    // Negative margins crop and positive ones grow: the width becomes 512 + 10 - 20 = 502 and the
    // height 512 + 0 + 5 = 517. The callback gets the new size together with the margins, so the
    // layers can be shifted to match.
    p.CropExpand(10, 0, -20, 5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenDims.TargetPaintMapDim, (TDim2D{502, 517}));
    EXPECT_TRUE(seen.ResizeFlag);
    EXPECT_EQ(seen.Delta, (TMargin4i{10, 0, -20, 5}));
    EXPECT_FLOAT_EQ(p.SizeFactorForDither(), 1536.0f / 502.0f);

    // A crop below one tile would give the textures other margins than the size: refused.
    const TPaintSimDimensons before = p.PaintSimDimensons;
    // 512 - 450 leaves 62 pixels, less than one tile of 64. The refusal has to come before the
    // size is stored and before the callback fires, hence the two checks after it.
    EXPECT_THROW(p.CropExpand(0, 0, -450, 0), EBadDimensionsError);
    EXPECT_EQ(p.PaintSimDimensons, before);
    EXPECT_EQ(calls, 1);
}

TEST(Paper, ApplyingUnchangedDimensionsFiresNothing)
{
    TPaper p;
    p.PaintSimDimensons.SetDefaultDim();
    int calls = 0;
    p.OnUpdateSimDimensons = [&](const TPaintSimDimensons&, const TCropExpandOp& op) {
        ++calls;
        // A changed grid ratio leaves the paint size alone, so the update must not be marked as a
        // crop or expansion.
        EXPECT_FALSE(op.ResizeFlag);
    };
    TPaintSimDimensons same = p.PaintSimDimensons;
    EXPECT_FALSE(p.ApplyPaintSimDimensons(same));
    EXPECT_EQ(calls, 0);
    same.LBMRatio = 2;
    EXPECT_TRUE(p.ApplyPaintSimDimensons(same));
    EXPECT_EQ(calls, 1);
}

// After a GPU fault the paper keeps a valid size and its grids; a size no map could be made at
// becomes the safe size with the usual grids.
TEST(Paper, RecoveryKeepsAValidSizeElseTakesTheSafeOne)
{
    TPaper p;
    p.PaintSimDimensons.Assign(1000, 700, 2, 3, 1.5f);
    const TPaintSimDimensons valid = p.PaintSimDimensons;
    int calls = 0;
    p.OnUpdateSimDimensons = [&](const TPaintSimDimensons&, const TCropExpandOp&) { ++calls; };
    p.RecoverToValidDim();
    EXPECT_EQ(p.PaintSimDimensons, valid);
    // The update fires even though the size stays the same.
    EXPECT_EQ(calls, 1);
    for (TDim2D bad : {TDim2D{0, 0}, TDim2D{10, 512}, TDim2D{768, 1 << 20}}) {
        // The size is written straight into the field because Assign would throw on it.
        p.PaintSimDimensons.TargetPaintMapDim = bad;
        p.RecoverToValidDim();
        EXPECT_EQ(p.PaintSimDimensons, (TPaintSimDimensons{{SafePaperWidth, SafePaperHeight}, 1, 2, 1.0f}))
            << bad.Width << " x " << bad.Height;
    }
    // One call for the valid size and one for each of the three bad ones.
    EXPECT_EQ(calls, 4);
}

TEST(Paper, DefaultsAndDerivedValues)
{
    TPaper p;
    EXPECT_EQ(p.TintColor, TVector3f(1.0f));
    EXPECT_FLOAT_EQ(p.uFlowLayerCapacity, 1.0f);
    EXPECT_FLOAT_EQ(p.Absorbance, 0.5f);
    EXPECT_FLOAT_EQ(p.PoreParameters.EffIncidAngleUpLimit, 1.884956f);
    EXPECT_FLOAT_EQ(p.PoreParameters.StaticLead, 0.0f);
    EXPECT_TRUE(p.ArtworkInfo.BaseColor.BaseColorEnabled);
    EXPECT_EQ(p.DryMaskMipmapMode(), TDryMaskMipmapMode::mmLow);
    EXPECT_FLOAT_EQ(p.RelativeScale(), 1.0f);  // no size yet
    // The longer side against the default paper's 768 texels, landscape or portrait.
    for (auto [w, h, scale] : {std::tuple{768, 512, 1.0f}, {1536, 1024, 2.0f}, {768, 1024, 4.0f / 3}, {1024, 1024, 4.0f / 3},
                               {384, 256, 0.5f}}) {
        p.PaintSimDimensons.Assign(w, h, 1, 4, 1.0f);
        EXPECT_FLOAT_EQ(p.RelativeScale(), scale) << w << " x " << h;
    }
    // One user input feeds two values: ColorSeepDegree converts it, 0.5 to 0.1255, while the dry
    // stroke's degree returns it as entered.
    p.SetColorSeepDegreeUserInput(0.5f);
    EXPECT_FLOAT_EQ(p.ColorSeepDegree(), 0.1255f);
    EXPECT_FLOAT_EQ(p.ColorSeepDegreeDryStroke(), 0.5f);
}

// ---- Clearing ------------------------------------------------------------------------------

class PaperClear : public ::testing::Test {
protected:
    // Declared before Paper so that it is destroyed after it: from Init on, the paper's layer
    // operations go to this object.
    test::TFakeLayerContent Ops;
    TPaper Paper;
    // Mirrors the last value reported through OnHasContentChange. It starts as true because the
    // paper is set to have content before the callback is connected.
    bool HasContent = true;
    void SetUp() override
    {
        Paper.Init(Ops);
        Paper.SetHasContent(true);
        Paper.OnHasContentChange = [this](bool v) { HasContent = v; };
        for (int i = 0; i < 3; ++i) {
            Ops.Paint(Paper.LayerManager, i, char('A' + i));
            // The flags are wet paint first, then settled paint. Both are set by hand so that a
            // clear has something to take away.
            Paper.LayerManager.Layer(i).ContentFlags = {true, true};
        }
    }
    // Joins the settled tokens of layers 0 to 2, with "-" for an empty layer. Settled paint shows
    // in lower case and wet paint in upper case, so the fixture starts with "abc" and "ABC".
    std::string Settled()
    {
        std::string s;
        for (int i = 0; i < 3; ++i) {
            const std::string t = Ops.Content(Paper.LayerManager, i).Settled;
            s += t.empty() ? "-" : t;
        }
        return s;
    }
};

TEST_F(PaperClear, WetPaintOfAllLayersKeepsEverySettledPaint)
{
    Paper.ClearContent(false, {TPaperClearFlag::pcWetPaint});
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "---");
    EXPECT_EQ(Settled(), "abc");
    EXPECT_TRUE(HasContent);  // settled paint is still there
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Paper.LayerManager.Layer(i).ContentFlags, (TContentFlags{false, true}));
}

TEST_F(PaperClear, ActiveLayerOnlyLeavesOtherLayers)
{
    // No test code has picked a layer, so the active one is layer 0.
    Paper.ClearContent(true, {TPaperClearFlag::pcWetPaint});
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "-BC");
    EXPECT_EQ(Settled(), "abc");
}

TEST_F(PaperClear, BothFlagsEmptyEveryLayerAndClearHasContent)
{
    Paper.ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "---");
    EXPECT_EQ(Settled(), "---");
    EXPECT_FALSE(HasContent);
}

TEST_F(PaperClear, SecondClearFromInsideTheFirstDoesNothing)
{
    int inner = 0;
    // The callback runs while the outer clear is still busy. The inner call asks for everything on
    // all layers, so if it were not ignored, the settled paint would read "---" instead of "abc".
    Paper.OnClearPaintMap2 = [&] {
        ++inner;
        Paper.ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    };
    Paper.ClearContent(true, {TPaperClearFlag::pcWetPaint});
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(Settled(), "abc");
    EXPECT_FALSE(Paper.IsBusy());
}

TEST_F(PaperClear, MergeDownEmptiesTheActiveLayerAndRefusesAtTheBottom)
{
    // Layer 0 is active and a higher index lies further down, so A lands on B, shown as "A/B", and
    // layer 0 is left empty. Layer 2 is the bottom and has nothing below it to merge into.
    ASSERT_TRUE(Paper.MergeActiveLayerDown());
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "-A/BC");
    EXPECT_EQ(Settled(), "-a/bc");
    Paper.LayerManager.SetActiveLayerIndex(2);
    EXPECT_FALSE(Paper.MergeActiveLayerDown());
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "-A/BC");
    EXPECT_EQ(Ops.Merges, 1);
}

TEST_F(PaperClear, FlipMirrorsEachLayerOnce)
{
    std::vector<int> sdf;
    Paper.OnRegenerateLayerSDF = [&](int i) { sdf.push_back(i); };
    Paper.LayerManager.SetActiveLayerIndex(1);
    Paper.Flip(false);
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A<BC");
    Paper.Flip(true);
    // Each "<" stands for one mirroring. Layer 1 was already flipped alone and now carries two,
    // the others one. The SDF list follows the same order: 1 for the first flip, then 0, 1, 2.
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "<A<<B<C");
    EXPECT_EQ(sdf, (std::vector<int>{1, 0, 1, 2}));
}

TEST_F(PaperClear, DryAllRemovesTheWaterUnlessBusy)
{
    int supClears = 0;
    Paper.OnClearSupPaintMap = [&] { ++supClears; };
    Paper.SomePartIsWet = true;
    Paper.OnClearPaintMap2 = [&] { Paper.DryAll(); };  // nested inside a clear: ignored
    Paper.ClearContent(true, {TPaperClearFlag::pcSettledPaint});
    EXPECT_EQ(Ops.WaterClears, 0);
    EXPECT_TRUE(Paper.SomePartIsWet);  // only settled paint was cleared
    Paper.DryAll();
    EXPECT_EQ(Ops.WaterClears, 1);
    EXPECT_EQ(supClears, 1);
    EXPECT_FALSE(Paper.SomePartIsWet);
}

// Adds a paper of 100 x 64 texels to the three painted layers, with a dry mask twice as fine (200
// x 128), and records the pan commands as text.
class PaperPan : public PaperClear {
protected:
    std::vector<std::string> Recorded;
    void SetUp() override
    {
        PaperClear::SetUp();
        Paper.PaintSimDimensons.Assign(100, 64, 1, 2, 1.0f);
        Paper.ArtworkInfo.SystemMode = SystemModeFull;
        Paper.OnRecordTranslate = [this](char c, float a, float b) {
            // Values are kept as whole hundredths, so that floats can be compared as exact
            // strings: 0.3 becomes "30".
            Recorded.push_back(std::string(1, c) + " " + std::to_string(int(std::lround(a * 100))) + " " +
                               std::to_string(int(std::lround(b * 100))));
        };
    }
};

TEST_F(PaperPan, MovesSnapToTexelsAndNeverAddUp)
{
    Paper.TranslateBegin(false);
    // 0.26 scene units on a 10-unit paper of 100 texels are 2.6 texels: 3 texels, 0.3 units.
    // 0.078125 on 64 rows is half a texel: rounds to even, 0.
    Paper.Translate({0.26f, 0.078125f}, 10.0f, 10.0f);
    EXPECT_NEAR(Paper.TexSpaceDelta().x, 0.03f, 1e-6f);
    EXPECT_EQ(Paper.TexSpaceDelta().y, 0.0f);
    Paper.Translate({0.26f, 0.078125f}, 10.0f, 10.0f);
    // The second call repeats the first offset and the layer still shows 3, not 6: each offset
    // counts from the start of the pan and replaces the one before. Tokens give the shift in
    // hundredths of the texture size, so 3 of 100 texels read as 3 and, further down, -3 of 64
    // rows (-0.047) as -5.
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A@3,0BC");
    Paper.Translate({0.0f, 0.5f}, 10.0f, 10.0f);  // 3.2 rows: 3, upwards in the scene is down in texture space
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A@0,-5BC");
    Paper.TranslateEnd();
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A@0,-5BC");  // other layers stay for an active pan
    // The first and last entries frame the pan, with the three moves between them. They hold the
    // snapped offset in scene units: 3 rows of 64 on a 10-unit paper are 0.469, recorded as 47.
    EXPECT_EQ(Recorded, (std::vector<std::string>{"p 10000 0", "p 30 0", "p 30 0", "p 0 47", "p 0 10000"}));
}

TEST_F(PaperPan, AllLayerPanMovesEveryOtherLayerOnceAtTheEnd)
{
    std::vector<TVector2f> moved;
    Paper.OnTranslateReferenceImages = [&](const TVector2f& d) { moved.push_back(d); };
    Paper.TranslateBegin(true);
    Paper.Translate({0.1f, 0.0f}, 10.0f, 10.0f);
    Paper.Translate({0.2f, 0.0f}, 10.0f, 10.0f);
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A@2,0BC");
    Paper.TranslateEnd();
    // During the pan only the active layer followed. The others get their one move, shown as ">",
    // when the pan ends, and the reference images likewise move once, by the final offset of 2
    // texels out of 100.
    EXPECT_EQ(Ops.WetTokens(Paper.LayerManager), "A@2,0B>C>");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].x, 0.02f, 1e-6f);
    // A pan without moves moves nothing, whatever the last pan ended with.
    Paper.TranslateBegin(true);
    Paper.TranslateEnd();
    // The callback still fires for an empty pan, but with a zero offset; a leftover from the
    // previous pan would show as 0.02.
    EXPECT_EQ(moved.back(), TVector2f(0.0f));
    Paper.Translate({0.3f, 0.0f}, 10.0f, 10.0f);  // outside a pan: nothing
    EXPECT_EQ(Paper.TexSpaceDelta(), TVector2f(0.0f));
}

TEST_F(PaperPan, LiteModesSnapToTheDryMaskGrid)
{
    Paper.ArtworkInfo.SystemMode = SystemModeLite;
    Paper.TranslateBegin(false);
    Paper.Translate({0.25f, 0.0f}, 10.0f, 10.0f);  // 2.5 paint texels, 5 dry-mask texels
    // On the dry mask's 200 columns the move is exactly 5 texels, so 0.025 survives. Snapping to
    // the 100 paint texels would have turned 2.5 into a whole number.
    EXPECT_NEAR(Paper.TexSpaceDelta().x, 0.025f, 1e-6f);
    Paper.TranslateEnd();
}

// What a mipmap mode should do at three moments: right after it is set, while a stroke is down,
// and once the brush is idle.
struct TMipmapCase {
    const char* Name;
    TDryMaskMipmapMode Mode;
    bool OnAfterSetting, OffDuringStroke, RebuiltWhenIdle;
};
std::ostream& operator<<(std::ostream& os, const TMipmapCase& c) { return os << c.Name; }

// Low has no mipmaps at any point, so it counts as off during a stroke too. Dynamic drops them for
// the stroke and must rebuild when idle, because the chain no longer matches what was painted.
const TMipmapCase MipmapCases[] = {
    {"Low", TDryMaskMipmapMode::mmLow, false, true, false},
    {"High", TDryMaskMipmapMode::mmHigh, true, false, false},
    {"Dynamic", TDryMaskMipmapMode::mmDynamic, true, true, true},
};

class PaperMipmaps : public ::testing::TestWithParam<TMipmapCase> {};

TEST_P(PaperMipmaps, FollowTheMode)
{
    const TMipmapCase& c = GetParam();
    test::TFakeLayerContent ops;
    TPaper paper;
    paper.Init(ops);
    paper.SetDryMaskMipmapMode(c.Mode);
    EXPECT_EQ(ops.ActiveMipmaps, c.OnAfterSetting);
    EXPECT_EQ(paper.LayerManager.UseMipMap(), c.OnAfterSetting);
    EXPECT_EQ(ops.Mipmapped.size(), c.OnAfterSetting ? 3u : 0u);  // every layer's chain rebuilt
    paper.OnStrokeDown();
    EXPECT_EQ(!ops.ActiveMipmaps, c.OffDuringStroke);
    // The list of rebuilt layers only grows, so a rebuild on idle shows as a larger count than the
    // one taken here.
    const std::size_t before = ops.Mipmapped.size();
    paper.OnBrushIdle();
    EXPECT_EQ(ops.Mipmapped.size() > before, c.RebuiltWhenIdle);
    EXPECT_EQ(ops.ActiveMipmaps, c.OnAfterSetting);
    // The test itself paints nothing and sets no flags, so the content mark on the active layer
    // comes from the paper's own calls.
    EXPECT_TRUE(paper.ActiveLayer().ContentFlags.HasContent());
}
INSTANTIATE_TEST_SUITE_P(Modes, PaperMipmaps, ::testing::ValuesIn(MipmapCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
