/*
 * Builds the paper settings panel from a table of sections and keeps four things in step: the
 * settings, the stored presets, the paper's textures and the values the artwork itself carries.
 * The constructor makes the widgets and listens to the settings; Init, called afterwards, reads
 * the presets, selects one and lets the streak factors work. A change to a control arrives as a
 * settings notice, which updates the paper's copies and tells the host to draw again. FLOD chooses
 * which texture level is loaded, and FFillingPresets marks changes the panel makes to its own
 * preset box. The destructor stores the current preset and removes the listeners.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "foundation/ui/UIHelpers.h"
#include "panels/papermat/FrPaperMat.h"

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/PaintSimDimensions.h"
#include "files/ui/FrameImageLoader.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/TagRule.h"
#include "params/PaperMaterial.h"
#include "params/PresetManagers.h"
#include "params/ProfileSet.h"
#include "params/SettingsTable.h"
#include "panels/BrushPanelKit.h"
#include "panels/PanelPlace.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/WidgetBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

namespace quillora {

namespace {

using enum TSettingId;
namespace fs = std::filesystem;

// One control of a section: its tab ("" for the section itself), kind, row and caption.
struct TPaperControl {
    const char* Tab;
    TKitControl Kind;
    // Used as the widget's object name and as its key in FControlBoxes, where the streak and
    // visibility rules look it up. It has to be unique over all sections, since a second entry of
    // the same name would replace the first one's box. Captions may repeat, as "Delta" does.
    const char* Name;
    const char* Caption;
};

// The order of Controls is also the order on screen: BuildControls adds a tab when an entry first
// mentions it, so moving an entry can move a whole tab.
struct TPaperSection {
    const char* Name;
    const char* Caption;
    const char* PageControl;  // "" when the section has no tabs
    std::vector<TPaperControl> Controls;
};

constexpr TKitControl Sl = TKitControl::kcSlider, Im = TKitControl::kcImageSlider, Bs = TKitControl::kcBarSpin,
                      Ck = TKitControl::kcCheck, Sw = TKitControl::kcSwitch, Cb = TKitControl::kcCombo;

// The user level from which a section or tab shows (0: always).
int SectionLevel(std::string_view name)
{
    // Section names and tab names go through the same lookup. A tab is matched by its table name
    // alone, without its section, so a tab called "Details" gets level 3 wherever it stands.
    if (name == "scExPanel_Paper_Texture_Adv") return 1;
    for (std::string_view n : {"scExPanel_Boundary", "scExPanel_Edge", "scExPanel_Rendering", "scExPanel_WaterFlow",
                               "scExPanel_Wet_Enhancement", "Details", "Mark Tex", "HiLt"})
        if (name == n) return 3;
    return 0;
}

const std::vector<TPaperSection>& Sections()
{
    // Built at the first call and shared from then on. The entries hold plain pointers to string
    // literals, which live as long as the program, so nothing here needs copying or freeing.
    static const std::vector<TPaperSection> s{
        {"scExPanel_Controls", "Controls", "", {
            {"", Im, "FrameImageSlider_Paper_Texture", "Paper Texture"},
            {"", Im, "FrameImageSlider_Granulation", "Granulation"},
            {"", Im, "FrameImageSlider_GranulationBias", "Granulation Bias"},
            {"", Im, "FrameImageSlider_Boundary_Roughness", "Roughness"},
            {"", Im, "FrameImageSlider_Absorbance", "Absorbency"},
            {"", Im, "FrameImageSlider_Boundary_Darkening", "Boundary Darkening"},
            {"", Im, "FrameImageSlider_Pigment_Hindrance", "Pigment Hindrance"},
            {"", Im, "FrameImageSlider_Viscosity", "Viscosity"},
            {"", Im, "FrameImageSlider_Color_Deposit_On_Saturated_Paper", "Deposition on Saturated Paper"},
            {"", Sw, "Switch_GranulationPerLayer", "Per-layer granulation"},
            {"", Sw, "Switch_DrySampleRemap", "Reduces dry touch amount"},
            {"", Sw, "Switch_BoundaryPigment", "Easy pigment getting to stroke boundary"},
        }},
        {"scExPanel_Tint", "Tint", "", {}},
        {"scExPanel_Paper_Texture_Adv", "Texture (Advanced)", "PageControl_Paper_Texture", {
            {"Texture Map", Sl, "FrameSlider_PaperTexShiftX", "Shift X"},
            {"Texture Map", Sl, "FrameSlider_PaperTexShiftY", "Shift Y"},
            {"Texture Map", Sw, "scSwitch_PaperTextue_FlipXY", "Flip X/Y"},
            {"Texture Map", Sl, "FrameSlider_Paper_Texture_Scale", "Tiling"},
            {"Details", Sl, "FrameSlider_DisorderMap_Scale", "Alum Scale"},
            {"Details", Sl, "FrameSlider_PinningTextureScale", "Toe Scale"},
            {"Details", Ck, "CheckBox_PinningMap_Debug", "Debug"},
            {"Mark Tex", Sl, "FrameSlider_MarkTex_Blank_Mod", "Blank Mod"},
            {"Mark Tex", Sl, "FrameSlider_MarkTex_Pale_Mod", "Pale Mod"},
            {"HiLt", Sl, "FrameSlider_HighLight_Alpha", "Alpha"},
            {"HiLt", Sl, "FrameSlider_Hightlight_Threshold", "Threshold"},
        }},
        {"scExPanel_Boundary", "Boundary", "PageControl_Rendering_Boundary", {
            {"Dry", Sl, "FrameSlider_Graininess", "Grainiess"},
            {"Dry", Sl, "FrameSlider_Imprint_Fill", "Fill"},
            {"Dry", Sl, "FrameSlider_Softness", "Softness"},
            {"Wet", Ck, "CheckBox_boundaryTrimming", "Trimming"},
            {"Wet", Sl, "FrameSlider_Boundary_Softness", "Softness"},
            {"Wet", Sl, "FrameSlider_Boundary_Threshold", "Threshold"},
            {"Wet", Ck, "CheckBox_Fibrous_Edge", "Min Cut"},
            {"Wet", Sl, "FrameSlider_Fibrous_Min_Cut", "Min Cut"},
            {"Rgh", Ck, "CheckBox_Edge_Rougher", "Rougher"},
            {"Rgh", Sl, "FrameSlider_Rougher_Bias", "Bias"},
            {"Rgh", Sl, "FrameSlider_Rougher_Degree", "Degree"},
            {"Rgh", Sl, "FrameSlider_Rougher_Scale", "Scale"},
            {"Drk", Ck, "CheckBox_BoundaryDarkening", "Darkening"},
            {"Drk", Sl, "FrameSlider_BoundaryDarkening", "Darkening"},
            {"Drk", Sl, "FrameSlider_BoundaryDarkeningWidth", "Width"},
            {"Drk", Sl, "FrameSlider_Darken_Thres", "Threshold"},
            {"Drk", Ck, "CheckBox_Darken_Gradual", "Gradual"},
            {"Drk", Bs, "FrBarSpinEdit_EdgeDarken_Thres0", "Dry remap thres"},
            {"Drk", Bs, "FrBarSpinEdit_EdgeDarken_Thres1", "Dry remap thres"},
            {"Drk", Sl, "FrameSlider1", "Dry Thres"},
        }},
        {"scExPanel_Edge", "Edge (Advanced 2)", "PageControl_Edge_Adv", {
            {"Gen", Ck, "CheckBox_GSampleDelta_Diagonal", "Diagonal"},
            {"Gen", Sl, "FrameSlider_SDF_Gen_sample_delta", "Delta"},
            {"Gen", Sl, "FrameSlider_FeiBai_Dry_Thres", "Dry Thres"},
            {"Gen", Ck, "CheckBox_SDF_Soak_New", "New SDF.x"},
            {"Sampl", Sl, "FrameSlider_SDF_Usage_sample_delta", "Delta"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry0", "Delta 0"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry1", "Delta 1"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry2", "Delta 2"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry3", "Delta 3"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry0x", "Weight 0"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry1x", "Weight 1"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry2x", "Weight 2"},
            {"Dry Sampl", Sl, "FrameSlider_SDF_Sample_Delta_Dry3x", "Weight 3"},
            {"Dry Sampl", Ck, "CheckBox_SDF_Dry_Sample_Vary", "Vary"},
            {"Dry Sampl", Sl, "FrameSlider_Dry_Thin_Focus", "Center Focus"},
            {"Dry Sampl", Ck, "CheckBox_FB_SDF_Sample_Delta", "Enabled"},
            {"Dry Sampl Remap", Bs, "FrBarSpinEdit_DrySampleRemap0", "Remap from"},
            {"Dry Sampl Remap", Bs, "FrBarSpinEdit_DrySampleRemap1", "Remap to"},
            {"Dry Sampl Remap", Ck, "CheckBox_DrySampleRemap", "Remap"},
        }},
        {"scExPanel_Rendering", "Rendering", "PageControl9", {
            {"Wet-Dry", Sl, "FrameSlider_FeiBai_Mask_Thres", "Mask Thres"},
            {"Wet-Dry", Sl, "FrameSlider_FeiBai_Wet_Mod_Dry", "Wet Mod Dry"},
            {"Wet-Dry", Sl, "FrameSlider_FeiBai_Wet_Dry_Transit", "W-D Transit"},
            {"Debug", Ck, "CheckBox_Hide_Dry_Layer", "Hide Dry"},
            {"Debug", Ck, "CheckBox_Hide_Wet_Layer", "Hide Wet"},
            {"Debug", Ck, "CheckBox_Trim_Wet", "Trim Weak Wet"},
        }},
        {"scExPanel_WaterFlow", "Water Flow", "PageControl_WaterFlow", {
            {"Pin", Sl, "FrameSlider_Pinning_Base", "Base"},
            {"Pin", Sl, "FrameSlider_Pinning_Disorder", "Disorder"},
            {"Hndrn", Sl, "FrameSlider_Hindrance_Base", "Base"},
            {"Hndrn", Sl, "FrameSlider_Hindrance_Disorder", "Disorder"},
            {"Hndrn", Sl, "FrameSlider_Hindrance_Upper_Limit", "Upper Limit"},
            {"Hndrn", Sl, "FrameSlider_Hindrance_Pigment", "Pigment"},
            {"Moist", Sl, "FrameSlider_Surf_Capacity", "Surf. Capacity"},
            {"Moist", Sl, "FrameSlider_evapor_Surf", "Surf. Evapor."},
            {"Moist", Sl, "FrameSlider_EvaporBoundary", "Bound. Evapor."},
            {"Adv", Sl, "FrameSlider_AdvectMod", "Adv. Mod."},
            {"Adv", Sl, "FrameSlider_Omega", "Equalizing"},
            {"Adv", Ck, "CheckBox_Paper_Wrap_Around", "Wrap around"},
            {"Mask rho", Ck, "CheckBox_MaskmrhoRemap", "Remap"},
            {"Mask rho", Bs, "FrBarSpinEdit_Mask_MaxRho_Remap0", "Max rho 0"},
            {"Mask rho", Bs, "FrBarSpinEdit_Mask_MaxRho_Remap1", "Max rho 1"},
        }},
        {"scExPanel_Wet_Enhancement", "Wet Enhancement", "PageControl_Rendering_Enhancement", {
            {"Feathering", Ck, "CheckBox_Streak_Enhancement", "Perturb"},
            {"Feathering", Cb, "ComboBox_Streak_Mode", "Streak Mode"},
            {"Feathering", Ck, "CheckBox_StreakNew", "Details"},
            {"Feathering", Bs, "BarSpinEdit_Streak_NormalizedDeg", "Normalized degree"},
            {"Feathering", Bs, "BarSpinEdit_Streak_ScaleNew", "Normalized scale"},
            {"Feathering", Sl, "FrameSlider_Streak_Perturb_Factor", "Perturb"},
            {"Feathering", Sl, "FrameSlider_Streak_Perturb_Factor2", "Perturb"},
            {"Feathering", Cb, "ComboBox_StreakHQ", "Streak Mode"},
            {"Feathering", Sl, "FrameSlider_Enhancement_Streak_Scale", "Scale"},
            {"Dithering", Sl, "FrameSlider_Flow_Dither_Factor", "Dither"},
            {"Dithering", Ck, "CheckBox_AdvectWithNoise", "Dithering"},
            {"Dithering", Sl, "FrameSlider_Flow_Dither_Factor2", "Dither"},
            {"Extra", Sl, "FrameSlider_Render_Enhance_Master", "Manual"},
            {"Extra", Sl, "FrameSlider_Render_Enhance_Master2", "Manual"},
            {"Extra", Sw, "scSwitch_ManualToggle", "Manual"},
            {"Extra", Sw, "scGPSwitch_Streaks_animated", "Animated"},
            {"Extra", Ck, "CheckBox_Render_Enhance_Auto_Feather", "Ani. Feather"},
            {"Extra", Ck, "CheckBox_Render_Enhance_Auto_Dither", "Dither"},
            {"Extra", Ck, "CheckBox_Enhancement_ScaleAdjusted", "Scale Adj"},
            {"Extra", Ck, "CheckBox_Enhancement_ScaleAdjusted_Enabled", "Enabled"},
            {"Extra", Ck, "CheckBox_Streak_TC_Center", "CenterTC"},
            {"BackTrace", Ck, "CheckBox_Render_Enhance_Backtrace", "BT"},
            {"BackTrace", Sl, "FrameSlider_BacktraceDryThres", "Thres"},
        }},
    };
    return s;
}

// The texture controls "Default" returns to their defaults.
constexpr TSettingId TextureDefaults[] = {sFrameSlider_Paper_Texture_Scale, sFrameSlider_DisorderMap_Scale,
                                          sFrameSlider_PinningTextureScale, sFrameImageSlider_GranulationBias,
                                          sFrameSlider_Hightlight_Threshold, sFrameSlider_HighLight_Alpha,
                                          sFrameSlider_PaperTexShiftX,  sFrameSlider_PaperTexShiftY};

// Swaps the red and blue bytes and drops the top one, because the palette keeps red in the high
// byte and TColor keeps it in the low one: 0x112233 becomes 0x332211.
TColor ToTColor(TColor32 rgb) { return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)); }

// The named value of a profile that keeps its tint cell.
constexpr const char* TintCellKey = "mbColorPalette_Paper_Tint_SelectedCell";

// The panel's "Texture Map" tab takes dropped pictures.
class TDropTab : public QWidget {
public:
    std::function<void(const std::string&)> OnDrop;
protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        const auto urls = e->mimeData()->urls();
        // The drag is accepted for any list of addresses, so the real check is made here. Of
        // several dropped files the first is taken; if it is not a local file, or no handler is
        // set, nothing is loaded.
        if (!urls.isEmpty() && urls.first().isLocalFile() && OnDrop) OnDrop(urls.first().toLocalFile().toStdString());
        e->acceptProposedAction();
    }
};

} // namespace

TFrPaperMat::TFrPaperMat(TPaintingSession& session, TPaperMatPanelHost& host, std::string paperRoot,
                         std::string presetsFile, QWidget* parent)
    : QWidget(parent), FSession(session), FHost(host), FPaperRoot(std::move(paperRoot)), FPresetsFile(std::move(presetsFile))
{
    setObjectName("FrPaperMat");
    FRules = std::make_unique<TPaperMaterialRules>(session.Settings());
    // The widgets have to exist before the calls further down: ApplyVisibilityRules and
    // UpdateStreakControls look them up in FSections and FControlBoxes.
    BuildControls();
    FBinder = std::make_unique<TWidgetBinder>(session.Settings(), *this, "FrPaperMat");
    // Every change of the panel's rows shows at once (the views re-render once a frame).
    session.OnArtworkPaperApplied = [this] { ApplyArtworkInfo(); };
    FRowsToken = session.Settings().Subscribe([this](TSettingId id, double value) {
        const TSettingInfo& row = SettingsTable[std::size_t(id)];
        // Notices come for settings of other panels too; without this test each of those would
        // also make the paper be drawn again.
        if (row.Form != "FrPaperMat") return;
        // The paper keeps its own copy of this value beside the setting, so a change has to reach
        // both. It is also recorded as command 'd', which carries the new value.
        if (id == sFrameImageSlider_Color_Deposit_On_Saturated_Paper) {
            FSession.Paper().SetColorSeepDegreeUserInput(float(value));
            FHost.RecordCommand('d', 1.0f, float(value));
        }
        if (id == sFrameImageSlider_Boundary_Roughness) FSession.Paper().ArtworkInfo.EdgeRoughness = float(value);
        if (id == sFrameImageSlider_Boundary_Darkening) FSession.Paper().ArtworkInfo.EdgeDarkening = float(value);
        // A preset or a painting may bring a finer tiling than the level offers; once every
        // reader has this value, it comes down to the slider's end.
        if (id == sFrameSlider_Paper_Texture_Scale && value > FTilingMax)
            QTimer::singleShot(0, this, [this] { KeepTilingInRange(); });
        // The streak factors follow their rows; "Manual" sets both master sliders.
        if (id == sscSwitch_ManualToggle) {
            // Both masters are streak factor rows themselves, so when their change is reported
            // this listener runs for them as well and brings the factors up to date.
            FSession.Settings().SetValue(sFrameSlider_Render_Enhance_Master, value != 0.0 ? 1.0 : 0.0);
            FSession.Settings().SetValue(sFrameSlider_Render_Enhance_Master2, value != 0.0 ? 1.0 : 0.0);
        }
        // The listener is in place before the timer is made, so a change reported in between must
        // not reach for it. Nothing is lost by that: the constructor reads the switch again once
        // the timer exists.
        if (id == sscGPSwitch_Streaks_animated && FStreakTimer) {
            if (value != 0.0) FStreakTimer->start();
            else FStreakTimer->stop();
        }
        if (IsStreakFactorRow(id)) UpdateStreakFactors();
        if (id == sFrameImageSlider_Granulation)
            if (QWidget* bias = FBinder ? FBinder->WidgetOf(sFrameImageSlider_GranulationBias) : nullptr)
                bias->setEnabled(value > 0.0);
        FHost.PaperLookChanged();
    });
    // The two switches that show or hide controls and the settings window's level of detail of
    // the paper texture are not pushed rows: heard among all settings.
    FRulesToken = session.Settings().Subscribe(
        [this](TSettingId id, double value) {
            if (id == sCheckBox_SDF_Dry_Sample_Vary || id == sCheckBox_boundaryTrimming) ApplyVisibilityRules();
            // A level whose picture is refused leaves the paper and, once this change has been
            // heard, the spin edit at the level in force.
            if (id == sSpinEdit_LOD && int(value) != FLOD) {
                // ReloadPaperTexture changes FLOD only when the new level was loaded, so comparing
                // the two afterwards tells whether it was refused. Setting the spin edit back then
                // reports FLOD itself, which the condition above passes over, so no second load
                // follows.
                ReloadPaperTexture(int(value));
                if (FLOD != int(value))
                    QTimer::singleShot(0, this, [this] { FSession.Settings().SetValue(sSpinEdit_LOD, FLOD); });
            }
        },
        true);
    ApplyVisibilityRules();
    // The streak animation: every 50 ms the old format's master follows a sine of a count that
    // runs for the whole program.
    FStreakTimer = new QTimer(this);
    FStreakTimer->setObjectName("TimerStreakAnimation");
    FStreakTimer->setInterval(50);
    connect(FStreakTimer, &QTimer::timeout, this, [this] { StreakAnimationTick(); });
    if (session.Settings().Checked(sscGPSwitch_Streaks_animated)) FStreakTimer->start();
    // An artwork of the other streak format, or a paper of another width, changes the factors.
    session.SetStreakFormatObserver([this] { UpdateStreakFactors(); });
    // Puts the old format's sliders in force for the time being. UpdateStreakFactors does nothing
    // before Init has finished, and its first run there sets the sliders to the session's real
    // format.
    UpdateStreakControls(false);
}

int TFrPaperMat::StreakAnimationCount = 0;

bool TFrPaperMat::IsStreakFactorRow(TSettingId id)
{
    switch (id) {
    case sCheckBox_Streak_Enhancement: case sCheckBox_AdvectWithNoise:
    case sFrameSlider_Flow_Dither_Factor: case sFrameSlider_Flow_Dither_Factor2:
    case sFrameSlider_Render_Enhance_Master: case sFrameSlider_Render_Enhance_Master2:
    case sCheckBox_Enhancement_ScaleAdjusted: case sCheckBox_Enhancement_ScaleAdjusted_Enabled:
        return true;
    default: return false;  // the perturb sliders enter the factors at the next update
    }
}

void TFrPaperMat::StreakAnimationTick()
{
    // The absolute sine repeats every pi, which at count / 2.5 is about 7.9 ticks; with 50 ms a
    // tick, one sweep up and down takes roughly 0.4 seconds. The tick itself only writes a master
    // slider's setting. The factors follow through the settings listener, since both masters count
    // as streak factor rows.
    ++StreakAnimationCount;
    // The old format's master sweeps 1..3 of its 0..3; the new format's master, the one in force
    // there, sweeps the same share of its own range (else the animation would show nothing on a
    // new painting).
    const double sweep = std::abs(std::sin(double(StreakAnimationCount) / 2.5)) * 2.0 + 1.0;
    if (FSession.StreakNewFormat()) {
        const TSettingInfo& row = SettingInfo(sFrameSlider_Render_Enhance_Master2);
        // Dividing by 3 turns the sweep into a share of the row's range, from one third up to the
        // whole. For a row from 0 to 1, a sweep of 1.5 sets 0.5.
        FSession.Settings().SetValue(sFrameSlider_Render_Enhance_Master2, row.Min + (row.Max - row.Min) * sweep / 3.0);
    } else {
        FSession.Settings().SetValue(sFrameSlider_Render_Enhance_Master, sweep);
    }
}

void TFrPaperMat::UpdateStreakControls(bool newFormat)
{
    // Each format has its set of three sliders; the other set is greyed.
    const std::pair<const char*, const char*> twins[] = {
        {"FrameSlider_Streak_Perturb_Factor2", "FrameSlider_Streak_Perturb_Factor"},
        {"FrameSlider_Flow_Dither_Factor2", "FrameSlider_Flow_Dither_Factor"},
        {"FrameSlider_Render_Enhance_Master2", "FrameSlider_Render_Enhance_Master"}};
    // A name that has no box is passed over, so the table of sections can lose one of these
    // sliders without breaking the loop.
    for (const auto& [fresh, old] : twins) {
        if (auto it = FControlBoxes.find(fresh); it != FControlBoxes.end()) it->second->setEnabled(newFormat);
        if (auto it = FControlBoxes.find(old); it != FControlBoxes.end()) it->second->setEnabled(!newFormat);
    }
    // The caption carries the paper's current size factor, so it goes stale when the paper changes
    // width. That is one reason the session's streak observer leads back here.
    if (auto* box = qobject_cast<QCheckBox*>(FBinder ? FBinder->WidgetOf(sCheckBox_Enhancement_ScaleAdjusted) : nullptr))
        box->setText(QString::asprintf("Scale Adj (%.2f)", double(FSession.Paper().SizeFactorForDither())));
}

void TFrPaperMat::UpdateStreakFactors()
{
    // SetEnhancementScaleAdjusted below writes a setting that is itself a streak factor row, and
    // the listener answers such a change by calling this method. FUpdatingStreaks stops that
    // circle. Before Init has finished the call does nothing, so a preset being loaded does not
    // work out the factors once for every value it brings.
    if (!FInitialized || FUpdatingStreaks) return;
    FUpdatingStreaks = true;
    const bool newFormat = FSession.StreakNewFormat();
    UpdateStreakControls(newFormat);
    FSession.UpdateStreakFactors();
    SetEnhancementScaleAdjusted(newFormat);
    FHost.PaperLookChanged();
    FUpdatingStreaks = false;
}

void TFrPaperMat::SetEnhancementScaleAdjusted(bool on)
{
    // These three settings are tied to the streak format and are written again at every streak
    // update. With the new format the two boxes are on and the scale is 0.01, otherwise they are
    // off and it is 0.2. A value the painter gives one of them lasts until the next update.
    FEnhancementScaleAdjusted = on;
    TSettingsModel& m = FSession.Settings();
    m.SetChecked(sCheckBox_Enhancement_ScaleAdjusted, on);
    m.SetChecked(sCheckBox_Streak_TC_Center, on);
    m.SetValue(sFrameSlider_Enhancement_Streak_Scale, on ? 0.01 : 0.2);
}

void TFrPaperMat::ApplyVisibilityRules()
{
    const TSettingsModel& m = FSession.Settings();
    const bool vary = m.Checked(sCheckBox_SDF_Dry_Sample_Vary);
    // Sample 0 is missing from this list on purpose of the rule: its delta and weight stay on
    // screen, while samples 1 to 3 show only when the samples may vary.
    for (const char* name : {"FrameSlider_SDF_Sample_Delta_Dry1", "FrameSlider_SDF_Sample_Delta_Dry2", "FrameSlider_SDF_Sample_Delta_Dry3",
                             "FrameSlider_SDF_Sample_Delta_Dry1x", "FrameSlider_SDF_Sample_Delta_Dry2x",
                             "FrameSlider_SDF_Sample_Delta_Dry3x"})
        if (auto it = FControlBoxes.find(name); it != FControlBoxes.end()) it->second->setVisible(vary);
    if (auto* tabs = FSections->findChild<QTabWidget*>(QStringLiteral("PageControl_Rendering_Boundary"))) {
        const bool trimming = m.Checked(sCheckBox_boundaryTrimming);
        // The tabs are found by their translated captions, so this has to compare with Tr of the
        // same names BuildControls used. Renaming "Rgh" or "Drk" in the table without changing it
        // here would leave the tab always showing.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == Tr("Rgh") || tabs->tabText(i) == Tr("Drk")) tabs->setTabVisible(i, trimming);
    }
}

TFrPaperMat::~TFrPaperMat()
{
    // The current preset keeps the values it was left with.
    if (CurrentPreset() >= 0) {
        // Storing comes before saving, because SavePresets writes what the profile set holds and
        // not what the controls show. With no preset current there is nothing to keep.
        StoreCurrentPreset();
        SavePresets();
    }
    // All four callbacks captured this panel, and the session they are registered with can go on
    // living. Left in place, the next change of a setting or artwork would call into a destroyed
    // object.
    FSession.Settings().Unsubscribe(FRowsToken);
    FSession.Settings().Unsubscribe(FRulesToken);
    FSession.OnArtworkPaperApplied = nullptr;
    FSession.SetStreakFormatObserver(nullptr);
}

void TFrPaperMat::BuildControls()
{
    // The method goes through Sections() once, making one roll-up panel for a section, its tabs as
    // they are first mentioned, and a control for each entry. Whatever needs a control later finds
    // it by name, through FControlBoxes, findChild or the binder.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    // The preset row.
    auto* presetRow = new QHBoxLayout;
    auto* presetLabel = new QLabel(Tr("Paper"), this);
    FPresetBox = new QComboBox(this);
    FPresetBox->setObjectName("ComboBox_Paper_Profile");
    FPresetBox->setAccessibleName(Tr("Paper"));
    presetLabel->setBuddy(FPresetBox);
    auto* add = new QToolButton(this);
    add->setObjectName("Button_Paper_Profile_Add");
    add->setText("+");
    add->setToolTip(Tr("Add a paper preset of the current values"));
    add->setAccessibleName(Tr("Add paper preset"));
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(FPresetBox, 1);
    presetRow->addWidget(add);
    outer->addLayout(presetRow);
    // The box also signals when the panel itself changes it. FFillingPresets filters those cases,
    // an index of -1 comes from an emptied box, and the current preset needs no new selection.
    connect(FPresetBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFillingPresets && index >= 0 && index != CurrentPreset()) SelectPreset(index);
    });
    connect(add, &QToolButton::clicked, this, [this] {
        QInputDialog dialog(this);
        dialog.setWindowTitle(Tr("Paper Material"));
        dialog.setLabelText(Tr("Preset name"));
        // A cancelled dialog and a name of nothing but blanks both end as an empty string, and
        // neither adds a preset.
        const QString name = TModalAnswerer::Exec(dialog, Tr("Preset name")) == QDialog::Accepted
                                 ? dialog.textValue().trimmed()
                                 : QString();
        if (!name.isEmpty()) AddPreset(name.toStdString());
    });

    FScroll = new QScrollArea(this);
    FScroll->setObjectName("ScrollBox_PaperMat");
    FScroll->setWidgetResizable(true);
    FSections = new QWidget(FScroll);
    auto* layout = new QVBoxLayout(FSections);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const TPaperSection& section : Sections()) {
        auto* panel = new TRollUpPanel(FSections, section.Name, Tr(section.Caption));
        panel->setAccessibleName(Tr(section.Caption));
        layout->addWidget(panel);
        // Rolled up or out as the painter left it.
        if (const auto id = FindSetting("FrPaperMat", section.Name)) KeepRollUpState(*panel, FSession.Settings(), *id);
        // The tag is what ApplyTagRule goes by when SetUserLevel is called. Sections of level 0
        // carry none.
        if (const int tag = SectionLevel(section.Name); tag > 0) panel->setProperty(TagProperty, tag);
        QWidget* body = panel->Content();
        QTabWidget* tabs = nullptr;
        std::map<std::string, QWidget*> pages;
        if (*section.PageControl) {
            tabs = new QTabWidget(body);
            tabs->setObjectName(section.PageControl);
            panel->ContentLayout()->addWidget(tabs);
        }
        auto pageOf = [&](const char* tab) -> QWidget* {
            if (!tabs) return body;
            auto it = pages.find(tab);
            if (it != pages.end()) return it->second;
            // The page is made without a parent because addTab hands it to the tab widget, which
            // then owns it. It gets its layout here as well; the code below relies on that when it
            // casts the page's layout to QVBoxLayout.
            QWidget* page = std::string(tab) == "Texture Map" ? new TDropTab : new QWidget;
            page->setObjectName(QString("TabSheet_") + tab);
            if (const int tag = SectionLevel(tab); tag > 0) page->setProperty(TagProperty, tag);
            new QVBoxLayout(page);
            tabs->addTab(page, Tr(tab));
            pages.emplace(tab, page);
            return page;
        };
        if (std::string(section.Name) == "scExPanel_Paper_Texture_Adv") {
            // The two pictures and "Default" lead the "Texture Map" tab.
            QWidget* page = pageOf("Texture Map");
            // The cast holds because pageOf makes a TDropTab for exactly this tab name. If the tab
            // is renamed in one place, the name has to change in the other too.
            auto* drop = static_cast<TDropTab*>(page);
            drop->setAcceptDrops(true);
            drop->OnDrop = [this](const std::string& file) { LoadTexturePicture(file); };
            auto* row = new QHBoxLayout;
            FTextureLoader = new TFrameImageLoader(page);
            FTextureLoader->setObjectName("FrameImageLoaderPaperTexture");
            FTextureLoader->setAccessibleName(Tr("Paper texture"));
            FTextureLoader->LoadRequest = [this](const std::string& file) { LoadTexturePicture(file); };
            FDisorderLoader = new TFrameImageLoader(page);
            FDisorderLoader->setObjectName("FrameImageLoader_DisorderMap");
            FDisorderLoader->setAccessibleName(Tr("Disorder map"));
            FDisorderLoader->LoadRequest = [this](const std::string& file) { LoadDisorderPicture(file); };
            row->addWidget(FTextureLoader);
            row->addWidget(FDisorderLoader);
            static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
            FDefaultButton = new QPushButton(Tr("Default"), page);
            FDefaultButton->setObjectName("Button_Paper_Texture_Default");
            FDefaultButton->setAccessibleName(Tr("Default paper texture"));
            connect(FDefaultButton, &QPushButton::clicked, this, [this] { UseDefaultTexture(); });
            page->layout()->addWidget(FDefaultButton);
        }
        if (std::string(section.Name) == "scExPanel_Tint") {
            auto* grid = new QGridLayout;
            for (std::size_t i = 0; i < TintColors.size(); ++i) {
                auto* b = new QToolButton(body);
                b->setObjectName(QString("TintCell%1").arg(i));
                b->setCheckable(true);
                b->setFixedSize(40, 40);
                const QColor c = QColor::fromRgb(QRgb(TintColors[i]));
                b->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid #c0c0c0; }"
                                         "QToolButton:checked { border: 3px solid #303030; }")
                                     .arg(c.name()));
                b->setAccessibleName(Tr("Paper tint") + QString(" %1").arg(c.name()));
                b->setToolTip(c.name());
                // The buttons are checkable but not in a group, so a click on the chosen cell
                // would switch it off. SelectTintCell ends in UpdateTintButtons, which checks the
                // chosen one again and clears the others.
                connect(b, &QToolButton::clicked, this, [this, i] { SelectTintCell(int(i)); });
                // Five cells to a row: cell 7 lands in row 1, column 2, both counted from 0.
                grid->addWidget(b, int(i / 5), int(i % 5));
                FTintButtons[i] = b;
            }
            panel->ContentLayout()->addLayout(grid);
        }
        for (const TPaperControl& c : section.Controls) {
            QWidget* page = pageOf(c.Tab);
            TKitOptions options;
            if (std::string(c.Name) == "ComboBox_Streak_Mode")
                options.Items = {"Visualize tc", "Visualize flow", "Along flow", "tangent to flow ", "Full uv"};
            if (std::string(c.Name) == "ComboBox_StreakHQ") options.Items = {"Linear", "GQ4", "Bicubic"};
            QWidget* w = MakeKitControl(page, c.Kind, c.Name, Tr(c.Caption), options);
            // Screen readers say the control's caption.
            if (auto* control = w->objectName() == c.Name ? w : w->findChild<QWidget*>(c.Name))
                if (control->accessibleName().isEmpty()) control->setAccessibleName(Tr(c.Caption));
            if (tabs) page->layout()->addWidget(w);
            else panel->ContentLayout()->addWidget(w);
            // The outer widget is kept, not the control that may sit inside it, so hiding or
            // greying an entry takes in everything the kit built around it.
            FControlBoxes[c.Name] = w;
        }
        // Hidden controls of the model.
        for (const char* hidden : {"FrameSlider_Surf_Capacity", "CheckBox_Paper_Wrap_Around", "CheckBox_PinningMap_Debug"})
            if (auto* w = FSections->findChild<QWidget*>(hidden)) w->setVisible(false);
        // The stretch goes in after the last control of every tab and holds the controls at the
        // top. Added any earlier, it would push later controls to the bottom of the page.
        for (auto& [name, page] : pages) static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }
    layout->addStretch(1);
    FScroll->setWidget(FSections);
    outer->addWidget(FScroll, 1);
}

void TFrPaperMat::Init()
{
    // The order matters: the presets are read, at least one is made sure of, the box is filled,
    // and only then is one selected. FInitialized is set last, so the selection's many changes
    // lead to the single streak update at the end.
    TProfileSet& set = FSession.Presets().Paper;
    std::error_code ec;
    if (!FPresetsFile.empty() && fs::is_regular_file(FPresetsFile, ec)) {
        try {
            set.LoadFromFile(FPresetsFile);
        } catch (const std::exception& e) {
            Refuse(std::string("The paper presets were not read: ") + e.what());
            FPresetsFile.clear();  // a file that could not be read is never written over
        }
    }
    if (set.ProfileCount() == 0) {
        // A first start, or a file that could not be read, leaves no presets. "Custom" is then
        // made from the settings as they stand, at index 0, the place ApplyArtworkInfo falls back
        // to.
        const int index = set.AddProfile("Custom");
        SaveModelToProfile(set, index, FSession.Settings());
    }
    FillPresetBox();
    const int last = set.StoredLastUsed();
    SelectPreset(last >= 0 ? last : 0);
    FInitialized = true;
    UpdateStreakFactors();
}

void TFrPaperMat::FillPresetBox()
{
    // Adding the first item makes the box jump to index 0 and signal it. Without the flag, filling
    // the box while preset 3 is current would select preset 0 halfway through.
    FFillingPresets = true;
    const TProfileSet& set = FSession.Presets().Paper;
    FPresetBox->clear();
    for (int i = 0; i < set.ProfileCount(); ++i) FPresetBox->addItem(QString::fromStdString(set.ProfileName(i)));
    FPresetBox->setCurrentIndex(set.CurrentProfile());
    FFillingPresets = false;
}

int TFrPaperMat::CurrentPreset() const { return FSession.Presets().Paper.CurrentProfile(); }

std::string TFrPaperMat::CurrentPresetFolder() const
{
    const TProfileSet& set = FSession.Presets().Paper;
    return PaperPresetFolder(FPaperRoot, set.ProfileName(set.CurrentProfile()));
}

void TFrPaperMat::StoreCurrentPreset()
{
    TProfileSet& set = FSession.Presets().Paper;
    const int index = set.CurrentProfile();
    if (index < 0) return;
    SaveModelToProfile(set, index, FSession.Settings());
    // The tint cell is no setting, so SaveModelToProfile does not cover it and it is written to
    // the preset's section by hand. AddPreset does the same for a new preset.
    set.EditStorage().WriteInteger(TProfileSet::SectionName(index), TintCellKey, FTintCell);
}

void TFrPaperMat::SavePresets()
{
    if (FPresetsFile.empty()) return;
    try {
        FSession.Presets().Paper.SaveToFile(FPresetsFile);
    } catch (const std::exception& e) {
        // The error is kept but not shown, unlike in Refuse. This method also runs from the
        // destructor, when the panel is already going away.
        FLastError = std::string("The paper presets were not saved: ") + e.what();
    }
}

bool TFrPaperMat::SelectPreset(int index)
{
    TProfileSet& set = FSession.Presets().Paper;
    if (index < 0 || index >= set.ProfileCount()) return false;
    // The preset being left is stored while the settings still hold its values; once
    // SetCurrentProfile has run it would be too late. Selecting the current preset again stores
    // nothing first.
    if (set.CurrentProfile() >= 0 && set.CurrentProfile() != index) StoreCurrentPreset();
    // The simulation rests while the preset's values and pictures arrive, and is left as the
    // painter had it on every path.
    const bool paused = FHost.SimulationPausedByUser();
    FHost.SetSimulationPausedByUser(true);
    bool ok = set.SetCurrentProfile(index);
    if (ok) {
        FTintCell = set.Storage().ReadInteger(TProfileSet::SectionName(index), TintCellKey, 0);
        // A cell number can be out of range without the file being damaged: ApplyArtworkInfo sets
        // -1 when an artwork's tint is none of the cells, and that may have been stored. Such a
        // number becomes cell 0.
        if (FTintCell < 0 || FTintCell >= int(TintColors.size())) FTintCell = 0;
        FSession.Paper().ArtworkInfo.PaperProfileName = set.ProfileName(index);
        // A failed load makes the method return false, but it does not go back to the earlier
        // preset. The new one stays current, and its tint and edge values are still applied below.
        ok = LoadPaperTextures(CurrentPresetFolder(), index);
        SelectTintCell(FTintCell);
        // The values that the paper keeps copies of follow the preset. The fine controls the main
        // sliders set are stored with the preset as they were left, so the rules do not run here:
        // a painting plays back alike in the window and headless.
        const TSettingsModel& m = FSession.Settings();
        FSession.Paper().SetColorSeepDegreeUserInput(m.ValueF(sFrameImageSlider_Color_Deposit_On_Saturated_Paper));
        FSession.Paper().ArtworkInfo.EdgeRoughness = m.ValueF(sFrameImageSlider_Boundary_Roughness);
        FSession.Paper().ArtworkInfo.EdgeDarkening = m.ValueF(sFrameImageSlider_Boundary_Darkening);
    }
    FHost.SetSimulationPausedByUser(paused);
    FFillingPresets = true;
    // Needed when the choice did not come from the box, and when it failed: the box then returns
    // to the preset that is really current.
    FPresetBox->setCurrentIndex(set.CurrentProfile());
    FFillingPresets = false;
    SavePresets();
    return ok;
}

int TFrPaperMat::AddPreset(const std::string& name)
{
    TProfileSet& set = FSession.Presets().Paper;
    // The current values go to the old preset first and then into the new one, so both start out
    // equal. The new section is complete before SelectPreset reads it. Pictures are not copied;
    // the new preset looks for them in the folder of its own name.
    StoreCurrentPreset();
    const int index = set.AddProfile(name);
    SaveModelToProfile(set, index, FSession.Settings());
    set.EditStorage().WriteInteger(TProfileSet::SectionName(index), TintCellKey, FTintCell);
    FillPresetBox();
    SelectPreset(index);
    return index;
}

void TFrPaperMat::Refuse(const std::string& error)
{
    FLastError = error;
    FHost.ShowError(QString::fromStdString(error));
}

bool TFrPaperMat::LoadPaperTextures(const std::string& folder, int id)
{
    TPaperTexturesLoaded loaded;
    std::string error;
    // On failure nothing in the panel has changed yet, so the file names shown and the state of
    // the "Default" button still describe the paper in use. The id serves only to name the preset
    // in the message.
    if (!FHost.LoadPaperTextures(folder, FLOD, loaded, error)) {
        const std::string preset = FSession.Presets().Paper.ProfileName(id);
        Refuse("The paper of preset \"" + preset + "\" was not loaded: " + error);
        return false;
    }
    FDefaultPaperTexture = loaded.DefaultTexture;
    FAspectRatio = loaded.AspectRatio;
    const std::string factory = FindDefaultDataFolder();
    // When the preset has no texture of its own, the loader shows the factory file for the level
    // in force. The disorder map below has one factory file for all levels.
    FTextureLoader->SetImageFilename(loaded.DefaultTexture ? FactoryPaperFile(factory, FLOD) : loaded.TextureFile);
    const std::string disorder = FindPaperSource(folder, DisorderMapName);
    FDisorderLoader->SetImageFilename(disorder.empty() ? FactoryDisorderFile(factory) : disorder);
    ShowDefaultState();
    FHost.PaperLookChanged();
    return true;
}

void TFrPaperMat::ShowDefaultState() { FDefaultButton->setVisible(!FDefaultPaperTexture); }

void TFrPaperMat::ReloadPaperTexture(int lod)
{
    if (lod < 1 || lod > int(PaperDataNames.size())) return;
    const int previous = FLOD;
    // LoadPaperTextures reads the level from FLOD, so it has to be set before the call and put
    // back if the load fails. A level outside 1 to the number of names leaves FLOD alone, which
    // the settings listener also takes as a refusal.
    FLOD = lod;
    if (!LoadPaperTextures(CurrentPresetFolder(), CurrentPreset())) FLOD = previous;
}

void TFrPaperMat::SetPaperTextureShift(float dx, float dy) { FSession.SetPaperTextureShift(dx, dy); }

bool TFrPaperMat::LoadTexturePicture(const std::string& file)
{
    const std::string folder = CurrentPresetFolder();
    if (folder.empty()) {
        Refuse("The preset's name is no folder name; the picture is not stored");
        return false;
    }
    try {
        // The picture is first stored in the preset's folder and then loaded from there, so it is
        // found again the next time the preset is selected. Levels count from 1 and the names from
        // 0: at level 2 the picture is stored as PaperDataNames[1], and the other levels keep
        // theirs.
        StorePaperPicture(file, folder, PaperDataNames[std::size_t(FLOD - 1)], MaxSimTextureSize());
    } catch (const std::exception& e) {
        Refuse(std::string("The paper texture was not loaded: ") + e.what());
        return false;
    }
    return LoadPaperTextures(folder, CurrentPreset());
}

bool TFrPaperMat::LoadDisorderPicture(const std::string& file)
{
    const std::string folder = CurrentPresetFolder();
    if (folder.empty()) {
        Refuse("The preset's name is no folder name; the picture is not stored");
        return false;
    }
    try {
        // Works like LoadTexturePicture, except that the map has one name for all levels, so a new
        // one replaces it for the whole preset.
        StorePaperPicture(file, folder, DisorderMapName, MaxSimTextureSize());
    } catch (const std::exception& e) {
        Refuse(std::string("The disorder map was not loaded: ") + e.what());
        return false;
    }
    return LoadPaperTextures(folder, CurrentPreset());
}

void TFrPaperMat::UseDefaultTexture()
{
    const TProfileSet& set = FSession.Presets().Paper;
    const std::string name = set.ProfileName(set.CurrentProfile());
    if (!FHost.AskYesNo(Tr("Remove the pictures of the paper preset \"%1\" and use the factory paper?")
                            .arg(QString::fromStdString(name))))
        return;
    // The removal comes before anything else is changed. If it is refused, the texture settings
    // and the loaded paper stay as they were.
    if (!RemovePaperPresetPictures(FPaperRoot, name)) {
        Refuse("The pictures of preset \"" + name + "\" are not in a folder of their own; nothing was removed");
        return;
    }
    TSettingsModel& m = FSession.Settings();
    for (TSettingId id : TextureDefaults) m.SetValue(id, SettingsTable[std::size_t(id)].Default);
    // The preset's own pictures are gone by now, so this load is what puts the factory paper in
    // use and hides the "Default" button.
    LoadPaperTextures(CurrentPresetFolder(), CurrentPreset());
}

void TFrPaperMat::SetUserLevel(int level)
{
    ApplyTagRule(*this, std::max(0, level));
    // The limit has to be set before KeepTilingInRange compares with it. A tiling of 60 stays at
    // level 3, where 100 is allowed, and comes down to 32 at level 2.
    FTilingMax = level >= 3 ? 100.0 : 32.0;
    if (auto* tiling = dynamic_cast<TFrameSlider*>(FBinder->WidgetOf(sFrameSlider_Paper_Texture_Scale)))
        tiling->SetMax(FTilingMax);
    KeepTilingInRange();
}

void TFrPaperMat::KeepTilingInRange()
{
    // The paper tiles as the slider shows: a finer tiling than the level offers comes down to it.
    TSettingsModel& m = FSession.Settings();
    if (m.Value(sFrameSlider_Paper_Texture_Scale) > FTilingMax) m.SetValue(sFrameSlider_Paper_Texture_Scale, FTilingMax);
}

void TFrPaperMat::SelectTintCell(int index)
{
    if (index < 0 || index >= int(TintColors.size())) return;
    FTintCell = index;
    // The chosen colour goes into the artwork's own data, so it belongs to the painting as well as
    // to the preset. The palette's byte order has to be turned round for that.
    FSession.Paper().ArtworkInfo.PaperTint_ = ToTColor(TintColors[std::size_t(index)]);
    UpdateTintButtons();
    FHost.PaperLookChanged();
}

void TFrPaperMat::UpdateTintButtons()
{
    // With FTintCell at -1 no index matches and every button is cleared, which is how a tint
    // outside the palette shows.
    for (std::size_t i = 0; i < FTintButtons.size(); ++i)
        if (FTintButtons[i]) FTintButtons[i]->setChecked(int(i) == FTintCell);
}

void TFrPaperMat::ApplyArtworkInfo()
{
    const TArtworkInfo& info = FSession.Paper().ArtworkInfo;
    const int version = info.ArtworkFileVersion;
    TProfileSet& set = FSession.Presets().Paper;
    if (version < 9) {
        // Older artworks name no preset: the custom one, with its stored values.
        if (CurrentPreset() != 0) SelectPreset(0);
    } else {
        // The preset the artwork names (the custom one when none has its name) becomes the
        // current one without its stored values: the artwork's own paper stays, and it is this
        // preset that later keeps what the painter changes.
        const int named = set.FindProfile(info.PaperProfileName);
        const int preset = named >= 0 ? named : 0;
        // The exchange takes the handler out and leaves an empty one while the current preset
        // changes. It has to go back right after: without it, later selections would change the
        // preset's name but not bring its values.
        auto apply = std::exchange(set.OnApplyProfile, nullptr);
        set.SetCurrentProfile(preset);
        set.OnApplyProfile = std::move(apply);
        FFillingPresets = true;
        FPresetBox->setCurrentIndex(preset);
        FFillingPresets = false;
    }
    TSettingsModel& m = FSession.Settings();
    if (version >= 6) {
        // For an artwork below version 6 these two settings are not touched here.
        m.SetValue(sFrameImageSlider_Boundary_Darkening, info.EdgeDarkening);
        m.SetValue(sFrameImageSlider_Boundary_Roughness, info.EdgeRoughness);
    }
    // The artwork's tint is looked up among the cells with its top byte masked off, as the palette
    // holds three colour bytes. No match leaves -1. SelectTintCell is not used, because it would
    // write a cell's colour into the artwork, and here the artwork's tint has to stay as it is.
    FTintCell = -1;
    const TColor32 tint = ColorToColor32(info.PaperTint()) & 0xFFFFFFu;
    for (std::size_t i = 0; i < TintColors.size(); ++i)
        if (TintColors[i] == tint) FTintCell = int(i);
    UpdateTintButtons();
}

} // namespace quillora
