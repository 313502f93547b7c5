#include "params/GlobalPreset.h"

#include "foundation/IniFile.h"
#include "foundation/Language.h"

namespace quillora {

namespace {

// The warning's lines in their order (pans before effects), with the label of each and whether
// the name is quoted.
struct TWarningLine {
    TGlobalPresetRole Role;
    const char* Label;
    bool Quoted;
};
constexpr TWarningLine WarningLines[] = {
    {TGlobalPresetRole::gpColorLoading, "Loading", true}, {TGlobalPresetRole::gpBrush, "Brush", true},
    {TGlobalPresetRole::gpPaperMat, "Paper Material", false}, {TGlobalPresetRole::gpColorPans, "Pans", false},
    {TGlobalPresetRole::gpSFX, "SFX", false},
};

} // namespace

void TGlobalPreset::Capture(const std::string& globalName)
{
    Name = globalName;
    for (std::size_t i = 0; i < FManagers.size(); ++i)
        if (FManagers[i].SelectedName) Panels[i].Name = FManagers[i].SelectedName();
}

void TGlobalPreset::WriteProfile(TProfileSet& set, int index) const
{
    if (index < 0 || index >= set.ProfileCount()) return;
    TProfileSetUpdate update(set);
    TMemIniFile& ini = set.EditStorage();
    for (std::size_t i = 0; i < Keys.size(); ++i) ini.WriteString(TProfileSet::SectionName(index), Keys[i], Panels[i].Name);
    update.Commit();
}

void TGlobalPreset::ApplyProfile(const TProfileSet& set, int index)
{
    if (index < 0 || index >= set.ProfileCount()) return;
    Name = set.ProfileName(index);
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        TNameStatus& status = Panels[i];
        status.Name = set.Storage().ReadString(TProfileSet::SectionName(index), Keys[i], "");
        if (!Enabled) continue;  // names only; the flags keep their values
        const TPresetRoleManager& manager = FManagers[i];
        if (!NamesAPreset(status.Name) || !manager.Select) {
            // Nothing to select, or no such panel in this program: never reported.
            status.NotFound = false;
            continue;
        }
        status.NotFound = !manager.Select(status.Name);
    }
    if (Enabled) WarningPending = true;
}

std::string TGlobalPreset::WarningText(const std::string& globalName) const
{
    std::string list;
    for (const TWarningLine& line : WarningLines) {
        const TNameStatus& status = Of(line.Role);
        if (!status.NotFound) continue;
        // Every line but the loading preset's starts a new line, even as the first one.
        if (line.Role != TGlobalPresetRole::gpColorLoading) list += "\r";
        list += Translate(line.Label);
        list += line.Quoted ? ": '" + status.Name + "'" : ": " + status.Name;
    }
    if (list.empty()) return {};
    std::string header = Translate("When applying Global Preset '%s', the following preset(s) not found:");
    if (const std::size_t at = header.find("%s"); at != std::string::npos) header.replace(at, 2, globalName);
    return header + "\r" + list;
}

std::string TGlobalPreset::TakeWarning(const std::string& globalName)
{
    std::string text = WarningText(globalName);
    WarningPending = false;
    return text;
}

} // namespace quillora
