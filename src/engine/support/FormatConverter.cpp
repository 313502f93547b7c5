/*
 * Runs the full-texture passes that convert layer maps from one format to another. A conversion
 * sets the mode and parameters, then Pass stores the sources and draws; the handlers registered in
 * the constructor read these members when the program is applied, so they must be set before the
 * draw. The active layer is converted in the simulation's ping-pong sets, the other layers in
 * their own buffer textures. Without a paper only the active sets are converted.
 */
#include "engine/support/FormatConverter.h"

#include "engine/artwork/LayerManager.h"
#include "engine/artwork/PaintLayer.h"
#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "foundation/Finally.h"
#include "params/EngineHost.h"

namespace quillora {

using enum TSettingId;

namespace {

// Program modes (the channel rules are in the programs' texts).
constexpr int ModeActiveAttrib = 0, ModeLayout14 = 1, ModeInactiveAttrib = 1, ModeApart = 2, ModeMergeWetSP = 3,
              ModeToRGBA = 4, ModeToRGB = 5;

} // namespace

TFormatConverter::TFormatConverter(TSimSupport& support) : FSupport(support), FSim(support.Sim())
{
    // The handlers capture this object, so it must outlive every draw of these programs.
    FSim.Shader("ShConvertFormat").OnApply = [this](TGLSLShader& sh) { ShConvertFormatApply(sh); };
    FSim.Shader("ShConvertFormatHD").OnApply = [this](TGLSLShader& sh) { ShConvertFormatApply(sh); };
    FSim.Shader("ShLite2Full").OnApply = [this](TGLSLShader& sh) { ShLite2FullApply(sh); };
    GDefaultApartValue[0] = FSim.DefaultApartValue();
}

void TFormatConverter::ShConvertFormatApply(TGLSLShader& sh)
{
    // at(0) throws on an empty list, so the sources must be set before this program draws.
    FSim.BindSampler(sh, "t0", *ConvertFormatSource.at(0));
    // A program always has a second sampler bound; with one source it is the first again.
    FSim.BindSampler(sh, "t1", *ConvertFormatSource.at(ConvertFormatSource.size() > 1 ? 1 : 0));
    // Mode 1 of ShConvertFormat serves ConvertFormatTo14 with two sources and DryMaskConvertFormat
    // with one; the source count tells the two apart.
    sh.SetUniform("uSources", int(ConvertFormatSource.size()));
    sh.SetUniform("uMode", float(ConvertFormatMode));
    sh.SetUniform("uParam", ConvertFormatParam);
}

void TFormatConverter::ShLite2FullApply(TGLSLShader& sh)
{
    // A null DryMask means the active layer, read from the sets; otherwise FLiteLayer names the
    // maps and the colour of one other layer.
    if (FLiteLayer.DryMask) {
        FSim.BindSampler(sh, "tDm", *FLiteLayer.DryMask);
        FSim.BindSampler(sh, "tWp", *FLiteLayer.Paint);
        sh.SetUniform("uCalliColor", FLiteLayer.Colour);
    } else {
        FSim.BindSampler(sh, "tDm", FSim.DryPaintSet().Read("DryMaskMap"));
        FSim.BindSampler(sh, "tWp", FSim.PaintMapSet().Read("PaintMap"));
        sh.SetUniform("uCalliColor", CalliColor());
    }
    sh.SetUniform("uS", LiteToFullSingleColor ? 1.0f : 0.0f);
    sh.SetUniform("uAlphaMode", AlphaModeValue(FSim.Env.ArtworkAlphaMode));
}

void TFormatConverter::SetSources(std::initializer_list<TGLTexture*> sources)
{
    // The list holds bare pointers, some of them to textures local to a caller, so it is good only
    // for the pass it was set for.
    ConvertFormatSource.assign(sources.begin(), sources.end());
}

void TFormatConverter::Pass(TGLSLShader& shader, TGLTexture& target, bool inPlace,
                            std::initializer_list<TGLTexture*> sources)
{
    SetSources(sources);
    TPassTrace* trace = FSim.PassTrace();
    // Recorded before the draw, so a pass that fails still appears in the trace.
    if (trace) {
        TPassTraceEntry e;
        e.Pass = FSim.FBOConvertFormat.Name();
        e.Program = shader.Name();
        e.Targets.push_back(target.Label());
        for (std::size_t i = 0; i < ConvertFormatSource.size(); ++i)
            e.Inputs.push_back("t" + std::to_string(i) + "=" + ConvertFormatSource[i]->Label());
        trace->push_back(std::move(e));
    }
    FSim.TextureOp().ProcessTexture(target, shader, inPlace);
    // Not reached when the draw throws, so the count holds completed passes only.
    ++FPassCount;
}

// Copying back instead of flipping keeps the read and write roles as they were and leaves the
// converted texels in both copies.
void TFormatConverter::ActiveSetPass(TGLSLShader& shader, TGLMatLibPingPong& set, std::string_view name)
{
    const int index = set.IndexOf(name);
    Pass(shader, set.Write(index), false, {&set.Read(index)});
    set.CopyPongToPing(index);
}

void TFormatConverter::Console(const std::string& line)
{
    if (FSim.OnConsole) FSim.OnConsole(line);
}

TLayerManager* TFormatConverter::Layers()
{
    return FSupport.Paper() ? &FSupport.Paper()->LayerManager : nullptr;
}

void TFormatConverter::ConvertFormatTo14(TGLTexture& src0, TGLTexture& src1, TGLTexture& dst0)
{
    Console("ConvertFormatTo14 as FlowMap");
    ConvertFormatMode = ModeLayout14;
    Pass(FSim.Shader("ShConvertFormat"), dst0, false, {&src0, &src1});
}

void TFormatConverter::DryMaskConvertFormat()
{
    ConvertFormatMode = ModeLayout14;
    TGLMatLibPingPong& set = FSim.DryPaintSet();
    const int index = set.IndexOf("DryMaskMap");
    Pass(FSim.Shader("ShConvertFormat"), set.Read(index), true, {&set.Read(index)});
    // The pass rewrote only the read copy; the write copy follows, so that neither still holds the
    // old layout.
    set.CopyPingToPong(index);
    if (TLayerManager* layers = Layers())
        if (TCustomPaintLayer* inactive = layers->FirstInactiveLayer()) {
            TGLTexture& t = inactive->BufferTex(layer_maps::LyDryMaskMap);
            Pass(FSim.Shader("ShConvertFormat"), t, true, {&t});
        }
}

void TFormatConverter::ConvertFormatTo16AttribMap(TGLTexture& src0, TGLTexture& src1, TGLTexture& dst0, bool activeLayer)
{
    // Mode numbers are read per program: ModeInactiveAttrib is 1 like ModeLayout14, but this pass
    // draws ShConvertFormatHD.
    ConvertFormatMode = activeLayer ? ModeActiveAttrib : ModeInactiveAttrib;
    // Drawn in place, so dst0 may also be one of the sources.
    Pass(FSim.Shader("ShConvertFormatHD"), dst0, true, {&src0, &src1});
}

void TFormatConverter::ConvertDryAttribMapMergeSP_WetIntoSP_FB(TGLTexture& tex)
{
    Console("Merging SP_Wet to SP_FB...");
    ConvertFormatMode = ModeMergeWetSP;
    Pass(FSim.Shader("ShConvertFormatHD"), tex, true, {&tex});
}

void TFormatConverter::ConvertDryAttribMapMergeSP_WetIntoSP_FB_All()
{
    if (OnBusy) OnBusy(true);
    // Runs on every way out, so a pass that throws does not leave the busy state on.
    TFinally idle{[this] { if (OnBusy) OnBusy(false); }};
    Console("Merging SP_Wet to SP_FB for all layers...");
    TGLMatLibPingPong& set = FSim.DryPaintSet();
    const int index = set.IndexOf("DryMaskMap");
    ConvertDryAttribMapMergeSP_WetIntoSP_FB(set.Read(index));
    set.CopyPingToPong(index);
    if (TLayerManager* layers = Layers())
        for (int i = 0; i < layers->Count(); ++i)
            if (i != layers->ActiveLayerIndex())
                ConvertDryAttribMapMergeSP_WetIntoSP_FB(layers->Layer(i).BufferTex(layer_maps::LyDryMaskMap));
}

void TFormatConverter::ConvertToApartDefaultValue(int mode, TGLTexture& src0, TGLTexture& dst0, std::span<const float> value)
{
    ConvertFormatMode = mode;
    // The span {0.5, 0.2} sets both entries; a lone {0.5} sets entry 0 and keeps the entry 1 of an
    // earlier call; an empty span keeps both.
    if (!value.empty()) ConvertFormatParam[0] = value[0];
    if (value.size() >= 2) ConvertFormatParam[1] = value[1];
    // Comparing the addresses picks the in-place pass when source and target are one texture.
    Pass(FSim.Shader("ShConvertFormatHD"), dst0, &src0 == &dst0, {&src0});
}

void TFormatConverter::ConvertToApartDefaultAll(std::span<const float> value)
{
    if (OnBusy) OnBusy(true);
    TFinally idle{[this] { if (OnBusy) OnBusy(false); }};
    TGLMatLibPingPong& set = FSim.DryPaintSet();
    const int index = set.IndexOf("DryMaskMap");
    // The set's read copy is source and target at once, so this pass runs in place and the write
    // copy is brought up to date after it.
    ConvertToApartDefaultValue(ModeApart, set.Read(index), set.Read(index), value);
    set.CopyPingToPong(index);
    if (TLayerManager* layers = Layers())
        for (int i = 0; i < layers->Count(); ++i)
            if (i != layers->ActiveLayerIndex()) {
                TGLTexture& t = layers->Layer(i).BufferTex(layer_maps::LyDryMaskMap);
                ConvertToApartDefaultValue(ModeApart, t, t, value);
            }
}

void TFormatConverter::ConvertFormatToUseDefaultApart()
{
    Console("ConvertFormatToUseDefaultApart...");
    const TSettingsModel& m = FSim.Settings();
    GDefaultApartValue = {m.ValueF(sFrBarSpinEdit_ApartDefaultValue0), m.ValueF(sFrBarSpinEdit_ApartDefaultValue1)};
    ConvertToApartDefaultAll(GDefaultApartValue);
    FSupport.FixLastDab();
}

void TFormatConverter::ForEachInactivePaintMap(const std::function<void(TGLTexture&)>& fn)
{
    if (TLayerManager* layers = Layers())
        for (int i = 0; i < layers->Count(); ++i) {
            if (i == layers->ActiveLayerIndex()) continue;
            TCustomPaintLayer& layer = layers->Layer(i);
            for (std::string_view name : {layer_maps::LyPaintMap, layer_maps::LyDryPaintMap}) fn(layer.BufferTex(name));
        }
}

void TFormatConverter::ConvertFormatToRGBA(float opaqueness)
{
    Console("ConvertFormatTo RGBA all layers...");
    // Mode and opaqueness stay set through all the passes below, so every layer is converted with
    // the same values.
    ConvertFormatMode = ModeToRGBA;
    ConvertFormatParam[0] = opaqueness;
    TGLSLShader& sh = FSim.Shader("ShConvertFormat");
    // The active layer's wet paint and settled paint live in different sets, so each needs its own
    // pass.
    ActiveSetPass(sh, FSim.PaintMapSet(), "PaintMap");
    ActiveSetPass(sh, FSim.DryPaintSet(), "DryPaintMap");
    ForEachInactivePaintMap([&](TGLTexture& t) { Pass(sh, t, true, {&t}); });
}

void TFormatConverter::ConvertFormatToRGB()
{
    Console("ConvertFormat back to RGB all layers...");
    ConvertFormatMode = ModeToRGB;
    TGLSLShader& sh = FSim.Shader("ShConvertFormat");
    ActiveSetPass(sh, FSim.PaintMapSet(), "PaintMap");
    ActiveSetPass(sh, FSim.DryPaintSet(), "DryPaintMap");
    // The other layers' wet paint too: left premultiplied it would show as a negative after the
    // artwork is back in paint over white.
    ForEachInactivePaintMap([&](TGLTexture& t) {
        // A direct pass must read another texture than it writes, so the old texels are cloned
        // first; temp lives until the draw is done.
        TGLTexture temp;
        FSim.TextureOp().CloneTex(temp, t);
        Pass(sh, t, false, {&temp});
    });
}

void TFormatConverter::ConvertToUseDryAttribMap()
{
    Console("ConvertToUseDryAttribMap...");
    if (TLayerManager* layers = Layers())
        for (int i = 0; i < layers->Count(); ++i)
            if (i != layers->ActiveLayerIndex()) ConvertInactiveLayerToUseDryAttribMap(i);
    ConvertActiveLayerToUseDryAttribMap();
}

void TFormatConverter::ConvertInactiveLayerToUseDryAttribMap(int index)
{
    TLayerManager* layers = Layers();
    if (!layers) return;
    TGLTexture& t = layers->Layer(index).BufferTex(layer_maps::LyDryMaskMap);
    TGLTexture temp;
    FSim.TextureOp().CloneTex(temp, t);
    // The mask (0, 0, 1, 1) limits the clear to blue and alpha; the clone supplies the old texels,
    // since t itself is the target.
    FSim.TextureOp().ClearTexture(t, glm::vec4(0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), &temp);
}

// Black while no handler is bound.
glm::vec3 TFormatConverter::CalliColor() const { return OnCalliColor ? OnCalliColor() : glm::vec3(0.0f); }

void TFormatConverter::ConvertLiteToFull(bool usingSingleColor)
{
    if (OnBusy) OnBusy(true);
    TFinally idle{[this] { if (OnBusy) OnBusy(false); }};
    LiteToFullSingleColor = usingSingleColor;
    TGLSLShader& sh = FSim.Shader("ShLite2Full");
    TGLMatLibPingPong& set = FSim.PaintMapSet();
    const int index = set.IndexOf("PaintMap");
    SetSources({&set.Read(index)});
    if (TPassTrace* trace = FSim.PassTrace())
        trace->push_back({FSim.FBOConvertFormat.Name(), sh.Name(), {}, {set.Write(index).Label()}, {"PaintMap"}, {}, {}, {}});
    FSim.TextureOp().ProcessTexture(set.Write(index), sh, false);
    // Unlike ActiveSetPass this flips: the converted paint becomes the read copy and the lite
    // paint stays behind in the write copy.
    set.Flip(index);
    ++FPassCount;
    // Every other layer that holds ink, in its own copies (the same layout as the active maps), in
    // the colour the lite display shows it in: its own in the lite-plus mode, the lite mode's one
    // colour else. A layer whose copies were never made holds nothing.
    TLayerManager* layers = Layers();
    if (!layers) return;
    // Emptied on every way out; a leftover entry would make the next active-layer pass read this
    // layer's maps and a clone that is gone.
    TFinally back{[this] { FLiteLayer = {}; }};
    for (int i = 0; i < layers->Count(); ++i) {
        TCustomPaintLayer& layer = layers->Layer(i);
        // The active layer was already converted through the sets above.
        if (layer.IsActive() || layer.CopiesPending() || !layer.ContentFlags.HasContent()) continue;
        TGLTexture& paint = layer.BufferTex(layer_maps::LyPaintMap);
        TGLTexture own;
        // The program reads the wet paint it replaces, so it gets a clone; the dry mask is not
        // written here and is bound directly.
        FSim.TextureOp().CloneTex(own, paint);
        const glm::vec3 colour = FSim.Engine().LiteModePlus() ? layer.MonoColorRGB : CalliColor();
        FLiteLayer = {&layer.BufferTex(layer_maps::LyDryMaskMap), &own, colour};
        Pass(sh, paint, false, {&own});
        // The pass wrote the wet paint map, so the layer now has to count as holding wet paint.
        layer.ContentFlags.WetLayer = true;
    }
}

} // namespace quillora
