#pragma once
// The one table of every setting the engine, the brush model and the panels share.
// A row holds the setting's form and control name (the widget's objectName and the
// storage key), its kind, range, default, decimals, how the engine takes it and where
// it is kept. The rows are written once, in Settings.rows next to this header; the build
// generates the TSettingId values and the table from it and checks there that ids and
// keys are unique and every default lies in its range.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

enum class TSettingKind : std::uint8_t {
    skFloat,  // slider or float spin edit
    skInt,    // whole-number spin edit or track bar
    skBool,   // check box, switch or toggle button: 0 or 1
    skList,   // list or combo box: the item index, 0 .. Max
    skColor   // colour button: 0x00BBGGRR
};

enum class TSettingUse : std::uint8_t {
    suReadEachUse,  // the reader takes the current value every time it needs it
    suPushOnChange  // a change is handed to an object that keeps its own copy
};

enum class TSettingStorage : std::uint8_t {
    ssMain,    // the main settings file (persistence may also mirror it in the casual one)
    ssCasual,  // the casual settings file only
    ssPreset,  // the panel's presets
    ssNone     // not stored: every run starts from the default
};

// One value per row of Settings.rows, in its order, and Count; the values and the rows are
// generated from that file into params/SettingsRows.h, included below.
enum class TSettingId : std::uint16_t;

struct TSettingInfo {
    TSettingId Id;
    std::string_view Form, Control;  // Control is the widget's objectName
    TSettingKind Kind;
    double Min, Default, Max;        // Default is the only default anywhere
    int Decimals;                    // stored values are rounded to this, halves to even
    TSettingUse Use;
    TSettingStorage Storage;
};

} // namespace quillora

#include "params/SettingsRows.h"

namespace quillora {

inline constexpr const auto& SettingsTable = settings_table_detail::Rows;

consteval bool RowsFollowIds()
{
    for (std::size_t i = 0; i < SettingsTable.size(); ++i)
        if (std::size_t(SettingsTable[i].Id) != i) return false;
    return true;
}
static_assert(RowsFollowIds(), "settings rows must follow TSettingId order");

constexpr const TSettingInfo& SettingInfo(TSettingId id) { return SettingsTable[std::size_t(id)]; }

// "Form/Control", the key a setting is stored and looked up under.
std::string SettingKey(TSettingId id);

// The row with this form and control name (exact, case-sensitive, as objectName is).
std::optional<TSettingId> FindSetting(std::string_view form, std::string_view control);

// The row with this "Form/Control" key.
std::optional<TSettingId> FindSettingByKey(std::string_view key);

} // namespace quillora
