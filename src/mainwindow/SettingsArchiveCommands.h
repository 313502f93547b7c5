#pragma once
// The settings folder as a whole, from the File menu: "Export Settings..." packs it into a ZIP
// archive (after writing what the window keeps, as quitting would), "Import Settings..." puts an
// archive's settings in its place, and "Factory Reset..." removes it so that the next start
// begins from the factory settings. Import and reset ask first, take effect at the next start
// and stop every further write into the folder in this run; a refused archive or a folder that
// cannot be removed changes nothing, and writing goes on.

namespace quillora {

class TFormMain;

// Binds "Action_Settings_Export", "Action_Settings_Import" and "Action_Settings_Factory_Reset".
void BindSettingsArchiveActions(TFormMain& window);

} // namespace quillora
