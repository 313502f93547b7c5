#include "engine/undo/UndoManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillora {

using enum TUndoAction;

namespace {

constexpr std::array<std::string_view, UndoActionCount> ActionNames{
    "uaActiveLayer", "uaAllLayers", "uaLayerSwap", "uaLayerCycle", "uaLayerCycleRev", "uaLayerMove",
    "uaLayerMoveRev", "uaClearActive", "uaClearAll", "uaFlipH", "uaCropExpand", "uaSnapDown", "uaSnapDownRev",
    "uaUnderlayOnly", "uaUnderlayClear", "uaOverlayOnly", "uaOverlayClear", "uaAllLayersSanRef",
    "uaSettledPaintOnly", "ActiveLayerSanSP", "uaSettle", "uaSettleRev", "uaDryStrokeAndSettle", "uaLiftGlobal",
    "uaLiftGlobalRev", "uaLift", "uaLiftRev", "uaMergeLayer", "uaLayerAdd", "uaLayerAddRev", "uaLayerDelete",
    "uaLayerDeleteRev", "uaToRGBAMode", "uaToRGBAModeRev", "uaSelectActiveLayer"};

// Actions exchanged by ReverseOperation, both ways.
constexpr std::pair<TUndoAction, TUndoAction> ReversePairs[] = {
    {uaLayerCycle, uaLayerCycleRev}, {uaLayerMove, uaLayerMoveRev}, {uaSnapDown, uaSnapDownRev},
    {uaSettle, uaSettleRev},         {uaLiftGlobal, uaLiftGlobalRev}, {uaLift, uaLiftRev},
    {uaLayerAdd, uaLayerAddRev},     {uaLayerDelete, uaLayerDeleteRev}, {uaToRGBAMode, uaToRGBAModeRev},
};

// Clears a flag when the scope ends, also when an exception passes.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

} // namespace

bool TUndoOperation::RequireActiveLayerRestore() const
{
    switch (ActionType) {
    case uaActiveLayer: case uaAllLayers: case uaClearActive: case uaClearAll: case uaCropExpand: case uaSnapDown:
    case uaAllLayersSanRef: case uaActiveLayerSanSP: case uaSettle: case uaSettleRev: case uaMergeLayer:
    case uaToRGBAMode:
        return true;
    default:
        return false;
    }
}

bool TUndoOperation::RestoresActiveLayerOnly() const
{
    return ActionType == uaActiveLayer || ActionType == uaActiveLayerSanSP || ActionType == uaClearActive;
}

TUndoOperation NewUndoOperation(TUndoAction actionType, const TMyRect& dryMaskRect, bool wholeDryMask,
                                TQuarter quarter, int param)
{
    TUndoOperation op;
    op.ActionType = actionType;
    op.DryMaskRect = dryMaskRect;
    op.WholeDryMask = wholeDryMask;
    op.Quarter = quarter;
    op.Param = param;
    return op;
}

TUndoOperation ReverseOperation(const TUndoOperation& op)
{
    TUndoOperation r = op;
    if (op.ActionType == uaSelectActiveLayer) {
        std::swap(r.Param, r.Param2);
        return r;
    }
    for (auto [a, b] : ReversePairs) {
        if (op.ActionType == a) r.ActionType = b;
        if (op.ActionType == b) r.ActionType = a;
    }
    return r;
}

std::string_view UndoActionName(TUndoAction action)
{
    const auto i = std::size_t(action);
    return i < ActionNames.size() ? ActionNames[i] : std::string_view("unknown!");
}

bool UndoActionUsesMemBuffer(TUndoAction action)
{
    switch (action) {
    case uaActiveLayer: case uaAllLayers: case uaCropExpand: case uaSnapDown: case uaAllLayersSanRef:
    case uaSettledPaintOnly: case uaActiveLayerSanSP: case uaSettle: case uaSettleRev: case uaLiftGlobal:
    case uaLift: case uaLiftRev: case uaMergeLayer: case uaLayerDelete: case uaToRGBAMode:
        return true;
    default:
        return false;
    }
}

TUndoContentPlan UndoContentPlan(const TUndoOperation& op, int activeLayerIndex)
{
    TUndoContentPlan p;
    const TActiveLayerInclude all{true, true};
    switch (op.ActionType) {
    case uaActiveLayer: case uaSettle: case uaSettleRev: case uaLiftGlobal: case uaLift: case uaLiftRev:
        p.Active = all;
        break;
    case uaAllLayers: case uaCropExpand:
        p.Active = all;
        p.AllLayers = p.Underlay = p.Overlay = true;
        break;
    case uaSnapDown:
        p.Active = all;
        p.FillActive = op.Param == 1;
        p.AllLayers = p.Underlay = true;
        break;
    case uaAllLayersSanRef: case uaToRGBAMode:
        p.Active = all;
        p.AllLayers = p.Underlay = true;
        break;
    case uaUnderlayOnly: p.Underlay = true; break;
    case uaOverlayOnly: p.Overlay = true; break;
    case uaSettledPaintOnly: p.Active = {false, true}; break;
    case uaActiveLayerSanSP: p.Active = {true, false}; break;
    case uaMergeLayer:
        p.Active = all;
        p.SingleLayer = activeLayerIndex + 1;
        break;
    case uaLayerDelete: p.SingleLayer = op.Param; break;
    default: break;
    }
    return p;
}

TMyRect ResolveUndoRect(const TMyRect& rect, TDim2D mapDim)
{
    const TMyRect whole = TMyRect::Create(0, 0, mapDim.Width, mapDim.Height);
    if (whole.IsEmpty()) return {};
    if (rect == WholeTextureRect) return whole;
    TMyRect r = EnsureMinRectSize(rect, UndoMinRectSize);
    // Move a rectangle that sticks out back inside (keeping its size where the map allows), then
    // clip: the rectangle is cut from snapshots of exactly this map.
    const int dx = r.Right > whole.Right ? whole.Right - r.Right : (r.Left < 0 ? -r.Left : 0);
    const int dy = r.Bottom > whole.Bottom ? whole.Bottom - r.Bottom : (r.Top < 0 ? -r.Top : 0);
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    r.Intersect(whole);
    return r.IsEmpty() ? TMyRect{} : r;
}

// ---- slots and stacks ----

TUndoSlot::TUndoSlot(const TUndoOperation& op, std::unique_ptr<TUndoContent> content)
    : FOperation(op), FUsingMemBuffer(UndoActionUsesMemBuffer(op.ActionType)), FContent(std::move(content))
{
    // The step puts the former paper size back: its crop or expand runs the other way.
    if (FOperation.ActionType == uaCropExpand) FOperation.Delta = FOperation.Delta.Reversed();
}

void TUndoSlot::SavePart2(const TMyRect& rect, bool keepCancelState)
{
    if (!FContent || !FContent->HasActive()) return;
    FOperation.DryMaskRect = rect;
    FContent->SavePart2(rect);
    if (!keepCancelState) FContent->DropCancelState();
}

void TUndoSlot::Restore(TUndoManager& m)
{
    const TUndoOperation& op = FOperation;
    m.Report("Restore " + std::string(UndoActionName(op.ActionType)));
    auto fire = [](const auto& event, auto... args) { if (event) event(args...); };
    TUndoContent* c = FContent.get();
    auto writeActive = [c] { if (c) c->WriteActive(); };
    auto restoreLayers = [c] { if (c) c->RestoreLayers(); };
    auto writeUnderlay = [c] { if (c) c->WriteUnderlay(); };
    auto writeOverlay = [c] { if (c) c->WriteOverlay(); };

    switch (op.ActionType) {
    case uaActiveLayer: case uaSettledPaintOnly: case uaActiveLayerSanSP: case uaSettle: case uaSettleRev:
    case uaLiftGlobal: case uaLift: case uaLiftRev:
        writeActive();
        break;
    case uaAllLayers:
        restoreLayers(); writeActive(); writeUnderlay(); writeOverlay();
        break;
    case uaLayerSwap: m.DoLayerSwap(op.Param, op.Param2); break;
    // A cycle is undone the other way round and redone the way it ran (Param 1 forward,
    // 0 backward).
    case uaLayerCycle: m.DoLayerCycle(op.Param == 0); break;
    case uaLayerCycleRev: m.DoLayerCycle(op.Param != 0); break;
    case uaLayerMove: m.DoLayerMove(op.Param, op.Param2, true); break;
    case uaLayerMoveRev: m.DoLayerMove(op.Param, op.Param2, false); break;
    case uaFlipH: m.DoFlipH(); break;
    case uaCropExpand:
        // The paper takes its former size first, so the saved maps fit again.
        m.DoCropExpand(op.Delta);
        restoreLayers(); writeActive(); writeUnderlay(); writeOverlay();
        break;
    case uaSnapDown:
        if (op.Param == 1) {
            restoreLayers();
            writeActive();
        } else {
            m.DoShiftLayersUp();
            restoreLayers();
        }
        writeUnderlay();
        break;
    case uaSnapDownRev: m.DoSnapDown(op.Param == 1); break;
    case uaUnderlayOnly: writeUnderlay(); break;
    case uaUnderlayClear: m.DoUnderlayToggleClear(); break;
    case uaOverlayOnly: writeOverlay(); break;
    case uaOverlayClear: m.DoOverlayToggleClear(); break;
    case uaAllLayersSanRef:
        restoreLayers(); writeActive(); writeUnderlay();
        break;
    case uaLiftGlobalRev: m.DoLiftPaint(op.FloatParam); break;
    case uaMergeLayer:
        restoreLayers(); writeActive();
        break;
    case uaLayerAdd:
        // The added layer goes, and the layer now at its place is selected, coming from the
        // one the deletion left active.
        fire(m.OnDoLayerDelete, op.Param);
        fire(m.OnDoSelectActiveLayer, op.Param, m.ActiveLayerIndex());
        break;
    case uaLayerAddRev: fire(m.OnDoLayerAdd, op.Param); break;
    case uaLayerDelete:
        // The layer comes back empty, takes its saved copies, and is active again as it was
        // when deleted (a deleted active layer's content lives only in those copies).
        fire(m.OnDoLayerAdd, op.Param);
        restoreLayers();
        fire(m.OnDoSelectActiveLayer, op.Param, m.ActiveLayerIndex());
        break;
    case uaLayerDeleteRev: fire(m.OnDoLayerDelete, op.Param); break;
    case uaToRGBAMode:
        restoreLayers(); writeActive(); writeUnderlay();
        fire(m.OnSetArtworkAlphaMode, 0);
        break;
    case uaToRGBAModeRev: fire(m.OnSetArtworkAlphaMode, 1); break;
    case uaSelectActiveLayer: fire(m.OnDoSelectActiveLayer, op.Param, op.Param2); break;
    case uaClearActive: case uaClearAll: case uaDryStrokeAndSettle: break;
    }
    if (op.Quarter != TQuarter::qtUndefined) m.PerformTempQuarterRender(op.Quarter);
}

void TUndoSlotStack::SetMaxHeight(int maxHeight)
{
    FMaxHeight = std::max(0, maxHeight);
    while (int(FSlots.size()) > FMaxHeight) FSlots.pop_front();
}

void TUndoSlotStack::Push(std::unique_ptr<TUndoSlot> slot)
{
    if (FMaxHeight <= 0) return;
    while (int(FSlots.size()) >= FMaxHeight) FSlots.pop_front();
    FSlots.push_back(std::move(slot));
}

void TUndoSlotStack::Pop()
{
    if (FSlots.empty()) throw EUndoError("TUndoSlotStack.Pop: the stack is empty");
    FSlots.pop_back();
}

TUndoSlot& TUndoSlotStack::At(int index) const
{
    if (index < 0 || index >= int(FSlots.size()))
        throw EUndoError("undo slot index " + std::to_string(index) + " outside 0.." + std::to_string(Count() - 1));
    return *FSlots[std::size_t(index)];
}

std::int64_t TUndoSlotStack::MemoryBytes() const
{
    std::int64_t sum = 0;
    for (const auto& s : FSlots) sum += s->MemoryBytes();
    return sum;
}

namespace {

TMemBuffer* SlotBuffer(TUndoSlot& slot, int layerIndex)
{
    TUndoContent* c = slot.Content();
    if (!slot.UsingMemBuffer() || !c) return nullptr;
    if (layerIndex == 0) return c->ActiveBuffer();
    if (layerIndex == -1) return c->UnderlayBuffer();
    if (layerIndex == -2) return c->OverlayBuffer();
    return layerIndex > 0 ? c->LayerBuffer(layerIndex - 1) : nullptr;
}

} // namespace

TMemBuffer* TUndoSlot::GetDebugMemBufferML() const
{
    if (!FUsingMemBuffer || !FContent) return nullptr;
    if (TMemBuffer* active = FContent->ActiveBuffer()) return active;
    return FContent->LayerBuffer(0);
}

TMemBuffer* TUndoSlotStack::GetMLUndoBufferSlot(int stackIndex, int layerIndex) const
{
    return SlotBuffer(At(stackIndex), layerIndex);
}

TMemBuffer* TUndoSlotStack::GetFirstMemUndoBufferML(int layerIndex) const
{
    for (const auto& slot : FSlots) {
        if (!slot->UsingMemBuffer() || !slot->Content()) continue;
        TMemBuffer* b = SlotBuffer(*slot, layerIndex);
        if (b || layerIndex == 0) return b;
    }
    return nullptr;
}

// ---- the manager ----

TUndoManager::TUndoManager(IUndoStore& store) : FStore(store)
{
    // The busy tail ends when the ready timer fires; the timer stops with it.
    FReadyTimer.OnTimer = [this] {
        FReadyTimer.SetEnabled(false);
        FWithinBusyTail = false;
    };
}

void TUndoManager::SaveToStack(TUndoSlotStack& stack, const TUndoOperation& op, bool saveInOneGo)
{
    const TUndoContentPlan plan = UndoContentPlan(op, FStore.ActiveLayerIndex());
    std::unique_ptr<TUndoContent> content;
    if (!plan.Empty()) content = FStore.Save(plan, op, saveInOneGo, FUseSubCopy);
    stack.Push(std::make_unique<TUndoSlot>(op, std::move(content)));
}

void TUndoManager::SaveToUndo(bool asNewAction, TUndoOperation op, bool saveInOneGo)
{
    // Also with undo off: the pending work must not land on what this edit changes.
    if (OnBeforeEdit && !FIsBusy) OnBeforeEdit();
    if (!Enabled()) return;
    Report("SaveToUndo " + std::string(UndoActionName(op.ActionType)));
    const TUndoContentPlan plan = UndoContentPlan(op, FStore.ActiveLayerIndex());
    if (op.RequireActiveLayerRestore() || plan.HasActive()) op.DryMaskRect = ResolveUndoRect(op.DryMaskRect, FStore.DryMaskDim());
    if (asNewAction) FRedoStack.Clear();
    // A stroke step still waiting for its rectangle keeps the whole map now: the new step's save
    // reuses the snapshot buffers the stroke's rectangle would have been cut from.
    if (std::exchange(FAwaitingPart2, false) && FUndoStack.Peek())
        FUndoStack.Peek()->SavePart2(ResolveUndoRect(WholeTextureRect, FStore.DryMaskDim()));
    if (OnBeforeGPUOperation) OnBeforeGPUOperation();
    try {
        // Only steps whose restore writes the active layer are copied in one go.
        const bool oneGo = saveInOneGo && op.RequireActiveLayerRestore();
        SaveToStack(FUndoStack, op, oneGo);
        if (saveInOneGo && !oneGo && plan.HasActive()) {
            // The caller will send no rectangle: the step's own is cut from the snapshots now,
            // before anything else can take them.
            FUndoStack.Peek()->SavePart2(op.DryMaskRect);
        } else {
            FAwaitingPart2 = !saveInOneGo && plan.HasActive();
        }
    } catch (...) {
        if (OnAfterGPUOperation) OnAfterGPUOperation();
        BufferStackChange(false, false);
        throw;
    }
    if (OnAfterGPUOperation) OnAfterGPUOperation();
    BufferStackChange(false, false);
}

void TUndoManager::SaveToUndoPart2(const TMyRect& rect)
{
    // Only a step still waiting for its rectangle takes one: cutting again later would cut from
    // snapshots that no longer belong to it.
    const bool awaiting = std::exchange(FAwaitingPart2, false);
    if (!FUseSubCopy || !Enabled() || rect.IsEmpty()) return;
    TUndoSlot* top = FUndoStack.Peek();
    if (top == nullptr) {
        if (OnNotify) OnNotify("Warning", "Undo slot count is zero");
        return;
    }
    if (!awaiting) return;
    top->SavePart2(ResolveUndoRect(rect, FStore.DryMaskDim()));
    BufferStackChange(true, false);
}

void TUndoManager::SaveToRedo(TUndoOperation op)
{
    if (!Enabled()) return;
    op.DryMaskRect = ResolveUndoRect(op.DryMaskRect, FStore.DryMaskDim());
    Report("SaveToRedo " + std::string(UndoActionName(op.ActionType)) + " [Rect " +
           std::to_string(op.DryMaskRect.GetWidth()) + " x " + std::to_string(op.DryMaskRect.GetHeight()) + "]");
    // The present state is kept whole at once: no second phase will follow.
    SaveToStack(FRedoStack, op, true);
}

bool TUndoManager::RunRestore(TUndoSlotStack& from, TIsUndoRedo mode)
{
    const bool undo = mode == TIsUndoRedo::umIsUndo;
    if (!Enabled() || from.Empty() || IsBusy() || StrokeInProgress()) {
        Report(undo ? "UNDO blocked" : "REDO blocked");
        return false;
    }
    if (OnBeforeEdit) OnBeforeEdit();
    {
        // Busy until the end, also on failure; then the busy tail's timer starts when enabled.
        struct TBusyScope {
            TUndoManager& M;
            explicit TBusyScope(TUndoManager& m) : M(m)
            {
                M.FIsBusy = true;
                if (M.FBusyTailEnabled) M.FWithinBusyTail = true;
            }
            ~TBusyScope()
            {
                M.FIsBusy = false;
                if (M.FBusyTailEnabled) M.FReadyTimer.SetEnabled(true);
            }
        } busy(*this);
        TUndoSlot& slot = *from.Peek();
        const TUndoOperation op = slot.Operation();
        if (OnBeforeUndoRedoRestore) OnBeforeUndoRedoRestore(op, mode);
        // The present state goes to the other stack first; if the restore fails, the step saved
        // for it is dropped again so both stacks stay as they were (but for a step that fell off
        // the bottom of a full stack).
        TUndoSlotStack& other = undo ? FRedoStack : FUndoStack;
        const TUndoSlot* otherTop = other.Peek();
        if (undo)
            SaveToRedo(ReverseOperation(op));
        else
            SaveToUndo(false, ReverseOperation(op), true);
        try {
            slot.Restore(*this);
        } catch (...) {
            if (other.Peek() != otherTop) other.Pop();
            throw;
        }
        if (OnAfterUndoRedoRestore) OnAfterUndoRedoRestore(op, mode);
        from.Pop();
    }
    BufferStackChange(false, false);
    return true;
}

bool TUndoManager::UserUndo() { return RunRestore(FUndoStack, TIsUndoRedo::umIsUndo); }

bool TUndoManager::UserRedo() { return RunRestore(FRedoStack, TIsUndoRedo::umIsRedo); }

void TUndoManager::CancelLastSaveUndo()
{
    FAwaitingPart2 = false;
    if (!FUndoStack.Empty()) FUndoStack.Pop();
}

bool TUndoManager::RevertLastSaveUndo()
{
    const bool pending = std::exchange(FAwaitingPart2, false);
    if (FUndoStack.Empty() || FIsBusy) return false;
    {
        TFlagScope busy(FIsBusy);
        TUndoSlot& slot = *FUndoStack.Peek();
        const TUndoOperation op = slot.Operation();
        // A stroke cancelled before pen up never cut its rectangle: the whole map is cut from
        // the snapshots taken at pen down.
        if (pending)
            slot.SavePart2(ResolveUndoRect(WholeTextureRect, FStore.DryMaskDim()), true);
        TFlagScope exact(FExactRevert);
        FExactRevert = slot.Content() && slot.Content()->HasCancelState();
        if (OnBeforeUndoRedoRestore) OnBeforeUndoRedoRestore(op, TIsUndoRedo::umIsUndo);
        slot.Restore(*this);
        if (OnAfterUndoRedoRestore) OnAfterUndoRedoRestore(op, TIsUndoRedo::umIsUndo);
        FUndoStack.Pop();
    }
    BufferStackChange(false, false);
    return true;
}

void TUndoManager::Clear()
{
    if (FIsBusy) return;
    {
        TFlagScope busy(FIsBusy);
        FAwaitingPart2 = false;
        FUndoStack.Clear();
        FRedoStack.Clear();
        FStore.ReleaseSpares();
    }
    BufferStackChange(false, true);
}

void TUndoManager::SetLevelOfUndo(int level)
{
    level = std::max(0, level);
    if (level != FLevelOfUndo) {
        FLevelOfUndo = level;
        FUndoStack.SetMaxHeight(level);
        FRedoStack.SetMaxHeight(level);
        FStore.ReleaseSpares();
        BufferStackChange(false, true);
    }
    FEnabled = level > 0;
}

int TUndoManager::AutoUpdateUndoLevel(int gpuTier)
{
    const int level = gpuTier == 1 ? 10 : gpuTier == 2 ? 20 : gpuTier == 3 ? 30 : DefaultUndoLevel;
    SetLevelOfUndo(level);
    return FLevelOfUndo;
}

int TUndoManager::AutoUpdateUndoLevel(float gpuMemAvail, TDim2D paintMapDim)
{
    if (IsBusy()) return FLevelOfUndo;
    if (gpuMemAvail == 0) return 0;
    constexpr double ReserveMB = 450;
    // One step's MiB: the maps of a paint-map-sized layer, fewer in the lite modes and fewer
    // again when strokes keep only a rectangle of the dry maps. (Counted in 64 bits: a large
    // paper must not wrap around.)
    const std::int64_t k = FLiteMode ? 3 : FUseSubCopy ? 40 : 50;
    const double slotMB = std::nearbyint(double(k * std::int64_t(paintMapDim.Width) * paintMapDim.Height) / 393216.0);
    double fit = slotMB > 0 ? std::trunc((gpuMemAvail - ReserveMB) / slotMB)
                            : (gpuMemAvail > ReserveMB ? 1e9 : 0);
    fit = std::clamp(fit, -1e9, 1e9);
    const double reserve = slotMB > 0 ? std::floor(ReserveMB / slotMB) : 9999;
    int level = FLevelOfUndo;
    if (gpuMemAvail > ReserveMB && reserve < fit)
        level = int(std::min<double>(AllocatedSlotCount() + std::floor(fit / 2), 1e6));
    else if (reserve >= fit)
        level = level - 1;
    SetLevelOfUndo(std::clamp(level, 5, 30));
    return FLevelOfUndo;
}

void TUndoManager::SetUseSubCopy(bool on)
{
    FUseSubCopy = on;
    Clear();
}

TMemBuffer* TUndoManager::MLUndoBufferPeek() const
{
    TUndoSlot* s = FUndoStack.Peek();
    return s ? s->GetDebugMemBufferML() : nullptr;
}

TMemBuffer* TUndoManager::MLRedoBufferPeek() const
{
    TUndoSlot* s = FRedoStack.Peek();
    return s ? s->GetDebugMemBufferML() : nullptr;
}

} // namespace quillora
