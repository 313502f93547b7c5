#pragma once
// TMainCommands: everything the user tells the main window, in one place: the action table's
// QActions and their handlers, undo and redo, new / save / load / clear with the unsaved-changes
// prompt, the layer and paint commands, keys, wheel and the escape cascade, command lines (the
// program's own and those a second start forwards) and the auto-saver.
//
// Work is never lost unasked: the prompt comes whenever a command would drop unsaved changes; a
// failed load changes nothing (artwork, name, status, undo); a save counts as done only when
// its packing reported success, and painting done meanwhile still counts as unsaved.
//
// Shortcuts are bound to the canvas (Qt::WidgetWithChildrenShortcut): keys typed in a docked
// panel, the console or a dialog never reach them; menus and buttons trigger() the actions.

#include "engine/artwork/Paper.h"
#include "files/ZipManager.h"
#include "mainwindow/AutoSaver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QWheelEvent;

namespace quillora {

class TFileIOManager;
struct TUndoOperation;
enum class TIsUndoRedo : std::uint8_t;
class TFormMain;
class TPaintingSession;

enum class TPromptType { ptQuit, ptPaperChange, ptLoadNew };
// Which layers the snap-down command bakes into the underlay: the bottom one (the others shift
// down), all of them, or all of them after saving the artwork as a file.
enum class TSnapDownMode { sdOneLayer, sdAllLayers, sdAllLayersAsFile };

// What panels and windows outside the main window do for its commands. They bind these when
// they exist; an unbound one does nothing.
struct TCommandHooks {
    // Colour panel (amounts are the panel's steps).
    std::function<void(float)> UserLightnessAdjust, UserSaturationAdjust, UserHueAdjust, UserShiftAdjust,
        UserMasterAlphaAdjust, DepositionBlendStep;
    std::function<void()> UserResetAdjustment, ToggleNoColor;
    std::function<void(int preset)> SelectColorPreset;
    // Brush panel and brush loading.
    std::function<void(bool more)> WetnessStep;
    std::function<void(bool up)> StepScratchiness;
    std::function<void(float)> SprayerRadiusDelta;
    std::function<void()> TogglePusher, ToggleFreezeFlow, CycleEraser, CycleBrush, CyclePigmentAdjuster, LockWetArea;
    std::function<void()> ToggleOverlayVisible, ToggleOverlayVisibleBackward;
    // Settings window: F2..F7 show or hide a page (0 menu, 1 paper material, 2 paper operations,
    // 3 layers, 4 brush, 5 colours); F8 the quick colour picker.
    std::function<void(int page)> HotkeyToggleForm;
    std::function<void()> ShowQuickColorPicker;
    // Services of other windows.
    std::function<void()> ExportSnapshot, ImportToArtwork, ImportAsReference, Copy, Paste, Help, CheckUpdate,
        AlignWindows, ResetScreenCache, ResetViewCycle;
    std::function<void(int step)> StepBrushSize;
    // The escape cascade's steps owned elsewhere, in order: each reports whether it applies and,
    // when it does, ends that state. (The view turn, full screen and the tool windows follow.)
    struct TEscapeStep {
        std::string Name;
        std::function<bool()> Applies;
        std::function<void()> Run;
    };
    std::vector<TEscapeStep> EscapeSteps;
    // The middle-button menu (the heads-up widgets own it): visible, hide; selected item.
    std::function<bool()> MMBMenuVisible;
    std::function<void()> HideMMBMenu;
    std::function<void(int wheelDelta)> MMBMenuMoveSelection;
    // The application-command keys (media and browser keys; 1 back ... 15 mail) and the pen's
    // top-button tasks (0 click, 1 double click, 2 press and hold).
    std::function<void(int command)> AppCommand;
    std::function<void(int button)> PenTopButton;
};

class TMainCommands : public QObject {
public:
    explicit TMainCommands(TFormMain& form);
    ~TMainCommands() override;

    // ---- the action table
    QAction* Action(const QString& name) const;
    const std::vector<QAction*>& Actions() const { return FActions; }
    // Runs when an action was triggered and its handler ran (name), for the console and tests.
    std::function<void(const QString& name)> OnActionRun;
    // The menu over the actions: File, Edit, Paper, Layers, Brush, View, Help.
    QMenu* MakeMenu(QWidget* parent);
    TCommandHooks Hooks;

    // ---- the painting's life
    void SessionCreated();
    void SessionEnding();
    // The program's own parameters, handled once the painting exists.
    void SetStartupCommandLine(std::vector<std::string> params) { FStartupParams = std::move(params); }
    // Auto-saves older than this are deleted when the program ends.
    int AutoSaveKeepPeriodInDays = 7;
    TFileIOManager* IO() const { return FIO.get(); }

    // ---- undo and redo
    bool CanUndoRedoNow() const;
    // Runs command now when CanUndoRedoNow, else once it is (the last stroke's frame and undo
    // step are still ending when a key follows the release at once); a later one replaces it,
    // and one still waiting after PendingCommandLimitMs is dropped.
    void WhenUndoRedoPossible(const char* name, std::function<void()> command);
    static constexpr int PendingCommandLimitMs = 3000;
    bool DoUserUndo();
    bool DoUserRedo();
    void UpdateUndoRedoEnabled();
    bool IsUserUndoRedoing() const { return FIsUserUndoRedoing; }

    // ---- unsaved changes
    bool NeedPromptSave() const { return FNeedPromptSave; }
    void SetNeedPromptSave(bool v);
    // Something changed the painting (a stroke, a command): it needs saving.
    void NoteChange();
    void ShowPaintChanged();
    // True when the command may go on: no unsaved changes, or the user saved (and the save
    // completed) or discarded them; false on Cancel or a failed save.
    bool PromptSaveArtwork(TPromptType type, const std::string& fileName);

    // ---- files
    void NewArtwork();
    // Chooses a file name for saving (folder, proposal) or loading (folder); empty: cancelled.
    // The default shows a file dialog; tests set their own.
    std::function<std::string(const std::string& folder, const std::string& proposal)> ChooseSaveFileName;
    std::function<std::string(const std::string& folder, bool asFolder)> ChooseLoadFileName;
    void SaveArtworkCommand(bool hqPreview, bool forceShowDialog, bool asFolder);
    bool UserSaveArtWork(bool hqPreview, bool forceShowDialog, bool asFolder);
    // A save handed to the packer, not yet ended.
    bool SaveInProgress() const { return FSaveKind != TSaveKind::skNone; }
    // Waits for a running background packing and runs its end (tests, shutdown).
    void WaitForSave();
    void UserLoadArtWork(bool topLayerOnly, bool asFolder, bool fromAutoSaveFolder);
    bool LoadArtworkWithChecking(const std::string& fileName, bool topLayerOnly, bool skipAddMRU);
    void LoadGeneralFile(const std::string& fileName);
    void UserClearPaper(bool activeLayerOnly, bool underlayToo, TPaperClearFlagSet flags);
    bool ArtworkLoading() const { return FArtworkLoading; }
    bool FileIOBusy() const;

    // ---- layers and paint
    void UserAddLayer();
    void UserDeleteLayer();
    // A copy of the selected layer above it, undone as one add step.
    void UserDuplicateLayer();
    void UserMergeLayers();
    void UserLayerSwap(int index0, int index1);
    void UserLayerMove(int srcIndex, int dstIndex);
    void UserCycleLayers();
    void UserFlip();
    // False when it may not run now (a stroke, an undo, file work).
    bool UserSnapDown(bool allLayers);
    // The snap-down command: asks first when a shortcut started it (and the question is on),
    // sizes the underlay by its scale, then snaps as the mode says. Runs once at a time.
    void SnapDownCommand();
    // True while the handler of an action runs because its shortcut was pressed.
    bool RunByShortcut() const { return FRunByShortcut; }
    void SettlePaint();
    void RewetStrokes();
    void WetWholePaper();
    // Hints shown on the canvas ("Layer added"); the last one, for tests.
    const std::string& LastHint() const { return FLastHint; }
    bool ProgressHintShowing() const { return FProgressHint; }

    // ---- keys, wheel, menus
    bool FormKeyDown(QKeyEvent* e);
    bool FormKeyPress(QKeyEvent* e);
    bool FormMouseWheel(QWheelEvent* e);
    void OnMMBMenuRotate(int wheelDelta, QPoint mousePos, int menuItem, bool alternateMode);
    void EscapeCascade();
    int MMBMenuItem = 4;  // "Zoom"
    void ZoomIn();
    void ZoomOut();
    void ZoomAtPoint(QPoint clientPoint, int delta);
    float PendingCameraRotateAngle = 0;
    float RotateAngleStep = 15;
    bool ToolWindowsHidden() const;

    // ---- command line
    bool HandleCommandLine(const std::vector<std::string>& params);
    // False (and the colour kept) for text that is no colour.
    bool InputHexColor(const std::string& hex);

    // ---- auto-save
    TAutoSaver& AutoSaver() { return *FAutoSaver; }

    // Console lines of the commands ("UNDO blocked", "Undo 3 ms", ...), also in the console.
    const std::vector<std::string>& LogLines() const { return FLog; }
    void Log(const std::string& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TSaveKind { skNone, skUser, skAuto };
    static constexpr int ClearDoublePressMs = 1500;
    std::string DefaultChooseSaveFileName(const std::string& folder, const std::string& proposal);
    std::string DefaultChooseLoadFileName(const std::string& folder, bool asFolder);
    void CreateActions();
    void Bind(const char* name, std::function<void()> handler);
    void Run(const QString& name);
    TPaintingSession* Session() const;
    void MakeCurrent() const;
    bool SaveDocument(const std::string& fileName, bool autoSave, bool asFolder, bool hqPreview, std::string& error);
    void OnSaveFinished(const TPackResult& r);
    void SuspendSaveFunctions();
    void ResumeSaveFunctions(bool saved);
    void AfterPaintChange(bool allLayers);
    void RestoreActiveLayer(const TUndoOperation& op);
    bool UserUndoRedo(TIsUndoRedo mode);
    void ShowHint(const std::string& text, bool progress = false);
    void ShowError(const std::string& text);
    void SetArtworkName(const std::string& name);

    TFormMain& FForm;
    std::vector<QAction*> FActions;
    std::map<QString, QAction*> FByName;
    std::map<QString, std::function<void()>> FHandlers;
    QElapsedTimer FClearClock, FPointerClock;
    std::unique_ptr<TFileIOManager> FIO;
    std::unique_ptr<TAutoSaver> FAutoSaver;
    bool FIsUserUndoRedoing = false;
    bool FNeedPromptSave = false;
    std::uint64_t FChangeCount = 0, FSaveChangeStamp = 0;
    TSaveKind FSaveKind = TSaveKind::skNone;
    std::string FSaveName;
    bool FArtworkLoading = false;
    bool FLoadCommandRunning = false;
    bool FInSaveCall = false;
    TPackResult FLastPackResult;
    QTimer FPackTimer;
    std::vector<std::string> FStartupParams;
    bool FWheelBusy = false;
    bool FProgressHint = false;
    bool FRunByShortcut = false;
    std::string FLastHint;
    std::vector<std::string> FLog;
    // ---- a paper command waiting for the stroke's end
    std::function<void()> FPendingCommand;
    std::string FPendingName;
    QElapsedTimer FPendingClock;
};

} // namespace quillora
