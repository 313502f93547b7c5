/*
 * Turns one constant table of shader rows into live shader objects and fills them with program
 * text. Constructing a TShaderSet makes one component per row, in row order, so position i in the
 * set and row i of the table belong together. Text arrives later: LoadAll picks rows by load time
 * and passes each name to Load, which looks the row up again and then does nothing, sets the
 * embedded text, or calls LoadGLSLShader to fetch resources. The set owns the shader objects, and
 * callers work through references to them.
 */
#include "engine/gpu/ShaderCatalogue.h"

#include "engine/gpu/ShaderResources.h"
#include "gl/GLMaterialLibrary.h"

#include <algorithm>
#include <cassert>

namespace quillora {

using enum TShaderLoad;

// Columns: component, vertex, fragment, alternative fragment, load, enabled, tag, initialise, what
// it draws. The handlers that bind a component's inputs are wired by its user: the simulation's
// pass table (sim/RenderPasses.cpp), the display's handler rows (display/PaintDisplay.cpp), or the
// operation that draws it.
const std::array<TShaderComponentInfo, ShaderComponentCount> ShaderCatalogue{{
    {"ShMaskEvolve", "MaskEvolve.vp", "MaskEvolve.fp", "", slStart, true, 0, true,
     "wet-mask evolution pass (modes other than Lite)"},
    {"ShMaskEvolveEx", "MaskEvolve.vp", "MaskEvolveEx.fp", "", slStart, true, 1, true,
     "extended wet-mask evolution"},
    {"ShMaskEvolveS", "MaskEvolve.vp", "MaskEvolveS.fp", "", slLite, true, 0, true,
     "wet-mask evolution in Lite modes"},
    {"ShMaskDeposit", "", "", "", slNone, false, 0, true,
     "program of the tuft meshes in one deposition set-up; inert"},
    {"ShLBMDeposit", "", "", "", slNone, false, 0, true,
     "inert (declared water deposition)"},
    {"ShLBMFlow", "LBMFlow.vp", "LBMFlow.fp", "", slStart, false, 0, true,
     "lattice-Boltzmann water flow pass; design-time program of the \"PaperSim\" and \"TuftSim\" materials"},
    {"ShLBMFlowEx", "LBMFlow.vp", "LBMFlowEx.fp", "", slStart, false, 1, true,
     "water flow with water restoration"},
    {"ShBCLBM", "TexSimple.vp", "BCLBM.fp", "", slStart, true, 0, false,
     "boundary plane of the water maps (material \"BCLBM\")"},
    {"ShBCMask", "TexSimple.vp", "BCMask.fp", "", slStart, true, 0, false,
     "boundary plane of the wet mask (material \"BCMask\")"},
    {"ShBCPaintMap", "ColorDeposit.vp", "BCPaintMap.fp", "", slStart, true, 0, false,
     "boundary plane of the paint map (material \"BCPaintMap\")"},
    {"ShColorFlow", "ColorFlow.vp", "ColorFlow.fp", "", slStart, true, 0, true,
     "single-pass colour advection"},
    {"ShColorFlow1", "ColorFlow.vp", "ColorFlow1.fp", "", slStart, true, 0, true,
     "first pass of two-pass colour advection"},
    {"ShColorFlow1Ex", "ColorFlow.vp", "ColorFlow1Ex.fp", "", slStart, true, 0, true,
     "first pass, extended"},
    {"ShColorFlow2", "ColorFlow.vp", "ColorFlow2.fp", "", slStart, true, 0, true,
     "second pass of two-pass colour advection"},
    {"ShColorFlow2Ex", "ColorFlow.vp", "ColorFlow2Ex.fp", "", slStart, true, 0, true,
     "second pass, extended"},
    {"ShColorDeposit", "", "", "", slNone, false, 0, true,
     "program of the tuft meshes during the colour passes; inert"},
    {"ShColorBlur", "ColorBlur.vp", "ColorBlur.fp", "", slStart, true, 0, true,
     "blur of wet colour"},
    {"ShColorClean", "TexSimple.vp", "ColorClean.fp", "", slStart, true, 0, true,
     "removal of colour hidden under settled paint"},
    {"ShClearSupPaint", "TexSimple.vp", "ClearSupPaint.fp", "", slStart, true, 0, true,
     "clearing of the supplementary paint map except wet parts"},
    {"ShOpSoften", "ColorFlow.vp", "OpSoften.fp", "", slStart, true, 0, true,
     "softening of the aggregation map"},
    {"ShUndoDist", "TexSimple.vp", "UndoDist.fp", "", slStart, true, 0, false,
     "rebuilding of the distribution maps 1 and 2 from map 0"},
    {"ShDampPaintExchange", "PaintVis.vp", "DampPaintExchange.fp", "", slStart, true, 0, true,
     "exchange between paint map and damp paint map"},
    {"ShLite2Full", "TexSimple.vp", "Lite2Full.fp", "", slStart, false, 0, false,
     "conversion of Lite artwork to Full"},
    {"ShFootprint", "Footprint.vp", "Footprint.fp", "", slStart, true, 0, true,
     "footprint deposition"},
    {"ShFootprintEx", "Footprint.vp", "FootprintEx.fp", "", slStart, true, 1, true,
     "footprint deposition, extended"},
    {"ShFootprintEx2", "Footprint.vp", "FootprintE2.fp", "", slStart, true, 0, true,
     "footprint deposition in quick-stroke mode"},
    {"ShFootprintErase", "Footprint.vp", "FootprintErase.fp", "", slStart, true, 0, true,
     "eraser footprint"},
    {"ShFootprintS", "Footprint.vp", "FootprintS.fp", "", slLite, true, 0, true,
     "footprint deposition in Lite modes"},
    {"ShFootprintExS", "Footprint.vp", "FootprintExS.fp", "", slLite, true, 1, true,
     "Lite footprint for the eraser and pigment adjuster"},
    {"ShErase2", "", "", "", slNone, true, 0, true,
     "inert"},
    {"ShDryMask", "DryMask.vp", "DryMask.fp", "", slStart, true, 0, true,
     "dry-mask pass"},
    {"ShDryMaskEx", "DryMask.vp", "DryMaskEx.fp", "", slStart, true, 1, true,
     "dry-mask pass, extended"},
    {"ShDryMaskFill", "TexSimple.vp", "DryMaskFill.fp", "", slStart, true, 0, true,
     "dry-mask repair"},
    {"ShFlowMask1", "FlowMask.vp", "FlowMask1.fp", "", slStart, true, 0, true,
     "flow-mask pass 1"},
    {"ShFlowMask2", "FlowMask.vp", "FlowMask2.fp", "", slStart, true, 0, true,
     "flow-mask pass 2"},
    {"ShFlowPattern", "PaintVis.vp", "FlowPattern.fp", "", slStart, true, 0, true,
     "flow pattern"},
    {"ShFBMaskDryPaint", "", "", "", slNone, true, 0, true,
     "masking of settled paint by the footprint (applied by the paint settler)"},
    {"ShSDFGen", "SDFGen.vp", "SDFGen.fp", "", slStart, true, 0, true,
     "signed-distance-field generation"},
    {"ShSDFExpand", "SDFGen.vp", "SDFExpand.fp", "", slStart, true, 0, false,
     "signed-distance-field expansion"},
    {"ShGenApart", "ColorBlur.vp", "GenApart.fp", "", slStart, true, 0, true,
     "apart-map generation passes"},
    {"ShSupRes", "", "", "", slNone, true, 0, true,
     "inert"},
    {"ShGenGaussian", "TexSimple.vp", "OpGenGaussian.fp", "", slStart, false, 0, false,
     "Gaussian texture generation"},
    {"ShImportDryPaint", "ImportDryPaint.vp", "ImportDryPaint.fp", "", slStart, true, 0, true,
     "picture import into dry paint (material \"ImportImage\")"},
    {"ShOnImportDryMask", "TexSimple.vp", "ImportDryMask.fp", "", slStart, false, 0, false,
     "dry mask of an imported picture"},
    {"ShSFXVis", "TexSimple.vp", "SFXVis.fp", "", slStart, false, 0, false,
     "display of the special-effects map (material \"SFXMap\")"},
    {"ShHandleWaterVis", "Standard.vp", "WaterVis.fp", "", slStart, false, 0, false,
     "wetness indicator on the brush handle (material \"HandleWetnessIndicator\")"},
    {"ShPaintVis", "LayerRender.vp", "PaintVis.fp", "", slStart, false, 0, true,
     "paint display on the paper plane outside the Lite modes (material \"PaperVis\")"},
    {"ShPaintVis_Debug", "PaintVis_Debug.vp", "PaintVis_Debug.fp", "", slStart, false, 0, true,
     "debug visualisation of simulation maps"},
    {"ShPaintVisS", "LayerRender.vp", "PaintVisS.fp", "", slLite, false, 0, false,
     "active-layer cache render in smLite"},
    {"ShPaintVisCache", "PaintVis.vp", "PaintVisCache.fp", "", slStart, false, 0, false,
     "active-layer cache render without its settled paint (shifted settled paint)"},
    {"ShPaintVisCacheS", "PaintVis.vp", "PaintVisCacheS.fp", "", slLite, false, 0, false,
     "loaded with the Lite set; applied by no render path"},
    {"ShPaintVisCacheSP", "PaintVis.vp", "PaintVisCacheSP.fp", "", slStart, false, 0, false,
     "active-layer cache render with its settled paint (rmCache program)"},
    {"ShPaintVisOil", "", "", "", slNone, false, 0, false,
     "paint display in the oil render mode (material \"PaintVisOil\"); inert"},
    {"ShSuminagashi", "LayerRender.vp", "FlowRender.fp", "", slStart, true, 0, false,
     "floating-ink render mode display"},
    {"ShLayerRender", "LayerRender.vp", "LayerRender.fp", "", slStart, true, 0, false,
     "one paint layer rendered into the view cache"},
    {"ShCacheComposite", "CacheComposite.vp", "CacheComposite.fp", "", slStart, false, 0, false,
     "composite of the view-cache layers on screen (materials \"CacheComposite\", \"PaintComposite\")"},
    {"ShCacheCompositeEx", "CacheComposite.vp", "CacheCompositeEx.fp", "", slStart, false, 0, false,
     "composite with wet-area, drying-flash and eyedropper overlays"},
    {"ShCacheCompositeExport", "CacheComposite.vp", "CacheCompositeExport.fp", "", slStart, false, 0, false,
     "composite while exporting"},
    {"ShCacheCompositeExport2", "CacheComposite.vp", "CacheCompositeExport.fp", "", slOnDemand, false, 0, false,
     "second export composite (graphics-driver work-around)"},
    {"ShCacheCompositeS", "CacheComposite.vp", "CacheCompositeS2.fp", "CacheCompositeS.fp", slLite, false, 0, false,
     "composite in Lite modes"},
    {"ShCacheDirect", "CacheComposite.vp", "CacheDirect.fp", "", slOnDemand, false, 0, false,
     "direct display of the active layer's cache (material \"CacheDirect\")"},
    {"ShMainThumb", "CacheComposite.vp", "ThumbComposite.fp", "", slStart, false, 0, false,
     "navigator thumbnail composite"},
    {"ShLayerThumb", "", "", "", slNone, false, 0, false,
     "selected by the view cache for the active layer while the main window's FLiteMode is set; no program, so the cache material draws without one; inert"},
    {"ShNewStrokeRender", "PaintVis.vp", "NewStrokeRender.fp", "", slStart, true, 0, true,
     "new-stroke cache render"},
    {"ShNewStrokeRenderS", "CacheComposite.vp", "NewStrokeRenderS.fp", "", slLite, true, 0, true,
     "new-stroke cache render in Lite modes"},
    {"ShCompNewStroke", "CacheComposite.vp", "CompNewStroke.fp", "", slStart, true, 0, true,
     "composite of the new-stroke cache (material \"NewStrokeRender\")"},
    {"ShThumbMoisture", "TexSimple.vp", "ThumbMoisture.fp", "", slStart, false, 0, false,
     "moisture thumbnail (material \"ThumbMoisture\")"},
    {"ShTexVis", "TexSimple.vp", "TexVis.fp", "", slStart, false, 0, true,
     "inspection planes of single textures; replaces the material's own texturing"},
    {"ShLayerSave", "TexSimple.vp", "LayerSave.fp", "", slStart, true, 0, false,
     "packing of the active layer into its stored maps"},
    {"ShLayerSaveDM", "TexSimple.vp", "LayerSaveDM.fp", "", slStart, true, 0, false,
     "packing of the active layer's dry maps"},
    {"ShLayerLoad", "TexSimple.vp", "LayerLoad.fp", "", slStart, true, 0, false,
     "unpacking of a stored layer into the active maps"},
    {"ShLayerLoadDM", "TexSimple.vp", "LayerLoadDM.fp", "", slStart, true, 0, false,
     "unpacking of a stored layer's dry mask"},
    {"ShLayerMerge", "PaintVis.vp", "LayerMerge.fp", "", slStart, true, 0, false,
     "merge of the active layer with the stored layer below"},
    {"ShLayerMergeDM", "PaintVis.vp", "LayerMergeDM.fp", "", slStart, true, 0, false,
     "merge of dry masks"},
    {"ShTexClear", "TexSimple.vp", "OpClearTexture.fp", "", slStart, true, 0, false,
     "texture clear with optional channel mask"},
    {"ShTexSimple", "TexSimple.vp", "TexSimple.fp", "", slStart, false, 0, false,
     "plain texture draw and compose (material \"ImportBase\", pass plane of deposition passes)"},
    {"ShTexSimpleOverlay", "", "", "", slNone, false, 0, false,
     "inert"},
    {"ShOpCopyTexture", "OpCopyTexture.vp", "OpCopyTexture.fp", "", slStart, false, 0, false,
     "texture copy with negation, shift and scale"},
    {"ShOpMulAlpha", "TexSimple.vp", "OpMulAlpha.fp", "", slStart, true, 0, true,
     "multiplication by alpha"},
    {"ShOpLightBox", "TexSimple.vp", "OpLightBox.fp", "", slStart, true, 0, false,
     "light-box brightening of a reference texture"},
    {"ShOpPaperTexture", "TexSimple.vp", "OpPaperTexture.fp", "", slStart, false, 0, false,
     "preparation of the paper texture map"},
    {"ShOpQuarter", "OpQuarter.vp", "OpQuarter.fp", "", slStart, false, 0, false,
     "quarter remapping of the active maps"},
    {"ShOpDisorderMap", "TexSimple.vp", "OpDisorderMap.fp", "", slStart, false, 0, false,
     "disorder-map operation; loaded but applied by no pass"},
    {"ShTexSampler", "TexSimple.vp", "TexSampler.fp", "", slStart, true, 0, false,
     "read-back sampling of texture values (TPaperSampler)"},
    {"ShSimpleColor", "", "", "", slEmbedded, true, 0, false,
     "flat colour (material \"InkDrop\" of ink drops)"},
    {"ShConvertFormat", "TexSimple.vp", "ConvertFormat.fp", "", slStart, false, 0, true,
     "paint-map format conversion"},
    {"ShConvertFormatHD", "TexSimple.vp", "ConvertFormatHD.fp", "", slStart, false, 0, true,
     "paint-map format conversion to high precision"},
    {"ShTuftVis", "TuftVis.vp", "TuftVis.fp", "", slStart, false, 0, true,
     "display of the brush tufts"},
    {"ShTuftShadow", "TuftVis.vp", "TuftShadow.fp", "", slStart, false, 0, true,
     "shadow of the brush on the paper"},
    {"ShTuftSimple", "TuftSimple.vp", "TuftSimple.fp", "", slStart, true, 0, false,
     "simplified brush display and outline"},
    {"ShTuftLoadingColor", "LoadingColor.vp", "LoadingColor.fp", "", slStart, false, 0, false,
     "colour-loading indicator (material \"TuftLoadingUI\")"},
    {"ShTuftLoadingWater", "Standard.vp", "LoadingWater.fp", "", slStart, false, 0, false,
     "water-loading indicator (material \"TuftLoadingWaterDrop\")"},
    {"ShEyedropperSample", "LoadingColor.vp", "EyeDropperSampleVis.fp", "", slStart, false, 0, true,
     "eyedropper sample display (material \"EyeDropperSample\")"},
    {"ShOilMask", "", "", "", slNone, true, 0, false,
     "inert"},
    {"ShPaintSettleTo", "PaintVis.vp", "PaintSettleTo.fp", "", slStart, true, 0, true,
     "settling of wet paint into the dry maps"},
    {"ShPaintSettleFr", "PaintVis.vp", "PaintSettleFr.fp", "", slStart, true, 0, true,
     "removal of settled paint from the wet maps"},
    {"ShPaintSettleFr2", "PaintVis.vp", "PaintSettleFr2.fp", "", slStart, true, 0, true,
     "second removal step"},
    {"ShPaintSettleFlatten", "PaintVis.vp", "PaintSettleFlatten.fp", "", slStart, true, 0, true,
     "flattening of settled paint"},
    {"ShPaintLiftFr", "PaintVis.vp", "PaintLiftFr.fp", "", slStart, true, 0, true,
     "lifting of settled paint out of the dry maps"},
    {"ShPaintLiftTo", "PaintVis.vp", "PaintLiftTo.fp", "", slStart, true, 0, true,
     "return of lifted paint into the wet maps"},
    {"ShPigmentAdjust", "Stamp2D.vp", "PigmentAdjust.fp", "", slStart, true, 0, true,
     "pigment-amount adjuster stamp"},
    {"ShPigmentAdjustMod", "", "", "", slNone, true, 0, true,
     "inert"},
    {"ShPigmentBlend", "Stamp2D.vp", "PigmentBlend.fp", "", slStart, true, 0, true,
     "blender stamp"},
    {"ShSmudge", "Stamp2D.vp", "Smudge.fp", "", slStart, true, 0, true,
     "smudge stamp"},
    {"ShPickup", "Stamp2D.vp", "Pickup.fp", "", slStart, true, 0, true,
     "pickup of paint into the blender's pickup map"},
}};

// Resources of the catalogue whose programs have not been written yet: none now. The list stays
// the one place a new catalogue row can name a program still to come.
const std::span<const std::string_view> PendingShaderResources{};

// Tells LoadAll which rows to pass over. An empty name, as in rows without programs, is not
// pending unless the list itself held an empty entry.
bool IsPendingShaderResource(std::string_view name)
{
    // With the list empty, any_of returns false for every name, so LoadAll filters by load time
    // alone. Case is ignored, as in FindShaderResource, so an entry matches a row even if the two
    // are capitalised differently.
    return std::any_of(PendingShaderResources.begin(), PendingShaderResources.end(),
                       [&](std::string_view p) { return SameNameIgnoringCase(p, name); });
}

// Particles of ink drops are drawn in one flat colour; the vertex stage is the one of the
// object that draws them.
const std::string_view SimpleColorFragmentText = R"(#version 330 core
uniform vec4 Color;
out vec4 FragColor;
void main() { FragColor = Color; }
)";

// Searches the table from the front and returns a pointer into it. The table is a constant with
// static storage, so the pointer stays valid and the caller must not free it.
const TShaderComponentInfo* FindShaderComponent(std::string_view name)
{
    // Case counts here: "ShTexVis" is found, "shtexvis" is not. Should two rows share a name, the
    // earlier one wins, both here and in TShaderSet::Component, so the two agree on the row.
    for (const auto& row : ShaderCatalogue)
        if (row.Name == name) return &row;
    // An unknown name is an ordinary answer at this level; TShaderSet::Load is what turns it into
    // an exception.
    return nullptr;
}

// Gathers both texts, then changes the shader with three setters. It does not consult the
// catalogue, so a caller can give it any pair of resource names, including a row's AltFragment,
// which TShaderSet::Load does not use.
void LoadGLSLShader(TGLSLShader& shader, std::string_view vpName, std::string_view fpName, std::string_view define)
{
    // Read both texts first: a missing resource must leave the component as it was.
    std::string vertex = vpName.empty() ? std::string() : std::string(ShaderResourceText(vpName, shader.Name()));
    // ShaderResourceText throws for a name it cannot find, and an empty name is not found either,
    // so an empty one has to be caught before the call. If this lookup throws, the vertex text
    // already read is simply dropped.
    std::string fragment = fpName.empty() ? std::string() : std::string(ShaderResourceText(fpName, shader.Name()));
    // The first change to the shader, reached once both lookups have succeeded. Both stages are
    // handed over together, so a new vertex text is not paired with the fragment text of an
    // earlier load.
    shader.SetSources(std::move(vertex), std::move(fragment), std::string(vpName), std::string(fpName));
    // The list holds one entry or none. It is set even when `define` is empty, so loading a
    // component first with a define and then without one hands over an empty list the second time.
    shader.SetDefines(define.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(define)});
    // Overrides the Enabled value of the row: ShLBMFlow is created disabled and is enabled once
    // this has run.
    shader.SetEnabled(true);
}

// Creates the objects without program text. No resource is read here, so a missing one does not
// make construction fail; it shows up when the component is loaded.
TShaderSet::TShaderSet()
{
    FShaders.reserve(ShaderCatalogue.size());
    // The order of this loop is an invariant: Component uses a catalogue index to pick from
    // FShaders, and no method of the set adds, removes or reorders entries afterwards.
    for (const auto& row : ShaderCatalogue) {
        // Each shader is a heap object of its own, so references from Component or At stay good as
        // long as the set lives. The name given here comes back in the error text when
        // LoadGLSLShader misses a resource.
        auto sh = std::make_unique<TGLSLShader>(std::string(row.Name));
        // Load leaves slNone rows at this value: ShErase2 stays enabled and ShLBMDeposit stays
        // disabled, both without programs.
        sh->SetEnabled(row.Enabled);
        sh->SetTag(row.Tag);
        FShaders.push_back(std::move(sh));
    }
}

// Finds the row index by name and returns the shader at the same index. The search compares up to
// 105 strings, so code that draws often does better to keep the reference, as TTextureOp does for
// its basic programs.
TGLSLShader& TShaderSet::Component(std::string_view name)
{
    for (std::size_t i = 0; i < ShaderCatalogue.size(); ++i)
        if (ShaderCatalogue[i].Name == name) return *FShaders[i];
    // A wrong name stops a debug build here. With NDEBUG defined the assert vanishes and the throw
    // below takes over, so the function does not end without a reference to return.
    assert(false && "TShaderSet::Component: not in the catalogue");
    throw EShaderBuildError(std::string(name) + ": not in the shader catalogue");
}

// Brings one component to the state its row describes. Calling it again for a row with resources
// reads them and sets the sources anew, which is how another `define` can be chosen. An
// EShaderResourceMissing from LoadGLSLShader passes through to the caller.
void TShaderSet::Load(std::string_view name, std::string_view define)
{
    const TShaderComponentInfo* row = FindShaderComponent(name);
    assert(row && "TShaderSet::Load: not in the catalogue");
    // In a build without asserts this exception is what keeps the null row from being read below.
    if (row == nullptr) throw EShaderBuildError(std::string(name) + ": not in the shader catalogue");
    // The lookup succeeds at this point, because the name has just been found in the same table by
    // the same comparison.
    TGLSLShader& sh = Component(name);
    // The switch chooses where the text comes from, not when it is loaded: slStart, slLite and
    // slOnDemand all reach the default branch, so Load accepts such a row at any moment.
    switch (row->Load) {
    case slNone: return;
    case slEmbedded:
        // The vertex stage is left empty, and "(embedded)" takes the place of a fragment resource
        // name. `define` has no effect on this branch, since SetDefines is not called.
        sh.SetSources({}, std::string(SimpleColorFragmentText), {}, "(embedded)");
        // Needed here because this branch bypasses LoadGLSLShader, which enables the component for
        // the rows with resources.
        sh.SetEnabled(true);
        return;
    // Passes Fragment and not AltFragment, so ShCacheCompositeS gets CacheCompositeS2.fp from
    // here.
    default: LoadGLSLShader(sh, row->Vertex, row->Fragment, define);
    }
}

// Matches the load time exactly, so each group needs its own call: LoadAll(slStart) leaves the
// slLite and slOnDemand rows untouched, and also ShSimpleColor, the one slEmbedded row. The same
// `define` goes to every row that is loaded.
int TShaderSet::LoadAll(TShaderLoad load, std::string_view define)
{
    int loaded = 0;
    for (const auto& row : ShaderCatalogue) {
        // With the table as it stands, slLite lets seven rows through and slOnDemand two.
        if (row.Load != load) continue;
        // Has to come before Load, which would throw on a resource the binary lacks. One pending
        // stage is enough to skip the whole row. AltFragment is not tested, as Load does not read
        // it.
        if (IsPendingShaderResource(row.Vertex) || IsPendingShaderResource(row.Fragment)) continue;
        // An exception here ends the loop: earlier rows stay loaded, later ones are not touched
        // and no count is returned. A program absent from both the binary and the pending list
        // therefore stops the whole group.
        Load(row.Name, define);
        ++loaded;
    }
    // Pending rows are not counted, so a result below the number of rows with that load time means
    // that some were skipped.
    return loaded;
}

} // namespace quillora
