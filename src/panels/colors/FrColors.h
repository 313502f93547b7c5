#pragma once
// The colour and paint-load panel: where the paint comes from (hexagon, eye dropper, ring, pans,
// sliders), the loading gradient bars with their adjustments, the alpha, wetness, deposition and
// blend controls, and the preset sets "Colors" (loading gradients), "Pans" and "Pans2" (pan sets
// of the pans and sliders pages). Holding a source loads its colour into the brush tip through
// TBrushLoading, deeper with a harder press; the main window drives that once a frame
// (HeadsUpStep). Values live in the settings model (form "FrColors") through the binder.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "brush/BrushLoading.h"
#include "panels/PanelCommands.h"
#include "panels/colors/ColorPanelHost.h"
#include "panels/colors/PanSet.h"
#include "foundation/ui/FormDockable.h"
#include "params/ProfileSet.h"
#include "view/DragAids.h"

class QLabel;
class QMenu;
class QAction;
class QActionGroup;
class QProgressBar;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace quillora {

class TBrushPenPage;
class TFrameProfileManager;
class TFormColorLoadingUI;
class TFrameImageSlider;
class TFrameSlider;
class TFrRGBSelector;
class TGradientEditor;
class THexaColorPicker;
class THSLRingPicker;
class TmbColorPalette;
class TMemIniFile;
class TSettingsModel;
class TWidgetBinder;
struct TPickPress;

enum class TColorSourceUI { csHex, csEyeDropper, csWheel, csPans };
enum class TCaptureMode { cmNone, cmSingleColor, cmTwoColor, cmThreeColor };

inline constexpr TProfileKind PansProfileKind{"Pans", "FrColors", false};
inline constexpr TProfileKind Pans2ProfileKind{"Pans2", "FrColors", false};

// The pressure a press on a colour source loads with: the pen's, or a fixed one for the mouse
// and touch, which have none.
float PickPressure(const TPickPress& press);

// The base loading bar's hint, with the node-editing lines while it shows nodes.
QString GradientBaseHint(bool withNodes);

// The program-wide "Max Pan Count" (the pan-set editor uses it too); 48 until the menu changes it.
int MaxPanCount();

struct TColorPanelFolders {
    std::string Config;   // the user's presets, written there
    std::string Default;  // the factory presets, read when the user has none
};

class TFrColors : public QWidget, public TColorPanelCommands {
public:
    // The host may be null (a host of defaults is used). model and loading must outlive the panel.
    // host: the window around the panel (not owned; required).
    TFrColors(TSettingsModel& model, TBrushLoading& loading, TColorPanelHost* host, QWidget* parent = nullptr);
    ~TFrColors() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // One-time set-up: binds the loading bars, applies the ticked "Max Pan Count", reads the
    // preset sets (a refused file or profile is reported and changes nothing). casual may be
    // null; it keeps the page, the menu choices and the one-time notice.
    void Init(const TColorPanelFolders& folders, TMemIniFile* casual = nullptr);
    bool Initialized() const { return FInitialized; }
    void MyOnAfterShow();
    // Saves the panel's own state into the casual store given to Init.
    void Finalize();

    // ---- sources and loading
    TColorSourceUI ColorSourceUI() const;
    void SetColorSourceUI(TColorSourceUI s);
    void ToggleEyeDropper();
    // The eye-dropper switch of the "Dropper" page: off, the dropper never samples.
    bool EyeDropperAllowed() const;
    // The artwork's alpha mode changed elsewhere (a load, undo, a conversion): the RGBA switch and
    // the alpha controls show it.
    void FollowArtworkAlphaMode(TArtworkAlphaMode mode);
    // The mode the RGBA switch turns on.
    static constexpr TArtworkAlphaMode DefaultRGBAMode = TArtworkAlphaMode::laPreMultipliedRGBA;
    // A feature that needs the artwork's alpha (a partial settle, automatic settling) asks for
    // it: the RGBA switch goes on, converting an artwork of an older format only with the
    // painter's consent. True when the artwork has alpha afterwards; the feature's name is not
    // shown.
    bool AskSwitchToRGBAMode(std::string_view featureName);
    // One frame of dab loading while a source is held.
    void DabLoadingOnProgress(double deltaTime);
    // The main window's heads-up step: one frame of loading, whole at once when "Color pickup
    // blend" is off.
    void HeadsUpStep(double frameTime);
    bool ColorPickupBlendEnabled() const;
    void SetColorPickupBlendEnabled(bool v);
    bool ColorPickerMouseDown() const { return FColorPickerMouseDown; }
    // The quick picker holds a source of its own: the main window's heads-up step runs while set.
    void SetColorPickerMouseDown(bool v) { FColorPickerMouseDown = v; }
    // Loads color into the brush tip (strength is the pressure) and shows the new loading.
    void DabLoadColor(TColor color, float alpha, float strength, double deltaTime);
    // A held source was let go: the pick ends, the loading is kept in the current profile.
    void SourceReleased();
    // The pressure indicator under the working bar (here and in the loading window), 0..1.
    void ShowPickPressure(float pressure);
    void MakeSimpleDipLoading(TCaptureMode mode);
    // The painter's colour given whole (a colour typed or named on the command line): the panel
    // shows it as its chosen colour and the brush is loaded with it alone, as a full press on
    // the colour does, so the next stroke paints it.
    void ChooseColor(TColor color);
    void AssignColorToUI(const TVector4f& c);
    TColor FirstColorSwatch() const;

    // ---- the brush-pen page: while on, the panel shows only the simplified page for painting
    // with the brush pen (its loading, large pans, the very-easy wetness bar with the inkstone and
    // the towel, ink consumption and the eraser). Switching it sets the brush's very-easy wetness
    // to the brush's easy wetness level and hands ink consumption to the page's "Consume" switch
    // while the page shows (to the panel's own switch otherwise).
    bool WacomSimplePaintingMode() const { return FWacomSimplePaintingMode; }
    void SetWacomSimplePaintingMode(bool on);
    // The page's wetness bar at round(wetness), its mark at round(reloadWetness) (the level the
    // brush was loaded at), and the number at the wetness.
    void DisplayWetnessInSimpleUI(float reloadWetness, float wetness);
    TBrushPenPage* scGPPanel_WacomUI() const { return FBrushPenPage; }

    // ---- pans
    void AddPanSetItem(TVector4f newColor);
    void DeletePan(int index);
    void ShowPans() { SetColorSourceUI(TColorSourceUI::csPans); }
    void SetMaxPanCountItem(int count);  // 16, 32, 48 or 64, as the menu does
    void SetPanSizeItem(int tag);        // 24, 32 or 40
    void RenamePan(int index, const std::string& name);
    // Opens the pan-set editor on the current set; true when it was saved.
    bool EditPanSet();
    TPanSet CurrentPans() const;
    // The sliders page's palette as a pan set.
    TPanSet SliderPans() const;
    const TProfileSet& PanSets() const { return FPanSets; }
    const TProfileSet& ColorSets() const { return FColorSets; }
    int CurrentPanSet() const { return FPanSets.CurrentProfile(); }
    // The preset lists: the loading presets ("Colors") at the top, the pan sets ("Pans") on the
    // pans page, and the sliders page's palette ("Pans2", a hidden list).
    TFrameProfileManager* ColorProfileManager() const { return FColorProfileManager; }
    TFrameProfileManager* PanSetProfileManager() const { return FPanSetProfileManager; }
    TFrameProfileManager* PanSliderProfileManager() const { return FPanSliderProfileManager; }
    bool SelectPanSet(int index);
    bool SelectColorProfile(int index);
    // A new pan-set profile holding the current pans; returns its index.
    int AddPanSetProfile(const std::string& name);

    // ---- adjustments, loading, recording
    void UserLightnessAdjust(float delta) override;
    void UserSaturationAdjust(float delta) override;
    void UserHueAdjust(float delta) override;
    void UserShiftAdjust(float delta) override;
    void UserResetAdjustment() override;
    void UserMasterAlphaAdjust(float delta) override;
    void UserClearLoading();
    float DepositionBlendStep(float delta) override;
    bool NoColorOn() const override;
    bool SelectColorPreset(int index) override;
    // Applies the current "Colors" profile again and hides the revert button.
    void RevertLoading();
    bool RevertLoadingEnabled() const;
    void SetRevertLoadingEnabled(bool v);
    void ToggleNoColor() override;
    void UpdateAdjustmentLabel();
    void RecordColorLoading();
    void RecordAdjustments();
    // A recording starts: the loading and the adjustments are recorded first.
    void OnRecordingStarted();
    bool RecordingColorLoadingPending() const { return FRecordingColorLoadingPending; }
    void LoadColorLoadingNode(int stop, int r, int g, int b);
    void PerformAdjustComand(int type, float value);
    void SetDepositionParam(int type, float value);
    TVector2f BlendParams() const;
    bool RYBMode() const { return FRYBMode; }
    void SetRYBMode(bool v);
    bool WithEditNodes() const { return FWithEditNodes; }
    void SetWithEditNodes(bool v);
    // Called when the base gradient changed outside the bars (playback, dab loading).
    void RefreshLoadingBars();
    // The loading window mirrors the bars, the adjustment label, the pressure and the revert
    // button from now on (nullptr: none).
    void SetLoadingWindow(TFormColorLoadingUI* window);
    // Drags on bar adjust the loading as on the working bar; mirror (may be null) is told each
    // adjustment made.
    void WireLoadingDrag(TGradientEditor& bar, std::function<void(int type, float delta)> mirror);
    // The small picture of a "Colors" profile's loading, for its combo entry (null when none).
    QImage ColorThumbnail(int index) const;

    // ---- parts other windows and tests reach by name
    THexaColorPicker* HexaColorPicker() const { return FHexa; }
    THSLRingPicker* HSLRingPicker() const { return FRing; }
    TmbColorPalette* mbColorPalette() const { return FPalette; }
    TmbColorPalette* mbColorPalette_Sliders() const { return FPaletteSliders; }
    TGradientEditor* GradientEditor_Color_Base() const { return FBaseBar; }
    TGradientEditor* GradientEditor_Color() const { return FWorkingBar; }
    TFrRGBSelector* FrRGBSelector() const { return FRGB; }
    QLabel* Label_Adjustment() const { return FLabelAdjustment; }
    QTabWidget* PageControl_Color_Source() const { return FPages; }
    TWidgetBinder& Binder() const { return *FBinder; }
    QAction* Add1() const { return FAdd1; }
    QAction* Delete1() const { return FDelete1; }
    QMenu* PM_Pans_Options() const { return FPansMenu; }
    TBrushLoading& Loading() const { return FLoading; }
    TColorPanelHost& Host() const { return *FHost; }
    TSettingsModel& Model() const { return FModel; }
    // The one-time notice of pressure-sensitive loading was shown (or is not to be shown).
    bool ShownPressureNotice() const { return FShownOncePressureSensitiveLoading; }

private:
    void UpdateEyeDropperEnabled();
    // The RGBA switch turned (by the painter, or restored): the artwork's mode follows, or the
    // switch goes back when it cannot.
    void SwitchRGBAMode(bool on);
    bool FFollowingAlphaMode = false;
    enum class TSource { Hexagon, Ring, Palette, SliderPalette, BrushPenPalette };
    void BuildUI();
    void WireModel();
    void ModelChanged(TSettingId id, double value);
    void SourcePressed(TSource source, const TPickPress& press);
    void SourceHeld(const TPickPress& press);
    void EnsureColorProfile();
    void DabLoadFromSource(TColor color, float strength, double deltaTime);
    void LoadPresetSet(TProfileSet& set);
    void SaveSet(TProfileSet& set);
    void WirePresetManagers();
    bool ApplyPanProfile(TProfileSet& set, int index, TmbColorPalette& palette);
    void SaveCurrentPans();
    void SaveCurrentColorProfile();
    void UpdateColorThumbnail(int index);
    void UpdatePanMenus();
    void RefreshPresetLists();
    void AfterAdjustment(int type, float rounded);
    void ShowPressureNoticeOnce();
    void WireBrushPenPage();
    // The inkstone or the towel let go: the very-easy wetness moves at least one level from
    // where it was at the press.
    void BrushPenWetnessToolReleased(bool inkstone);
    void SetVeryEasyLevel(float level);
    void ApplyInkConsumption();
    void MirrorToBrushPenPage();

    TSettingsModel& FModel;
    TBrushLoading& FLoading;
    TColorPanelHost* FHost;
    std::unique_ptr<TWidgetBinder> FBinder;
    std::uint32_t FModelToken = 0;

    TColorPanelFolders FFolders;
    TMemIniFile* FCasual = nullptr;
    TProfileSet FColorSets{ColorsProfileKind}, FPanSets{PansProfileKind}, FPanSliderSets{Pans2ProfileKind};

    // Widgets.
    QScrollArea* FScroll = nullptr;
    TFrameProfileManager* FColorProfileManager = nullptr;
    TFrameProfileManager* FPanSetProfileManager = nullptr;
    TFrameProfileManager* FPanSliderProfileManager = nullptr;
    TGradientEditor* FBaseBar = nullptr;
    TGradientEditor* FWorkingBar = nullptr;
    QProgressBar* FPressureIndicator = nullptr;
    QLabel* FLabelAdjustment = nullptr;
    QToolButton* FRevertButton = nullptr;
    TFormColorLoadingUI* FLoadingWindow = nullptr;
    QLabel* FColorPreview = nullptr;
    QLabel* FLabelWetness = nullptr;
    TBrushPenPage* FBrushPenPage = nullptr;
    QTabWidget* FPages = nullptr;
    THexaColorPicker* FHexa = nullptr;
    THSLRingPicker* FRing = nullptr;
    TmbColorPalette* FPalette = nullptr;
    TmbColorPalette* FPaletteSliders = nullptr;
    TFrRGBSelector* FRGB = nullptr;
    QMenu* FPansMenu = nullptr;
    QMenu* FPanCellMenu = nullptr;
    QMenu* FPropertiesMenu = nullptr;
    QAction* FAdd1 = nullptr;
    QAction* FDelete1 = nullptr;
    QAction* FRename = nullptr;
    QAction* FColorPickupBlend1 = nullptr;
    QActionGroup* FPanCountGroup = nullptr;
    QActionGroup* FPanSizeGroup = nullptr;

    // State.
    bool FInitialized = false, FOnAfterShowCalled = false;
    bool FColorPickerMouseDown = false, PaletteMouseDown = false, PaletteSliderMouseDown = false;
    bool FPickIsTouch = false;
    TColor FmbColorPaletteSelectedColor = 0;
    TVector4f FUIColor{0, 0, 0, 1};
    int FLastClickedCell = -1;
    int FSavedColorSource = 0;
    int FPanCellSize = 32;
    bool FShownOncePressureSensitiveLoading = true;
    bool FRecordingColorLoadingPending = false;
    bool FRYBMode = false;
    bool FWithEditNodes = true;
    bool FUserAdjustingLoading = false;
    bool FTowelDown = false, FWaterDown = false;
    float FLastMasterMoisture = 0;
    bool FWacomSimplePaintingMode = false;
    bool FInkstoneDown = false, FTowelVEDown = false;
    int FLastEasyLevel = 1;  // the very-easy wetness at the press of the inkstone or towel
    double FDragSensitivity = 1;
    // A drag up or down on the wetness number wets or dries the brush.
    TUIDragger FWetnessDragger;
};

// The panel's own dockable window, "Paint Load": it shows the panel and, at its first show, runs
// the panel's after-show step.
class TFormColors : public TFormDockableRollUp {
public:
    TFormColors(TFrColors& frame, QWidget* parent = nullptr);
    TFrColors& Frame() const { return FFrame; }
private:
    TFrColors& FFrame;
};

} // namespace quillora
