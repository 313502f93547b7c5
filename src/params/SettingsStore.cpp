#include "params/SettingsStore.h"

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"

#include <algorithm>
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

// The settings window's page stack: a control whose name has no underscore.
constexpr std::string_view PageStackControl = "PageControlMain";

// Settings of a form that are no control (an angle, a mode) are kept under their own name.
bool IsNamedValue(std::string_view control)
{
    return control.find('_') == std::string_view::npos && !IsMenuItem(control) && control != PageStackControl;
}

bool IsPageStack(const TSettingInfo& row) { return row.Form == "FormSettings" && row.Control == PageStackControl; }

// Values the main file keeps a second time, as named values of the settings window: the
// eraser's strength (the brush panel's slider) and the page stack's index. They are written
// with the row and read after the row's own key, so they win.
struct TMirroredValue {
    std::string_view Key;
    std::string_view Form, Control;
};
constexpr std::array<TMirroredValue, 2> MainFileMirrors{{
    {"EraserStength", "FrBrush", "FrameSlider_Eraser_Strength"},
    {"MainTabIndex", "FormSettings", PageStackControl},
}};

// Controls whose value the settings window keeps as a named value of its own, under that name.
struct TNamedValueKey {
    std::string_view Control, Key;
};
constexpr std::array<TNamedValueKey, 5> ControlNamedValues{{
    {"ComboBoxEx_Brush_Visual", "BrushShader"},
    {"ComboBox_User_Mode", "UserMode"},
    {"ComboBoxEx_UI_Language", "UILanguage"},
    {"ComboBoxEx_SurfaceTiltMode", "ControllerMode"},
    {"ComboBoxEx_BrushTiltControl", "BrushTiltControlMode"},
}};

std::optional<std::string_view> NamedValueOfControl(const TSettingInfo& row)
{
    if (row.Form != "FormSettings") return std::nullopt;
    for (const TNamedValueKey& n : ControlNamedValues)
        if (n.Control == row.Control) return n.Key;
    return std::nullopt;
}

// The property a control of this kind keeps its value in.
std::string_view ControlProperty(const TSettingInfo& row)
{
    const std::string_view c = row.Control;
    switch (row.Kind) {
    case TSettingKind::skBool:
        if (StartsWith(c, "scExPanel") || StartsWith(c, "Panel_")) return "RollUpState";
        if (StartsWith(c, "CheckBox") || StartsWith(c, "RadioButton") || IsMenuItem(c)) return "Checked";
        if (c.find("Switch") != std::string_view::npos) return "State";
        return "Down";
    case TSettingKind::skColor: return "SelectedColor";
    case TSettingKind::skList:
        if (c == PageStackControl) return "ActivePage";
        return StartsWith(c, "PageControl") ? "TabIndex" : "ItemIndex";
    default: return "Value";
    }
}

// The named values of the settings window kept by the main file, in its order, after the
// stored properties. Those without a setting behind them are not written.
constexpr std::array<std::string_view, 11> MainFileValueOrder{
    "BrushShader",       "EraserStength",        "ControllerMode", "UserMode",     "UILanguage", "EasyWetnessLevel",
    "Input_Tilt_Target", "GeometricAidAngle",    "BrushTiltControlMode", "MainTabIndex", "rawUnit",
};

// The casual file writes the window's named values with their defaults only and restores none
// of them: the main file keeps them.
struct TCasualValue {
    std::string_view Key;
    std::string_view Form, Control;  // the setting whose default is written, if any
    double Default = 0;              // otherwise this
};
constexpr std::array<TCasualValue, 13> CasualFileValues{{
    {"BrushShader", "FormSettings", "ComboBoxEx_Brush_Visual", 0},
    {"ClientHeight", "", "", 0},
    {"EraserStength", "FrBrush", "FrameSlider_Eraser_Strength", 0},
    {"ControllerMode", "FormSettings", "ComboBoxEx_SurfaceTiltMode", 0},
    {"UserMode", "FormSettings", "ComboBox_User_Mode", 0},
    {"SystemMode", "FormSettings", "ComboBoxEx_System_Mode", 0},
    {"UILanguage", "", "", 0},
    {"EasyWetnessLevel", "", "", 0},
    {"Input_Tilt_Target", "", "", 0},
    {"GeometricAidAngle", "FormSettings", "GeometricAidAngle", 0},
    {"BrushTiltControlMode", "FormSettings", "ComboBoxEx_BrushTiltControl", 0},
    {"MainTabIndex", "", "", 3},
    {"rawUnit", "FormSettings", "rawUnit", 0},
}};

// The one name the main file keeps scrambled.
constexpr std::string_view ScrambledValueName = "UILanguage";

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
    "ComboBoxEx_Brush_Visual", "ComboBoxEx_Advection_Scheme", "CheckBox_Display_Handle", "ComboBox_Debug_Texture_Show_Channel",
    "ComboBox_CachedRendering", "ComboBox_Texture_Precision", "ComboBox_UndoLevel", "CheckBox_Brush_AutoHide",
    "FrameSlider_FlowSimFreq", "CheckBox_Display_Handle", "CheckBox_NormalizeAngles", "ComboBox_HQ_Mode",
    "FrameSlider_SQP_IterationLimit", "FrameSlider_Jump_Threshold", "GeometricAidAngle", "SpdBtn_PopupColorPicker",
    "CheckBox_Debug_Skeleton", "CheckBox_Debug_Link", "Button_Toggle_WholeView", "ComboBoxEx_System_Mode",
    "FrameSlider_Motion_Thres", "FrameSlider_Motion_Vector_Lerp", "FrameSlider_Motion_Thres", "SpinEdit_Blur_Pass_Count",
    "FrameSlider_UI_Brush_Details",
    "ComboBox_PaperTexMode", "FrameSlider_Stripe_Min_Width", "FrameSlider_Stripe_Max_Width", "FrameSlider_Stripe_AA_Width",
    "PaperMaterial1", "PaperOperation1", "Layers1", "Brush1", "Colors1", "SFX1", "OilPaint1", "SpdBtn_Show_Paper_Grid",
    "CheckBox_LinkStripe_Enabled",
    "CheckBox_FileIO_Pack_Zip", "CheckBox_FileIO_Ind_Zip", "FrameSlider_WetMask_Sync_Interval", "ComboBox_Beta_Level",
};

// And after its casual store restored.
constexpr std::array CasualReplayControls{
    "FrBarSpinEdit_InteractiveLift_Thres_Wetness0", "FrBarSpinEdit_InteractiveLift_Thres_Wetness1",
    "FrBSE_InteractiveLift_Thres_SDF0", "FrBSE_InteractiveLift_Thres_SDF1", "CheckBox_FlowMask_Enabled",
    "ComboBox_GenFlowPattern", "FrBarSpinEdit_FlowMask_passcount", "FrBarSpinEdit_FlowMaskVelMul0",
    "FrBarSpinEdit_FlowMaskVelMul1", "FrBarSpinEdit_FlowPattern_u_Normalized", "FrBarSpinEdit_FllodFillSrcThres",
    "CheckBox_UseGeneratedApart", "Button_Toggle_HUDSettlePaintTimer",
};


// The order in which the settings window writes its stored properties: the main file's list;
// the casual file takes the same list without the main file's own four, then its own.
constexpr std::array<std::string_view, 84> MainFileKeyOrder{
    "CheckBox_UseSpecialVis.Checked", "CheckBox_useBiasScale.Checked", "CheckBox_Display_Handle.Checked",
    "CheckBox_Shadow.Checked", "ComboBox_Debug_Texture_Show_Channel.ItemIndex", "CheckBox_Brush_AutoHide.Checked",
    "ComboBox_Texture_Precision.ItemIndex", "CheckBox_TuftMesh_Visible.Checked", "CheckBox_EarlyExit.Checked",
    "ComboBox_Quantize.Text", "ComboBox_StylusMode.ItemIndex", "FrameSlider_wetDarkening.Value",
    "SpinEdit_vis_bias.Value", "SpinEdit_vis_scale.Value", "SpinEdit_SQP_FD_Tol.Value", "SpinEdit_SQP_Mach_EPS.Value",
    "SpinEdit_SQPTol.Value", "CheckBox_Rotate_Input_With_View.Checked", "FrameSlider_Motion_Thres.Value",
    "CheckBox_Multitouch_Gesture.Checked", "CheckBox_Scissoring.Checked", "PageControl_System.TabIndex",
    "CheckBox_NormalizeAngles.Checked", "FrameSlider_Motion_Vector_Lerp.Value",
    "FrameSlider_Aggre_Update_Frequency.Value", "FrameSlider_PaintSam_Mask_Thres.Value",
    "FrameSlider_FlowSimFreq.Value", "CheckBox_Brush_Correct_Transparency.Checked",
    "FrameSlider_SQP_IterationLimit.Value", "CheckBox_Debug_Skeleton.Checked", "CheckBox_Debug_Link.Checked",
    "FrameSlider_BrushMesh_Divisions.Value", "FrameSlider_BrushMesh_Sectors.Value",
    "FrameSlider_Eraser_FallOff_Width.Value", "FrameSlider_Eraser_FallOff_Ground.Value",
    "FrameSlider_Cursor_Size.Value", "PageControlMain.ActivePage", "FrameSlider_Jump_Threshold.Value",
    "CheckBox_ContHessianUpdate.Checked", "FrameSlider_FPSMod.Value", "FrameSlider_FPSMod_PressMod.Value",
    "CheckBox_Vis_Tex_Interpolate.Checked", "FrameSlider_Fill_Thres2.Value", "FrameSlider_Fill_Thres.Value",
    "ComboBox_Blur_Mode.ItemIndex", "FrameSlider_ws_Override.Value", "FrameSlider_WetMask_Sync_F0_Multiplier.Value",
    "FrameSlider_WetMask_Sync_Thres.Value", "FrameSlider_WetMask_Sync_Interval.Value",
    "FrameSlider_Stripe_AA_Width.Value", "FrameSlider_Stripe_Max_Width.Value", "FrameSlider_Stripe_Min_Width.Value",
    "FrameSlider_Stripe_Mul.Value", "FrameSlider_Stripe_Rect_Thres.Value", "FrameSlider_Stripe_Thres_Low.Value",
    "FrameSlider_Stripe_Thres_Up.Value", "FrameSlider_Stripe_Rect_Thres_MainMesh.Value",
    "FrameSlider_UI_Brush_Details.Value", "FrameSlider_Remote_Sensor_Filtering.Value",
    "FrameSlider_Remote_Sensor_Compensate.Value", "FrameUpdateButton.ServerOption",
    "CheckBox_Multitouch_Rotate.Checked", "Colors1.Checked", "Brush1.Checked", "Layers1.Checked",
    "CheckBox_UndoSubCopy.Checked", "FrameSlider_AlphaMask_Modulation.Value", "CheckBox_Dial_Enabled.Checked",
    "FrameSlider_Pusher_Deg.Value", "RadioButton_OneFinger_Paint.Checked", "PaperOperation1.Checked",
    "PaperMaterial1.Checked", "SFX1.Checked", "scExPanel_HiddenFeatures.RollUpState", "scExPanel_Input.RollUpState",
    "scExPanel_MainActions.RollUpState", "scExPanel_Rendering_Adv.RollUpState", "scExPanel_System.RollUpState",
    "scExPanel_UI_Adv.RollUpState", "scExPanel_View.RollUpState", "scExPanel_Windows.RollUpState",
    "ComboBox_Beta_Level.ItemIndex", "OilPaint1.Checked", "CheckBox_DebugUndoBuffer.Checked",
};
constexpr std::array<std::string_view, 4> MainFileOnlyKeys{"PageControlMain.ActivePage", "ComboBox_Beta_Level.ItemIndex",
                                                        "OilPaint1.Checked", "CheckBox_DebugUndoBuffer.Checked"};
constexpr std::array<std::string_view, 73> CasualFileKeyOrder{
    "GlobalPresetManager.SwitchIsOn", "Button_Toggle_WholeView.Down", "SpdBtn_PopupColorPicker.Down",
    "Panel_Global_Desktop_Profile.RollUpState", "scExPanel_Debug.RollUpState",
    "scExPanel_Debug_Brush_Sim.RollUpState", "scExPanel_Debug_Performance.RollUpState",
    "scExPanel_Debug__Paint_Sim_Advanced.RollUpState", "scExPanel_Debug_Brush_Sim_Advanced.RollUpState",
    "scExPanel_Debug_Paint_Sim.RollUpState", "scExPanel_Debug_PenID.RollUpState", "scExPanel_Debug_UI.RollUpState",
    "SpdBtnStylusTiltStablize.Down", "SpdBtnStylusTiltAmplify.Down", "CheckBox_BarrelButton_AdjustBrushTilt.Checked",
    "BarSpinEdit_BrushTilt_Amplify.Value", "BarSpinEdit_BrushTilt_Stablize.Value", "CheckBox_ClearDryMaskzw.Checked",
    "CheckBox_LinkStripe_Enabled.Checked", "AlignWindowRight1.Checked", "AlignWindowLeft1.Checked",
    "CheckBox_CheckerBoard_Shifting.Checked", "ComboBox_UndoLevel.ItemIndex", "scGPSwitch_TouchModifier.State",
    "Button_Toggle_HUDConsole.Down", "ComboBox_GrayScaleMode.ItemIndex", "ComboBox_PaperTexMode.ItemIndex",
    "Button_Toggle_HUDSettlePaintTimer.Down", "Button_Toggle_HUDBrushTilt.Down", "PageControl_Debug.ActivePage",
    "ComboBox_BrushDetails.ItemIndex", "scExPanel_VexelRendering.RollUpState", "scExPanel_PremulAlpha.RollUpState",
    "scExPanel_Granulation.RollUpState", "scExPanel_Stamp2D.RollUpState", "scExPanel_PaintSettling.RollUpState",
    "scGPSwitch_DisplayChecker.State", "scGPSwitch_BlackAndWhite.State", "scExPanel_FlowMask.RollUpState",
    "scExPanel_Import.RollUpState", "scExPanel_ScreenOrientation.RollUpState", "scExPanel_PaintLifting.RollUpState",
    "ComboBox_GenApart_Blur_Mode.ItemIndex", "CheckBox_BrushPen_ControllingVirtualBrush.Checked",
    "CheckBox_BrushPenLoggingEnabled.Checked", "CheckBox_BrushPen_AnglePreference.Checked",
    "CheckBox_BrushPen_ScalingVirtualBrush.Checked", "scExPanel_BrushPen.RollUpState",
    "FrBarSpinEdit_BrushPen_Smoothing.Value", "FrBarSpinEdit_BrushPenBrushScaleFactor.Value",
    "FrBarSpinEdit_BrushPen_Smoothing_BrushBig.Value", "FrBarSpinEdit_BrushPen_Smoothing_BrushSmall.Value",
    "CheckBox_BrushPen_AllowIdleState.Checked", "PageControl_BrushPen.TabIndex",
    "FrBarSpinEdit_BrsuhPenEllipseNodeCount.Value", "FrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor.Value",
    "FrBarSpinEdit_BrushPenEllipsePressure.Value", "FrBarSpinEdit_BrushPen_AutoPressure_max.Value",
    "FrBarSpinEdit_BrushPen_AutoPressure_min.Value", "ComboBox_BrushPenMeshMode.ItemIndex",
    "CheckBox_BrushPen_RestrictZoom.Checked", "ComboBox_BrushPen_FingerMode.ItemIndex",
    "CheckBox_BrushPen_DebugMT.Checked", "FrBarSpinEdit_BrushPen_MaxPixelScale.Value",
    "FrBarSpinEdit_BrushPen_MinPixelScale.Value", "FrBarSpinEdit_BrushPen_RenderMainMeshCount.Value",
    "FrBarSpinEdit_BrushPen_TexScale.Value", "FrBarSpinEdit_BrushPenEllipseHeight.Value",
    "FrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor_thin.Value", "FrBarSpinEdit_DabLoadStrength.Value",
    "scGPToggleSwitch_BrushPen_Enabled.State", "FrameSlider_ConsumeRate.Value",
    "FrBarSpinEdit_BrushPen_UpStateCountThres.Value",
};

// One key a file keeps: a row under its own key, or a row's second key (a mirror).
struct TStoredEntry {
    const TSettingInfo* Row;
    std::string_view MirrorKey;  // empty: the row's own key
};

// The settings window's rows in the order of its file's list, then every other row in table order.
std::vector<TStoredEntry> RowsInFileOrder(TSettingsFile file)
{
    std::vector<std::string_view> order;
    for (std::string_view key : MainFileKeyOrder)
        if (file == TSettingsFile::sfMain || std::find(MainFileOnlyKeys.begin(), MainFileOnlyKeys.end(), key) == MainFileOnlyKeys.end())
            order.push_back(key);
    if (file == TSettingsFile::sfMain) order.insert(order.end(), MainFileValueOrder.begin(), MainFileValueOrder.end());
    if (file == TSettingsFile::sfCasual) order.insert(order.end(), CasualFileKeyOrder.begin(), CasualFileKeyOrder.end());
    std::vector<std::pair<std::size_t, TStoredEntry>> ranked;
    for (const TSettingInfo& row : SettingsTable) {
        std::size_t rank = order.size() + ranked.size();
        if (row.Form == "FormSettings") {
            const std::string key = StoredSettingKey(row.Id);
            const auto at = std::find(order.begin(), order.end(), key);
            if (at != order.end()) rank = std::size_t(at - order.begin());
        }
        ranked.push_back({rank, {&row, {}}});
    }
    if (file == TSettingsFile::sfMain)
        for (const TMirroredValue& m : MainFileMirrors)
            if (const std::optional<TSettingId> id = FindSetting(m.Form, m.Control)) {
                const auto at = std::find(order.begin(), order.end(), m.Key);
                ranked.push_back({std::size_t(at - order.begin()), {&SettingInfo(*id), m.Key}});
            }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TStoredEntry> rows;
    for (const auto& r : ranked) rows.push_back(r.second);
    return rows;
}

// The page stack's page names, by index.
std::optional<int> PageIndexOfName(std::string_view name)
{
    for (std::size_t i = 0; i < SettingsWindowPageNames.size(); ++i)
        if (AsciiLowerCase(SettingsWindowPageNames[i]) == AsciiLowerCase(name)) return int(i);
    return std::nullopt;
}

// The text a file keeps for a row under its own key: the page stack keeps its page's name.
std::string StoredText(const TSettingsModel& model, const TSettingInfo& row)
{
    const double value = model.Value(row.Id);
    if (IsPageStack(row)) {
        const int index = int(value);
        if (index >= 0 && std::size_t(index) < SettingsWindowPageNames.size())
            return std::string(SettingsWindowPageNames[std::size_t(index)]);
    }
    return TMemIniFile::FormatFloat(value);
}

// The keys an earlier version kept a setting under: "<Control>=" for a control's property,
// and the control's own keys for a value the window now keeps under a name of its own.
std::vector<std::string> OlderKeys(const TSettingInfo& row)
{
    std::vector<std::string> keys;
    if (NamedValueOfControl(row)) keys.push_back(std::string(row.Control) + "." + std::string(ControlProperty(row)));
    if (!StoredSettingProperty(row.Id).empty() || NamedValueOfControl(row)) keys.emplace_back(row.Control);
    return keys;
}

// Unchanged values are not rewritten: a store that did not change is not saved again.
void WriteChanged(TMemIniFile& ini, std::string_view section, const std::string& key, const std::string& text)
{
    if (ini.ReadString(section, key, "") != text || !ini.ValueExists(section, key)) ini.WriteString(section, key, text);
}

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
    if (IsNamedValue(row.Control) || NamedValueOfControl(row)) return "";
    return ControlProperty(row);
}

std::string StoredSettingKey(TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    if (const auto named = NamedValueOfControl(row)) return std::string(*named);
    const std::string_view property = StoredSettingProperty(id);
    std::string key(row.Control);
    if (!property.empty()) key.append(".").append(property);
    return key;
}

std::string StoredSettingKey(TSettingId id, TSettingsFile file)
{
    std::string key = StoredSettingKey(id);
    if (file == TSettingsFile::sfMain && key == ScrambledValueName) return EncryptString(key, StoredNameScrambleKey);
    return key;
}

bool KeptInSettingsFile(TSettingId id, TSettingsFile file)
{
    const TSettingInfo& row = SettingInfo(id);
    if (file == TSettingsFile::sfMain) return row.Storage == TSettingStorage::ssMain;
    if (row.Storage == TSettingStorage::ssCasual) return true;
    // The window's named values: the casual file holds their defaults only.
    if (row.Form == "FormSettings" && StoredSettingProperty(id).empty()) return false;
    // Main rows are kept in both files, but for the settings window's four of the main file only.
    return row.Storage == TSettingStorage::ssMain &&
           (row.Form != "FormSettings" ||
            std::find(MainFileOnlyKeys.begin(), MainFileOnlyKeys.end(), StoredSettingKey(id)) == MainFileOnlyKeys.end());
}

bool RestoredFromSettingsFile(TSettingId id)
{
    // The interface language is written for the record only: it comes from the language file.
    return id != TSettingId::sComboBoxEx_UI_Language;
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
        if (!KeptInSettingsFile(row.Id, file) || !RestoredFromSettingsFile(row.Id)) continue;
        const auto& section = entries(row.Form);
        std::string key = StoredSettingKey(row.Id, file);
        auto it = section.find(AsciiLowerCase(key));
        for (const std::string& older : OlderKeys(row)) {
            if (it != section.end()) break;
            // Written by an earlier version under another key.
            it = section.find(AsciiLowerCase(older));
            if (it == section.end()) continue;
            key = older;
            load.OlderFormat = true;
        }
        if (it == section.end()) continue;
        std::string text = it->second;
        if (IsPageStack(row)) {
            // The page's name; a name of no page is reported as a bad value.
            const std::optional<int> page = PageIndexOfName(text);
            if (!page) {
                load.Problems.push_back({fileName, std::string(row.Form), key, Shown(text), "no such page"});
                continue;
            }
            text = std::to_string(*page);
        }
        pairs.emplace_back(SettingKey(row.Id), std::move(text));
        fileKeys.emplace(SettingKey(row.Id), std::pair{std::string(row.Form), key});
    }
    std::vector<bool> applied(SettingsTable.size(), false);
    auto restore = [&](const std::vector<std::pair<std::string, std::string>>& from) {
        const TRestoreReport report = model.RestoreFromPairs(from, {});
        for (TSettingId id : report.Applied)
            if (!applied[std::size_t(id)]) {
                applied[std::size_t(id)] = true;
                ++load.Applied;
            }
        for (const TRestoreProblem& p : report.Skipped) {
            const auto& [section, key] = fileKeys.at(p.Key);
            load.Problems.push_back({fileName, section, key, Shown(p.Text), p.Reason});
        }
    };
    restore(pairs);
    // The window's second keys, after the rows' own.
    if (file == TSettingsFile::sfMain) {
        pairs.clear();
        fileKeys.clear();
        for (const TMirroredValue& m : MainFileMirrors) {
            const std::optional<TSettingId> id = FindSetting(m.Form, m.Control);
            if (!id) continue;
            const auto& section = entries("FormSettings");
            const auto it = section.find(AsciiLowerCase(m.Key));
            if (it == section.end()) continue;
            pairs.emplace_back(SettingKey(*id), it->second);
            fileKeys.emplace(SettingKey(*id), std::pair{std::string("FormSettings"), std::string(m.Key)});
        }
        restore(pairs);
    }
    return load;
}

void SaveSettingsFile(const TSettingsModel& model, TMemIniFile& ini, TSettingsFile file)
{
    static const std::vector<TStoredEntry> mainOrder = RowsInFileOrder(TSettingsFile::sfMain);
    static const std::vector<TStoredEntry> casualOrder = RowsInFileOrder(TSettingsFile::sfCasual);
    for (const TStoredEntry& each : file == TSettingsFile::sfMain ? mainOrder : casualOrder) {
        const TSettingInfo& row = *each.Row;
        if (!each.MirrorKey.empty()) {
            WriteChanged(ini, "FormSettings", std::string(each.MirrorKey), TMemIniFile::FormatFloat(model.Value(row.Id)));
            continue;
        }
        if (!KeptInSettingsFile(row.Id, file)) continue;
        for (const std::string& older : OlderKeys(row))
            if (ini.ValueExists(row.Form, older)) ini.DeleteKey(row.Form, older);
        WriteChanged(ini, row.Form, StoredSettingKey(row.Id, file), StoredText(model, row));
    }
    if (file == TSettingsFile::sfCasual)
        for (const TCasualValue& v : CasualFileValues) {
            const std::optional<TSettingId> id = v.Control.empty() ? std::nullopt : FindSetting(v.Form, v.Control);
            WriteChanged(ini, "FormSettings", std::string(v.Key), TMemIniFile::FormatFloat(id ? SettingInfo(*id).Default : v.Default));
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
