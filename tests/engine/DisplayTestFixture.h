#pragma once
// A small paper with three layers, the display handlers and the headless renderer, for the display
// tests. Maps are filled directly: the display shows what the maps hold, whatever the physics did.

#include "SimTestFixture.h"

#include "engine/display/ArtworkRenderer.h"
#include "engine/artwork/FactoryPaper.h"
#include "foundation/GlobalPaths.h"
#include "engine/display/PaintDisplay.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "params/SettingsModel.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace quillora::test {

// Every texel as floats, row 0 at the bottom.
inline std::vector<glm::vec4> ReadTexels(TGLTexture& t)
{
    std::vector<glm::vec4> out(std::size_t(t.Width()) * std::size_t(t.Height()));
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(out)));
    return out;
}

// Uploads f(x, y) as floats (the GL converts to the texture's format: RGBA8 rounds to nearest).
inline void Fill(TGLTexture& t, const std::function<glm::vec4(int, int)>& f)
{
    std::vector<glm::vec4> data(std::size_t(t.Width()) * std::size_t(t.Height()));
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) data[std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)] = f(x, y);
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
}

// Premultiplied paint texel of a pigment that reflects `color` at `amount`.
inline glm::vec4 Premultiplied(glm::vec3 color, float amount) { return {color * amount, amount}; }
// The same pigment as the alpha-from-RGB maps hold it: its colour over white paper.
inline glm::vec4 OverWhite(glm::vec3 color, float amount) { return {glm::mix(glm::vec3(1.0f), color, amount), amount}; }

inline float Luminance(const glm::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A tileable fibre-like height field: long thin ridges in two directions over a soft cloud.
inline glm::vec4 SyntheticHeight(int x, int y)
{
    const float fx = float(x) / 64.0f, fy = float(y) / 64.0f;
    const float tau = 6.2831853f;
    float h = 0.5f + 0.18f * std::sin(tau * (3.0f * fx + 1.0f * fy)) * std::sin(tau * (1.0f * fx - 2.0f * fy));
    h += 0.12f * std::sin(tau * (11.0f * fx + 5.0f * fy)) + 0.08f * std::sin(tau * (7.0f * fy - 13.0f * fx));
    const float v = std::min(1.0f, std::max(0.0f, h));
    return {v, v, v, 1.0f};
}

class TDisplaySuite : public TSimSuite {
protected:
    TPaper* Paper = nullptr;
    TPaintDisplay* Display = nullptr;
    TArtworkRenderer* Renderer = nullptr;
    TGLTexture FloatTarget{1, 1, TGLTextureFormat::tfRGBAFloat32};
    TRGBAImage PaperImage;  // the height field shown (row 0 at the top, as pictures list rows)

    void TearDown() override
    {
        FloatTarget = TGLTexture();
        TSimSuite::TearDown();
    }

    // Paper of w x h with three layers (layer 0, the top one, active), white tint, the artwork
    // alpha mode given (1 premultiplied, 0 alpha from RGB) and the factory paper's first sheet,
    // one height texel on one paint-map texel (the synthetic field where no data folder is found).
    void InitDisplay(int w = 64, int h = 48, int artworkAlphaMode = 1)
    {
        TPaintingSessionOptions options = Options(w, h);
        options.ArtworkAlphaMode = artworkAlphaMode;
        // The paper the reference pictures were drawn on: a strong relief, no granulation bias.
        options.BeforeInit = [](TModPaintSim& sim) {
            sim.Settings().SetValue(TSettingId::sFrameImageSlider_Paper_Texture, 0.8);
            sim.Settings().SetValue(TSettingId::sFrameImageSlider_GranulationBias, 0.0);
        };
        InitSim(options);
        const std::string data = FindDefaultDataFolder();
        if (!data.empty()) {
            PaperImage = LoadJPEGFile(FactoryPaperFile(data, 1), MaxSimTextureSize());
        } else {
            PaperImage = {64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        PaperImage.Pixels[std::size_t((63 - y) * 64 + x) * 4 + std::size_t(ch)] =
                            std::uint8_t(std::lround(SyntheticHeight(x, y)[ch] * 255.0f));
        }
        UploadImage(Sim->InputTexture("PaperHeightField"), PaperImage, true, false);
        Paper = &Session->Paper();
        Display = &Session->Display();
        Renderer = &Session->Renderer();
    }

    // Height 0..1 of the paper under paint-map texel (x, y) (GL rows: 0 at the bottom).
    float Height(int x, int y) const
    {
        const int w = PaperImage.Width, h = PaperImage.Height;
        const int px = ((x % w) + w) % w, py = h - 1 - ((y % h) + h) % h;
        return float(PaperImage.Pixels[(std::size_t(py) * std::size_t(w) + std::size_t(px)) * 4]) / 255.0f;
    }

    TGLTexture& ActivePaint() { return Sim->PaintMapSet().Read("PaintMap"); }
    TGLTexture& ActiveSettled() { return Sim->DryPaintSet().Read("DryPaintMap"); }
    TGLTexture& ActiveWater() { return Sim->LBMSet().Read("Dist0Map"); }
    TGLTexture& StoredPaint(int layer) { return Paper->LayerManager.Layer(layer).BufferTex(layer_maps::LyPaintMap); }

    // The screen (or export) picture as floats, row 0 at the bottom.
    std::vector<glm::vec4> RenderFloats(bool exportPicture = false)
    {
        Renderer->Render(FloatTarget, TArtworkRenderOptions{exportPicture});
        return ReadTexels(FloatTarget);
    }
    glm::vec4 At(const std::vector<glm::vec4>& px, int x, int y) const
    {
        return px[std::size_t(y) * std::size_t(FloatTarget.Width()) + std::size_t(x)];
    }
};

} // namespace quillora::test
