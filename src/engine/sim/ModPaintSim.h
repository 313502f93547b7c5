#pragma once
// TModPaintSim: the GPU paint simulation. Owns the texture sets of the active layer (five
// ping-pong sets and the single maps), the shader components with their parameter handlers, the
// private scene (orthographic sim camera, full-paper quad, brush meshes) and the render-to-texture
// passes whose chain is one simulation step (TSimStepper).
//
// Grids (TSimGrid): P = paint map, L = P / LBMRatio (water lattice), D = P x DryMaskRatio (dry
// mask), F = 4 x P (flow mask). A pass writes targets of one grid at a time: GL draws a framebuffer with
// targets of different sizes only over their common area, so a pass whose maps live on two grids
// renders once per grid (both parts read the same inputs, so the result equals one pass over both).
//
// Scissored passes. A pass limited to a rectangle renders into the write copies inside it and
// copies that rectangle back into the read copies instead of flipping: the rest of a write copy
// may hold a state several steps old, and flipping would bring it back. The water and colour
// passes, limited to the active region every step, flip instead: the module keeps where the
// two copies of each map may differ and copies that over first whenever it reaches beyond the
// region, so the rest of the write copy is current when it becomes the read copy.
//
// Flips. A pass that writes every map of a set swaps the set; one that writes some of its maps
// swaps those alone, so the current state of a map is always its set's Read(i) (never RawPing()).
//
// Programs. A pass's program writes its output groups in order; the pass tells it which with the
// int "uOut": 0 = all groups from location 0 (they fit one framebuffer), k = group k alone from
// location 0. Full-paper programs get vTex (and gl_FragCoord on the target's own grid), brush
// programs vPaper, the paper coordinate of the fragment.
//
// Passes. Each pass is one row of the pass table (RenderPasses.cpp): its renderer, the plan that
// picks its program and the maps it writes when it fires, and its programs with the handlers that
// bind their uniforms. The stepper fires passes through ISimPassHost and is seen through ISimStep.
//
// Everything here needs the GL context current and runs on the GL thread.

#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/sim/DryMarkRegion.h"
#include "engine/sim/PaintSimDimensions.h"
#include "engine/gpu/ShaderCatalogue.h"
#include "engine/sim/SimBrushInput.h"
#include "engine/sim/SimStepInterfaces.h"
#include "engine/gpu/TextureOp.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLScene.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "engine/gpu/UniformGroups.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

class TSimStepper;
class TModPaintSim;
class TPigmentBlender;

// One rendered pass (or part of a split pass), for tests and diagnostics.
struct TPassTraceEntry {
    std::string Pass;                   // renderer name; a part of a split pass adds "#1", "#2"
    std::string Program;                // "paper program" or "paper program/tuft program"
    std::vector<std::string> Inputs;    // "tD0=MLLBM.Dist0Map": sampler = texture label
    std::vector<std::string> Targets;   // texture labels in colour-target order
    std::vector<std::string> Flips;     // maps whose roles exchanged after the pass
    std::vector<std::string> CopiedBack;  // maps whose scissored result was copied into the read copy
    TMyRect Region;                     // texels drawn, on the targets' grid
    std::vector<TMyRect> Rects;         // the rectangles drawn, when more than one (inside Region)
};
using TPassTrace = std::vector<TPassTraceEntry>;

// A map a pass writes: a texture of a ping-pong set, or a single texture (with an optional
// scratch partner when the pass also reads it).
struct TSimTarget {
    std::string Name;
    TSimGrid Grid = TSimGrid::sgPaint;
    TGLMatLibPingPong* Set = nullptr;
    int Index = -1;
    TGLTexture* Single = nullptr;
    TGLTexture* Scratch = nullptr;
    TGLTexture& ReadTex() const { return Set ? Set->Read(Index) : *Single; }
    TGLTexture& WriteTex() const { return Set ? Set->Write(Index) : (Scratch ? *Scratch : *Single); }
};

// Scissor rule of a pass: none, the brush's deposit rectangle, the stepper's flow box, or the
// brush's stroke rectangle.
enum class TPassScissor : std::uint8_t { psNone, psDeposit, psFlow, psStroke };

// What one render of a pass does, decided by the pass's plan when it fires.
struct TSimPassPlan {
    TGLSLShader* PaperProgram = nullptr;  // over the full-paper quad; nullptr: no quad
    TGLSLShader* TuftProgram = nullptr;   // over the brush meshes; nullptr: no brush
    // Output groups: each on one grid with at most three targets, in the program's output order.
    std::vector<std::vector<TSimTarget>> Groups;
    TPassScissor Scissor = TPassScissor::psNone;
    int DepositMarginTexelsP = 0;  // deposit-scissor margin in paint-map texels
    bool DrawsParticles = false;   // the landed ink drops are drawn after the brush meshes
    // A spraying brush hovers and only its landed drops deposit: the deposit scissor is their
    // rectangle (Brush.ParticleRect), empty when none landed.
    bool ScissorToParticles = false;
    // A group drawn as a part of its own may have a program of its own (by group index; null or
    // missing: the paper program), which computes that group alone.
    std::vector<TGLSLShader*> GroupPrograms;
    // A flow pass whose results the next one reads around each texel it draws draws this many
    // texels more around the region.
    int FlowMarginTexelsP = 0;
    // A colour pass (0 or more) draws only where pigment may be, this many texels more around it
    // (the region's rectangles, ISimStep::PigmentRects); -1: wherever the flow region is.
    int PigmentMarginTexelsP = -1;
};


// Lattice margins of a crop or expand by paint-map margins: the lattice keeps its place on the
// paper and ends at the size the new paper rounds to.
TMargin4i LatticeMargins(const TMargin4i& paintMargins, int lbmRatio, TDim2D oldLattice, TDim2D newLattice);

// Push direction of the footprint programs: (pusher flag, h.x, -h.y) from the motion vector.
glm::vec3 PushDirection(const glm::vec3& motionVector, float pressure, bool pusherMode);
// Deposit acceleration "uAcc" of the dry-mask programs.
float DepositAcceleration(const TSettingsModel& m, float masterWetness, float pressure, float motionAlpha,
                          float nonIdleFPS);
// Wet-area lock state: 0 off, 1 with Ctrl held, 2 without.
float WetAreaLockState(int wetAreaLock, bool ctrlPressed);

// Mapping of the paper texture onto the lattice: scale grows with the lattice height so the
// texture keeps its size on the paper whatever the resolution.
struct TPaperTexMapping {
    float MappingScale = 0.0f, StreakScaleHundredth = 0.0f, TextureScale = 1.0f, StreakScale = 1.0f,
          AspectRatio = 1.0f;
    glm::vec4 Uniform{0.0f};   // (scale, scale x aspect, streak scale / 100, 0)
    int LatticeHeight = 512;
    void Recompute(int latticeHeight);
    void SetTextureScale(float v) { TextureScale = v; Recompute(LatticeHeight); }
    void SetStreakScale(float v) { StreakScale = v; StreakScaleHundredth = v / 100.0f; Recompute(LatticeHeight); }
    // A newly loaded paper texture of that width / height.
    void ApplyLoadedTexture(float aspectRatio) { AspectRatio = aspectRatio; Recompute(LatticeHeight); }
};

// Values of the flow-mask, apart and distance-field generators, the image importer, the effects
// panel and the brush handle that their programs' handlers bind; their owners keep them current.
struct TSimEffectInputs {
    glm::vec2 FlowMaskVelMul{0.0f};          // the flow-mask generator's VelMul0, VelMul1
    glm::vec4 FlowMask2Params{0.0f};         // Thres, PadFlag, Extra0, Extra1
    float FlowPatternUNormalized = 0.0f;
    int ApartPass = 0, ApartPass4Flag = 0;   // the apart generator's pass and its pass-4 flag
    glm::mat4 ImportPlaneMatrix{1.0f};
    TGLTexture* ImportImage = nullptr;
    std::array<TGLTexture*, 3> ImportSources{};  // settled paint, dry mask, attributes; nullptr: the pings
    float ImportMode = 0.0f, ImportStage = 0.0f;
    glm::vec3 LayerBlend{0.0f};              // the artwork's layer blend (overall, gouache, transparency)
    float DisplayWetness = 0.0f;             // the paint load's display wetness
    bool MediumHandle = false, FerruleTopRendering = false, FerruleTopHookVisible = false;
    float WetnessIndicatorAlpha = 1.0f;
    glm::vec2 SFXImageAlphas{0.0f};          // control-map and colour-map image alphas
    int SFXSavedDisplayMode = 0;
    bool SFXHasControlMap = false, SFXHasColorMap = false;
};

// What the settle and lift programs bind, kept current by the paint settler and lifter.
struct TSettleLiftInputs {
    float SettleProportion = 0.0f;  // of the settle degree (SettleLiftProportion)
    float SettleDegree = 0.0f;
    bool Regional = false;          // the settler's effective regional mode
    bool SettledOnly = false;       // only the settled paint is updated (no wet paint moves)
    float LiftProportion = 0.0f;    // of the lift degree
    bool GlobalLift = false;        // the lift covers the whole paper
};

// Share a settle or lift degree d stands for, in single precision: 2 d below 0.5, else
// 1 + 2 (d - 0.5) x 9.01 (0.25 -> 0.5, 0.5 -> 1, 1 -> 10.01).
float SettleLiftProportion(float degree);
// The settle remap of the settling and flattening programs: (bottom and top reduce multipliers,
// patch smooth-step edges 0 and 1).
glm::vec4 SettleRemap(const TSettingsModel& m);

// One row of the pass table: a renderer of the simulation, the plan it renders by (none: the
// pass renders through a texture operation of its own), whether it draws the brush meshes with
// depth, and the programs it may draw with, each with the handler that binds its inputs.
struct TSimPassProgram {
    std::string_view Component;  // shader component of the catalogue
    void (TModPaintSim::*Bind)(TGLSLShader&) = nullptr;
};
struct TSimPassRow {
    static constexpr std::size_t MaxPrograms = 6;
    TSimPass Pass;
    TGLFBORenderer TModPaintSim::*Renderer;
    TSimPassPlan (TModPaintSim::*Plan)() = nullptr;
    bool Depth = false;
    std::array<TSimPassProgram, MaxPrograms> Programs{};
};

class TModPaintSim : public ISimPassHost {
public:
    TModPaintSim(TSettingsModel& settings, TEngineSettings& engine);
    ~TModPaintSim();
    TModPaintSim(const TModPaintSim&) = delete;
    TModPaintSim& operator=(const TModPaintSim&) = delete;

    // Loads the start programs, sizes the maps to `dims` and clears them; the paper is the
    // factory paper's first sheet when factoryPaper is set and the data folder is found, the flat
    // blank paper otherwise. Needs the context.
    void Init(const TPaintSimDimensons& dims, bool factoryPaper = true);
    bool Initialized() const { return FInitialized; }

    // Sizes every map to the new dimensions. With cropExpand.ResizeFlag the maps keep their
    // content (cropped or expanded by the paint-map margins); otherwise they are made anew and,
    // with dimChanged, cleared. When the GPU cannot make the new textures the failure is
    // reported to the console, every map keeps its previous size and content, and the result
    // is false.
    bool InitTextures(const TPaintSimDimensons& dims, bool dimChanged, bool forceRecreateTexture,
                      const TCropExpandOp& cropExpand = {});
    // Paint-map size := (width, height) / DryMaskRatio of an image of that many dry-mask texels.
    bool SetPaperDim(int width, int height);
    const TPaintSimDimensons& Dimensons() const { return FDims; }
    TDim2D GridDim(TSimGrid grid) const override;
    TSimGridSizes GridSizes() const;

    // Programs: the start set at Init; the lite set on first need.
    void LoadShaders();
    void LoadShadersForLiteMode();
    // The lite modes' composite, in the variant of the current mode: the lite-plus mode's, which
    // composes in the artwork's layer blend, or the lite mode's plain glaze.
    TGLSLShader& LiteCompositeShader();
    TShaderSet& Shaders() { return FShaders; }
    TGLSLShader& Shader(std::string_view name) { return FShaders.Component(name); }
    TRenderPass& RenderPass() { return FRenderPass; }
    TTextureOp& TextureOp() { return FRenderPass.TextureOp(); }

    // Texture sets of the active layer.
    TGLMatLibPingPong& PaintMapSet() { return *FPaintMapSet; }
    TGLMatLibPingPong& LBMSet() { return *FLBMSet; }
    TGLMatLibPingPong& WetMaskSet() { return *FWetMaskSet; }
    TGLMatLibPingPong& DryPaintSet() { return *FDryPaintSet; }
    TGLMatLibPingPong& FlowMaskSet() { return *FFlowMaskSet; }
    // The flow-mask maps are four times the paper along each side in half floats, four of them
    // (ping and pong of two maps): 8 GiB at 4096 texels a side, for maps only the flow-mask
    // generator writes. Until it asks for them they are blank 1 x 1 maps, which every program
    // samples as zero, as it would blank maps of full size; a new paper size makes them blank
    // and small again. MakeFlowMaskMaps gives them their full size (cleared); false, reported
    // once per paper size, when the GPU refuses it, and the small blank maps stay.
    bool FlowMaskMapsMade() const { return FFlowMaskMade; }
    bool MakeFlowMaskMaps();
    // Back to the small blank maps (the content is cleared in any case).
    void ReleaseFlowMaskMaps();
    TGLMaterialLibrary& MLWetMask2() { return FMLWetMask2; }
    TGLMaterialLibrary& MLPaintMap2() { return FMLPaintMap2; }
    TGLMaterialLibrary& MLTempSDF() { return FMLTempSDF; }
    TGLMaterialLibrary& MLInput() { return FMLInput; }
    TGLMaterialLibrary& MLSFX() { return FMLSFX; }
    // Libraries handed to the view caches and the pigment blender, which size their textures.
    TGLMaterialLibrary& MLScreenCache() { return FMLScreenCache; }
    TGLMaterialLibrary& MLThumbnails() { return FMLThumbnails; }
    TGLMaterialLibrary& MLPickup() { return FMLPickup; }
    TGLTexture& SupPaintMap();
    TGLTexture& PaintMapBar();
    TGLTexture& SeepMap();
    TGLTexture& DryPaintMapFloat();
    TGLTexture& InputTexture(std::string_view name);
    // The flow mask's velocity picture of the mode list's entry (1: one swirl, otherwise two):
    // made on first use, since only the flow-mask generator and a debug view read it.
    TGLTexture& FlowVelocityMap(int mode);
    // Every map a step writes, read copy first: for tests and the undo of whole steps.
    std::vector<TGLTexture*> StepMaps();

    TGLTextureFormat PaintMapTexFormat() const { return FPaintMapTexFormat; }
    bool HighPrecisionTexture() const { return FHighPrecisionTexture; }
    // Switching re-makes the paint maps in the new format (their content is lost).
    void SetHighPrecisionTexture(bool on);
    glm::vec4 GetPaintMapClearColor() const;
    float DefaultApartValue() const { return FDefaultApartValue; }
    // Clears the active maps to their empty-paper values (both copies of every set).
    void ClearMaps();

    // Scene: the orthographic camera over the paper plane (paper in the x-z plane, y up) and the
    // brush meshes the deposition passes draw with their programs (meshes without a material).
    TGLCamera& SimCamera() { return FSimCamera; }
    glm::vec2 PaperSize() const override { return FPaperSize; }  // scene units; the longer side is 10
    float CameraSceneScale() const { return FCameraSceneScale; }
    // depthTested false: the mesh lays with depth test and writes off whatever "Depth Test" says
    // (the links between two footprints lie flat on the paper, under the tubes' surfaces).
    void AddBrushMesh(TGLSceneObject& mesh, bool depthTested = true)
    {
        FBrushMeshes.push_back(&mesh);
        FBrushMeshesDepthTested.push_back(depthTested);
    }
    void ClearBrushMeshes()
    {
        FBrushMeshes.clear();
        FBrushMeshesDepthTested.clear();
    }
    // The meshes the deposition passes draw, in drawing order.
    const std::vector<TGLSceneObject*>& BrushMeshes() const { return FBrushMeshes; }
    // Draws the landed ink drops of the sprayer and the dripper with the tuft program of a
    // pass that deposits them (already applied); none when empty.
    std::function<void(TGLSLShader& tuftProgram)> OnRenderParticles;
    // The colour of the ink drop being drawn ("Color" of ShSimpleColor).
    glm::vec4 ParticleColor{0.0f};
    void ShSimpleColorApply(TGLSLShader& sh);

    TSimBrushInput Brush;
    TSimEnvironment Env;
    TSimStepper& Stepper() { return *FStepper; }
    TSettingsModel& Settings() override { return FSettings; }
    TEngineSettings& Engine() { return FEngine; }
    bool FullMode() const override { return FEngine.FullMode(); }
    bool LiteMode() const override { return FEngine.LiteMode(); }
    const TSimBrushInput& BrushInput() const override { return Brush; }
    const TSimEnvironment& Environment() const override { return Env; }
    int LBMRatio() const override { return FDims.LBMRatio; }

    // Renderers of the step and of the paint operations.
    TGLFBORenderer FBOFootprintUpdate{"FBOFootprintUpdate"}, FBODryMaskUpdate{"FBODryMaskUpdate"},
        FBOWetMaskUpdate{"FBOWetMaskUpdate"}, FBOLBMUpdate{"FBOLBMUpdate"}, FBOColorUpdate{"FBOColorUpdate"},
        FBOAdvectPass1{"FBOAdvectPass1"}, FBOAdvectPass2{"FBOAdvectPass2"}, FBOSDFGen{"FBOSDFGen"},
        FBODampPaintExchange{"FBODampPaintExchange"}, FBOStamp2D{"FBOStamp2D"},
        FBOFlowMaskUpdate{"FBOFlowMaskUpdate"}, FBOConvertFormat{"FBOConvertFormat"};
    // Settling and lifting (the paint settler and lifter fire them; see TSettleLiftInputs).
    TGLFBORenderer FBOSettleToDM{"PaintSettler_FBORendererToDM"}, FBOSettleFr{"PaintSettler_FBORendererFr"},
        FBOLiftTo{"PaintSettler_FFBORendererLiftTo"}, FBOLiftFrDM{"PaintSettler_FFBORendererLiftFrDM"};
    TSettleLiftInputs SettleLift;
    // The settle step of the dry mask (ShPaintSettleFr2) into DryMaskMap; both copies end equal.
    void RunSettleDryMaskStep();
    // The dry-up of a regional settle (DryUp.fp), run by the step before the water pass: Env's
    // regional mode 1 flags the wet cells; in mode 2 the flags' level falls off by
    // Env.DryUpFallOff per step (not while stroking) and a stroke clears the flags where it lays
    // paint; mode 0 ends it. The water pass drains and stills the water of flagged wet cells.
    // Ends by itself once the level falls below 1/256, and with the water it acted on: a new
    // paper size, cleared maps, and (CancelDryUp) an undo, a redo or another active layer.
    void RunDryUp() override;
    void CancelDryUp() { FDryUpLevel = 0.0f; }
    // The level the flags have fallen off to (0: no dry-up runs).
    float DryUpLevel() const { return FDryUpLevel; }
    // One texture pass of `program` into the write copy of map `name` of `set` (readWrite: the
    // program may read that copy too); then the write copy is copied into the read copy
    // (copyBack) or the two exchange roles.
    void ProcessSetMap(TGLMatLibPingPong& set, std::string_view name, TGLSLShader& program, bool readWrite, bool copyBack);
    // The wet-paint blur of PaintMap and MaskMap (limited to the stroke rectangle while
    // BlurScissored is set).
    TGLFBORenderer FBOColorBlur{"FBOColorBlur"};
    bool BlurScissored = false;
    // Renders a pass of the step by its plan (split per grid, scissored, copied back or flipped).
    void Render(TGLFBORenderer& fbo);
    void RenderPass(TSimPass pass, bool scissored = false) override;
    // The plan the renderer would follow now (for tests; Render uses the same).
    TSimPassPlan PlanFor(TGLFBORenderer& fbo);
    // The pass table, one row per pass, and the programs texture operations draw with their
    // handlers (RenderPasses.cpp).
    static std::span<const TSimPassRow> PassRows();
    static std::span<const TSimPassProgram> OperationPrograms();
    TGLFBORenderer& Renderer(TSimPass pass);
    void SyncAdjusterMaps() override;
    std::uint64_t FlowMapsSerial() override;
    void IssueActiveProbe(TActiveProbe& probe, const TMyRect& box) override;

    // Module state the passes read.
    int FixMaskValues = 0;           // 1 repair shifted mask values, 2 repair mx/rho values
    bool RestoreWater = false;       // during the water pass after a layer swap
    bool RemoveLaidPureWater = false;
    bool UseFootprintBuffer() const override { return FEngine.UseFootprintBuffer(); }
    float UMax = 0.99f;              // "uMax" of the dry-mask programs
    bool Stamp2DEnabled = false;     // the 2-D stamp effector is on
    bool LinkMeshRendering = false;  // the brush's link mesh is being drawn
    bool FootprintColorResetRequest = true;  // raised at stroke start
    glm::vec4 FootprintColor() const { return FFootprintColor; }
    // The colour the next footprint bind starts from, without easing it.
    glm::vec4 PeekFootprintColor() const;
    // New-stroke wetness from which the deposition programs treat the brush as wet; below 0.04 it
    // is a dry brush, and the programs blend between the two.
    static constexpr float WetBrushWetness = 0.074f;
    // The brush is below the dry-brush wetness (neither erasing, adjusting nor spraying).
    bool BrushIsDry();
    // The stroke is wet enough that the dry-mask program's streak rule gives nothing for any
    // texel (a margin above WetBrushWetness, where that rule ends): its wet part alone may draw.
    bool StrokeTooWetForStreaks();
    // Whether passes draw with programs made for the state they run in, which compute the same
    // for it with less (a stroke too wet for streaks, a front that does not evaporate); off: the
    // general programs.
    bool UseStatePrograms = true;
    // The dry-mask program leaves the dry mask and the settled paint as they are: for a brush
    // at or above the dry-brush wetness (no streaks to lay) and for a spraying one (its drops
    // deposit through the footprint); the eraser's program always works. The pass then draws
    // nothing at all.
    bool DryMaskPassIsIdle();
    // The dry-mask pass only raises the coverage of dry-brush marks (a wet brush in the full
    // modes): it leaves out paper no mark is near (TDryMarkRegion); with the general programs
    // it draws anyway.
    bool WetBrushOnlyFillsMarks();
    // Runs `write`, a write of the dry mask's copies that lays no mark (the settle's clearing, a
    // copy from one copy to the other), keeping where the marks lie known across it.
    void WriteDryMaskKeepingMarks(const std::function<void()>& write);
    // A dry brush lays its pigment into the settled paint (DryPaintMap) in the dry-mask pass, as
    // long as the running stroke's undo step keeps the settled paint: a brush that runs dry in a
    // stroke begun wet lays no settled paint that undo could not take back.
    bool LaysDryBrushPaint() { return BrushIsDry() && StrokeUndoKeepsSettledPaint; }
    bool StrokeUndoKeepsSettledPaint = true;  // set by the stroke's undo step at stroke begin

    // Textures owned by the main window and the 2-D stamp (a blank one while unset).
    TGLTexture* StampHeightField = nullptr;
    TGLTexture* TuftColorMap = nullptr;  // "TuftVisRGBA"
    TGLTexture* TuftDryMap = nullptr;    // "DryMap"

    // Distance-field generator inputs of ShSDFGen.
    TGLTexture* SDFSourceMask = nullptr;
    glm::vec3 SDFSampleParams{0.0f};
    bool SDFSourceIsInactiveLayer = false;
    TGLTexture* SDFTarget = nullptr;

    // Observer (a test seam): runs after a pass drew into its write copies and before they take over; a
    // throw there is a fault of that pass.
    std::function<void(TGLFBORenderer&)> OnPassDrawn;

    // Records every pass rendered until set back to nullptr.
    void SetPassTrace(TPassTrace* trace) { FTrace = trace; }
    TPassTrace* PassTrace() const { return FTrace; }
    // Binds a sampler and records it in the trace.
    void BindSampler(TGLSLShader& sh, std::string_view name, TGLTexture& texture);

    // Parameter handlers (deposition, dry mask, water, wet mask, colour flow, distance field).
    void ShFootprintApply(TGLSLShader& sh);
    void ShFootprintEx2Apply(TGLSLShader& sh);
    void ShFootprintSApply(TGLSLShader& sh);
    void ShFootprintEraseApply(TGLSLShader& sh);
    void ShDryMaskApply(TGLSLShader& sh);
    void ShMaskEvolveApply(TGLSLShader& sh);
    void ShMaskEvolveSApply(TGLSLShader& sh);
    void ShLBMFlowApply(TGLSLShader& sh);
    void ShColorFlowApply(TGLSLShader& sh);
    void ShColorFlow1Apply(TGLSLShader& sh);
    void ShColorFlow2Apply(TGLSLShader& sh);
    void ShColorFlow2ExApply(TGLSLShader& sh);
    void ShColorBlurApply(TGLSLShader& sh);
    void ShSDFGenApply(TGLSLShader& sh);
    // Settling and lifting (SettleBinding.cpp).
    void ShPaintSettleToApply(TGLSLShader& sh);
    void ShPaintSettleFrApply(TGLSLShader& sh);
    void ShPaintSettleFr2Apply(TGLSLShader& sh);
    void ShPaintLiftToApply(TGLSLShader& sh);
    void ShPaintLiftFrApply(TGLSLShader& sh);

    // Paper and water-map maintenance (ModPaintSimPaper.cpp).
    // Loads sheet 1..3 of the factory paper, its disorder and the noise pictures from the data
    // folder, then prepares the paper; false (paper left as it was) when the folder has none.
    // Throws EPaperFileError for a damaged picture (nothing changed).
    bool LoadFactoryPaper(const std::string& dataFolder, int sheet = 1);
    // Records which pictures (PictureFileStamp) the height field and the disorder map now hold,
    // prepared; call it after PrepPaperTextureMap.
    void NotePaperPictures(std::string paperStamp, std::string disorderStamp);
    // Whether the height field and the disorder map hold these pictures, prepared, and nothing has
    // changed either texture since: loading them again would give the same textures.
    bool HoldsPaperPictures(const std::string& paperStamp, const std::string& disorderStamp);
    // Runs ShOpPaperTexture over "PaperHeightField" in place: r height (kept), g blocking,
    // b pinning, a grain along x; then its mipmaps. Idempotent.
    void PrepPaperTextureMap();
    // Clears the active layer's water, wet-mask, settled-paint and paint maps (both copies).
    void ResetSimTextureMap();
    // Keeps the stroke's unreleased pigment only where water remains.
    void ClearSupPaintMapLeavingWetBits();
    // passCount softening passes over AggreMap; 0 or less does nothing.
    void SmoothenAggreMap(int passCount);
    // The active dry mask's free channels (z, w) cleared, both copies.
    void ClearDryMaskZWChannels();
    // Dist1Map and Dist2Map from Dist0Map alone (ShUndoDist): after undo or a layer load.
    void RebuildDistributions();
    // The way the prepared paper's fibres run at each of its texels, made again whenever the
    // paper changed (the wet-front pass turns new hairs with it). Needs the context; never call
    // it while a pass draws.
    TGLTexture& FibreField();
    int PrepPaperTextureMode = 0;
    void ShOpPaperTextureApply(TGLSLShader& sh);
    void ShClearSupPaintApply(TGLSLShader& sh);
    void ShOpSoftenApply(TGLSLShader& sh);
    void ShUndoDistApply(TGLSLShader& sh);
    // Flow-mask, apart, Gaussian, handle-indicator, import, distance-field expansion,
    // effects-display, boundary-wall and disorder programs.
    void ShFlowMask1Apply(TGLSLShader& sh);
    void ShFlowMask2Apply(TGLSLShader& sh);
    void ShFlowPatternApply(TGLSLShader& sh);
    void ShGenApartApply(TGLSLShader& sh);
    void ShGenGaussianApply(TGLSLShader& sh);
    void ShHandleWaterVisApply(TGLSLShader& sh);
    void ShImportDryPaintApply(TGLSLShader& sh);
    void ShSDFExpandApply(TGLSLShader& sh);
    void ShSFXVisApply(TGLSLShader& sh);
    void ShBCMaskApply(TGLSLShader& sh);
    void ShOnImportDryMaskApply(TGLSLShader& sh);
    void ShOpDisorderMapApply(TGLSLShader& sh);
    // The wet mask regenerated from the dry-brush marks of the DryMaskMap ping (after a
    // dry-stroke map was loaded into it); both copies of MaskMap take it.
    void RegenerateWetMaskFromDryMask();
    TSimEffectInputs Effects;

    TPaperTexMapping PaperTexMapping;
    // After every size change, with whether the view should be reset (a new size, not a crop)
    // and whether the undo history no longer fits (anything but a crop).
    std::function<void(bool resetView, bool clearUndo)> OnAfterPaperDimChange;

    // Console sink of the module's reports (texture failures, size checks).
    std::function<void(const std::string&)> OnConsole;

    // ---- pigment tools, flattening, colour cleaning, damp-paint exchange ----
    // The brush's pickup of settled paint and its smudge stroke (made with the module, sized
    // 128 x 128 at Init).
    TPigmentBlender& PigmentBlender() { return *FPigmentBlender; }
    // The adjust vector of the stamp programs: x = 1 +- 3 p (r / 2 + 1 / 2) (+ darkens, -
    // lightens; p the pressure, r the rubber degree), y = the rubber lerp x the step's time
    // while the brush applies to the active paint, else 0.
    static glm::vec2 PigmentAdjustVector(bool darken, float pressure, float rubberDegree, float rubberLerp,
                                         double deltaTimeSec, bool applyToActivePaint);
    glm::vec2 PigmentAdjustVector();
    // The developer exchange between wet and damp paint. The damp paint map is no longer kept,
    // so the pass renders its first target (PaintMap) alone, exchanging with the paint itself:
    // the paint stays, its non-finite texels become empty.
    void RunDampPaintExchange() { RenderPass(TSimPass::spDampPaintExchange); }
    void ShPigmentAdjustApply(TGLSLShader& sh);
    void ShPigmentBlendApply(TGLSLShader& sh);
    void ShSmudgeApply(TGLSLShader& sh);
    void ShPickupApply(TGLSLShader& sh);
    void ShPaintSettleFlattenApply(TGLSLShader& sh);
    void ShColorCleanApply(TGLSLShader& sh);
    void ShDampPaintExchangeApply(TGLSLShader& sh);

private:
    void CreateLibraries();
    void WirePasses();
    bool ResizeMaps(const TPaintSimDimensons& dims);
    void CropExpandMaps(const TPaintSimDimensons& dims, const TCropExpandOp& op);
    void UpdateScene();
    void Report(const std::string& text);

    // Pass machinery: the phases of Render.
    struct TPassPart {
        std::vector<TSimTarget> Targets;
        int Out = 0;  // "uOut"
        TMyRect Region;
        std::vector<TMyRect> Rects;  // what is drawn: rectangles inside Region that do not overlap
        bool Scissored = false;
        std::size_t TraceIndex = 0;
    };
    std::vector<TPassPart> SplitPerGrid(const TSimPassPlan& plan);
    void PrepareWriteCopies(const TSimPassPlan& plan, const std::vector<TPassPart>& parts);
    void DrawParts(TGLFBORenderer& fbo, const TSimPassPlan& plan, std::vector<TPassPart>& parts);
    void FlipOrCopyBack(const TSimPassPlan& plan, const std::vector<TPassPart>& parts);
    ISimStep& Step();
    const TSimPassRow* RowOf(TGLFBORenderer& fbo);
    void BeginPassRender(TGLFBORenderer& r);
    TMyRect ScissorRect(const TSimPassPlan& plan, TSimGrid grid);
    void DrawPass();
    void ApplyPassUniforms(TGLSLShader& sh);
    TSimTarget SetTarget(TGLMatLibPingPong& set, std::string_view name, TSimGrid grid);
    TSimTarget SingleTarget(TGLTexture& tex, std::string_view name, TSimGrid grid, TGLTexture* scratch = nullptr);
    TSimPassPlan FootprintPlan();
    TSimPassPlan DryMaskPlan();
    TSimPassPlan WetMaskPlan();
    TSimPassPlan LBMPlan();
    TSimPassPlan ColorUpdatePlan();
    TSimPassPlan AdvectPass1Plan();
    TSimPassPlan AdvectPass2Plan();
    TSimPassPlan SDFGenPlan();
    TSimPassPlan Stamp2DPlan();
    TSimPassPlan FlowMaskPlan();
    TSimPassPlan ColorBlurPlan();
    TSimPassPlan SettleToDMPlan();
    TSimPassPlan SettleFrPlan();
    TSimPassPlan LiftToPlan();
    TSimPassPlan LiftFrDMPlan();
    TSimPassPlan DampPaintExchangePlan();
    void BindStampSet(TGLSLShader& sh);
    std::unique_ptr<TPigmentBlender> FPigmentBlender;
    bool ExtendedMaskRule();
    bool AggregationUpdate();
    glm::vec4 UpdateFootprintColor();

    TSettingsModel& FSettings;
    TEngineSettings& FEngine;
    TShaderSet FShaders;
    bool FLiteCompositeTwoLayer = true;  // the variant the lite composite holds once loaded
    TRenderPass FRenderPass;
    TPaintSimDimensons FDims;
    bool FInitialized = false;
    bool FFlowMaskMade = false;     // the flow-mask maps have their full size
    bool FFlowMaskRefused = false;  // the GPU refused that size for the present paper
    std::array<bool, 2> FFlowVelocityMapMade{};  // the swirl pictures, by their swirl count less one
    bool FHighPrecisionTexture = true;
    TGLTextureFormat FPaintMapTexFormat = TGLTextureFormat::tfRGBAFloat32;
    float FDefaultApartValue = 0.5f;

    TGLMaterialLibrary FMLPaintMap{"MLPaintMap"}, FMLLBM{"MLLBM"}, FMLWetMask{"MLWetMask"},
        FMLDryPaint{"MLDryPaint"}, FMLFlowMask{"MLFlowMask"}, FMLWetMask2{"MLWetMask2"},
        FMLPaintMap2{"MLPaintMap2"}, FMLTempSDF{"MLTempSDF"}, FMLInput{"MLInput"}, FMLSFX{"MLSFX"},
        FMLScreenCache{"MLScreenCache"}, FMLThumbnails{"MLThumbnails"}, FMLPickup{"MLPickup"};
    std::unique_ptr<TGLMatLibPingPong> FPaintMapSet, FLBMSet, FWetMaskSet, FDryPaintSet, FFlowMaskSet;
    TGLTexture FSupPaintScratch;  // write partner of SupPaintMap: passes never sample their target
    // The colour predictor's sites for the corrector (AdvectPass1Plan), over the region it drew.
    TGLTexture FAdvectSite;
    TMyRect FAdvectSiteRect;
    // The flow maps' serial right after the wet-front pass last wrote SeepMap with the hair
    // lines (0: it did not): while it holds, SeepMap agrees with MaskMap over the whole paper.
    std::uint64_t FSeepLinesSerial = 0;
    TDryMarkRegion FDryMarks;
    // Every texel's site for the colour predictor, packed by the wet-front pass (its variant
    // QUILLORA_FRONT_SITES) over the region it drew; the flow maps' serial right after that pass
    // wrote them (0: it did not), and whether the predictor reads them this step.
    TGLTexture FFrontSite;
    TMyRect FFrontSiteRect;
    std::uint64_t FFrontSitesSerial = 0;
    bool FAdvectFromFrontSites = false;
    bool FCorrectorFromFrontSites = false;  // the corrector too (the predictor packs none)

    TGLCamera FSimCamera;
    TGLPaperQuad FSimPaper;
    std::vector<TGLSceneObject*> FBrushMeshes;
    std::vector<bool> FBrushMeshesDepthTested;
    glm::vec2 FPaperSize{10.0f, 10.0f};
    float FCameraSceneScale = 1.0f;

    std::unique_ptr<TSimStepper> FStepper;
    TPassTrace* FTrace = nullptr;

    // The pass being rendered.
    const TSimPassPlan* FPlan = nullptr;
    const std::vector<TSimTarget>* FGroup = nullptr;
    int FOutSelect = 0;
    TMyRect FRegion;
    const std::vector<TMyRect>* FRegionRects = nullptr;  // the part's rectangles (in FRegion)
    bool FRegionScissored = false;
    glm::mat4 FPassCamera{1.0f};  // scene to clip space of the pass being drawn
    TPassTraceEntry* FTraceEntry = nullptr;
    // Where the two copies of a set's map may differ (its own grid): a flow pass limited to a
    // region flips instead of copying its result back when this lies inside the region. No
    // entry: anywhere.
    std::map<std::pair<const TGLMatLibPingPong*, int>, std::vector<TMyRect>> FCopiesDiffer;

    // The paper's fibres (FibreField) and the content of the paper they were made from.
    TGLTexture FFibreField;
    // The water pass's slow aggregate alone (drawn as the water pass's own part on the steps that
    // update it, so that part does not run the whole lattice step).
    TGLSLShader FLBMAggregateProgram{"ShLBMAggregate"};
    TGLSLShader* LBMAggregateProgram();
    // The program the part being drawn uses instead of the plan's paper program (or null).
    TGLSLShader* FPartProgram = nullptr;
    TGLSLShader FFibreProgram{"ShFibreField"};
    // The dry-up's flags and their write partner (L grid, made at the first regional settle).
    TGLTexture FDryUpMap, FDryUpScratch;
    TGLSLShader FDryUpProgram{"ShDryUp"};
    // The water pass's regional values: mode, stroke masking threshold, fall-off, source threshold.
    glm::vec4 RegionalVector();
    float FDryUpLevel = 0.0f;
    std::uint64_t FFibreFieldOf = 0;
    // The pictures the paper's inputs were loaded from and the textures' content serials then.
    struct TPaperPictures {
        std::string PaperStamp, DisorderStamp;
        std::uint64_t PaperSerial = 0, DisorderSerial = 0;
    } FPaperPictures;

    // Footprint colour easing (position along the bristles, colour).
    float FFootprintColorPos = 0.0f;
    glm::vec4 FFootprintColor{0.0f};
};

} // namespace quillora
