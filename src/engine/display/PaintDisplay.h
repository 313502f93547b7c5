#pragma once
// TPaintDisplay: the parameter handlers of the programs that turn the simulation maps into
// pixels (paint view, view-cache layer renders and composites, thumbnails, new-stroke cache,
// inspection planes), of the brush display programs and of the dry-mask repair program. It reads
// the simulation's maps, the paper's artwork information and layers, the settings model, and the
// few values of the main window and its panels that it is given below.
//
// How the programs see paint: every layer is drawn as the light it lets through over white paper
// (rgb) with its coverage (alpha); layers compose by multiplying (glaze) or covering (the layer
// blend), and the composites put the result on the paper (base colour, tint, relief).
//
// Wire() makes these the components' handlers; every handler needs the context current.

#include "engine/display/SDFGenerator.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/artwork/Paper.h"
#include "gl/GLScene.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// What the main window's view cache tells the display programs while it renders.
struct TDisplayViewCache {
    bool ThreeStackMode = false, RenderingTopStack = false, Exporting = false, ExportingWithAlpha = false;
    glm::vec2 ViewSize{0.0f};                 // pixels
    bool HasActiveCache = false;              // the cache manager has an active cache
    int CurrentLayerIndex = 0;                // the layer the active cache renders
    int CacheLayerCount = 0;                  // layers of the active cache
    std::array<TGLTexture*, 4> Stack{};       // TexLayerStack (0..3)
    int CacheMaterialCount = 0;
    bool RenderingInactiveLayer = false;
    bool ThumbnailGenerator = false;          // consumed by the next draw that reads it
};

// Stack texture (0..3) the layer render of layer i composes over, or -1 for none (the rules of
// the view cache's two stack layouts). a: the active layer, n: the layer count, cacheLayerCount:
// the active cache's layer count.
int LayerRenderStackIndex(bool threeStackMode, int i, int a, int n, int cacheLayerCount);

// "wet darkening": (min(0.5, x) x 0.1, the water at which paper counts as half wet), x the
// settings slider, 0 while wet darkening is disabled.
glm::vec2 WetDarkeningVector(const TSettingsModel& m, bool disabled);
// The settings slider while drying hints are on and the dryer is drying, else 0.
float DryingFlash(const TSettingsModel& m, bool dryingInProgress, bool wetDarkeningDisabled);
// Step count / 1024 while checker shifting is ticked, else 0.
float CheckerShift(const TSettingsModel& m, std::int64_t stepCount);
// (scale, bias, 1 / DPI scale); scale 1 and bias 0 unless the bias-scale box is ticked.
glm::vec3 VisualScale(const TSettingsModel& m, float dpiScale);
// (1 when the brush is drier than the backtrace threshold allows, s, s), s = smoothstep(0.35, 0.6, w).
glm::vec3 DryEdgeVector(const TSettingsModel& m, float newStrokeWetness);
// Tool mode of the brush programs: 4 pusher; else the eraser control, off counting 3 in a lite mode.
float BrushToolMode(bool pusherMode, int eraserControl, bool liteMode);
// Stripe tone of the full brush program ((0.3, 0.8) while the adjuster darkens, else (1, 0.8)).
glm::vec2 StripeTone(bool adjusterDarkens);

// How the dry mask is repaired: filled where the water reached (highest rho of the wet mask) or
// where the stroke touched, smoothed along the stroke, or only made valid.
enum class TDryMaskFillMode : std::uint8_t { dfFillFromMxRho, dfFillFromMxTch, dfMakeStrokeSmooth, dfJustRectify };

class TPaintDisplay;

// Puts the display's per-render state (the view cache it is told about, the stack overrides)
// back however a render that changed it ends.
struct TDisplayStateGuard {
    TPaintDisplay& D;
    TDisplayViewCache SavedCache;
    ~TDisplayStateGuard();
};

class TPaintDisplay {
public:
    TPaintDisplay(TModPaintSim& sim, TPaper& paper);
    TPaintDisplay(const TPaintDisplay&) = delete;
    TPaintDisplay& operator=(const TPaintDisplay&) = delete;

    // Sets the display, brush-display and dry-mask-repair components' handlers to this object's.
    void Wire();
    // The components Wire() takes over.
    static const std::vector<std::string_view>& HandledComponents();

    // State of the module and the main window these handlers read.
    TDisplayViewCache ViewCache;              // the screen view cache (and the active cache)
    TDisplayViewCache* ThumbnailCache = nullptr;  // the navigator's thumbnail cache; none: ViewCache
    int DebugVisMode = 0;
    // The quality the paint programs draw at: 1 high, 0.5 mid, 0 low (a cheaper reconstruction
    // of the paint and its rim while the view is busy). Exports always draw at mid or above.
    float RenderingQuality = 1.0f;
    float EffectiveRenderingQuality() const;
    bool WetAreaVisOn = false, GenThumbnail = false, SnapshotPreviewNeedAlpha = false;
    bool IsExportingPaperLayer = false, WetDarkeningDisabled = false, SnapDown = false, SnapDownSnapped = false;
    glm::vec3 CalliColorRGB{0.0f};
    float DPIScale = 1.0f;
    bool ActivePaintVisible = true, SettledPaintVisible = true;
    bool NewUIMode = true;                    // the layers panel's new interface (no layer thumbnails)
    TUnderlayState Underlay;
    TOverlayState Overlay;
    TGLTexture* UnderlayImage = nullptr;
    TGLTexture* OverlayImage = nullptr;
    bool UnderlayFlipped = false, OverlayFlipped = false;
    // How much of the big reference pictures made of the artwork carry (0: none, above 1: all of
    // it, else times its own alpha); only an export or a copy that asks for it raises it.
    float BigRefToggle = 0.0f;
    // The paper texture's mapping (scale, scale x aspect, streak scale / 100, 0); zero maps one
    // height-field texel onto one paint-map texel.
    glm::vec4 PaperTextureMapping{0.0f};
    glm::vec2 StreakPerturbFactors{0.0f};
    float CheckerScaleValue = 4.0f;
    bool WetAreaShowDown = false, EraserErasing = false, ShiftPressed = false;
    glm::vec3 ColourPanelBlend{0.0f};
    // The stack the layer render composes over, in place of the view cache's stack rule (the
    // headless renderer's own stack); and the stacks the composites read.
    TGLTexture* LayerUnderlayOverride = nullptr;
    // The layer render composes over nothing, whatever the stack rule says (the first layer of a
    // view cache's chain).
    bool LayerUnderlayNone = false;
    // Set while a layer program is applied only to read its case: the copies of a layer not made
    // yet are not bound then (reading the case of a blank layer must not make its copies).
    bool ReadingLayerCase = false;
    TGLTexture* CompositeStacks[3]{};         // ToppLayer, stack 0, stack 1 (three-stack order)
    glm::vec2 CompositeStackFlags{0.0f, 1.0f};
    // New-stroke cache textures ("NewStrokeBG", "NewStroke" of the screen cache library).
    TGLTexture* NewStrokeBackground = nullptr;
    TGLTexture* NewStrokeTexture = nullptr;
    glm::vec4 DepositColorRGBA{0.0f};
    // Texture inspection: the texture drawn, its colour map, the channel (0 all colour channels,
    // 1 red ... 4 alpha). Without a colour map of its own the inspection uses the special-value
    // colours below.
    TGLTexture* InspectedTexture = nullptr;
    TGLTexture* TexVisColorMap = nullptr;
    int DebugTexChannel = 0;
    // The colours special values take in an inspection, texel by texel: below 0, above 1, not a
    // number, infinite.
    static inline const std::array<glm::vec4, 4> SpecialValueColours{
        glm::vec4{0.2f, 0.45f, 1.0f, 1.0f}, glm::vec4{1.0f, 0.25f, 0.2f, 1.0f}, glm::vec4{1.0f, 0.0f, 1.0f, 1.0f},
        glm::vec4{1.0f, 1.0f, 0.0f, 1.0f}};
    // Draws the texture with the inspection program into the bound framebuffer's viewport, over
    // the rectangle corner0 - corner1 (clip space; corner0 shows texel row 0, column 0).
    void DrawInspectedTexture(TGLTexture& texture, const glm::vec2& corner0, const glm::vec2& corner1);
    // Brush display.
    struct TBrushDisplay {
        float Opacity = 1.0f;                 // the main window's brush opacity
        bool OutlineDrawn = false;
        float VisualWetness = 0.0f, DisplayWetness = 0.0f, RootTurnRad = 0.0f;
        bool PusherMode = false, AdjusterDarkens = false, Erasing = false;
        int EraserControl = 0;                // 0 off, 1 erase, 2 rub
        float LengthOverWidth = 1.0f;
        float FineSplitTCMultipler = 10.0f;
        glm::vec4 ShadowColor{0.0f, 0.0f, 0.0f, 0.3f};
        float LoadingSpriteAspect = 1.0f, WaterSpriteAlpha = 1.0f;
        TGLTexture *TuftColor = nullptr, *DryMap = nullptr, *LoadingIcon = nullptr, *LoadingTexture = nullptr,
                   *WaterDropIcon = nullptr, *EyeDropperSample = nullptr;
    } BrushDisplay;
    // Light box: the reference picture being lit and how strongly (0..1).
    TGLTexture* LightBoxSource = nullptr;
    float LightBoxDegree = 0.0f;
    // Dry-mask repair: the map it reads and how it repairs.
    TGLTexture* DryMaskUpdateSrcTexture = nullptr;
    TDryMaskFillMode DryMaskFillMode = TDryMaskFillMode::dfFillFromMxRho;
    std::function<void(const std::string&)> OnConsole;
    // Observer: the console's value display (name, value).
    std::function<void(std::string_view, float)> OnDisplayValue;

    // The layer opacity the programs use: 0 beyond the list, else the layer's alpha with its toggle.
    float GetLayerAlpha(int index) const;

    // Handlers.
    void ShPaintVisApply(TGLSLShader& sh);
    void ShPaintVisSApply(TGLSLShader& sh);
    void ShPaintVisCacheSApply(TGLSLShader& sh) { ShPaintVisSCommon(sh); }
    void ShPaintVisCacheApply(TGLSLShader& sh) { ActiveLayerCacheSet(sh, false); }
    void ShPaintVisCacheSPApply(TGLSLShader& sh) { ActiveLayerCacheSet(sh, true); }
    void ShSuminagashiApply(TGLSLShader& sh);
    void ShPaintVis_DebugApply(TGLSLShader& sh);
    void ShLayerRenderApply(TGLSLShader& sh);
    void ShCacheCompositeApply(TGLSLShader& sh) { CompositeCommon(sh, false, false); }
    void ShCacheCompositeExportApply(TGLSLShader& sh) { CompositeCommon(sh, false, true); }
    void ShCacheCompositeExApply(TGLSLShader& sh);
    void ShCacheCompositeSApply(TGLSLShader& sh);
    void ShCacheDirectApply(TGLSLShader& sh);
    void ShMainThumbApply(TGLSLShader& sh);
    void ShNewStrokeRenderApply(TGLSLShader& sh);
    void ShNewStrokeRenderSApply(TGLSLShader& sh);
    void ShCompNewStrokeApply(TGLSLShader& sh);
    void ShThumbMoistureApply(TGLSLShader& sh);
    void ShTexVisApplyEx(TGLSLShader& sh);
    void ShTexVisUnApply(TGLSLShader& sh);
    void ShTuftVisApply(TGLSLShader& sh);
    void ShTuftSimpleApply(TGLSLShader& sh);
    void ShTuftShadowApply(TGLSLShader& sh);
    void ShTuftLoadingColorApply(TGLSLShader& sh);
    void ShTuftLoadingWaterApply(TGLSLShader& sh);
    void ShEyedropperSampleApply(TGLSLShader& sh);
    void ShDryMaskFillApply(TGLSLShader& sh);
    void ShOpLightBoxApply(TGLSLShader& sh);

    // The layer's distance field (TSDFGenerator); nullptr beyond the layers.
    TGLTexture* LayerSDFMap(int index);
    TSDFGenerator& SDFGenerator() { return FSDFGenerator; }

private:
    TSDFGenerator FSDFGenerator;
    void ShPaintVisApplyCommon(TGLSLShader& sh, bool simplified);
    void ShPaintVisSCommon(TGLSLShader& sh);
    void ActiveLayerCacheSet(TGLSLShader& sh, bool withSettled);
    void CompositeCommon(TGLSLShader& sh, bool withOverlays, bool isExport);
    void ApplyPaperMapping(TGLSLShader& sh);
    void ApplyDryTouch(TGLSLShader& sh, bool remapToggleEnable, bool wetTrim);
    void ApplyBoundary(TGLSLShader& sh, bool simplified, bool withBoundary, bool stopEarly, bool suminagashi = false);
    void ApplyStreak(TGLSLShader& sh, bool inactiveLayer, bool stopEarly);
    void ApplyGranulation(TGLSLShader& sh);
    void ApplySettledPaintRender(TGLSLShader& sh, bool withWetDryTransit);
    void ApplyDryPaintSource(TGLSLShader& sh, int layerIndex, bool skipVisibility);
    void ApplyLayerBlend(TGLSLShader& sh, bool withAlpha);
    void ApplyUnderlay(TGLSLShader& sh, bool snapped, TGLTexture* stackTexture, bool topStack);
    void ApplyOverlay(TGLSLShader& sh);
    void ApplyBackgroundPicture(TGLSLShader& sh);
    void ApplyFloatingInk(TGLSLShader& sh);
    void ApplyLayerStack(TGLSLShader& sh, const TDisplayViewCache& cache);
    void ApplyThumbnailFlags(TGLSLShader& sh, int layerIndex);
    void ApplyBaseColorDisplay(TGLSLShader& sh, bool transparent);
    void ApplyBaseColorFinal(TGLSLShader& sh, bool isExport, bool transparent);
    void ApplyPaperTint(TGLSLShader& sh, bool withTexture);
    void ApplyGrayMode(TGLSLShader& sh, int flag);
    void ApplyViewSize(TGLSLShader& sh, bool always = false);
    void Bind(TGLSLShader& sh, std::string_view name, TGLTexture* texture);
    // An inactive layer's copy for binding; none while ReadingLayerCase and the copies are pending.
    TGLTexture* LayerCopy(TCustomPaintLayer& layer, std::string_view name);
    glm::vec2 PaintVisibility() const;
    int ArtworkAlphaMode() const { return FPaper.ArtworkInfo.ArtworkAlphaMode; }
    TGLTexture& Blank() { return FSim.InputTexture("Blank"); }

    TModPaintSim& FSim;
    TPaper& FPaper;
    TSettingsModel& FSettings;
    TGLTexture* FTexVisMaterial = nullptr;
    TGLMagFilter FSaveMagFilter = TGLMagFilter::maLinear;
    TGLTexture FSpecialValueMap;   // SpecialValueColours, made on first use
    TGLPaperQuad FInspectionQuad;
};

} // namespace quillora
