#include "platform/SystemFeatures.h"

namespace quillora {

namespace {

bool GWin8API = true;
std::uint32_t GRotationPreferences = 0;

} // namespace

void InitSystemFeatures(const std::vector<std::string>& Arguments)
{
    GWin8API = true;
    for (const auto& a : Arguments)
        if (a == "-comp" || a == "/comp") GWin8API = false;
}

bool Win8APIAvailable() { return GWin8API; }
bool IsWin8OrLater() { return true; }
bool IsWin7OrLater() { return true; }

std::uint32_t OrientationPreferenceBits(int Orientation, bool AllowFlip)
{
    switch (Orientation) {
    case 0:
    case 2:
        return AllowFlip ? 5 : (Orientation == 0 ? 1 : 4);
    case 1:
    case 3:
        return AllowFlip ? 10 : (Orientation == 1 ? 2 : 8);
    default:
        return 0;
    }
}

void SetOrientationPreference(int Orientation, bool AllowFlip)
{
    GRotationPreferences = OrientationPreferenceBits(Orientation, AllowFlip);
}

std::uint32_t GetAutoRotationPreferences() { return GRotationPreferences; }
void SetAutoRotationPreferences(std::uint32_t Bits) { GRotationPreferences = Bits; }
void SetVolumeOSDEnabled(bool) {}

bool IsNativePortrait(int Orientation, int ScreenWidth, int ScreenHeight)
{
    return ((Orientation & 1) != 0) != (ScreenWidth < ScreenHeight);
}

int OrientationLandscapeBased(int Orientation, int ScreenWidth, int ScreenHeight)
{
    return IsNativePortrait(Orientation, ScreenWidth, ScreenHeight) ? (Orientation + 1) % 4 : Orientation;
}

} // namespace quillora
