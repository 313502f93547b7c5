/*
 * Turns setting ids into "Form/Control" keys and keys back into ids. Both searches end in one hash
 * map whose keys come from SettingKey, so FindSetting has to join its two parts exactly as
 * SettingKey does, or no row will match.
 */
#include "params/SettingsTable.h"

#include <algorithm>
#include <unordered_map>

namespace quillora {

std::string SettingKey(TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    std::string key;
    key.reserve(row.Form.size() + 1 + row.Control.size());
    key.append(row.Form).append("/").append(row.Control);
    return key;
}

namespace {

// Built once on first use: a lookup per load entry or widget binding, not per frame.
const std::unordered_map<std::string, TSettingId>& KeyIndex()
{
    // The static is initialised once even if several threads make the first call, and nothing
    // changes the map afterwards, so reading it needs no lock.
    static const std::unordered_map<std::string, TSettingId> index = [] {
        std::unordered_map<std::string, TSettingId> m;
        m.reserve(SettingsTable.size());
        for (const TSettingInfo& row : SettingsTable) m.emplace(SettingKey(row.Id), row.Id);
        return m;
    }();
    return index;
}

} // namespace

std::optional<TSettingId> FindSettingByKey(std::string_view key)
{
    const auto& index = KeyIndex();
    const auto it = index.find(std::string(key));
    if (it == index.end()) return std::nullopt;
    return it->second;
}

std::optional<TSettingId> FindSetting(std::string_view form, std::string_view control)
{
    std::string key;
    key.reserve(form.size() + 1 + control.size());
    key.append(form).append("/").append(control);
    return FindSettingByKey(key);
}

} // namespace quillora
