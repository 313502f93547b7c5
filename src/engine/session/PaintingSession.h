#pragma once
// TPaintingSession: the painting put together. It owns and connects the settings model with its
// preset sets, the engine switches, the simulation module, the paper with its layers, the
// display programs and the artwork renderer, the support objects (stroke begin and end, undo,
// dryer, tilt), the stroke host, the brush head and the brush's link to the simulation. Making
// one is the main window's creation of the simulation objects; the headless player, the render
// tool, the benchmarks and the GL tests paint through it the same way.
//
// One frame is SetBrushPose (the pen's pose) and Step (brush physics, mesh upload, one
// simulation step). Commands change the painting as the panels would; those that can name
// something that does not exist return false and change nothing.
//
// Needs a current GL context for its whole life (construction included); GL thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace quillora {

class TArtworkRenderer;
class IBrushPaper;
class TBrushHead;
class TBrushMesh;
class TBrushRuleBinding;
class TBrushSimLink;
class TCurrentArtworkFile;
class TEngineHost;
class TEngineSettings;
class TLayerManager;
class TModPaintSim;
class TPaintDisplay;
class TPaper;
class TPaperDryer;
class TPresetManagers;
class TSettingsModel;
class TSimStrokeHost;
class TSimSupport;
class TUndoManager;
struct TCropExpandOp;
struct TSpineConfig;
struct TPaintSimDimensons;

inline constexpr int FactoryPaperSheetCount = 3;

struct TPaintingSessionOptions {
    int Width = 768, Height = 512;   // artwork size in pixels (the paint map)
    int LBMRatio = 1;                // paint-map texels per water cell along each axis, 1..4
    int DryMaskRatio = 2;            // dry-mask texels per paint-map texel along each axis, 1..4
    int PaperSheet = 1;              // factory paper sheet, 1..FactoryPaperSheetCount
    bool FactoryPaper = true;        // false: the flat blank paper even where the data folder is found
    int ArtworkAlphaMode = 1;        // 1 premultiplied paint (the simulation's own), 0 alpha from RGB
    // The window side the engine asks (notifications, GPU pauses, undo-stack changes); the
    // headless host when null. Must outlive the session.
    TEngineHost* Host = nullptr;
    // The settings model the painting works with, kept (and restored from the settings files)
    // by the program; it must outlive the session and hold no observer of an older one. The
    // session keeps a model of its own when null.
    TSettingsModel* Settings = nullptr;
    // Optional: runs before the simulation is initialised: settings and engine switches changed here are
    // the ones its programs and maps are made with.
    std::function<void(TModPaintSim&)> BeforeInit;
    // The paper every brush of the session reads; the painting's own when null. Must outlive the
    // session.
    const IBrushPaper* BrushPaper = nullptr;
};

// One simulation map as read back: RGBA floats, texture row 0 first.
struct TMapDump {
    std::string Name;
    int Width = 0, Height = 0;
    std::vector<float> Texels;
    bool operator==(const TMapDump&) const = default;
};

// The brush as the pen holds it: the tip's place (x, height over the paper, z; scene units),
// its angles in degrees and the pressure 0..1.
struct TBrushPose {
    glm::vec3 Pos{0.0f};
    float Pitch = 0, Turn = 0, Roll = 0;
    float Pressure = 0;
};

class TPaintingSession {
public:
    // Builds every part (factory paper when asked and the data folder is found), the paper with
    // three layers, and a five-tuft brush with the panels' defaults hanging at rest above the
    // paper's centre. Throws EQuilloraError for a size no texture can be made for, and for a
    // paper sheet other than the first that cannot be loaded. Allocates every map.
    explicit TPaintingSession(const TPaintingSessionOptions& options = {});
    ~TPaintingSession();
    TPaintingSession(const TPaintingSession&) = delete;
    TPaintingSession& operator=(const TPaintingSession&) = delete;

    // ---- the parts
    TSettingsModel& Settings();
    const TSettingsModel& Settings() const;
    TPresetManagers& Presets();
    // The brush rules bound to the settings model: the only binding, which the brush panel
    // shares rather than making its own.
    TBrushRuleBinding& BrushRules();
    TEngineSettings& Engine();
    TModPaintSim& Sim();
    TPaper& Paper();
    TCurrentArtworkFile& ArtworkFile();
    TLayerManager& Layers();
    TPaintDisplay& Display();
    TArtworkRenderer& Renderer();
    TSimSupport& Support();
    TUndoManager& Undo();
    TPaperDryer& Dryer();
    TSimStrokeHost& StrokeHost();
    TBrushHead& Head();
    const TBrushHead& Head() const;
    TBrushSimLink& Link();
    const TBrushMesh& MainMesh() const;
    const TBrushMesh& LinkMesh() const;

    // ---- frames
    // The pen's pose for the next frames. With deforms false the brush moves there without its
    // physics (a jump after a cut); the next Step then leaves it as it is.
    void SetBrushPose(const TBrushPose& pose, bool deforms);
    const TBrushPose& BrushPose() const;
    // One frame of the window's 60 Hz frame step: the brush follows its pose, its meshes reach
    // the simulation, the paint moves one step. While the view pans (Sim().Env.UserPanning) it
    // only makes layer 0's distance field again.
    void Step();
    // How much of the pointer's time the next Step's brush move took, in nominal steps of
    // FrameSec (0: no new pointer sample); the brush's speed is read against it. Steps without
    // it (recordings, headless work) read one step each.
    void SetPointerStepSpan(float span);
    // Whether a step now would change nothing on the paper: no stroke and no pressure, no drop
    // flying or emitted, no drying, nothing waiting in the stepper, and no wet texel (the
    // simulation's active region known and empty). Reads no map back.
    bool Quiet();
    // A frame in which nothing happens, without a simulation pass: the timers that follow the
    // frames move on as a step would move them. Only when Quiet().
    void PassQuietFrame();
    // Steps count frames with the brush lifted.
    void Settle(int count);
    // Steps with the brush lifted until the paper holds no more water than DryWaterLimit, at
    // most maxSteps; returns the steps taken (maxSteps when it never dried).
    int SettleUntilDry(int maxSteps);
    // Total water of the active layer (Dist0Map summed over the lattice).
    double TotalWater();
    // Frames stepped since construction.
    int StepCount() const;
    static constexpr double FrameSec = 1.0 / 60.0;
    // Below this much water in total (Dist0Map units summed) the paper counts as dry.
    static constexpr double DryWaterLimit = 1e-3;
    // A recording is playing (the dryer's timer then follows the frames).
    void SetPlayingRecording(bool playing);
    // The brush's height over the paper becomes its up height, at which its lowest point hangs
    // its least separation above the paper, and the brush takes that pose at once (its physics
    // included) unless its main tuft follows a brush pen's ellipse directly. A brush
    // straightened with its height adjusted asks for this through the head's hook.
    void AdjustBrushHeightAboveSurface();

    // ---- pictures
    // The artwork as the exported picture shows it, written through a temporary file renamed
    // over fileName. Throws EQuilloraError naming the file.
    void RenderToPNG(const std::string& fileName);
    // The active layer's simulation maps (water, wet mask, paint, dry maps, supplement), read back.
    std::vector<TMapDump> ReadMaps();

    // ---- strokes and commands, as the pen and the panels cause them
    void StrokeDown();
    // A painter's stroke starts where the pose stands: the brush is put there lifted, as over
    // the pressed point before it touches, without sweeping the way from where it was (the next
    // Step moves it without deforming it), and the stroke goes down. The window's press and
    // every playback of a recorded stroke start so, so a stroke plays as it was painted
    // whatever the brush did before it.
    void StartStroke();
    void StrokeUp();
    // No stroke running and no undo step open.
    bool CanUndoRedoNow() const;
    void SetBrushSize(int size);
    void SetBrushStiffness(float stiffness);
    void SetMasterWetness(float wetness, bool applyToEasyLevel);
    // Control 0..2 of the eraser.
    bool SetEraserControl(int control);
    // The brush panel's sprayer button: in sprayer mode the brush hovers and sprays ink drops
    // while the pen presses.
    void SetSprayerMode(bool on);
    // One stop of the loading gradient takes the colour (channels 0..255, clamped); the last
    // stop re-applies the adjustments ('l').
    bool SetLoadingStopColor(int stop, int r, int g, int b);
    // An adjustment of the loading: 0 lightness, 1 saturation, 2 hue, 3 shift ('a').
    bool AdjustLoading(int type, float value);
    // 0 the deposition blend, 1 the deposit on saturated paper ('d').
    bool SetDepositionParam(int type, float value);
    bool SwapLayers(int index0, int index1);
    // Needs three layers.
    bool CycleLayers(bool forward);
    bool MoveLayer(int srcIndex, int dstIndex);
    void TranslatePaper(float dx, float dy);
    // Wet and settled paint of the active layer go.
    void ClearPaper();
    // -2 dry completely, -1 dry gradually, 1 re-wet the painted area, 2 wet the whole paper.
    bool Moisten(int code);
    // The paper texture's shift across and down the paper (each 0..1, the recorded 'x'); values
    // that are not finite change nothing and give false.
    bool SetPaperTextureShift(float dx, float dy);
    // The wet paint's streak and dither factors the display uses: made from the paper panel's
    // streak rows (recomputed whenever one changes), the artwork's streak format and the paper's
    // width (recomputed on every size change and format change).
    glm::vec2 StreakFactors() const;
    // The artwork's format puts the second set of streak sliders in force (new artworks, and
    // files newer than version 30).
    bool StreakNewFormat() const;
    void UpdateStreakFactors();
    // After the artwork's format or the paper's size changed (the factors are then recomputed).
    // One observer.
    void SetStreakFormatObserver(std::function<void()> observer);
    // After an opened artwork's own paper values reached the settings (the paper panel shows
    // its preset and tint then). Optional observer.
    std::function<void()> OnArtworkPaperApplied;
    // After the paper took a new size (the maps, the layers' copies and the distance fields
    // follow it first): the window refits its view and redraws. A crop or expand keeps the
    // content (op.ResizeFlag, margins op.Delta); any other new size starts empty.
    std::function<void(const TPaintSimDimensons& dims, const TCropExpandOp& op)> OnPaperSizeChanged;

    // Notes about presets applied in part (also what could not be applied and why).
    std::function<void(const std::string&)> OnNote;

    // ---- timing of a frame's parts
    // Observer (benchmarks): Step calls it once the brush's share
    // (physics, mesh upload) is issued and once the simulation's is.
    enum class TStepPhase { spBrushDone, spSimDone };
    std::function<void(TStepPhase)> OnStepPhase;

    // ---- recording: each stroke start hands over the shape the brush starts it with (the
    // spine of its first tuft), so a recording plays its strokes with the brush as it was.
    std::function<void(const TSpineConfig&)> OnRecordSkeleton;

    // ---- fresh brush
    // A new brush in place of the current one, made as construction makes it (the panels'
    // settings of the model, the stroke host) and hanging at rest above the paper's centre, so
    // tests can paint with fresh brushes on one paper. No stroke may be running; references to
    // the old head (a brush panel's) are left dangling, so the window does not call it.
    TBrushHead& ResetBrush();

private:
    void MakeBrush();
    // The paper's new size reaches the maps and the layers; throws, with the paper's size put
    // back, when the maps cannot be made at it.
    void ApplyPaperSize(const TPaintSimDimensons& dims, const TCropExpandOp& op);
    void HangBrushAtRest();

    struct TImpl;
    std::unique_ptr<TImpl> F;
};

} // namespace quillora
