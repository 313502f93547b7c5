#include "params/ProfileSet.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/Formatting.h"

namespace quillora {

namespace {

constexpr std::string_view MainSection = "Main";
constexpr std::string_view CountKey = "Profile Count";
constexpr std::string_view LastUsedKey = "Profile Last Used";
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
            value = (word[0] == 'F' || word[0] == 'N') ? 0.0 : 1.0;
            return true;
        }
    return false;
}

// The control key a scrambled key name stands for; nothing for a name that is not scrambled
// text (named values such as the tuft-shape graph's keys stay plain in every kind).
std::optional<std::string> UnscrambledKey(std::string_view key)
{
    if (key.empty() || key[0] != '$') return std::nullopt;
    try {
        return DecryptString(key, ProfileKeyScrambleKey);
    } catch (const EQuilloraError&) {
        return std::nullopt;
    }
}

// The most value lines one section of a set's text holds, counted on its bytes before any store
// is built from them. Line feeds, "[" and "=" are single ASCII bytes in UTF-8 and the code page
// and one byte of two in UTF-16, whose zero bytes are passed over.
std::size_t LargestSectionValueCount(std::string_view bytes)
{
    std::size_t largest = 0, current = 0;
    bool lineStart = true, hasValue = false;
    for (const char c : bytes) {
        if (c == '\n') {
            current += hasValue ? 1 : 0;
            lineStart = true;
            hasValue = false;
        } else if (c != '\0' && c != '\r' && !(lineStart && (c == ' ' || c == '\t'))) {
            if (lineStart && c == '[') {
                largest = std::max(largest, current);
                current = 0;
            }
            hasValue = hasValue || c == '=';
            lineStart = false;
        }
    }
    return std::max(largest, current + (hasValue ? 1 : 0));
}

int ReadProfileCount(const TMemIniFile& ini, const std::string& fileName)
{
    // Two defaults tell a readable number from a missing or unreadable one.
    const int count = ini.ReadInteger(MainSection, CountKey, -1);
    if (count != ini.ReadInteger(MainSection, CountKey, -2))
        throw EProfileSetError(fileName + ": not a preset set (no readable \"Profile Count\" in section \"Main\")");
    if (count < 0 || count > MaxProfileCount)
        throw EProfileSetError(fileName + ": \"Profile Count\" " + std::to_string(count) + " is outside 0.." +
                               std::to_string(MaxProfileCount));
    return count;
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
            if (!SameTextIgnoreCase(key, NameKey)) entries.emplace_back(std::move(key), std::move(value));
        } else if (std::optional<std::string> plain = UnscrambledKey(key)) {
            entries.emplace_back(std::move(*plain), std::move(value));
        }
    }
    return entries;
}

void TProfileSet::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
    if (ec) throw EProfileSetError("Cannot read " + fileName + ": " + ec.message());
    if (size > std::uintmax_t(MaxProfileSetBytes))
        throw EProfileSetError(fileName + ": larger than " + std::to_string(MaxProfileSetBytes) + " bytes, not a preset set");
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        bytes.resize(std::size_t(size));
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
    for (int n = 0; n < count; ++n) names.push_back(ini.ReadString(SectionName(n), NameKey, SectionName(n)));
    FStorage = std::move(ini);
    FNames = std::move(names);
    FCurrent = -1;
}

void TProfileSet::TakeProfiles(TProfileSet&& other)
{
    FStorage = std::move(other.FStorage);
    FNames = std::move(other.FNames);
    FCurrent = -1;
    other.FNames.clear();
    other.FCurrent = -1;
}

void TProfileSet::SaveToFile(const std::string& fileName)
{
    TMemIniFile out = FStorage;
    out.WriteInteger(MainSection, CountKey, ProfileCount());
    out.WriteInteger(MainSection, LastUsedKey, FCurrent);
    out.SaveToFile(fileName);
    FStorage = std::move(out);
}

bool TProfileSet::LoadWholeSetFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    LoadFromFile(fileName);
    if (ProfileCount() > 0) SetCurrentProfile(0);
    return true;
}

int TProfileSet::AddProfile(const std::string& name)
{
    const int index = ProfileCount();
    FStorage.EraseSection(SectionName(index));
    FStorage.WriteString(SectionName(index), NameKey, name);
    FNames.push_back(name);
    return index;
}

bool TProfileSet::RenameProfile(int index, const std::string& name)
{
    if (index < 0 || index >= ProfileCount()) return false;
    FStorage.WriteString(SectionName(index), NameKey, name);
    FNames[std::size_t(index)] = name;
    return true;
}

bool TProfileSet::DeleteProfile(int index)
{
    if (index < 0 || index >= ProfileCount()) return false;
    // The later profiles move up one section each, their keys in their order.
    for (int i = index; i + 1 < ProfileCount(); ++i) {
        const auto entries = FStorage.ReadSectionEntries(SectionName(i + 1));
        FStorage.EraseSection(SectionName(i));
        for (const auto& [key, value] : entries) FStorage.WriteString(SectionName(i), key, value);
    }
    FStorage.EraseSection(SectionName(ProfileCount() - 1));
    FNames.erase(FNames.begin() + index);
    FStorage.WriteInteger(MainSection, CountKey, ProfileCount());
    if (FCurrent == index) FCurrent = -1;
    else if (FCurrent > index) --FCurrent;
    return true;
}

int TProfileSet::StoredLastUsed() const
{
    const int last = FStorage.ReadInteger(MainSection, LastUsedKey, -1);
    return last >= 0 && last < ProfileCount() ? last : -1;
}

bool TProfileSet::SetCurrentProfile(int index)
{
    if (index < 0 || index >= ProfileCount()) return false;
    FCurrent = index;
    if (OnApplyProfile) OnApplyProfile(*this, index);
    return true;
}

TRestoreReport ApplyProfileToModel(const TProfileSet& set, int index, TSettingsModel& model)
{
    TRestoreReport report;
    for (const auto& entry : set.ControlEntries(index)) {
        // Named, not structured bindings: the lambda below captures them.
        const std::string& key = entry.first;
        const std::string& text = entry.second;
        auto skip = [&](const char* reason) { report.Skipped.push_back({key, text, reason}); };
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
    assert(index >= 0 && index < set.ProfileCount() && "SaveModelToProfile: profile index out of range");
    const std::string section = TProfileSet::SectionName(index);
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Form != set.Kind().Form || row.Storage != TSettingStorage::ssPreset) continue;
        const std::string key = std::string(row.Control) + "_" + std::string(ProfileValueProperty(row.Id));
        set.EditStorage().WriteString(section, set.Kind().ScrambledKeys ? EncryptString(key, ProfileKeyScrambleKey) : key,
                                      TMemIniFile::FormatFloat(model.Value(row.Id)));
    }
}

} // namespace quillora
