#pragma once
// The pigment a brush lays for the colour the painter chose.
//
// The loading holds the chosen colour as a premultiplied colour over white: (colour x amount,
// amount), which absorbs amount - colour x amount of each channel, linearly (the colour seen over
// white is one minus that). The display shows premultiplied paint by Beer-Lambert instead, as the
// light let through, exp(-PigmentDensity x absorbance), so that layers of paint multiply. Laid as
// it stands, a chosen colour would dry far darker than chosen (a mid grey of 0.47 to 0.24). So the
// brush lays the pigment whose single pass dries to the chosen colour: of the pigment a wet pass
// lays, about PassBodyShare stays in its body (the rest rides the water to the rim and into the
// fibres), and that share must let through the chosen colour, so each channel's absorbance is
// -ln(colour) / (PigmentDensity x PassBodyShare). A second pass over a dry one then multiplies
// its colour in, as a glaze does. With alpha taken from RGB the paint map holds the colour over
// white itself and takes the loading as it stands.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace quillora {

// Absorbance of a full amount of a pigment that reflects nothing, as lib/PaintDisplay.glsl shows
// premultiplied paint.
inline constexpr float DisplayPigmentDensity = 3.2f;
// Share of a wet pass's pigment that its body keeps once dry (measured on the factory paper).
inline constexpr float PassBodyShare = 0.7f;

inline glm::vec4 LaidPigment(glm::vec4 loaded, int artworkAlphaMode)
{
    if (artworkAlphaMode == 0) return loaded;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(loaded[i])) loaded[i] = 0.0f;
    const float amount = std::clamp(loaded.a, 0.0f, 1.0f);
    glm::vec3 absorbance{0.0f};
    for (int i = 0; i < 3; ++i) {
        const float seen = 1.0f - std::clamp(amount - loaded[i], 0.0f, 1.0f);  // over white
        absorbance[i] = std::min(-std::log(std::max(seen, 1e-4f)) / (DisplayPigmentDensity * PassBodyShare), 1.0f);
    }
    const float laid = std::max({absorbance.r, absorbance.g, absorbance.b});
    if (!(laid > 0.0f)) return glm::vec4(0.0f);
    return {laid - absorbance.r, laid - absorbance.g, laid - absorbance.b, laid};
}

} // namespace quillora
