#include "engine/undo/UndoManager.h"

#include <algorithm>
#include <array>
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

void TUndoSlot::SavePart2(const TMyRect& rect)
{
    if (!FContent || !FContent->HasActive()) return;
    FOperation.DryMaskRect = rect;
    FContent->SavePart2(rect);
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
    case uaLayerSwap: fire(m.OnDoLayerSwap, op.Param, op.Param2); break;
    case uaLayerCycle: fire(m.OnDoLayerCycle, false); break;
    case uaLayerCycleRev: fire(m.OnDoLayerCycle, true); break;
    case uaLayerMove: fire(m.OnDoLayerMove, op.Param, op.Param2, true); break;
    case uaLayerMoveRev: fire(m.OnDoLayerMove, op.Param, op.Param2, false); break;
    case uaFlipH: fire(m.OnDoFlipH); break;
    case uaCropExpand:
        // The paper takes its former size first, so the saved maps fit again.
        fire(m.OnDoCropExpand, op.Delta);
        restoreLayers(); writeActive(); writeUnderlay(); writeOverlay();
        break;
    case uaSnapDown:
        if (op.Param == 1) {
            restoreLayers();
            writeActive();
        } else {
            fire(m.OnShiftLayersUp);
            restoreLayers();
        }
        writeUnderlay();
        break;
    case uaSnapDownRev: fire(m.OnDoSnapDown, op.Param == 1); break;
    case uaUnderlayOnly: writeUnderlay(); break;
    case uaUnderlayClear: fire(m.OnUnderlayToggleClear); break;
    case uaOverlayOnly: writeOverlay(); break;
    case uaOverlayClear: fire(m.OnOverlayToggleClear); break;
    case uaAllLayersSanRef:
        restoreLayers(); writeActive(); writeUnderlay();
        break;
    case uaLiftGlobalRev: fire(m.OnDoLiftPaint, op.FloatParam); break;
    case uaMergeLayer:
        restoreLayers(); writeActive();
        break;
    case uaLayerAdd: fire(m.OnDoLayerDelete, op.Param); break;
    case uaLayerAddRev: fire(m.OnDoLayerAdd, op.Param); break;
    case uaLayerDelete:
        // The layer comes back empty, takes its saved copies, and is active again as it was
        // when deleted (a deleted active layer's content lives only in those copies).
        fire(m.OnDoLayerAdd, op.Param);
        restoreLayers();
        fire(m.OnDoSelectActiveLayer, op.Param, -1);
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
    if (op.Quarter != TQuarter::qtUndefined) fire(m.OnPerformTempQuarterRender, op.Quarter);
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

// ---- the manager ----

TUndoManager::TUndoManager(IUndoStore& store) : FStore(store) {}

void TUndoManager::SaveToStack(TUndoSlotStack& stack, const TUndoOperation& op, bool saveInOneGo)
{
    const TUndoContentPlan plan = UndoContentPlan(op, FStore.ActiveLayerIndex());
    std::unique_ptr<TUndoContent> content;
    if (!plan.Empty()) content = FStore.Save(plan, op, saveInOneGo, FUseSubCopy);
    stack.Push(std::make_unique<TUndoSlot>(op, std::move(content)));
}

void TUndoManager::SaveToUndo(bool asNewAction, TUndoOperation op, bool saveInOneGo)
{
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
        SaveToStack(FUndoStack, op, saveInOneGo);
        FAwaitingPart2 = !saveInOneGo && plan.HasActive();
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
        Report("Warning: Undo slot count is zero");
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
    {
        TFlagScope busy(FIsBusy);
        TUndoSlot& slot = *from.Peek();
        const TUndoOperation op = slot.Operation();
        if (OnBeforeUndoRedoRestore) OnBeforeUndoRedoRestore(op, mode);
        // The present state goes to the other stack first; if the restore fails, the step saved
        // for it is dropped again so both stacks stay as they were.
        TUndoSlotStack& other = undo ? FRedoStack : FUndoStack;
        const int otherCount = other.Count();
        if (undo)
            SaveToRedo(ReverseOperation(op));
        else {
            TUndoOperation r = ReverseOperation(op);
            r.DryMaskRect = ResolveUndoRect(r.DryMaskRect, FStore.DryMaskDim());
            SaveToStack(FUndoStack, r, true);
        }
        try {
            slot.Restore(*this);
        } catch (...) {
            if (other.Count() > otherCount) other.Pop();
            throw;
        }
        if (OnAfterUndoRedoRestore) OnAfterUndoRedoRestore(op, mode);
        from.Pop();
    }
    BufferStackChange(false, false);
    return true;
}

bool TUndoManager::UserUndo() { return RunRestore(FUndoStack, TIsUndoRedo::umIsUndo); }

bool TUndoManager::UserRedo()
{
    // Redo saves its undo step through the same rules as any save: not while disabled.
    return RunRestore(FRedoStack, TIsUndoRedo::umIsRedo);
}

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
            slot.SavePart2(ResolveUndoRect(WholeTextureRect, FStore.DryMaskDim()));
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

void TUndoManager::SetUseSubCopy(bool on)
{
    FUseSubCopy = on;
    Clear();
}

TMemBuffer* TUndoManager::MLUndoBufferPeek() const
{
    TUndoSlot* s = FUndoStack.Peek();
    return s && s->Content() ? s->Content()->ActiveBuffer() : nullptr;
}

TMemBuffer* TUndoManager::MLRedoBufferPeek() const
{
    TUndoSlot* s = FRedoStack.Peek();
    return s && s->Content() ? s->Content()->ActiveBuffer() : nullptr;
}

} // namespace quillora
