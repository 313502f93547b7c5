#pragma once
// TSimSupport: the simulation's support objects and the operations that join them to it: the undo
// manager with its GPU store, the paper dryer, the special-effects record and the surface tilt;
// stroke begin and end; the layer swap, shifts and flip with their undo hooks; and the refresh
// after every undo or redo, which leaves the water state consistent (distributions rebuilt from
// Dist0Map, stroke supplement cleared, distance fields regenerated).
//
// One per simulation module, made after TModPaintSim::Init (the maps and programs exist) and
// destroyed before it; it takes the stepper's step-end hook and hands it on to any hook that was
// set before. GL thread only; every call needs the context current.

#include "brush/EyeDropper.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/AutoSettler.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SpecialEffects.h"
#include "engine/undo/UndoTextureStore.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace quillora {

class TBitmap32;
class TBrushLoading;
class TPaper;
class TFormatConverter;
class TAlphaModeMan;
class TGPURecovery;
class TImageImporter;
class TFlowMaskGenerator;
class TApartGenerator;
class TStamp2DTextures;
class TPaintDisplay;
enum class TDryMaskFillMode : std::uint8_t;

class TSimSupport {
public:
    // paper (optional, not owned): its layers go into steps of all layers, its flags follow
    // strokes, and layer operations run through it.
    explicit TSimSupport(TModPaintSim& sim, TPaper* paper = nullptr);
    ~TSimSupport();
    TSimSupport(const TSimSupport&) = delete;
    TSimSupport& operator=(const TSimSupport&) = delete;

    TModPaintSim& Sim() { return FSim; }
    TUndoManager& UndoManager() { return *FUndo; }
    TUndoTextureStore& UndoStore() { return *FStore; }
    TPaperDryer PaperDryer;
    TSFXMan SFXMan;
    TSurfaceGravity SurfaceGravity;
    TExtraImage Underlay, Overlay;
    // Made with the brush, disabled, the brush hint's eye-dropper display turned off (through
    // the engine host). Stroke begin and end set its StrokeDown while it is enabled.
    TEyeDropper EyeDropper;
    // The brush's paint load (not owned; nullptr: none). Stroke begin starts its stroke, with
    // the eye-dropper's colour while the dropper is enabled; stroke end ends it.
    TBrushLoading* BrushLoading = nullptr;

    // Settling and lifting paint. The lifter steps with the simulation (its interactive lift);
    // the undo manager redoes a global lift and settles through them.
    TPaintSettler& PaintSettler() { return *FSettler; }
    TPaintLifter& PaintLifter() { return *FLifter; }
    // Settling after each stroke: its countdown counts the steps that ran; strokes start and
    // stop it, undo and redo stop it. Its settle runs after the step that ends the countdown
    // (through the settler, unless the window binds its own command to OnSettle).
    TAutoSettler& AutoSettler() { return FAutoSettler; }

    // Format conversions and the holder of the artwork's alpha mode. The mode's followers (the
    // simulation's environment, the artwork information, the brush loading) are kept by the
    // holder's change event, which then calls OnArtworkAlphaModeChange.
    TFormatConverter& FormatConverter() { return *FConverter; }
    TAlphaModeMan& AlphaModeMan() { return *FAlphaModeMan; }
    std::function<void(int alphaMode)> OnArtworkAlphaModeChange;
    TPaper* Paper() const { return FPaper; }

    // Pictures into settled paint.
    TImageImporter& ImageImporter() { return *FImporter; }

    // ---- flow mask, apart values, hidden colour ----
    // The flow mask steps with the simulation (its automatic update) and follows the settings.
    TFlowMaskGenerator& FlowMaskGenerator() { return *FFlowMask; }
    TApartGenerator& ApartGenerator() { return *FApart; }
    // Wet colour hidden by the dry brush removed from the active paint map (with an undo step
    // of the active layer first when asked); both copies agree afterwards.
    void CleanColorMaskedByFB(bool saveUndo);

    // ---- map maintenance ----
    // The dry mask filled from the wet mask's touched texels, as one undo step.
    void AssignDryMaskFromMaskMapTch();
    // The dry mask's free channels (z, w) cleared, both copies.
    void ClearDryMaskZWChannels();
    void ClearDryMaskTemp() {}
    // After restoring a step saved in quarter mode: every active map (paint, water, wet mask,
    // settled paint) gets the painted quarter repeated as the quarter mode repeats it.
    void RemapActiveMapsToQuarter(TQuarter quarter);

    // ---- GPU faults ----
    // The step guard's faults come here (TGPURecovery: the maps made anew and restored, else
    // the safe paper size after dumps of every layer).
    TGPURecovery& GPURecovery() { return *FRecovery; }
    // A stroke ends where a fault stopped it: its undo step is completed with the whole dry
    // mask, the brush is up; no pass runs.
    void EndStrokeWithoutPainting();
    // The maps are made anew at the painting's size (the safe size when that is not a valid
    // one) and cleared; the undo history goes.
    void RecoverToValidDim();
    // "Act: ... Inact: ... Cch: ... Thm: ... Undo: ... Free: ...", each in MB or GB, the free
    // memory "unknown" while no driver query has answered; the sizes of the view cache and the
    // thumbnails' own caches come from the window.
    std::string ReportArtworkMemoryUsage(std::int64_t screenCacheMB = 0, std::int64_t thumbnailCachesMB = 0);
    int LastGPUAvailableMemoryMB = 0;

    // ---- strokes ----
    // Pointer down over the canvas: the paper's flags, then the brush's stroke begin (which saves
    // the stroke's undo step at pen down), then the paint load's (toward the eye-dropper's
    // colour, half-way or all the way, while it is enabled). Undo and redo wait until DoStrokeUp.
    void DoStrokeDown(bool cursorCanStartStroke);
    // Pointer up: the brush's stroke end (which completes the undo step with the touched
    // rectangle), the "On Up" blur, the paint load's and the eye-dropper's stroke end, and the
    // request for FixLastDab.
    void DoStrokeUp();
    // A stroke that had begun is cancelled (a touch gesture took over): its paint is taken back
    // with its undo step, nothing of it stays.
    void CancelStroke();
    // Once after a stroke ended (the frame loop asks FixLastDabRequest): both copies of the dry
    // paint (and in Full mode of the paint map) agree again.
    void FixLastDab();
    // The last stroke's tail (its last dab, blur and FixLastDab) when the next frame has not
    // run it yet; edits, undo and redo call it before they change anything.
    void CompleteStrokeTail();
    bool FixLastDabRequest() const { return FFixLastDabRequest; }
    // After a stroke the flow aggregate is softened in a few passes, one every few frames once
    // the brush is up, while the settings window's "After stroke" box is ticked.
    static constexpr int SoftenAggrePassesAfterStroke = 8;
    static constexpr int SoftenAggreFrameInterval = 5;
    bool AggreSofteningPending() const;

    // The brush head's stroke begin and end. Begin saves the stroke's undo step:
    //   UndoManager().SaveToUndo(true, NewUndoOperation(action, {}, wholeDryMask, quarter, 0), false);
    // end completes it: UndoManager().SaveToUndoPart2(rectOnDryMaskGrid).
    std::function<void(bool cursorCanStartStroke)> OnBrushStrokeDown;
    std::function<void(bool applyScissoring)> OnBrushStrokeUp;

    // What the brush head asks at stroke begin and end (TSimStrokeHost hands it on).
    // A new step of the stroke's action, zero rectangle, the paper's undo quarter, in two phases.
    void SaveStrokeUndo(TUndoAction action, bool wholeDryMask);
    void SaveStrokeUndoPart2(const TMyRect& dryMaskRect) { FUndo->SaveToUndoPart2(dryMaskRect); }
    // The rectangle is clipped to the map first.
    void CopyDryMaskPingToPong(const TMyRect& dryMaskRect);
    // An eraser stroke ended: surface water and the stroke supplement go.
    void ClearSurfaceWetness();

    // ---- repair passes ----
    // The display object whose dry-mask fill handler the repairs below set up (not owned).
    TPaintDisplay* Display = nullptr;
    // The dry mask filled from the wet mask's highest water (eraser down, before settling).
    void DryMaskFill();
    // One fill pass of the dry mask in that mode (with an undo step first when asked); making
    // the maps valid also passes over the settled paint and its attributes.
    void DryMaskFix(TDryMaskFillMode mode, bool saveUndo);
    // After loading an older artwork: the active layer's three dry maps and every inactive
    // layer's copies made valid.
    void RectifyDryMaskAfterLoad();
    // One wet-mask pass that removes water laid without pigment (with its undo step).
    void RemoveLaidPureWater();
    // One step with the mask repair flag; the flag is cleared also when the step fails.
    void FixMaskMapShiftedValues();
    // Both copies of the active layer's settled paint ("DryPaintMap") get their mipmap chain
    // rebuilt from what they hold now, and are sampled without mipmaps afterwards.
    void FixDryPaintMapMipmap();
    // A reference picture seen on a light box: its colours fade toward white by degree (0 as
    // it is, 1 white), in place; its mipmaps follow. Needs Display.
    void ApplyLightBoxing(TGLTexture& tex, float degree);
    // The mx/rho repair for the two top layers: one step with that repair flag, layers 0 and 1
    // swapped, the same again, swapped back (the order is as before also when a step fails).
    void FixMaskMap_mx_rho();
    // One unforced step of zero time with the recover-wet-mask flag set (after loading).
    void RecoverArtworkWetMask();
    bool RecoveringWetMask() const { return FRecoveringWetMask; }

    // ---- layers ----
    // Swaps two layers; with restoreWater one water pass restores the standing water of the
    // layer now active (when water flow is on); the distance fields of both are regenerated.
    void SwapLayersAndRefresh(int index0, int index1, bool refresh, bool restoreWater);
    // Moves a layer to another place in the list (the layers between shift by one).
    void MoveLayer(int srcIndex, int dstIndex);
    // [A, B, C] -> [C, A, B] and back.
    void ShiftLayersDown();
    void ShiftLayersUp();
    // Three layers: forward [A, B, C] -> [C, A, B], backward the inverse.
    void RotateThreeLayers(bool forward);
    void FlipArtwork(bool allLayers);
    // Dist1Map and Dist2Map become the equilibrium of Dist0Map (both copies).
    void RebuildDistMaps();
    // Distance field of a layer (the active layer from its wet mask; others through the paper).
    void GenerateLayerSDF(int layerIndex);
    void GenerateAllLayerSDF();

    // The user's layer and paper operations: each saves its undo step first (a new action, in
    // one go) and, through OnRecordCommand, hands the recorder its command ('L' 1, 1 forward or
    // 0 backward for a cycle; 'L' 0, the two indices for a move or a swap).
    void UserCycleLayers(bool forward);
    void UserMoveLayer(int srcIndex, int dstIndex);
    void UserSwapLayers(int index0, int index1);
    // Positive margins expand, negative crop (paint-map texels); all zero still saves a step and
    // re-applies the size. A size the paper refuses throws and leaves no step. The paper's own
    // request to crop or expand (OnUserCropExpand, making it square) comes here.
    void UserCropExpand(const TMargin4i& delta);
    std::function<void(char command, std::initializer_list<float> values)> OnRecordCommand;

    // Undo hooks (bound to the undo manager at construction).
    void PerformUndoLayerSwap(int i, int j);
    void PerformUndoLayerMove(int i, int j, bool reverse);
    void BeforeUndoRestore(const TUndoOperation& op);
    void AfterUndoRestore(const TUndoOperation& op);
    // The undo steps' layer selection: layer index (the last one when index is past it) becomes
    // the active layer.
    void SelectActiveLayer(int index);
    // The frame clock's time passing, every frame whether or not the simulation steps (the undo
    // manager's busy tail runs on it).
    // A settle the countdown asked for runs here, after the step.
    void FrameProgress(double deltaTimeSec);

    // Dryer, effects and tilt into the module's environment (also done at every step's end).
    void UpdateEnvironment();
    // The tilt gizmo: a user vector (x right, y up on screen), rotated with the view.
    void SetTilt(glm::vec2 userVector);
    // The painter's tilt, each axis -1..1 (clamped; 1 is the steepest), as the tilt view, a
    // controller and playback of 't' give it: the gravity is 0.05 of it. Not finite values keep
    // the tilt and return false. Recorded as 't' with the clamped values.
    bool SetUserTilt(float nx, float ny);
    static constexpr float UserTiltScale = 0.05f;

    // The settings window's undo controls reach the undo manager when they change: the undo
    // level list ("Auto" lets the main window choose by the graphics tier), sub-copy, and
    // saving a stroke's step at pen up.
    void ApplyUndoSetting(TSettingId id);
    // The settings window's "Paste SP Replace" box reaches the image importer's mode.
    void ApplyImportMode();
    void ApplyAlphaModeSetting();
    // A row of the effects panel reaches the effects manager and the flow it steers.
    void ApplyEffectSetting(TSettingId id);
    // The effect's control map (which 0) or source colour map (1) from a picture, with the GL
    // context current; an empty picture clears it. Sets the manager's loaded flag.
    void SetEffectMap(int which, const TBitmap32& picture);

    // The panels and the view caches follow an undo or a layer change.
    std::function<void()> OnRefreshThumbnails, OnCachesDirty;
    // The lite-plus mode shows each layer's ink in a colour of its own, the active layer's in the
    // brush's: a swap or move that brings other ink to the active layer hands the brush its
    // colour through this (the window sets it as a colour picked on the colour panel; unbound, the
    // brush's loading takes it).
    std::function<void(glm::vec3 rgb)> OnActiveInkColour;

    // The 2-D stamp's height fields, whose "Brush2DHF" the stamp passes read. A change of the
    // Gaussian's fall-off settings draws it again, 128 x 128, at the next step (settings change
    // where no context need be current).
    TStamp2DTextures& Stamp2DTextures() { return *FStamp2D; }

private:
    // Each layer's ink in the lite-plus mode (empty in every other mode): its colour and whether
    // it holds any. After ink moved, from[i] being the index whose ink now lies at i, every ink
    // gets its colour back; the brush takes the colour of ink brought to the active layer.
    struct TLayerInk {
        glm::vec3 Colour{0.0f};
        bool Inked = false;
    };
    std::vector<TLayerInk> LitePlusInks() const;
    void CarryInkColours(const std::vector<TLayerInk>& before, const std::vector<int>& from);
    void StepFinished();
    void WireConversions();
    TLayerManager* Layers() const;

    TModPaintSim& FSim;
    TPaper* FPaper;
    std::unique_ptr<TUndoTextureStore> FStore;
    std::unique_ptr<TUndoManager> FUndo;
    std::unique_ptr<TPaintSettler> FSettler;
    std::unique_ptr<TPaintLifter> FLifter;
    std::unique_ptr<TFormatConverter> FConverter;
    std::unique_ptr<TAlphaModeMan> FAlphaModeMan;
    std::unique_ptr<TGPURecovery> FRecovery;
    std::unique_ptr<TImageImporter> FImporter;
    std::unique_ptr<TFlowMaskGenerator> FFlowMask;
    std::unique_ptr<TApartGenerator> FApart;
    std::unique_ptr<TStamp2DTextures> FStamp2D;
    bool FStampFallOffChanged = false;
    TSettingsModel::TObserverToken FStampToken = 0;
    std::function<void(const std::string&)> FPreviousGPUException;
    std::function<void()> FPreviousInfoAlphaModeChange;
    std::function<void()> FPreviousFinishStep, FPreviousDryCompletely;
    std::function<bool()> FPreviousPaperBusy;
    std::function<void(int)> FPreviousExtrasStep;
    TSettingsModel::TObserverToken FSettingsToken = 0;
    bool FFixLastDabRequest = false;
    int FSoftenAggrePending = 0;  // passes still to run after the last stroke
    int FFramesSinceStrokeUp = 0;
    bool FRecoveringWetMask = false;
    bool FBoundUserCropExpand = false;
    TAutoSettler FAutoSettler;
    struct TPendingSettle {
        bool Pending = false, SaveUndo = false;
        float Degree = 1.0f;
    } FPendingSettle;
};

} // namespace quillora
