// Parameter handlers of the display, view-cache, thumbnail, new-stroke, inspection, brush-display
// and dry-mask-repair programs. Uniform names of the groups are the programs' own; the names
// given in quotes by the host contract ("tWp", "uPf", ...) are kept.

#include "engine/display/PaintDisplay.h"

#include "engine/sim/SimStepper.h"

#include "foundation/MathUtils.h"
#include "gl/GLTextureTransfer.h"
#include "params/PaperMaterial.h"
#include "params/SimulationSettings.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quillora {

using enum TSettingId;

namespace {

// The shared group functions receive these uniform names as arguments, so one function can serve
// programs that name their uniforms differently. A name changed here has to change in the programs
// that declare it too.
constexpr TPaperMappingNames PaperMappingNames{"uPaperMap", "uPaperSwap", "uPaperShift"};
constexpr TDryTouchNames DryTouchNames{"uDryTouch", "uWetTrim", "uTrimWet", "uSoakNew", "uDrySampling"};
constexpr TBoundaryNames BoundaryNames{{"uFBDry4", "uFBDry4x"}, "uBoundaryDark", "uEdgeDarkThres"};
constexpr TSettledPaintNames SettledPaintNames{"uVexelOpt", "uVexelSides", "uWetDryTransit", "uDryRender2"};

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// Radians in one full turn; the tuft program takes the root's rotation as a fraction of a turn.
constexpr float TwoPi = 6.28318530718f;

} // namespace

// Chooses which of the cache's four stacks a layer pass reads under its own paint; -1 means none.
// Here i is the layer drawn, a the active layer and n the layer count. Without the three-stack
// mode layer 1 reads stack 2 and layer 2 reads stack 3, if cacheLayerCount covers them, while
// layer 3 would need stack 4 and gets none. Layer 0 reads nothing in that mode.
int LayerRenderStackIndex(bool threeStackMode, int i, int a, int n, int cacheLayerCount)
{
    if (i >= n) return -1;
    // The view cache keeps four stacks: a layer whose stack would lie beyond them gets none.
    if (!threeStackMode) return (i >= 1 && i < cacheLayerCount && i + 1 < 4) ? i + 1 : -1;
    // Above the active layer the topmost layer reads no stack, and the others alternate between
    // stacks 2 and 3 by parity relative to the active layer. With a = 2 and n = 6, layer 5 gives
    // -1, layer 4 gives 2 and layer 3 gives 3.
    if (i > a) {
        if (i == n - 1) return -1;
        return (i % 2) == (a % 2) ? 2 : 3;
    }
    // The layer directly below the active one reads no stack. The rest of this half, the active
    // layer included, goes by its own parity: with a = 3, layer 3 gives 0, layer 2 gives -1, layer
    // 1 gives 0 and layer 0 gives 3.
    if (i == a - 1) return -1;
    return (i % 2) != 0 ? 0 : 3;
}

// Splits one slider into two ranges. Up to 0.5 only the first component grows, from 0 to 0.05;
// above 0.5 it stays there and the second falls from 0.0005 towards zero. At 0.75 the result is
// about (0.05, 0.00025). At 1.0 the second component is still slightly positive, because the
// factor is just short of 0.0005. Disabling acts like a slider at 0 and gives (0, 0.0005).
glm::vec2 WetDarkeningVector(const TSettingsModel& m, bool disabled)
{
    const float x = disabled ? 0.0f : m.ValueF(sFrameSlider_wetDarkening);
    return {std::min(0.5f, x) * 0.1f, std::max(0.0f, x - 0.5f) * 2.0f * -0.00049999f + 0.0005f};
}

// The flash needs the hint setting, drying under way and wet darkening enabled; if one of them
// fails the strength is 0, whatever the slider says.
float DryingFlash(const TSettingsModel& m, bool dryingInProgress, bool wetDarkeningDisabled)
{
    return m.Checked(sCheckBox_Hint_Drying) && dryingInProgress && !wetDarkeningDisabled ? m.ValueF(sFrameSlider_Flash) : 0.0f;
}

// The shift grows with the simulation's step count, so it stands still while no steps run. 256
// steps give 0.25 and 1024 give 1.0; the value is not wrapped here.
float CheckerShift(const TSettingsModel& m, std::int64_t stepCount)
{
    return m.Checked(sCheckBox_CheckerBoard_Shifting) ? float(double(stepCount) / 1024.0) : 0.0f;
}

// Packs scale, bias and the inverse of the DPI scale. A DPI scale that is zero, negative or not a
// number counts as 1, which keeps the division finite; a scale of 2 gives 0.5. With the setting
// off, scale and bias become the neutral 1 and 0, but the inverse DPI scale is still passed on.
glm::vec3 VisualScale(const TSettingsModel& m, float dpiScale)
{
    const float inv = 1.0f / (dpiScale > 0.0f ? dpiScale : 1.0f);
    if (!m.Checked(sCheckBox_useBiasScale)) return {1.0f, 0.0f, inv};
    return {m.ValueF(sSpinEdit_vis_scale), m.ValueF(sSpinEdit_vis_bias), inv};
}

// The first component is a hard switch that turns on when the wetness w lies below the negated
// threshold: a slider at -0.3 switches it on for w = 0.2 and off for w = 0.3. For a wetness of
// zero or more it can therefore turn on only with a negative slider. The other two share one soft
// ramp over w from 0.35 to 0.6.
glm::vec3 DryEdgeVector(const TSettingsModel& m, float w)
{
    const float t = m.ValueF(sFrameSlider_BacktraceDryThres);
    const float s = SmoothStep(0.35f, 0.6f, w);
    return {-t > w ? 1.0f : 0.0f, s, s};
}

// The order of the tests is the priority: the pusher wins over the eraser control, and a nonzero
// eraser control wins over the lite mode. The control's number is passed on unchanged, while 0, 3
// and 4 already stand for the plain, lite and pusher cases.
float BrushToolMode(bool pusherMode, int eraserControl, bool liteMode)
{
    if (pusherMode) return 4.0f;
    if (eraserControl == 0) return liteMode ? 3.0f : 0.0f;
    return float(eraserControl);
}

// ShTuftVis takes this pair as it is and ShTuftSimple takes one minus it, so a change here moves
// both in opposite directions. For a darkening adjuster they get (0.3, 0.8) and (0.7, 0.2),
// otherwise (1.0, 0.8) and (0.0, 0.2).
glm::vec2 StripeTone(bool adjusterDarkens) { return adjusterDarkens ? glm::vec2(0.3f, 0.8f) : glm::vec2(1.0f, 0.8f); }

// Construction attaches no handlers to the programs; that happens in Wire.
TPaintDisplay::TPaintDisplay(TModPaintSim& sim, TPaper& paper)
    : FSDFGenerator(sim, paper), FSim(sim), FPaper(paper), FSettings(sim.Settings())
{
}

namespace {

using THandler = void (TPaintDisplay::*)(TGLSLShader&);
struct THandlerRow {
    std::string_view Component;
    THandler Handler;
};

// Both HandledComponents and Wire walk this table, so a new handler needs just one row here to be
// listed and attached. Two components may share a handler, as the two export composites do. A
// handler that must undo something after the draw also needs an OnUnApply, which Wire sets
// separately.
const THandlerRow HandlerRows[] = {
    {"ShPaintVis", &TPaintDisplay::ShPaintVisApply},
    {"ShPaintVisS", &TPaintDisplay::ShPaintVisSApply},
    {"ShPaintVisCacheS", &TPaintDisplay::ShPaintVisCacheSApply},
    {"ShPaintVisCache", &TPaintDisplay::ShPaintVisCacheApply},
    {"ShPaintVisCacheSP", &TPaintDisplay::ShPaintVisCacheSPApply},
    {"ShSuminagashi", &TPaintDisplay::ShSuminagashiApply},
    {"ShPaintVis_Debug", &TPaintDisplay::ShPaintVis_DebugApply},
    {"ShLayerRender", &TPaintDisplay::ShLayerRenderApply},
    {"ShCacheComposite", &TPaintDisplay::ShCacheCompositeApply},
    {"ShCacheCompositeEx", &TPaintDisplay::ShCacheCompositeExApply},
    {"ShCacheCompositeExport", &TPaintDisplay::ShCacheCompositeExportApply},
    {"ShCacheCompositeExport2", &TPaintDisplay::ShCacheCompositeExportApply},
    {"ShCacheCompositeS", &TPaintDisplay::ShCacheCompositeSApply},
    {"ShCacheDirect", &TPaintDisplay::ShCacheDirectApply},
    {"ShMainThumb", &TPaintDisplay::ShMainThumbApply},
    {"ShNewStrokeRender", &TPaintDisplay::ShNewStrokeRenderApply},
    {"ShNewStrokeRenderS", &TPaintDisplay::ShNewStrokeRenderSApply},
    {"ShCompNewStroke", &TPaintDisplay::ShCompNewStrokeApply},
    {"ShThumbMoisture", &TPaintDisplay::ShThumbMoistureApply},
    {"ShTexVis", &TPaintDisplay::ShTexVisApplyEx},
    {"ShTuftVis", &TPaintDisplay::ShTuftVisApply},
    {"ShTuftSimple", &TPaintDisplay::ShTuftSimpleApply},
    {"ShTuftShadow", &TPaintDisplay::ShTuftShadowApply},
    {"ShTuftLoadingColor", &TPaintDisplay::ShTuftLoadingColorApply},
    {"ShTuftLoadingWater", &TPaintDisplay::ShTuftLoadingWaterApply},
    {"ShEyedropperSample", &TPaintDisplay::ShEyedropperSampleApply},
    {"ShDryMaskFill", &TPaintDisplay::ShDryMaskFillApply},
    {"ShOpLightBox", &TPaintDisplay::ShOpLightBoxApply},
};

} // namespace

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. Its views point at the string literals of the table, which live just as
// long.
const std::vector<std::string_view>& TPaintDisplay::HandledComponents()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const THandlerRow& row : HandlerRows) v.push_back(row.Component);
        return v;
    }();
    return names;
}

// Each program's OnApply is set to a closure that calls the table's member function on this
// object. The closures hold a bare this pointer, so the object must stay at the same address and
// outlive any Apply of these programs.
void TPaintDisplay::Wire()
{
    for (const THandlerRow& row : HandlerRows) {
        const THandler handler = row.Handler;
        FSim.Shader(row.Component).OnApply = [this, handler](TGLSLShader& sh) { (this->*handler)(sh); };
    }
    // The texture inspection changes the filter of a texture it does not own, so it is the one
    // program here that needs a step after its draw to put that back.
    FSim.Shader("ShTexVis").OnUnApply = [this](TGLSLShader& sh) { ShTexVisUnApply(sh); };
}

// An index outside the layer list gives 0 instead of failing, so handlers can ask for layers 1 and
// 2 or for the active layer without checking the count first.
float TPaintDisplay::GetLayerAlpha(int index) const
{
    if (index < 0 || index >= FPaper.LayerManager.Count()) return 0.0f;
    return FPaper.LayerManager.Layer(index).PaintLayerInfo.LayerAlphaWithToggle();
}

// ---- groups -------------------------------------------------------------------------------

void TPaintDisplay::Bind(TGLSLShader& sh, std::string_view name, TGLTexture* texture)
{
    // A null texture is replaced by the blank one. Callers rely on this when a stack, picture or
    // brush texture is absent, and the sampler does not keep what an earlier draw left bound.
    FSim.BindSampler(sh, name, texture ? *texture : Blank());
}

// While the handler runs just to have its uniform values read, a layer with copies still pending
// yields null, and BufferTex is not called. Bind turns that null into the blank texture, which is
// enough since such a run draws nothing. For a real draw ReadingLayerCase must be false, or a
// layer with pending copies would come out blank.
TGLTexture* TPaintDisplay::LayerCopy(TCustomPaintLayer& layer, std::string_view name)
{
    if (ReadingLayerCase && layer.CopiesPending()) return nullptr;
    return &layer.BufferTex(name);
}

// The result may be null, so callers test it before binding.
TGLTexture* TPaintDisplay::LayerSDFMap(int index) { return FSDFGenerator.LayerSDFMap(index); }

// The first component is for the active layer's wet paint, the second for the settled paint; this
// order is shared by the handlers that set uPaintVis.
glm::vec2 TPaintDisplay::PaintVisibility() const { return {Flag(ActivePaintVisible), Flag(SettledPaintVisible)}; }

void TPaintDisplay::ApplyPaperMapping(TGLSLShader& sh)
{
    glm::vec4 mapping = PaperTextureMapping;
    // A mapping whose first component is zero or negative means that none was set, and the scale
    // is then derived from the two texture sizes. A paint map 2048 wide over a height field 512
    // wide gives 4, so the paper texture repeats four times if its sampler wraps.
    if (mapping.x <= 0.0f) {
        // One height-field texel on one paint-map texel.
        TGLTexture& hf = FSim.InputTexture("PaperHeightField");
        const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
        // A height field without a size would make the division below fail, so the unset mapping
        // is passed on as it is.
        if (hf.Width() > 0 && hf.Height() > 0)
            mapping = {float(P.Width) / float(hf.Width()), float(P.Height) / float(hf.Height()), 0.0f, 0.0f};
    }
    ApplyPaperMappingGroup(sh, PaperMappingGroup(FSettings, FSim.PaperSize(), mapping), PaperMappingNames);
}

void TPaintDisplay::ApplyDryTouch(TGLSLShader& sh, bool remapToggleEnable, bool wetTrim)
{
    ApplyDryTouchGroup(sh, DryTouchGroup(FSettings, remapToggleEnable), wetTrim, DryTouchNames);
}

// The group depends on the camera's scale and the paint map's size as well as the settings, so it
// is computed anew on each call instead of being kept. The switches then tell ApplyBoundaryGroup
// which form of the boundary the calling program uses.
void TPaintDisplay::ApplyBoundary(TGLSLShader& sh, bool simplified, bool withBoundary, bool stopEarly, bool suminagashi)
{
    const TSimGridSizes s = FSim.GridSizes();
    TBoundarySwitches sw;
    sw.Simplified = simplified;
    sw.WithBoundary = withBoundary;
    sw.StopEarly = stopEarly;
    sw.SuminagashiProgram = suminagashi;
    ApplyBoundaryGroup(sh, BoundaryGroup(FSettings, FSim.CameraSceneScale(), s.PaintMap), sw, BoundaryNames);
}

void TPaintDisplay::ApplyStreak(TGLSLShader& sh, bool inactiveLayer, bool stopEarly)
{
    ApplyStreakGroup(sh, StreakGroup(FSettings, StreakPerturbFactors, FSim.Engine().SuminagashiMode(), inactiveLayer), stopEarly);
}

// The paper mapping is set here too, and ShLayerRenderApply relies on that, as it never asks for
// the mapping itself. The height field sampler uPf is not part of this group, so the handler has
// to bind it.
void TPaintDisplay::ApplyGranulation(TGLSLShader& sh)
{
    const TGranulationParam& g = FPaper.ArtworkInfo.GranulationParam;
    const glm::vec4 v = g.AsVector();
    ApplyGranulationGroup(sh, GranulationGroup(FSettings, v, !g.Disabled, g.PerLayer), "uGranulation");
    ApplyPaperMapping(sh);
}

void TPaintDisplay::ApplySettledPaintRender(TGLSLShader& sh, bool withWetDryTransit)
{
    ApplySettledPaintRenderGroup(sh, SettledPaintRenderGroup(FSettings, TSettledPaintInputs{}), withWetDryTransit,
                                 SettledPaintNames);
}

// The active layer's settled paint lives in the simulation's own maps, and other layers have
// theirs in copies. An index outside the list falls back to the live maps. With skipVisibility the
// method stops after the samplers, leaving uPaintVis and the settled-paint group to the caller.
void TPaintDisplay::ApplyDryPaintSource(TGLSLShader& sh, int layerIndex, bool skipVisibility)
{
    TGLMatLibPingPong& dry = FSim.DryPaintSet();
    const int n = FPaper.LayerManager.Count();
    if (layerIndex == FPaper.LayerManager.ActiveLayerIndex() || layerIndex < 0 || layerIndex >= n) {
        Bind(sh, "tDp", &dry.Read("DryPaintMap"));
        Bind(sh, "tDa", &dry.Read("DryAttribMap"));
    } else {
        Bind(sh, "tDp", LayerCopy(FPaper.LayerManager.Layer(layerIndex), layer_maps::LyDryPaintMap));
    }
    if (skipVisibility) return;
    sh.SetUniform("uPaintVis", PaintVisibility());
    ApplySettledPaintRender(sh, true);
}

// The same uniform name has two forms. ShLayerRender takes the artwork's three blend factors
// alone; the other handlers ask for the form that also depends on the snap-down, the lite mode and
// the active layer's alpha. withAlpha must therefore suit the type the program declares.
void TPaintDisplay::ApplyLayerBlend(TGLSLShader& sh, bool withAlpha)
{
    const auto& b = FPaper.ArtworkInfo.LayerBlend;
    if (!withAlpha) {
        sh.SetUniform("uLayerBlend", glm::vec3(b[0], b[1], b[2]));
        return;
    }
    TLayerBlendInputs in;
    in.ArtworkBlend = {b[0], b[1], b[2]};
    in.Snapped = SnapDownSnapped;
    in.LiteOnly = FSim.Engine().LiteModeOnly();
    in.ActiveLayerAlpha = GetLayerAlpha(FPaper.LayerManager.ActiveLayerIndex());
    sh.SetUniform("uLayerBlend", LayerBlendVector(in));
}

// Works on a copy of the underlay state, so the pass's stack, snap and top-stack conditions do not
// leak into the next pass. The control vector is set in each case, and the texture, flip and fit
// follow only when there is something to read. A stack takes precedence over the user's picture.
void TPaintDisplay::ApplyUnderlay(TGLSLShader& sh, bool snapped, TGLTexture* stackTexture, bool topStack)
{
    TUnderlayState s = Underlay;
    s.HasStackTexture = stackTexture != nullptr;
    s.Snapped = snapped;
    s.LiteOnly = FSim.Engine().LiteModeOnly();
    s.TopStack = topStack;
    const glm::vec4 control = UnderlayControlVector(s);
    sh.SetUniform("uUnderlay", control);
    if (stackTexture) {
        Bind(sh, "tUnderlay", stackTexture);
        // A stack is read without flipping or fitting, as it already covers the same area as the
        // pass, unlike a picture with its own proportions.
        sh.SetUniform("ufU", 0);
        sh.SetUniform("uUnderlayFit", glm::vec2(1.0f));
    } else if (control.x > 0.0f && control != glm::vec4(1.0f, 0.0f, 0.0f, 0.0f) && UnderlayImage) {
        // The picture is bound only when the control's first component is positive, the control is
        // not exactly (1, 0, 0, 0) and a picture exists. Its fit comes from the proportions of the
        // paint grid and the picture, since the two may differ.
        Bind(sh, "tUnderlay", UnderlayImage);
        sh.SetUniform("ufU", UnderlayFlipped ? 1 : 0);
        const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
        sh.SetUniform("uUnderlayFit", AspectFit({float(P.Width), float(P.Height)},
                                                {float(UnderlayImage->Width()), float(UnderlayImage->Height())}));
    }
}

void TPaintDisplay::ApplyOverlay(TGLSLShader& sh)
{
    TOverlayState s = Overlay;
    s.LiteOnly = FSim.Engine().LiteModeOnly();
    const glm::vec4 control = OverlayControlVector(s);
    sh.SetUniform("uOverlay", control);
    // With a zero control or no picture, the sampler, flip and fit keep their earlier values. The
    // control itself has already been set, so an overlay switched off takes effect at once.
    if (control == glm::vec4(0.0f) || OverlayImage == nullptr) return;
    Bind(sh, "tOverlay", OverlayImage);
    sh.SetUniform("ufO", OverlayFlipped ? 1 : 0);
    const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
    sh.SetUniform("uOverlayFit", AspectFit({float(P.Width), float(P.Height)},
                                           {float(OverlayImage->Width()), float(OverlayImage->Height())}));
}

void TPaintDisplay::ApplyBackgroundPicture(TGLSLShader& sh)
{
    // The underlay picture in the composites, under the paint in the paper's place; off while a
    // stack or the snap-down takes the underlay's role.
    TUnderlayState s = Underlay;
    s.LiteOnly = FSim.Engine().LiteModeOnly();
    const glm::vec4 control = UnderlayControlVector(s);
    // The control's first component must lie above 0 and at most 1 for the picture to show; values
    // beyond 1 belong to the underlay's other roles and turn the background off here.
    const bool shown = control.x > 0.0f && control.x <= 1.0f && !s.HasStackTexture && !s.Snapped && UnderlayImage;
    // Just the first and last components are passed on, so a control of (0.6, a, b, 1) arrives as
    // (0.6, 0, 0, 1). Writing zeros when nothing is shown matters, because a uniform keeps its
    // value from the previous draw.
    sh.SetUniform("uBackground", shown ? glm::vec4(control.x, 0.0f, 0.0f, control.w) : glm::vec4(0.0f));
    if (!shown) return;
    Bind(sh, "tBackground", UnderlayImage);
    sh.SetUniform("ufB", UnderlayFlipped ? 1 : 0);
    const TDim2D P = FSim.GridDim(TSimGrid::sgPaint);
    sh.SetUniform("uBackgroundFit", AspectFit({float(P.Width), float(P.Height)},
                                              {float(UnderlayImage->Width()), float(UnderlayImage->Height())}));
}

// The palette texture is bound even when the palette is off; uSumiLUTOn alone tells the program
// whether it applies.
void TPaintDisplay::ApplyFloatingInk(TGLSLShader& sh)
{
    Bind(sh, "tSumiLUT", &FSim.InputTexture("SuminagashiLUT"));
    sh.SetUniform("uSumiLUTScale", FloatingInkLUTScale(1.0f));
    // The palette applies while floating ink is on and "Apply Palette" is ticked.
    sh.SetUniform("uSumiLUTOn", Flag(FSim.Engine().SuminagashiMode() && FSettings.Checked(sCheckBox_LUT)));
}

// The view cache goes back to its saved value, but the overrides are cleared to their defaults,
// not to what they were before. A guard nested inside another would thus end the outer one's
// overrides early.
TDisplayStateGuard::~TDisplayStateGuard()
{
    D.ViewCache = SavedCache;
    D.LayerUnderlayOverride = nullptr;
    D.LayerUnderlayNone = false;
    D.CompositeStacks[0] = D.CompositeStacks[1] = D.CompositeStacks[2] = nullptr;
    D.CompositeStackFlags = {0.0f, 1.0f};
}

void TPaintDisplay::ApplyLayerStack(TGLSLShader& sh, const TDisplayViewCache& cache)
{
    // The middle entry decides whether the override applies; setting only entry 0 or 2 leaves the
    // cache's stacks in use.
    if (CompositeStacks[1] != nullptr) {
        // The headless renderer's own three stacks.
        sh.SetUniform("uStackFlags", CompositeStackFlags);
        Bind(sh, "ToppLayer", CompositeStacks[0] ? CompositeStacks[0] : CompositeStacks[1]);
        Bind(sh, "tStack0", CompositeStacks[1]);
        Bind(sh, "tStack1", CompositeStacks[2] ? CompositeStacks[2] : CompositeStacks[1]);
        return;
    }
    const int active = FPaper.LayerManager.ActiveLayerIndex();
    sh.SetUniform("uStackFlags", LayerStackFlags(cache.ThreeStackMode, active, FPaper.LayerManager.Count()));
    // Outside the three-stack mode this one stack fills all three samplers: entry 1 when the cache
    // has more than one material, otherwise entry 0.
    TGLTexture* one = cache.CacheMaterialCount > 1 ? cache.Stack[1] : cache.Stack[0];
    if (cache.ThreeStackMode) {
        // "TopStack" over "Active" over "BotStack".
        Bind(sh, "ToppLayer", cache.Stack[0]);
        Bind(sh, "tStack0", cache.Stack[2]);
        Bind(sh, "tStack1", cache.Stack[1]);
    } else {
        Bind(sh, "tStack0", one);
        Bind(sh, "tStack1", one);
        Bind(sh, "ToppLayer", one);
    }
}

void TPaintDisplay::ApplyThumbnailFlags(TGLSLShader& sh, int)
{
    // Layer thumbnails are not shown by the new layer panel.
    sh.SetUniform("uThumb", ThumbnailFlags(ViewCache.ThumbnailGenerator, NewUIMode, false));
    // The thumbnail request serves one pass: it is cleared after being read, so it has to be set
    // again before the next thumbnail, and it must not be cleared before the flags above are
    // computed.
    ViewCache.ThumbnailGenerator = false;
}

void TPaintDisplay::ApplyBaseColorDisplay(TGLSLShader& sh, bool transparent)
{
    glm::vec4 c = FPaper.ArtworkInfo.BaseColor.GetBaseColorVector();
    // Zero alpha is how the programs learn that the paper is transparent; the colour itself is
    // kept.
    if (transparent) c.w = 0.0f;
    sh.SetUniform("uBaseColor", c);
}

// Sets the same uniform as ApplyBaseColorDisplay but takes the colour meant for the final
// composite, which may differ between export and screen. A handler should call one of the two,
// since the later call wins.
void TPaintDisplay::ApplyBaseColorFinal(TGLSLShader& sh, bool isExport, bool transparent)
{
    glm::vec4 c = FPaper.ArtworkInfo.BaseColor.GetBaseColorForFinalComp(isExport);
    if (transparent) c.w = 0.0f;
    sh.SetUniform("uBaseColor", c);
}

// The tint depends on the engine's permission, the artwork's texture strength and its mark-only
// mode. Most handlers pass withTexture as false while a debug view is chosen.
void TPaintDisplay::ApplyPaperTint(TGLSLShader& sh, bool withTexture)
{
    const TArtworkInfo& a = FPaper.ArtworkInfo;
    const glm::vec4 tint = ColorToVector4f(a.PaperTint());
    sh.SetUniform("uPaperTint", PaperTintVector(glm::vec3(tint), FSim.Engine().AllowPaperTint(), withTexture,
                                                a.TextureDegreeWithToggle(), a.PaperTexMode() == TPaperTexMode::ptMarkOnly));
}

void TPaintDisplay::ApplyGrayMode(TGLSLShader& sh, int flag)
{
    sh.SetUniform("uGrayMode", GrayModeVector(FSettings, int(FPaper.ArtworkInfo.AlphaMode()), flag));
}

void TPaintDisplay::ApplyViewSize(TGLSLShader& sh, bool always)
{
    // Programs written for the current GL read their target size themselves; the value is bound
    // for the direct cache program, which always takes it.
    if (always) sh.SetUniform("uViewSize", ViewCache.ViewSize);
}

// ---- paint view -----------------------------------------------------------------------------

float TPaintDisplay::EffectiveRenderingQuality() const
{
    // The finiteness test comes first because std::clamp would let a NaN through; such a value
    // counts as full quality. Exports never go below 0.5, so a setting of 0.2 draws at 0.2 on
    // screen and at 0.5 in an export.
    const float q = std::isfinite(RenderingQuality) ? std::clamp(RenderingQuality, 0.0f, 1.0f) : 1.0f;
    return ViewCache.Exporting ? std::max(q, 0.5f) : q;
}

// Sets what the paint view, active-layer and floating-ink handlers have in common. The simplified
// programs get no wet paint map, aggregate map, noise, surface vector or streaks. The active
// layer's maps are the live ones, so no layer copies are read here.
void TPaintDisplay::ShPaintVisApplyCommon(TGLSLShader& sh, bool simplified)
{
    if (!simplified) {
        Bind(sh, "tWp", &FSim.PaintMapSet().Read("PaintMap"));
        Bind(sh, "tAg", &FSim.LBMSet().Read("AggreMap"));
        Bind(sh, "tNm", &FSim.InputTexture("NoiseMap"));
        sh.SetUniform("uSurface", SurfaceVector(FPaper.WrapAround(), EffectiveRenderingQuality(), ArtworkAlphaMode()));
    }
    Bind(sh, "tDm", &FSim.DryPaintSet().Read("DryMaskMap"));
    if (TGLTexture* sdf = LayerSDFMap(FPaper.LayerManager.ActiveLayerIndex())) Bind(sh, "tSdf", sdf);
    Bind(sh, "tDd", &FSim.InputTexture("DisorderMap"));
    ApplyPaperMapping(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    ApplyBoundary(sh, simplified, true, false);
    if (!simplified) ApplyStreak(sh, false, false);
}

void TPaintDisplay::ShPaintVisApply(TGLSLShader& sh)
{
    ShPaintVisApplyCommon(sh, false);
    ApplyLayerBlend(sh, true);
    sh.SetUniform("uWetDark", WetDarkeningVector(FSettings, WetDarkeningDisabled));
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), true);
    ApplyGrayMode(sh, ViewCache.Exporting ? 0 : 1);
    ApplyUnderlay(sh, SnapDownSnapped, nullptr, false);
    ApplyOverlay(sh);
    ApplyGranulation(sh);
    ApplySettledPaintRender(sh, false);
    TLayerManager& lm = FPaper.LayerManager;
    // The paint view draws up to two further layers directly from their copies. These samplers are
    // bound only when the layers exist.
    if (TCustomPaintLayer* second = lm.FirstInactiveLayer()) {
        Bind(sh, "sPt", &second->BufferTex(layer_maps::LyPaintMap));
        Bind(sh, "sFm", &second->BufferTex(layer_maps::LyFlowMap));
        Bind(sh, "tSdf2", &FSim.MLTempSDF().At(1).Texture());
        Bind(sh, "sDm", &second->BufferTex(layer_maps::LyDryMaskMap));
    }
    // The third layer is taken from its copies just when it is inactive, because an active one is
    // already shown from the live maps.
    if (lm.Count() > 2 && !lm.Layer(2).IsActive()) {
        TCustomPaintLayer& third = lm.Layer(2);
        Bind(sh, "tPt3", &third.BufferTex(layer_maps::LyPaintMap));
        Bind(sh, "tFm3", &third.BufferTex(layer_maps::LyFlowMap));
        Bind(sh, "tDm3", &third.BufferTex(layer_maps::LyDryMaskMap));
        Bind(sh, "tSdf3", &FSim.MLTempSDF().At(2).Texture());
    }
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    ApplyPaperTint(sh, DebugVisMode == 0);
    sh.SetUniform("uFlash", DryingFlash(FSettings, FSim.Engine().DryingFlashOn(), WetDarkeningDisabled));
    // GetLayerAlpha gives 0 for a layer that does not exist, so an artwork with two layers passes
    // 0 as the second value while the third layer's samplers above stay unset.
    sh.SetUniform("uLayerAlphas", glm::vec2(GetLayerAlpha(1), GetLayerAlpha(2)));
    ApplyBaseColorDisplay(sh, false);
    sh.SetUniform("uSnapDown", SnapDown ? 1 : 0);
    sh.SetUniform("uCheckerShift", CheckerShift(FSettings, FSim.Stepper().StepCount));
    sh.SetUniform("uCheckerScale", CheckerScaleValue);
}

// The lite counterpart of the full set-up: the paint's single colour comes from uCalliColor, since
// the simplified group binds no wet paint map.
void TPaintDisplay::ShPaintVisSCommon(TGLSLShader& sh)
{
    ShPaintVisApplyCommon(sh, true);
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), true);
    sh.SetUniform("uCalliColor", CalliColorRGB);
}

void TPaintDisplay::ShPaintVisSApply(TGLSLShader& sh)
{
    ShPaintVisSCommon(sh);
    ApplyGrayMode(sh, ViewCache.Exporting ? 0 : 1);
    ApplyPaperTint(sh, DebugVisMode == 0);
    ApplyBaseColorDisplay(sh, false);
    ApplyLayerBlend(sh, true);
    ApplyUnderlay(sh, SnapDownSnapped, nullptr, false);
}

// Shared set-up for the programs that draw the active layer into the view cache. withSettled adds
// the settled paint and the glaze blend for programs that draw both kinds of paint in one pass.
void TPaintDisplay::ActiveLayerCacheSet(TGLSLShader& sh, bool withSettled)
{
    const int active = FPaper.LayerManager.ActiveLayerIndex();
    ShPaintVisApplyCommon(sh, false);
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), true);
    ApplyThumbnailFlags(sh, active);
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    sh.SetUniform("uAlphaModeMask", AlphaModeMask(ArtworkAlphaMode()));
    ApplyGranulation(sh);
    if (withSettled) {
        const auto& b = FPaper.ArtworkInfo.LayerBlend;
        sh.SetUniform("uGlazeBlend", GlazeBlend(FSettings, ColourPanelBlend, {b[0], b[1], b[2]}));
        // This call also sets uPaintVis, which is why the other branch has to set it by itself.
        // Passing the active index selects the live settled maps, not a copy.
        ApplyDryPaintSource(sh, active, false);
    } else {
        sh.SetUniform("uPaintVis", PaintVisibility());
    }
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
}

// The floating-ink program shares the active layer's inputs but gets its colours through the
// palette group, so no granulation, glaze or settled paint is set.
void TPaintDisplay::ShSuminagashiApply(TGLSLShader& sh)
{
    ShPaintVisApplyCommon(sh, false);
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), true);
    ApplyThumbnailFlags(sh, FPaper.LayerManager.ActiveLayerIndex());
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    ApplyFloatingInk(sh);
}

void TPaintDisplay::ShPaintVis_DebugApply(TGLSLShader& sh)
{
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    Bind(sh, "tAg", &FSim.LBMSet().Read("AggreMap"));
    Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
    Bind(sh, "tSdf", &FSim.MLTempSDF().At(0).Texture());
    Bind(sh, "tWp", &FSim.PaintMapSet().Read("PaintMap"));
    Bind(sh, "tDm", &FSim.DryPaintSet().Read("DryMaskMap"));
    Bind(sh, "tNm", &FSim.InputTexture("NoiseMap"));
    Bind(sh, "tFM", &FSim.FlowMaskSet().Read("FlowMaskVelMap"));
    Bind(sh, "tDd", &FSim.InputTexture("DisorderMap"));
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    ApplyPaperMapping(sh);
    sh.SetUniform("DebugVisMode", DebugVisMode);
    sh.SetUniform("uPinning", GetPinning(FSettings));
    sh.SetUniform("uSg", glm::vec3(FSettings.ValueF(sFrameSlider_SDF_Gen_sample_delta), 0.0f,
                                   Flag(FSettings.Checked(sCheckBox_GSampleDelta_Diagonal))));
    // One mode number selects both the velocity map bound and the value in uVelOpt; they must come
    // from the same read so that the program interprets the map in the right mode.
    const int velMode = FSettings.ItemIndex(sComboBox_FlowMaskVelocityMode);
    Bind(sh, "tVelMap", &FSim.FlowVelocityMap(velMode));
    sh.SetUniform("uVelOpt", glm::vec2(float(velMode), FSettings.ValueF(sFrBarSpinEdit_FlowMaskVelMapTCScale)));
    const TSimGridSizes s = FSim.GridSizes();
    sh.SetUniform("uPd", glm::vec4(s.PaintMap.x, s.PaintMap.y, s.DryMask.x, s.DryMask.y));
    sh.SetUniform("uLp", LBMDryMaskTexelSize(s));
    // The debug view is the one handler that asks for the boundary and streak groups with
    // stopEarly.
    ApplyBoundary(sh, false, true, true);
    ApplyStreak(sh, false, true);
    sh.SetUniform("uVisScale", VisualScale(FSettings, DPIScale));
}

// ---- view cache -----------------------------------------------------------------------------

void TPaintDisplay::ShLayerRenderApply(TGLSLShader& sh)
{
    TLayerManager& lm = FPaper.LayerManager;
    // Without an active cache the pass falls back to layer 0 and reports it through OnConsole, if
    // that is set.
    int i = 0;
    if (ViewCache.HasActiveCache) {
        i = ViewCache.CurrentLayerIndex;
    } else if (OnConsole) {
        OnConsole("ShLayerRenderApply(): CacheManager.ActiveCache is nil");
    }
    const int a = lm.ActiveLayerIndex(), n = lm.Count();
    // An index beyond the layers does not stop the handler. The layer's own samplers are then left
    // alone, and uLayerState and uLayerAlpha carry 0, so the program can pass its stack through
    // without adding paint.
    const bool inRange = i >= 0 && i < n;
    // An explicit override comes first. LayerUnderlayNone counts only without one and then
    // suppresses the cache's stacks; otherwise LayerRenderStackIndex picks the stack.
    TGLTexture* stack = LayerUnderlayOverride;
    if (stack == nullptr && inRange && !LayerUnderlayNone) {
        const int k = LayerRenderStackIndex(ViewCache.ThreeStackMode, i, a, n, ViewCache.CacheLayerCount);
        if (k >= 0) stack = ViewCache.Stack[std::size_t(k)];
    }
    ApplyUnderlay(sh, SnapDownSnapped, stack, ViewCache.RenderingTopStack);
    sh.SetUniform("uLp", LBMDryMaskTexelSize(FSim.GridSizes()));
    ApplyGranulation(sh);
    ApplyBoundary(sh, !FSim.FullMode(), true, false);
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), true);
    ApplyStreak(sh, ViewCache.RenderingInactiveLayer, false);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    ApplyFloatingInk(sh);
    ApplyLayerBlend(sh, false);
    const auto& b = FPaper.ArtworkInfo.LayerBlend;
    sh.SetUniform("uGlazeBlend", GlazeBlend(FSettings, ColourPanelBlend, {b[0], b[1], b[2]}));
    if (inRange) ApplyDryPaintSource(sh, i, false);
    TGLMatLibPingPong& dry = FSim.DryPaintSet();
    // These two samplers hold the active layer's settled paint whichever layer is drawn, as the
    // layer above it may have to show that paint too. Mipmaps are switched off before the map is
    // read.
    dry.SetMipMap(dry.IndexOf("DryPaintMap"), false);
    Bind(sh, "tDpU", &dry.Read("DryPaintMap"));
    Bind(sh, "tDaU", &dry.Read("DryAttribMap"));
    const bool shiftedSettled = FSim.Engine().GetApplyShiftedSettledPaintShader(ViewCache.ThumbnailGenerator) && a + 1 < n;
    // The active layer's settled paint is drawn in the pass of the layer directly above it, with
    // the active layer's alpha. With the active layer at 1 of 3, the pass of layer 2 gets that
    // alpha and the other passes get 0. If the active layer is topmost, shiftedSettled is false
    // and no pass takes it over.
    sh.SetUniform("ufTopSP", glm::vec2(shiftedSettled && SettledPaintVisible && i == a + 1 ? GetLayerAlpha(a) : 0.0f, -1.0f));
    ApplySettledPaintRender(sh, true);
    if (inRange) {
        TCustomPaintLayer& layer = lm.Layer(i);
        // The active layer's current paint is in the simulation's maps and may be newer than any
        // copy, so its copies are not used here.
        if (layer.IsActive()) {
            Bind(sh, "tWp", &FSim.PaintMapSet().Read("PaintMap"));
            Bind(sh, "tDm", &FSim.DryPaintSet().Read("DryMaskMap"));
        } else {
            Bind(sh, "tWp", LayerCopy(layer, layer_maps::LyPaintMap));
            Bind(sh, "tAg", LayerCopy(layer, layer_maps::LyFlowMap));
            Bind(sh, "tDm", LayerCopy(layer, layer_maps::LyDryMaskMap));
        }
        if (TGLTexture* sdf = LayerSDFMap(i)) Bind(sh, "tSdf", sdf);
        // The lite modes' ink: the lite mode's one colour; in the lite-plus mode every layer but
        // the active one (which the brush paints in its colour) has its own.
        const bool ownColour = FSim.Engine().LiteModePlus() && !layer.IsActive();
        sh.SetUniform("uLiteColor", ownColour ? layer.MonoColorRGB : CalliColorRGB);
    }
    Bind(sh, "tDd", &FSim.InputTexture("DisorderMap"));
    Bind(sh, "tNm", &FSim.InputTexture("NoiseMap"));
    sh.SetUniform("uSurface", SurfaceVector(FPaper.WrapAround(), EffectiveRenderingQuality(), ArtworkAlphaMode()));
    const TArtworkInfo& art = FPaper.ArtworkInfo;
    // With an alpha mode on, the stack starts from white with zero alpha, the same value as
    // EmptyStack, so the paper colour stays out of the layers until the composite. Full-page
    // granulation and the export of a paper layer need the real base colour and are excepted.
    if (art.AlphaMode() != TAlphaMode::amNoAlpha && !FSettings.Checked(sCheckBox_FullPageGranulation) && !IsExportingPaperLayer)
        sh.SetUniform("uBaseColor", glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    else
        ApplyBaseColorDisplay(sh, (ViewCache.ExportingWithAlpha || SnapshotPreviewNeedAlpha) && !IsExportingPaperLayer);
    sh.SetUniform("uLayerState", glm::vec4(Flag(ViewCache.ThumbnailGenerator),
                                           ThumbnailFlags(false, NewUIMode, false).y, Flag(FSim.LiteMode()), Flag(inRange)));
    // While snapped down the layer's own alpha is forced to 0, the same value a pass outside the
    // layer list gets.
    sh.SetUniform("uLayerAlpha", inRange ? (SnapDownSnapped ? 0.0f : GetLayerAlpha(i)) : 0.0f);
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    // Cleared last, because the shifted settled paint and uLayerState above both still read it; a
    // later pass is then not taken for a thumbnail.
    ViewCache.ThumbnailGenerator = false;
}

// Common part of the screen and export composites. Export programs stop before the wet-paint
// values, and withOverlays leaves uPaintVis unset for the program that draws hints on top.
void TPaintDisplay::CompositeCommon(TGLSLShader& sh, bool withOverlays, bool isExport)
{
    const TArtworkInfo& a = FPaper.ArtworkInfo;
    ApplyPaperTint(sh, DebugVisMode == 0);
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    // The paper layers of a layered export show the paper itself, not transparent paper: the
    // base colour as an opaque layer under the paint, the paper shade (texture on white) with
    // its alpha from its colour, to lie over the paint.
    const bool paperLayer = isExport && IsExportingPaperLayer;
    bool transparent = (ViewCache.ExportingWithAlpha || SnapshotPreviewNeedAlpha) && !paperLayer;
    // On screen a visually blank base colour counts as transparent paper once an alpha mode is on,
    // even without an alpha export.
    if (!isExport && a.AlphaMode() != TAlphaMode::amNoAlpha && a.BaseColor.VisuallyBlank()) transparent = true;
    // A paper layer asks for the non-export colour although an export is running, because its base
    // colour has to be present as an opaque layer.
    ApplyBaseColorFinal(sh, isExport && !paperLayer, transparent);
    if (isExport)
        sh.SetUniform("uPaperShade", Flag(paperLayer && a.RenderMode().PaperColorMode != TPaperColorMode::pcBaseColorOnly));
    sh.SetUniform("uCheckerScale", CheckerScaleValue);
    ApplyViewSize(sh);
    sh.SetUniform("uThumbMode", Flag(GenThumbnail));
    ApplyLayerStack(sh, ViewCache);
    ApplyOverlay(sh);
    ApplyBackgroundPicture(sh);
    ApplyLayerBlend(sh, true);
    ApplyPaperMapping(sh);
    ApplyGranulation(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    ApplyGrayMode(sh, ViewCache.Exporting ? 0 : 1);
    // An export shows neither wet darkening nor moisture, so its program gets no uniform for them.
    if (isExport) return;
    sh.SetUniform("uWetDark", WetDarkeningVector(FSettings, WetDarkeningDisabled));
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    if (withOverlays) return;
    sh.SetUniform("uPaintVis", PaintVisibility());
}

void TPaintDisplay::ShCacheCompositeExApply(TGLSLShader& sh)
{
    CompositeCommon(sh, true, false);
    sh.SetUniform("uCheckerScale", CheckerScaleValue);
    sh.SetUniform("uFlash", DryingFlash(FSettings, FSim.Engine().DryingFlashOn(), WetDarkeningDisabled));
    float wetAreaMode = WetAreaVisOn ? 1.0f : 0.0f;
    // The residue hint replaces the plain wet-area display while erasing. Comparing the setting
    // with the Shift key makes the key invert it: ticked without Shift shows the hint, ticked with
    // Shift hides it, and unticked with Shift shows it.
    if (EraserErasing && FSettings.Checked(sCheckBox_Show_Hint_Eraser_Residue) != ShiftPressed) wetAreaMode = 2.0f;
    sh.SetUniform("uWetAreaMode", wetAreaMode);
    if (WetAreaShowDown) {
        Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
        Bind(sh, "tSdf", &FSim.MLTempSDF().At(0).Texture());
        sh.SetUniform("uMix", FSettings.Checked(sCheckBox_WetAreaVis_combine) ? 1 : 0);
        sh.SetUniform("uWetThres", FSettings.ValueF(sFrameSlider_WetVisThres));
        sh.SetUniform("uWetWeight", FSettings.ValueF(sFrameSlider_WetVisWeight));
    }
    // The eraser hint needs the mask, distance map and threshold even when the wet-area display is
    // off, so they are set again here together with the wet paint map.
    if (EraserErasing) {
        Bind(sh, "tWp", &FSim.PaintMapSet().Read("PaintMap"));
        Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
        Bind(sh, "tSdf", &FSim.MLTempSDF().At(0).Texture());
        sh.SetUniform("uWetThres", FSettings.ValueF(sFrameSlider_WetVisThres));
    }
}

void TPaintDisplay::ShCacheCompositeSApply(TGLSLShader& sh)
{
    // The cache's stacks: the active layer (stack 0) between the layers below it (stack 1) and
    // the layers above it; without a layer above, the stack below stands in for that sampler.
    const bool twoLayer = sh.HasUniform("uLayerBlend");
    TGLTexture* active = CompositeStacks[2] ? CompositeStacks[2] : ViewCache.Stack[0];
    TGLTexture* below = CompositeStacks[1] ? CompositeStacks[1] : active;
    // A stack above is taken only when the caller supplied the one below as well; the view cache
    // alone never provides it. Without any caller stacks the active stack also stands in for the
    // one below.
    TGLTexture* above = CompositeStacks[1] ? CompositeStacks[0] : nullptr;
    if (!FSim.Engine().LiteModeOnly() && twoLayer) ApplyLayerBlend(sh, true);
    Bind(sh, "tStack1", below);
    Bind(sh, "ToppLayer", above ? above : below);
    sh.SetUniform("uStackFlags", glm::vec2(above ? 1.0f : 0.0f, 1.0f));
    Bind(sh, "tStack0", active);
    ApplyViewSize(sh);
    ApplyPaperTint(sh, DebugVisMode == 0);
    ApplyPaperMapping(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    if (twoLayer) {
        ApplyGranulation(sh);
        sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    }
}

void TPaintDisplay::ShCacheDirectApply(TGLSLShader& sh)
{
    // The active layer's buffer, as the composite takes it.
    Bind(sh, "tStack0", CompositeStacks[2] ? CompositeStacks[2] : ViewCache.Stack[0]);
    ApplyViewSize(sh, true);
}

void TPaintDisplay::ShMainThumbApply(TGLSLShader& sh)
{
    // A separate thumbnail cache replaces the stacks alone; the alpha conditions below still come
    // from the main view cache.
    const TDisplayViewCache& cache = ThumbnailCache ? *ThumbnailCache : ViewCache;
    ApplyPaperTint(sh, true);
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    // The thumbnail asks for the export form of the base colour, so it shows the artwork as it
    // would be saved, with transparent paper under the same two conditions.
    ApplyBaseColorFinal(sh, true, ViewCache.ExportingWithAlpha || SnapshotPreviewNeedAlpha);
    sh.SetUniform("uCheckerScale", CheckerScaleValue);
    ApplyViewSize(sh);
    ApplyLayerStack(sh, cache);
    ApplyGrayMode(sh, 1);
    ApplyLayerBlend(sh, true);
    ApplyPaperMapping(sh);
    ApplyGranulation(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
}

// ---- new stroke, moisture, inspection ------------------------------------------------------

void TPaintDisplay::ShNewStrokeRenderApply(TGLSLShader& sh)
{
    const TFillBlendGroup fb = FillBlendGroup(FSettings, FSim.GridSizes().PaintMap);
    sh.SetUniform("uFBDry4", fb.Dry4);
    sh.SetUniform("uFBDry4x", fb.Dry4x);
    // The new stroke's paint is read from the supplementary map instead of the live paint map used
    // by the other views.
    Bind(sh, "tWp", &FSim.SupPaintMap());
    Bind(sh, "tDm", &FSim.DryPaintSet().Read("DryMaskMap"));
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    ApplyPaperMapping(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), false);
}

void TPaintDisplay::ShNewStrokeRenderSApply(TGLSLShader& sh)
{
    const TFillBlendGroup fb = FillBlendGroup(FSettings, FSim.GridSizes().PaintMap);
    sh.SetUniform("uFBDry4", fb.Dry4);
    sh.SetUniform("uFBDry4x", fb.Dry4x);
    Bind(sh, "tDm", &FSim.DryPaintSet().Read("DryMaskMap"));
    Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
    ApplyPaperMapping(sh);
    Bind(sh, "uPf", &FSim.InputTexture("PaperHeightField"));
    sh.SetUniform("uDepositColor", DepositColorRGBA);
    ApplyDryTouch(sh, GetDrySamplingRemap(FSettings), false);
    // The stroke's wetness is derived from the brush, its eraser or adjuster state and the lite
    // mode, and then turned into the dry-edge switch and ramp. This program has no paint map to
    // read, so its colour comes from uDepositColor.
    TNewStrokeInputs in;
    in.Wetness = FSim.Brush.WetnessOrStrength;
    in.EraserOrAdjuster = FSim.Brush.EraserOrPigmentAdjuster();
    in.PigmentAdjuster = FSim.Brush.PigmentAdjusterMode;
    in.LiteMode = FSim.LiteMode();
    sh.SetUniform("uDryEdge", DryEdgeVector(FSettings, NewStrokeWetness(FSettings, in)));
}

void TPaintDisplay::ShCompNewStrokeApply(TGLSLShader& sh)
{
    Bind(sh, "tNewStrokeBG", NewStrokeBackground);
    Bind(sh, "tNewStroke", NewStrokeTexture);
    ApplyViewSize(sh);
    ApplyLayerBlend(sh, true);
}

void TPaintDisplay::ShThumbMoistureApply(TGLSLShader& sh)
{
    Bind(sh, "tD0", &FSim.LBMSet().Read("Dist0Map"));
    Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
}

void TPaintDisplay::ShTexVisApplyEx(TGLSLShader& sh)
{
    // Made before any binding: the upload binds the map to the active unit.
    if (!TexVisColorMap && FSpecialValueMap.Width() == 0) {
        // The default colour map is made once, on the first inspection that has no map of its own,
        // and is recognised as unmade by its zero width. It is one texel high with one texel per
        // special colour, filled from floats.
        FSpecialValueMap = TGLTexture(int(SpecialValueColours.size()), 1, TGLTextureFormat::tfRGBA);
        WriteTextureRect(FSpecialValueMap, {0, 0, FSpecialValueMap.Width(), 1}, GL_FLOAT,
                         std::as_bytes(std::span(SpecialValueColours)));
    }
    if (!FSettings.Checked(sCheckBox_Vis_Tex_Interpolate) && InspectedTexture) {
        // Both the texture and its filter are remembered, because InspectedTexture may have been
        // changed or cleared by the time the filter is put back. Nearest filtering shows the
        // stored texel values without blending neighbours.
        FTexVisMaterial = InspectedTexture;
        FSaveMagFilter = InspectedTexture->MagFilter();
        InspectedTexture->SetMagFilter(TGLMagFilter::maNearest);
    }
    Bind(sh, "TexMap", InspectedTexture);
    Bind(sh, "tColorMap", TexVisColorMap ? TexVisColorMap : &FSpecialValueMap);
    sh.SetUniform("uChannel", DebugTexChannel);
    sh.SetUniform("uSpecialVis", FSettings.Checked(sCheckBox_UseSpecialVis) ? 1 : 0);
    sh.SetUniform("uFlipNagative", FSettings.Checked(sCheckBox_UseSpecialVis_Negate) ? 1 : 0);
    sh.SetUniform("uVisScale", VisualScale(FSettings, DPIScale));
}

// The setting is read again here, so it must not change between Apply and UnApply: switching
// interpolation on in between would leave the texture with nearest filtering.
void TPaintDisplay::ShTexVisUnApply(TGLSLShader&)
{
    if (!FSettings.Checked(sCheckBox_Vis_Tex_Interpolate) && FTexVisMaterial) FTexVisMaterial->SetMagFilter(FSaveMagFilter);
}

// The texture is set before Apply because the handler binds it, and cleared afterwards so that no
// pointer to the caller's texture is kept in InspectedTexture. If Apply fails, nothing is drawn
// and UnApply is not called.
void TPaintDisplay::DrawInspectedTexture(TGLTexture& texture, const glm::vec2& corner0, const glm::vec2& corner1)
{
    TGLSLShader& sh = FSim.Shader("ShTexVis");
    InspectedTexture = &texture;
    FInspectionQuad.SetRect(corner0, corner1);
    if (sh.Apply()) {
        FInspectionQuad.Render();
        sh.UnApply();
    }
    InspectedTexture = nullptr;
}

// ---- brush display --------------------------------------------------------------------------

void TPaintDisplay::ShTuftVisApply(TGLSLShader& sh)
{
    const TBrushDisplay& b = BrushDisplay;
    // With an outline the brush ignores its own opacity: it is fully opaque here and 0.95 in the
    // simple program.
    sh.SetUniform("uBrushOpacity", b.OutlineDrawn ? 1.0f : b.Opacity);
    Bind(sh, "tTuftColor", b.TuftColor);
    Bind(sh, "tDryMap", b.DryMap);
    sh.SetUniform("uWetness", b.VisualWetness);
    sh.SetUniform("uToolMode", BrushToolMode(b.PusherMode, b.EraserControl, FSim.LiteMode()));
    // Turns radians into a fraction of a full turn, so half a turn arrives as 0.5.
    sh.SetUniform("uRootTurn", b.RootTurnRad / TwoPi);
    sh.SetUniform("uCalliColor", CalliColorRGB);
    // The uniform means the opposite of the setting, hence 0 when the brush texture is ticked.
    sh.SetUniform("uNoTex", FSettings.Checked(sCheckBox_Brush_Vis_Tex) ? 0 : 1);
    sh.SetUniform("uStripeTone", StripeTone(b.AdjusterDarkens));
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    sh.SetUniform("uFs", TipSplitVector(FSettings, b.FineSplitTCMultipler));
}

void TPaintDisplay::ShTuftSimpleApply(TGLSLShader& sh)
{
    const TBrushDisplay& b = BrushDisplay;
    sh.SetUniform("uBrushOpacity", b.OutlineDrawn ? 0.95f : b.Opacity);
    Bind(sh, "tTuftColor", b.TuftColor);
    sh.SetUniform("uCalliColor", CalliColorRGB);
    sh.SetUniform("uToolMode", BrushToolMode(b.PusherMode, b.EraserControl, FSim.LiteMode()));
    sh.SetUniform("uStripeTone", glm::vec2(1.0f) - StripeTone(b.AdjusterDarkens));
    sh.SetUniform("uOutline", Flag(b.OutlineDrawn));
    sh.SetUniform("x_y_ratio", b.LengthOverWidth / 3.14f);
    sh.SetUniform("uUseChecker", FSettings.Checked(sCheckBox_Brush_Vis_Checker) ? 1 : 0);
    sh.SetUniform("uAlphaMode", AlphaModeValue(ArtworkAlphaMode()));
    sh.SetUniform("uFs", TipSplitVector(FSettings, b.FineSplitTCMultipler));
}

// The shadow takes the same tuft colour and tip split as the brush itself, so its outline follows
// the split tip.
void TPaintDisplay::ShTuftShadowApply(TGLSLShader& sh)
{
    sh.SetUniform("uShadowColor", BrushDisplay.ShadowColor);
    Bind(sh, "tTuftColor", BrushDisplay.TuftColor);
    sh.SetUniform("uFs", TipSplitVector(FSettings, BrushDisplay.FineSplitTCMultipler));
}

void TPaintDisplay::ShTuftLoadingColorApply(TGLSLShader& sh)
{
    const TBrushDisplay& b = BrushDisplay;
    Bind(sh, "TexMap1", b.LoadingIcon);
    Bind(sh, "TexMap2", b.LoadingTexture);
    sh.SetUniform("uOpacity", FSettings.ValueF(sFrBarSpinEdit_alpha));
    sh.SetUniform("x_y_ratio", b.LoadingSpriteAspect);
    sh.SetUniform("uScale", 4.0f);
    sh.SetUniform("uErasing", b.Erasing ? 1 : 0);
}

void TPaintDisplay::ShTuftLoadingWaterApply(TGLSLShader& sh)
{
    Bind(sh, "TexMap1", BrushDisplay.WaterDropIcon);
    sh.SetUniform("uWetness", BrushDisplay.DisplayWetness);
    sh.SetUniform("uOpacity", BrushDisplay.WaterSpriteAlpha);
}

void TPaintDisplay::ShEyedropperSampleApply(TGLSLShader& sh)
{
    Bind(sh, "tSample", BrushDisplay.EyeDropperSample);
    sh.SetUniform("x_y_ratio", 1.0f);
    sh.SetUniform("uScale", 10.0f);
}

// ---- dry-mask repair ------------------------------------------------------------------------

void TPaintDisplay::ShDryMaskFillApply(TGLSLShader& sh)
{
    // A source texture set by the caller takes the place of the current dry mask; without one the
    // mask itself is read.
    Bind(sh, "tDm", DryMaskUpdateSrcTexture ? DryMaskUpdateSrcTexture : &FSim.DryPaintSet().Read("DryMaskMap"));
    Bind(sh, "tMk", &FSim.WetMaskSet().Read("MaskMap"));
    sh.SetUniform("uFillMode", float(DryMaskFillMode));
    sh.SetUniform("uFillThres", glm::vec2(FSettings.ValueF(sFrameSlider_Fill_Thres), FSettings.ValueF(sFrameSlider_Fill_Thres2)));
}

// ---- light box --------------------------------------------------------------------------------

void TPaintDisplay::ShOpLightBoxApply(TGLSLShader& sh)
{
    Bind(sh, "uMap", LightBoxSource);
    sh.SetUniform("uDegree", LightBoxDegree);
    // The callback is optional and receives the degree just given to the program, so a display of
    // the value matches what is drawn.
    if (OnDisplayValue) OnDisplayValue("LightBoxDegree", LightBoxDegree);
}

} // namespace quillora
