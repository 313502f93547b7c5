#include "mainwindow/ActionTable.h"

#include <array>

namespace quillora {

namespace {

constexpr std::array Rows = {
    // File
    TActionRow{"ActionNew", "New ", "New", "Ctrl+N", "", 0, "File"},
    TActionRow{"Action_Load_Artwork", "Load", "Load artwork", "Ctrl+O", "", 0, "File"},
    TActionRow{"Action_Load_ArtworkOld", "Load Artwork...", "Load artwork", "", "", 0, ""},
    TActionRow{"Action_LoadAsFolder", "Load as Folder...", "", "", "", 0, "File"},
    TActionRow{"Action_LoadFromAutoSaveFolder", "Load from Auto-Save folder...", "", "", "", 0, "File"},
    TActionRow{"Action_Load_Artwork_ActiveLayer", "Load Active Layer", "", "", "", 0, "File"},
    TActionRow{"Action_Save_Artwork", "Save", "Save artwork", "Ctrl+S", "", 0, "File"},
    TActionRow{"Action_SaveAs", "Save As...", "", "Ctrl+Alt+S", "Ctrl+Shift+S", 0, "File"},
    TActionRow{"Action_SaveAsFolder", "Save as Folder...", "", "", "", 0, "File"},
    TActionRow{"Action_Export_Snapshot", "Export", "Export Snapshot", "", "", 0, "File"},
    TActionRow{"Action_Import_To_Artwork", "Import to Artwork...", "", "", "", 0, "File"},
    TActionRow{"Action_ImportAsReference", "Import as Reference...", "", "", "", 0, "File"},
    TActionRow{"Action_Exit", "Exit", "Exit this app", "", "", 0, "File"},
    // Edit
    TActionRow{"Action_Undo", "Undo", "Undo last action", "Ctrl+Z", "Z", 0, "Edit"},
    TActionRow{"Action_Redo", "Redo", "Redo last action", "Ctrl+Y", "X", 0, "Edit"},
    TActionRow{"Action_Copy", "Copy", "Copy to clipboard", "Ctrl+C", "", 0, "Edit"},
    TActionRow{"Action_Paste", "Paste", "Paste from clipboard", "Ctrl+V", "", 0, "Edit"},
    // Paper and paint
    TActionRow{"Action_Clear_Artwork", "Clear all layers", "Clear artwork", "", "", 0, "Paper"},
    TActionRow{"Action_Clear_Active_Layer", "Clear active layer", "Clear active layer", "C", "", 0, "Paper"},
    TActionRow{"Action_ClearActiveLayerWetPaintOnly", "Clear active paint only", "", "", "", 0, "Paper"},
    TActionRow{"Action_ClearActiveLayerSettledPaintOnly", "Clear settled paint only", "", "", "", 0, "Paper"},
    TActionRow{"Action_Reset_ActiveLayer", "Reset ActiveLayer", "Clears corrupted data", "", "", 0, "Paper"},
    TActionRow{"Action_Rewet_Strokes", "Rewet strokes", "Rewet strokes", "Y", "", 15, "Paper"},
    TActionRow{"Action_WetWholePaper", "Wet Whole Paper", "Wet whole paper", "Ctrl+Alt+Y", "", 15, "Paper"},
    TActionRow{"Action_DryPaper", "Dry", "Reduce moisture (Double press hotkey to dry all)", "D", "", 0, "Paper"},
    TActionRow{"Action_DryCompletely", "Dry all", "Dry all", "Ctrl+D", "", 0, "Paper"},
    TActionRow{"Action_SettlePaint", "Settle paint", "Settle paint", "V", "", 0, "Paper"},
    TActionRow{"Action_LiftPaint", "Lift paint", "", "Shift+V", "", 0, "Paper"},
    TActionRow{"Action_LockWetArea", "Lock Wet Area", "", "K", "", 0, "Paper"},
    TActionRow{"ActionFlipH", "Flip Horizontally", "Flip layer horizontally", "H", "", 0, "Paper"},
    TActionRow{"Action_SnapDown", "Snap Down", "Shift paint layers and merge down to Underlay", "", "", 0, "Layers"},
    // Layers
    TActionRow{"Action_LayerAdd", "Add layer", "", "", "", 0, "Layers"},
    TActionRow{"Action_LayerDelete", "Delete layer", "", "", "", 0, "Layers"},
    TActionRow{"Action_Layer_Duplicate", "Duplicate layer", "", "", "", 0, "Layers"},
    TActionRow{"Action_Layer_Merge", "Merge Layers", "Merge layers", "", "", 0, "Layers"},
    TActionRow{"Action_Layer_Swap", "Swap Layers", "Swap Layers", "", "", 0, "Layers"},
    TActionRow{"ActionLayerCycle", "Cycle Layers", "", "L", "", 0, "Layers"},
    // Brush and colour
    TActionRow{"Action_Cycle_Eraser", "Cycle Eraser", "Cycle Eraser", "E", "", 0, "Brush"},
    TActionRow{"Action_Cycle_Brush", "Cycle Brush Profile", "Cycle Brush Profile", "B", "", 0, "Brush"},
    TActionRow{"Action_Brush_Straighten", "Brush Straighten", "", "", "", 0, "Brush"},
    TActionRow{"Action_Cycle_Pigment_Adjuster", "Rubber", "", "G", "", 0, "Brush"},
    TActionRow{"Action_Toggle_NoColor", "Toggle No-Color", "", "O", "", 0, "Brush"},
    TActionRow{"Action_Deposition_Blend_less", "Deposition Blend -", "", "", "", 0, "Brush"},
    TActionRow{"Action_Deposition_Blend_More", "Deposition Blend +", "", "", "", 0, "Brush"},
    TActionRow{"Action_MasterAlpha_Dec", "Master Alpha -", "", "", "", 0, "Brush"},
    TActionRow{"Action_MasterAlpha_Inc", "Master Alpha +", "", "", "", 0, "Brush"},
    // View and program
    TActionRow{"Action_View_Rotate_Left", "View Rotate Left", "View rotate left", "", "", 0, "View"},
    TActionRow{"Action_View_Rotate_Right", "View Rotate Right", "View rotate right", "", "", 0, "View"},
    TActionRow{"Action_View_Reset", "View Reset", "View Reset", "F10", "", 0, "View"},
    TActionRow{"Action_View_Fullscreen", "Fullscreen", "Fullscreen", "F11", "", 0, "View"},
    TActionRow{"Action_AlignWindows", "", "Align Windows", "F12", "", 0, "View"},
    TActionRow{"Action_Reset_Screen_Cache", "Reset Screen", "", "", "", 0, "View"},
    TActionRow{"Action_Show_Recorder", "Stroke Recorder", "Stroke Recorder", "", "", 0, "View"},
    TActionRow{"Action_Recorder_Hotkey", "Record", "Start or stop recording strokes (debug mode)", "R", "", 0, ""},
    TActionRow{"Action_Help", "Help", "Show Help", "F1", "", 0, "Help"},
    TActionRow{"Action_System_Info", "System Info", "System Info", "", "", 0, "Help"},
    TActionRow{"Action_Check_Update", "Update", "Check for update", "", "", 0, "Help"},
    TActionRow{"Action_Load_Overlay", "Load Overlay...", "Load Overlay...", "", "", 0, ""},
    TActionRow{"Action_Clear_Overlay", "Clear Overlay", "", "", "", 0, ""},
    TActionRow{"Action_ZoomIn", "Zoom In", "", "", "", 0, ""},
};

} // namespace

std::span<const TActionRow> ActionRows() { return Rows; }

const TActionRow* FindActionRow(std::string_view name)
{
    for (const TActionRow& r : Rows)
        if (r.Name == name) return &r;
    return nullptr;
}

} // namespace quillora
