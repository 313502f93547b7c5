#pragma once
// How much of the brush shows over the canvas: the brush-details level (0 "None" .. 5 "Full")
// picks the dot cursor, the brush hidden or shown, the handle, the shadow, the brush's own
// layer and the way its tufts are drawn. A pressed pen raises the level to "High" at least
// while it is down, so the painter sees the brush while painting.

#include <array>
#include <optional>
#include <string_view>

namespace quillora {

// The ways the tufts are drawn: with an outline and the lit surface (as the brush looks in
// full), flat and unlit, or as a wireframe whose hidden lines are left out.
enum class TBrushShader : int { bsOutlined = 0, bsSimple = 1, bsMesh = 2 };

inline constexpr int BrushUILevelCount = 6;
inline constexpr int DefaultBrushUILevel = 2;
// The level a pressed pen shows at least.
inline constexpr int ForcedBrushUILevel = 4;

// The level names, as the list shows them (untranslated).
inline constexpr std::array<std::string_view, BrushUILevelCount> BrushUILevelNames{"None", "Dot", "Low",
                                                                                  "Mid",  "High", "Full"};

// What a level sets.
struct TBrushUILook {
    bool DotCursorVisible = true;
    bool HideBrush = false;             // the brush forced hidden ("Hide Brush")
    bool Handle = true;                 // the handle drawn ("Handle")
    bool HandleIndicativeOnly = true;   // only the collar stands for the handle, not its model
    bool Shadow = false;                // the tufts' shadow on the paper ("Shadow")
    bool Transparent = true;            // the brush in a layer of its own ("Transparent")
    TBrushShader Shader = TBrushShader::bsOutlined;
    bool FaderEnabled = true;           // the brush fades out while idle
    bool NeedBrushLayer = true;         // the screen cache keeps the brush's layer
    bool ViewerArrow = false;           // the canvas shows the arrow, not the scene's cursor
    bool operator==(const TBrushUILook&) const = default;
};

// The look of a level; a level out of 0..5 is taken as the nearest one.
TBrushUILook BrushUILook(int level);
int ClampBrushUILevel(int level);

// The list's hint for a level: "Brush Details: Low" (the words passed through translate).
std::string BrushUILevelHint(int level, std::string (*translate)(const char*) = nullptr);

// "Avoid detailed brush": the list's level limited to "Low" (a negative one taken as "None").
int LimitedBrushUILevel(int level);

// The applied level and the pen's forcing of it. Apply says whether a level must be applied
// (a new one, or forced); Force gives the level to apply when the pen goes down (true) or up
// (false), nothing for a release while nothing is forced.
class TBrushUILevelState {
public:
    int Applied() const { return FApplied; }  // -1 before the first
    bool Forced() const { return FForced; }
    // True when the level must be applied; it is then the applied one. changed tells whether it
    // differs from the one before.
    bool Apply(int level, bool forceUpdate, bool* changed = nullptr);
    std::optional<int> Force(bool on, int chosenLevel);

private:
    int FApplied = -1;
    bool FForced = false;
};

} // namespace quillora
