#include "brush/ColorLoadingCommands.h"

#include <algorithm>
#include <cmath>

#include "params/SettingsModel.h"

namespace quillora {

std::vector<TLoadingCommand> ColorLoadingCommands(const TBrushLoading& loading)
{
    std::vector<TLoadingCommand> commands;
    const TColorGradient& base = loading.Base();
    for (int i = 0; i < base.StopCount(); ++i) {
        const TColor32 c = base.GetColor(i);
        commands.push_back({'l', {float(i), float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF)}});
    }
    return commands;
}

std::vector<TLoadingCommand> AdjustmentCommands(const TBrushLoading& loading)
{
    return {{'a', {0, loading.AdjustmentLightness.Value()}},
            {'a', {1, loading.AdjustmentSaturation.Value()}},
            {'a', {2, loading.AdjustmentHue.Value()}},
            {'a', {3, loading.AdjustmentShift.Value()}}};
}

bool LoadColorLoadingNode(TBrushLoading& loading, int stop, int r, int g, int b)
{
    TColorGradient& base = loading.Base();
    if (stop < 0 || stop >= base.StopCount()) return false;
    auto channel = [](int v) { return TColor32(std::clamp(v, 0, 255)); };
    base.SetColor(0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b), stop);
    if (stop + 1 == base.StopCount()) loading.UpdateAdjustment(false);
    return true;
}

bool PerformAdjustComand(TBrushLoading& loading, int type, float value)
{
    if (!std::isfinite(value)) return false;
    switch (type) {
    case 0: loading.SetAdjustColorGrdient(value); return true;
    case 1: loading.SetAdjustColorGrdientSaturation(value); return true;
    case 2: loading.SetAdjustColorGrdientHue(value); return true;
    case 3: loading.SetAdjustColorGrdientShift(value); return true;
    default: return false;
    }
}

bool SetDepositionParam(TSettingsModel& model, int type, float value)
{
    switch (type) {
    case 0: model.SetValue(TSettingId::sFrameImageSlider_Color_Blend, value); return true;
    case 1: model.SetValue(TSettingId::sFrameImageSlider_Color_Deposit_On_Saturated_Paper, value); return true;
    default: return false;
    }
}

} // namespace quillora
