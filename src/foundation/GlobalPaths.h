#pragma once
// Process-wide values that exist before any window: the two folders every settings and data
// file name is built from, the settings file names, the build date and the quitting flag.

#include <chrono>
#include <string>

namespace quillora {

struct TGlobalPaths {
    std::string INIFileCustomPath;  // the user's "Config/" folder, with a trailing delimiter
    std::string DefaultPath;        // the factory data folder "Default/", with a trailing delimiter
};
// Empty until start-up sets it; written on the GUI thread only.
TGlobalPaths& GlobalPaths();

std::string GetConfigFileName();       // "Norvik.cfg"
std::string GetConfigFilePath();       // INIFileCustomPath + "Norvik.cfg"
std::string GetExtraConfigFilePath();  // INIFileCustomPath + "Norvik_extra.cfg"

// The per-user folder: $XDG_DATA_HOME/Quillora/Quillora x64/, with a trailing delimiter.
std::string GetUserDataFolder();
// The factory data folder, with a trailing delimiter: "Default/" beside the executable (build
// tree), else <prefix>/share/quillora/Default/ (installed), else $QUILLORA_DATA_DIR; "" if none.
std::string FindDefaultDataFolder();

// The date this binary was built, as a day, and as text "yyyy.mm.dd" (the program's short date).
std::chrono::sys_days BuildDate();
std::string BuildDateText();

// After the settings folder was imported or reset, nothing of this run may write into it: the
// next start reads what is there now. Stopping lasts until the process ends.
void StopSettingsFolderWrites();
// True when writes are stopped and path lies in the settings folder (INIFileCustomPath).
bool SettingsFolderWriteStopped(const std::string& path);

// Set once by the main window when the application begins to quit.
bool AppQuitting();
void SetAppQuitting(bool value);

} // namespace quillora
