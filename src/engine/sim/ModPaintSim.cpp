#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"

#include "engine/sim/SimStepper.h"
#include "foundation/GlobalPaths.h"
#include "gl/GLError.h"
#include "gl/GLTextureTransfer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillora {

using enum TGLTextureFormat;

namespace {

// Deterministic value noise in 0..1 (integer hash), so every run starts from the same inputs.
float HashNoise(int x, int y, int seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFu) / 65535.0f;
}

void UploadRGBA8(TGLTexture& t, int w, int h, const std::function<glm::vec4(int, int)>& f)
{
    t.InitFormatSize(w, h, tfRGBA);
    std::vector<std::byte> raw(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec4 v = glm::clamp(f(x, y), 0.0f, 1.0f);
            for (int c = 0; c < 4; ++c)
                raw[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] =
                    std::byte(std::uint8_t(std::lrint(v[c] * 255.0f)));
        }
    WriteTextureRect(t, {0, 0, w, h}, GL_UNSIGNED_BYTE, raw);
}

TMyRect WholeRect(TDim2D d) { return TMyRect::Create(0, 0, d.Width, d.Height); }

// A region of one copy of a map into the other: a blit of the region alone, texel for texel
// (both copies share their format), whose cost follows the region and not the map.
void CopyRegion(TGLTexture& dst, TGLTexture& src, const TMyRect& r)
{
    CopyTextureRect(src, {r.Left, r.Top, r.GetWidth(), r.GetHeight()}, dst, r.Left, r.Top);
}

} // namespace

TMyRect SceneRectToTexels(const glm::vec4& r, glm::vec2 planeSize, TDim2D mapSize)
{
    if (planeSize.x <= 0.0f || planeSize.y <= 0.0f) return {};
    const float x0 = std::min(r.x, r.z), x1 = std::max(r.x, r.z);
    const float z0 = std::min(r.y, r.w), z1 = std::max(r.y, r.w);
    // Column 0 lies at x = -w/2, row 0 at z = +h/2 with rows growing toward -z.
    const double c0 = (double(x0) / planeSize.x + 0.5) * mapSize.Width;
    const double c1 = (double(x1) / planeSize.x + 0.5) * mapSize.Width;
    const double r0 = (0.5 - double(z1) / planeSize.y) * mapSize.Height;
    const double r1 = (0.5 - double(z0) / planeSize.y) * mapSize.Height;
    TMyRect t{int(std::floor(c0)), int(std::floor(r0)), int(std::ceil(c1)), int(std::ceil(r1))};
    t.Intersect(WholeRect(mapSize));
    return t.IsEmpty() ? TMyRect{} : t;
}

TMyRect RescaleTexelRect(const TMyRect& r, TDim2D from, TDim2D to)
{
    if (r.IsEmpty() || from.HasZero()) return {};
    const double sx = double(to.Width) / from.Width, sy = double(to.Height) / from.Height;
    TMyRect t{int(std::floor(r.Left * sx)), int(std::floor(r.Top * sy)), int(std::ceil(r.Right * sx)),
              int(std::ceil(r.Bottom * sy))};
    t.Intersect(WholeRect(to));
    return t.IsEmpty() ? TMyRect{} : t;
}

glm::vec3 PushDirection(const glm::vec3& v, float pressure, bool pusherMode)
{
    glm::vec2 h{v.x, v.z};
    const float len = std::sqrt(h.x * h.x + h.y * h.y);
    const float t = std::clamp((1.0f - pressure) / 0.1f, 0.0f, 1.0f);
    const float d = t * t * (3.0f - 2.0f * t);
    const float s = len > d * 0.01f ? 1.0f / len : std::min(len / 0.0001f, 1.0f);
    h *= s * 0.75f;
    return {pusherMode ? 1.0f : 0.0f, h.x, -h.y};
}

namespace {
// Hermite step; with equal edges a plain step at the edge (the full weight from there on).
float StepWeight(float e0, float e1, float x)
{
    if (e1 == e0) return x < e0 ? 0.0f : 1.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float DepositAcceleration(const TSettingsModel& m, float masterWetness, float pressure, float motionAlpha,
                          float nonIdleFPS)
{
    using enum TSettingId;
    float e = 1.0f;
    // The box is labelled "FPS Acc": ticked, the deposit speeds up at low frame rates.
    if (m.Checked(sCheckBox_FPS_Acc_Mod))
        e = (m.ValueF(sFrameSlider_FPSMod) * 200.0f / std::max(nonIdleFPS, 5.0f) - 1.0f) *
                StepWeight(0.0f, m.ValueF(sFrameSlider_FPSMod_PressMod), pressure) +
            1.0f;
    return StepWeight(0.02f, 0.08f, masterWetness) * (pressure * 0.45f + 0.05f) * motionAlpha * e;
}

float WetAreaLockState(int wetAreaLock, bool ctrlPressed)
{
    if (wetAreaLock <= 0) return 0.0f;
    return ctrlPressed ? 1.0f : 2.0f;
}

TModPaintSim::TModPaintSim(TSettingsModel& settings, TEngineSettings& engine)
    : FSettings(settings), FEngine(engine), FRenderPass(FShaders)
{
    CreateLibraries();
    TTextureOp& op = FRenderPass.TextureOp();
    FPaintMapSet = std::make_unique<TGLMatLibPingPong>(FMLPaintMap, op);
    FLBMSet = std::make_unique<TGLMatLibPingPong>(FMLLBM, op);
    FWetMaskSet = std::make_unique<TGLMatLibPingPong>(FMLWetMask, op);
    FDryPaintSet = std::make_unique<TGLMatLibPingPong>(FMLDryPaint, op);
    FFlowMaskSet = std::make_unique<TGLMatLibPingPong>(FMLFlowMask, op);
    FPigmentBlender = std::make_unique<TPigmentBlender>(*this);
    FSupPaintScratch.SetLabel("MLPaintMap2.SupPaintMap_");
    FAdvectSite.SetLabel("AdvectSiteMap");
    FFrontSite.SetLabel("FrontSiteMap");
    FStepper = std::make_unique<TSimStepper>(*this);
    FDims.SetDefaultDim();
    WirePasses();
    // The simulation's own passes always run with the footprint buffer; settled paint is kept.
    FEngine.SetUseFootprintBuffer(true);
    FEngine.SetSettledPaintMode(true);
}

TModPaintSim::~TModPaintSim() = default;

void TModPaintSim::CreateLibraries()
{
    FMLPaintMap.Add("PaintMap");
    for (auto n : {"AggreMap", "Dist0Map", "Dist1Map", "Dist2Map"}) FMLLBM.Add(n);
    FMLWetMask.Add("MaskMap");
    for (auto n : {"DryPaintMap", "DryMaskMap", "DryAttribMap"}) FMLDryPaint.Add(n);
    for (auto n : {"FlowMaskMap", "FlowMaskVelMap"}) FMLFlowMask.Add(n);
    FMLWetMask2.Add("SeepMap");
    for (auto n : {"PaintMapBar", "SupPaintMap", "DryPaintMapFloat"}) FMLPaintMap2.Add(n);
    for (auto n : {"SDFMap00", "SDFMap01", "SDFMap02"}) FMLTempSDF.Add(n);
    for (auto n : {"PaperHeightField", "DisorderMap", "PinningMap", "NoiseMap", "SmoothNoiseMap", "BrushMarkTexture",
                   "SuminagashiLUT", "FlowVelMap1", "FlowVelMap2", "Blank"})
        FMLInput.Add(n);
    for (auto n : {"SFXMap", "SrcColMap"}) FMLSFX.Add(n);
    for (auto n : {"NewStroke", "NewStrokeBG", "BrushLayer"}) FMLScreenCache.Add(n);
    FMLThumbnails.Add("MainThumb");
    FMLPickup.Add("PickupMap").Texture().SetSize(128, 128);
}

TGLTexture& TModPaintSim::SupPaintMap() { return FMLPaintMap2.At(1).Texture(); }
TGLTexture& TModPaintSim::PaintMapBar() { return FMLPaintMap2.At(0).Texture(); }
TGLTexture& TModPaintSim::DryPaintMapFloat() { return FMLPaintMap2.At(2).Texture(); }
TGLTexture& TModPaintSim::SeepMap() { return FMLWetMask2.At(0).Texture(); }

TGLTexture& TModPaintSim::InputTexture(std::string_view name)
{
    TGLLibMaterial* m = FMLInput.ByName(name);
    assert(m && "TModPaintSim::InputTexture: unknown input");
    return m->Texture();
}

std::vector<TGLTexture*> TModPaintSim::StepMaps()
{
    std::vector<TGLTexture*> maps;
    for (TGLMatLibPingPong* set : {FPaintMapSet.get(), FLBMSet.get(), FWetMaskSet.get(), FDryPaintSet.get()})
        for (int i = 0; i < set->TextureCount(); ++i) maps.push_back(&set->Read(i));
    maps.push_back(&SupPaintMap());
    maps.push_back(&SeepMap());
    return maps;
}

TDim2D TModPaintSim::GridDim(TSimGrid grid) const
{
    switch (grid) {
    case TSimGrid::sgPaint: return FDims.GetPaintMapDim();
    case TSimGrid::sgLBM: return FDims.GetLBMDim();
    case TSimGrid::sgDryMask: return FDims.GetDryMaskDim();
    case TSimGrid::sgFlowMask: return FDims.GetFlowMaskDim();
    }
    return {};
}

TSimGridSizes TModPaintSim::GridSizes() const
{
    auto v = [](TDim2D d) { return glm::ivec2(d.Width, d.Height); };
    return {v(GridDim(TSimGrid::sgPaint)), v(GridDim(TSimGrid::sgLBM)), v(GridDim(TSimGrid::sgDryMask))};
}

glm::vec4 TModPaintSim::GetPaintMapClearColor() const
{
    // Alpha taken from RGB means white paper is the empty value; premultiplied modes clear to zero.
    return Env.ArtworkAlphaMode == 0 ? glm::vec4(1.0f, 1.0f, 1.0f, 0.0f) : glm::vec4(0.0f);
}

void TModPaintSim::Report(const std::string& text)
{
    if (OnConsole) OnConsole(text);
}

void TModPaintSim::LoadShaders()
{
    FShaders.LoadAll(TShaderLoad::slStart);
}

void TModPaintSim::LoadShadersForLiteMode()
{
    if (FShaders.Component("ShMaskEvolveS").HasProgram()) return;
    FShaders.LoadAll(TShaderLoad::slLite);
}

TGLSLShader& TModPaintSim::LiteCompositeShader()
{
    LoadShadersForLiteMode();
    TGLSLShader& shader = Shader("ShCacheCompositeS");
    const bool twoLayer = FEngine.CacheCompositeSTwoLayer();
    if (twoLayer != FLiteCompositeTwoLayer) {
        const TShaderComponentInfo* row = FindShaderComponent("ShCacheCompositeS");
        LoadGLSLShader(shader, row->Vertex, twoLayer ? row->Fragment : row->AltFragment);
        FLiteCompositeTwoLayer = twoLayer;
    }
    return shader;
}

TGLTexture& TModPaintSim::FlowVelocityMap(int mode)
{
    const int k = mode == 1 ? 1 : 2;
    TGLTexture& map = InputTexture(k == 1 ? "FlowVelMap1" : "FlowVelMap2");
    if (FFlowVelocityMapMade[std::size_t(k - 1)]) return map;
    // A smooth swirl field around 0.5 (at rest), k swirls along each side.
    UploadRGBA8(map, 720, 720, [k](int x, int y) {
        const float a = float(x) / 720.0f * 6.2831853f * float(k), b = float(y) / 720.0f * 6.2831853f * float(k);
        return glm::vec4(0.5f + 0.4f * std::sin(b), 0.5f + 0.4f * std::cos(a), 0.5f, 1.0f);
    });
    FFlowVelocityMapMade[std::size_t(k - 1)] = true;
    return map;
}

void TModPaintSim::Init(const TPaintSimDimensons& dims, bool factoryPaper)
{
    LoadShaders();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0) SetMaxSimTextureSize(maxSize);

    // Inputs: blank paper and disorder until the paper panel prepares them, deterministic noise.
    auto blank = [](int, int) { return glm::vec4(0.5f, 0.5f, 0.5f, 1.0f); };
    UploadRGBA8(InputTexture("PaperHeightField"), 1, 1, blank);
    UploadRGBA8(InputTexture("DisorderMap"), 1, 1, blank);
    UploadRGBA8(InputTexture("PinningMap"), 1, 1, blank);
    UploadRGBA8(InputTexture("BrushMarkTexture"), 1, 1, blank);
    UploadRGBA8(InputTexture("SuminagashiLUT"), 1, 1, blank);
    UploadRGBA8(InputTexture("Blank"), 1, 1, [](int, int) { return glm::vec4(0.0f); });
    UploadRGBA8(InputTexture("NoiseMap"), 256, 256, [](int x, int y) {
        return glm::vec4(HashNoise(x, y, 1), HashNoise(x, y, 2), HashNoise(x, y, 3), 1.0f);
    });
    UploadRGBA8(InputTexture("SmoothNoiseMap"), 160, 160, [](int x, int y) {
        float v = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v += HashNoise((x + dx + 160) % 160, (y + dy + 160) % 160, 4);
        return glm::vec4(glm::vec3(v / 9.0f), 1.0f);
    });
    for (int i = 0; i < FMLSFX.Count(); ++i)
        UploadRGBA8(FMLSFX.At(i).Texture(), 1, 1, [](int, int) { return glm::vec4(0.0f); });
    UploadRGBA8(DryPaintMapFloat(), 1, 1, [](int, int) { return glm::vec4(0.0f); });

    // The factory paper when asked for; a missing or broken one stops here, never a silent
    // change to another paper (a painting would look different and nobody would know why).
    if (factoryPaper) {
        const std::string folder = FindDefaultDataFolder();
        if (folder.empty())
            throw EQuilloraError("The factory data (the folder \"Default\" with the paper) is not found beside the program, in "
                                 "share/quillora or in $QUILLORA_DATA_DIR");
        if (!LoadFactoryPaper(folder)) throw EQuilloraError("The factory paper in " + folder + " cannot be loaded");
    } else {
        PrepPaperTextureMap();
    }

    // New maps are cleared there, once.
    if (!InitTextures(dims, true, true)) throw EGLError("TModPaintSim::Init: the simulation maps cannot be made");
    FPigmentBlender->SetDimensions(128, 128);
    FInitialized = true;
}

namespace {

struct TPlannedTexture {
    TGLTexture* Texture;
    TDim2D Dim;
    TGLTextureFormat Format;
};

// Both copies of every map of the set, at that size and format.
void PlanSet(std::vector<TPlannedTexture>& plan, TGLMatLibPingPong& set, TDim2D dim, TGLTextureFormat format)
{
    for (int i = 0; i < set.TextureCount(); ++i) {
        plan.push_back({&set.RawPing().At(i).Texture(), dim, format});
        plan.push_back({&set.RawPong().At(i).Texture(), dim, format});
    }
}

// Every new texture is made before any old one is given up: when the GPU refuses one, all
// planned maps keep their previous size and content, and the driver's message is returned.
std::optional<std::string> MakePlannedTextures(const std::vector<TPlannedTexture>& plan)
{
    std::vector<TGLTexture> made;
    made.reserve(plan.size());
    try {
        for (const TPlannedTexture& p : plan) {
            TGLTexture t(p.Dim.Width, p.Dim.Height, p.Format);
            t.SetMinFilter(TGLMinFilter::miLinear);
            t.SetMagFilter(p.Texture->MagFilter());
            t.SetWrap(p.Texture->Wrap());
            t.SetBorderColor(p.Texture->BorderColor());
            t.SetLabel(p.Texture->Label());
            t.Handle();
            made.push_back(std::move(t));
        }
    } catch (const EGLError& e) {
        made.clear();
        TakeGLError();
        return std::string(e.what());
    }
    for (std::size_t i = 0; i < plan.size(); ++i) *plan[i].Texture = std::move(made[i]);
    return std::nullopt;
}

// The flow-mask maps' size until the generator needs them.
constexpr TDim2D SmallFlowMaskDim{1, 1};

} // namespace

bool TModPaintSim::ResizeMaps(const TPaintSimDimensons& dims)
{
    const TDim2D P = dims.GetPaintMapDim(), L = dims.GetLBMDim(), D = dims.GetDryMaskDim();
    std::vector<TPlannedTexture> plan;
    PlanSet(plan, *FLBMSet, L, tfRGBAFloat16);
    PlanSet(plan, *FWetMaskSet, P, tfRGBAFloat16);
    PlanSet(plan, *FDryPaintSet, D, tfRGBA);
    PlanSet(plan, *FFlowMaskSet, SmallFlowMaskDim, tfRGBAFloat16);
    PlanSet(plan, *FPaintMapSet, P, FPaintMapTexFormat);
    plan.push_back({&SeepMap(), L, tfRGBA});
    plan.push_back({&SupPaintMap(), P, tfRGBA});
    plan.push_back({&FSupPaintScratch, P, tfRGBA});
    plan.push_back({&PaintMapBar(), P, FPaintMapTexFormat});
    plan.push_back({&FAdvectSite, P, tfRGBAFloat32});
    plan.push_back({&FFrontSite, P, tfRGBAFloat32});
    for (int i = 0; i < FMLTempSDF.Count(); ++i) plan.push_back({&FMLTempSDF.At(i).Texture(), P, tfRGBAFloat16});

    if (const std::optional<std::string> error = MakePlannedTextures(plan)) {
        Report("EGLError raised error: " + *error);
        Report("The simulation maps keep their size " + FDims.GetPaintMapDim().AsText() + ".");
        return false;
    }
    FFlowMaskMade = false;
    FFlowMaskRefused = false;
    return true;
}

bool TModPaintSim::MakeFlowMaskMaps()
{
    if (FFlowMaskMade) return true;
    if (FFlowMaskRefused) return false;
    const TDim2D F = FDims.GetFlowMaskDim();
    std::vector<TPlannedTexture> plan;
    PlanSet(plan, *FFlowMaskSet, F, tfRGBAFloat16);
    if (const std::optional<std::string> error = MakePlannedTextures(plan)) {
        FFlowMaskRefused = true;
        Report("The flow mask stays off: the GPU cannot make its maps of " + F.AsText() + " (" + *error + ").");
        return false;
    }
    FFlowMaskMade = true;
    FFlowMaskSet->ClearAllTextures();
    return true;
}

void TModPaintSim::ReleaseFlowMaskMaps()
{
    if (FFlowMaskMade) {
        std::vector<TPlannedTexture> plan;
        PlanSet(plan, *FFlowMaskSet, SmallFlowMaskDim, tfRGBAFloat16);
        if (!MakePlannedTextures(plan)) FFlowMaskMade = false;
    }
    FFlowMaskSet->ClearAllTextures();
}

TMargin4i LatticeMargins(const TMargin4i& paintMargins, int lbmRatio, TDim2D oldLattice, TDim2D newLattice)
{
    // The left and top margins are the paint-map ones over the ratio; the right and bottom ones
    // take what remains, so the lattice ends exactly at the size the new paper rounds to.
    TMargin4i m = paintMargins.Scaled(1.0 / std::max(1, lbmRatio));
    m.Right = newLattice.Width - oldLattice.Width - m.Left;
    m.Bottom = newLattice.Height - oldLattice.Height - m.Top;
    return m;
}

void TModPaintSim::CropExpandMaps(const TPaintSimDimensons& dims, const TCropExpandOp& op)
{
    const TMargin4i& d = op.Delta;
    const glm::vec4 paintClear = GetPaintMapClearColor();
    FPaintMapSet->CropExpand(d, paintClear);
    const TMargin4i dl = LatticeMargins(d, dims.LBMRatio, FDims.GetLBMDim(), dims.GetLBMDim());
    FLBMSet->CropExpand(dl);
    FWetMaskSet->CropExpand(d);
    TTextureOp& tex = FRenderPass.TextureOp();
    tex.CropExpand(SeepMap(), dl);
    tex.CropExpand(PaintMapBar(), d, paintClear);
    tex.CropExpand(SupPaintMap(), d);
    FSupPaintScratch.SetSize(SupPaintMap().Width(), SupPaintMap().Height());
    FAdvectSite.SetSize(PaintMapBar().Width(), PaintMapBar().Height());
    FFrontSite.SetSize(PaintMapBar().Width(), PaintMapBar().Height());
    if (FFlowMaskMade) FFlowMaskSet->CropExpand(d.Scaled(FlowMaskFactor));
    FFlowMaskRefused = false;  // a new size may fit
    const TMargin4i dd = d.Scaled(dims.DryMaskRatio);
    FDryPaintSet->CropExpand("DryPaintMap", dd, paintClear);
    FDryPaintSet->CropExpand("DryAttribMap", dd, glm::vec4(FDefaultApartValue, 0.0f, 0.0f, 0.0f));
    FDryPaintSet->CropExpand("DryMaskMap", dd, glm::vec4(FDefaultApartValue, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < FMLTempSDF.Count(); ++i) tex.CropExpand(FMLTempSDF.At(i).Texture(), d);
}

void TPaperTexMapping::Recompute(int latticeHeight)
{
    LatticeHeight = latticeHeight;
    MappingScale = TextureScale * float(latticeHeight) / 512.0f;
    Uniform = {MappingScale, MappingScale * AspectRatio, StreakScale / 100.0f, 0.0f};
}

bool TModPaintSim::InitTextures(const TPaintSimDimensons& dims, bool dimChanged, bool forceRecreateTexture,
                                const TCropExpandOp& cropExpand)
{
    const TPaintSimDimensons previous = FDims;
    // A refused size leaves everything as it was, and says so through the after hook.
    auto refused = [this] {
        if (OnAfterPaperDimChange) OnAfterPaperDimChange(false, false);
        return false;
    };
    if (cropExpand.ResizeFlag) {
        try {
            CropExpandMaps(dims, cropExpand);
        } catch (const EQuilloraError& e) {
            Report(std::string("crop/expand raised error: ") + e.what());
            return refused();
        }
    } else {
        const bool same = !forceRecreateTexture && !previous.IsDifferent(dims) && FInitialized;
        if (!same && !ResizeMaps(dims)) return refused();
    }
    FDims = dims;
    UpdateScene();
    PaperTexMapping.Recompute(dims.GetLBMDim().Height);
    if (!cropExpand.ResizeFlag && (dimChanged || forceRecreateTexture)) ClearMaps();
    // Consistency of the dry maps with the dry-mask grid (reported, not fatal).
    const TDim2D D = dims.GetDryMaskDim();
    if (FDryPaintSet->Read(0).Width() != D.Width || FDryPaintSet->Read(0).Height() != D.Height)
        Report("Dim Change Incorrect DryMaskPing");
    if (FDryPaintSet->Write(0).Width() != D.Width || FDryPaintSet->Write(0).Height() != D.Height)
        Report("Dim Change Incorrect DryMaskPong");
    if (OnAfterPaperDimChange)
        OnAfterPaperDimChange(dimChanged && !cropExpand.ResizeFlag && !forceRecreateTexture, !cropExpand.ResizeFlag);
    return true;
}

bool TModPaintSim::SetPaperDim(int width, int height)
{
    // The image holds dry-mask texels: the paint map is that many times smaller.
    const int ratio = std::max(1, FDims.DryMaskRatio);
    TPaintSimDimensons dims = FDims;
    const bool changed = dims.Assign(width / ratio, height / ratio, FDims.LBMRatio, FDims.DryMaskRatio,
                                     FDims.OutputScale);
    return InitTextures(dims, changed, false);
}

void TModPaintSim::SetHighPrecisionTexture(bool on)
{
    if (on == FHighPrecisionTexture) return;
    FHighPrecisionTexture = on;
    FPaintMapTexFormat = on ? tfRGBAFloat32 : tfRGBAFloat16;
    if (FInitialized) InitTextures(FDims, false, true);
}

void TModPaintSim::UpdateScene()
{
    const TDim2D P = FDims.GetPaintMapDim();
    const float longer = float(std::max(P.Width, P.Height));
    FPaperSize = longer > 0 ? glm::vec2(10.0f * float(P.Width) / longer, 10.0f * float(P.Height) / longer)
                            : glm::vec2(10.0f);
    const float aspect = P.Height > 0 ? float(P.Width) / float(P.Height) : 1.0f;
    FCameraSceneScale = aspect > 1.0f ? 1.0f / aspect : 1.0f;
    // Looking down on the x-z plane with -z up on screen: column 0 at x = -w/2, row 0 at z = +h/2.
    FSimCamera.SetPosition({0.0f, 15.0f, 0.0f});
    FSimCamera.SetDirection({0.0f, -1.0f, 0.0f});
    FSimCamera.SetUp({0.0f, 0.0f, -1.0f});
    FSimCamera.SetOrtho(-FPaperSize.x / 2, FPaperSize.x / 2, -FPaperSize.y / 2, FPaperSize.y / 2, 0.0f, 30.0f);
}

void TModPaintSim::ClearMaps()
{
    const glm::vec4 paintClear = GetPaintMapClearColor();
    const glm::vec4 apart{FDefaultApartValue, 0.0f, 0.0f, 0.0f};
    FPaintMapSet->ClearAllTextures(paintClear);
    FLBMSet->ClearAllTextures();
    FWetMaskSet->ClearAllTextures();
    FFlowMaskSet->ClearAllTextures();
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryPaintMap"), paintClear);
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryMaskMap"), apart);
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryAttribMap"), apart);
    TTextureOp& op = FRenderPass.TextureOp();
    op.ClearTexture(SeepMap());
    op.ClearTexture(SupPaintMap());
    op.ClearTexture(FSupPaintScratch);
    op.ClearTexture(PaintMapBar(), paintClear);
    for (int i = 0; i < FMLTempSDF.Count(); ++i) op.ClearTexture(FMLTempSDF.At(i).Texture());
    CancelDryUp();
}

// ---- pass machinery ----

TSimTarget TModPaintSim::SetTarget(TGLMatLibPingPong& set, std::string_view name, TSimGrid grid)
{
    TSimTarget t;
    t.Name = std::string(name);
    t.Grid = grid;
    t.Set = &set;
    t.Index = set.IndexOf(name);
    assert(t.Index >= 0 && "TModPaintSim::SetTarget: no such map");
    return t;
}

TSimTarget TModPaintSim::SingleTarget(TGLTexture& tex, std::string_view name, TSimGrid grid, TGLTexture* scratch)
{
    TSimTarget t;
    t.Name = std::string(name);
    t.Grid = grid;
    t.Single = &tex;
    t.Scratch = scratch;
    return t;
}

void TModPaintSim::BindSampler(TGLSLShader& sh, std::string_view name, TGLTexture& texture)
{
    sh.SetSampler(name, texture);
    if (FTraceEntry) FTraceEntry->Inputs.push_back(std::string(name) + "=" + texture.Label());
}

TMyRect TModPaintSim::ScissorRect(const TSimPassPlan& plan, TSimGrid grid)
{
    const TDim2D dim = GridDim(grid);
    switch (plan.Scissor) {
    case TPassScissor::psNone: return WholeRect(dim);
    case TPassScissor::psDeposit: {
        const bool drops = plan.ScissorToParticles;
        if (!drops && !(FSettings.Checked(TSettingId::sCheckBox_Scissoring) && !Brush.SprayerMode)) return WholeRect(dim);
        const TDim2D P = GridDim(TSimGrid::sgPaint);
        TMyRect r = SceneRectToTexels(drops ? Brush.ParticleRect : Brush.DepositRect, FPaperSize, P);
        if (r.IsEmpty()) return {};
        r.Inflate(plan.DepositMarginTexelsP, plan.DepositMarginTexelsP);
        r.Intersect(WholeRect(P));
        return RescaleTexelRect(r, P, dim);
    }
    case TPassScissor::psFlow: return RescaleTexelRect(Step().FlowRegion(), GridDim(TSimGrid::sgPaint), dim);
    case TPassScissor::psStroke: return SceneRectToTexels(Brush.StrokeRect, FPaperSize, dim);
    }
    return WholeRect(dim);
}

void TModPaintSim::ApplyPassUniforms(TGLSLShader& sh)
{
    if (sh.HasUniform("uOut")) sh.SetUniform("uOut", FOutSelect);
    if (sh.HasUniform("uSimCamera")) sh.SetUniform("uSimCamera", FPassCamera);
}

void TModPaintSim::DrawPass()
{
    if (FPlan == nullptr) return;
    // A component without a program (not written yet, or inert) draws nothing of its own.
    if (TGLSLShader* paper = FPartProgram ? FPartProgram : FPlan->PaperProgram; paper && paper->HasProgram() && paper->Apply()) {
        ApplyPassUniforms(*paper);
        if (FRegionScissored && FRegionRects && FRegionRects->size() > 1) {
            // The paper once per rectangle of the region, each under its own scissor.
            for (const TMyRect& r : *FRegionRects) {
                glScissor(r.Left, r.Top, r.GetWidth(), r.GetHeight());
                FSimPaper.Render();
            }
            glScissor(FRegion.Left, FRegion.Top, FRegion.GetWidth(), FRegion.GetHeight());
        } else {
            FSimPaper.Render();
        }
        paper->UnApply();
    }
    if (TGLSLShader* tuft = FPlan->TuftProgram; tuft && tuft->HasProgram() && tuft->Apply()) {
        ApplyPassUniforms(*tuft);
        const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        for (std::size_t i = 0; i < FBrushMeshes.size(); ++i) {
            const bool flat = depth && !FBrushMeshesDepthTested[i];
            if (flat) {
                glDisable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
            }
            FBrushMeshes[i]->Render();
            if (flat) {
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
            }
        }
        if (FPlan->DrawsParticles && OnRenderParticles) OnRenderParticles(*tuft);
        tuft->UnApply();
    }
}

// Before a part of a pass draws: its camera, the scissor of its region, depth for the meshes.
void TModPaintSim::BeginPassRender(TGLFBORenderer& r)
{
    FPassCamera = FSimCamera.ViewProjection();
    if (FRegionScissored) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(FRegion.Left, FRegion.Top, FRegion.GetWidth(), FRegion.GetHeight());
        // A pass that draws only the brush renders over its region alone: the camera's
        // view is narrowed to the region, so what lands on each texel stays the same while
        // the rasteriser no longer walks the whole map (the dry-mask grid is large).
        if (FPlan && FPlan->PaperProgram == nullptr) {
            const float w = float(r.ViewportWidth()), h = float(r.ViewportHeight());
            const glm::vec2 half = FPaperSize * 0.5f;
            const float x0 = -half.x + FPaperSize.x * float(FRegion.Left) / w;
            const float x1 = -half.x + FPaperSize.x * float(FRegion.Right) / w;
            const float y0 = -half.y + FPaperSize.y * float(FRegion.Top) / h;
            const float y1 = -half.y + FPaperSize.y * float(FRegion.Bottom) / h;
            FPassCamera = glm::ortho(x0, x1, y0, y1, 0.0f, 30.0f) * FSimCamera.ViewMatrix();
            glViewport(FRegion.Left, FRegion.Top, FRegion.GetWidth(), FRegion.GetHeight());
        }
    }
    if (r.UseDepthStencil()) {
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (FSettings.Checked(TSettingId::sCheckBox_Depth_Test)) {
            // Overlapping tufts: the surface nearest the paper decides a texel.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            // "Depth Test" off: the tufts' surfaces lay in the order they are drawn.
            glDisable(GL_DEPTH_TEST);
        }
    }
}

ISimStep& TModPaintSim::Step() { return *FStepper; }

void TModPaintSim::WriteDryMaskKeepingMarks(const std::function<void()>& write)
{
    const int index = FDryPaintSet->IndexOf("DryMaskMap");
    const std::optional<TMyRect> marks = FDryMarks.Of(FDryPaintSet->Read(index), FDryPaintSet->Write(index));
    write();
    FDryMarks.Written(FDryPaintSet->Read(index), FDryPaintSet->Write(index), marks, {});
}

// A pass in four phases: split per grid, prepare the write copies, draw, flip or copy back.
void TModPaintSim::Render(TGLFBORenderer& fbo)
{
    const TSimPassRow* row = RowOf(fbo);
    if (row == nullptr || row->Plan == nullptr) return;
    const TSimPassPlan plan = (this->*row->Plan)();
    if (plan.Groups.empty()) return;
    if (Step().BeforePass()) FCopiesDiffer.clear();
    if (row->Pass == TSimPass::spWetMask) FSeepLinesSerial = FFrontSitesSerial = 0;

    std::vector<TPassPart> parts = SplitPerGrid(plan);
    // The dry mask's marks before its pass: the pass reports what it changed.
    const bool dryMask = row->Pass == TSimPass::spDryMask;
    const int dryMaskIndex = dryMask ? FDryPaintSet->IndexOf("DryMaskMap") : -1;
    const std::optional<TMyRect> marks =
        dryMask ? FDryMarks.Of(FDryPaintSet->Read(dryMaskIndex), FDryPaintSet->Write(dryMaskIndex)) : std::nullopt;
    PrepareWriteCopies(plan, parts);
    try {
        DrawParts(fbo, plan, parts);
        if (OnPassDrawn) OnPassDrawn(fbo);
    } catch (...) {
        // The write copies hold a part of a pass that never completed: no copy may be trusted
        // to equal its read copy any more, and the read copies keep the last completed pass.
        FCopiesDiffer.clear();
        throw;
    }
    FlipOrCopyBack(plan, parts);
    if (dryMask) {
        // A dry brush, the eraser and the lite modes' ink may mark all they draw; a wet brush
        // changes only the marks and what its filtered read takes in round them.
        TMyRect changed;
        for (const TPassPart& p : parts) changed.Union(p.Region);
        if (WetBrushOnlyFillsMarks() && marks) changed.Intersect(TDryMarkRegion::FillReach(*marks));
        FDryMarks.Written(FDryPaintSet->Read(dryMaskIndex), FDryPaintSet->Write(dryMaskIndex), marks, changed);
    }
    // The full wet-front pass keeps the hair lines in SeepMap (its second group); the lite one
    // leaves SeepMap as it was.
    if (row->Pass == TSimPass::spWetMask && plan.Groups.size() > 1) FSeepLinesSerial = FlowMapsSerial();
    if (row->Pass == TSimPass::spWetMask && plan.Groups.size() > 2) FFrontSitesSerial = FlowMapsSerial();

    TMyRect writtenP;
    for (const TPassPart& p : parts)
        writtenP.Union(RescaleTexelRect(p.Region, GridDim(p.Targets.front().Grid), GridDim(TSimGrid::sgPaint)));
    Step().AfterPass(row->Pass, plan.Scissor == TPassScissor::psFlow, writtenP);
}

// One part per group, or all groups in one part when their targets have one size and fit; each
// part with the region its grid draws.
std::vector<TModPaintSim::TPassPart> TModPaintSim::SplitPerGrid(const TSimPassPlan& plan)
{
    std::vector<TPassPart> parts;
    std::size_t total = 0;
    bool sameSize = true;
    const TDim2D first = GridDim(plan.Groups.front().front().Grid);
    for (const auto& g : plan.Groups) {
        total += g.size();
        for (const TSimTarget& t : g) sameSize = sameSize && !GridDim(t.Grid).IsDifferent(first);
    }
    if (plan.Groups.size() > 1 && sameSize && total <= std::size_t(TGLFBORenderer::MaxColorTargets)) {
        TPassPart p;
        for (const auto& g : plan.Groups) p.Targets.insert(p.Targets.end(), g.begin(), g.end());
        parts.push_back(std::move(p));
    } else {
        for (std::size_t i = 0; i < plan.Groups.size(); ++i) {
            TPassPart p;
            p.Targets = plan.Groups[i];
            p.Out = int(i) + 1;
            parts.push_back(std::move(p));
        }
    }
    for (TPassPart& p : parts) {
        const TSimGrid grid = p.Targets.front().Grid;
        const TDim2D dim = GridDim(grid);
        const TDim2D P = GridDim(TSimGrid::sgPaint);
        if (plan.Scissor == TPassScissor::psFlow && !dim.IsDifferent(P)) {
            // The flow passes draw the active region's rectangles (on the paint grid; another
            // grid draws their box).
            p.Rects = plan.PigmentMarginTexelsP >= 0 ? Step().PigmentRects(plan.FlowMarginTexelsP, plan.PigmentMarginTexelsP,
                                                                           AlphaModeValue(Env.ArtworkAlphaMode))
                                                     : Step().FlowRects(plan.FlowMarginTexelsP);
            p.Region = {};
            for (const TMyRect& r : p.Rects) p.Region.Union(r);
            if (p.Region.IsEmpty()) p.Region = {};
            if (p.Rects.size() <= 1) p.Rects.assign(1, p.Region);
        } else {
            p.Region = ScissorRect(plan, grid);
            p.Rects.assign(1, p.Region);
        }
        p.Scissored = p.Region != WholeRect(dim) || p.Rects.size() > 1;
    }
    return parts;
}

// Write copies must hold the current state wherever the pass does not draw: passes that draw
// only the brush meshes, and single maps written through a scratch partner, start from a copy.
// A flow pass limited to a region flips like a whole-paper pass, which needs the copies equal
// outside the region: where they may differ beyond it (the region shrank, or something else
// wrote a copy), the read copy is copied over there first, outside what the pass draws anyway;
// commonly the region only grew and nothing is copied at all.
void TModPaintSim::PrepareWriteCopies(const TSimPassPlan& plan, const std::vector<TPassPart>& parts)
{
    const bool meshOnly = plan.PaperProgram == nullptr;
    const bool flowFlips = plan.Scissor == TPassScissor::psFlow;
    auto copiesDiffer = [this](const TSimTarget& t) {
        auto it = FCopiesDiffer.find({t.Set, t.Index});
        return it != FCopiesDiffer.end() ? it->second : std::vector<TMyRect>{WholeRect(GridDim(t.Grid))};
    };
    TTextureOp& op = FRenderPass.TextureOp();
    for (const TPassPart& p : parts) {
        if (p.Region.IsEmpty()) continue;
        for (const TSimTarget& t : p.Targets) {
            if ((meshOnly && (t.Set || t.Scratch)) || t.Scratch) {
                if (p.Scissored)
                    CopyRegion(t.WriteTex(), t.ReadTex(), p.Region);
                else
                    op.CopyTexture(t.WriteTex(), t.ReadTex());
            }
            if (flowFlips && p.Scissored && t.Set) {
                // Only what the pass leaves undrawn: commonly a rim of the region that shrank.
                std::vector<TGLTexelRect> copies;
                for (const TMyRect& d : copiesDiffer(t))
                    for (const TMyRect& u : RectMinus(d, p.Rects)) copies.push_back({u.Left, u.Top, u.GetWidth(), u.GetHeight()});
                CopyTextureRects(t.ReadTex(), copies, t.WriteTex());
            }
        }
    }
}

// Each part renders into its write copies (recorded in the pass trace when one is kept).
void TModPaintSim::DrawParts(TGLFBORenderer& fbo, const TSimPassPlan& plan, std::vector<TPassPart>& parts)
{
    FPlan = &plan;
    struct TReset {
        TModPaintSim& M;
        ~TReset()
        {
            M.FPlan = nullptr;
            M.FGroup = nullptr;
            M.FTraceEntry = nullptr;
            M.FRegionScissored = false;
            M.FRegionRects = nullptr;
            M.FPartProgram = nullptr;
        }
    } reset{*this};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        TPassPart& p = parts[i];
        if (p.Region.IsEmpty()) continue;
        FGroup = &p.Targets;
        FOutSelect = p.Out;
        FRegion = p.Region;
        FRegionRects = &p.Rects;
        FRegionScissored = p.Scissored;
        FPartProgram = p.Out > 0 && std::size_t(p.Out) <= plan.GroupPrograms.size() ? plan.GroupPrograms[std::size_t(p.Out - 1)]
                                                                                   : nullptr;
        TGLSLShader* paper = FPartProgram ? FPartProgram : plan.PaperProgram;
        if (FTrace) {
            TPassTraceEntry e;
            e.Pass = fbo.Name() + (parts.size() > 1 ? "#" + std::to_string(i + 1) : std::string());
            e.Program = paper ? paper->Name() : std::string();
            if (plan.TuftProgram) e.Program += "/" + plan.TuftProgram->Name();
            for (const TSimTarget& t : p.Targets) e.Targets.push_back(t.WriteTex().Label());
            e.Region = p.Region;
            if (p.Rects.size() > 1) e.Rects = p.Rects;
            p.TraceIndex = FTrace->size();
            FTrace->push_back(std::move(e));
            FTraceEntry = &FTrace->back();
        }
        fbo.Render();
    }
}

// Results become the read state: scissored parts and scratch-written maps copy their region
// back; whole-map results flip (a whole set at once when the pass wrote all of it).
void TModPaintSim::FlipOrCopyBack(const TSimPassPlan& plan, const std::vector<TPassPart>& parts)
{
    const bool flowFlips = plan.Scissor == TPassScissor::psFlow;
    TTextureOp& op = FRenderPass.TextureOp();
    std::vector<std::pair<TGLMatLibPingPong*, std::vector<int>>> flips;
    for (const TPassPart& p : parts) {
        if (p.Region.IsEmpty()) continue;
        TPassTraceEntry* entry = FTrace ? &(*FTrace)[p.TraceIndex] : nullptr;
        for (const TSimTarget& t : p.Targets) {
            if (t.Single) {
                if (t.Scratch) {
                    if (p.Scissored)
                        CopyRegion(*t.Single, *t.Scratch, p.Region);
                    else
                        op.CopyTexture(*t.Single, *t.Scratch);
                    if (entry) entry->CopiedBack.push_back(t.Name);
                }
                continue;
            }
            if (p.Scissored && !flowFlips) {
                CopyRegion(t.ReadTex(), t.WriteTex(), p.Region);
                if (entry) entry->CopiedBack.push_back(t.Name);
                continue;
            }
            // After the flip the copies differ inside what was drawn, at most.
            if (p.Scissored)
                FCopiesDiffer[{t.Set, t.Index}] = p.Rects;
            else
                FCopiesDiffer.erase({t.Set, t.Index});
            auto it = std::find_if(flips.begin(), flips.end(), [&](auto& f) { return f.first == t.Set; });
            if (it == flips.end()) it = flips.insert(flips.end(), {t.Set, {}});
            it->second.push_back(t.Index);
            if (entry) entry->Flips.push_back(t.Name);
        }
    }
    for (auto& [set, indices] : flips) {
        if (int(indices.size()) == set->TextureCount())
            set->Swap();
        else
            for (int i : indices) set->Swap(i);
    }
}

// ---- what the stepper asks of the simulation ----

void TModPaintSim::SyncAdjusterMaps()
{
    TTextureOp& op = FRenderPass.TextureOp();
    op.CopyTexture(DryPaintMapFloat(), FDryPaintSet->Read("DryPaintMap"));
    op.CopyTexture(SupPaintMap(), FPaintMapSet->Read("PaintMap"));
}

std::uint64_t TModPaintSim::FlowMapsSerial()
{
    std::uint64_t s = 0;
    auto take = [&s](TGLTexture& t) { s = std::max(s, t.ContentSerial()); };
    for (TGLMatLibPingPong* set : {FPaintMapSet.get(), FLBMSet.get(), FWetMaskSet.get()})
        for (int i = 0; i < set->TextureCount(); ++i) {
            take(set->Read(i));
            take(set->Write(i));
        }
    take(SupPaintMap());
    take(SeepMap());
    take(InputTexture("PaperHeightField"));
    take(InputTexture("DisorderMap"));
    return s;
}

void TModPaintSim::IssueActiveProbe(TActiveProbe& probe, const TMyRect& box)
{
    probe.Issue(TextureOp(), FWetMaskSet->Read("MaskMap"), FLBMSet->Read("Dist0Map"), SupPaintMap(), FPaintMapSet->Read("PaintMap"),
                AlphaModeValue(Env.ArtworkAlphaMode), box);
}

} // namespace quillora
