#pragma once
// What a reference-image panel keeps between runs under its own name (the section of its form,
// "UIRefImageOverlay", "UIRefImageUnderlay"): the flip button, "Auto reload" and the sequence
// section's roll-up as settings rows of that form, and the picture dialog's last folder and the
// sequence folder in the window's storage. Whichever window hosts the panel keeps them alike.

#include "params/SettingsModel.h"

#include <string>

namespace quillora {

class TMemIniFile;
class TUIRefImage;

// Gives the panel its stored choices and keeps the model following the painter's changes from
// then on. ini (may be null) holds the folders.
void RestoreRefImageChoices(TUIRefImage& panel, TSettingsModel& model, const std::string& form, const TMemIniFile* ini);
// Writes the folders; the rows go with the settings model.
void SaveRefImageFolders(const TUIRefImage& panel, const std::string& form, TMemIniFile& ini);

} // namespace quillora
