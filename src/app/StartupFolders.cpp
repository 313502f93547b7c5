#include "app/StartupFolders.h"

#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"

#include <algorithm>
#include <vector>

namespace quillora {

namespace fs = std::filesystem;

TRenameFunction& MigrationRename()
{
    static TRenameFunction rename = [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        return !ec;
    };
    return rename;
}

bool MigrateOldLayout(const std::string& productFolder, const std::string& userFolder, std::string& problem)
{
    problem.clear();
    const fs::path product(productFolder);
    fs::path user(userFolder);
    if (!user.has_filename()) user = user.parent_path();  // "…/Quillora x64/"
    std::error_code ec;
    fs::path temp;
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        fs::path candidate = product / (".migrating-" + RandomString(6));
        if (fs::create_directory(candidate, ec)) temp = candidate;
    }
    if (temp.empty()) {
        problem = "cannot create a temporary folder in " + product.string();
        return false;
    }
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(product, ec))
        if (e.path() != temp) entries.push_back(e.path().filename());
    std::sort(entries.begin(), entries.end());

    std::vector<fs::path> moved;
    auto moveBack = [&] {
        std::vector<std::string> stuck;
        for (const auto& name : moved)
            if (!MigrationRename()(temp / name, product / name)) stuck.push_back(name.string());
        if (fs::is_empty(temp, ec)) {
            fs::remove(temp, ec);
        } else if (!stuck.empty()) {
            problem += "; could not move back, still in " + temp.string() + ":";
            for (const auto& s : stuck) problem += " " + s;
        }
    };
    for (const auto& name : entries) {
        if (!MigrationRename()(product / name, temp / name)) {
            problem = "cannot move " + (product / name).string() + " into " + temp.string();
            moveBack();
            return false;
        }
        moved.push_back(name);
    }
    if (!MigrationRename()(temp, user)) {
        problem = "cannot rename " + temp.string() + " to " + user.string();
        moveBack();
        return false;
    }
    return true;
}

TStartupFolders PrepareUserFolders()
{
    TStartupFolders f;
    f.ProductFolder = GetLocalAppDataSubFolder("Quillora");
    f.UserFolder = GetUserDataFolder();
    CheckAndCreateFolder(f.ProductFolder, true);

    std::error_code ec;
    f.OldLayout = fs::exists(f.ProductFolder + "Usage.log", ec);
    if (f.OldLayout && !fs::exists(f.UserFolder, ec)) {
        f.Migrated = MigrateOldLayout(f.ProductFolder, f.UserFolder, f.MigrationProblem);
        if (!f.Migrated) ShowErrorCode("Moving the older user data", -1, f.MigrationProblem);
    }
    if (!fs::exists(f.UserFolder, ec)) {
        CheckAndCreateFolder(f.UserFolder, true);
        CheckAndCreateFolder(f.UserFolder + "Config", true);
    }

    GlobalPaths().INIFileCustomPath = f.UserFolder + "Config/";
    GlobalPaths().DefaultPath = FindDefaultDataFolder();
    const std::string& config = GlobalPaths().INIFileCustomPath;
    const std::string& factory = GlobalPaths().DefaultPath;

    if (!fs::exists(config + "Data/Paper", ec) && !factory.empty())
        CopyFolder(factory + "Data/Paper", config + "Data/Paper", "*.*");
    const std::string paper = "Data/Paper/Xuan/PaperData1.qim";
    if (fs::is_regular_file(config + paper, ec) && fs::file_size(config + paper, ec) == OutdatedPaperFileSize &&
        !factory.empty())
        CopyFileChecked(factory + paper, config + paper);

    // The factory brush presets, once: afterwards the file is the painter's own.
    if (!factory.empty() && !fs::exists(config + "Brush.cfg", ec) && fs::is_regular_file(factory + "Brush.cfg", ec))
        CopyFileChecked(factory + "Brush.cfg", config + "Brush.cfg");

    f.SettingsExisted = fs::exists(GetConfigFilePath(), ec);
    return f;
}

} // namespace quillora
