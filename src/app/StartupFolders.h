#pragma once
// The per-user folder tree the program starts from: the product folder $XDG_DATA_HOME/Quillora,
// the user folder inside it, the settings folder, the user's paper data, and the one-time move
// of the older layout (user data directly in the product folder) into the user folder.

#include <filesystem>
#include <functional>
#include <string>

namespace quillora {

// Size of the factory paper file of an earlier release; a user copy of exactly this size is
// replaced by the current factory file.
inline constexpr std::uintmax_t OutdatedPaperFileSize = 609372;

struct TStartupFolders {
    std::string ProductFolder;  // with a trailing delimiter
    std::string UserFolder;     // GetUserDataFolder()
    bool OldLayout = false;     // "Usage.log" lay directly in the product folder
    bool Migrated = false;
    bool SettingsExisted = false;
    std::string MigrationProblem;  // empty unless the move of the older layout failed
};

// A rename, replaceable by tests to inject failures; true on success.
using TRenameFunction = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;
TRenameFunction& MigrationRename();

// Moves everything in productFolder into userFolder (a sub-folder of it that does not exist):
// first into a temporary folder inside productFolder, one rename per entry, then that folder is
// renamed to userFolder. Any failed rename moves every entry back where it was, deletes the
// temporary folder only when it is empty, returns false and describes the problem in problem.
bool MigrateOldLayout(const std::string& productFolder, const std::string& userFolder, std::string& problem);

// Steps of the main routine before any window: the product folder (throws EQuilloraError when
// it cannot be made), the migration, the user and "Config" folders, the global paths, the
// user's paper data, the paper refresh, and whether the main settings file existed.
TStartupFolders PrepareUserFolders();

} // namespace quillora
