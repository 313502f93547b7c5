#include "params/SettingsStore.h"

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"

#include <array>
#include <optional>
#include <unordered_map>

namespace quillora {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsMenuItem(std::string_view control)
{
    // Menu items are named after their caption with a number: "Colors1", "PaperOperation1".
    return !control.empty() && control.back() >= '0' && control.back() <= '9' &&
           control.find('_') == std::string_view::npos;
}

// Settings of a form that are no control (an angle, a mode) are kept under their own name.
bool IsNamedValue(std::string_view control)
{
    return control.find('_') == std::string_view::npos && !IsMenuItem(control);
}

// The longest stored text a console line repeats.
constexpr std::size_t ShownTextChars = 48;

std::string Shown(std::string_view text)
{
    std::string out;
    for (char c : text.substr(0, ShownTextChars)) out += (c >= 0x20 && c != 0x7F) || (c & 0x80) ? c : '?';
    if (text.size() > ShownTextChars) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Handlers the settings window runs after its main store restored, in their order, by the
// control whose value they hand on; some run twice.
constexpr std::array MainReplayControls{
    "ComboBoxEx_Advection_Scheme", "CheckBox_Display_Handle", "ComboBox_Debug_Texture_Show_Channel",
    "ComboBox_CachedRendering", "ComboBox_Texture_Precision", "ComboBox_UndoLevel", "CheckBox_Brush_AutoHide",
    "FrameSlider_FlowSimFreq", "CheckBox_Display_Handle", "CheckBox_NormalizeAngles", "ComboBox_HQ_Mode",
    "FrameSlider_SQP_IterationLimit", "FrameSlider_Jump_Threshold", "GeometricAidAngle", "CheckBox_Debug_Skeleton",
    "CheckBox_Debug_Link", "ComboBoxEx_System_Mode", "FrameSlider_Motion_Thres", "FrameSlider_Motion_Vector_Lerp",
    "FrameSlider_Motion_Thres", "SpinEdit_Blur_Pass_Count", "ComboBox_PaperTexMode", "FrameSlider_Stripe_Min_Width",
    "FrameSlider_Stripe_Max_Width", "FrameSlider_Stripe_AA_Width", "CheckBox_LinkStripe_Enabled",
    "CheckBox_FileIO_Pack_Zip", "CheckBox_FileIO_Ind_Zip", "FrameSlider_WetMask_Sync_Interval", "ComboBox_Beta_Level",
};

// And after its casual store restored.
constexpr std::array CasualReplayControls{
    "FrBarSpinEdit_InteractiveLift_Thres_Wetness0", "FrBarSpinEdit_InteractiveLift_Thres_Wetness1",
    "FrBSE_InteractiveLift_Thres_SDF0", "FrBSE_InteractiveLift_Thres_SDF1", "CheckBox_FlowMask_Enabled",
    "ComboBox_GenFlowPattern", "FrBarSpinEdit_FlowMask_passcount", "FrBarSpinEdit_FlowMaskVelMul0",
    "FrBarSpinEdit_FlowMaskVelMul1", "FrBarSpinEdit_FlowPattern_u_Normalized", "FrBarSpinEdit_FllodFillSrcThres",
    "CheckBox_UseGeneratedApart",
};

} // namespace

std::string MarkUnmarkedUtf16(std::string bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2 != 0) return bytes;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return bytes;
    std::size_t zeroLow = 0, zeroHigh = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        zeroLow += bytes[i] == 0;
        zeroHigh += bytes[i + 1] == 0;
    }
    const std::size_t pairs = bytes.size() / 2;
    // Nine in ten pairs zero on one side, fewer than one in ten on the other.
    const bool little = zeroHigh * 10 >= pairs * 9 && zeroLow * 10 < pairs && bytes[0] != 0 && bytes[1] == 0;
    const bool big = zeroLow * 10 >= pairs * 9 && zeroHigh * 10 < pairs && bytes[0] == 0 && bytes[1] != 0;
    if (little) return "\xFF\xFE" + bytes;
    if (big) return "\xFE\xFF" + bytes;
    return bytes;
}

std::string_view StoredSettingProperty(TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    const std::string_view c = row.Control;
    if (IsNamedValue(c)) return "";
    switch (row.Kind) {
    case TSettingKind::skBool:
        if (StartsWith(c, "scExPanel")) return "RollUpState";
        if (StartsWith(c, "CheckBox") || StartsWith(c, "RadioButton") || IsMenuItem(c)) return "Checked";
        if (c.find("Switch") != std::string_view::npos) return "State";
        return "Down";
    case TSettingKind::skColor: return "SelectedColor";
    case TSettingKind::skList: return StartsWith(c, "PageControl") ? "TabIndex" : "ItemIndex";
    default: return "Value";
    }
}

std::string StoredSettingKey(TSettingId id)
{
    const std::string_view property = StoredSettingProperty(id);
    std::string key(SettingInfo(id).Control);
    if (!property.empty()) key.append(".").append(property);
    return key;
}

bool KeptInSettingsFile(TSettingId id, TSettingsFile file)
{
    const TSettingStorage s = SettingInfo(id).Storage;
    if (file == TSettingsFile::sfMain) return s == TSettingStorage::ssMain;
    return s == TSettingStorage::ssMain || s == TSettingStorage::ssCasual;
}

std::string TSettingsFileProblem::ConsoleLine() const
{
    return File + ": [" + Section + "] " + Key + " = \"" + Text + "\": " + Reason + "; the setting keeps its value";
}

TSettingsFileLoad RestoreSettingsFile(TSettingsModel& model, const TMemIniFile& ini, TSettingsFile file)
{
    TSettingsFileLoad load;
    const std::string fileName(file == TSettingsFile::sfMain ? MainSettingsFileName : CasualSettingsFileName);
    // One pass over each form's section: keys folded to lower case, as the store looks them up.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections;
    auto entries = [&](std::string_view form) -> const std::unordered_map<std::string, std::string>& {
        auto [it, fresh] = sections.try_emplace(std::string(form));
        if (fresh)
            for (auto& [key, value] : ini.ReadSectionEntries(form)) it->second.emplace(AsciiLowerCase(key), std::move(value));
        return it->second;
    };

    std::vector<std::pair<std::string, std::string>> pairs;
    std::unordered_map<std::string, std::pair<std::string, std::string>> fileKeys;  // pair key -> section, file key
    for (const TSettingInfo& row : SettingsTable) {
        if (!KeptInSettingsFile(row.Id, file)) continue;
        const auto& section = entries(row.Form);
        std::string key = StoredSettingKey(row.Id);
        auto it = section.find(AsciiLowerCase(key));
        if (it == section.end() && !StoredSettingProperty(row.Id).empty()) {
            // Written by an earlier version as "<Control>=".
            key = std::string(row.Control);
            it = section.find(AsciiLowerCase(key));
            if (it != section.end()) load.OlderFormat = true;
        }
        if (it == section.end()) continue;
        pairs.emplace_back(SettingKey(row.Id), it->second);
        fileKeys.emplace(SettingKey(row.Id), std::pair{std::string(row.Form), key});
    }
    const TRestoreReport report = model.RestoreFromPairs(pairs, {});
    load.Applied = int(report.Applied.size());
    for (const TRestoreProblem& p : report.Skipped) {
        const auto& [section, key] = fileKeys.at(p.Key);
        load.Problems.push_back({fileName, section, key, Shown(p.Text), p.Reason});
    }
    return load;
}

void SaveSettingsFile(const TSettingsModel& model, TMemIniFile& ini, TSettingsFile file)
{
    for (const TSettingInfo& row : SettingsTable) {
        if (!KeptInSettingsFile(row.Id, file)) continue;
        if (!StoredSettingProperty(row.Id).empty() && ini.ValueExists(row.Form, row.Control))
            ini.DeleteKey(row.Form, row.Control);
        const std::string text = TMemIniFile::FormatFloat(model.Value(row.Id));
        // Unchanged values are not rewritten: a store that did not change is not saved again.
        if (ini.ReadString(row.Form, StoredSettingKey(row.Id), "") != text || !ini.ValueExists(row.Form, StoredSettingKey(row.Id)))
            ini.WriteString(row.Form, StoredSettingKey(row.Id), text);
    }
}

std::vector<TSettingId> RestoreReplayOrder()
{
    std::vector<TSettingId> order;
    std::vector<bool> listed(SettingsTable.size(), false);
    auto add = [&](std::string_view control) {
        const std::optional<TSettingId> id = FindSetting("FormSettings", control);
        if (!id || SettingInfo(*id).Use != TSettingUse::suPushOnChange) return;
        order.push_back(*id);
        listed[std::size_t(*id)] = true;
    };
    for (const char* c : MainReplayControls) add(c);
    for (const char* c : CasualReplayControls) add(c);
    for (const TSettingInfo& row : SettingsTable)
        if (row.Use == TSettingUse::suPushOnChange && !listed[std::size_t(row.Id)]) order.push_back(row.Id);
    return order;
}

void ReplayRestoredSettings(TSettingsModel& model)
{
    static const std::vector<TSettingId> order = RestoreReplayOrder();
    model.ReplayPushed(order);
}

} // namespace quillora
