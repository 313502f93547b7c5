#pragma once
// The engine-wide switches the panels and windows change at run time: system mode
// (simulation quality), render cache mode, boundary condition, texture precision,
// pause, power saving, debug visualisation, floating ink and the display overlays.
// Each setter does what the switch implies: it picks shader programs for the main
// window's materials, reconfigures caches or asks for new textures, through the
// engine host. The programs are named here; building them is the engine's work.

#include "params/EngineHost.h"
#include "params/SettingsModel.h"

#include <glm/vec4.hpp>

#include <functional>
#include <string_view>

namespace quillora {

enum class TSystemMode { smLite, smLitePlus, smFull, smFullExtra };
enum class TRenderCacheMode { rmCache, rmRaw, rmOil, rmNagashi, rmNone };
enum class TBoundaryCondition { bcNone, bcBlock, bcInFlow };
enum class TPaintMapTexFormat { pfRGBAFloat16, pfRGBAFloat32 };

// smLite and smLitePlus are the lite modes; smFull alone is the full mode, so
// smFullExtra counts as neither.
constexpr bool IsLiteMode(TSystemMode m) { return m == TSystemMode::smLite || m == TSystemMode::smLitePlus; }
constexpr bool IsFullMode(TSystemMode m) { return m == TSystemMode::smFull; }

// Program that draws the active layer into the view cache for a mode pair.
std::string_view PaintVisCacheProgram(TSystemMode system, TRenderCacheMode render);
// Program of the "CacheComposite" material.
std::string_view CacheCompositeProgram(bool liteMode, bool ex, bool savingAppearance);

// Visibility of the boundary planes: the group and its three children.
struct TBoundaryPlanes {
    bool Group = false, LBM = false, Mask = false, PaintMap = false;
    bool operator==(const TBoundaryPlanes&) const = default;
};

// Renderers whose root object follows the footprint-buffer switch.
bool FollowsFootprintBuffer(std::string_view renderer);

class TEngineSettings {
public:
    // The model supplies settings some switches read or write (streak list, cached
    // rendering list, gray mode, floating-ink auto-wet, the system-mode effects on
    // the settings window); host receives the calls into the windows.
    // The switches that settings rows drive follow the model from then on: the
    // cached-rendering, texture-precision, debug-visualisation and system-mode lists
    // and the black-and-white switch.
    explicit TEngineSettings(TSettingsModel& model, TEngineHost& host = HeadlessEngineHost());
    ~TEngineSettings();
    TEngineSettings(const TEngineSettings&) = delete;
    TEngineSettings& operator=(const TEngineSettings&) = delete;

    // The windows' side of the engine.
    TEngineHost& Host() const { return FHost; }

    // Inputs owned elsewhere that the setters consult.
    void SetActiveLayerHasContent(bool v) { FActiveLayerHasContent = v; }
    void SetArtworkLoading(bool v) { FArtworkLoading = v; }
    void SetArtworkKeepsAlpha(bool v) { FArtworkKeepsAlpha = v; }
    void SetEraserErasing(bool v) { FEraserErasing = v; }
    void SetSavingAppearance(bool v) { FSavingAppearance = v; }
    void SetPaperWrapAround(bool v) { FPaperWrapAround = v; }

    TSystemMode SystemMode() const { return FSystemMode; }
    // Switching from a lite mode to smFull with content asks the host; on Yes the engine's
    // conversion (OnConvertLiteToFull, single colour) runs, or the host's when none is set.
    void SetSystemMode(TSystemMode v);
    std::function<void(bool usingSingleColor)> OnConvertLiteToFull;
    bool LiteMode() const { return IsLiteMode(FSystemMode); }
    bool LiteModeOnly() const { return FSystemMode == TSystemMode::smLite; }
    bool LiteModePlus() const { return FSystemMode == TSystemMode::smLitePlus; }
    bool FullMode() const { return IsFullMode(FSystemMode); }
    bool AllowPaperTint() const { return IsFullMode(FSystemMode); }
    // The lite composite with two layers is used in every mode but smLite.
    bool CacheCompositeSTwoLayer() const { return FCacheCompositeSTwoLayer; }
    bool LiteShadersLoaded() const { return FLiteShadersLoaded; }

    TRenderCacheMode RenderCacheMode() const { return FRenderMode; }
    void SetRenderCacheMode(TRenderCacheMode m);
    bool ProxyCachedObjectsVisible() const { return FRenderMode == TRenderCacheMode::rmRaw; }
    bool ScreenViewCacheEnabled() const;

    TBoundaryCondition BoundaryCondition() const { return FBoundaryCondition; }
    void SetBoundaryCondition(TBoundaryCondition b);
    const TBoundaryPlanes& BoundaryPlanes() const { return FBoundaryPlanes; }
    // A pass set-up: programs of "PaperSim" and "TuftSim" and the boundary, which a
    // wrapping paper turns off.
    void SetSimShaders(std::string_view paperProgram, std::string_view tuftProgram, TBoundaryCondition bc);
    std::string_view PaperSimProgram() const { return FPaperSimProgram; }
    std::string_view TuftSimProgram() const { return FTuftSimProgram; }

    bool HighPrecisionTexture() const { return FHighPrecisionTexture; }
    void SetHighPrecisionTexture(bool v);
    TPaintMapTexFormat PaintMapTexFormat() const { return FPaintMapTexFormat; }

    bool PaintSystemPaused() const { return FPaintSystemPaused; }
    void SetPaintSystemPaused(bool v);
    bool UserOptionPowerSavingMode() const { return FPowerSavingMode; }
    void SetUserOptionPowerSavingMode(bool v);

    int DebugVisMode() const { return FDebugVisMode; }
    void SetDebugVisMode(int v);

    bool UseFootprintBuffer() const { return FUseFootprintBuffer; }
    void SetUseFootprintBuffer(bool v) { FUseFootprintBuffer = v; }
    // "DCSimPaper" or "DCSimScene": the scene object a renderer hangs under.
    std::string_view RendererRoot(std::string_view renderer) const;

    bool SuminagashiMode() const { return FSuminagashiMode; }
    void SetSuminagashiMode(bool s);

    bool DryingFlashOn() const { return FDryingFlashOn; }
    void SetDryingFlashOn(bool v);
    bool WetAreaVisOn() const { return FWetAreaVisOn; }
    void SetWetAreaVisOn(bool v);

    // Display program choice.
    bool NeedCacheCompositePostRender() const;
    bool UseCacheCompositeEx() const;
    std::string_view CurrentPaintVisCacheShader() const { return FCurrentPaintVisCacheShader; }
    std::string_view CacheCompositeShader() const { return FCacheCompositeShader; }
    // What the view cache draws the active layer with; isThumbnailGenerator is the
    // flag of the view cache that is rendering.
    bool GetApplyShiftedSettledPaintShader(bool isThumbnailGenerator) const;
    std::string_view ActiveLayerCacheProgram(bool isThumbnailGenerator) const;
    void UpdatePaintVisCacheShader();
    void UpdateCacheCompositeShader();
    void UpdateCacheCompositeShader(bool liteMode, bool ex);

    // The snap-down hint changed: the composite program is chosen again.
    void OnSnapDownHintChange() { UpdateCacheCompositeShader(); }

    // Flags other parts store and read back.
    bool SettledPaintMode() const { return FSettledPaintMode; }
    void SetSettledPaintMode(bool v) { FSettledPaintMode = v; }
    bool RGBNotCMYMode() const { return FRGBNotCMYMode; }
    void SetRGBNotCMYMode(bool v) { FRGBNotCMYMode = v; }

    // Nested render-to-bitmap sections freeze the viewer once and melt it once.
    void ScreenCacheBeforeRenderToBitmap(bool freezeViewer, bool userUndoRedoRunning = false);
    void ScreenCacheAfterRenderToBitmap(bool freezeViewer, bool userUndoRedoRunning = false);
    int RenderToBitmapDepth() const { return FRenderToBitmapDepth; }

private:
    void OnSettingChange(TSettingId id, double value);

    TSettingsModel& FModel;
    TEngineHost& FHost;
    TSettingsModel::TObserverToken FToken = 0;

    TSystemMode FSystemMode = TSystemMode::smFull;
    TRenderCacheMode FRenderMode = TRenderCacheMode::rmCache;
    TBoundaryCondition FBoundaryCondition = TBoundaryCondition::bcNone;
    TBoundaryPlanes FBoundaryPlanes;
    bool FHighPrecisionTexture = true;
    TPaintMapTexFormat FPaintMapTexFormat = TPaintMapTexFormat::pfRGBAFloat32;
    bool FPaintSystemPaused = false;
    bool FPowerSavingMode = false;
    int FDebugVisMode = 0;
    bool FUseFootprintBuffer = false;
    bool FSuminagashiMode = false;
    bool FDryingFlashOn = false;
    bool FWetAreaVisOn = false;
    bool FSettledPaintMode = false;
    bool FRGBNotCMYMode = false;
    bool FCacheCompositeSTwoLayer = true;
    bool FLiteShadersLoaded = false;
    std::string_view FCurrentPaintVisCacheShader;
    std::string_view FCacheCompositeShader;
    std::string_view FPaperSimProgram, FTuftSimProgram;
    int FRenderToBitmapDepth = 0;

    bool FActiveLayerHasContent = false;
    bool FArtworkLoading = false;
    bool FArtworkKeepsAlpha = false;
    bool FEraserErasing = false;
    bool FSavingAppearance = false;
    bool FPaperWrapAround = false;
};

// Clear colours of the dry mask for a default apart value: plain and packed.
glm::vec4 GetDryMaskClearColor(float defaultApartValue);
glm::vec4 GetPackedDryMaskClearColor(float defaultApartValue);

// Pressure for the sprayer's particles: the pen's while it is near the tablet,
// 0.5 otherwise.
float GetParticlePressure(float brushPressure, bool penInProximity);

// What the settings window does on a system mode change, on the settings model:
// water flow and colour advection run exactly outside the lite modes, and the
// system-mode list shows the mode (smFullExtra is not offered and leaves it).
void ApplySystemModeToSettings(TSettingsModel& m, TSystemMode mode);

// The brush loading's colour mode for a system mode; smFullExtra keeps the current.
enum class TBrushColorMode { cmMonoFromGradient, mcMonoSeparate, mcGradient };
TBrushColorMode BrushColorModeFor(TSystemMode mode, TBrushColorMode current);

// User levels of the settings window, lowest first.
enum class TUserLevel { ulNormal, ulAdvanced, ulPrecise, ulDeveloper };
constexpr bool UserLevelNormal(TUserLevel l) { return l == TUserLevel::ulNormal; }
constexpr bool UserLevelAdvUp(TUserLevel l) { return l >= TUserLevel::ulAdvanced; }
constexpr bool UserLevelNerd(TUserLevel l) { return l >= TUserLevel::ulPrecise; }
constexpr bool UserLevelDev(TUserLevel l) { return l == TUserLevel::ulDeveloper; }
// The highest beta level offered at a user level: 3 for developers, 2 at Advanced
// and Precise, 1 at Normal.
constexpr int MaxBetaLevel(TUserLevel l)
{
    return l == TUserLevel::ulDeveloper ? 3 : (l == TUserLevel::ulNormal ? 1 : 2);
}
// A stored user level as the level list shows it: without developer mode the
// developer level is shown as Precise; a negative index as Normal.
TUserLevel UserLevelFromIndex(int index, bool devModeEnabled);

} // namespace quillora
