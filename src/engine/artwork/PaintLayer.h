#pragma once
// Paint layers. Exactly one layer is active: its maps live in the simulation's ping-pong sets,
// where the step paints, flows and dries. Every other layer keeps compact copies of its maps
// (8 bits a channel, the wet paint in half floats) in a material library of its own. TLayerPasses moves content between the two with the
// layer programs; the layer manager decides when.
//
// The copies, per layer (names as the rest of the engine uses them):
//   "Ly0FlowMap"     L grid, RGBA8: water of the lattice, (rho, u_x, u_y, s) with rho and s over
//                    0..LayerWaterRange and the velocity stored around 0.5 over
//                    +-LayerVelocityRange. Clear (0, 0.5, 0.5, 0): dry and at rest.
//   "Ly0PaintMap"    P grid, RGBA16F: the wet paint map as it is (pigment RGB, amount). Amounts
//                    above 1 are common where pigment gathered, so 8 bits would cut them and
//                    a stored layer would look paler. Documents in bytes still hold it in 8 bits.
//   "Ly0DryMaskMap"  D grid, RGBA8: the dry mask (apart value, dry-brush coverage) and the first
//                    two settled-paint attributes packed into one texel.
//   "Ly0DryPaintMap" D grid, RGBA8: the settled paint as it is.
// A load rebuilds the wet mask from the water: a paint-map texel is wet when its water cell holds
// water. The slow flow history restarts from the stored velocity; the per-stroke bookkeeping of
// the wet mask (touched flag, age, highest water) restarts at zero.

#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/gpu/ShaderCatalogue.h"
#include "foundation/Colors.h"
#include "params/SettingsModel.h"

#include <glm/vec4.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

enum class TLayerActivity : std::uint8_t { ltActive, ltInactive };
enum class TLayerType : std::uint8_t { ltInk, ltNagashi, ltPencil, ltOil };

// Range of the stored water (rho and s) and of each velocity component in the flow copy.
inline constexpr float LayerWaterRange = 2.0f;
inline constexpr float LayerVelocityRange = 0.5f;

// Names of the active maps a layer saves and loads, and of its own copies.
namespace layer_maps {
inline constexpr std::string_view PaintMap = "PaintMap", AggreMap = "AggreMap", Dist0Map = "Dist0Map",
                                  MaskMap = "MaskMap", DryMaskMap = "DryMaskMap", DryPaintMap = "DryPaintMap",
                                  DryAttribMap = "DryAttribMap";
inline constexpr std::string_view LyFlowMap = "Ly0FlowMap", LyPaintMap = "Ly0PaintMap",
                                  LyDryMaskMap = "Ly0DryMaskMap", LyDryPaintMap = "Ly0DryPaintMap";
} // namespace layer_maps

// What paint a layer holds.
struct TContentFlags {
    bool WetLayer = false, DryLayer = false;
    void Clear() { WetLayer = DryLayer = false; }
    bool Empty() const { return !WetLayer && !DryLayer; }
    bool HasContent() const { return WetLayer || DryLayer; }
    bool operator==(const TContentFlags&) const = default;
};

struct TLayerBlend {
    float Overall_Blend = 0.0f, Guache = 0.0f, GuacheTrans = 0.0f;
    bool operator==(const TLayerBlend&) const = default;
};

// Name, kind, blend, opacity, visibility and colour of a layer.
struct TPaintLayerInfo {
    std::string LayerName;
    TLayerType LayerType = TLayerType::ltInk;
    TLayerBlend LayerBlend;
    float LayerAlpha = 0.0f;
    bool LayerVisible = false;
    TColor LayerColor = 0;
    bool IsBlank = false;
    float LayerToggle = 0.0f;  // temporary visibility factor while an operation shows or hides it

    void Init() { LayerAlpha = 1.0f; LayerToggle = 1.0f; LayerVisible = true; }
    float LayerAlphaWithToggle() const { return LayerVisible ? LayerAlpha * LayerToggle : 0.0f; }
    bool operator==(const TPaintLayerInfo&) const = default;
};

// The five ping-pong sets of the active layer. The simulation owns them; layers only use them.
struct TActiveLayerMLPPSet {
    TGLMatLibPingPong* PaintMap = nullptr;  // "PaintMap"                         P grid
    TGLMatLibPingPong* LBM = nullptr;       // "AggreMap", "Dist0Map", ...         L grid
    TGLMatLibPingPong* WetMask = nullptr;   // "MaskMap"                           P grid
    TGLMatLibPingPong* DryPaint = nullptr;  // "DryPaintMap", "DryMaskMap", "DryAttribMap"  D grid
    TGLMatLibPingPong* FlowMask = nullptr;  // flow-mask maps                      4 x P
};

struct TLayerSourceTextureSet {
    TActiveLayerMLPPSet ActiveMLPPSet;
    TGLMaterialLibrary* MLTempSDF = nullptr;
};

// Clear colours of the maps, which depend on the artwork's alpha mode and the settings' default
// apart value; the simulation keeps them current.
struct TLayerClearColors {
    glm::vec4 PaintMap{0.0f};                            // the empty-paper paint value
    glm::vec4 DryMask{0.5f, 0.0f, 0.0f, 0.0f};           // (apart, 0, 0, 0)
    glm::vec4 PackedDryMask{0.5f, 0.0f, 0.5f, 0.0f};     // (apart, 0, apart, 0)
    glm::vec4 DryAttrib{0.5f, 0.0f, 0.0f, 0.0f};         // (apart, 0, 0, 0)
    static constexpr glm::vec4 FlowCopy{0.0f, 0.5f, 0.5f, 0.0f};
};

class TLayerList;

// One layer: its record, content flags and own copies. The copies are described here and made
// by TLayerPasses::MakeCopies; nothing in this class needs a GL context.
class TCustomPaintLayer {
public:
    TCustomPaintLayer(TLayerList& owner, TLayerActivity activity);
    virtual ~TCustomPaintLayer() = default;
    TCustomPaintLayer(const TCustomPaintLayer&) = delete;
    TCustomPaintLayer& operator=(const TCustomPaintLayer&) = delete;

    TLayerActivity Activity() const { return FActivity; }
    virtual void SetActivity(TLayerActivity a) { FActivity = a; }
    bool IsActive() const { return FActivity == TLayerActivity::ltActive; }

    TContentFlags ContentFlags;
    TPaintLayerInfo PaintLayerInfo;
    TVector3f MonoColorRGB{0.0f};

    bool Initialized() const { return FInitialized; }
    void SetInitialized(bool v) { FInitialized = v; }
    // The own copies, made first when they are only described (see MakeCopiesLater).
    TGLMaterialLibrary& MatLib();
    // The own copy of that name (asserts the copies exist), made first like MatLib().
    TGLTexture& BufferTex(std::string_view name);
    // The copies as described, without making them: for their sizes, filters and memory.
    TGLMaterialLibrary& DescribedCopies() { return FMatLib; }
    // A layer nothing wrote holds only the clear values, so its copies need no storage yet: they
    // stay described until something asks for them (MatLib, BufferTex), and then make runs once
    // to make and clear them. blank is the paint value both paint copies take. A later call
    // replaces a pending one; Initialized() holds meanwhile.
    void MakeCopiesLater(const glm::vec4& blank, std::function<void(TCustomPaintLayer&)> make);
    bool CopiesPending() const { return FMakeCopies != nullptr; }

    // Position in the owning list (the list is searched).
    int LayerIndex() const;
    // Folder of the layer inside a saved artwork: "Ly" and at least two digits of the index.
    static std::string GetFolderName(int layerIndex);
    std::string FolderName() const { return GetFolderName(LayerIndex()); }
    // MiB of the own copies.
    std::int64_t GetMemoryUsage() const { return GetMaterialLibraryMemoryMB(&FMatLib); }
    // The paint value both paint copies (wet and settled) hold everywhere while each of the four
    // copies holds what its last whole clear wrote (TGLTexture::ClearedColor); nullopt once
    // anything wrote a copy since (a stroke saved into it, a load, an undo step, a paste, a copy,
    // a merge, a pan) or before the copies exist. Such a layer holds no paint. A layer whose
    // copies are still pending is blank: its paint value is told without making them.
    std::optional<glm::vec4> BlankPaint();
    // Passes of the flow history's softening this layer still owes: an inactive layer of an older
    // document keeps no history, only the velocity it is rebuilt from, so the softening its load
    // asks for waits until a load into the active maps rebuilds it (the layer manager pays it
    // there, once). Kept in memory only: a document holds no such debt.
    int OwedAggreSoftenPasses() const { return FOwedAggreSoftenPasses; }
    void SetOwedAggreSoftenPasses(int passCount) { FOwedAggreSoftenPasses = passCount; }

private:
    TLayerList* FOwner;
    TLayerActivity FActivity;
    bool FInitialized = false;
    TGLMaterialLibrary FMatLib{"Ly"};
    std::function<void(TCustomPaintLayer&)> FMakeCopies;  // set while the copies are pending
    glm::vec4 FPendingBlank{0.0f};
    int FOwedAggreSoftenPasses = 0;
};

// The layers, index 0 on top. Owns them: a removed layer is freed, a moved one is not.
// Indices are checked: an index outside the list throws ELayerIndexError.
class ELayerIndexError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

class TLayerList {
public:
    int Count() const { return int(FItems.size()); }
    TCustomPaintLayer& At(int index) const;
    TCustomPaintLayer& Add(TLayerActivity activity);
    TCustomPaintLayer& Insert(int index, TLayerActivity activity);  // index may equal Count
    void Delete(int index);
    void Move(int from, int to);      // the entries between shift by one
    void Exchange(int a, int b);
    int IndexOf(const TCustomPaintLayer* layer) const;
    void CheckIndex(int index) const;

private:
    std::vector<std::unique_ptr<TCustomPaintLayer>> FItems;
};

// The GPU work of layers, as the layer manager asks for it. TLayerPasses does it with the layer
// programs; tests of the list logic use a stand-in that follows content without a GPU.
class ILayerContentOps {
public:
    virtual ~ILayerContentOps() = default;
    // Describes the layer's copies after the active maps' sizes and clears them.
    virtual void MakeCopies(TCustomPaintLayer& layer) = 0;
    // Clears the wet paint and water, the settled paint, or both, of the layer's copies.
    virtual void ClearCopies(TCustomPaintLayer& layer, bool wetPaint, bool settledPaint) = 0;
    // Active maps into the layer's copies.
    virtual void SaveActive(TCustomPaintLayer& target) = 0;
    // The layer's copies into the active maps (both copies of every ping-pong set end equal).
    virtual void LoadActive(TCustomPaintLayer& source) = 0;
    // dst's copies become src's.
    virtual void CopyCopies(TCustomPaintLayer& dst, TCustomPaintLayer& src) = 0;
    // The active layer's wet and settled paint composited onto lower's copies.
    virtual void MergeActiveInto(TCustomPaintLayer& lower) = 0;
    // Clears the active maps: wet paint with its water and flow, settled paint, or both (both
    // also resets the dry mask).
    virtual void ClearActive(bool wetPaint, bool settledPaint) = 0;
    // Removes the active layer's water: all of it, or only the standing surface water.
    virtual void ClearActiveWater(bool surfaceOnly) = 0;
    // A layer follows the paper: crop or expand by paint-map margins (the dry copies' margins
    // times dryMaskRatio, the water copy's over lbmRatio), mirror left to right.
    virtual void CropExpandCopies(TCustomPaintLayer& layer, const TMargin4i& delta, int dryMaskRatio, int lbmRatio) = 0;
    virtual void FlipLayer(TCustomPaintLayer& layer) = 0;
    // Panning the active layer: the maps keep their content as it was at the start, and each move
    // draws it shifted by the whole offset so far (texture coordinates), so moves never add up.
    virtual void TranslateActiveBegin() = 0;
    virtual void TranslateActive(const glm::vec2& texDelta) = 0;
    virtual void TranslateActiveEnd() = 0;
    // An inactive layer's copies moved once by the offset; uncovered texels take the copies'
    // clear values.
    virtual void TranslateCopies(TCustomPaintLayer& layer, const glm::vec2& texDelta) = 0;
    // Dry-mask mipmaps: the filter of the active layer's dry mask, and rebuilding the chain of a
    // layer's dry mask (the active maps' for the active layer).
    virtual void SetActiveDryMaskMipmapping(bool on) = 0;
    virtual bool ActiveDryMaskMipmapping() const = 0;
    virtual void RegenerateDryMaskMipmaps(TCustomPaintLayer& layer) = 0;
};

// The layer passes on the GPU. Every pass writes targets of one grid only: a pass whose targets
// differ in size would be drawn over the smallest of them alone, so the paint-map and water
// outputs of saving, loading and merging are separate passes. Every call needs the context
// current; the programs are loaded from the shader set at construction. A merge reads the
// settled-paint glaze and preservation values from the settings on each use, as settling does.
class TLayerPasses : public ILayerContentOps {
public:
    TLayerPasses(const TActiveLayerMLPPSet& maps, TShaderSet& shaders, TTextureOp& textureOp,
                 const TCurrentArtworkFile& artworkFile, const TSettingsModel& settings);

    TLayerClearColors ClearColors;
    // The artwork's alpha mode as the programs take it: 0 alpha from RGB (white is empty paper),
    // 1 and up premultiplied.
    float AlphaModeValue = 1.0f;

    void MakeCopies(TCustomPaintLayer& layer) override;
    void ClearCopies(TCustomPaintLayer& layer, bool wetPaint, bool settledPaint) override;
    void SaveActive(TCustomPaintLayer& target) override;
    void LoadActive(TCustomPaintLayer& source) override;
    void CopyCopies(TCustomPaintLayer& dst, TCustomPaintLayer& src) override;
    void MergeActiveInto(TCustomPaintLayer& lower) override;
    void ClearActive(bool wetPaint, bool settledPaint) override;
    void ClearActiveWater(bool surfaceOnly) override;
    void CropExpandCopies(TCustomPaintLayer& layer, const TMargin4i& delta, int dryMaskRatio, int lbmRatio) override;
    // The active layer mirrors its water, paint, wet-mask and dry maps; the flow-mask effect
    // maps stay as they are.
    void FlipLayer(TCustomPaintLayer& layer) override;
    void TranslateActiveBegin() override;
    void TranslateActive(const glm::vec2& texDelta) override;
    void TranslateActiveEnd() override;
    void TranslateCopies(TCustomPaintLayer& layer, const glm::vec2& texDelta) override;
    void SetActiveDryMaskMipmapping(bool on) override;
    bool ActiveDryMaskMipmapping() const override;
    void RegenerateDryMaskMipmaps(TCustomPaintLayer& layer) override;

private:
    // Grid of the outputs of a split pass ("uGrid" of the programs).
    enum class TPassGrid : int { pgPaintMap = 0, pgWater = 1 };
    void Run(TGLSLShader& shader, std::initializer_list<TGLTexture*> targets,
             const std::function<void(TGLSLShader&)>& bind);

    TActiveLayerMLPPSet FMaps;
    TTextureOp& FOp;
    const TCurrentArtworkFile& FArtworkFile;
    const TSettingsModel& FSettings;
    TGLSLShader& FShSave;
    TGLSLShader& FShSaveDM;
    TGLSLShader& FShLoad;
    TGLSLShader& FShLoadDM;
    TGLSLShader& FShMerge;
    TGLSLShader& FShMergeDM;
};

} // namespace quillora
