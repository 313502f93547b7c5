#pragma once
// The settings model: the current value of every row of the settings table, typed
// access for the engine, clamped and rounded writes, and change notification.

#include "params/SettingsTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillora {

// Rounds v to the given number of decimals, halves to the even neighbour, as the
// value widgets do. A value within a few ulps of a half counts as the half, so
// 0.125 at two decimals gives 0.12 whether or not its binary form lies just above.
double RoundHalfEven(double v, int decimals);

// Clamps to the row's range and rounds to its decimals: the value the model stores.
double NormalizeSettingValue(TSettingId id, double v);

// An old key that a renamed setting once had; Convert (may be null) maps a stored
// value of the old scale to the new one.
struct TRenamedSetting {
    std::string_view OldKey;
    TSettingId NewId;
    double (*Convert)(double);
};

// Keys that settings files written by earlier versions may still hold.
extern const std::span<const TRenamedSetting> RenamedSettings;

// One entry of a restore that was not applied, and why.
struct TRestoreProblem {
    std::string Key, Text, Reason;
    bool operator==(const TRestoreProblem&) const = default;
};

struct TRestoreReport {
    std::vector<TSettingId> Applied;        // in input order; values may be unchanged
    std::vector<TRestoreProblem> Skipped;   // unknown keys and unconvertible values
};

class TSettingsModel {
public:
    using TObserver = std::function<void(TSettingId id, double value)>;
    using TObserverToken = std::uint32_t;

    TSettingsModel();  // every setting at its default
    // Not copyable: a copy would carry observers that point at the original's owners.
    TSettingsModel(const TSettingsModel&) = delete;
    TSettingsModel& operator=(const TSettingsModel&) = delete;

    double Value(TSettingId id) const
    {
        if (std::atomic<bool>* log = FReadLog.load(std::memory_order_relaxed)) [[unlikely]]
            log[std::size_t(id)].store(true, std::memory_order_relaxed);
        return FValues[std::size_t(id)];
    }
    float ValueF(TSettingId id) const { return float(Value(id)); }  // as the engine's Single
    bool Checked(TSettingId id) const { return Value(id) != 0.0; }
    int IntValue(TSettingId id) const;  // nearest whole number, halves to even
    int ItemIndex(TSettingId id) const { return IntValue(id); }

    // Clamps to the row's range and rounds to its decimals before storing. Returns
    // true and notifies only when the stored value really changes: widgets signal
    // changes even when nothing changed, and comparing first stops update loops.
    // A non-finite value is a caller's bug: it is ignored and returns false.
    bool SetValue(TSettingId id, double value);
    bool SetChecked(TSettingId id, bool checked) { return SetValue(id, checked ? 1.0 : 0.0); }
    bool SetItemIndex(TSettingId id, int index) { return SetValue(id, double(index)); }

    // A setting shown by a slider that keeps the exact value written to it is stored
    // clamped but not rounded to its decimals, so the slider and the model agree.
    void SetKeepsExact(TSettingId id, bool exact);
    bool KeepsExact(TSettingId id) const { return FExact[std::size_t(id)]; }

    // Sets every setting back to its default, notifying each one that changes.
    void ResetToDefaults();

    // Observers hear pushed settings only (suPushOnChange), or every setting when
    // allSettings is true (widget binding). They run after the value is stored, in
    // subscription order, and may write other settings.
    TObserverToken Subscribe(TObserver observer, bool allSettings = false);
    void Unsubscribe(TObserverToken token);

    // Hands the current value of each pushed setting in order to the pushed-setting
    // observers, once, whether or not it changed: what a load does after restoring,
    // so objects that keep their own copies receive the restored values.
    void ReplayPushed(std::span<const TSettingId> order);
    void ReplayPushed();  // every pushed setting in table order

    // Restores "Form/Control" = text pairs without notifying (run ReplayPushed
    // afterwards). An unknown key, a text that is not a number and a value outside the
    // row's range are skipped and reported (the setting keeps its current value); the
    // other entries still apply. Old keys go through renames.
    TRestoreReport RestoreFromPairs(std::span<const std::pair<std::string, std::string>> pairs,
                                    std::span<const TRenamedSetting> renames = RenamedSettings);

    // Which settings their readers read: from StartReadLog on, every read is noted, and
    // StopReadLog gives the settings read meanwhile, in table order (for checking that a value
    // reaches whatever reads it). Off unless started; any thread may read meanwhile.
    void StartReadLog();
    std::vector<TSettingId> StopReadLog();

    // "Form/Control" = text of every setting kept in the given storage, in table order,
    // written so that RestoreFromPairs reads back the same values.
    std::vector<std::pair<std::string, std::string>> SaveToPairs(TSettingStorage storage) const;

private:
    bool Store(TSettingId id, double normalized, bool notify);
    double Normalize(TSettingId id, double v) const;
    void Notify(TSettingId id, double value, bool readEachUse);

    struct TSubscription {
        TObserverToken Token;
        TObserver Observer;
        bool AllSettings;
    };
    std::vector<double> FValues;
    std::vector<bool> FExact;
    std::vector<TSubscription> FObservers;
    TObserverToken FNextToken = 1;
    // One flag a setting while the read log runs; kept until the next start, so a reader on
    // another thread never writes into freed flags.
    std::unique_ptr<std::atomic<bool>[]> FReadLogFlags;
    std::atomic<std::atomic<bool>*> FReadLog{nullptr};
};

// Whether a stored value may be restored into the row: finite and within its range (a value
// that rounds onto a limit at the row's decimals counts as within).
bool StoredValueInRange(TSettingId id, double v);

// Parses a stored text as a setting's value: a number with "." as decimal separator
// (a "," is accepted too, as older files wrote it), or "true"/"false" for switches.
// Returns false for anything else, including NaN and infinities.
bool ParseSettingText(std::string_view text, double& value);

} // namespace quillora
