#pragma once
// Display options of the canvas: quick-stroke mode (the stroke being painted is composed over a
// cached picture of the canvas, the wet paint optionally kept flowing in steps), the anti-aliased
// display snap-down (a smoothed display once the canvas rested at a low zoom) and the texture
// inspector's layout of texture planes. What these change elsewhere comes through the hooks.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

namespace quillora {

class TGLBitmapFont;
class TGLTexture;
class THUDQuadRenderer;

class TQuickStrokeMode {
public:
    bool Active = false;  // a quick stroke is in progress
    bool Enabled() const { return FEnabled; }
    // A stroke starts in the mode (the caller checks that the brush neither pushes nor adjusts
    // pigment): the stroke's own paint map keeps only what is still wet, and the canvas shows
    // the stroke alone over a frozen picture of itself; an erasing stroke keeps the full
    // display, recomposed at every refresh.
    void Begin(bool eraserOn);
    // The stroke ended (also one that began before the mode was switched on): the full display
    // comes back, after one step that settles the stroke and a new distance field of layer 0;
    // the flow flag is cleared (the economy steps last as long as a quick stroke).
    void End();
    // Stores; the screen cache's extra buffer and the settle window's fast mode follow it; once
    // switched on with the window initialised, the programs are preloaded.
    void SetEnabled(bool v);
    void SetScissor(bool v)
    {
        if (OnScissor) OnScissor(v);
    }
    bool ContinuousFlow = false;
    // Switched off, the steps are economy steps again until it is switched on.
    void SetContinuousFlow(bool v)
    {
        ContinuousFlow = v;
        if (!v && SetStepperFlowFlag) SetStepperFlowFlag(false);
    }
    int FrameCount = 0;
    int ToggleCount = 0;
    float Ratio = 1.0f;
    bool RefreshRequested = false;
    // Every frame with the brush speed and whether the stroke is wet.
    void ContinuousFlowStep(float brushSpeed, bool wetStroke);
    // After the simulation step: the screen cache renders at once when a refresh was asked.
    void RefreshStep();

    std::function<void(bool)> OnExtraBufferEnabled;  // the screen view cache's extra buffer
    std::function<void(bool)> OnSettleFastMode;      // the settle-paint window's fast mode
    std::function<bool()> WindowInitialized;
    std::function<void()> OnPreloadShaders;
    std::function<void(bool)> OnScissor;             // the new-stroke hooks and background sprite
    std::function<void(bool)> SetStepperFlowFlag;    // the simulation stepper's flow flag
    std::function<void()> RenderScreenCacheNow;
    // What a quick stroke changes: the simulation's stroke paint map (cleared but for its wet
    // texels), the canvas's display (the new-stroke layer instead of the normal composite), the
    // screen cache's new-stroke mode (with whether the stroke erases) and the simulation's
    // quick-stroke steps, one simulation step with no time passing, a layer's distance field and
    // the screen cache's full refresh.
    std::function<void()> ClearSupPaintLeavingWetBits;
    std::function<void(bool)> ShowNewStrokeRender;
    std::function<void(bool on, bool eraser)> SetNewStrokeMode;
    std::function<void()> StepSimulation;
    std::function<void(int layer)> RegenerateLayerSDF;
    std::function<void()> RenderScreenCacheFull;
    std::function<void(const std::string&)> DebugMsg;

private:
    bool FEnabled = false;
};

class TAADisplaySnapDown {
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool IsSnapped() const { return FSnappedForAADisplay != 0; }
    int State() const { return FSnappedForAADisplay; }
    // The one-second timer's call: snaps when the display is not paused for a dialog, no input
    // came for a while, the option is on and the scene scale is below 10.
    void TimerTick(bool pausedForDialog, bool noInputForAWhile, float sceneScale);
    void Snap();
    // The frame step's wake-up: a snapped idle display stays snapped, with activity noted.
    void WakeUp()
    {
        if (FSnappedForAADisplay == 2) FSnappedForAADisplay = 3;
    }
    // A stroke-starting press, or the option switched off.
    void UnSnap();
    std::function<bool()> UnderlayLoaded;
    std::function<void()> SetUnderlayPictureAlpha1;
    std::function<std::pair<int, int>()> UnderlayTargetSize;
    std::function<void()> UpdateAllCache;
    std::function<void(const std::string&)> DebugMsg;
    std::function<void(const std::string&, int colour)> ConsoleMsg;

private:
    bool FEnabled = false;
    unsigned char FSnappedForAADisplay = 0;
};

// The texture inspector: texture planes laid out in rows of plane widths and heights.
enum class TPingPongDisplayMode { pdAutoSwitchToPing, pdRawPing, pdRawPong };

struct TTextureVisTexture {
    std::string Name;
    int Width = 0, Height = 0;
    TGLTexture* Texture = nullptr;  // what the plane shows
};

struct TTextureVisPlane {
    std::string TexName;   // prefix + material name + " (" + size + ")"
    std::string LibName;
    float X = 0, Y = 0;    // in plane widths right and plane heights down from the origin
    float Width = 0, Height = 0;
    bool VisShader = false;
    TGLTexture* Texture = nullptr;
};

// One row of a rebuild: a library's textures from a start column and row.
struct TTextureVisSource {
    std::string LibName;
    std::vector<TTextureVisTexture> Textures;
    float Column = 0, Row = 0;
    bool AfterPrevious = false;  // starts where the row before it ended (same column)
    bool Reverse = false;        // last material first
    bool Horizontal = false;
    bool VisShader = true;
    std::string Prefix;
};

class TTextureVis {
public:
    TPingPongDisplayMode DisplayTarget = TPingPongDisplayMode::pdAutoSwitchToPing;
    bool LHorizontal = false;
    bool CacheUseVisShader = false;
    // One row of a library: count < 0 lays its materials out last first; columns count
    // leftwards in a vertical row.
    static std::vector<TTextureVisPlane> LayoutRow(const std::string& libName, const std::vector<TTextureVisTexture>& textures,
                                                   float column, float row, int count, const std::string& prefix,
                                                   bool horizontal, bool visShader, float templateW, float templateH);

    // The template plane every plane is copied from: 2 x 2 scene units.
    static constexpr float TemplateSide = 2.0f;
    // Rebuilds the texture planes from rows (unless only the undo planes are asked for and the
    // cache option is as at the last full rebuild), then always the undo and redo planes.
    // True when the texture planes were rebuilt.
    bool ReCreateDebugPlanes(const std::vector<TTextureVisSource>& rows, const std::vector<TTextureVisSource>& undoRows,
                             bool recreateUndoBufferOnly);
    void ClearDebugPlanes(std::vector<TTextureVisPlane>& planes);
    // The undo and redo planes dropped: the slots they showed may be gone.
    void ClearUndoPlanes() { ClearDebugPlanes(FUndoPlanes); }
    const std::vector<TTextureVisPlane>& Planes() const { return FPlanes; }
    const std::vector<TTextureVisPlane>& UndoPlanes() const { return FUndoPlanes; }
    // Shown while a rebuild runs (hidden again also when it fails).
    bool TemplateVisible() const { return FTemplateVisible; }
    // Draws every plane as a picture of its texture with its two names under it: plane (0, 0)'s
    // slot has its top left at originPx, a slot is slotPx wide and high (pixels of the bound
    // view, viewProjection from THUDQuadRenderer::PixelProjection).
    // The channel's label goes at labelPx. Planes that ask for the inspection program are drawn
    // through DrawWithVisProgram when it is set.
    void Render(THUDQuadRenderer& quads, TGLBitmapFont* font, glm::vec2 originPx, float slotPx,
                const glm::mat4& viewProjection, glm::vec2 labelPx = {8, 8}) const;
    // Draws the texture with the inspection program over corner0 - corner1 (clip space; corner0
    // shows texel row 0, column 0).
    std::function<void(TGLTexture&, glm::vec2 corner0, glm::vec2 corner1)> DrawWithVisProgram;
    // The channel the inspection program shows: 0 the colour channels, 1 red, 2 green, 3 blue,
    // 4 alpha.
    int Channel = 0;
    static std::string ChannelLabel(int channel);
    static glm::vec4 ChannelColour(int channel);

private:
    static void AddRows(const std::vector<TTextureVisSource>& rows, std::vector<TTextureVisPlane>& out);
    std::vector<TTextureVisPlane> FPlanes, FUndoPlanes;
    bool FLastCacheUseShowAlphaShader = false;
    bool FBuiltOnce = false;
    bool FTemplateVisible = false;
};

} // namespace quillora
