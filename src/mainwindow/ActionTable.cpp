/*
 * Holds the program's command list as compile-time data and gives two ways to read it: the whole
 * list as a span, or one row looked up by name. Nothing here runs a command or binds a key; a row
 * carries only texts and a number, and its key texts are not parsed here. The rows are built from
 * string literals and never change, so there is no start-up order to respect, and the views and
 * pointers handed out stay valid for the life of the program.
 */
#include "mainwindow/ActionTable.h"

#include <array>

namespace quillora {

namespace {

// Fields go by position, so a row that needs a late one must fill those before it:
// Action_AutoSave_Now passes empty Shortcut, Secondary, Menu and Keys and a Tag of 0 to reach
// Chars, where "\\" is a single backslash. Keys and Chars may be left off the end and are then
// empty. The array length is deduced from the list, so a new row needs no count changed, but it
// must spell out TActionRow. Tag is not unique: 15 stands on both Action_Rewet_Strokes and
// Action_App_Mail. Letters that are shortcuts by themselves, such as C or D, do not recur in
// Chars; a repeat would give one key two meanings.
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
    TActionRow{"Action_Settings_Export", "Export Settings...", "Export all settings as one ZIP file", "", "", 0, "File"},
    TActionRow{"Action_Settings_Import", "Import Settings...", "Replace all settings by a ZIP file's", "", "", 0, "File"},
    TActionRow{"Action_Settings_Factory_Reset", "Factory Reset...", "Start from the factory settings next time", "", "", 0, "File"},
    TActionRow{"Action_Exit", "Exit", "Exit this app", "", "", 0, "File"},
    // Edit
    TActionRow{"Action_Undo", "Undo", "Undo last action", "Ctrl+Z", "Z", 0, "Edit"},
    TActionRow{"Action_Redo", "Redo", "Redo last action", "Ctrl+Y", "X", 0, "Edit"},
    TActionRow{"Action_Copy", "Copy", "Copy to clipboard", "Ctrl+C", "", 0, "Edit"},
    TActionRow{"Action_Paste", "Paste", "Paste from clipboard", "Ctrl+V", "", 0, "Edit"},
    // Paper and paint
    TActionRow{"Action_Clear_Artwork", "Clear all layers", "Clear artwork", "", "", 0, "Paper"},
    TActionRow{"Action_Clear_Active_Layer", "Clear active layer", "Clear active layer", "C", "", 0, "Paper", "Del"},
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
    TActionRow{"Action_Deposition_Blend_less", "Deposition Blend -", "", "", "", 0, "Brush", "", "<"},
    TActionRow{"Action_Deposition_Blend_More", "Deposition Blend +", "", "", "", 0, "Brush", "", ">"},
    TActionRow{"Action_MasterAlpha_Dec", "Master Alpha -", "", "", "", 0, "Brush", "", "{"},
    TActionRow{"Action_MasterAlpha_Inc", "Master Alpha +", "", "", "", 0, "Brush", "", "}"},
    // View and program
    TActionRow{"Action_View_Rotate_Left", "View Rotate Left", "View rotate left", "", "", 0, "View", "PgUp;Alt+F14"},
    TActionRow{"Action_View_Rotate_Right", "View Rotate Right", "View rotate right", "", "", 0, "View", "PgDown;Alt+F13"},
    TActionRow{"Action_View_Reset", "View Reset", "View Reset", "F10", "", 0, "View", "Home"},
    TActionRow{"Action_View_Fullscreen", "Fullscreen", "Fullscreen", "F11", "", 0, "View"},
    TActionRow{"Action_AlignWindows", "", "Align Windows", "F12", "", 0, "View"},
    TActionRow{"Action_Reset_Screen_Cache", "Reset Screen", "", "", "", 0, "View"},
    TActionRow{"Action_Show_Recorder", "Stroke Recorder", "Stroke Recorder", "", "", 0, "View"},
    TActionRow{"Action_Recorder_Hotkey", "Record", "Start or stop recording strokes (debug mode)", "R", "", 0, ""},
    TActionRow{"Action_Help", "Help", "Show Help", "F1", "", 0, "Help"},
    TActionRow{"Action_System_Info", "System Info", "System Info", "", "", 0, "Help"},
    TActionRow{"Action_Check_Update", "Update", "Check for update", "", "", 0, "Help"},
    TActionRow{"Action_ZoomIn", "Zoom In", "", "", "", 0, "", "Ctrl++;Ctrl+=", "+ ="},
    // ---- keys and characters the canvas reads
    // View and window
    TActionRow{"Action_ZoomOut", "Zoom Out", "", "", "", 0, "", "Ctrl+-;Ctrl+_", "- _"},
    TActionRow{"Action_Escape", "Escape", "Back out of the active mode", "", "", 0, "", "Esc"},
    TActionRow{"Action_Toggle_Tool_Windows", "Hide or Show Tool Windows", "", "", "", 0, "", "Tab;Shift+Tab;Backtab;Shift+Backtab"},
    TActionRow{"Action_AutoSave_Now", "Auto-Save Now", "", "", "", 0, "", "", "\\"},
    TActionRow{"Action_Overlay_Toggle", "Toggle Overlay", "Overlay on and off", "", "", 0, "", "", "`"},
    TActionRow{"Action_Overlay_Toggle_Backward", "Toggle Overlay Backward", "", "", "", 0, "", "", "~"},
    // Panels and windows (F2 to F8)
    TActionRow{"Action_Show_Menu_Page", "Menu Page", "Show or hide the settings window", "", "", 0, "View", "F2"},
    TActionRow{"Action_Show_Paper_Material", "Paper Material", "", "", "", 0, "", "F3"},
    TActionRow{"Action_Show_Paper_Operations", "Paper Operations", "", "", "", 0, "", "F4"},
    TActionRow{"Action_Show_Layers", "Layers", "Show or hide the layers window", "", "", 0, "View", "F5"},
    TActionRow{"Action_Show_WholeView", "Whole View", "Show or hide the whole painting in a small window", "", "", 0, "View"},
    TActionRow{"Action_Show_SFX", "Special Effects", "Show or hide the special-effects window", "", "", 0, "View"},
    TActionRow{"Action_Show_OilPaint", "Oil Paint", "Show or hide the oil-paint window", "", "", 0, "View"},
    TActionRow{"Action_Show_Brush_Window", "Brush", "Show or hide the brush window", "", "", 0, "", "F6"},
    TActionRow{"Action_Show_Colors_Window", "Paint Load", "Show or hide the colour window", "", "", 0, "", "F7"},
    TActionRow{"Action_Quick_Color_Picker", "Quick Colour Picker", "", "", "", 0, "", "F8"},
    TActionRow{"Action_Freeze_Flow", "Hold Tilt Flow", "", "", "", 0, "", "", "f F"},
    // Colour adjustments of the paint load
    TActionRow{"Action_Lightness_Less", "Lightness -", "", "", "", 0, "", "", ","},
    TActionRow{"Action_Lightness_More", "Lightness +", "", "", "", 0, "", "", "."},
    TActionRow{"Action_Saturation_Less", "Saturation -", "", "", "", 0, "", "Alt+,", "Shift+,"},
    TActionRow{"Action_Saturation_More", "Saturation +", "", "", "", 0, "", "Alt+.", "Shift+."},
    TActionRow{"Action_Hue_Less", "Hue -", "", "", "", 0, "", "Ctrl+Alt+,"},
    TActionRow{"Action_Hue_More", "Hue +", "", "", "", 0, "", "Ctrl+Alt+."},
    TActionRow{"Action_Shift_Less", "Shift -", "", "", "", 0, "", "Ctrl+,"},
    TActionRow{"Action_Shift_More", "Shift +", "", "", "", 0, "", "Ctrl+."},
    TActionRow{"Action_Reset_Adjustment", "Reset Adjustment", "", "", "", 0, "", "", "/"},
    TActionRow{"Action_Color_Preset_0", "Colour Preset 0", "", "", "", 0, "", "", "0"},
    TActionRow{"Action_Color_Preset_1", "Colour Preset 1", "", "", "", 0, "", "", "1"},
    TActionRow{"Action_Color_Preset_2", "Colour Preset 2", "", "", "", 0, "", "", "2"},
    TActionRow{"Action_Color_Preset_3", "Colour Preset 3", "", "", "", 0, "", "", "3"},
    TActionRow{"Action_Color_Preset_4", "Colour Preset 4", "", "", "", 0, "", "", "4"},
    TActionRow{"Action_Color_Preset_5", "Colour Preset 5", "", "", "", 0, "", "", "5"},
    TActionRow{"Action_Color_Preset_6", "Colour Preset 6", "", "", "", 0, "", "", "6"},
    TActionRow{"Action_Color_Preset_7", "Colour Preset 7", "", "", "", 0, "", "", "7"},
    TActionRow{"Action_Color_Preset_8", "Colour Preset 8", "", "", "", 0, "", "", "8"},
    TActionRow{"Action_Color_Preset_9", "Colour Preset 9", "", "", "", 0, "", "", "9"},
    // Brush
    TActionRow{"Action_Brush_Size_Less", "Brush Size -", "", "", "", 0, "", "", "["},
    TActionRow{"Action_Brush_Size_More", "Brush Size +", "", "", "", 0, "", "", "]"},
    TActionRow{"Action_Scratchiness_Less", "Scratchiness -", "", "", "", 0, "", "", "a A"},
    TActionRow{"Action_Scratchiness_More", "Scratchiness +", "", "", "", 0, "", "", "s S"},
    TActionRow{"Action_Wetness_More", "Wetness +", "", "", "", 0, "", "", "Q w"},
    TActionRow{"Action_Wetness_Less", "Wetness -", "", "", "", 0, "", "", "q W"},
    TActionRow{"Action_Sprayer_Radius_More", "Sprayer Radius +", "", "", "", 0, "", "", "m M"},
    TActionRow{"Action_Sprayer_Radius_Less", "Sprayer Radius -", "", "", "", 0, "", "", "n N"},
    TActionRow{"Action_Toggle_Pusher", "Pusher", "", "", "", 0, "", "", "u U"},
    // The pen's top button (click, double click, press and hold) and the application-command keys
    TActionRow{"Action_Pen_Top_Click", "Pen Button Click", "", "", "", 0, "", "Meta+F20"},
    TActionRow{"Action_Pen_Top_Double_Click", "Pen Button Double Click", "", "", "", 0, "", "Meta+F19"},
    TActionRow{"Action_Pen_Top_Hold", "Pen Button Press and Hold", "", "", "", 0, "", "Meta+F18"},
    TActionRow{"Action_App_Back", "Back", "", "", "", 1, "", "Back"},
    TActionRow{"Action_App_Forward", "Forward", "", "", "", 2, "", "Forward"},
    TActionRow{"Action_App_Refresh", "Refresh", "", "", "", 3, "", "Refresh"},
    TActionRow{"Action_App_Stop", "Stop", "", "", "", 4, "", "Stop"},
    TActionRow{"Action_App_Search", "Search", "", "", "", 5, "", "Search"},
    TActionRow{"Action_App_Favorites", "Favorites", "", "", "", 6, "", "Favorites"},
    TActionRow{"Action_App_Home", "Home Page", "", "", "", 7, "", "Home Page"},
    TActionRow{"Action_App_Volume_Mute", "Volume Mute", "", "", "", 8, "", "Volume Mute"},
    TActionRow{"Action_App_Volume_Down", "Volume Down", "", "", "", 9, "", "Volume Down"},
    TActionRow{"Action_App_Volume_Up", "Volume Up", "", "", "", 10, "", "Volume Up"},
    TActionRow{"Action_App_Media_Next", "Media Next", "", "", "", 11, "", "Media Next"},
    TActionRow{"Action_App_Media_Previous", "Media Previous", "", "", "", 12, "", "Media Previous"},
    TActionRow{"Action_App_Media_Stop", "Media Stop", "", "", "", 13, "", "Media Stop"},
    TActionRow{"Action_App_Media_Play", "Media Play", "", "", "", 14, "", "Media Play;Toggle Media Play/Pause"},
    TActionRow{"Action_App_Mail", "Mail", "", "", "", 15, "", "Launch Mail"},
    TActionRow{"Action_Shortcut_Setup", "Shortcuts Setup...", "Shortcuts Setup", "", "", 0, "Edit"},
    TActionRow{"Action_Leap_Motion", "Leap Motion", "Opens the hand-tracker console", "", "", 0, ""},
    TActionRow{"Action_Show_Settle_Timer", "Settling Timer", "Show or hide the settling timer", "", "", 0, ""},
    TActionRow{"Action_Show_HUD_Console", "HUD Console", "Show or hide the console pad", "", "", 0, ""},
    TActionRow{"Action_Show_HUD_Brush_Tilt", "Brush tilt control pad", "Show or hide the brush tilt control pad", "", "", 0, ""},
};

} // namespace

// Wraps the array as pointer and length without copying a row, which works because Rows has static
// storage. The elements are const, so a user's own key assignments have to be kept elsewhere. A
// reader must split the two canvas fields differently. Chars is cut at spaces: "Q w" of
// Action_Wetness_More means the two characters Q and w. Keys must be cut at ";" only, since a key
// text may itself contain a space: SplitWords would break "Volume Mute" into two words that name
// no such key.
std::span<const TActionRow> ActionRows() { return Rows; }

// Names are compared exactly, including case and underscores: "ActionNew" finds the first row,
// "Action_New" finds nothing. An empty name finds nothing either, as no row has one. The search
// walks the table from the top, so its cost grows with the number of rows, unlike
// TActionRegistry::Find, which goes through an ordered index. The row found holds the built-in
// defaults only; whether a handler is bound to the command is known to the registry, not to this
// table. The pointer leads into the table itself, so the caller must not free it.
const TActionRow* FindActionRow(std::string_view name)
{
    // The loop variable has to be a reference, because its address is returned: a copy would be
    // gone once the function ends. The first match wins, so a name entered twice would hide the
    // later row here without a message, whereas TActionRegistry::Add throws when it is given the
    // same name again. The whole name must match, so "Action_Load_Artwork" is not confused with
    // its neighbours "Action_Load_ArtworkOld" and "Action_Load_Artwork_ActiveLayer".
    for (const TActionRow& r : Rows)
        if (r.Name == name) return &r;
    // Reached only after every row has been compared. An unknown name is an ordinary answer here,
    // not an error as in TActionRegistry::Bind, which throws std::out_of_range for one. Callers
    // therefore have to test the pointer before reading a field through it.
    return nullptr;
}

} // namespace quillora
