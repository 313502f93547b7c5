/*
 * Keeps the engine's modes and derives from them the names of the shader programs that display the
 * paint. Changes arrive through direct setters or through the model subscription, which forwards
 * list and switch rows to the same setters. A setter stores its new state first, then recomputes
 * what depends on it and tells the host, because the helper queries read the stored fields. Free
 * functions hold the choices that need no object, such as program names and mode mappings.
 */
#include "params/EngineSettings.h"

#include <algorithm>
#include <array>
#include <string>

namespace quillora {

using enum TSettingId;

// The host is built at the first call and lives until the program ends, so callers may keep the
// reference.
TEngineHost& HeadlessEngineHost()
{
    static THeadlessEngineHost host;
    return host;
}

// The system mode outranks the render mode. The returned views refer to string literals, so they
// never dangle.
std::string_view PaintVisCacheProgram(TSystemMode system, TRenderCacheMode render)
{
    // Both lite modes keep their ink in the dry mask, which only the lite program shows (it also
    // draws the lite-plus mode's second layer under the active one); the full programs show the
    // paint maps, which stay empty there.
    if (IsLiteMode(system)) return "ShPaintVisS";
    switch (render) {
    case TRenderCacheMode::rmCache: return "ShPaintVisCacheSP";
    case TRenderCacheMode::rmOil: return "ShPaintVisCacheSP";  // the oil display keeps the cache program: the painting stays
    case TRenderCacheMode::rmNagashi: return "ShSuminagashi";
    case TRenderCacheMode::rmRaw:
    case TRenderCacheMode::rmNone: break;
    }
    // Raw, none and any value outside the enum's cases end up here.
    return "ShPaintVis";
}

// Lite mode outranks both other flags, and savingAppearance counts only when ex is set: with ex
// false, saving still gets the plain composite program.
std::string_view CacheCompositeProgram(bool liteMode, bool ex, bool savingAppearance)
{
    if (liteMode) return "ShCacheCompositeS";
    if (!ex) return "ShCacheComposite";
    return savingAppearance ? "ShCacheCompositeExport" : "ShCacheCompositeEx";
}

bool FollowsFootprintBuffer(std::string_view renderer)
{
    // The array size must equal the number of names: a larger size would leave empty entries,
    // which would match an empty renderer name.
    static constexpr std::array<std::string_view, 7> Followers{
        "FBODampPaintExchange", "FBOSDFGen", "FBOConvertFormat", "FBOWetMaskUpdate",
        "FBOColorUpdate", "FBOLBMUpdate", "FBOAdvectPass2"};
    return std::find(Followers.begin(), Followers.end(), renderer) != Followers.end();
}

TEngineSettings::TEngineSettings(TSettingsModel& model, TEngineHost& host) : FModel(model), FHost(host)
{
    // The starting names go straight into the fields, before subscribing, so construction makes no
    // host calls here.
    FCurrentPaintVisCacheShader = PaintVisCacheProgram(FSystemMode, FRenderMode);
    FCacheCompositeShader = CacheCompositeProgram(LiteMode(), UseCacheCompositeEx(), FSavingAppearance);
    FToken = FModel.Subscribe([this](TSettingId id, double v) { OnSettingChange(id, v); });
}

TEngineSettings::~TEngineSettings() { FModel.Unsubscribe(FToken); }

void TEngineSettings::OnSettingChange(TSettingId id, double value)
{
    const int item = int(value);
    switch (id) {
    case sComboBox_CachedRendering: SetRenderCacheMode(TRenderCacheMode(item)); break;
    case sComboBox_Texture_Precision: SetHighPrecisionTexture(item == 1); break;
    case sComboBox_Debug_Paper_Vis: SetDebugVisMode(item); break;
    // The row's value is not passed on, because NeedCacheCompositePostRender reads it from the
    // model.
    case sscGPSwitch_BlackAndWhite: UpdateCacheCompositeShader(); break;
    case sComboBoxEx_System_Mode:
        // The list offers the first three modes; echoing our own write back is a no-op.
        if (TSystemMode(item) != FSystemMode) SetSystemMode(TSystemMode(item));
        break;
    default: break;
    }
}

// The conversion question comes last in the condition, so the user is asked only when a layer has
// content, no artwork is loading and the mode really changes to full. An accepted conversion runs
// while FSystemMode still holds the old mode. An installed OnConvertLiteToFull handler replaces
// the host's conversion.
void TEngineSettings::SetSystemMode(TSystemMode v)
{
    // Lite artwork lacks what the full programs read; offer the conversion, but a
    // refusal still switches.
    if (FActiveLayerHasContent && !FArtworkLoading && v != FSystemMode && v == TSystemMode::smFull &&
        FHost.ConfirmLiteToFullConversion()) {
        if (OnConvertLiteToFull)
            OnConvertLiteToFull(true);
        else
            FHost.ConvertLiteToFull();
    }
    // Must be stored before ApplySystemModeToSettings writes the mode list: that write comes back
    // through OnSettingChange, which stops only because the item already equals FSystemMode.
    FSystemMode = v;
    FHost.SetArtworkSystemMode(v);
    ApplySystemModeToSettings(FModel, v);
    FHost.SetSystemMode(v);
    FHost.SetCacheSimplifiedMode(LiteMode());
    FHost.MarkAllCachesDirtyByContent();
    FCacheCompositeSTwoLayer = !LiteModeOnly();
    FHost.SetMasterWetnessLiteMode(LiteMode());
    // The lite programs are loaded once per run and then stay.
    if (LiteMode() && !FLiteShadersLoaded) {
        FHost.LoadShadersForLiteMode();
        FLiteShadersLoaded = true;
    }
    // Comes after the lite programs are loaded, since it may hand the host the name of a lite
    // composite program.
    UpdatePaintVisCacheShader();
    FHost.PreloadShaders(false);
}

bool TEngineSettings::ScreenViewCacheEnabled() const
{
    return FRenderMode == TRenderCacheMode::rmCache || FRenderMode == TRenderCacheMode::rmOil ||
           FRenderMode == TRenderCacheMode::rmNagashi;
}

void TEngineSettings::SetRenderCacheMode(TRenderCacheMode m)
{
    // There is no early return for an unchanged mode, because SetSuminagashiMode relies on this
    // call to apply the mode again when the list did not move.
    FRenderMode = m;
    FHost.SetProxyCachedObjectsVisible(ProxyCachedObjectsVisible());
    FHost.SetScreenViewCacheEnabled(ScreenViewCacheEnabled());
    UpdatePaintVisCacheShader();
}

// With bcNone only Group is cleared; the three plane flags keep their last values. Going from
// bcBlock to bcNone sends false, false, true, false, so Group has to hide the planes on its own.
void TEngineSettings::SetBoundaryCondition(TBoundaryCondition b)
{
    FBoundaryCondition = b;
    FBoundaryPlanes.Group = b != TBoundaryCondition::bcNone;
    if (b == TBoundaryCondition::bcBlock) {
        FBoundaryPlanes.LBM = false;
        FBoundaryPlanes.Mask = true;
        FBoundaryPlanes.PaintMap = false;
    } else if (b == TBoundaryCondition::bcInFlow) {
        FBoundaryPlanes.LBM = true;
        FBoundaryPlanes.Mask = false;
        FBoundaryPlanes.PaintMap = false;
    }
    FHost.SetBoundaryPlanesVisible(FBoundaryPlanes.Group, FBoundaryPlanes.LBM, FBoundaryPlanes.Mask, FBoundaryPlanes.PaintMap);
}

void TEngineSettings::SetSimShaders(std::string_view paperProgram, std::string_view tuftProgram, TBoundaryCondition bc)
{
    FPaperSimProgram = paperProgram;
    FTuftSimProgram = tuftProgram;
    // A paper that wraps around has no edge for water to meet.
    SetBoundaryCondition(FPaperWrapAround ? TBoundaryCondition::bcNone : bc);
}

void TEngineSettings::SetHighPrecisionTexture(bool v)
{
    // Returning early spares the simulation textures a needless rebuild. On a real change the
    // format is set before the host is told to recreate them.
    if (v == FHighPrecisionTexture) return;
    FHighPrecisionTexture = v;
    FPaintMapTexFormat = v ? TPaintMapTexFormat::pfRGBAFloat32 : TPaintMapTexFormat::pfRGBAFloat16;
    FHost.RecreateSimTextures();
}

void TEngineSettings::SetPaintSystemPaused(bool v)
{
    if (v == FPaintSystemPaused) return;
    FPaintSystemPaused = v;
    FHost.SetFrameLoopPaused(v);
}

void TEngineSettings::SetUserOptionPowerSavingMode(bool v)
{
    FPowerSavingMode = v;
    FHost.SetIgnoreIdlePenPackets(v);
    FHost.Display(v ? "PowerSaving :ON" : "PowerSaving :OFF");
}

void TEngineSettings::SetDebugVisMode(int v)
{
    FDebugVisMode = v;
    FHost.SetPaperDisplayProgram(v != 0 ? "ShPaintVis_Debug" : "ShPaintVis");
    // Only debug view 1 selects streak item 0; every other view, including 0 (debugging off),
    // selects item 2.
    FModel.SetItemIndex(sComboBox_Streak_Mode, v == 1 ? 0 : 2);
    FHost.RefreshRendering();
}

std::string_view TEngineSettings::RendererRoot(std::string_view renderer) const
{
    return FUseFootprintBuffer && FollowsFootprintBuffer(renderer) ? "DCSimPaper" : "DCSimScene";
}

// Leaving the mode selects list item 0, not the item that was chosen before entering. The paper is
// wetted only on entering, and only with the auto-wet box checked.
void TEngineSettings::SetSuminagashiMode(bool s)
{
    FSuminagashiMode = s;
    // The cached-rendering list applies the render mode, as its change handler does.
    // The list's change applies the render mode; an unchanged list is applied here.
    if (!FModel.SetItemIndex(sComboBox_CachedRendering, s ? 3 : 0))
        SetRenderCacheMode(TRenderCacheMode(FModel.ItemIndex(sComboBox_CachedRendering)));
    if (s && FModel.Checked(sCheckBox_Suminagashi_AutoWetPaper)) FHost.WetWholePaper();
    FHost.MarkAllCachesDirtyByContent();
}

void TEngineSettings::SetDryingFlashOn(bool v)
{
    // The flag feeds UseCacheCompositeEx, so the composite program is chosen again, but only on a
    // real change.
    if (v == FDryingFlashOn) return;
    FDryingFlashOn = v;
    UpdateCacheCompositeShader();
}

void TEngineSettings::SetWetAreaVisOn(bool v)
{
    if (v == FWetAreaVisOn) return;
    FWetAreaVisOn = v;
    UpdateCacheCompositeShader();
}

bool TEngineSettings::NeedCacheCompositePostRender() const
{
    const bool grayMode = FModel.Checked(sscGPSwitch_BlackAndWhite);
    return FArtworkKeepsAlpha || grayMode;
}

bool TEngineSettings::UseCacheCompositeEx() const
{
    return FDryingFlashOn || FWetAreaVisOn || FEraserErasing || NeedCacheCompositePostRender();
}

bool TEngineSettings::GetApplyShiftedSettledPaintShader(bool isThumbnailGenerator) const
{
    return !isThumbnailGenerator && FRenderMode == TRenderCacheMode::rmCache;
}

std::string_view TEngineSettings::ActiveLayerCacheProgram(bool isThumbnailGenerator) const
{
    // The debug view outranks everything else. Without it, in rmCache a layer gets
    // ShPaintVisCache, while a thumbnail gets the program stored by UpdatePaintVisCacheShader.
    if (FDebugVisMode != 0) return "ShPaintVis_Debug";
    return GetApplyShiftedSettledPaintShader(isThumbnailGenerator) ? "ShPaintVisCache" : FCurrentPaintVisCacheShader;
}

void TEngineSettings::UpdatePaintVisCacheShader()
{
    FCurrentPaintVisCacheShader = PaintVisCacheProgram(FSystemMode, FRenderMode);
    // The composite program depends on the lite mode too, so both names are refreshed together.
    UpdateCacheCompositeShader();
}

void TEngineSettings::UpdateCacheCompositeShader() { UpdateCacheCompositeShader(LiteMode(), UseCacheCompositeEx()); }

void TEngineSettings::UpdateCacheCompositeShader(bool liteMode, bool ex)
{
    FCacheCompositeShader = CacheCompositeProgram(liteMode, ex, FSavingAppearance);
    FHost.SetCacheCompositeProgram(FCacheCompositeShader);
}

void TEngineSettings::ScreenCacheBeforeRenderToBitmap(bool freezeViewer, bool userUndoRedoRunning)
{
    // Calls may nest, and only the outermost pair touches the viewer: two Before calls freeze
    // once, and the second After melts. The outermost pair must pass the same flags, or a freeze
    // could go without its melt.
    if (FRenderToBitmapDepth == 0 && freezeViewer && !userUndoRedoRunning) FHost.FreezeViewer();
    ++FRenderToBitmapDepth;
}

void TEngineSettings::ScreenCacheAfterRenderToBitmap(bool freezeViewer, bool userUndoRedoRunning)
{
    if (FRenderToBitmapDepth == 0) return;  // unbalanced: nothing was frozen
    --FRenderToBitmapDepth;
    if (FRenderToBitmapDepth == 0 && freezeViewer && !userUndoRedoRunning) FHost.MeltViewer();
}

glm::vec4 GetDryMaskClearColor(float defaultApartValue) { return {defaultApartValue, 0.0f, 0.0f, 0.0f}; }

glm::vec4 GetPackedDryMaskClearColor(float defaultApartValue)
{
    // The value fills the first and third channels: 0.5 gives (0.5, 0, 0.5, 0).
    return {defaultApartValue, 0.0f, defaultApartValue, 0.0f};
}

float GetParticlePressure(float brushPressure, bool penInProximity) { return penInProximity ? brushPressure : 0.5f; }

void ApplySystemModeToSettings(TSettingsModel& m, TSystemMode mode)
{
    const bool lite = IsLiteMode(mode);
    m.SetChecked(sCheckBox_Color_Advection_Enabled, !lite);
    m.SetChecked(sCheckBox_WaterFlow_LBM_Enabled, !lite);
    // The mode list has no item for smFullExtra, so its selection is left as it was.
    if (mode != TSystemMode::smFullExtra) m.SetItemIndex(sComboBoxEx_System_Mode, int(mode));
}

TBrushColorMode BrushColorModeFor(TSystemMode mode, TBrushColorMode current)
{
    switch (mode) {
    case TSystemMode::smLite: return TBrushColorMode::cmMonoFromGradient;
    case TSystemMode::smLitePlus: return TBrushColorMode::mcMonoSeparate;
    case TSystemMode::smFull: return TBrushColorMode::mcGradient;
    // This mode imposes no colour mode, so the caller's current one is returned.
    case TSystemMode::smFullExtra: break;
    }
    return current;
}

TUserLevel UserLevelFromIndex(int index, bool devModeEnabled)
{
    // Clamping keeps the cast in range: index 3 becomes 2 without developer mode, and -1 becomes
    // 0.
    index = std::clamp(index, 0, devModeEnabled ? 3 : 2);
    return TUserLevel(index);
}

} // namespace quillora
