#include "brush/ColorLoadingCommands.h"

#include <algorithm>
#include <cmath>

#include "params/SettingsModel.h"

namespace quillora {

std::vector<TLoadingCommand> ColorLoadingCommands(const TBrushLoading& Loading)
{
    std::vector<TLoadingCommand> commands;
    const TColorGradient& base = Loading.Base();
    for (int i = 0; i < base.StopCount(); ++i) {
        const TColor32 c = base.GetColor(i);
        commands.push_back({'l', {float(i), float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF)}});
    }
    return commands;
}

std::vector<TLoadingCommand> AdjustmentCommands(const TBrushLoading& Loading)
{
    return {{'a', {0, Loading.AdjustmentLightness.Value()}},
            {'a', {1, Loading.AdjustmentSaturation.Value()}},
            {'a', {2, Loading.AdjustmentHue.Value()}},
            {'a', {3, Loading.AdjustmentShift.Value()}}};
}

bool LoadColorLoadingNode(TBrushLoading& Loading, int Stop, int R, int G, int B)
{
    TColorGradient& base = Loading.Base();
    if (Stop < 0 || Stop >= base.StopCount()) return false;
    auto channel = [](int v) { return TColor32(std::clamp(v, 0, 255)); };
    base.SetColor(0xFF000000u | (channel(R) << 16) | (channel(G) << 8) | channel(B), Stop);
    if (Stop + 1 == base.StopCount()) Loading.UpdateAdjustment(false);
    return true;
}

bool PerformAdjustComand(TBrushLoading& Loading, int Type, float Value)
{
    if (!std::isfinite(Value)) return false;
    switch (Type) {
    case 0: Loading.SetAdjustColorGrdient(Value); return true;
    case 1: Loading.SetAdjustColorGrdientSaturation(Value); return true;
    case 2: Loading.SetAdjustColorGrdientHue(Value); return true;
    case 3: Loading.SetAdjustColorGrdientShift(Value); return true;
    default: return false;
    }
}

bool SetDepositionParam(TSettingsModel& Model, int Type, float Value)
{
    switch (Type) {
    case 0: Model.SetValue(TSettingId::sFrameImageSlider_Color_Blend, Value); return true;
    case 1: Model.SetValue(TSettingId::sFrameImageSlider_Color_Deposit_On_Saturated_Paper, Value); return true;
    default: return false;
    }
}

} // namespace quillora
