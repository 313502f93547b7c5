// quillora-demogen OUT.qst: writes the demo recording `make run` paints. Three passages on a
// 10 x 6.67 scene-unit paper (768 x 512 at the default size). Positions are scene x and z: x to
// the right, z down the paper, which is how the paper lies on screen and in the written picture
// (the top edge of the picture is z = -3.33):
//   1. a wet calligraphic stroke of dark ink, pressed and lifted along an S curve, and a
//      lighter one of the same ink diluted;
//   2. a dry-brush sweep: little water, full pressure, fast, so the bristles skip;
//   3. a wash of light blue laid very wet, left to sink in for a moment, then clear water (a
//      brush loaded with white, which carries no pigment) dropped into it, which pushes the
//      pigment outward into a bloom;
// then the paper rests and is dried, so the picture shows the painting dry.
//
// Run by hand after changing the strokes; the output in data/demo is committed.

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <numbers>
#include <string>

#include "RecordingWriter.h"

namespace {

using namespace quillora;

void MakeDemo(TRecordingWriter& d)
{
    constexpr float Pi = std::numbers::pi_v<float>;

    // 1. Wet calligraphic stroke: dark ink, an S downward on the left, swinging right, back and
    // left again, pressed in the middle and lifted at the end. The largest brush at full
    // wetness: the water a brush lays grows with its size.
    d.Size(7);
    d.Wetness(1.0f);
    d.Color(20, 18, 24);
    d.Stroke(
        110, [](float t) { return std::pair{-3.0f + 0.9f * std::sin(2 * Pi * t), -2.4f + 4.4f * t}; },
        [](float t) { return 0.2f + 0.7f * std::sin(Pi * t); });

    // The same ink diluted: a lighter grey, a thinner brush, a wave across the middle, pressed
    // harder toward its end, so its grey deepens where more pigment went down.
    d.Size(5);
    d.Wetness(1.0f);
    d.Color(120, 118, 126);
    d.Stroke(
        80, [](float t) { return std::pair{-1.6f + 2.6f * t, 0.2f + 0.35f * std::sin(2 * Pi * t)}; },
        [](float t) { return 0.3f + 0.5f * t; });

    // 2. Dry-brush sweep: little water, pressed hard, fast, left to right along the bottom,
    // lifted over its last frames.
    d.Size(7);
    d.Wetness(0.08f);
    d.Color(30, 26, 30);
    d.Stroke(
        45, [](float t) { return std::pair{-1.2f + 4.0f * t, 2.2f - 0.5f * t * t}; },
        [](float t) { return t < 0.85f ? 0.9f - 0.3f * t : 0.65f * (1.0f - t) / 0.15f; });

    // 3. Wash and bloom: a very wet light-blue patch zigzagged on the upper right, a moment to
    // sink in, then a clean brush of clear water (white takes no pigment) dabbed into its middle.
    d.Size(7);
    d.Wetness(1.0f);
    d.Color(110, 150, 205);
    d.Stroke(
        120,
        [](float t) {
            const float row = std::floor(t * 4.0f);
            const float u = t * 4.0f - row;
            const float x = 1.6f + 2.4f * (int(row) % 2 == 0 ? u : 1.0f - u);
            return std::pair{x, -2.6f + 0.55f * (row + u)};
        },
        [](float) { return 0.95f; });
    d.Wait(50);
    d.Color(255, 255, 255);
    d.Wetness(0.7f);
    d.Stroke(
        40, [](float t) { return std::pair{2.8f + 0.25f * std::cos(2 * Pi * t), -1.5f + 0.25f * std::sin(2 * Pi * t)}; },
        [](float) { return 0.9f; });
    d.Hover(4.5f, 3.0f, 10);

    // Rest, then the dryer until the paper is dry: the pigment stays where the water left it.
    d.Wait(300);
    for (int i = 0; i < 4; ++i) {
        d.Moisture(-1);
        d.Wait(60);
    }
    d.Moisture(-2);
    d.Wait(30);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs("Usage: quillora-demogen OUT.qst\nWrites the demo recording (a wet stroke, a dry-brush sweep, a bloom).\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    try {
        TRecordingWriter d;
        MakeDemo(d);
        d.Write(argv[1]);
        std::printf("%s: %d frames\n", argv[1], d.Count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillora-demogen: %s\n", e.what());
        return 1;
    }
}
