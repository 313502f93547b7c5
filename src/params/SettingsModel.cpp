/*
 * Keeps one double per row of the settings table and funnels writes through Store, which drops
 * unchanged values and informs observers. SetValue normalizes first, while ResetToDefaults hands
 * table defaults straight to Store. A restore parses and range-checks text, then stores silently,
 * so ReplayPushed has to follow it before observers learn the new values. Value() is the common
 * read path and also marks flags while a read log runs.
 */
#include "params/SettingsModel.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

#include "foundation/Formatting.h"

namespace quillora {

namespace {

// No setting has been renamed yet; an entry here keeps older files loading.
constexpr std::array<TRenamedSetting, 0> RenamedSettingsRows{};

// Touches only ASCII letters, so the result does not depend on the locale and the bytes of
// multi-byte characters pass unchanged.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}


} // namespace

const std::span<const TRenamedSetting> RenamedSettings{RenamedSettingsRows};

double RoundHalfEven(double v, int decimals)
{
    if (!std::isfinite(v)) return v;
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    const double floorPart = std::floor(scaled);
    const double frac = scaled - floorPart;
    // A decimal half such as 0.125 may sit a few ulps off .5 once scaled.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    double rounded;
    if (std::fabs(frac - 0.5) <= tolerance)
        rounded = std::fmod(floorPart, 2.0) == 0.0 ? floorPart : floorPart + 1.0;
    else
        rounded = std::round(scaled);
    const double result = rounded / scale;
    return result == 0.0 ? 0.0 : result;  // no negative zero in stored values
}

// Expects a finite v: NaN passes through both clamp and rounding unchanged, so SetValue and
// RestoreFromPairs reject it beforehand.
double NormalizeSettingValue(TSettingId id, double v)
{
    const TSettingInfo& row = SettingInfo(id);
    return RoundHalfEven(std::clamp(v, row.Min, row.Max), row.Decimals);
}

bool StoredValueInRange(TSettingId id, double v)
{
    // With two decimals and a maximum of 1, slack is about 0.005: 1.004 is accepted and later
    // clamped to 1, while 1.006 is refused. The tiny second term absorbs binary error at the edge.
    const TSettingInfo& row = SettingInfo(id);
    // Half a unit of the last decimal: a value that rounds onto the limit was written from it.
    const double slack = 0.5 * std::pow(10.0, -row.Decimals) + 1e-12 * std::max(std::fabs(row.Min), std::fabs(row.Max));
    return std::isfinite(v) && v >= row.Min - slack && v <= row.Max + slack;
}

bool ParseSettingText(std::string_view text, double& value)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    // The lowered copy serves only the word comparison; the number parser gets the text in its
    // original case.
    const std::string lower = Lower(trimmed);
    if (lower == "true") { value = 1.0; return true; }
    if (lower == "false") { value = 0.0; return true; }
    return ParseDecimal(trimmed, value);
}

TSettingsModel::TSettingsModel()
{
    FValues.reserve(SettingsTable.size());
    // Values are appended in table order but read by id, so each row must stand at the position
    // equal to its id. FExact is indexed the same way.
    for (const TSettingInfo& row : SettingsTable) FValues.push_back(row.Default);
    FExact.assign(SettingsTable.size(), false);
}

int TSettingsModel::IntValue(TSettingId id) const
{
    // Reads through Value(), so the read log notes this access too. A stored 2.5 gives 2 and 3.5
    // gives 4.
    return int(RoundHalfEven(Value(id), 0));
}

bool TSettingsModel::Store(TSettingId id, double normalized, bool notify)
{
    double& slot = FValues[std::size_t(id)];
    // Exact comparison is enough because callers pass a value that is already normalized or a
    // table default.
    if (slot == normalized) return false;
    slot = normalized;
    // The slot is written first, so an observer that reads the model sees the new value. For
    // settings not pushed on change, the last argument limits the call to observers of all
    // settings.
    if (notify) Notify(id, normalized, SettingInfo(id).Use != TSettingUse::suPushOnChange);
    return true;
}

bool TSettingsModel::SetValue(TSettingId id, double value)
{
    assert(std::size_t(id) < FValues.size() && "TSettingsModel::SetValue: id out of range");
    // Must come before Normalize, which would otherwise turn an infinity into one of the row's
    // limits.
    if (!std::isfinite(value)) return false;
    return Store(id, Normalize(id, value), true);
}

double TSettingsModel::Normalize(TSettingId id, double v) const
{
    if (!FExact[std::size_t(id)]) return NormalizeSettingValue(id, v);
    const TSettingInfo& row = SettingInfo(id);
    return std::clamp(v, row.Min, row.Max);
}

void TSettingsModel::SetKeepsExact(TSettingId id, bool exact)
{
    assert(std::size_t(id) < FExact.size() && "TSettingsModel::SetKeepsExact: id out of range");
    // Affects later writes only; the value already stored is not rounded again when the flag is
    // cleared.
    FExact[std::size_t(id)] = exact;
}

void TSettingsModel::ResetToDefaults()
{
    // Observers run inside the loop, so one called midway still finds the later rows at their
    // previous values.
    for (const TSettingInfo& row : SettingsTable) Store(row.Id, row.Default, true);
}

void TSettingsModel::Notify(TSettingId id, double value, bool readEachUse)
{
    // A copy: an observer may subscribe or unsubscribe while we walk the list.
    const std::vector<TSubscription> observers = FObservers;
    // Walking the copy means a subscriber added by an observer first hears the next change, and
    // one removed meanwhile is still called this time.
    for (const TSubscription& s : observers)
        if (s.AllSettings || !readEachUse) s.Observer(id, value);
}

TSettingsModel::TObserverToken TSettingsModel::Subscribe(TObserver observer, bool allSettings)
{
    // A running number identifies the subscription because positions in the list shift when
    // Unsubscribe erases an entry.
    const TObserverToken token = FNextToken++;
    FObservers.push_back({token, std::move(observer), allSettings});
    return token;
}

void TSettingsModel::Unsubscribe(TObserverToken token)
{
    std::erase_if(FObservers, [token](const TSubscription& s) { return s.Token == token; });
}

void TSettingsModel::ReplayPushed(std::span<const TSettingId> order)
{
    // Passing false lets both kinds of observer hear the replay. Ids that are not pushed settings
    // are passed over, and an id listed twice is replayed twice.
    for (TSettingId id : order)
        if (SettingInfo(id).Use == TSettingUse::suPushOnChange) Notify(id, Value(id), false);
}

void TSettingsModel::ReplayPushed()
{
    for (const TSettingInfo& row : SettingsTable)
        if (row.Use == TSettingUse::suPushOnChange) Notify(row.Id, Value(row.Id), false);
}

TRestoreReport TSettingsModel::RestoreFromPairs(std::span<const std::pair<std::string, std::string>> pairs,
                                                std::span<const TRenamedSetting> renames)
{
    TRestoreReport report;
    for (const auto& pair : pairs) {
        // Named, not structured bindings: the lambda below captures the key.
        const std::string& key = pair.first;
        const std::string& text = pair.second;
        // Current keys take precedence; renames are searched only when the table does not know the
        // key.
        std::optional<TSettingId> id = FindSettingByKey(key);
        double (*convert)(double) = nullptr;
        if (!id) {
            const auto renamed = std::find_if(renames.begin(), renames.end(),
                                              [&](const TRenamedSetting& r) { return r.OldKey == key; });
            if (renamed != renames.end()) {
                id = renamed->NewId;
                convert = renamed->Convert;
            }
        }
        if (!id) {
            report.Skipped.push_back({key, text, "unknown setting"});
            continue;
        }
        double value = 0.0;
        if (!ParseSettingText(text, value)) {
            report.Skipped.push_back({key, text, "not a number"});
            continue;
        }
        // Conversion precedes the range check because the limits belong to the new scale. It may
        // itself produce a non-finite result, hence the test after it.
        if (convert) value = convert(value);
        if (!std::isfinite(value)) {
            report.Skipped.push_back({key, text, "not a number"});
            continue;
        }
        // A stored value outside the range is a damaged file, not a wish for the limit.
        if (!StoredValueInRange(*id, value)) {
            report.Skipped.push_back({key, text, "out of range"});
            continue;
        }
        Store(*id, Normalize(*id, value), false);
        // Listed even if Store found the value unchanged. When a key occurs twice, the later entry
        // wins and the id appears twice.
        report.Applied.push_back(*id);
    }
    return report;
}

std::vector<std::pair<std::string, std::string>> TSettingsModel::SaveToPairs(TSettingStorage storage) const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Storage != storage) continue;
        // Shortest text that reads back the same double, independent of the locale.
        char text[64];
        // The shortest form of a double needs at most 24 characters, so 64 always suffice and the
        // error code is not consulted.
        const auto result = std::to_chars(text, text + sizeof text, Value(row.Id));
        const std::string s(text, result.ptr);
        pairs.emplace_back(SettingKey(row.Id), s);
    }
    return pairs;
}

void TSettingsModel::StartReadLog()
{
    // A non-null pointer is what switches logging on in Value(), so it is withdrawn before the
    // flags are replaced and set again only after each flag is cleared.
    FReadLog.store(nullptr);
    FReadLogFlags = std::make_unique<std::atomic<bool>[]>(FValues.size());
    for (std::size_t i = 0; i < FValues.size(); ++i) FReadLogFlags[i].store(false, std::memory_order_relaxed);
    FReadLog.store(FReadLogFlags.get());
}

std::vector<TSettingId> TSettingsModel::StopReadLog()
{
    FReadLog.store(nullptr);
    std::vector<TSettingId> read;
    // Without any earlier start there are no flags and the list is empty. Flags outlive the stop,
    // so stopping again still reports the last run.
    if (!FReadLogFlags) return read;
    for (std::size_t i = 0; i < FValues.size(); ++i)
        if (FReadLogFlags[i].load(std::memory_order_relaxed)) read.push_back(TSettingId(i));
    return read;
}

} // namespace quillora
