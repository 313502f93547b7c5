#pragma once
// The program-wide options dialog over the main window: made with the settings window, its stored
// values restored and handed to the window's objects at once, and shown by the settings window's
// "More options".

namespace quillora {

class TDialogSystemSettings;
class TFormMain;
class TFormSettings;
class TGlobalPresetSection;

// Makes the dialog (owned by the window; the painting must exist), restores and re-applies it.
TDialogSystemSettings& MakeSystemSettingsDialog(TFormMain& window);

// The settings window's "Global Preset" section over the window's panel preset managers (those
// this program has: the brush panel's), its set kept in the user's Config folder when the window
// keeps its settings; restored at once.
TGlobalPresetSection& MakeGlobalPresetSection(TFormMain& window, TFormSettings& form);

} // namespace quillora
