#pragma once
// The fixed scenes of the look gallery and of the look tests: one passage each, on a paper of
// 3:2 (10 x 6.67 scene units, the middle at 0, 0), ending with the brush lifted; the player then
// lets them dry. Each is what a painter would try first to see whether the paint looks like ink
// and watercolour on paper.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "RecordingWriter.h"

namespace quillora::look {

struct TScene {
    const char* Name;   // file name without extension
    const char* Label;  // caption in the gallery
    void (*Make)(TRecordingWriter&);
};

inline constexpr int InkRGB[3] = {20, 18, 24};       // full-strength ink
inline constexpr int DilutedRGB[3] = {150, 148, 154}; // the same ink diluted
inline constexpr int WashRGB[3] = {110, 150, 205};    // light blue
inline constexpr int GlazeRGB[3] = {225, 190, 60};    // yellow over the blue

// A straight line across the middle, left to right, evenly pressed.
inline void Line(TRecordingWriter& d, const int (&rgb)[3], float wetness, float z = 0.0f)
{
    d.Size(6);
    d.Wetness(wetness);
    d.Color(rgb[0], rgb[1], rgb[2]);
    d.Stroke(
        70, [z](float t) { return std::pair{-3.0f + 6.0f * t, z}; }, [](float) { return 0.6f; });
}

inline void InkLine(TRecordingWriter& d) { Line(d, InkRGB, 1.0f); }
inline void InkLineHalfDry(TRecordingWriter& d) { Line(d, InkRGB, 0.2f); }
inline void DilutedLine(TRecordingWriter& d) { Line(d, DilutedRGB, 1.0f); }

// A diagonal line, for the edges at 1:1.
inline void DiagonalLine(TRecordingWriter& d)
{
    d.Size(6);
    d.Wetness(0.6f);
    d.Color(InkRGB[0], InkRGB[1], InkRGB[2]);
    d.Stroke(
        60, [](float t) { return std::pair{-2.5f + 5.0f * t, -1.6f + 3.2f * t}; }, [](float) { return 0.6f; });
}

// The brush pressed on one spot and held there while its water runs out into the paper.
inline void HeldDrop(TRecordingWriter& d)
{
    d.Size(6);
    d.Wetness(1.0f);
    d.Color(InkRGB[0], InkRGB[1], InkRGB[2]);
    d.Hover(0.0f, 0.0f, 12);
    for (int i = 0; i < 50; ++i) d.Pose(0.0f, 0.0f, std::min(0.7f, 0.05f + 0.05f * float(i)), -2.0f);
    d.Hover(0.0f, 0.0f, 6);
}

// A very wet light-blue patch laid in a zigzag of four rows.
inline void WashOnly(TRecordingWriter& d)
{
    d.Size(7);
    d.Wetness(1.0f);
    d.Color(WashRGB[0], WashRGB[1], WashRGB[2]);
    d.Stroke(
        120,
        [](float t) {
            const float row = std::floor(std::min(t * 4.0f, 3.999f));
            const float u = t * 4.0f - row;
            const float x = -1.6f + 3.2f * (int(row) % 2 == 0 ? u : 1.0f - u);
            return std::pair{x, -1.2f + 0.7f * (row + u)};
        },
        [](float) { return 0.95f; });
}

// The wash, a moment to sink in, then clear water (white carries no pigment) dabbed into its middle.
inline void WashBloom(TRecordingWriter& d)
{
    WashOnly(d);
    d.Wait(50);
    d.Color(255, 255, 255);
    d.Wetness(0.7f);
    d.Stroke(
        40,
        [](float t) {
            constexpr float Pi = std::numbers::pi_v<float>;
            return std::pair{0.25f * std::cos(2 * Pi * t), 0.2f + 0.25f * std::sin(2 * Pi * t)};
        },
        [](float) { return 0.9f; });
}

// Little water, pressed hard, fast: the bristles skip the paper's high points.
inline void DryBrush(TRecordingWriter& d)
{
    d.Size(7);
    d.Wetness(0.08f);
    d.Color(30, 26, 30);
    d.Stroke(
        45, [](float t) { return std::pair{-3.0f + 6.0f * t, 0.3f - 0.6f * t * t}; },
        [](float t) { return t < 0.85f ? 0.9f - 0.3f * t : 0.65f * (1.0f - t) / 0.15f; });
}

// The dry brush drawn straight across: its streaks should still break along the way.
inline void DryBrushStraight(TRecordingWriter& d)
{
    d.Size(7);
    d.Wetness(0.08f);
    d.Color(30, 26, 30);
    d.Stroke(
        45, [](float t) { return std::pair{-3.0f + 6.0f * t, 0.0f}; },
        [](float t) { return t < 0.85f ? 0.9f - 0.3f * t : 0.65f * (1.0f - t) / 0.15f; });
}

// A light-blue band, dried completely, then a second band across it; the second takes the colour
// given, or the same blue when none is.
inline void CrossedBands(TRecordingWriter& d, const int* secondRGB)
{
    d.Size(7);
    d.Wetness(0.8f);
    d.Color(WashRGB[0], WashRGB[1], WashRGB[2]);
    d.Stroke(
        60, [](float t) { return std::pair{-2.5f + 5.0f * t, 0.0f}; }, [](float) { return 0.9f; });
    d.Wait(100);
    d.Moisture(-2);
    d.Wait(5);
    if (secondRGB) d.Color(secondRGB[0], secondRGB[1], secondRGB[2]);
    d.Stroke(
        50, [](float t) { return std::pair{0.0f, -2.2f + 4.4f * t}; }, [](float) { return 0.9f; });
}

// A blue band, dried completely, then a yellow band across it: where they cross they glaze to green.
inline void Glazing(TRecordingWriter& d) { CrossedBands(d, GlazeRGB); }

// The light-blue band, dried completely, then a second band of the same blue across it: where
// they cross the second pass glazes the first, darker.
inline void GlazingSameColour(TRecordingWriter& d) { CrossedBands(d, nullptr); }

// One straight wet pass of a chosen colour at full wetness, pressed as a wash is: the body of
// the band shows what a single layer of that paint dries to.
inline void ColourPass(TRecordingWriter& d, const int (&rgb)[3])
{
    d.Size(7);
    d.Wetness(1.0f);
    d.Color(rgb[0], rgb[1], rgb[2]);
    d.Stroke(
        60, [](float t) { return std::pair{-2.5f + 5.0f * t, 0.0f}; }, [](float) { return 0.95f; });
}

// Chosen colours for single passes: black, a mid grey, a light blue and a dark plum.
struct TChosenColour {
    const char* Name;
    int RGB[3];
};
inline constexpr TChosenColour ChosenColours[] = {
    {"black", {0, 0, 0}},
    {"grey", {120, 118, 126}},
    {"light", {110, 150, 205}},
    {"dark", {70, 40, 60}},
};

inline std::string ColourPassText(const TChosenColour& c)
{
    TRecordingWriter d;
    ColourPass(d, c.RGB);
    return d.Text();
}

inline const std::vector<TScene>& Scenes()
{
    static const std::vector<TScene> scenes = {
        {"ink", "full-strength ink line", InkLine},
        {"diluted", "diluted ink line", DilutedLine},
        {"half-dry", "ink line, wetness 0.2", InkLineHalfDry},
        {"diagonal", "diagonal ink line", DiagonalLine},
        {"drop", "held drop of ink", HeldDrop},
        {"wash", "light-blue wash", WashOnly},
        {"bloom", "wash with clear water dropped in", WashBloom},
        {"dry-brush", "dry-brush sweep", DryBrush},
        {"dry-straight", "dry brush drawn straight", DryBrushStraight},
        {"glaze", "blue, dried, then yellow across", Glazing},
        {"glaze-same", "blue, dried, then blue across", GlazingSameColour},
    };
    return scenes;
}

inline std::string SceneText(const TScene& scene)
{
    TRecordingWriter d;
    scene.Make(d);
    return d.Text();
}

} // namespace quillora::look
