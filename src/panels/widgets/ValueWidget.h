#pragma once
// What the settings binder needs of a value widget: take a row's range and decimals, read and
// write the value, and a hook of its own that hears user changes (the host keeps OnChange).

#include <functional>

#include "params/SettingsTable.h"

namespace quillora {

class TValueWidget {
public:
    virtual ~TValueWidget() = default;
    // Range, decimals and kind of the row; the value is written afterwards through SetBoundValue.
    virtual void ApplyRow(const TSettingInfo& row) = 0;
    virtual double BoundValue() const = 0;
    // Behaves as the widget's own value setter (the host's change event follows its rules).
    virtual void SetBoundValue(double value) = 0;
    // True for a widget that keeps the exact value written to it (its row is not rounded).
    virtual bool KeepsExactValue() const { return false; }
    // Fired with every change event the widget raises, before the host's event.
    std::function<void()> OnBoundChange;

protected:
    void FireBoundChange() const
    {
        if (OnBoundChange) OnBoundChange();
    }
};

} // namespace quillora
