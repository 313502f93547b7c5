#include "params/BrushDetails.h"

#include <algorithm>
#include <string>

namespace quillora {

int ClampBrushUILevel(int level) { return std::clamp(level, 0, BrushUILevelCount - 1); }

TBrushUILook BrushUILook(int level)
{
    level = ClampBrushUILevel(level);
    // Every level starts from the same look; the lower ones take away from it.
    TBrushUILook look;
    look.Handle = true;
    look.HandleIndicativeOnly = true;
    look.Shadow = false;
    look.Transparent = true;
    look.Shader = TBrushShader::bsOutlined;
    if (level <= 2) {
        look.Handle = false;
        look.Shader = TBrushShader::bsSimple;
        look.Transparent = false;
    } else if (level == 3) {
        look.Handle = false;
    }
    if (level <= 1) look.HideBrush = true;
    if (level == 0) look.DotCursorVisible = false;
    if (level == 5) look.HandleIndicativeOnly = false;
    look.FaderEnabled = level > 1;
    look.NeedBrushLayer = level > 2;
    look.ViewerArrow = level <= 1;
    return look;
}

std::string BrushUILevelHint(int level, std::string (*translate)(const char*))
{
    const std::string name(BrushUILevelNames[std::size_t(ClampBrushUILevel(level))]);
    if (!translate) return "Brush Details: " + name;
    return translate("Brush Details") + ": " + translate(name.c_str());
}

int LimitedBrushUILevel(int level) { return std::clamp(level, 0, DefaultBrushUILevel); }

bool TBrushUILevelState::Apply(int level, bool forceUpdate, bool* changed)
{
    const bool differs = level != FApplied;
    if (changed) *changed = differs;
    if (!differs && !forceUpdate) return false;
    FApplied = level;
    return true;
}

std::optional<int> TBrushUILevelState::Force(bool on, int chosenLevel)
{
    if (!on && !FForced) return std::nullopt;
    FForced = on;
    return on ? std::max(chosenLevel, ForcedBrushUILevel) : chosenLevel;
}

} // namespace quillora
