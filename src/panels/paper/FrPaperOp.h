#pragma once
// The paper operations panel: acts on the sheet as a whole. Wetting and drying (split buttons
// whose menus choose which of the window's actions they run), the wet-area lock and its show
// switch, freezing the flow a tilt drives, settling and lifting paint at the painter's degrees,
// and the paper's size.
//
// Every control is a settings row of "FrPaperOp" bound by the widget binder; the panel applies
// a row when it changes (the lock to the simulation's stepper through the host, so that it is
// recorded; the flow hold to the surface gravity; the degrees to the settler and the lifter),
// and the stored ones come back after a restart.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/artwork/ArtworkInfo.h"
#include "params/ProfileSet.h"
#include "params/SettingsModel.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;

namespace quillora {

class TFrameProfileManager;
class TPaintingSession;
class TRollUpPanel;
class TThumbMoisture;
class TMoistureView;
class TWidgetBinder;

// What the panel drives in the window that holds it. Pure: the window implements all of it.
class TPaperOpPanelHost {
public:
    virtual ~TPaperOpPanelHost() = default;
    // The window's action of that name (the wet and dry buttons run them), or nullptr.
    virtual QAction* Action(const std::string& name) = 0;
    // Settle and lift now, each one undo step.
    virtual void SettlePaint(float degree) = 0;
    virtual void LiftPaint(bool global, float degree) = 0;
    // The stepper's wet-area lock (0 off, 1 the wet area, 2 the stroke alpha), recorded as 'k'.
    virtual void ApplyWetAreaLock(int mode) = 0;
    // Something on the paper changed that the canvas should show.
    virtual void Wake() = 0;
    // ---- the size dialog
    // The painter's user level (the largest paper grows with it) and the largest export side.
    virtual int UserLevel() = 0;
    virtual int MaxOutputSize() = 0;
    // The artwork as it looks now at a size, for the dialog's preview; null when it cannot be made.
    virtual QImage RenderArtwork(int width, int height) = 0;
    // The picture was cropped, expanded or cleared: it needs saving, and the undo buttons follow.
    virtual void NoteArtworkChange() = 0;
    // An error the painter must see.
    virtual void ShowError(const QString& text) = 0;
    // The painting's GL context current (after a dialog), for work on its maps.
    virtual void MakeCurrent() = 0;
    // ---- the format presets
    // Asked before another format replaces the painting: false keeps the painting and the format.
    virtual bool PromptSaveArtwork() = 0;
    // A format replaced the painting by an empty sheet: nothing needs saving, no undo step leads
    // back to the old size.
    virtual void PaperReplaced() = 0;
    // ---- the moisture view: makes its picture at a size on the painting's context (false when
    // it cannot be made).
    virtual bool MoisturePicture(TMoistureView& view, int width, int height) = 0;
    // ---- quarter mode: the quarter of the paper under the brush; a yes/no question.
    virtual TQuarter BrushQuarter() = 0;
    virtual bool AskYesNo(const QString& text) = 0;
};

// Paper formats: five sizes of the simulation per profile, under scrambled names.
inline constexpr TProfileKind PaperUsageProfileKind{"PaperUsage", "FrPaperOp", true};

// What a format profile holds; read with the defaults of a profile that lacks a value.
struct TPaperUsageValues {
    int Width = 256, Height = 256;  // paint map, pixels
    int LBMRatio = 1, DryMaskRatio = 4;
    float OutputScale = 1.0f;
};
// Reads profile index: false with why set when a value is there but no number, or the sizes are
// ones no paper can take.
bool ReadPaperUsage(const TProfileSet& set, int index, TPaperUsageValues& values, std::string& why);
void WritePaperUsage(TProfileSet& set, int index, const TPaperUsageValues& values);

class TFrPaperOp : public QWidget {
public:
    TFrPaperOp(TPaintingSession& session, TPaperOpPanelHost& host, QWidget* parent = nullptr);
    ~TFrPaperOp() override;

    TRollUpPanel* Section(const char* objectName) const;

    // ---- commands of the window and of playback
    // 'k': 0 off, 1 lock the wet area, 2 lock the stroke alpha; the buttons follow.
    int LockAreaMode() const;
    void SetLockAreaMode(int mode);
    // K: the lock on (with the chosen kind) or off.
    void ToggleWetAreaLock();
    // F: the flow held or released.
    void ToggleFreezeFlow();
    // Released at stroke start when asked; only when held.
    void UnfreezeFlow();

    // 't' of playback and the tilt feeds: the painter's tilt (-1..1 each axis) through the
    // moisture view, which shows it.
    void CommandTilt(float x, float y);
    TThumbMoisture* MoistureView() const { return FMoisture; }
    // The surface tilt's controller LED (the chosen source tilts the paper only while it is on)
    // and the source list, a mirror of the settings' surface tilt controller.
    QToolButton* TiltControllerButton() const { return FTiltLed; }
    QComboBox* TiltSourceBox() const { return FTiltSource; }
    // The moisture view is on screen (its section open, the panel shown).
    bool MoistureThumbVisible() const;

    float SettleDegree() const;
    float LiftDegree() const;

    // The size labels and the shape follow the paper's size (pixels when it is not whole tiles).
    void UpdatePaperDimensonsDisplay();
    // Sizes in pixels (true) or in tiles of 64: kept between runs, and in the paper.
    bool RawUnit() const { return FRawUnit; }
    void SetRawUnit(bool raw);
    // The settle countdown's progress mirrored (value out of maximum).
    void ShowSettleProgress(int value, int maximum);

    // The quarter mode's controls follow its manager (a painting opened with the mode on).
    void OnQuarterModeChange();

    // The paper's size labels, for the window's tests and hints.
    QString SizeText() const;

    // "Set Paper Size": false when cancelled or when nothing was to change. Otherwise the paper
    // was cropped or expanded (one undo step) and, when asked (always for a new paper), cleared
    // (one more step).
    bool ShowSetPaperSizeDialog(bool asNewPaper);

    // ---- the format presets ("PaperUsage.cfg" in folder; "" keeps them for this run only)
    void InitProfileManagers(const std::string& folder);
    TFrameProfileManager* PaperUsagePresets() const { return FUsage; }
    TProfileSet& PaperUsageSet() { return FUsageSet; }
    // Applies format profile index: the paper takes its size (emptied) when that differs, or on
    // the first format of the run. False, and nothing changed, for a refused profile.
    bool ApplyPaperUsage(int index);
    // The format list's picture of a profile: its shape, black on white.
    QImage FormatThumbnail(int index) const;

private:
    void Build();
    void SettingChanged(TSettingId id, double value);
    void ApplyLock();
    void ApplyWetChoice();
    void ApplyDryChoice();

    TPaintingSession& FSession;
    TSettingsModel& FModel;
    TPaperOpPanelHost& FHost;
    std::unique_ptr<TWidgetBinder> FBinder;
    TSettingsModel::TObserverToken FToken = 0;
    bool FApplyingLock = false;
    bool FRawUnit = false;
    TProfileSet FUsageSet{PaperUsageProfileKind};
    TFrameProfileManager* FUsage = nullptr;
    TThumbMoisture* FMoisture = nullptr;
    QComboBox* FQuarterMode = nullptr;
    QToolButton* FTiltLed = nullptr;
    QComboBox* FTiltSource = nullptr;
    int FLastTiltSource = 0;
    QToolButton* FQuarterButton = nullptr;
    bool FFirstRestore = true;

    QToolButton* FWetButton = nullptr;
    QToolButton* FDryButton = nullptr;
    QMenu* FWetMenu = nullptr;
    QMenu* FDryMenu = nullptr;
    QMenu* FLockMenu = nullptr;
    QAction* FW1 = nullptr;  // "Wet whole paper"
    QAction* FW2 = nullptr;  // "Rewet strokes"
    QAction* FMIDry = nullptr;
    QAction* FMIDryAll = nullptr;
    QAction* FMILockWetArea = nullptr;
    QAction* FMILockAlpha = nullptr;
    QToolButton* FLiftButton = nullptr;
    QLabel* FSettleLabel = nullptr;
    QLabel* FLiftLabel = nullptr;
    QLabel* FSizeW = nullptr;
    QLabel* FSizeH = nullptr;
    QLabel* FUnits = nullptr;
    QWidget* FShape = nullptr;
    QProgressBar* FSettleProgress = nullptr;
};

} // namespace quillora
