#pragma once
// The settings model kept in the two settings files: "Norvik.cfg" (main) and
// "Norvik_extra.cfg" (casual), in the user's Config folder. Each setting lives in the section
// named after its form, under "<Control>.<Property>" ("CheckBox_Shadow.Checked",
// "FrameSlider_wetDarkening.Value", "ComboBox_UndoLevel.ItemIndex"); a named value of a form
// that is no control ("GeometricAidAngle") is kept under its name alone, and so are the settings
// window's lists it keeps as named values ("UserMode", "ControllerMode", "BrushTiltControlMode").
// The window's page stack is kept under "PageControlMain.ActivePage" by its page's name; the main
// file also keeps it as "MainTabIndex", and the brush panel's eraser strength as "EraserStength"
// (read after the rows' own keys).
// The main file scrambles the one name "UILanguage". The same file holds the other windows'
// sections: only the settings' own keys are read and written here.
//
// Main rows are written to both files and restored from both, the casual file last; casual
// rows go to the casual file only. The settings window's named values are the main file's: the
// casual file writes them with their defaults ("UILanguage=0") and restores none of them. A restore goes value by value: a value that cannot be read,
// is not finite or lies outside its row's range keeps the current value and is reported; every
// other value still applies.

#include "params/SettingsModel.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace quillora {

class TMemIniFile;

enum class TSettingsFile : std::uint8_t { sfMain, sfCasual };

// "Control.Property", or the name alone for a named value.
std::string StoredSettingKey(TSettingId id);
// The property a control keeps its value in: "Checked", "State", "Down", "RollUpState",
// "ItemIndex", "TabIndex", "SelectedColor" or "Value"; "" for a named value.
std::string_view StoredSettingProperty(TSettingId id);
bool KeptInSettingsFile(TSettingId id, TSettingsFile file);
// The key in that file: the main file keeps "UILanguage" under its scrambled name
// (EncryptString with StoredNameScrambleKey).
std::string StoredSettingKey(TSettingId id, TSettingsFile file);
inline constexpr std::uint16_t StoredNameScrambleKey = 719;
// False for a value a file keeps for the record only ("UILanguage": the language file decides
// the interface language), which a restore leaves as it is.
bool RestoredFromSettingsFile(TSettingId id);

// The settings window's pages in the order of its page stack, by the names the main file keeps
// the page shown under ("PageControlMain.ActivePage").
inline constexpr std::array<std::string_view, 7> SettingsWindowPageNames{
    "TabSheet_PaperMat", "TabSheet_PaperOp", "TabSheet_Layers", "TabSheet_Brushes",
    "TabSheet_Colors",   "TabSheet_App",     "TabSheet_Debug"};

// The file names of the two stores in the user's Config folder.
inline constexpr std::string_view MainSettingsFileName = "Norvik.cfg";
inline constexpr std::string_view CasualSettingsFileName = "Norvik_extra.cfg";

// The bytes of a settings file as the INI store should read them: UTF-16 saved without a
// byte-order mark (as some editors do) gets its mark, so it is read as UTF-16 and written back
// marked; other bytes come back as they are. UTF-16 is told by its pairs of bytes: the brackets,
// "=", names and digits of a settings file are ASCII, so one byte of nearly every pair is zero.
std::string MarkUnmarkedUtf16(std::string bytes);

// A stored value that was not applied, and why.
struct TSettingsFileProblem {
    std::string File;    // the store's file name (no folder), for the console line
    std::string Section, Key;
    std::string Text;    // the stored text, cut to a readable length
    std::string Reason;
    std::string ConsoleLine() const;  // "Norvik.cfg: [FormSettings] Key = "text": reason; kept"
};

struct TSettingsFileLoad {
    int Applied = 0;  // rows that took a stored value (a row read under two keys counts once)
    // A value was found under a key an earlier version of the program wrote ("<Control>="):
    // the store should be written back at once in today's form.
    bool OlderFormat = false;
    std::vector<TSettingsFileProblem> Problems;
};

// Restores the rows kept in the file from ini without notifying anyone (replay afterwards);
// keys that are missing keep the current value quietly.
TSettingsFileLoad RestoreSettingsFile(TSettingsModel& model, const TMemIniFile& ini, TSettingsFile file);

// Writes the rows kept in the file into ini under today's keys and removes the keys an
// earlier version wrote for them. Other sections and keys stay as they are.
void SaveSettingsFile(const TSettingsModel& model, TMemIniFile& ini, TSettingsFile file);

// The order in which pushed settings are handed to the objects that keep their own copies
// after a restore: those of the main file, then those of the casual file, as the settings
// window's handlers run them (some twice), then every other pushed setting in table order.
std::vector<TSettingId> RestoreReplayOrder();

// Hands the restored values on (RestoreReplayOrder).
void ReplayRestoredSettings(TSettingsModel& model);

} // namespace quillora
