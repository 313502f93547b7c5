#pragma once
// Pens told apart by serial, in the main window: the settings window's "PenID" section holds one
// profile per pen; the pen switcher picks it when the pen changes, and the profile's display
// name selects the brush and colour presets of that name.

namespace quillora {

class TFormMain;
class TFormSettings;
class TPenIDSection;

// Makes the section (its set kept in the user's Config folder when the window keeps its
// settings), reads it and hands it to the window's pen switcher.
TPenIDSection& MakePenIDSection(TFormMain& window, TFormSettings& form);
// After asking: empties the pens' profiles and deletes the brush presets whose names begin with
// "[ID]"; true when cleared.
bool ClearPenIDProfiles(TFormMain& window);

} // namespace quillora
