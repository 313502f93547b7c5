#pragma once
// Undo and redo of every edit of the painting. An edit calls TUndoManager::SaveToUndo just before
// it changes anything, with a TUndoOperation whose action decides what the step keeps: copies of
// the active layer's maps, of the layers' own copies, of the underlay and overlay pictures, or
// nothing for edits that are undone by running their inverse (swapping layers back, flipping
// again). Undo saves the present state as a redo step, puts the saved one back and drops it; redo
// is the same the other way round.
//
// A brush stroke saves in two phases: at pen down
//     undo.SaveToUndo(true, NewUndoOperation(action, {}, wholeDryMask, quarter, 0), false);
// (full copies of the wet maps, snapshots of the dry-paint maps), and at pen up
//     undo.SaveToUndoPart2(strokeRectOnDryMaskGrid);
// which cuts the touched rectangle out of the snapshots. A stroke that is cancelled after pen
// down (a touch gesture took over) calls RevertLastSaveUndo: its paint is taken back, not kept.
//
// What a step keeps is made and put back by an IUndoStore (TUndoTextureStore on the GPU; tests
// use a plain one), so the stack rules here need no GL context.

#include "engine/artwork/ArtworkInfo.h"
#include "engine/gpu/MemBuffer.h"
#include "engine/gpu/TextureOp.h"
#include "foundation/Dim2D.h"
#include "foundation/FrameTimer.h"
#include "foundation/MyRect.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillora {

enum class TUndoAction : std::uint8_t {
    uaActiveLayer, uaAllLayers, uaLayerSwap, uaLayerCycle, uaLayerCycleRev, uaLayerMove, uaLayerMoveRev,
    uaClearActive, uaClearAll, uaFlipH, uaCropExpand, uaSnapDown, uaSnapDownRev, uaUnderlayOnly,
    uaUnderlayClear, uaOverlayOnly, uaOverlayClear, uaAllLayersSanRef, uaSettledPaintOnly, uaActiveLayerSanSP,
    uaSettle, uaSettleRev, uaDryStrokeAndSettle, uaLiftGlobal, uaLiftGlobalRev, uaLift, uaLiftRev, uaMergeLayer,
    uaLayerAdd, uaLayerAddRev, uaLayerDelete, uaLayerDeleteRev, uaToRGBAMode, uaToRGBAModeRev, uaSelectActiveLayer
};
inline constexpr int UndoActionCount = 35;

// Smallest side of a kept dry-paint rectangle, in dry-mask texels: small strokes keep a block
// large enough that neighbouring dabs of the next stroke rarely straddle its edge.
inline constexpr int UndoMinRectSize = 76;
// Undo level at creation, and the levels of the graphics tiers 1, 2, 3.
inline constexpr int DefaultUndoLevel = 5;

// One undo step's description.
struct TUndoOperation {
    TUndoAction ActionType = TUndoAction::uaActiveLayer;
    TMyRect DryMaskRect;            // dry-mask texels touched; WholeTextureRect = all of the map
    TMargin4i Delta;                // uaCropExpand: the margins
    int Param = 0;                  // a layer index, a direction or a flag (by action)
    int Param2 = 0;                 // a second layer index
    float FloatParam = 0.0f;        // uaLiftGlobal: the amount
    bool WholeDryMask = false;      // keep the dry-paint maps whole, not a rectangle
    TQuarter Quarter = TQuarter::qtUndefined;

    // The step's restore writes the active layer's maps.
    bool RequireActiveLayerRestore() const;
    // The step's restore writes the active layer's maps and nothing of any other layer (a
    // stroke, a clear of the active layer): the other layers' derived maps stay valid.
    bool RestoresActiveLayerOnly() const;
    bool operator==(const TUndoOperation&) const = default;
};

// Fills those five fields; Delta, Param2 and FloatParam keep their defaults.
TUndoOperation NewUndoOperation(TUndoAction actionType, const TMyRect& dryMaskRect, bool wholeDryMask,
                                TQuarter quarter, int param);
// The step saved on the other stack when op is undone or redone.
TUndoOperation ReverseOperation(const TUndoOperation& op);
// "uaActiveLayer", ...; "ActiveLayerSanSP" for uaActiveLayerSanSP; "unknown!" outside the list.
std::string_view UndoActionName(TUndoAction action);
// The slot's buffers count as memory buffers (debug views and the memory estimate).
bool UndoActionUsesMemBuffer(TUndoAction action);

// What a step of an action keeps.
struct TUndoContentPlan {
    TActiveLayerInclude Active;     // groups of active-layer maps (none: no active-layer buffer)
    bool FillActive = true;         // uaSnapDown of one layer creates the buffer but leaves it empty
    bool AllLayers = false;         // every layer's own copies
    int SingleLayer = -1;           // one layer's copies (merge, delete)
    bool Underlay = false, Overlay = false;
    bool HasActive() const { return Active.Wet || Active.Dry; }
    bool Empty() const { return !HasActive() && !AllLayers && SingleLayer < 0 && !Underlay && !Overlay; }
};
TUndoContentPlan UndoContentPlan(const TUndoOperation& op, int activeLayerIndex);

// The kept state of one step. Writes go into both copies of every ping-pong set.
class TUndoContent {
public:
    virtual ~TUndoContent() = default;
    // Second phase of a stroke: keep this rectangle of the dry-paint snapshots.
    virtual void SavePart2(const TMyRect& dryMaskRect) = 0;
    virtual void WriteActive() = 0;
    virtual void RestoreLayers() = 0;
    virtual void WriteUnderlay() = 0;
    virtual void WriteOverlay() = 0;
    virtual std::int64_t MemoryBytes() const = 0;
    // The step keeps active-layer maps (only then does a stroke's rectangle apply).
    virtual bool HasActive() const = 0;
    // What only a cancel of the stroke before its pen up needs (see TMemBuffer): kept from pen
    // down, dropped when the stroke's rectangle is cut.
    virtual bool HasCancelState() const { return false; }
    virtual void DropCancelState() {}
    // The active-layer buffer (nullptr when the step has none or is not on the GPU).
    virtual TMemBuffer* ActiveBuffer() { return nullptr; }
    // The n-th buffer of the kept layer list, and the pictures' buffers (debug views; nullptr
    // when the step keeps none).
    virtual TMemBuffer* LayerBuffer(int /*n*/) { return nullptr; }
    virtual TMemBuffer* UnderlayBuffer() { return nullptr; }
    virtual TMemBuffer* OverlayBuffer() { return nullptr; }
};

// Makes the kept state of a step from the live painting.
class IUndoStore {
public:
    virtual ~IUndoStore() = default;
    // Size of the dry-mask map that step rectangles refer to.
    virtual TDim2D DryMaskDim() const = 0;
    virtual int ActiveLayerIndex() const = 0;
    // Creates and fills the buffers of plan; nullptr when the plan keeps nothing.
    virtual std::unique_ptr<TUndoContent> Save(const TUndoContentPlan& plan, const TUndoOperation& op,
                                                bool saveInOneGo, bool useSubCopy) = 0;
    // Frees what the store keeps for steps to come (the stacks were emptied or cut down).
    virtual void ReleaseSpares() {}
};

// WholeTextureRect becomes the whole map; any other rectangle grows to at least UndoMinRectSize
// on each side, is moved back inside the map where it sticks out and is clipped to it, so it can
// always be cut from a map of that size. An empty map gives an empty rectangle.
TMyRect ResolveUndoRect(const TMyRect& rect, TDim2D mapDim);

class TUndoManager;

// One saved step: its description and what it keeps.
class TUndoSlot {
public:
    TUndoSlot(const TUndoOperation& op, std::unique_ptr<TUndoContent> content);
    const TUndoOperation& Operation() const { return FOperation; }
    TUndoContent* Content() const { return FContent.get(); }
    bool UsingMemBuffer() const { return FUsingMemBuffer; }
    // keepCancelState: a cancel follows (RevertLastSaveUndo), which still needs it.
    void SavePart2(const TMyRect& rect, bool keepCancelState = false);
    // Puts the step back: buffers written and the manager's events fired as the action says.
    void Restore(TUndoManager& manager);
    std::int64_t MemoryBytes() const { return FContent ? FContent->MemoryBytes() : 0; }
    // Debug view: for a slot of memory buffers its active-layer buffer, else the first kept
    // layer's; nullptr otherwise.
    TMemBuffer* GetDebugMemBufferML() const;

private:
    TUndoOperation FOperation;
    bool FUsingMemBuffer;
    std::unique_ptr<TUndoContent> FContent;
};

// A bounded stack of slots; the oldest falls off (and is freed) when a push exceeds the height.
class TUndoSlotStack {
public:
    explicit TUndoSlotStack(int maxHeight = DefaultUndoLevel) : FMaxHeight(maxHeight) {}
    int Count() const { return int(FSlots.size()); }
    bool Empty() const { return FSlots.empty(); }
    int MaxHeight() const { return FMaxHeight; }
    // Frees the oldest slots until at most maxHeight remain.
    void SetMaxHeight(int maxHeight);
    // Frees the oldest first when full; a height of 0 keeps nothing.
    void Push(std::unique_ptr<TUndoSlot> slot);
    // Frees the top; EUndoError on an empty stack.
    void Pop();
    TUndoSlot* Peek() const { return FSlots.empty() ? nullptr : FSlots.back().get(); }
    TUndoSlot& At(int index) const;  // 0 = oldest; EUndoError outside
    void Clear() { FSlots.clear(); }
    std::int64_t MemoryBytes() const;
    // Debug views of the main window. One buffer of slot stackIndex (0 = oldest): layerIndex 0
    // the active-layer buffer, -1 the underlay's, -2 the overlay's, n >= 1 the (n - 1)-th of the
    // kept layers; nullptr when the slot keeps no memory buffers or not that one. EUndoError for
    // a slot index outside the stack.
    TMemBuffer* GetMLUndoBufferSlot(int stackIndex, int layerIndex) const;
    // That buffer of the oldest slot that keeps memory buffers and has it; for layerIndex 0 the
    // search ends at the first such slot without an active-layer buffer.
    TMemBuffer* GetFirstMemUndoBufferML(int layerIndex) const;

private:
    std::deque<std::unique_ptr<TUndoSlot>> FSlots;
    int FMaxHeight;
};

class EUndoError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

enum class TIsUndoRedo : std::uint8_t { umIsUndo, umIsRedo };

// The two stacks and the rules around them. GUI (GL) thread only; a store on the GPU needs the
// context current for every save, undo and redo.
class TUndoManager {
public:
    explicit TUndoManager(IUndoStore& store);

    // Saves a step before an edit. asNewAction empties the redo stack (a new edit); saveInOneGo
    // false defers the dry-paint rectangle to SaveToUndoPart2 (strokes). Only actions whose
    // restore writes the active layer are copied in one go; another action that keeps active
    // maps (lifting, settled paint) is snapshotted like a stroke and, when the caller asked for
    // one go, cut to its own rectangle at once. Does nothing while disabled. A failure still
    // fires OnAfterGPUOperation and OnBufferStackChange and leaves the stacks as they were.
    void SaveToUndo(bool asNewAction, TUndoOperation op, bool saveInOneGo);
    // Pen up: cuts the stroke's rectangle (dry-mask texels, clipped to the map) out of the
    // snapshots of the top step. Nothing unless sub-copy is on, enabled, rect not empty and the
    // top step is a stroke's still waiting for its rectangle; with no step at all the user is
    // told ("Warning" / "Undo slot count is zero" through OnNotify).
    void SaveToUndoPart2(const TMyRect& rect);
    void SaveToRedo(TUndoOperation op);
    // False, with "UNDO blocked" / "REDO blocked" on the console, when disabled, empty, busy or
    // while a stroke is in progress; nothing changes then. Redo saves its undo step through
    // SaveToUndo (the GPU bracket and a stack change fire for it, then one more at the end).
    bool UserUndo();
    bool UserRedo();
    // Drops the top undo step without touching the painting (an edit that changed nothing).
    void CancelLastSaveUndo();
    // Puts the top undo step back and drops it without a redo step: for a stroke cancelled after
    // pen down, whose paint must not stay. False when there is no step or the manager is busy.
    bool RevertLastSaveUndo();
    bool CanUndo() const { return !FUndoStack.Empty(); }
    bool CanRedo() const { return !FRedoStack.Empty(); }
    // Empties both stacks (not while an undo or redo runs).
    void Clear();

    // Level: capacity of each stack. A negative value is 0; 0 disables the manager and frees
    // every step; a change trims both stacks to the new height.
    int LevelOfUndo() const { return FLevelOfUndo; }
    void SetLevelOfUndo(int level);
    // Tier 1 gives 10, 2 gives 20, 3 gives 30, anything else 5; returns the level.
    int AutoUpdateUndoLevel(int gpuTier);
    // The level from free GPU memory (MiB) and the paint map's size: what fits after a reserve
    // of 450 MiB, half of it on top of the steps held now, or one less when the reserve alone
    // would not fit; always 5..30. Unchanged while busy; 0 (and nothing changes) with no
    // memory reported.
    int AutoUpdateUndoLevel(float gpuMemAvail, TDim2D paintMapDim);
    bool AutoUndoLevel() const { return FAutoUndoLevel; }
    void SetAutoUndoLevel(bool on) { FAutoUndoLevel = on; }
    // The automatic level is to be recomputed at the next opportunity (set with AutoUndoLevel).
    bool NeedRefreshAutoUndoLevel = false;
    // Lite system mode as the memory-based estimate sees it (smaller steps).
    bool LiteMode() const { return FLiteMode; }
    void SetLiteMode(bool on) { FLiteMode = on; }

    bool Enabled() const { return FEnabled && !FDisabledForStrokePlayBack; }
    void SetEnabled(bool on) { FEnabled = on; }
    bool DisabledForStrokePlayBack() const { return FDisabledForStrokePlayBack; }
    void SetDisabledForStrokePlayBack(bool on) { FDisabledForStrokePlayBack = on; }
    bool UseSubCopy() const { return FUseSubCopy; }
    // Stores the flag, then empties both stacks (their steps were kept the other way).
    void SetUseSubCopy(bool on);
    bool FlagSaveUndoOnStrokeUp() const { return FFlagSaveUndoOnStrokeUp; }
    void SetFlagSaveUndoOnStrokeUp(bool on) { FFlagSaveUndoOnStrokeUp = on; }
    // An undo or redo (or a clear) is running, or the busy tail after one has not ended yet:
    // the frame step and automatic saving wait.
    bool IsBusy() const { return FIsBusy || FWithinBusyTail; }
    // Busy tail: with it on, an undo or redo keeps the manager busy until the ready timer fires
    // BusyTailTimeInMilliSecond (100 at creation) later. Off at creation.
    bool BusyTailEnabled() const { return FBusyTailEnabled; }
    void SetBusyTailEnabled(bool on) { FBusyTailEnabled = on; }
    int BusyTailTimeInMilliSecond() const { return FReadyTimer.Interval(); }
    void SetBusyTailTimeInMilliSecond(int ms) { FReadyTimer.SetInterval(ms); }
    bool WithinBusyTail() const { return FWithinBusyTail; }
    // The frame clock's time passing (every frame, whether or not the simulation steps): runs
    // the ready timer that ends the busy tail.
    void ProgressTimers(double deltaTimeSec) { FReadyTimer.Advance(deltaTimeSec); }
    // The pen is down. Undo and redo are refused meanwhile: they would put maps back under a
    // brush that is still painting, and the stroke's step is not complete yet.
    bool StrokeInProgress() const { return FStrokeInProgress || FAwaitingPart2; }
    void SetStrokeInProgress(bool on) { FStrokeInProgress = on; }
    // A step saved at stroke begin still waits for its dry-paint rectangle (SaveToUndoPart2).
    bool AwaitingPart2() const { return FAwaitingPart2; }
    // RevertLastSaveUndo is putting back a step that kept its cancel state: the restore is
    // exact, nothing is to be rebuilt after it.
    bool ExactRevert() const { return FExactRevert; }

    // The layer the store keeps active now.
    int ActiveLayerIndex() const { return FStore.ActiveLayerIndex(); }
    int UndoCount() const { return FUndoStack.Count(); }
    int RedoCount() const { return FRedoStack.Count(); }
    int TotalBufferUsed() const { return UndoCount() + RedoCount(); }
    int AllocatedSlotCount() const { return TotalBufferUsed(); }
    // Bytes held by both stacks, measured over every slot.
    std::int64_t MemoryBytes() const { return FUndoStack.MemoryBytes() + FRedoStack.MemoryBytes(); }
    // MiB held by both stacks, rounded up.
    int GetMemoryUsage() const { return int((MemoryBytes() + (1 << 20) - 1) >> 20); }
    TUndoSlotStack& UndoStack() { return FUndoStack; }
    TUndoSlotStack& RedoStack() { return FRedoStack; }
    // Debug view: the top slot's GetDebugMemBufferML (nullptr for an empty stack).
    TMemBuffer* MLUndoBufferPeek() const;
    TMemBuffer* MLRedoBufferPeek() const;

    // Each fires its event when one is set, otherwise does nothing. The steps' restores run the
    // inverse operations through these.
    void DoLayerSwap(int i, int j) { if (OnDoLayerSwap) OnDoLayerSwap(i, j); }
    void DoLayerMove(int i, int j, bool reverse) { if (OnDoLayerMove) OnDoLayerMove(i, j, reverse); }
    void DoLayerCycle(bool forward) { if (OnDoLayerCycle) OnDoLayerCycle(forward); }
    void DoFlipH() { if (OnDoFlipH) OnDoFlipH(); }
    void DoCropExpand(const TMargin4i& delta) { if (OnDoCropExpand) OnDoCropExpand(delta); }
    void DoSnapDown(bool allLayers) { if (OnDoSnapDown) OnDoSnapDown(allLayers); }
    void DoUnderlayToggleClear() { if (OnUnderlayToggleClear) OnUnderlayToggleClear(); }
    void DoOverlayToggleClear() { if (OnOverlayToggleClear) OnOverlayToggleClear(); }
    void DoShiftLayersUp() { if (OnShiftLayersUp) OnShiftLayersUp(); }
    void DoSettlePaint(float degree) { if (OnDoSettlePaint) OnDoSettlePaint(degree); }
    void DoLiftPaint(float degree) { if (OnDoLiftPaint) OnDoLiftPaint(degree); }
    void PerformTempQuarterRender(TQuarter quarter) { if (OnPerformTempQuarterRender) OnPerformTempQuarterRender(quarter); }

    // Events. Unset ones do nothing.
    // Before an edit saves its step, and before an undo or redo: work of the last edit still
    // waiting for the next frame (a stroke's last dab) completes first, so it lands where that
    // edit painted and in its step.
    std::function<void()> OnBeforeEdit;
    std::function<void()> OnBeforeGPUOperation, OnAfterGPUOperation;       // around every save
    std::function<void(bool isPart2, bool needRecreateUndoBuffer)> OnBufferStackChange;
    std::function<void(const TUndoOperation&, TIsUndoRedo)> OnBeforeUndoRedoRestore, OnAfterUndoRedoRestore;
    std::function<void(int i, int j)> OnDoLayerSwap;
    std::function<void(int i, int j, bool reverse)> OnDoLayerMove;
    std::function<void(bool forward)> OnDoLayerCycle;
    std::function<void()> OnDoFlipH;
    std::function<void(const TMargin4i&)> OnDoCropExpand;
    std::function<void(bool allLayers)> OnDoSnapDown;
    std::function<void()> OnShiftLayersUp;
    std::function<void()> OnUnderlayToggleClear, OnOverlayToggleClear;
    std::function<void(float degree)> OnDoLiftPaint;
    // Settling over the whole paper without a step of its own (no step fires it).
    std::function<void(float degree)> OnDoSettlePaint;
    // Layer list edits of the layer steps: add an empty layer at index, delete it, make a layer
    // active coming from another (an index past the last layer means the last), set the
    // artwork's alpha mode.
    std::function<void(int index)> OnDoLayerAdd, OnDoLayerDelete;
    std::function<void(int index, int fromIndex)> OnDoSelectActiveLayer;
    std::function<void(int alphaMode)> OnSetArtworkAlphaMode;
    std::function<void(TQuarter)> OnPerformTempQuarterRender;
    // Console lines ("UNDO blocked", "Restore uaActiveLayer", ...).
    std::function<void(const std::string&)> OnConsole;
    // What the user must see ("Warning" / "Undo slot count is zero").
    std::function<void(const std::string& title, const std::string& text)> OnNotify;

    void Report(const std::string& text) const { if (OnConsole) OnConsole(text); }

private:
    void SaveToStack(TUndoSlotStack& stack, const TUndoOperation& op, bool saveInOneGo);
    bool RunRestore(TUndoSlotStack& from, TIsUndoRedo mode);
    void BufferStackChange(bool isPart2, bool recreate) { if (OnBufferStackChange) OnBufferStackChange(isPart2, recreate); }

    IUndoStore& FStore;
    TUndoSlotStack FUndoStack, FRedoStack;
    int FLevelOfUndo = DefaultUndoLevel;
    bool FEnabled = true;
    bool FIsBusy = false;
    bool FAutoUndoLevel = false;
    bool FUseSubCopy = true;
    bool FFlagSaveUndoOnStrokeUp = false;
    bool FDisabledForStrokePlayBack = false;
    bool FStrokeInProgress = false;
    bool FAwaitingPart2 = false;
    bool FLiteMode = false;
    bool FBusyTailEnabled = false;
    bool FWithinBusyTail = false;
    bool FExactRevert = false;
    TFrameTimer FReadyTimer;
};

} // namespace quillora
