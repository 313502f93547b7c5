// The screen cache drawing a painted paper: the canvas it composes (at pixel scale 1, unturned)
// and its exports match the headless renderer; exports come back to the canvas's size and camera;
// the thumbnails; a region refresh equals a whole one.
#include "SimTestFixture.h"

#include "engine/artwork/FactoryPaper.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/gpu/TextureOp.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/SimSupport.h"
#include "gl/GLTextureTransfer.h"
#include "gl/GLTextureUtils.h"
#include "view/CacheManager.h"
#include "view/ViewCacheScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillora {
namespace {

struct TDiff {
    double Mean = 0;        // per channel, 0..255
    double WithinThree = 0; // share of pixels whose channels all lie within 3
};

TDiff Compare(const TBitmap32& a, const TBitmap32& b)
{
    TDiff d;
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return {255, 0};
    double sum = 0;
    std::size_t within = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
            int worst = 0;
            for (int k = 0; k < 4; ++k) {
                const int e = std::abs(int((p >> (8 * k)) & 0xFF) - int((q >> (8 * k)) & 0xFF));
                sum += e;
                worst = std::max(worst, e);
            }
            within += worst <= 3 ? 1 : 0;
        }
    const double n = double(a.Width()) * double(a.Height());
    d.Mean = sum / (4.0 * n);
    d.WithinThree = double(within) / n;
    return d;
}

class ScreenCacheGL : public test::TSimSuite {
protected:
    TGLMaterialLibrary Extras{"MLScreenCache"};
    TCanvasCamera Camera;
    std::unique_ptr<TViewCacheScene> Scene;
    std::unique_ptr<TScreenCache> Cache;
    int PaperW = 0, PaperH = 0;

    void TearDown() override
    {
        Cache.reset();
        Scene.reset();
        Extras.Clear();
        test::TSimSuite::TearDown();
    }

    // A stroke across the paper at depth z on the active layer, left to settle a little.
    void Paint(float z)
    {
        TPaintingSession& s = *Session;
        TBrushPose p;
        p.Pitch = -12;
        auto pose = [&](float x, float pressure) {
            p.Pos = {x, 0.05f - 0.45f * pressure, z};
            p.Pressure = pressure;
            s.SetBrushPose(p, true);
            s.Step();
        };
        for (int i = 0; i < 6; ++i) pose(-2.5f, 0);
        s.StrokeDown();
        for (int i = 0; i <= 20; ++i) pose(-2.5f + 5.0f * float(i) / 20, 0.8f);
        s.StrokeUp();
        for (int i = 0; i < 6; ++i) pose(2.5f, 0);
        s.Settle(10);
    }

    // Paper w x h with a stroke on each layer (none with paint false); the canvas view vw x vh
    // at pixel scale 1.
    void Make(int w, int h, int vw, int vh, int layers = 3, bool paint = true)
    {
        PaperW = w;
        PaperH = h;
        InitSim(Options(w, h));
        TLayerManager& lm = Session->Layers();
        lm.SetLayerCount(layers);
        for (int i = lm.Count() - 1; i >= 0 && paint; --i) {
            lm.SetActiveLayerIndex(i);
            Paint(-2.0f + 1.5f * float(i));
        }
        Scene = std::make_unique<TViewCacheScene>(Session->Sim(), Session->Paper(), Session->Display());
        for (const char* n : {"NewStroke", "NewStrokeBG", "BrushLayer"}) Extras.Add(n);
        Camera.SetPaper(Session->Sim().PaperSize(), {w, h});
        Camera.SetViewport({vw, vh});
        Camera.SetPixelScale(1.0f);
        Cache = std::make_unique<TScreenCache>();
        TViewCache::TInitOptions o;
        o.Extras = &Extras;
        o.FixedNames = {"NewStroke", "NewStrokeBG"};
        o.ExtraTags = {1, 1, 0};
        o.Camera = &Camera;
        o.Scene = Scene.get();
        o.LayerCount = lm.Count();
        o.UseMipmap = true;
        o.Transparent = true;
        Cache->Init(o);
        Cache->SetActiveLayerIndex(lm.ActiveLayerIndex());
        Cache->SetEnabled(true);
        Cache->SetDimension(vw, vh, 1.0f, true);
        Cache->Ready = true;
    }

    void SetActive(int a)
    {
        Session->Layers().SetActiveLayerIndex(a);
        Cache->SetActiveLayerIndex(a);
        Cache->SetTopStackDirty(true);
        Cache->SetBotStackDirty(true);
        Cache->RenderNow(true);
    }

    // The canvas as the window draws it: the cache composed on the paper through the camera.
    TBitmap32 Grab()
    {
        const glm::ivec2 v = Camera.Viewport();
        TGLTexture target(v.x, v.y, TGLTextureFormat::tfRGBA);
        TGLFBORenderer fbo("Grab");
        fbo.SetColorTarget(TColorTarget{0}, target);
        fbo.ClearColor = glm::vec4(0.25f, 0.25f, 0.27f, 1.0f);
        fbo.OnDraw = [&](TGLFBORenderer&) { Scene->DrawComposite(*Cache, PaperClipCorners(Camera), false); };
        fbo.Render();
        TBitmap32 out;
        TextureToBitmap32(&target, out);
        return out;
    }

    // The part of a grab that shows the paper (unturned, pixel scale 1).
    TBitmap32 CropPaper(const TBitmap32& grab)
    {
        const glm::vec2 h = Camera.PaperSize() * 0.5f;
        const glm::vec2 tl = glm::round(Camera.SceneToScreen({-h.x, -h.y}));
        TBitmap32 out(PaperW, PaperH);
        for (int y = 0; y < PaperH; ++y)
            for (int x = 0; x < PaperW; ++x) out.SetPixel(x, y, grab.Pixel(int(tl.x) + x, int(tl.y) + y));
        return out;
    }
};

struct TMatchCase {
    const char* Name;
    bool ThreeStack;
    int Layers, Active;
};
std::ostream& operator<<(std::ostream& os, const TMatchCase& c) { return os << c.Name; }

const TMatchCase MatchCases[] = {
    {"PerLayerOneLayer", false, 1, 0},     {"PerLayerActive0", false, 3, 0}, {"PerLayerActive1", false, 3, 1},
    {"PerLayerActive2", false, 3, 2},      {"ThreeStackOneLayer", true, 1, 0}, {"ThreeStackActive0", true, 3, 0},
    {"ThreeStackActive1", true, 3, 1},     {"ThreeStackActive2", true, 3, 2},
};

class ScreenCacheMatch : public ScreenCacheGL, public ::testing::WithParamInterface<TMatchCase> {};

// The canvas at pixel scale 1, unturned, shows the renderer's picture (8-bit buffers against
// half-float stacks: one rounding per composition).
TEST_P(ScreenCacheMatch, CanvasMatchesTheRenderer)
{
    const TMatchCase& c = GetParam();
    Make(96, 64, 130, 90, c.Layers);
    Cache->SetThreeStackMode(c.ThreeStack);
    SetActive(c.Active);
    const TBitmap32 expected = Session->Renderer().RenderBitmap();
    const TDiff d = Compare(CropPaper(Grab()), expected);
    EXPECT_LE(d.Mean, 1.0);
    EXPECT_GE(d.WithinThree, 0.999);
}
// The canvas composed with the program fixed to its case is byte for byte the one the general
// program composes from the same stacks.
TEST_P(ScreenCacheMatch, FixedCaseCompositeIsTheGeneralOne)
{
    const TMatchCase& c = GetParam();
    Make(96, 64, 130, 90, c.Layers);
    Cache->SetThreeStackMode(c.ThreeStack);
    SetActive(c.Active);
    Scene->ResetFixedCasePasses();
    const TBitmap32 fixed = Grab();
    EXPECT_EQ(Scene->FixedCasePasses(), 1);
    Scene->SetFixedCasePrograms(false);
    const TBitmap32 general = Grab();
    Scene->SetFixedCasePrograms(true);
    ASSERT_EQ(fixed.Width(), general.Width());
    int differing = 0;
    for (int y = 0; y < fixed.Height(); ++y)
        for (int x = 0; x < fixed.Width(); ++x) differing += fixed.Pixel(x, y) != general.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}
// Layers known to hold no paint are cleared to the empty stack, not drawn: the stacks the
// composite reads are those the general programs draw pass by pass. A new painting draws no layer
// pass at all; with a stroke on the active layer alone, the passes that may show paint (its
// settled paint shown in the pass below it, a layer whose copies were written) are drawn.
TEST_P(ScreenCacheMatch, BlankLayersGiveTheStacksTheirPassesWould)
{
    const TMatchCase& c = GetParam();
    for (bool stroke : {false, true}) {
        Make(96, 64, 130, 90, c.Layers, false);
        Cache->SetThreeStackMode(c.ThreeStack);
        if (stroke) {
            Session->Layers().SetActiveLayerIndex(c.Active);
            Paint(-0.5f);
        }
        int layerPasses = 0;
        Cache->OnPass = [&](const TViewCachePass& p) { layerPasses += p.Role == TCacheRole::crInactive || p.Role == TCacheRole::crTopStack; };
        const auto stacks = [&](bool fixed) {
            Scene->SetFixedCasePrograms(fixed);
            Scene->ResetFixedCasePasses();
            layerPasses = 0;
            SetActive(c.Active);
            const TViewCache::TCompositeStacks s = Cache->CompositeStacks();
            std::vector<float> values;
            for (TGLTexture* t : {s.Above, s.Below}) {
                if (t == nullptr) continue;
                const std::vector<float> read = test::ReadFloats(*t);
                values.insert(values.end(), read.begin(), read.end());
            }
            return values;
        };
        const auto general = stacks(false);
        const auto fixed = stacks(true);
        const int drawn = Scene->FixedCasePasses() - 1;  // less the active layer's pass
        // A layer made active has its copies loaded into the maps, and the one it replaces saved.
        if (!stroke && c.Active == 0) {
            EXPECT_EQ(drawn, 0) << "a new painting, " << layerPasses << " layer passes";
        }
        ASSERT_EQ(fixed.size(), general.size());
        int differing = 0;
        // The paper's pixels: outside it no pass reads the buffers (a cleared buffer holds the
        // empty stack there, a drawn one the background).
        const glm::ivec2 view = Camera.Viewport();
        const glm::vec2 h = Camera.PaperSize() * 0.5f;
        const glm::ivec2 tl = glm::ivec2(glm::round(Camera.SceneToScreen({-h.x, -h.y})));
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            const int texel = int(i / 4) % (view.x * view.y), x = texel % view.x, row = view.y - 1 - texel / view.x;
            if (x < tl.x || x >= tl.x + PaperW || row < tl.y || row >= tl.y + PaperH) continue;
            differing += std::abs(fixed[i] - general[i]) > 0.5f / 255.0f;
        }
        EXPECT_EQ(differing, 0) << (stroke ? "with a stroke" : "new painting");
        Cache.reset();
        Scene.reset();
        Extras.Clear();
        Session.reset();
    }
}
// The paper's relief the composite reads from the view's own buffer follows the view, the
// viewport and the paper: after each change the canvas is still the general program's.
TEST_F(ScreenCacheGL, FixedCaseCompositeFollowsTheViewAndThePaper)
{
    Make(96, 64, 130, 90, 3);
    SetActive(1);
    // A height field with relief everywhere (ridges of a few texels), mipmapped as a paper is.
    TRGBAImage ridges{48, 48, std::vector<std::uint8_t>(48 * 48 * 4, 255)};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            for (int ch = 0; ch < 3; ++ch) ridges.Pixels[std::size_t(y * 48 + x) * 4 + std::size_t(ch)] = std::uint8_t((x * 37 + y * 23) % 5 * 60);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"textured paper", [&] { UploadImage(Session->Sim().InputTexture("PaperHeightField"), ridges, true, true); }},
        {"zoomed", [&] { Camera.SetPixelScale(1.6f); }},
        {"turned", [&] { Camera.SetAngleDeg(37.0f); }},
        {"moved", [&] { Camera.SetCenter({0.4f, -0.3f}); }},
        {"another height field", [&] { Session->Sim().TextureOp().ClearTexture(Session->Sim().InputTexture("PaperHeightField"), glm::vec4(0.2f)); }},
        {"resized", [&] {
             Camera.SetViewport({110, 100});
             Cache->SetDimension(110, 100, 1.0f, true);
         }},
    };
    TBitmap32 before;
    for (const auto& [name, change] : steps) {
        change();
        Cache->SetTopStackDirty(true);
        Cache->SetBotStackDirty(true);
        Cache->RenderNow(true);
        const TBitmap32 fixed = Grab();
        Scene->SetFixedCasePrograms(false);
        const TBitmap32 general = Grab();
        Scene->SetFixedCasePrograms(true);
        ASSERT_EQ(fixed.Width(), general.Width()) << name;
        int differing = 0, changed = 0;
        for (int y = 0; y < fixed.Height(); ++y)
            for (int x = 0; x < fixed.Width(); ++x) {
                differing += fixed.Pixel(x, y) != general.Pixel(x, y);
                changed += before.Width() != fixed.Width() || fixed.Pixel(x, y) != before.Pixel(x, y);
            }
        EXPECT_EQ(differing, 0) << name;
        EXPECT_GT(changed, 0) << name << " changed the canvas";
        before = fixed;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCacheMatch, ::testing::ValuesIn(MatchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An export with the view zoomed and turned is the renderer's export picture; the canvas after it
// is the canvas before it; the first export after Init renders twice.
TEST_F(ScreenCacheGL, ExportMatchesTheRendererAndRestoresTheCanvas)
{
    Make(96, 64, 120, 100);
    Camera.SetPixelScale(2.0f);
    Camera.SetAngleDeg(37);
    Cache->SetTopStackDirty(true);
    Cache->SetBotStackDirty(true);
    Cache->RenderNow(true);
    const TBitmap32 before = Grab();
    int befores = 0, afters = 0;
    Cache->OnBeforeRenderToBitmap = [&](TScreenCache&, bool) { ++befores; };
    Cache->OnAfterRenderToBitmap = [&](TScreenCache&, bool) { ++afters; };
    TBitmap32 picture;
    ASSERT_TRUE(Cache->RenderToBitmap(96, 64, &picture, false, false, false));
    EXPECT_EQ(Cache->ExportPasses(), 2) << "the first export after Init renders twice";
    EXPECT_EQ(befores, 2);
    EXPECT_EQ(afters, 2);
    TArtworkRenderOptions exportMode;
    exportMode.Export = true;
    const TDiff d = Compare(picture, Session->Renderer().RenderBitmap(exportMode));
    EXPECT_LE(d.Mean, 1.0);
    EXPECT_GE(d.WithinThree, 0.999);
    EXPECT_EQ(Cache->Width(), 120);
    EXPECT_EQ(Cache->Height(), 100);
    EXPECT_FALSE(Cache->IsExporting());
    EXPECT_TRUE(Grab() == before) << "the canvas after the export is the one before";
    ASSERT_TRUE(Cache->RenderToBitmap(96, 64, &picture, false, false, false));
    EXPECT_EQ(Cache->ExportPasses(), 3) << "later exports render once";
}

TEST_F(ScreenCacheGL, ExportWithoutTargetFailsAndRestores)
{
    Make(96, 64, 80, 60);
    std::vector<std::string> console;
    Cache->OnConsole = [&](const std::string& s) { console.push_back(s); };
    EXPECT_FALSE(Cache->RenderToTexture(96, 64, nullptr, false, false, false));
    EXPECT_NE(std::find(console.begin(), console.end(), "TScreenCache.RenderToTarget() aTargetTexture nil"), console.end());
    EXPECT_EQ(Cache->Width(), 80);
    EXPECT_EQ(Cache->Height(), 60);
    EXPECT_FALSE(Cache->ToggleCamera());
    EXPECT_FALSE(Cache->IsExporting());
    TGLTexture texture(1, 1, TGLTextureFormat::tfRGBA);
    EXPECT_TRUE(Cache->RenderToTexture(96, 64, &texture, false, false, false));
    EXPECT_EQ(texture.Width(), 96);
}

// A refresh limited to what the steps changed (the active region read before every step and at
// the refresh, the brush's footprints included) gives the canvas a whole refresh gives, also
// zoomed and turned; the pass below the active layer, which shows its settled paint, is drawn
// again only once that paint changed.
struct TRegionCase {
    const char* Name;
    float PixelScale, Angle;
};
std::ostream& operator<<(std::ostream& os, const TRegionCase& c) { return os << c.Name; }
const TRegionCase RegionCases[] = {{"PixelScaleOne", 1.0f, 0.0f}, {"ZoomedAndTurned", 1.7f, 23.0f}};

class ScreenCacheRegion : public ScreenCacheGL, public ::testing::WithParamInterface<TRegionCase> {};

TEST_P(ScreenCacheRegion, RegionRefreshEqualsWholeRefresh)
{
    Make(128, 96, 150, 120);
    Camera.SetPixelScale(GetParam().PixelScale);
    Camera.SetAngleDeg(GetParam().Angle);
    Cache->SetTopStackDirty(true);
    Cache->SetBotStackDirty(true);
    Cache->RenderNow(true);
    Session->Settle(40);   // the earlier strokes come to rest: the region is the new stroke's
    TViewRegionTracker changed;
    TPaintingSession& s = *Session;
    auto step = [&] {
        changed.Note(s.Sim().Stepper().Active.Box());
        s.Step();
    };
    TBrushPose p;
    p.Pitch = -12;
    auto press = [&](int i) {
        p.Pos = {-1.0f + 0.15f * float(i), 0.05f - 0.45f * 0.8f, 1.2f};
        p.Pressure = 0.8f;
        s.SetBrushPose(p, true);
        step();
    };
    p.Pos = {-1.0f, 0.05f, 1.2f};
    s.SetBrushPose(p, true);
    step();
    s.StrokeDown();
    // The stroke's start writes the maps behind the region's back (the whole paper, once): the
    // cache is refreshed whole after it, as the window's next refresh would be.
    for (int i = 0; i < 4; ++i) press(i);
    Cache->SetTopStackDirty(true);
    Cache->SetBotStackDirty(true);
    Cache->RenderNow(true);
    const TBitmap32 before = Grab();
    changed.Take();
    for (int i = 4; i <= 12; ++i) press(i);
    changed.Note(s.Sim().Stepper().Active.Box());
    std::optional<TMyRect> region = changed.Take();
    ASSERT_TRUE(region);
    EXPECT_LT(region->GetWidth(), 128) << "a small part of the paper";
    region->Inflate(ViewRegionMarginTexels, ViewRegionMarginTexels);
    const int passesBefore = Cache->OtherLayerPasses();  // passes of the layers below the active one
    Cache->SetActiveRegion(PaperRectToViewBox(Camera, *region, 1).value_or(TScissorBox{}));
    Cache->Render();
    const TBitmap32 limited = Grab();
    Cache->SetActiveRegion(std::nullopt);
    Cache->Render();
    const TBitmap32 whole = Grab();
    EXPECT_TRUE(limited == whole);
    EXPECT_GT(Compare(limited, before).Mean, 0.0) << "the stroke shows";
    // The pass below the active layer shows its settled paint, which the stroke left as it was:
    // neither refresh drew it again. A settle writes the settled paint: the next refresh does.
    EXPECT_EQ(Cache->OtherLayerPasses(), passesBefore);
    Session->Support().PaintSettler().SettlePaint(0.5f, false, false);
    const glm::ivec2 view = Camera.Viewport();
    Cache->SetActiveRegion(TScissorBox{0, 0, view.x, view.y});
    Cache->Render();
    Cache->SetActiveRegion(std::nullopt);
    EXPECT_GT(Cache->OtherLayerPasses(), passesBefore);
    const TBitmap32 settled = Grab();
    Cache->SetTopStackDirty(true);
    Cache->SetBotStackDirty(true);
    Cache->RenderNow(true);
    EXPECT_TRUE(settled == Grab());
    EXPECT_GT(Compare(settled, whole).Mean, 0.0) << "the settle shows";
}
INSTANTIATE_TEST_SUITE_P(Cases, ScreenCacheRegion, ::testing::ValuesIn(RegionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// While a stroke paints, a refresh limited to boxes apart draws the active layer once per box:
// none of its parts waits for the GPU to read the paint map back (the map is rewritten every
// step, so only a refresh after the steps stopped may look whether it holds paint), and the
// parts together give the canvas a whole refresh gives.
TEST_F(ScreenCacheGL, ARefreshInPartsWhilePaintingReadsNothingBack)
{
    Make(128, 96, 150, 120);
    Cache->RenderNow(true);
    TPaintingSession& s = *Session;
    TBrushPose p;
    p.Pitch = -12;
    int at = 0;
    auto press = [&] {
        p.Pos = {-2.0f + 0.2f * float(at++), 0.05f - 0.45f * 0.8f, 0.5f};
        p.Pressure = 0.8f;
        s.SetBrushPose(p, true);
        s.Step();
    };
    s.StrokeDown();
    press();
    const std::vector<TScissorBox> parts{{0, 0, 75, 120}, {75, 0, 75, 120}};
    for (int refresh = 0; refresh < 4; ++refresh) {
        for (int i = 0; i < 3; ++i) press();
        const std::uint64_t waits = ReadBackWaits();
        Cache->SetActiveRegionBoxes(parts);
        Cache->Render();
        Cache->SetActiveRegionBoxes(std::nullopt);
        EXPECT_EQ(ReadBackWaits(), waits) << "refresh " << refresh;
    }
    const TBitmap32 limited = Grab();
    Cache->Render();
    EXPECT_TRUE(limited == Grab());
    s.StrokeUp();
}

// "MainThumb" of a thumbnail cache is the renderer's picture shrunk; a 32-pixel layer thumbnail
// asked with a GPU minimum of 64 is rendered at 64 and shrunk.
TEST_F(ScreenCacheGL, ThumbnailsOfTheArtworkAndTheLayers)
{
    Make(96, 64, 96, 64);
    TGLMaterialLibrary thumbs("MLThumbnails");
    thumbs.Add("MainThumb");
    TThumbnailViewCache t("Thumbnailing2");
    TCanvasCamera sim;
    sim.SetPaper(Session->Sim().PaperSize(), {96, 64});
    sim.SetViewport({48, 32});
    TViewCache::TInitOptions o;
    o.Extras = &thumbs;
    o.FixedNames = {"MainThumb"};
    o.Camera = &sim;
    o.Scene = Scene.get();
    o.LayerCount = 3;
    o.IncludeCheckerThumb = true;
    o.AutoRenderExtras = true;
    t.Init2(o);
    t.PaintMapDim = {96, 64};
    t.SetEnabled(true);
    t.SetFrameDim(48, 48);
    EXPECT_EQ(t.Width(), 48);
    EXPECT_EQ(t.Height(), 32);
    TBitmap32 main;
    TextureToBitmap32(GetMaterialTextureByName(thumbs, "MainThumb"), main);
    const TBitmap32 expected = ShrinkBitmap32(Session->Renderer().RenderBitmap(), 48);
    EXPECT_LE(Compare(main, expected).Mean, 4.0);
    const TBitmap32 small = t.CreateBitmapFromThumb2(1, 32, 64);
    EXPECT_EQ(t.LastGPUThumbSide(), 64);
    EXPECT_EQ(std::max(small.Width(), small.Height()), 32);
    t.CreateBitmapFromThumb2(1, 96, 64);
    EXPECT_EQ(t.LastGPUThumbSide(), 96);
    t.ThumbReady = false;
    EXPECT_TRUE(t.CreateBitmapFromThumb2(1, 32).Empty());
    EXPECT_TRUE(t.CreateBitmapFromThumb2(7, 32, 64).Empty());
}

} // namespace
} // namespace quillora
