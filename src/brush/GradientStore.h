#pragma once
// The stored form of a colour gradient in a section of an INI store: <Prefix>"_NodeCount", then
// per stop <Prefix>"_Color"<i> ("$AARRGGBB", or a decimal integer) and <Prefix>"_Stop"<i>
// ("%.3f"). The loading presets use the prefix "GradientEditor_Color", the palette presets
// their own.

#include <optional>
#include <string_view>
#include <vector>

#include "brush/BrushLoading.h"

namespace quillora {

class TMemIniFile;

inline constexpr std::string_view LoadingGradientKey = "GradientEditor_Color";

void WriteStoredGradient(TMemIniFile& ini, std::string_view section, std::string_view prefix,
                         const std::vector<TGradientStop>& stops);
// Nothing when the section has no node count. A count that is not a whole number within
// 1..MaxGradientStops, or a stop whose colour or position is missing, unreadable, outside 0..1
// or falling, throws EQuilloraError naming the problem; nothing is returned then.
std::optional<std::vector<TGradientStop>> ReadStoredGradient(const TMemIniFile& ini, std::string_view section,
                                                             std::string_view prefix);

} // namespace quillora
