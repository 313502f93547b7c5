#pragma once
// The paint loading as recorded commands, and their playback: what the colour panel records when
// a recording starts and what the window's and the headless player's playback perform, so both
// replay a loading alike.
//
//   'l' (stop, R, G, B)   one base stop becomes the opaque colour; the last stop of the base
//                          re-applies the adjustments (a loading replays as one 'l' per stop)
//   'a' (type, value)     an adjustment: 0 lightness, 1 saturation, 2 hue, 3 shift
//   'd' (type, value)     deposition: 0 the colour panel's deposition blend, 1 the paper's
//                          deposit on saturated paper

#include <array>
#include <vector>

#include "brush/BrushLoading.h"

namespace quillora {

class TSettingsModel;

struct TLoadingCommand {
    char Command;
    std::vector<float> Params;
    bool operator==(const TLoadingCommand&) const = default;
};

// One 'l' per base stop: (i, R, G, B) with 8-bit channels.
std::vector<TLoadingCommand> ColorLoadingCommands(const TBrushLoading& loading);
// Four 'a': (0, lightness), (1, saturation), (2, hue), (3, shift), each the rounded value.
std::vector<TLoadingCommand> AdjustmentCommands(const TBrushLoading& loading);

// 'l'. False (and nothing changes) for a stop outside the base gradient.
bool LoadColorLoadingNode(TBrushLoading& loading, int stop, int r, int g, int b);
// 'a'. False for an unknown type or a value that is not finite.
bool PerformAdjustComand(TBrushLoading& loading, int type, float value);
// 'd'. False for an unknown type.
bool SetDepositionParam(TSettingsModel& model, int type, float value);

} // namespace quillora
