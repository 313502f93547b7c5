/*
 * Holds the constant table of shortcut tasks and answers questions from it: by enum value through
 * a direct index, by stored name through a linear search. The enum value is the position in the
 * table, so the order of the rows is part of the contract. Captions are built on each call from
 * the row's words and an optional translator, while stored names bypass the translator and stay
 * the same in every language.
 */
#include "params/ShortcutAssignment.h"

#include <array>

namespace quillora {

namespace {

using enum TShortcutAssigment;
using H = TShortcutHeld;

// Rows must stand in TShortcutAssigment order, because ShortcutTaskRow indexes by the enum value
// and does not compare the Task field. std::array accepts fewer initialisers than its size and
// fills the rest with empty rows whose Task is saNone, so the compiler does not report a forgotten
// row. A new task needs its enum value, its row at the same position and a higher
// ShortcutAssignmentCount.
constexpr std::array<TShortcutTaskRow, ShortcutAssignmentCount> Rows = {{
    {saNone, "None", "None", "", false, "", false, H::shNone},
    {saUndo, "Undo", "Undo", "", false, "Action_Undo", true, H::shNone},
    {saRedo, "Redo", "Redo", "", false, "Action_Redo", true, H::shNone},
    {saWetnessInc, "WetnessInc", "Wetness", "+", false, "Action_Wetness_More", true, H::shNone},
    {saWetnessDec, "WetnessDec", "Wetness", "-", false, "Action_Wetness_Less", true, H::shNone},
    {saBrushSizeInc, "BrushSizeInc", "Brush Size", "+", false, "Action_Brush_Size_More", true, H::shNone},
    {saBrushSizeDec, "BrushSizeDec", "Brush Size", "-", false, "Action_Brush_Size_Less", true, H::shNone},
    {saScratchinessInc, "ScratchinessInc", "Scratchiness", "+", false, "Action_Scratchiness_More", true, H::shNone},
    {saScratchinessDec, "ScratchinessDec", "Scratchiness", "-", false, "Action_Scratchiness_Less", true, H::shNone},
    {saLightnessInc, "LightnessInc", "Color Lightness", "+", false, "Action_Lightness_More", true, H::shNone},
    {saLightnessDec, "LightnessDec", "Color Lightness", "-", false, "Action_Lightness_Less", true, H::shNone},
    {saErase, "Erase", "Eraser", "", false, "Action_Cycle_Eraser", false, H::shNone},
    {saEraseState, "EraseState", "Eraser", "State", true, "", false, H::shNone},
    {saColorPicker, "ColorPicker", "Color Picker", "State", true, "", false, H::shColorPicker},
    {saColorPickerTog, "ColorPickerTog", "Color Picker", "Toggle", true, "", false, H::shNone},
    {saDry, "Dry", "Dry", "", false, "Action_DryPaper", false, H::shNone},
    {saZoom, "Zoom", "Zoom", "", false, "", false, H::shZoom},
    {saZoomIn, "ZoomIn", "Zoom", "+", false, "Action_ZoomIn", true, H::shNone},
    {saZoomOut, "ZoomOut", "Zoom", "-", false, "Action_ZoomOut", true, H::shNone},
    {saPan, "Pan", "Pan", "", false, "", false, H::shPan},
    {saRotate, "Rotate", "Rotate", "", false, "", false, H::shRotate},
    {saRotateL, "RotateL", "Rotate left", "", false, "Action_View_Rotate_Left", true, H::shNone},
    {saRotateR, "RotateR", "Rotate right", "", false, "Action_View_Rotate_Right", true, H::shNone},
    {saViewReset, "ViewReset", "View Reset", "", false, "Action_View_Reset", false, H::shNone},
    {saFlipH, "FlipH", "Flip Horizontally", "", false, "ActionFlipH", false, H::shNone},
    {saOverlayTog, "OverlayTog", "Toggle Overlay", "", false, "Action_Overlay_Toggle", false, H::shNone},
    {saSprayerTog, "SprayerTog", "Toggle Sprayer", "", false, "", false, H::shNone},
    {saSprayerRadInc, "SprayerRadInc", "Sprayer Radius", "+", false, "Action_Sprayer_Radius_More", true, H::shNone},
    {saSprayerRadDec, "SprayerRadDec", "Sprayer Radius", "-", false, "Action_Sprayer_Radius_Less", true, H::shNone},
    {saCopy, "Copy", "Copy", "", false, "Action_Copy", false, H::shNone},
    {saPaste, "Paste", "Paste", "", false, "Action_Paste", false, H::shNone},
    {saClear, "Clear", "Clear", "", false, "Action_Clear_Artwork", false, H::shNone},
    {saAddMoisture, "AddMoisture", "Rewet strokes", "", false, "Action_Rewet_Strokes", false, H::shNone},
    {saPigmentAdj, "PigmentAdj", "Pigment", "-/+", false, "Action_Cycle_Pigment_Adjuster", false, H::shNone},
    {saPigmentInc, "PigmentInc", "Pigment", "+", false, "", false, H::shNone},
    {saPigmentDec, "PigmentDec", "Pigment", "-", false, "", false, H::shNone},
    {saNoColorTog, "NoColorTog", "Toggle No-Color", "", false, "Action_Toggle_NoColor", false, H::shNone},
    {saDepBlendInc, "DepBlendInc", "Deposition Blend", "+", false, "Action_Deposition_Blend_More", true, H::shNone},
    {saDepBlendDec, "DepBlendDec", "Deposition Blend", "-", false, "Action_Deposition_Blend_less", true, H::shNone},
    {saPusherTog, "PusherTog", "Toggle Pusher", "", false, "Action_Toggle_Pusher", false, H::shNone},
    {saLyrStainInc, "LyrStainInc", "Stain from Bottom Layer", "+", false, "", true, H::shNone},
    {saLyrStainDec, "LyrStainDec", "Stain from Bottom Layer", "-", false, "", true, H::shNone},
    {saSettlePaint, "SettlePaint", "Settle paint", "", false, "Action_SettlePaint", false, H::shNone},
    {saLiftPaint, "LiftPaint", "Lift paint", "", false, "Action_LiftPaint", false, H::shNone},
    {saSaturationInc, "SaturationInc", "Color Saturation", "+", false, "Action_Saturation_More", true, H::shNone},
    {saSaturationDec, "SaturationDec", "Color Saturation", "-", false, "Action_Saturation_Less", true, H::shNone},
}};

} // namespace

const TShortcutTaskRow& ShortcutTaskRow(TShortcutAssigment task)
{
    const auto i = std::size_t(task);
    // A value past the table gets row 0, the "None" row, so the index stays in bounds. The int
    // overload casts to a byte-sized enum first: an ordinal of -1 arrives here as 255 and gives
    // row 0, as 46 does. The reference points into the constant table and stays valid for the
    // whole run.
    return Rows[i < Rows.size() ? i : 0];
}

// The view points at a string literal in the table, so a caller may keep it. A value outside the
// table gives "None".
std::string_view ShortcutStoredName(TShortcutAssigment task) { return ShortcutTaskRow(task).StoredName; }

std::optional<TShortcutAssigment> ShortcutTaskOfStoredName(std::string_view name)
{
    // "None" is itself a stored name and returns saNone, so a caller can tell an input set to no
    // task from an unknown name, which returns nothing. An empty name matches no row.
    for (const TShortcutTaskRow& row : Rows)
        if (row.StoredName == name) return row.Task;
    return std::nullopt;
}

std::string ShortcutCaption(TShortcutAssigment task, std::string (*translate)(std::string_view))
{
    const TShortcutTaskRow& row = ShortcutTaskRow(task);
    // With a null translate the word is copied as it stands, so the default argument yields the
    // untranslated caption.
    auto tr = [translate](std::string_view word) { return translate ? translate(word) : std::string(word); };
    if (task == saNone) return "- " + tr(row.Word) + " -";
    if (row.Bracket) return tr(row.Word) + " (" + tr(row.Suffix) + ")";
    // The suffix is joined without a space and is not translated, since in rows without Bracket it
    // is either empty or made of signs: saWetnessInc gives "Wetness+", saPigmentAdj gives
    // "Pigment-/+" and saUndo gives just "Undo".
    return tr(row.Word) + std::string(row.Suffix);
}

} // namespace quillora
