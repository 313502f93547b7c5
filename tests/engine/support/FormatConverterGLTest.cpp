// Format conversions on a small three-layer artwork: paint over white into premultiplied paint
// and back restores every layer's wet and settled paint, the passes are the ones we mean (one
// per map, the active maps directly, the others in their own copies), the alpha-mode holder keeps
// its followers in step, and the conversions that once swapped layers work on one layer.
#include "SimTestFixture.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "foundation/Bitmap32.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace quillora::test {
namespace {

constexpr int Side = 64;

// Paint over white of a layer: colour differs per layer, the amount never below the absorbance
// (the amounts of real paint), falling off from the centre; a quarter of the paper stays empty.
glm::vec4 OverWhiteAt(int layer, int x, int y, int w, int h)
{
    if (x < w / 4) return {1.0f, 1.0f, 1.0f, 0.0f};
    const float r = std::hypot((x + 0.5f) / float(w) - 0.5f, (y + 0.5f) / float(h) - 0.5f);
    const float a = std::clamp(0.95f - r, 0.05f, 1.0f);
    const glm::vec3 colour = glm::vec3(0.15f + 0.3f * float(layer), 0.6f, 0.8f - 0.25f * float(layer));
    return {1.0f - a * (1.0f - colour.r), 1.0f - a * (1.0f - colour.g), 1.0f - a * (1.0f - colour.b), a};
}

std::vector<float> OverWhite(int layer, int w, int h)
{
    std::vector<float> v;
    v.reserve(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const glm::vec4 c = OverWhiteAt(layer, x, y, w, h);
            v.insert(v.end(), {c.r, c.g, c.b, c.a});
        }
    return v;
}

void Write(TGLTexture& t, const std::vector<float>& texels)
{
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(texels)));
}

class FormatConversion : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        TPaintingSessionOptions o = Options(Side, Side, 1, 2);
        o.ArtworkAlphaMode = 0;
        InitSim(o);  // the paper comes with three layers
    }
    TSimSupport& Support() { return Session->Support(); }
    TLayerManager& Layers() { return Session->Layers(); }

    // The maps a conversion rewrites, per layer: wet paint then settled paint.
    std::vector<TGLTexture*> Maps(int layer)
    {
        if (layer == Layers().ActiveLayerIndex())
            return {&Sim->PaintMapSet().Read("PaintMap"), &Sim->DryPaintSet().Read("DryPaintMap")};
        TCustomPaintLayer& l = Layers().Layer(layer);
        return {&l.BufferTex(layer_maps::LyPaintMap), &l.BufferTex(layer_maps::LyDryPaintMap)};
    }
    void Paint()
    {
        for (int i = 0; i < Layers().Count(); ++i)
            for (std::size_t k = 0; k < 2; ++k) {
                TGLTexture& t = *Maps(i)[k];
                Write(t, OverWhite(i + int(k), t.Width(), t.Height()));
            }
        Sim->PaintMapSet().CopyPingToPong();
        Sim->DryPaintSet().CopyPingToPong();
    }
    std::vector<std::vector<float>> Snapshot()
    {
        std::vector<std::vector<float>> s;
        for (int i = 0; i < Layers().Count(); ++i)
            for (TGLTexture* t : Maps(i)) s.push_back(ReadFloats(*t));
        return s;
    }
};

// Every layer's wet and settled paint goes to premultiplied paint and back within two 8-bit steps
// where it holds at least a quarter amount; the passes are one per map.
TEST_F(FormatConversion, RGBAThenRGBRestoresEveryLayer)
{
    Paint();
    const auto before = Snapshot();
    const char* pictures = std::getenv("QUILLORA_TEST_PICTURES");
    if (pictures) Session->RenderToPNG(std::string(pictures) + "/convert-rgb.png");
    const TBitmap32 shownBefore = Session->Renderer().RenderBitmap();
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Support().AlphaModeMan().ConvertToRGBAMode(0.0f);
    ASSERT_EQ(trace.size(), 6u);  // two active maps direct, two copies per inactive layer in place
    // The active paint: the ping drawn directly into the pong (then copied back).
    EXPECT_EQ(trace[0].Targets, std::vector<std::string>{Sim->PaintMapSet().Write("PaintMap").Label()});
    EXPECT_EQ(trace[0].Inputs, std::vector<std::string>{"t0=" + Sim->PaintMapSet().Read("PaintMap").Label()});
    for (const TPassTraceEntry& e : trace) EXPECT_EQ(e.Program, "ShConvertFormat");
    EXPECT_EQ(Support().AlphaModeMan().Mode(), TArtworkAlphaMode::laPreMultipliedRGBA);
    EXPECT_EQ(Sim->Env.ArtworkAlphaMode, 1);
    EXPECT_EQ(Session->Paper().ArtworkInfo.ArtworkAlphaMode, 1);

    // Premultiplied now: colour = amount - absorbance, the absorbance the one the display turns
    // into the same colour (exp(-3.2 q) = c); the empty quarter is (0, 0, 0, 0).
    const auto rgba = Snapshot();
    for (std::size_t m = 0; m < rgba.size(); ++m)
        for (std::size_t i = 0; i < rgba[m].size(); i += 4) {
            const float a = before[m][i + 3];
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_NEAR(rgba[m][i + c], a + std::log(before[m][i + c]) / 3.2f, 2.5f / 255.0f) << "map " << m << " texel " << i / 4;
        }
    // The painter sees the same picture.
    if (pictures) Session->RenderToPNG(std::string(pictures) + "/convert-rgba.png");
    const TBitmap32 shownAfter = Session->Renderer().RenderBitmap();
    int off = 0;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            for (int k = 0; k < 24; k += 8)
                off += std::abs(int((shownBefore.Pixel(x, y) >> k) & 0xFF) - int((shownAfter.Pixel(x, y) >> k) & 0xFF)) > 4;
    EXPECT_LT(off, Side * Side * 3 / 50) << "channels of the picture changed by more than 4/255";

    trace.clear();
    Support().FormatConverter().ConvertFormatToRGB();
    Sim->SetPassTrace(nullptr);
    EXPECT_EQ(trace.size(), 6u);  // the inactive layers' wet paint comes back too
    // The float wet paint of the active layer comes back within two 8-bit steps, the 8-bit maps
    // within four (an absorbance step is 3.2 colour steps near white).
    const auto after = Snapshot();
    for (std::size_t m = 0; m < after.size(); ++m)
        for (std::size_t i = 0; i < after[m].size(); i += 4) {
            if (before[m][i + 3] < 0.25f) continue;
            const float tolerance = (m == 0 ? 2.0f : 4.0f) / 255.0f + 1e-5f;
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_NEAR(after[m][i + c], before[m][i + c], tolerance) << "map " << m << " texel " << i / 4;
        }
}

// The conversion is one undo step: undoing it brings back every layer's paint and the mode.
TEST_F(FormatConversion, UndoingTheRGBAConversionRestoresPaintAndMode)
{
    Paint();
    const auto before = Snapshot();
    const int steps = Session->Undo().UndoCount();
    Support().AlphaModeMan().ConvertToRGBAMode(0.0f);
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
    ASSERT_TRUE(Session->Undo().UserUndo());
    EXPECT_EQ(Support().AlphaModeMan().GetMode(), 0);
    EXPECT_EQ(Sim->Env.ArtworkAlphaMode, 0);
    const auto undone = Snapshot();
    for (std::size_t m = 0; m < undone.size(); ++m)
        for (std::size_t i = 0; i < undone[m].size(); ++i)
            ASSERT_NEAR(undone[m][i], before[m][i], 1.0f / 255.0f + 1e-5f) << "map " << m << " value " << i;
}

// Premultiplying then unpremultiplying the active paint gives back its colours where the amount
// is above zero; a texel of no amount keeps what it had.
TEST_F(FormatConversion, PremultiplyThenUnpremultiplyRestoresTheActivePaint)
{
    Paint();
    const auto before = Snapshot();
    Support().AlphaModeMan().PremultiplyPaintMaps();
    const std::vector<float> mid = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    EXPECT_NEAR(mid[std::size_t(Side / 2 * Side + Side / 2) * 4], before[0][std::size_t(Side / 2 * Side + Side / 2) * 4] *
                                                                    before[0][std::size_t(Side / 2 * Side + Side / 2) * 4 + 3],
                1e-5f);
    Support().AlphaModeMan().UnpremultiplyPaintMaps();
    const auto after = Snapshot();
    for (std::size_t m = 0; m < 2; ++m)
        for (std::size_t i = 0; i < after[m].size(); i += 4) {
            if (before[m][i + 3] < 0.25f) continue;
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_NEAR(after[m][i + c], before[m][i + c], 2.0f / 255.0f + 1e-5f) << "map " << m << " texel " << i / 4;
        }
    // Both copies of each set agree, so the next pass reads the converted paint.
    EXPECT_EQ(ReadFloats(Sim->PaintMapSet().Read("PaintMap")), ReadFloats(Sim->PaintMapSet().Write("PaintMap")));
}

// The holder fires its event only for a new mode, and its followers take it.
TEST_F(FormatConversion, SettingTheSameModeChangesNothing)
{
    int fired = 0;
    TAlphaModeMan& man = Support().AlphaModeMan();
    auto previous = man.OnChange;
    man.OnChange = [&] { ++fired; if (previous) previous(); };
    man.SetMode(TArtworkAlphaMode::laAlphaFromRGB);
    EXPECT_EQ(fired, 0);
    man.SetMode(TArtworkAlphaMode::laRGBAPMOnlyForWetPaint);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Sim->Env.ArtworkAlphaMode, 2);
    EXPECT_TRUE(Session->Head().BrushLoading->PreMultiplyAlphaMode());
    man.SetMode(TArtworkAlphaMode::laStraightRGBA);
    EXPECT_FALSE(Session->Head().BrushLoading->PreMultiplyAlphaMode());
}

// Apart conversion: texels at the old default take the new one on every layer's dry mask (one
// pass per layer, no swaps); a one-entry value leaves the value converted from as it was.
TEST_F(FormatConversion, ApartDefaultReachesEveryLayerAndKeepsAnUnwrittenEntry)
{
    TFormatConverter& conv = Support().FormatConverter();
    auto fillApart = [&](float v) {
        FillValue(Sim->DryPaintSet().Read("DryMaskMap"), {v, 0.3f, 0.0f, 0.0f});
        Sim->DryPaintSet().CopyPingToPong();
        for (int i = 1; i < Layers().Count(); ++i) FillValue(Layers().Layer(i).BufferTex(layer_maps::LyDryMaskMap), {v, 0.3f, v, 0.0f});
    };
    fillApart(0.5f);
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    const float values[] = {0.2f, 0.5f};
    conv.ConvertToApartDefaultAll(values);
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_NEAR(ReadFloats(Sim->DryPaintSet().Write("DryMaskMap"))[0], 0.2f, 1e-3f);
    for (int i = 1; i < Layers().Count(); ++i) {
        const std::vector<float> t = ReadFloats(Layers().Layer(i).BufferTex(layer_maps::LyDryMaskMap));
        EXPECT_NEAR(t[0], 0.2f, 1.0f / 255.0f);
        EXPECT_NEAR(t[2], 0.2f, 1.0f / 255.0f);
        EXPECT_NEAR(t[1], 0.3f, 1.0f / 255.0f);  // coverage untouched
    }
    const float one[] = {0.7f};
    conv.ConvertToApartDefaultValue(2, Sim->DryPaintSet().Read("DryMaskMap"), Sim->DryPaintSet().Read("DryMaskMap"), one);
    EXPECT_EQ(conv.ConvertFormatParam[1], 0.5f);
    EXPECT_EQ(conv.ConvertFormatParam[0], 0.7f);
    Sim->SetPassTrace(nullptr);
}

// The merge of the wet settled-paint coverage: one pass per layer, also with one layer.
TEST_F(FormatConversion, MergeOnOneLayerConvertsTheActiveMapsOnly)
{
    Layers().DeleteLayers(2);
    ASSERT_EQ(Layers().Count(), 1);
    FillValue(Sim->DryPaintSet().Read("DryMaskMap"), {0.5f, 0.2f, 0.0f, 0.6f});
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Support().FormatConverter().ConvertDryAttribMapMergeSP_WetIntoSP_FB_All();
    Sim->SetPassTrace(nullptr);
    EXPECT_EQ(trace.size(), 1u);
    const std::vector<float> m = ReadFloats(Sim->DryPaintSet().Write("DryMaskMap"));
    EXPECT_NEAR(m[1], 0.6f, 1e-3f);
    EXPECT_EQ(m[3], 0.0f);
}

// Lite ink becomes wet paint on every layer that holds it, each in the colour the lite display
// shows it in: the active layer's in the lite ink colour (black by default), every other inked
// layer's in its own copies, in its own colour in the lite-plus mode and in the lite ink colour in
// the lite mode. No layer moves, no undo step is added, and a blank layer is left as it is.
TEST_F(FormatConversion, LiteToFullConvertsEveryInkedLayerInTheColourItShows)
{
    struct TRow {
        const char* Name;
        TSystemMode Mode;
        glm::vec3 InkedShows;  // the inked inactive layer's paint
    };
    // What an unpainted paint map holds, put back into the maps each row paints.
    const std::vector<float> fresh = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    const glm::vec4 empty{fresh[0], fresh[1], fresh[2], fresh[3]};
    for (const TRow& r : {TRow{"lite-plus", TSystemMode::smLitePlus, {1.0f, 0.0f, 0.0f}},
                          TRow{"lite", TSystemMode::smLite, {0.0f, 0.0f, 0.0f}}}) {
        SCOPED_TRACE(r.Name);
        Engine->SetSystemMode(r.Mode);
        ASSERT_GE(Layers().Count(), 3);
        std::vector<TCustomPaintLayer*> order;
        for (int i = 0; i < Layers().Count(); ++i) order.push_back(&Layers().Layer(i));
        const int active = Layers().ActiveLayerIndex();
        std::vector<int> others;
        for (int i = 0; i < Layers().Count(); ++i)
            if (i != active) others.push_back(i);
        TCustomPaintLayer& inked = Layers().Layer(others[1]);  // below the first inactive layer
        TCustomPaintLayer& blank = Layers().Layer(others[0]);
        FillValue(Sim->PaintMapSet().Read("PaintMap"), empty);
        FillValue(Sim->DryPaintSet().Read("DryMaskMap"), {0.5f, 1.0f, 0.0f, 0.0f});
        Sim->DryPaintSet().CopyPingToPong();
        FillValue(inked.BufferTex(layer_maps::LyPaintMap), empty);
        FillValue(inked.BufferTex(layer_maps::LyDryMaskMap), {0.5f, 1.0f, 0.0f, 0.0f});
        inked.ContentFlags.DryLayer = true;
        inked.MonoColorRGB = {1.0f, 0.0f, 0.0f};
        blank.ContentFlags.Clear();
        const bool blankPending = blank.CopiesPending();
        const std::vector<float> blankBefore = blankPending ? std::vector<float>{} : ReadFloats(blank.BufferTex(layer_maps::LyPaintMap));
        const int steps = Session->Undo().UndoCount();
        TPassTrace trace;
        Sim->SetPassTrace(&trace);
        Support().FormatConverter().ConvertLiteToFull(true);
        Sim->SetPassTrace(nullptr);
        EXPECT_EQ(Session->Undo().UndoCount(), steps);
        int liteToFull = 0;
        for (const TPassTraceEntry& e : trace) liteToFull += e.Program == "ShLite2Full";
        EXPECT_EQ(liteToFull, 2);
        for (int i = 0; i < Layers().Count(); ++i) EXPECT_EQ(&Layers().Layer(i), order[std::size_t(i)]) << i;
        EXPECT_EQ(Layers().ActiveLayerIndex(), active);
        // Full ink of the default (black) calligraphy colour on the active layer.
        const std::vector<float> p = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
        EXPECT_NEAR(p[0], 0.0f, 1e-4f);
        EXPECT_NEAR(p[3], 1.0f, 1e-4f);
        // Full ink of the colour the inked layer shows, in its copies, which now hold wet paint.
        const std::vector<float> q = ReadFloats(inked.BufferTex(layer_maps::LyPaintMap));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(q[std::size_t(c)], r.InkedShows[c], 1.5f / 255.0f) << "channel " << c;
        EXPECT_NEAR(q[3], 1.0f, 1.5f / 255.0f);
        EXPECT_TRUE(inked.ContentFlags.WetLayer);
        EXPECT_EQ(blank.CopiesPending(), blankPending) << "the blank layer's copies were made";
        if (!blankPending) {
            EXPECT_EQ(ReadFloats(blank.BufferTex(layer_maps::LyPaintMap)), blankBefore);
        }
        EXPECT_FALSE(blank.ContentFlags.HasContent());
    }
}

} // namespace
} // namespace quillora::test
