// Display programs compiled for the case at hand: reading the case, the wet-paint check, drawing.

#include "engine/display/CasePrograms.h"

#include "foundation/Finally.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillora {

namespace {

std::string CaseDefine(const char* name, bool on) { return std::string(name) + (on ? " 1" : " 0"); }

} // namespace

std::optional<glm::vec4> TUniformValues::Value(std::string_view name) const
{
    const GLint location = FProgram.UniformLocation(name);
    if (location < 0) return std::nullopt;
    float v[16] = {};
    glGetUniformfv(FProgram.ProgramId(), location, v);
    return glm::vec4(v[0], v[1], v[2], v[3]);
}

// The layer program: underlay, the shifted settled paint, the layer in range, wet and settled
// paint shown, the lite modes' ink. QUILLORA_ALPHA_RGB, which the programs do not read (their
// alpha mode stays a uniform), says which value an empty paint map holds.
TCaseDefines LayerCase(const TUniformValues& u)
{
    const auto underlay = u.Value("uUnderlay"), topSP = u.Value("ufTopSP"), state = u.Value("uLayerState"),
               vis = u.Value("uPaintVis"), alpha = u.Value("uAlphaMode");
    if (!underlay || !topSP || !state || !vis || !alpha) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_UNDERLAY", underlay->x > 1.5f), CaseDefine("QUILLORA_TOP_SP", topSP->x > 0.0f),
                                    CaseDefine("QUILLORA_IN_RANGE", !(state->w < 0.5f)), CaseDefine("QUILLORA_WET", vis->x > 0.5f),
                                    CaseDefine("QUILLORA_SETTLED", vis->y > 0.5f), CaseDefine("QUILLORA_ALPHA_RGB", alpha->x < 0.5f),
                                    CaseDefine("QUILLORA_LITE", state->z > 0.5f)};
}

namespace {

// Whether paint of this value passes all light under the alpha mode value (0: alpha from RGB),
// as the programs' transmittance has it: the colour clamped to 0..1, or the light the amount
// absorbs beyond the colour.
bool PassesAllLight(const glm::vec4& paint, float alphaMode)
{
    if (alphaMode < 0.5f) return paint.r >= 1.0f && paint.g >= 1.0f && paint.b >= 1.0f;
    return paint.a <= std::max(std::min({paint.r, paint.g, paint.b}), 0.0f);
}

} // namespace

TLayerPassOutcome LayerPassOutcome(const TUniformValues& u, const std::optional<glm::vec4>& blankPaint,
                                   const std::optional<glm::vec4>& activeSettled)
{
    const auto underlay = u.Value("uUnderlay"), topSP = u.Value("ufTopSP"), state = u.Value("uLayerState"),
               alpha = u.Value("uAlphaMode");
    if (!underlay || !topSP || !state || !alpha) return TLayerPassOutcome::lpDrawn;
    const auto showsNothing = [&](const std::optional<glm::vec4>& paint) { return paint && PassesAllLight(*paint, alpha->x); };
    // The active layer's settled paint drawn in this pass.
    if (!(topSP->x <= 0.0f) && !showsNothing(activeSettled)) return TLayerPassOutcome::lpDrawn;
    const bool inRange = !(state->w < 0.5f);
    if (inRange && !showsNothing(blankPaint)) return TLayerPassOutcome::lpDrawn;
    // Nothing composed over what lies below: the stack read, or the empty stack when none is.
    return underlay->x > 1.5f ? TLayerPassOutcome::lpBelow : TLayerPassOutcome::lpEmpty;
}

bool StreakShown(const glm::vec4& streak, const glm::vec4& on)
{
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float s = finite(streak.x), d = finite(streak.y);
    const int mode = int(finite(streak.w) + 0.5f);
    if (on.z > 0.5f) return false;
    if (mode == 0) return s > 0.0f || d > 0.0f;
    if (mode == 1) return true;
    return mode <= 4 && ((on.x > 0.5f && s > 0.0f) || (on.y > 0.5f && d > 0.0f));
}

std::optional<int> StreakWaterReach(const glm::vec4& streak, const glm::vec4& on, int texels)
{
    if (!StreakShown(streak, on)) return 0;
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const int mode = int(finite(streak.w) + 0.5f);
    if (mode < 2) return std::nullopt;
    // Each factor moves a read by at most its value, no more than the shaders' StreakMaxShift
    // (paper coordinates), along each axis.
    constexpr float MaxShift = 0.1f;
    const float s = on.x > 0.5f ? std::clamp(finite(streak.x), 0.0f, MaxShift) : 0.0f;
    const float d = on.y > 0.5f ? std::clamp(finite(streak.y), 0.0f, MaxShift) : 0.0f;
    return int(std::ceil((s + d) * float(std::max(texels, 0)))) + 1;
}

// The active layer's programs: wet and settled paint shown, the wet paint's streaks, and the
// alpha mode as above (the program without settled paint has no settled condition; a define it
// does not use changes nothing).
TCaseDefines ActiveLayerCase(const TUniformValues& u)
{
    const auto vis = u.Value("uPaintVis"), alpha = u.Value("uAlphaMode"), streak = u.Value("uEm"), on = u.Value("uEo");
    if (!vis || !alpha) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_WET", vis->x > 0.5f), CaseDefine("QUILLORA_SETTLED", vis->y > 0.5f),
                                    CaseDefine("QUILLORA_ALPHA_RGB", alpha->x < 0.5f),
                                    CaseDefine("QUILLORA_STREAK", !streak || !on || StreakShown(*streak, *on))};
}

// What both composites take from their case: the stacks present, transparent paper, reference
// pictures, relief (none at texture degree 0) and the render mode's alpha mode (a whole number
// 0..3).
static TCaseDefines CompositeCase(const TUniformValues& u)
{
    const auto flags = u.Value("uStackFlags"), base = u.Value("uBaseColor"), gray = u.Value("uGrayMode"),
               background = u.Value("uBackground"), overlay = u.Value("uOverlay"), tint = u.Value("uPaperTint");
    if (!flags || !base || !gray || !background || !overlay || !tint) return std::nullopt;
    const float alphaMode = gray->x;
    if (!(alphaMode == 0.0f || alphaMode == 1.0f || alphaMode == 2.0f || alphaMode == 3.0f)) return std::nullopt;
    return std::vector<std::string>{CaseDefine("QUILLORA_ABOVE", flags->x > 0.5f), CaseDefine("QUILLORA_ACTIVE", flags->y > 0.5f),
                                    CaseDefine("QUILLORA_TRANSPARENT", base->w <= 0.0f && gray->x > 0.5f),
                                    CaseDefine("QUILLORA_BACKGROUND", !(background->x <= 0.0f)),
                                    CaseDefine("QUILLORA_OVERLAY", !(overlay->x <= 0.0f)),
                                    CaseDefine("QUILLORA_RELIEF", tint->w != 0.0f),
                                    "QUILLORA_GRAY_ALPHA " + std::to_string(int(alphaMode))};
}

// A composite's case with one more condition: `uniform`.x above `above`.
static TCaseDefines CompositeCaseWith(const TUniformValues& u, const char* uniform, const char* define, float above)
{
    TCaseDefines defines = CompositeCase(u);
    const auto value = u.Value(uniform);
    if (!defines || !value) return std::nullopt;
    defines->push_back(CaseDefine(define, value->x > above));
    return defines;
}

// The export composite adds the paper shade.
TCaseDefines ExportCompositeCase(const TUniformValues& u) { return CompositeCaseWith(u, "uPaperShade", "QUILLORA_PAPER_SHADE", 0.5f); }

// The composite on screen adds wet darkening (none at a darkening of 0).
TCaseDefines ScreenCompositeCase(const TUniformValues& u) { return CompositeCaseWith(u, "uWetDark", "QUILLORA_WET_DARK", 0.0f); }

TLayerPassOutcome TCasePrograms::LayerOutcome(TGLSLShader& layerProgram, const std::optional<glm::vec4>& blankPaint,
                                              const std::optional<glm::vec4>& activeSettled)
{
    if (!Enabled || !layerProgram.Apply()) return TLayerPassOutcome::lpDrawn;
    const TLayerPassOutcome outcome = LayerPassOutcome(TUniformValues(layerProgram), blankPaint, activeSettled);
    layerProgram.UnApply();
    return outcome;
}

namespace {

// Whether a texture of that format stores the value exactly, so that a read-back gives it back.
bool KeptExactly(TGLTextureFormat format, const glm::vec4& value)
{
    for (int i = 0; i < 4; ++i) {
        const float v = value[i];
        switch (format) {
        case TGLTextureFormat::tfRGBA:
            if (v < 0.0f || v > 1.0f || v * 255.0f != std::floor(v * 255.0f)) return false;
            break;
        case TGLTextureFormat::tfRGBAFloat16:
            if (HalfToFloat(FloatToHalf(v)) != v) return false;
            break;
        case TGLTextureFormat::tfRGBAFloat32: break;
        }
    }
    return true;
}

} // namespace

bool TCasePrograms::HoldsOnly(TGLTexture& map, const glm::vec4& empty)
{
    // Unallocated storage is undefined; a border colour or mipmaps are read besides level 0.
    if (!map.IsAllocated() || map.Wrap() == TGLTextureWrap::twClampToBorder || map.MinFilter() == TGLMinFilter::miLinearMipmapLinear)
        return false;
    for (const TEmptyMemo& m : FEmptyMemos)
        if (m.Map == &map && m.Storage == map.StorageSerial() && m.Content == map.ContentSerial() && m.Empty == empty) return m.Holds;
    // A map cleared to that very value and not written since holds it without a read-back (which
    // would wait for the GPU: a new painting's first frame waited there for every clear before
    // it), when the value is one its format keeps exactly.
    if (const std::optional<glm::vec4> cleared = map.ClearedColor(); cleared && *cleared == empty && KeptExactly(map.Format(), empty))
        return true;
    // Read in bands, stopping at the first texel that differs (wet paint is found early).
    const int w = map.Width(), h = map.Height(), band = 64;
    const bool bytes = map.Format() == TGLTextureFormat::tfRGBA;
    std::vector<std::byte> buffer(std::size_t(w) * std::size_t(std::min(band, h)) * 4 * (bytes ? 1 : 4));
    bool holds = w > 0 && h > 0;
    const std::uint8_t e8[4] = {std::uint8_t(empty.r * 255.0f), std::uint8_t(empty.g * 255.0f), std::uint8_t(empty.b * 255.0f),
                                std::uint8_t(empty.a * 255.0f)};
    for (int y = 0; holds && y < h; y += band) {
        const int rows = std::min(band, h - y);
        const std::size_t texels = std::size_t(w) * std::size_t(rows);
        ReadTextureRect(map, {0, y, w, rows}, bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, buffer);
        if (bytes) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
            for (std::size_t i = 0; holds && i < texels; ++i, p += 4)
                holds = p[0] == e8[0] && p[1] == e8[1] && p[2] == e8[2] && p[3] == e8[3];
        } else {
            const auto* p = reinterpret_cast<const float*>(buffer.data());
            for (std::size_t i = 0; holds && i < texels; ++i, p += 4)
                holds = p[0] == empty.r && p[1] == empty.g && p[2] == empty.b && p[3] == empty.a;
        }
    }
    if (FEmptyMemos.size() >= 32) FEmptyMemos.clear();  // maps of deleted layers never match again
    FEmptyMemos.push_back({&map, map.StorageSerial(), map.ContentSerial(), empty, holds});
    return holds;
}

bool TCasePrograms::Settled(const TGLTexture& map)
{
    for (TSeen& seen : FSeen)
        if (seen.Map == &map) {
            const bool same = seen.Storage == map.StorageSerial() && seen.Content == map.ContentSerial();
            // Another part of the same pass: compared with itself the map would always look
            // settled, and each part would wait for the GPU to read it back.
            if (seen.Pass == FPass && same) return seen.Answer;
            seen.Storage = map.StorageSerial();
            seen.Content = map.ContentSerial();
            seen.Pass = FPass;
            seen.Answer = same;
            return same;
        }
    if (FSeen.size() >= 32) FSeen.clear();
    FSeen.push_back({&map, map.StorageSerial(), map.ContentSerial(), FPass, false});
    return false;
}

void TCasePrograms::Draw(TGLSLShader& program, TCaseOf caseOf, TGLTexture* wetMap, const std::function<void()>& draw,
                         bool settledOnly, const std::vector<std::string>& fixedExtras)
{
    if (wetMap != nullptr && settledOnly && !Settled(*wetMap)) wetMap = nullptr;
    if (!Enabled || caseOf == nullptr) {
        draw();
        return;
    }
    const std::vector<std::string> general = program.Defines();
    TCaseDefines defines;
    if (program.Apply()) {
        defines = caseOf(TUniformValues(program));
        program.UnApply();
    }
    TFinally restore{[&] { program.SetDefines(general); }};
    // A paint map holding only the empty value reads as no wet paint wherever it is sampled (its
    // boundary finds no paint either), so the case without wet paint draws the same pixels.
    if (defines && wetMap != nullptr) {
        auto wet = std::find(defines->begin(), defines->end(), CaseDefine("QUILLORA_WET", true));
        const bool rgb = std::find(defines->begin(), defines->end(), CaseDefine("QUILLORA_ALPHA_RGB", true)) != defines->end();
        if (wet != defines->end() && HoldsOnly(*wetMap, rgb ? EmptyStack : glm::vec4(0.0f))) *wet = CaseDefine("QUILLORA_WET", false);
    }
    if (defines) {
        defines->insert(defines->end(), general.begin(), general.end());
        defines->insert(defines->end(), fixedExtras.begin(), fixedExtras.end());
        defines->push_back("QUILLORA_CASE");
        program.SetDefines(std::move(*defines));
        ++FFixedPasses;
    }
    draw();
}

} // namespace quillora
