#pragma once
// The tasks an extra input (a controller button, a pen or mouse side button, a touch gesture,
// a media key) can be given, in one table: each task's stored name (never translated), the
// caption its list shows (made of translatable words), the action row that carries it out,
// whether holding the input repeats it, and the held state it stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

enum class TShortcutAssigment : std::uint8_t {
    saNone, saUndo, saRedo, saWetnessInc, saWetnessDec, saBrushSizeInc, saBrushSizeDec,
    saScratchinessInc, saScratchinessDec, saLightnessInc, saLightnessDec, saErase, saEraseState,
    saColorPicker, saColorPickerTog, saDry, saZoom, saZoomIn, saZoomOut, saPan, saRotate,
    saRotateL, saRotateR, saViewReset, saFlipH, saOverlayTog, saSprayerTog, saSprayerRadInc,
    saSprayerRadDec, saCopy, saPaste, saClear, saAddMoisture, saPigmentAdj, saPigmentInc,
    saPigmentDec, saNoColorTog, saDepBlendInc, saDepBlendDec, saPusherTog, saLyrStainInc,
    saLyrStainDec, saSettlePaint, saLiftPaint, saSaturationInc, saSaturationDec,
};
inline constexpr int ShortcutAssignmentCount = 46;

// The state a held input with this task stands for (a held key would give the same).
enum class TShortcutHeld : std::uint8_t { shNone, shColorPicker, shZoom, shPan, shRotate };

struct TShortcutTaskRow {
    TShortcutAssigment Task;
    std::string_view StoredName;
    // The caption: Word, then Suffix as it stands ("+", "-", "-/+") or, with Bracket, the
    // translated Suffix in brackets ("Eraser (State)"). saNone shows "- None -".
    std::string_view Word, Suffix;
    bool Bracket;
    // The action row that carries the task out; empty for the tasks carried out otherwise.
    std::string_view Action;
    // A step (undo, redo, a +/- change, zoom or turn): holding the input repeats it. Toggles,
    // states and commands act once a press.
    bool Repeats;
    TShortcutHeld Held;
};

const TShortcutTaskRow& ShortcutTaskRow(TShortcutAssigment task);
inline const TShortcutTaskRow& ShortcutTaskRow(int ordinal) { return ShortcutTaskRow(TShortcutAssigment(ordinal)); }
std::string_view ShortcutStoredName(TShortcutAssigment task);
// The task whose stored name is exactly name (letter case counts); nothing otherwise.
std::optional<TShortcutAssigment> ShortcutTaskOfStoredName(std::string_view name);
// The caption with the words as they stand (translate turns a word into the user's language).
std::string ShortcutCaption(TShortcutAssigment task, std::string (*translate)(std::string_view) = nullptr);

} // namespace quillora
