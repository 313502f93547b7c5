#pragma once
// TFormatConverter rewrites layer maps with one full-texture pass per map: it brings maps of older
// document layouts up to the current one while they load, switches the paint maps between paint
// over white (alpha from RGB) and premultiplied paint, and turns lite-mode ink into full-mode
// paint. Every pass draws ShConvertFormat or ShConvertFormatHD (the mode and parameters below)
// through the simulation's texture operation; the lite conversion draws ShLite2Full. The channel
// rules of every mode are in docs/physics-convert.md.
//
// A pass is direct when it writes another texture than it reads (a ping into its pong, then the
// pong copied back), in place when it reads its own target (drawn off-screen, then copied in).
// The active layer's maps are converted in the simulation's sets, every other layer's in its own
// 8-bit copies; nothing swaps layers to reach a map, so every conversion works on one layer too.
//
// GL thread only; every call needs the context current.

#include "engine/sim/ModPaintSim.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillora {

class TSimSupport;
class TLayerManager;

class TFormatConverter {
public:
    explicit TFormatConverter(TSimSupport& support);
    TFormatConverter(const TFormatConverter&) = delete;
    TFormatConverter& operator=(const TFormatConverter&) = delete;

    // Inputs of the last pass, bound by the programs' handlers.
    bool LiteToFullSingleColor = false;
    int ConvertFormatMode = 0;
    glm::vec4 ConvertFormatParam{0.0f};    // only entries 0 and 1 are ever written
    std::vector<TGLTexture*> ConvertFormatSource;

    // The default apart value (entry 0) and the apart value converted from (entry 1).
    std::array<float, 2> GDefaultApartValue{0.5f, 0.0f};

    // The old two-map water layout into a flow copy (src0 = (rho, s), src1 = (u_x, u_y)).
    void ConvertFormatTo14(TGLTexture& src0, TGLTexture& src1, TGLTexture& dst0);
    // The old dry-mask layout (coverage and apart exchanged) in place: the active dry mask (both
    // copies), then the first inactive layer's.
    void DryMaskConvertFormat();
    // A dry mask of the layout without attributes into the active (activeLayer) or packed form.
    void ConvertFormatTo16AttribMap(TGLTexture& src0, TGLTexture& src1, TGLTexture& dst0, bool activeLayer);
    // Wet settled-paint coverage (w) merged into the dry-brush coverage (y), in place.
    void ConvertDryAttribMapMergeSP_WetIntoSP_FB(TGLTexture& tex);
    // The merge on every layer's dry mask.
    void ConvertDryAttribMapMergeSP_WetIntoSP_FB_All();
    // Apart values equal to value[1] (when given; else to the last one converted from) become
    // value[0]; in place when src0 is dst0.
    void ConvertToApartDefaultValue(int mode, TGLTexture& src0, TGLTexture& dst0, std::span<const float> value);
    // The apart conversion on every layer's dry mask.
    void ConvertToApartDefaultAll(std::span<const float> value);
    // Takes the two apart values from the settings, converts every layer and fixes the last dab.
    void ConvertFormatToUseDefaultApart();
    // Paint over white into premultiplied paint, every layer's wet and settled paint.
    void ConvertFormatToRGBA(float opaqueness);
    // Premultiplied paint back to paint over white, every layer's wet and settled paint.
    void ConvertFormatToRGB();
    // Older layouts kept no attributes in the inactive layers' dry masks: they are cleared there
    // (blue and alpha 0). The active layer has nothing to convert.
    void ConvertToUseDryAttribMap();
    void ConvertInactiveLayerToUseDryAttribMap(int index);
    void ConvertActiveLayerToUseDryAttribMap() {}
    // Lite-mode ink into full-mode paint on every layer that holds ink, each in the colour the
    // lite display shows it in: the active layer's in the lite ink colour, every other layer's in
    // its own copies, in its own ink's colour in the lite-plus mode. No layer moves and no undo
    // step is added.
    void ConvertLiteToFull(bool usingSingleColor);

    // Passes run so far (each conversion pass counts one), for tests and the console.
    int PassCount() const { return FPassCount; }

    // The lite-mode ink colour (the display's calligraphy colour).
    std::function<glm::vec3()> OnCalliColor;
    // Waiting cursor around the longer conversions.
    std::function<void(bool busy)> OnBusy;

private:
    void Pass(TGLSLShader& shader, TGLTexture& target, bool inPlace, std::initializer_list<TGLTexture*> sources);
    void SetSources(std::initializer_list<TGLTexture*> sources);
    // A pass over one map of an active set: ping into pong, then the pong copied back.
    void ActiveSetPass(TGLSLShader& shader, TGLMatLibPingPong& set, std::string_view name);
    void Console(const std::string& line);
    TLayerManager* Layers();
    // Every inactive layer's wet then settled paint copy.
    void ForEachInactivePaintMap(const std::function<void(TGLTexture&)>& fn);
    void ShConvertFormatApply(TGLSLShader& sh);
    void ShLite2FullApply(TGLSLShader& sh);
    glm::vec3 CalliColor() const;

    TSimSupport& FSupport;
    TModPaintSim& FSim;
    int FPassCount = 0;
    // The inactive layer the lite conversion's pass reads (none: the active layer's maps).
    struct TLiteLayerInput {
        TGLTexture* DryMask = nullptr;
        TGLTexture* Paint = nullptr;
        glm::vec3 Colour{0.0f};
    } FLiteLayer;
};

} // namespace quillora
