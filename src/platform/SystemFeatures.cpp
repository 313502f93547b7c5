#include "platform/SystemFeatures.h"

namespace quillora {

namespace {

bool GWin8API = true;
std::uint32_t GRotationPreferences = 0;

} // namespace

void InitSystemFeatures(const std::vector<std::string>& arguments)
{
    GWin8API = true;
    for (const auto& a : arguments)
        if (a == "-comp" || a == "/comp") GWin8API = false;
}

bool Win8APIAvailable() { return GWin8API; }
bool IsWin8OrLater() { return true; }
bool IsWin7OrLater() { return true; }

std::uint32_t OrientationPreferenceBits(int orientation, bool allowFlip)
{
    switch (orientation) {
    case 0:
    case 2:
        return allowFlip ? 5 : (orientation == 0 ? 1 : 4);
    case 1:
    case 3:
        return allowFlip ? 10 : (orientation == 1 ? 2 : 8);
    default:
        return 0;
    }
}

void SetOrientationPreference(int orientation, bool allowFlip)
{
    GRotationPreferences = OrientationPreferenceBits(orientation, allowFlip);
}

std::uint32_t GetAutoRotationPreferences() { return GRotationPreferences; }
void SetAutoRotationPreferences(std::uint32_t bits) { GRotationPreferences = bits; }
void SetVolumeOSDEnabled(bool) {}

bool IsNativePortrait(int orientation, int screenWidth, int screenHeight)
{
    return ((orientation & 1) != 0) != (screenWidth < screenHeight);
}

int OrientationLandscapeBased(int orientation, int screenWidth, int screenHeight)
{
    return IsNativePortrait(orientation, screenWidth, screenHeight) ? (orientation + 1) % 4 : orientation;
}

} // namespace quillora
