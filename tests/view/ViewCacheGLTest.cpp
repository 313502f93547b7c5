// The view cache's buffers, names and passes: which layer each pass draws, which buffer it writes
// and which it composes over, in both layouts; what a normal refresh redraws; refreshes that never
// nest; and the cache list's dirty flags.
#include "GLTestContext.h"

#include "view/CacheManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillora {
namespace {

// Records every pass; draws nothing (the buffers keep their clear colour).
class TTraceScene : public IViewCacheScene {
public:
    int Layers = 3, Active = 0;
    bool ShownBelow = false;          // the active layer's settled paint drawn in the pass below
    std::uint64_t BelowContent = 0;   // what of it the pass below shows (0: not known)
    std::vector<std::string> Trace;   // "layer->target<accumulation"
    std::vector<std::string> Scissors;  // per pass: "x,y,w,h", or "" without a scissor box
    std::function<void(TViewCache&, const TViewCachePass&)> OnDraw;
    int PaintingLayerCount() const override { return Layers; }
    int PaintingActiveLayer() const override { return Active; }
    void DrawPass(TViewCache& cache, const TViewCachePass& pass) override
    {
        Trace.push_back(std::to_string(pass.LayerIndex) + "->" + pass.TargetName +
                        (pass.AccumulationName.empty() ? "" : "<" + pass.AccumulationName));
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        Scissors.push_back(glIsEnabled(GL_SCISSOR_TEST) ? std::to_string(box[0]) + "," + std::to_string(box[1]) + "," +
                                                              std::to_string(box[2]) + "," + std::to_string(box[3])
                                                        : "");
        if (OnDraw) OnDraw(cache, pass);
    }
    bool ActiveShownBelow(const TViewCache&) const override { return ShownBelow; }
    std::optional<TShownBelow> ActiveShownBelowContent(const TViewCache&) const override
    {
        if (!ShownBelow || BelowContent == 0) return std::nullopt;
        return TShownBelow{BelowContent, BelowContent, 1.0f, true};
    }
};

TCanvasCamera SmallCamera()
{
    TCanvasCamera c;
    c.SetPaper({10.0f, 7.5f}, {40, 30});
    c.SetViewport({40, 30});
    return c;
}

class ViewCacheGL : public test::TGLSuite {
protected:
    TTraceScene Scene;
    TCanvasCamera Camera = SmallCamera();

    template <class TCache>
    void InitCache(TCache& cache, int layers, int active, bool threeStack)
    {
        Scene.Layers = layers;
        Scene.Active = active;
        TViewCache::TInitOptions o;
        o.Camera = &Camera;
        o.Scene = &Scene;
        o.LayerCount = layers;
        o.ThreeStackMode = threeStack;
        cache.Init(o);
        cache.SetActiveLayerIndex(active);
        cache.SetEnabled(true);
        cache.SetDimension(40, 30, 1.0f, true);
        Scene.Trace.clear();
    }
};

TEST(ViewCacheNames, LayerThumbAndRendererNames)
{
    TScreenCache cache;
    TViewCache::TInitOptions o;
    o.LayerCount = 4;
    cache.Init(o);
    EXPECT_EQ(cache.LayerName(3), "Layer03");
    EXPECT_EQ(cache.LayerName(12), "Layer12");
    EXPECT_EQ(cache.LayerName(123), "Layer123");
    EXPECT_EQ(cache.LayerThumbName(3), "ThmLayer03");
    EXPECT_EQ(cache.FBOLayers().At(3).Name(), "ScreenCachingFBOLayer03");
    EXPECT_EQ(cache.TexLayerStack(4), nullptr) << "TexLayerStack(LayerCount) in per-layer layout";
}

// Active 3 of 6 in three stacks: each stack ping-pongs with "Temp" and ends in its own buffer; the
// screen cache's bottom stack starts one pass below the last layer.
TEST_F(ViewCacheGL, ThreeStackPassesOfActiveThreeOfSix)
{
    TScreenCache cache;
    InitCache(cache, 6, 3, false);
    cache.SetThreeStackMode(true);
    cache.RenderNow(true);
    const std::vector<std::string> expected = {"2->TopStack", "1->Temp<TopStack", "0->TopStack<Temp",
                                               "6->BotStack", "5->Temp", "4->BotStack<Temp", "3->Active"};
    EXPECT_EQ(Scene.Trace, expected);
}

struct TStackCase {
    const char* Name;
    bool ThreeStack;
    bool Thumbnail;
    int Layers, Active;
    std::vector<std::string> Trace;   // a forced full refresh
};
std::ostream& operator<<(std::ostream& os, const TStackCase& c) { return os << c.Name; }

const TStackCase StackCases[] = {
    {"PerLayerActiveTop", false, false, 3, 0, {"2->Layer02", "1->Layer01<Layer02", "0->Layer00"}},
    {"PerLayerActiveMiddle", false, false, 3, 1, {"0->Layer00", "2->Layer02", "1->Layer01"}},
    {"PerLayerActiveLastHasNoBottomPass", false, false, 3, 2, {"1->Layer01", "0->Layer00<Layer01", "2->Layer02"}},
    {"ScreenThreeStackActiveLastStillOneBottomPass", true, false, 3, 2,
     {"1->Temp", "0->TopStack<Temp", "3->BotStack", "2->Active"}},
    {"ThumbnailThreeStackActiveLastNoBottomPass", true, true, 3, 2, {"1->Temp", "0->TopStack<Temp", "2->Active"}},
    {"ThreeStackActiveTopHasNoTopPass", true, false, 3, 0, {"3->BotStack", "2->Temp", "1->BotStack<Temp", "0->Active"}},
    {"OneLayer", false, false, 1, 0, {"0->Layer00"}},
};

class ViewCacheStacks : public ViewCacheGL, public ::testing::WithParamInterface<TStackCase> {};

TEST_P(ViewCacheStacks, FullRefreshPasses)
{
    const TStackCase& c = GetParam();
    std::unique_ptr<TViewCache> cache;
    if (c.Thumbnail) cache = std::make_unique<TThumbnailViewCache>("Thumbnailing");
    else cache = std::make_unique<TScreenCache>();
    InitCache(*cache, c.Layers, c.Active, false);
    cache->SetThreeStackMode(c.ThreeStack);
    cache->RenderNow(true);
    EXPECT_EQ(Scene.Trace, c.Trace);
}
INSTANTIATE_TEST_SUITE_P(Cases, ViewCacheStacks, ::testing::ValuesIn(StackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A normal refresh (clean stacks) redraws the active layer only; UpdateLayer(1) with the active
// layer at 4 redraws the bottom stack and then the active buffer, whatever the argument.
TEST_F(ViewCacheGL, NormalRefreshAndUpdateLayer)
{
    TScreenCache cache;
    InitCache(cache, 6, 4, false);
    cache.Render();
    EXPECT_EQ(Scene.Trace, std::vector<std::string>{"4->Layer04"});
    Scene.Trace.clear();
    cache.UpdateLayer(1);
    EXPECT_EQ(Scene.Trace, (std::vector<std::string>{"5->Layer05", "4->Layer04"}));
    cache.SetThreeStackMode(true);
    cache.RenderNow(true);
    Scene.Trace.clear();
    cache.UpdateLayer(1);
    EXPECT_EQ(Scene.Trace, (std::vector<std::string>{"6->Temp", "5->BotStack", "4->Active"}));
}

// Where the pass below the active layer draws part of it (its settled paint), a refresh of clean
// stacks draws that pass again before the active one, within the same region: per layer the pass
// just below (over the buffer of the layers under it), in three stacks the whole bottom stack
// (its ping-pong buffer is shared with the top stack). A refresh that composes the bottom stack
// anyway draws it once.
TEST_F(ViewCacheGL, ARefreshAlsoDrawsThePassBelowThatShowsTheActiveLayer)
{
    struct TRow {
        const char* Name;
        bool ThreeStack;
        std::vector<std::string> Trace;
    };
    for (const TRow& r : {TRow{"per layer", false, {"2->Layer02<Layer03", "1->Layer01"}},
                          TRow{"three stacks", true, {"4->BotStack", "3->Temp", "2->BotStack<Temp", "1->Active"}}}) {
        SCOPED_TRACE(r.Name);
        TScreenCache cache;
        InitCache(cache, 4, 1, false);
        cache.SetThreeStackMode(r.ThreeStack);
        cache.RenderNow(true);
        Scene.ShownBelow = true;
        Scene.Trace.clear();
        Scene.Scissors.clear();
        cache.SetActiveRegion(TScissorBox{3, 4, 10, 6});
        cache.Render();
        cache.SetActiveRegion(std::nullopt);
        EXPECT_EQ(Scene.Trace, r.Trace);
        EXPECT_EQ(Scene.Scissors, std::vector<std::string>(r.Trace.size(), "3,4,10,6"));
        // Forced: the bottom stack once, without a scissor box.
        Scene.Trace.clear();
        Scene.Scissors.clear();
        cache.RenderNow(true);
        EXPECT_EQ(Scene.Trace.size(), r.ThreeStack ? 5u : 4u) << ::testing::PrintToString(Scene.Trace);
        EXPECT_EQ(Scene.Scissors, std::vector<std::string>(Scene.Trace.size(), ""));
        Scene.ShownBelow = false;
    }
}

// While what the pass below shows of the active layer stays as the passes below last drew it, a
// refresh draws the active layer alone; once it changes, the passes below are drawn again (and
// then stand again), whether they were last drawn for the active layer or composed whole.
TEST_F(ViewCacheGL, ARefreshLeavesThePassBelowWhileWhatItShowsStays)
{
    struct TRow {
        const char* Name;
        bool ThreeStack;
        std::vector<std::string> Below, Active;
    };
    for (const TRow& r : {TRow{"per layer", false, {"2->Layer02<Layer03"}, {"1->Layer01"}},
                          TRow{"three stacks", true, {"4->BotStack", "3->Temp", "2->BotStack<Temp"}, {"1->Active"}}}) {
        SCOPED_TRACE(r.Name);
        TScreenCache cache;
        InitCache(cache, 4, 1, false);
        cache.SetThreeStackMode(r.ThreeStack);
        Scene.ShownBelow = true;
        Scene.BelowContent = 7;
        cache.RenderNow(true);  // composed whole, showing 7
        auto refresh = [&] {
            Scene.Trace.clear();
            cache.SetActiveRegion(TScissorBox{3, 4, 10, 6});
            cache.Render();
            cache.SetActiveRegion(std::nullopt);
            return Scene.Trace;
        };
        EXPECT_EQ(refresh(), r.Active) << "the passes below show 7 already";
        Scene.BelowContent = 8;
        std::vector<std::string> both = r.Below;
        both.insert(both.end(), r.Active.begin(), r.Active.end());
        EXPECT_EQ(refresh(), both) << "8 is new";
        EXPECT_EQ(refresh(), r.Active) << "drawn for the active layer, 8 stands";
        Scene.ShownBelow = false;
        Scene.BelowContent = 0;
    }
}

TEST_F(ViewCacheGL, SameSizeWithAnotherScaleChangesNothing)
{
    TScreenCache cache;
    InitCache(cache, 3, 0, false);
    const GLuint before = cache.TexLayerStack(0)->Handle();
    cache.SetDimension(40, 30, 0.5f, true);
    EXPECT_TRUE(Scene.Trace.empty());
    EXPECT_EQ(cache.TexWidth(), 40);
    EXPECT_EQ(cache.TexLayerStack(0)->Handle(), before);
    cache.SetDimension(41, 30, 1.0f, true);
    EXPECT_FALSE(Scene.Trace.empty()) << "a new size refreshes at once";
}

TEST_F(ViewCacheGL, AssigningTheSameLayoutDoesNotRebuild)
{
    TScreenCache cache;
    InitCache(cache, 3, 0, false);
    TGLTexture* before = cache.TexLayerStack(0);
    cache.SetThreeStackMode(false);
    EXPECT_EQ(cache.TexLayerStack(0), before);
    cache.SetThreeStackMode(true);
    EXPECT_EQ(cache.MatLib().Count(), 4);
    EXPECT_EQ(cache.MatLib().At(3).Name(), "Temp");
}

// A cache disabled during its refresh finishes that refresh, then stops; a forced refresh asked
// for meanwhile runs after it, never inside it.
TEST_F(ViewCacheGL, DisableAndForcedRefreshWaitForTheRunningOne)
{
    TScreenCache cache;
    InitCache(cache, 3, 1, false);
    bool once = false;
    Scene.OnDraw = [&](TViewCache& c, const TViewCachePass&) {
        if (once) return;
        once = true;
        c.SetEnabled(false);
        c.RenderNow(true);
        EXPECT_TRUE(c.Enabled()) << "not pulled from under the running refresh";
        EXPECT_TRUE(c.IsRendering());
    };
    cache.RenderNow(true);
    const std::vector<std::string> one = {"0->Layer00", "2->Layer02", "1->Layer01"};
    std::vector<std::string> twice = one;
    twice.insert(twice.end(), one.begin(), one.end());
    EXPECT_EQ(Scene.Trace, twice);
    EXPECT_FALSE(cache.IsRendering());
    EXPECT_FALSE(cache.Enabled());
    Scene.Trace.clear();
    cache.Render();
    cache.RenderNow(false);
    EXPECT_TRUE(Scene.Trace.empty()) << "disabled";
}

// A pass that throws: RenderNow swallows it and clears the guard; Render hands it on, also cleared.
TEST_F(ViewCacheGL, AFailingPassLeavesTheGuardClear)
{
    TScreenCache cache;
    InitCache(cache, 3, 0, false);
    std::vector<std::string> console;
    cache.OnConsole = [&](const std::string& s) { console.push_back(s); };
    Scene.OnDraw = [](TViewCache&, const TViewCachePass&) { throw std::runtime_error("boom"); };
    cache.RenderNow(true);
    EXPECT_FALSE(cache.IsRendering());
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console[0].rfind("ScreenCaching RenderNow : Exception", 0), 0u) << console[0];
    EXPECT_THROW(cache.Render(), std::runtime_error);
    EXPECT_FALSE(cache.IsRendering());
}

TEST_F(ViewCacheGL, CacheListDirtyFlagsAndActiveCache)
{
    TViewCaches caches;
    CreateViewCaches(caches);
    TCacheManager& m = *caches.CacheManager;
    ASSERT_EQ(m.Count(), 3);
    EXPECT_FALSE(caches.Thumbnailing->Enabled());
    for (int i = 0; i < 3; ++i) {
        m.At(i)->SetBotStackDirty(false);
        m.At(i)->SetTopStackDirty(false);
    }
    m.SetDirtyByView(true);
    EXPECT_TRUE(caches.ScreenCaching->BotStackDirty());
    EXPECT_FALSE(caches.Thumbnailing->BotStackDirty());
    EXPECT_FALSE(caches.Thumbnailing2->TopStackDirty());
    m.SetDirtyByContent(false);
    m.UpdateAllCache(false);
    EXPECT_FALSE(caches.ScreenCaching->BotStackDirty()) << "hidden window: no flag changes";
    m.SetDirtyByContent(true);
    EXPECT_TRUE(caches.Thumbnailing2->TopStackDirty());
    EXPECT_TRUE(m.Validate()) << "three caches";
    EXPECT_EQ(m.ActiveCache(), nullptr);

    InitCache(*caches.Thumbnailing2, 3, 0, false);
    TViewCache* seen = nullptr;
    Scene.OnDraw = [&](TViewCache&, const TViewCachePass&) { seen = m.ActiveCache(); };
    caches.Thumbnailing2->RenderNow(true);
    EXPECT_EQ(seen, caches.Thumbnailing2.get());

    TCacheManager two;
    TScreenCache a, b;
    two.Add(&a);
    two.Add(&b);
    EXPECT_FALSE(two.Validate()) << "two view-dependent caches";
    b.ViewDependent = false;
    EXPECT_TRUE(two.Validate());
    FreeViewCaches(caches);
    EXPECT_EQ(caches.CacheManager, nullptr);
    EXPECT_EQ(caches.ScreenCaching, nullptr);
}

} // namespace
} // namespace quillora
