#pragma once
// TFrBrush: the brush panel. Presets with thumbnails at the top, then roll-up sections in a
// scroll box: size, tool modes, sprayer, tip modelling, the easy controls, shape and tag, and the
// advanced pages of the bristle model. Every control is bound by objectName to its row of form
// "FrBrush" in the settings model; a change reaches the brush head at once (ApplySettings and a
// physics refresh), and the derived rules of params/BrushRules run on the model. Size,
// stiffness and preset changes are written to the stroke recorder while it records.
//
// TFormBrush is the dockable roll-up window the panel moves into when its page is separated.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "brush/BrushPhysics.h"
#include "brush/BrushHead.h"
#include "foundation/ui/FormDockable.h"
#include "params/BrushProfiles.h"
#include "params/ProfileSet.h"
#include "params/SettingsModel.h"
#include "panels/PanelCommands.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QTreeWidget;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace quillora {

class TBrushRuleBinding;
class TFrameProfileManager;
class TRollUpPanel;
class TStrokeRecorder;
class TTuftShapeGraph;
class TWidgetBinder;

// What the panel drives beyond the brush head and the model: the window it sits in. Pure: the
// window implements all of it.
class TBrushPanelHost {
public:
    virtual ~TBrushPanelHost() = default;
    // False while the window starts: the panel's changes reach nothing yet.
    virtual bool MainWindowInitialized() const = 0;
    virtual void BrushParamChanged() = 0;               // the window's brush-parameter notification
    virtual void Interacted() = 0;                      // raises the canvas' interaction flag
    virtual void ShowToolSwitchHint(const QString& text) = 0;
    virtual void ShowSizeChangeHint(int size) = 0;
    virtual void RewetStrokes() = 0;
    virtual void SetStylusShift(float shift) = 0;       // the stylus handler's cursor shift
    virtual void SetMinPressureThres(float threshold) = 0;
    virtual void SetPressureAdjustmentSimple(float adjustment) = 0;  // the pressure curve's simple bend
    virtual void ShowPressureCurve() = 0;               // the pressure-curve dialog
    // Observer: the auto-settle switch changed.
    virtual void NotifyAutoSettleChanged(bool on) = 0;
    virtual void ToggleHUDSettlePaintUI(bool on) = 0;   // the settling timer beside the brush
    virtual void SetBrushRingColor(const QColor& color) = 0;
    virtual void UpdateDepositColor() = 0;              // from the start of the loading gradient
    virtual double MasterWetness() const = 0;           // of the brush loading
    virtual TStrokeRecorder* Recorder() = 0;            // commands are written while it records
};

// The "Brush" preset set of the panel: loading (damaged sets refused whole), applying with the
// tuft shape, saving the current brush, and the preset thumbnails.
class TBrushProfileManager {
public:
    TBrushProfileManager(TProfileSet& set, TSettingsModel& model, TBrushHead& head);
    TProfileSet& Set() { return FSet; }
    // Reads fileName into a fresh set, checks every profile's tuft shape and takes it over only
    // then. False (set, file and brush unchanged) with LastError naming file and profile.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName);
    // Applies the profile; false with LastError when refused (nothing changed). Skipped single
    // values are in LastReport.
    bool SetCurrentProfile(int index);
    // Appends the current brush as a profile and makes it current; returns its index.
    int AddCurrentAs(const std::string& name);
    // Writes the current brush into the current profile.
    void SaveCurrent();
    // The user's preset file: read by LoadFromFile, written aside by every change of the list
    // (add, rename, delete) and at the end of the run. A file that exists but could not be read
    // in this run is never written over.
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    const std::string& FileName() const { return FFileName; }
    bool WriteFile();
    // The list's changes, each written to the file at once; false with LastError when the
    // change was refused or the file could not be written (the list keeps the change).
    int AddCurrentAsPreset(const std::string& name);
    bool RenamePreset(int index, const std::string& name);
    bool DeletePreset(int index);
    const std::string& LastError() const { return FLastError; }
    const TRestoreReport& LastReport() const { return FLastReport; }
    bool Updating = false;
    std::function<void(int index)> OnAfterProfileChange;

private:
    TProfileSet& FSet;
    TSettingsModel& FModel;
    TBrushHead& FHead;
    std::string FLastError;
    TRestoreReport FLastReport;
    std::string FFileName;
    bool FFileRefused = false;  // the file exists but was not read in this run
};

// Position 0..100 of an energy bar and its hint: part of whole.
struct TEnergyBar {
    int Position;
    QString Hint;
};
TEnergyBar EnergyBarOf(double part, double whole);

class TFrBrush : public QWidget, public TBrushPanelCommands {
public:
    // rules may be null: the panel then runs the brush rules on the model itself.
    TFrBrush(TSettingsModel& model, TBrushHead& head, TProfileSet& brushSet, TBrushPanelHost& host,
             TBrushRuleBinding* rules = nullptr, QWidget* parent = nullptr);
    ~TFrBrush() override;

    void Init(int betaFeature);
    bool Initialized() const { return FInitialized; }
    void Finalize();
    void MyOnAfterShow();
    void MyOnRollUp();

    TBrushProfileManager& BrushProfileManager() { return *FProfiles; }
    TBrushPanelHost& Host() { return FHost; }

    // ---- operations
    void SetBrushSize(int size);
    void UserSetBrushProfile(int profileIndex);
    // The preset list's menu: the current brush as a new preset, renaming and deleting the
    // selected one (names asked in a dialog), each saved to the preset file at once.
    void UserAddPreset();
    void UserRenamePreset();
    void UserDeletePreset();
    void CycleBrush() override;
    float UserBrushStiffness() const;
    void SetUserBrushStiffness(float v);
    void SetBrushStiffness(int s);   // 0 plasticity 1, 1 plasticity 0, 2 nothing
    TEffectorType EffectorType() const;
    void SetEffectorType(TEffectorType t);
    void ApplyBrushType();
    void TogglePusher() override;
    void ToggleSprayer() override;
    void CommandBrushMode(int ctrl, float value);
    void ResetFromEraser();
    void UpdateModeButtonStatus();
    void UpdateUIMode();
    void UpdatePigmentAdjusterButton(TPigmentAdjusterMode adjustMode);
    // The brush's pigment adjuster took mode, whoever set it (this panel, a key, a shortcut
    // task, a pen's profile): the button follows, and the tool-switch hint names the mode unless
    // the brush erases.
    void PigmentAdjusterModeChanged(TPigmentAdjusterMode mode);
    void SprayerRadiusDelta(float delta) override;
    // ---- the commands of keys, menus and the heads-up layer
    void StepBrushSize(int step) override;
    float StepScratchiness(bool up) override;
    void WetnessStep(bool more) override;
    bool PusherOn() const override;
    bool SprayerOn() const override;
    void CycleEraser() override;
    bool EraserOn() const override;
    void CyclePigmentAdjuster() override;
    bool PigmentAdjusterOn() const override;
    void DisablePigmentAdjuster() override;
    void UpdateFeibai(float easyUI_Value, float masterWetness);
    void UpdateVisualFeedback(float normalizedSize, int size);
    void EnableEnergyPorportionsGUI(bool enabled);
    void UpdateEnergyProportionsGUI(const TEnergyEvaluator& e);
    void DoOnTimer100();
    void DoOnShutDown();
    void OnHWStylusTipChange(bool newMode);
    void RefreshUI();
    bool ApplyToActivePaint() const;
    bool ApplyToSettledPaint() const;
    bool AutoSettleEnabled() const;
    void SetSpeedModIndicator(float v);
    bool UISPApplyTargetVisible() const { return FUISPApplyTargetVisible; }
    int BetaFeature() const { return FBetaFeature; }
    void SetBetaFeature(int v);
    double DPIScale() const { return FDPIScale; }
    void SetDPIScale(double v);
    bool DontShowPusherHelpInfo = false;
    std::function<void()> OnUserEraserChange;

    // ---- parts, for the window, the tests and the settings window
    QToolButton* ModeButton(TSettingId id) const;
    TWidgetBinder& Binder() { return *FBinder; }
    TRollUpPanel* Section(const char* objectName) const;
    TTuftShapeGraph* TuftGraph() const { return FGraph; }
    QTreeWidget* QuickAccess() const;
    TFrameProfileManager* Presets() const { return FPresets; }
    QLabel* SizeLabel() const { return FSizeLabel; }
    QWidget* SizeSample() const { return FSizeSample; }
    QProgressBar* EnergyBar(int i) const { return FEnergyBars[std::size_t(i)]; }
    QImage Thumbnail(int profileIndex) const;
    // The size drag: each 0.1 of accumulated vertical movement (pixels / (150 x scale)) is one step.
    void SizeDragBegin(int y);
    void SizeDragMove(int y);
    void SizeDragEnd();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildLayout();
    void BuildAdvancedPages();
    void GuardWheel();
    void OnSettingChange(TSettingId id, double value);
    void PhysicsRefresh();
    void ApplyBrushSize();
    void BrushParamChanged();
    void Record(char command, float value);
    void AfterProfileChange(int index);
    void RefreshThumbnails();
    void RefreshThumbnail(int index);
    void ModeRowChanged(TSettingId id, bool down);
    bool PusherGoesOn();
    void UpdateStiffnessHint();
    void UpdateCursorDot();
    void OnTuftGraphChange();
    void ShowTuftShapeOfFirstTuft();
    double MasterWetnessNow() const;
    double NormalizedSizeIn(const TSettingsModel& values) const;

    TSettingsModel& FModel;
    TBrushHead& FHead;
    TBrushPanelHost& FHost;
    bool FSizeHintSuppressed = false;  // while a preset cycles, its name shows instead
    std::unique_ptr<TBrushRuleBinding> FOwnRules;
    std::unique_ptr<TBrushProfileManager> FProfiles;
    std::unique_ptr<TWidgetBinder> FBinder;
    TSettingsModel::TObserverToken FToken = 0;

    bool FInitialized = false, FMyOnAfterShowCalled = false, FApplyingProfile = false, FInModeButtons = false;
    int FSavedScrollPos = 0;
    bool FScrollPosApplied = false;
    int FBetaFeature = 0;
    double FDPIScale = 1;
    bool FUISPApplyTargetVisible = false;
    bool FEnergyGUIEnabled = true;
    int FDragLastY = 0;
    double FDragAccum = 0;
    bool FDragging = false;

    QSplitter* FSplitter = nullptr;
    TFrameProfileManager* FPresets = nullptr;
    QScrollArea* FScroll = nullptr;
    std::vector<TRollUpPanel*> FSections;
    std::vector<std::pair<TSettingId, QToolButton*>> FModeButtons;
    QWidget* FApplyTarget = nullptr;
    QLabel* FSizeLabel = nullptr;
    QWidget* FSizePanel = nullptr;
    QWidget* FSizeSample = nullptr;
    QLabel* FModeLabel = nullptr;
    QToolButton* FBlower = nullptr;
    QToolButton* FRewet = nullptr;
    QToolButton* FBlend = nullptr;
    QToolButton* FPressureCurveButton = nullptr;
    QToolButton* FTagColorButton = nullptr;
    QProgressBar* FSpeedModIndicator = nullptr;
    QLabel* FCursorTuft = nullptr;
    QLabel* FCursorDot = nullptr;
    TTuftShapeGraph* FGraph = nullptr;
    std::vector<QProgressBar*> FEnergyBars;
};

class TFormBrush : public TFormDockable {
public:
    explicit TFormBrush(TFrBrush& frame, QWidget* parent = nullptr);
    // Closing rejoins the brush page into the settings window instead.
    std::function<void()> OnRejoin;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TFrBrush& FFrame;
    bool FShown = false;
};

} // namespace quillora
