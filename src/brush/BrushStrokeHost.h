#pragma once
// What the brush head needs of the simulation around it at stroke begin and end: the undo
// manager, the active layer's dry mask and the paper. The engine implements it; tests record.

#include <cstdint>

#include "brush/BrushGeometry.h"
#include "foundation/Dim2D.h"

namespace quillora {

// What the stroke's undo step restores, chosen at stroke begin.
enum class TBrushUndoAction : std::uint8_t { uaActiveLayer, uaLift, uaSettle, uaActiveLayerSanSP };

class IBrushStrokeHost {
public:
    virtual ~IBrushStrokeHost() = default;
    // The undo manager takes the stroke's snapshot at stroke end instead of at stroke begin.
    virtual bool FlagSaveUndoOnStrokeUp() const = 0;
    // Saves the undo step of a new stroke (a new operation with a zero rectangle in the paper's
    // undo quarter). Expensive: copies the maps the action restores.
    virtual void SaveToUndo(TBrushUndoAction action, bool wholeDryMask) = 0;
    // Completes the stroke's undo step with the rectangle the stroke touched (dry-mask texels).
    virtual void SaveToUndoPart2(const TTexelRect& rect) = 0;
    // Size of the active layer's dry mask.
    virtual TDim2D DryMaskDim() const = 0;
    // Copies a rectangle of the active layer's dry mask from its read copy into its write copy.
    virtual void CopyDryMaskPingToPong(const TTexelRect& rect) = 0;
    // An eraser stroke ended: the paper drops its surface water and its supplementary paint map.
    virtual void ClearSurfaceWetness() = 0;
};

} // namespace quillora
