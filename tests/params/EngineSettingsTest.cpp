// The engine's switches: mode flags, program choice and the calls into the host.
#include "params/EngineSettings.h"
#include "params/SimulationSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillora {
namespace {

using enum TSettingId;
using enum TSystemMode;
using enum TRenderCacheMode;

// Writes every host call it gets as one line.
class TRecordingHost : public THeadlessEngineHost {
public:
    // Calls are kept in order with their arguments. Tests either compare the whole list, which
    // also proves that no other call was made, or count one exact line.
    std::vector<std::string> Calls;
    // The host declines the conversion unless a test sets this.
    bool AnswerYes = false;
    int Count(const std::string& call) const { return int(std::count(Calls.begin(), Calls.end(), call)); }

    bool ConfirmLiteToFullConversion() override { Calls.push_back("Confirm"); return AnswerYes; }
    void ConvertLiteToFull() override { Calls.push_back("Convert"); }
    // The mode is written as its enum number, so "SetSystemMode 0" is the switch to smLite.
    void SetSystemMode(TSystemMode m) override { Calls.push_back("SetSystemMode " + std::to_string(int(m))); }
    void LoadShadersForLiteMode() override { Calls.push_back("LoadLite"); }
    void SetCacheCompositeProgram(std::string_view p) override { Calls.push_back("Composite " + std::string(p)); }
    void SetPaperDisplayProgram(std::string_view p) override { Calls.push_back("PaperDisplay " + std::string(p)); }
    void RecreateSimTextures() override { Calls.push_back("Recreate"); }
    void FreezeViewer() override { Calls.push_back("Freeze"); }
    void MeltViewer() override { Calls.push_back("Melt"); }
    void WetWholePaper() override { Calls.push_back("WetWholePaper"); }
    void Display(std::string_view s) override { Calls.push_back("Display " + std::string(s)); }
};

struct TModeCase {
    const char* Name;
    TSystemMode Mode;
    bool Lite, LiteOnly, LitePlus, Full, TwoLayer;
    const char* CacheProgram;     // render mode rmCache
    const char* CompositeProgram;
    bool WaterFlowTicked;
};
std::ostream& operator<<(std::ostream& os, const TModeCase& c) { return os << c.Name; }
// Lite Plus counts as a lite mode but not as lite only, and it has two layers. Full Extra answers
// no to both the lite and the full query, yet uses the same programs and water-flow settings as
// Full.
const TModeCase ModeCases[] = {
    {"Lite", smLite, true, true, false, false, false, "ShPaintVisS", "ShCacheCompositeS", false},
    {"LitePlus", smLitePlus, true, false, true, false, true, "ShPaintVisS", "ShCacheCompositeS", false},
    {"Full", smFull, false, false, false, true, true, "ShPaintVisCacheSP", "ShCacheComposite", true},
    {"FullExtraCountsAsNeither", smFullExtra, false, false, false, false, true, "ShPaintVisCacheSP", "ShCacheComposite", true},
};
class SystemModeSwitch : public ::testing::TestWithParam<TModeCase> {};
TEST_P(SystemModeSwitch, SetsFlagsProgramsAndSettings)
{
    const TModeCase& c = GetParam();
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    // Start from the other side so every flag has to move.
    e.SetSystemMode(c.Lite ? smFull : smLite);
    e.SetSystemMode(c.Mode);
    EXPECT_EQ(e.LiteMode(), c.Lite);
    EXPECT_EQ(e.LiteModeOnly(), c.LiteOnly);
    EXPECT_EQ(e.LiteModePlus(), c.LitePlus);
    EXPECT_EQ(e.FullMode(), c.Full);
    // Paper tint follows the full-mode flag exactly, so Full Extra does not allow it either.
    EXPECT_EQ(e.AllowPaperTint(), c.Full);
    EXPECT_EQ(e.CacheCompositeSTwoLayer(), c.TwoLayer);
    EXPECT_EQ(e.CurrentPaintVisCacheShader(), c.CacheProgram);
    EXPECT_EQ(e.CacheCompositeShader(), c.CompositeProgram);
    EXPECT_EQ(m.Checked(sCheckBox_WaterFlow_LBM_Enabled), c.WaterFlowTicked);
    EXPECT_EQ(m.Checked(sCheckBox_Color_Advection_Enabled), c.WaterFlowTicked);
    // The switch also writes settings into the model. The host must still hear of the new mode
    // once only.
    EXPECT_EQ(host.Count("SetSystemMode " + std::to_string(int(c.Mode))), 1);
}
INSTANTIATE_TEST_SUITE_P(Modes, SystemModeSwitch, ::testing::ValuesIn(ModeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SystemMode, StartsFullAndLoadsTheLiteProgramsOnce)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    EXPECT_EQ(e.SystemMode(), smFull);
    EXPECT_FALSE(e.LiteShadersLoaded());
    // A lite mode is entered three times in this sequence, with Full in between, but the lite
    // programs are loaded only for the first.
    for (TSystemMode mode : {smLite, smFull, smLitePlus, smLite}) e.SetSystemMode(mode);
    EXPECT_EQ(host.Count("LoadLite"), 1);
    EXPECT_TRUE(e.LiteShadersLoaded());
}

TEST(SystemMode, ListShowsModeButNotFullExtra)
{
    TSettingsModel m;
    TEngineSettings e(m);
    e.SetSystemMode(smLitePlus);
    EXPECT_EQ(m.ItemIndex(sComboBoxEx_System_Mode), 1);
    // Full Extra has no entry in the list, so the list keeps showing index 1 from Lite Plus.
    e.SetSystemMode(smFullExtra);
    EXPECT_EQ(m.ItemIndex(sComboBoxEx_System_Mode), 1);
}

struct TConvertCase { const char* Name; bool HasContent, Loading, Yes; TSystemMode From, To; int Asks, Converts; };
std::ostream& operator<<(std::ostream& os, const TConvertCase& c) { return os << c.Name; }
// The question is asked only when a layer with content goes from a lite mode to Full and no
// artwork is being loaded. Answering no skips the conversion but not the switch. While loading,
// there is neither a question nor a conversion.
const TConvertCase ConvertCases[] = {
    {"EmptyLayerAsksNothing", false, false, true, smLitePlus, smFull, 0, 0},
    {"PaintedAsksOnceAndConverts", true, false, true, smLitePlus, smFull, 1, 1},
    {"NoKeepsArtworkButSwitches", true, false, false, smLitePlus, smFull, 1, 0},
    {"LoadingAsksNothing", true, true, true, smLite, smFull, 0, 0},
    {"SameModeAsksNothing", true, false, true, smFull, smFull, 0, 0},
    {"ToLiteAsksNothing", true, false, true, smFull, smLite, 0, 0},
};
class SystemModeConversion : public ::testing::TestWithParam<TConvertCase> {};
TEST_P(SystemModeConversion, AsksOnlyForLiteArtworkGoingFull)
{
    const TConvertCase& c = GetParam();
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    e.SetSystemMode(c.From);
    // Drops what the switch to the starting mode recorded, so the counts below belong to the
    // tested switch alone.
    host.Calls.clear();
    host.AnswerYes = c.Yes;
    e.SetActiveLayerHasContent(c.HasContent);
    e.SetArtworkLoading(c.Loading);
    e.SetSystemMode(c.To);
    EXPECT_EQ(host.Count("Confirm"), c.Asks);
    EXPECT_EQ(host.Count("Convert"), c.Converts);
    EXPECT_EQ(e.SystemMode(), c.To);
}
INSTANTIATE_TEST_SUITE_P(Cases, SystemModeConversion, ::testing::ValuesIn(ConvertCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRenderCase { const char* Name; TSystemMode System; TRenderCacheMode Render; const char* Program; bool Proxy, Cache; };
std::ostream& operator<<(std::ostream& os, const TRenderCase& c) { return os << c.Name; }
// Raw is the one mode that shows the proxy objects, and only Raw and None run without the screen
// cache. The oil display keeps whichever program the system mode uses, so the lite modes stay on
// ShPaintVisS.
const TRenderCase RenderCases[] = {
    {"FullCache", smFull, rmCache, "ShPaintVisCacheSP", false, true},
    {"FullRaw", smFull, rmRaw, "ShPaintVis", true, false},
    {"FullOilKeepsTheCacheProgram", smFull, rmOil, "ShPaintVisCacheSP", false, true},
    {"FullNagashi", smFull, rmNagashi, "ShSuminagashi", false, true},
    {"FullNone", smFull, rmNone, "ShPaintVis", false, false},
    {"LiteOilKeepsLiteProgram", smLite, rmOil, "ShPaintVisS", false, true},
    {"LitePlusOilKeepsLiteProgram", smLitePlus, rmOil, "ShPaintVisS", false, true},
};
class RenderMode : public ::testing::TestWithParam<TRenderCase> {};
TEST_P(RenderMode, ProgramProxyAndCache)
{
    const TRenderCase& c = GetParam();
    TSettingsModel m;
    TEngineSettings e(m);
    e.SetSystemMode(c.System);
    e.SetRenderCacheMode(c.Render);
    EXPECT_EQ(e.CurrentPaintVisCacheShader(), c.Program);
    EXPECT_EQ(e.ProxyCachedObjectsVisible(), c.Proxy);
    EXPECT_EQ(e.ScreenViewCacheEnabled(), c.Cache);
}
INSTANTIATE_TEST_SUITE_P(Modes, RenderMode, ::testing::ValuesIn(RenderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ActiveLayerProgram, DebugThenShiftedThenCurrent)
{
    TSettingsModel m;
    TEngineSettings e(m);
    // In the starting state the two answers differ: false gives the program without the SP ending,
    // true the one with it.
    EXPECT_EQ(e.ActiveLayerCacheProgram(false), "ShPaintVisCache");
    EXPECT_EQ(e.ActiveLayerCacheProgram(true), "ShPaintVisCacheSP");  // thumbnails draw the layer whole
    e.SetRenderCacheMode(rmOil);
    EXPECT_EQ(e.ActiveLayerCacheProgram(false), "ShPaintVisCacheSP");  // the oil display keeps the painting visible
    // The debug display is set while the oil display is still on, which shows that debug takes
    // precedence.
    e.SetDebugVisMode(2);
    EXPECT_EQ(e.ActiveLayerCacheProgram(false), "ShPaintVis_Debug");
}

TEST(CompositeProgram, ExtendedWhenAnOverlayOrPostRenderIsNeeded)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheComposite");
    e.SetDryingFlashOn(true);
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheCompositeEx");
    // The drying flash is still on here, so this shows that the export program wins over the
    // extended one.
    e.SetSavingAppearance(true);
    e.UpdateCacheCompositeShader();
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheCompositeExport");
    e.SetSavingAppearance(false);
    // With both conditions off, the plain program is back without an explicit update call.
    e.SetDryingFlashOn(false);
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheComposite");
    m.SetChecked(sscGPSwitch_BlackAndWhite, true);  // a gray mode needs the post-render
    e.UpdateCacheCompositeShader();
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheCompositeEx");
    // The number of calls so far is the baseline. The wet-area display is already off, so setting
    // it to off again must add none.
    const int before = host.Count("Composite ShCacheCompositeEx");
    e.SetWetAreaVisOn(false);  // unchanged: no rebuild
    EXPECT_EQ(host.Count("Composite ShCacheCompositeEx"), before);
}

TEST(HighPrecision, RecreatesOnlyOnChange)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    // High precision is the starting state, so this call changes nothing and the textures are
    // kept. Only the switch to 16-bit floats below recreates them.
    e.SetHighPrecisionTexture(true);
    EXPECT_EQ(host.Count("Recreate"), 0);
    EXPECT_EQ(e.PaintMapTexFormat(), TPaintMapTexFormat::pfRGBAFloat32);
    e.SetHighPrecisionTexture(false);
    EXPECT_EQ(host.Count("Recreate"), 1);
    EXPECT_EQ(e.PaintMapTexFormat(), TPaintMapTexFormat::pfRGBAFloat16);
}

TEST(RenderToBitmap, NestedSectionsFreezeOnceAndMeltOnce)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    // The sections are counted: the first Before freezes the viewer, the second only raises the
    // depth to 2, and the viewer melts when the matching After brings it back to 0.
    e.ScreenCacheBeforeRenderToBitmap(true);
    e.ScreenCacheBeforeRenderToBitmap(true);
    e.ScreenCacheAfterRenderToBitmap(true);
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Freeze"}));
    e.ScreenCacheAfterRenderToBitmap(true);
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Freeze", "Melt"}));
    e.ScreenCacheAfterRenderToBitmap(true);  // unbalanced: ignored
    // The extra After must not take the depth below zero, or the count would be wrong for the next
    // pair.
    EXPECT_EQ(e.RenderToBitmapDepth(), 0);
    EXPECT_EQ(host.Count("Melt"), 1);
}

struct TBoundaryCase { const char* Name; bool Wrap; TBoundaryCondition Asked, Result; TBoundaryPlanes Planes; };
std::ostream& operator<<(std::ostream& os, const TBoundaryCase& c) { return os << c.Name; }
// Each row gives the wrap setting, the condition asked for, the resulting condition and the four
// plane flags. On wrapping paper a block boundary turns into none, and no plane is switched on.
const TBoundaryCase BoundaryCases[] = {
    {"Block", false, TBoundaryCondition::bcBlock, TBoundaryCondition::bcBlock, {true, false, true, false}},
    {"InFlow", false, TBoundaryCondition::bcInFlow, TBoundaryCondition::bcInFlow, {true, true, false, false}},
    {"BlockOnWrappingPaperIsNone", true, TBoundaryCondition::bcBlock, TBoundaryCondition::bcNone, {false, false, false, false}},
};
class BoundaryCondition : public ::testing::TestWithParam<TBoundaryCase> {};
TEST_P(BoundaryCondition, ThroughSetSimShaders)
{
    const TBoundaryCase& c = GetParam();
    TSettingsModel m;
    TEngineSettings e(m);
    // The wrap setting has to be in place before SetSimShaders, which decides there whether the
    // asked condition holds.
    e.SetPaperWrapAround(c.Wrap);
    e.SetSimShaders("ShPaperSim", "ShTuftSim", c.Asked);
    EXPECT_EQ(e.BoundaryCondition(), c.Result);
    EXPECT_EQ(e.BoundaryPlanes(), c.Planes);
    EXPECT_EQ(e.PaperSimProgram(), "ShPaperSim");
}
INSTANTIATE_TEST_SUITE_P(Cases, BoundaryCondition, ::testing::ValuesIn(BoundaryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BoundaryCondition, NoneKeepsTheChildPlanes)
{
    TSettingsModel m;
    TEngineSettings e(m);
    e.SetBoundaryCondition(TBoundaryCondition::bcInFlow);
    e.SetBoundaryCondition(TBoundaryCondition::bcNone);
    // InFlow had set the first two flags. Going to None clears only the first, so the second stays
    // on, unlike the fresh start in the case above where all four are off.
    EXPECT_EQ(e.BoundaryPlanes(), (TBoundaryPlanes{false, true, false, false}));
}

TEST(DebugVis, SwitchesPaperProgramAndStreakList)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    e.SetDebugVisMode(1);
    // Debug display moves the streak list to entry 0, and leaving it selects entry 2. Code that
    // relies on the user's streak choice has to allow for this.
    EXPECT_EQ(m.ItemIndex(sComboBox_Streak_Mode), 0);
    EXPECT_EQ(host.Count("PaperDisplay ShPaintVis_Debug"), 1);
    e.SetDebugVisMode(0);
    EXPECT_EQ(m.ItemIndex(sComboBox_Streak_Mode), 2);
    EXPECT_EQ(host.Count("PaperDisplay ShPaintVis"), 1);
}

TEST(FloatingInk, SwitchesRenderModeAndWetsThePaperWhenAsked)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    e.SetSuminagashiMode(true);
    // Entry 3 of the cached-rendering list is the floating-ink display, so the list in the
    // settings window and the engine's render mode change together.
    EXPECT_EQ(m.ItemIndex(sComboBox_CachedRendering), 3);
    EXPECT_EQ(e.RenderCacheMode(), rmNagashi);
    EXPECT_EQ(host.Count("WetWholePaper"), 1);
    e.SetSuminagashiMode(false);
    EXPECT_EQ(e.RenderCacheMode(), rmCache);
    // With automatic wetting unticked, the second switch-on still changes the mode but leaves the
    // paper alone, so the count stays at 1.
    m.SetChecked(sCheckBox_Suminagashi_AutoWetPaper, false);
    e.SetSuminagashiMode(true);
    EXPECT_EQ(host.Count("WetWholePaper"), 1);
}

TEST(PowerSaving, LogsItsState)
{
    TSettingsModel m;
    TRecordingHost host;
    TEngineSettings e(m, host);
    e.SetUserOptionPowerSavingMode(true);
    e.SetUserOptionPowerSavingMode(false);
    // The whole list is compared, so the two log lines must be the only host calls.
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Display PowerSaving :ON", "Display PowerSaving :OFF"}));
}

TEST(FootprintBuffer, RootOfRenderers)
{
    TSettingsModel m;
    TEngineSettings e(m);
    EXPECT_EQ(e.RendererRoot("FBOLBMUpdate"), "DCSimScene");
    e.SetUseFootprintBuffer(true);
    // The footprint buffer moves this renderer from the scene to the paper root, while
    // FBOFootprintUpdate stays at the scene root.
    EXPECT_EQ(e.RendererRoot("FBOLBMUpdate"), "DCSimPaper");
    EXPECT_EQ(e.RendererRoot("FBOFootprintUpdate"), "DCSimScene");
}

// The lists and switches of the settings window drive the engine through the model.
TEST(ModelDrivesEngine, ListsReachTheSwitches)
{
    TSettingsModel m;
    TRecordingHost host;
    // From here on the test writes only to the model; the engine has to follow through its own
    // subscription.
    TEngineSettings e(m, host);
    m.SetItemIndex(sComboBox_CachedRendering, 2);
    EXPECT_EQ(e.RenderCacheMode(), rmOil);
    EXPECT_EQ(e.CurrentPaintVisCacheShader(), "ShPaintVisCacheSP");
    // Entry 0 is the lower precision. The engine starts with the higher one, so this is a real
    // change and recreates the textures once.
    m.SetItemIndex(sComboBox_Texture_Precision, 0);
    EXPECT_FALSE(e.HighPrecisionTexture());
    EXPECT_EQ(host.Count("Recreate"), 1);
    m.SetItemIndex(sComboBox_Debug_Paper_Vis, 1);
    EXPECT_EQ(e.DebugVisMode(), 1);
    // The debug list reaches the engine, which in turn writes the streak list into the same model,
    // so a write can come back while another is being handled.
    EXPECT_EQ(m.ItemIndex(sComboBox_Streak_Mode), 0);
    m.SetChecked(sscGPSwitch_BlackAndWhite, true);
    // The gray mode selects the extended program without a call to UpdateCacheCompositeShader.
    EXPECT_EQ(e.CacheCompositeShader(), "ShCacheCompositeEx");
    m.SetItemIndex(sComboBoxEx_System_Mode, 0);
    EXPECT_EQ(e.SystemMode(), smLite);
    EXPECT_EQ(host.Count("SetSystemMode 0"), 1) << "the mode's own write to the list does not switch again";
    EXPECT_FALSE(m.Checked(sCheckBox_WaterFlow_LBM_Enabled));
}

TEST(ModelDrivesEngine, OilPaintModeReachesTheRenderMode)
{
    TSettingsModel m;
    TEngineSettings e(m);
    // Only the model is passed in, so the engine learns of the oil mode through the list entry
    // that this function changes.
    SetOilPaintMode(m, true);
    EXPECT_EQ(e.RenderCacheMode(), rmOil);
    SetOilPaintMode(m, false);
    EXPECT_EQ(e.RenderCacheMode(), rmCache);
}

TEST(ModelDrivesEngine, NothingAfterTheEngineSettingsAreGone)
{
    TSettingsModel m;
    { TEngineSettings e(m); }
    // The inner braces have already destroyed the engine settings, so the model must no longer
    // hold a callback that leads into them.
    EXPECT_NO_THROW(m.SetItemIndex(sComboBox_CachedRendering, 2));
}

TEST(EngineQueries, ClearColoursAndParticlePressure)
{
    EXPECT_EQ(GetDryMaskClearColor(0.5f), glm::vec4(0.5f, 0, 0, 0));
    // The packed form repeats the dryness in the third channel; the plain form sets the first one
    // only.
    EXPECT_EQ(GetPackedDryMaskClearColor(0.5f), glm::vec4(0.5f, 0, 0.5f, 0));
    EXPECT_EQ(GetParticlePressure(0.8f, true), 0.8f);
    // With the flag off the given pressure is ignored and 0.5 is used.
    EXPECT_EQ(GetParticlePressure(0.8f, false), 0.5f);
}

TEST(UserLevels, QueriesAndBetaLevels)
{
    using enum TUserLevel;
    // The queries build on each other: Advanced passes the "advanced and up" check but not the
    // nerd one, which Precise passes.
    EXPECT_TRUE(UserLevelNormal(ulNormal));
    EXPECT_FALSE(UserLevelAdvUp(ulNormal));
    EXPECT_TRUE(UserLevelAdvUp(ulAdvanced));
    EXPECT_FALSE(UserLevelNerd(ulAdvanced));
    EXPECT_TRUE(UserLevelNerd(ulPrecise));
    EXPECT_TRUE(UserLevelDev(ulDeveloper));
    EXPECT_EQ(MaxBetaLevel(ulNormal), 1);
    EXPECT_EQ(MaxBetaLevel(ulPrecise), 2);
    EXPECT_EQ(MaxBetaLevel(ulDeveloper), 3);
    // Index 3 means Developer only when the flag allows it and is otherwise lowered to Precise. A
    // list without a selection, index -1, gives Normal.
    EXPECT_EQ(UserLevelFromIndex(3, false), ulPrecise);
    EXPECT_EQ(UserLevelFromIndex(3, true), ulDeveloper);
    EXPECT_EQ(UserLevelFromIndex(-1, false), ulNormal);
}

TEST(BrushColorMode, PerSystemMode)
{
    using enum TBrushColorMode;
    // A gradient brush is not kept in the lite modes: Lite turns it into a single colour taken
    // from the gradient, Lite Plus into the separate single colour. Full turns Lite's form back
    // into a gradient, so a round trip through Lite keeps the choice.
    EXPECT_EQ(BrushColorModeFor(smLite, mcGradient), cmMonoFromGradient);
    EXPECT_EQ(BrushColorModeFor(smLitePlus, mcGradient), mcMonoSeparate);
    EXPECT_EQ(BrushColorModeFor(smFull, cmMonoFromGradient), mcGradient);
    EXPECT_EQ(BrushColorModeFor(smFullExtra, mcMonoSeparate), mcMonoSeparate);
}

} // namespace
} // namespace quillora
