/*
 * Keeps a panel's profiles in step between an INI store, a list of names and a bound file, and
 * carries values between that store and the settings model. Entry n of FNames belongs to section
 * "Profile n", and the list's size is the profile count, so edits of the list change both and then
 * call Flush. The bound file, a whole imported set and the factory copy are all read through
 * LoadFromFile, which checks before it replaces anything. On a data host a profile's folder is
 * found by its name, so an edit works out the old path before it changes names or indexes.
 */
#include "params/ProfileSet.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/Formatting.h"
#include "foundation/GlobalPaths.h"

namespace quillora {

namespace {

constexpr std::string_view MainSection = "Main";
constexpr std::string_view CountKey = "Profile Count";
constexpr std::string_view LastUsedKey = "Profile Last Used";
// Written and read as plain text in every kind, also where the control keys are scrambled.
constexpr std::string_view NameKey = "Name";

// The properties in which the panels' controls keep their values: sliders and spin edits
// (Value, Position), check boxes and switches (Checked, State, Down), lists (ItemIndex). A
// control's other properties (its hint, its size) are never a setting.
constexpr std::array<std::string_view, 7> ValueProperties = {"Value", "Position", "Checked", "State", "Down", "ItemIndex",
                                                            "SelectedColor"};

// Switches are stored as words by some controls.
bool ParseSwitchWord(std::string_view text, double& value)
{
    const std::string t = Trim(text);
    for (std::string_view word : {"TRUE", "YES", "Y", "FALSE", "NO", "N"})
        if (SameTextIgnoreCase(t, word)) {
            // The first letter of the matched list word decides, not the text's own case: "no"
            // matches "NO" and gives 0, " Yes " is trimmed, matches "YES" and gives 1. Without a
            // match value is left untouched.
            value = (word[0] == 'F' || word[0] == 'N') ? 0.0 : 1.0;
            return true;
        }
    return false;
}

// The control key a scrambled key name stands for; nothing for a name that is not scrambled
// text (named values such as the tuft-shape graph's keys stay plain in every kind).
std::optional<std::string> UnscrambledKey(std::string_view key)
{
    // Only a name starting with "$" is tried, so "Name" and plain named values drop out here
    // without a decryption.
    if (key.empty() || key[0] != '$') return std::nullopt;
    try {
        return DecryptString(key, ProfileKeyScrambleKey);
    } catch (const EQuilloraError&) {
        // A plain name may start with "$" too; failing to decrypt marks it as not scrambled and
        // does not fail the whole read.
        return std::nullopt;
    }
}

// The most value lines one section of a set's text holds, counted on its bytes before any store
// is built from them. Line feeds, "[" and "=" are single ASCII bytes in UTF-8 and the code page
// and one byte of two in UTF-16, whose zero bytes are passed over.
std::size_t LargestSectionValueCount(std::string_view bytes)
{
    // For "[A]", "a=1", "b=2", "[B]", "c=3" the header of B closes A at 2 and restarts at 0; c
    // brings current to 1, and the result is 2.
    std::size_t largest = 0, current = 0;
    bool lineStart = true, hasValue = false;
    for (const char c : bytes) {
        if (c == '\n') {
            // A line counts once however many "=" it holds, and only when its line feed arrives.
            current += hasValue ? 1 : 0;
            lineStart = true;
            hasValue = false;
        } else if (c != '\0' && c != '\r' && !(lineStart && (c == ' ' || c == '\t'))) {
            // A "[" opens a section only as the first character of a line after blanks; further
            // along it is part of a key or value.
            if (lineStart && c == '[') {
                largest = std::max(largest, current);
                current = 0;
            }
            hasValue = hasValue || c == '=';
            lineStart = false;
        }
    }
    // The last section has no header after it to close it, and its last line may lack a line feed,
    // so both are added here.
    return std::max(largest, current + (hasValue ? 1 : 0));
}

int ReadProfileCount(const TMemIniFile& ini, const std::string& fileName)
{
    // Two defaults tell a readable number from a missing or unreadable one.
    const int count = ini.ReadInteger(MainSection, CountKey, -1);
    // A missing count gives -1 and then -2, which differ, so it is refused as unreadable. A stored
    // -1 gives -1 both times, passes here and is refused by the range check below.
    if (count != ini.ReadInteger(MainSection, CountKey, -2))
        throw EProfileSetError(fileName + ": not a preset set (no readable \"Profile Count\" in section \"Main\")");
    if (count < 0 || count > MaxProfileCount)
        throw EProfileSetError(fileName + ": \"Profile Count\" " + std::to_string(count) + " is outside 0.." +
                               std::to_string(MaxProfileCount));
    return count;
}

} // namespace

namespace {

namespace fs = std::filesystem;

// A real folder: a symbolic link, even to a folder, is not one.
bool IsRealFolder(const std::string& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, where status would report the folder it leads to.
    // An error gives another type and so false.
    return !path.empty() && fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// The data root has no symbolic link below the set's folder: a link there could lead a
// profile's folder anywhere.
bool DataRootIsPlain(const std::string& folder, const std::string& subPath)
{
    fs::path at(folder);
    for (const fs::path& part : fs::path(subPath)) {
        // Iterating a path that ends in a slash yields an empty last part, which names no folder.
        if (part.empty()) continue;
        at /= part;
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(at, ec).type();
        // Nothing can exist below a part that does not exist, so there is no link left to find;
        // the folders may still be made later.
        if (type == fs::file_type::not_found) return true;
        if (type != fs::file_type::directory) return false;
    }
    return true;
}

// Copies the regular files below from into to (folders made as needed); links and other kinds
// are passed over, never followed.
void CopyRegularFiles(const fs::path& from, const fs::path& to)
{
    // The target folder is made even when the source is empty. Files already in the target stay
    // unless one of the same name is copied over them. Failures leave as filesystem_error, with
    // the files copied so far in place; the callers turn it into the set's own error types.
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        // The type is read without following links, so a link matches neither branch below. This
        // also keeps the recursion from running in circles through a link to a parent folder.
        const fs::file_type type = e.symlink_status().type();
        if (type == fs::file_type::directory) CopyRegularFiles(e.path(), to / e.path().filename());
        else if (type == fs::file_type::regular)
            fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
    }
}

} // namespace

std::string TProfileSet::ProfileName(int index) const
{
    if (index < 0 || index >= ProfileCount()) return "";
    return FNames[std::size_t(index)];
}

std::vector<std::pair<std::string, std::string>> TProfileSet::ControlEntries(int index) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (index < 0 || index >= ProfileCount()) return entries;
    for (auto& [key, value] : FStorage.ReadSectionEntries(SectionName(index))) {
        if (!FKind.ScrambledKeys) {
            // The profile's name shares the section with the values, so it is filtered out here;
            // in a scrambled kind UnscrambledKey already drops it.
            if (!SameTextIgnoreCase(key, NameKey)) entries.emplace_back(std::move(key), std::move(value));
        } else if (std::optional<std::string> plain = UnscrambledKey(key)) {
            entries.emplace_back(std::move(*plain), std::move(value));
        }
    }
    return entries;
}

std::string TProfileSet::LoadBoundFile()
{
    const std::string file = FilePath();
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return {};
    try {
        LoadFromFile(file);
    } catch (const EQuilloraError& e) {
        // From here on Flush throws when there is something to write, which keeps later edits from
        // replacing the file that could not be read.
        SetWriteRefused(true);
        return e.what();
    }
    return {};
}

void TProfileSet::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
    if (ec) throw EProfileSetError("Cannot read " + fileName + ": " + ec.message());
    if (size > std::uintmax_t(MaxProfileSetBytes))
        throw EProfileSetError(fileName + ": larger than " + std::to_string(MaxProfileSetBytes) + " bytes, not a preset set");
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        bytes.resize(std::size_t(size));
        // A file that became shorter since its size was taken fails this read and is refused, not
        // loaded in part.
        if (!in || !in.read(bytes.data(), std::streamsize(size))) throw EProfileSetError("Cannot read " + fileName);
    }
    // Refused before the store is built: building it is what costs.
    if (LargestSectionValueCount(bytes) > std::size_t(MaxProfileKeys))
        throw EProfileSetError(fileName + ": a profile holds more than the " + std::to_string(MaxProfileKeys) +
                               " values a profile can hold; not a preset set");
    TMemIniFile ini;
    ini.SetText(bytes);
    const int count = ReadProfileCount(ini, fileName);
    std::vector<std::string> names;
    names.reserve(std::size_t(count));
    // The section name is the default, so a profile 2 without a "Name" is called "Profile 2". The
    // names go into a local list, and the members are replaced only once nothing more can be
    // refused.
    for (int n = 0; n < count; ++n) names.push_back(ini.ReadString(SectionName(n), NameKey, SectionName(n)));
    FStorage = std::move(ini);
    FNames = std::move(names);
    // The old index belonged to the list just replaced.
    FCurrent = -1;
    // The set now equals the file it was read from. A caller that loads some other file into a
    // bound set must mark it changed, or Flush writes nothing.
    FDirty = false;
}

void TProfileSet::TakeProfiles(TProfileSet&& other)
{
    // Only the store and the names move over. The folders, the write flags and the update depth
    // stay those of this set, so the profiles taken over are written to this set's file.
    FStorage = std::move(other.FStorage);
    FNames = std::move(other.FNames);
    FCurrent = -1;
    FDirty = true;
    // A moved-from vector has no promised content; clearing it makes other's count 0.
    other.FNames.clear();
    other.FCurrent = -1;
}

void TProfileSet::SaveToFile(const std::string& fileName)
{
    // The settings folder was replaced in this run: the next start reads it as it is now.
    if (SettingsFolderWriteStopped(fileName)) return;
    // The count and the current profile are written into a copy, which becomes the store only
    // after the file is saved. If saving throws, the store and FDirty are as before and a later
    // Flush tries again.
    TMemIniFile out = FStorage;
    out.WriteInteger(MainSection, CountKey, ProfileCount());
    out.WriteInteger(MainSection, LastUsedKey, FCurrent);
    out.SaveToFile(fileName);
    FStorage = std::move(out);
    // Saving elsewhere leaves the bound file behind the set, so the change stays pending.
    if (fileName == FilePath()) FDirty = false;
}

bool TProfileSet::LoadWholeSetFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    LoadFromFile(fileName);
    if (IsDataHost() && !FFolder.empty()) {
        // The profiles' data folders, exported beside the file, come back with them.
        const fs::path dataIn = fs::path(fileName).replace_extension().string() + "_Data";
        try {
            for (int i = 0; i < ProfileCount(); ++i) {
                const std::string folder = ProfileDataFolder(i);
                const fs::path from = dataIn / FNames[std::size_t(i)];
                // An empty folder means the name is no single path component or the data root
                // holds a link; it is tested first, so a path built from such a name is not even
                // looked at.
                if (!folder.empty() && IsRealFolder(from.string())) CopyRegularFiles(from, folder);
            }
        } catch (const fs::filesystem_error& e) {
            throw EProfileSetError("Cannot copy the data folders of " + fileName + ": " + e.code().message());
        }
    }
    // LoadFromFile cleared the flag, but the bound file still holds the former set.
    FDirty = true;
    Flush();
    // Applied after the write, so the file just written records -1 as last used; OpenLastProfile
    // turns that into profile 0, the same one applied here.
    if (ProfileCount() > 0) SetCurrentProfile(0);
    return true;
}


void TProfileSet::Bind(std::string folder, std::string factoryFolder, std::string dataSubPath)
{
    FFolder = std::move(folder);
    FFactoryFolder = std::move(factoryFolder);
    FDataSubPath = std::move(dataSubPath);
    // "Data\Brush\" becomes "Data/Brush": DataRoot adds the closing slash itself, and
    // DataRootIsPlain walks the path part by part. A path of slashes only ends up empty, which
    // makes the set no data host.
    std::replace(FDataSubPath.begin(), FDataSubPath.end(), '\\', '/');
    while (!FDataSubPath.empty() && FDataSubPath.back() == '/') FDataSubPath.pop_back();
}

std::string TProfileSet::FilePath() const
{
    return FFolder.empty() ? std::string() : (fs::path(FFolder) / FileName()).string();
}

std::string TProfileSet::FactoryFilePath() const
{
    return FFactoryFolder.empty() ? std::string() : (fs::path(FFactoryFolder) / FileName()).string();
}

std::string TProfileSet::DataRoot() const
{
    if (!IsDataHost() || FFolder.empty()) return "";
    return (fs::path(FFolder) / FDataSubPath).string() + "/";
}

bool TProfileSet::IsSafeFolderName(std::string_view name)
{
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    if (SameTextIgnoreCase(name, "Data")) return false;
    // The length 3 is given because the literal holds a NUL, at which a view made without a length
    // would end.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string TProfileSet::ProfileDataFolder(int index) const
{
    if (!IsDataHost() || index < 0 || index >= ProfileCount()) return "";
    const std::string& name = FNames[std::size_t(index)];
    // Tested on each call, since a name can come from a hand-edited file and the folders on disk
    // can change while the program runs.
    if (!IsSafeFolderName(name) || !DataRootIsPlain(FFolder, FDataSubPath)) return "";
    return DataRoot() + name + "/";
}

bool TProfileSet::HasDataFolder(int index) const
{
    const std::string folder = ProfileDataFolder(index);
    // The closing slash is cut off because a path ending in one can make the system follow a link,
    // and a linked folder would then pass as a real one.
    return !folder.empty() && IsRealFolder(folder.substr(0, folder.size() - 1));
}

std::string TProfileSet::NameRefusal(const std::string& name, int index) const
{
    if (Trim(name).empty()) return "A preset needs a name.";
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return "A preset's name cannot hold a line break or a NUL character.";
    if (IsDataHost() && !IsSafeFolderName(name))
        return "\"" + name + "\" cannot name the preset's data folder: use no \"/\" or \"\\\", and not \".\", \"..\" or \"Data\".";
    // With names "A" and "B", a new "A" is refused in every set. Renaming profile 1 to "A" is
    // refused only on a data host, where both would own the folder "A". A profile may keep its own
    // name, and the comparison is case-sensitive.
    for (int i = 0; i < ProfileCount(); ++i)
        if (i != index && FNames[std::size_t(i)] == name && (index < 0 || IsDataHost()))
            return "The name \"" + name + "\" is taken. Please try another.";
    return "";
}

void TProfileSet::Flush()
{
    // These quiet returns come before the refusal below, so a refused set throws only when there
    // is a change to write. The change stays marked, and a later Flush picks it up.
    if (FFolder.empty() || FPauseFlush || FUpdateDepth > 0 || !FDirty) return;
    if (FWriteRefused) throw EProfileSetError(FilePath() + " is not written: it could not be read in this run");
    SaveToFile(FilePath());
}

void TProfileSet::EndUpdate()
{
    // Going from depth 2 to 1 writes nothing, as Flush returns while the depth is above 0; going
    // from 1 to 0 writes. Calls without a BeginUpdate leave the depth at 0.
    if (FUpdateDepth > 0) --FUpdateDepth;
    Flush();
}

int TProfileSet::AddProfile(const std::string& name)
{
    if (IsDataHost())
        if (const std::string why = NameRefusal(name, -1); !why.empty()) throw EProfileSetError(why);
    std::string copyFrom;
    if (FCurrent >= 0 && HasDataFolder(FCurrent)) copyFrom = ProfileDataFolder(FCurrent);
    const int index = ProfileCount();
    if (!copyFrom.empty()) {
        // Built from the name directly, as ProfileDataFolder knows only profiles already in the
        // list. The copy comes before the list changes, so a failed one adds no profile, though
        // the folder may be there in part.
        const std::string folder = DataRoot() + name;
        try {
            CopyRegularFiles(copyFrom, folder);
        } catch (const fs::filesystem_error& e) {
            throw EProfileSetError("Cannot create " + folder + ": " + e.code().message());
        }
    }
    // Sections at or beyond the count are ignored on loading but stay in the store. With two
    // profiles, a leftover "Profile 2" would otherwise lend its values to the new one.
    FStorage.EraseSection(SectionName(index));
    FStorage.WriteString(SectionName(index), NameKey, name);
    FNames.push_back(name);
    FDirty = true;
    Flush();
    return index;
}

bool TProfileSet::RenameProfile(int index, const std::string& name)
{
    if (index < 0 || index >= ProfileCount()) return false;
    if (IsDataHost())
        if (const std::string why = NameRefusal(name, index); !why.empty()) throw EProfileSetError(why);
    // The path is made from the profile's name, so it must be taken before the name changes.
    const std::string oldFolder = HasDataFolder(index) ? ProfileDataFolder(index) : std::string();
    FStorage.WriteString(SectionName(index), NameKey, name);
    FNames[std::size_t(index)] = name;
    FDirty = true;
    Flush();
    if (!oldFolder.empty()) {
        const std::string from = oldFolder.substr(0, oldFolder.size() - 1), to = DataRoot() + name;
        std::error_code ec;
        // The target is looked for first, because a rename can replace an empty folder on some
        // systems. When one is found the rename is not tried and ec stays clear, which selects the
        // "The target exists." text; otherwise ec holds the rename's own result.
        if (from != to && (fs::exists(fs::symlink_status(to, ec)) || (fs::rename(from, to, ec), ec)))
            throw EProfileSetError("Failed renaming data folder '" + from + "' -> '" + to + "'." +
                                   (ec ? " " + ec.message() : std::string(" The target exists.")));
    }
    return true;
}

bool TProfileSet::DeleteProfile(int index, bool withDataFolder)
{
    if (index < 0 || index >= ProfileCount()) return false;
    // Taken while the profile is still in the list; afterwards the index means the next profile.
    const std::string folder = withDataFolder && HasDataFolder(index) ? ProfileDataFolder(index) : std::string();
    // The profile's section goes; each later one is renamed one place up, staying where it
    // stands in the file.
    const int count = ProfileCount();
    FStorage.EraseSection(SectionName(index));
    std::vector<std::pair<std::string, std::string>> renames;
    // Deleting 1 of 4 renames "Profile 2" to "Profile 1" and "Profile 3" to "Profile 2", so the
    // sections keep matching FNames without gaps.
    for (int i = index + 1; i < count; ++i) renames.emplace_back(SectionName(i), SectionName(i - 1));
    FStorage.RenameSections(renames);
    FNames.erase(FNames.begin() + index);
    FStorage.WriteInteger(MainSection, CountKey, ProfileCount());
    if (FCurrent == index) FCurrent = -1;
    else if (FCurrent > index) --FCurrent;
    FDirty = true;
    Flush();
    // The folder goes only after the set is written. If Flush throws, the files are still there
    // for the profile the file on disk still lists.
    if (!folder.empty()) {
        std::error_code ec;
        fs::remove_all(folder.substr(0, folder.size() - 1), ec);  // removes links, never what they name
        if (ec) throw EProfileSetError("Cannot remove " + folder + ": " + ec.message());
    }
    return true;
}

bool TProfileSet::SwapProfiles(int a, int b)
{
    if (a < 0 || b < 0 || a >= ProfileCount() || b >= ProfileCount()) return false;
    if (a == b) return true;
    std::vector<int> order(static_cast<std::size_t>(ProfileCount()));
    for (int i = 0; i < ProfileCount(); ++i) order[std::size_t(i)] = i;
    // Swapping 0 and 2 of three profiles gives the order 2, 1, 0.
    std::swap(order[std::size_t(a)], order[std::size_t(b)]);
    Rearrange(order);
    return true;
}

void TProfileSet::Rearrange(const std::vector<int>& newOrder)
{
    const int count = ProfileCount();
    if (int(newOrder.size()) != count)
        throw EProfileSetError("Rearrange: " + std::to_string(newOrder.size()) + " places for " + std::to_string(count) + " profiles");
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const int old : newOrder) {
        // The right length, every index in range and none twice together make a permutation, so no
        // profile can be lost or doubled. This is settled before anything changes.
        if (old < 0 || old >= count || seen[std::size_t(old)]) throw EProfileSetError("Rearrange: not an order of the profiles");
        seen[std::size_t(old)] = true;
    }
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> names(static_cast<std::size_t>(count));
    int current = -1;
    for (int i = 0; i < count; ++i) {
        const int old = newOrder[std::size_t(i)];
        // The order 2, 0, 1 renames "Profile 2" to "Profile 0", "Profile 0" to "Profile 1" and
        // "Profile 1" to "Profile 2"; a current profile 0 becomes 1. The new names are old names
        // of other sections, so the renames are handed over as one list, not made one by one.
        if (old != i) renames.emplace_back(SectionName(old), SectionName(i));
        names[std::size_t(i)] = FNames[std::size_t(old)];
        if (old == FCurrent) current = i;
    }
    // The order is the one already in force: the set is not marked changed and no write happens.
    if (renames.empty()) return;
    FStorage.RenameSections(renames);
    FNames = std::move(names);
    FCurrent = current;
    FDirty = true;
    Flush();
}

bool TProfileSet::MoveProfile(int from, int to)
{
    const int count = ProfileCount();
    if (from < 0 || to < 0 || from >= count || to >= count) return false;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (i != from) order.push_back(i);
    // The place counts in the list without the moved profile, which makes it the final index.
    // Moving 0 to 2 of four leaves 1, 2, 3 and gives 1, 2, 0, 3.
    order.insert(order.begin() + to, from);
    Rearrange(order);
    return true;
}

bool TProfileSet::RestoreFactoryDefault()
{
    const std::string factory = FactoryFilePath();
    if (factory.empty()) return false;
    // The factory file is read into a separate, unbound set, and its profiles are taken over only
    // after the data files are copied. An error in either step leaves this set's profiles as they
    // were.
    TProfileSet fresh(FKind);
    fresh.LoadFromFile(factory);
    if (IsDataHost() && !FFolder.empty()) {
        const fs::path factoryData = fs::path(FFactoryFolder) / FDataSubPath;
        if (IsRealFolder(factoryData.string())) {
            if (!DataRootIsPlain(FFolder, FDataSubPath)) throw EProfileSetError(DataRoot() + " is not a plain folder");
            try {
                // Files are added or overwritten, not removed, so folders of other profiles remain
                // under the data root.
                CopyRegularFiles(factoryData, DataRoot());
            } catch (const fs::filesystem_error& e) {
                throw EProfileSetError("Cannot copy " + factoryData.string() + ": " + e.code().message());
            }
        }
    }
    TakeProfiles(std::move(fresh));
    FDirty = true;
    Flush();
    return true;
}

void TProfileSet::ExportWholeSet(const std::string& fileName)
{
    // Works on a copy and does not go through SaveToFile, so the set's own store and its pending
    // changes are unaffected.
    TMemIniFile out = FStorage;
    out.WriteInteger(MainSection, CountKey, ProfileCount());
    out.WriteInteger(MainSection, LastUsedKey, FCurrent);
    out.SaveToFile(fileName);
    if (!IsDataHost()) return;
    const fs::path dataOut = fs::path(fileName).replace_extension().string() + "_Data";
    try {
        for (int i = 0; i < ProfileCount(); ++i)
            if (HasDataFolder(i)) {
                const std::string folder = ProfileDataFolder(i);
                CopyRegularFiles(folder, dataOut / FNames[std::size_t(i)]);
            }
    } catch (const fs::filesystem_error& e) {
        throw EQuilloraError("Cannot write " + dataOut.string() + ": " + e.code().message());
    }
}

int TProfileSet::StoredLastUsed() const
{
    // Reads what was loaded or last saved, not FCurrent: choosing another profile shows up here
    // only after a save. An index the list no longer reaches counts as none.
    const int last = FStorage.ReadInteger(MainSection, LastUsedKey, -1);
    return last >= 0 && last < ProfileCount() ? last : -1;
}

bool TProfileSet::SetCurrentProfile(int index)
{
    if (index < 0 || index >= ProfileCount()) return false;
    // Set before the callback, so CurrentProfile() already gives the new index inside it. The set
    // is not marked changed, so choosing a profile causes no write by itself.
    FCurrent = index;
    if (OnApplyProfile) OnApplyProfile(*this, index);
    return true;
}

int TProfileSet::FindProfile(const std::string& name) const
{
    const auto it = std::find(FNames.begin(), FNames.end(), name);
    return it == FNames.end() ? -1 : int(it - FNames.begin());
}

bool TProfileSet::ApplyIfFound(const std::string& name)
{
    const int index = FindProfile(name);
    return index >= 0 && SetCurrentProfile(index);
}

TRestoreReport ApplyProfileToModel(const TProfileSet& set, int index, TSettingsModel& model)
{
    TRestoreReport report;
    for (const auto& entry : set.ControlEntries(index)) {
        // Named, not structured bindings: the lambda below captures them.
        const std::string& key = entry.first;
        const std::string& text = entry.second;
        auto skip = [&](const char* reason) { report.Skipped.push_back({key, text, reason}); };
        // Control names hold underscores themselves, so the last one divides:
        // "FrameSlider_Brush_Size_Value" gives "FrameSlider_Brush_Size" and "Value".
        const std::size_t cut = key.rfind('_');
        if (cut == std::string::npos) {
            skip("not a control value");
            continue;
        }
        const std::string_view control = std::string_view(key).substr(0, cut);
        const std::string_view property = std::string_view(key).substr(cut + 1);
        const bool valueProperty = IsStringInList(property, ValueProperties);
        const std::optional<TSettingId> id = FindSetting(set.Kind().Form, control);
        if (!valueProperty || !id || SettingInfo(*id).Storage != TSettingStorage::ssPreset) {
            skip("not a preset setting of this panel");
            continue;
        }
        double value = 0;
        const bool isSwitch = SettingInfo(*id).Kind == TSettingKind::skBool;
        // A number is tried first for every setting; words count only for switches, so "Yes"
        // stored for a slider is skipped.
        if (!ParseSettingText(text, value) && !(isSwitch && ParseSwitchWord(text, value))) {
            skip("not a number");
            continue;
        }
        model.SetValue(*id, value);
        report.Applied.push_back(*id);
    }
    return report;
}

std::string_view ProfileValueProperty(TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    switch (row.Kind) {
    case TSettingKind::skBool:
        // The control name's prefix tells the kinds of switch apart. Each property returned here
        // is also in ValueProperties; one that is not would be saved but skipped when the profile
        // is applied.
        if (row.Control.starts_with("CheckBox")) return "Checked";
        if (row.Control.starts_with("Switch")) return "State";
        return "Down";
    case TSettingKind::skColor: return "SelectedColor";
    case TSettingKind::skList: return "ItemIndex";
    default: return "Value";
    }
}

void SaveModelToProfile(TProfileSet& set, int index, const TSettingsModel& model)
{
    // Checked only where assertions are enabled. An index at the count would write a section that
    // loading ignores and AddProfile erases.
    assert(index >= 0 && index < set.ProfileCount() && "SaveModelToProfile: profile index out of range");
    const std::string section = TProfileSet::SectionName(index);
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Form != set.Kind().Form || row.Storage != TSettingStorage::ssPreset) continue;
        const std::string key = std::string(row.Control) + "_" + std::string(ProfileValueProperty(row.Id));
        // EditStorage marks the set changed but does not write the file; that takes a later Flush
        // or the end of an update.
        set.EditStorage().WriteString(section, set.Kind().ScrambledKeys ? EncryptString(key, ProfileKeyScrambleKey) : key,
                                      TMemIniFile::FormatFloat(model.Value(row.Id)));
    }
}

void WriteProfileNamedValue(TProfileSet& set, int index, std::string_view key, const std::string& value)
{
    const std::string name = set.Kind().ScrambledKeys ? EncryptString(key, ProfileKeyScrambleKey) : std::string(key);
    set.EditStorage().WriteString(TProfileSet::SectionName(index), name, value);
}

TProfileSetOpening OpenLastProfile(TProfileSet& set, const std::function<void(int index)>& saveCurrent)
{
    TProfileSetOpening opening;
    opening.ReadProblem = set.LoadBoundFile();
    // A set whose file was refused gets no "Default" profile, even when empty, since it could not
    // be written.
    if (set.ProfileCount() == 0 && !set.WriteRefused()) {
        // Holds back the write AddProfile would make at once, so the file is written once, with
        // the values and with profile 0 as last used.
        TProfileSetUpdate update(set);
        const int index = set.AddProfile("Default");
        if (saveCurrent) saveCurrent(index);
        // The values are in force already: the profile is only made current.
        auto apply = std::exchange(set.OnApplyProfile, nullptr);
        set.SetCurrentProfile(index);
        set.OnApplyProfile = std::move(apply);
        opening.MadeDefault = true;
        try {
            update.Commit();
        } catch (const EQuilloraError& e) {
            // Reported, not thrown: the profile stays in memory, still marked changed, and the
            // program can start with it.
            opening.WriteProblem = e.what();
        }
    } else if (set.ProfileCount() > 0) {
        const int last = set.StoredLastUsed();
        opening.Applied = last >= 0 ? last : 0;
        set.SetCurrentProfile(opening.Applied);
    }
    return opening;
}

void FlushCurrentProfile(TProfileSet& set, const std::function<void(int index)>& saveCurrent)
{
    const int current = set.CurrentProfile();
    if (current < 0 || set.WriteRefused()) return;
    // If saveCurrent throws, the scope closes the update without writing, and the file keeps its
    // former values.
    TProfileSetUpdate update(set);
    if (saveCurrent) saveCurrent(current);
    update.Commit();
}

} // namespace quillora
