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
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/AutoSaver.h"
#include "mainwindow/CommandContracts.h"
#include "mainwindow/RecentArtworks.h"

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
class TNotYetWindow;
class TPaintingSession;

enum class TPromptType { ptQuit, ptPaperChange, ptLoadNew };
// Which layers the snap-down command bakes into the underlay: the bottom one (the others shift
// down), all of them, or all of them after saving the artwork as a file.
enum class TSnapDownMode { sdOneLayer, sdAllLayers, sdAllLayersAsFile };

// The parts outside the main window that its commands drive, each through its pure interface
// (CommandContracts.h). The panels and the heads-up layer bind theirs when they are made; the
// windows still to be built are answered by their stand-ins from the start. Missing() names
// the ones not bound: the start-up check and the tests refuse them.
struct TCommandHooks {
    TColorPanelCommands* Colors = nullptr;
    TBrushPanelCommands* Brush = nullptr;
    THeadsUpCommands* HeadsUp = nullptr;
    TSettingsWindowCommands* Settings = nullptr;
    TLayersPanelCommands* Layers = nullptr;
    TPaperOperationsCommands* PaperOp = nullptr;
    THelpCommands* Help = nullptr;
    TUpdateCommands* Update = nullptr;
    TPeripheralCommands* Peripherals = nullptr;
    std::vector<std::string> Missing() const;
};

class TMainCommands : public QObject {
public:
    explicit TMainCommands(TFormMain& form);
    ~TMainCommands() override;

    // ---- the action table
    // Every command as a row with its handler; the menu actions, the keys the canvas reads, the
    // heads-up icons and the middle-button menu all run rows of it.
    TActionRegistry& Registry() { return FRegistry; }
    const TActionRegistry& Registry() const { return FRegistry; }
    // Runs a row as its menu item does; false when it has no handler (said on the console).
    bool RunAction(const QString& name) { return Run(name); }
    // The panels and the heads-up layer bind their rows and contracts as they are made.
    void AttachColorPanel(TColorPanelCommands& colors);
    void AttachBrushPanel(TBrushPanelCommands& brush);
    void AttachHeadsUp(THeadsUpCommands& headsUp);
    // Everything wrong with the table against the checked-in not-yet list, and contracts not
    // bound; empty when the program is whole.
    std::vector<std::string> VerifyAssembly() const;
    QAction* Action(const QString& name) const;
    const std::vector<QAction*>& Actions() const { return FActions; }
    // Observer: an action was triggered and its handler ran (name), for the console and tests.
    std::function<void(const QString& name)> OnActionRun;
    // The menu over the actions: File, Edit, Paper, Layers, Brush, View, Help.
    QMenu* MakeMenu(QWidget* parent);
    TCommandHooks Hooks;
    // The handler of a row whose window the program's assembly makes (the recorder, the system
    // information); it replaces an earlier one.
    void BindAction(const char* name, std::function<void()> handler) { Bind(name, std::move(handler)); }

    // ---- the painting's life
    void SessionCreated();
    void SessionEnding();
    // An auto-save shows its progress on the canvas's hint line instead of in a window.
    bool AutoSaveLowKey = false;
    // Auto-saves older than this are deleted when the program ends.
    int AutoSaveKeepPeriodInDays = 7;
    // What Save does with a painting that has a file: 0 asks for the name each time, 1 saves
    // under the next free numbered name, 2 writes over the file.
    int SaveButtonMode = 2;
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
    // The "testsave" switch's save: the painting without questions under the time of day with
    // its colons left out ("hhnnss.qaw"), in the folder the program was started in; returns once
    // the document is written. A failure goes to the console.
    void TestSaveArtwork();
    // New and load: a save still packing ends first, so the next painting never takes the
    // saved file's name (and Ctrl+S never overwrites that file unasked).
    void FinishPackingFirst();
    void UserLoadArtWork(bool topLayerOnly, bool asFolder, bool fromAutoSaveFolder);
    // skipAddMRU: the document is not added to the recent list (it is its first entry already).
    bool LoadArtworkWithChecking(const std::string& fileName, bool topLayerOnly, bool skipAddMRU);
    // The same load without a message: why it failed goes to error (batch runs).
    bool LoadArtworkQuietly(const std::string& fileName, std::string& error);
    // The program's recent-artwork list, told of every document saved or wholly opened; a window
    // made without the program's list keeps none.
    void SetRecentArtworksOptional(IRecentArtworks* list) { FRecentArtworksOptional = list; }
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
    // The paper operations window's settle and lift at its degrees (each one undo step), and
    // its wet-area lock (recorded as 'k' while recording).
    void SettlePaintAt(float degree);
    void LiftPaintAt(bool global, float degree);
    void ApplyWetAreaLock(int mode);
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
    bool ToolWindowsHidden() const;

    // ---- command line
    // One artwork loads it (true when it did), a recording opens the recorder, "-c" and a colour
    // load the colour; anything else is ignored. The start's own parameters come here once,
    // from the after-start step; a later start's come when it hands them over.
    bool HandleCommandLine(const std::vector<std::string>& params);
    // False (and the colour kept) for text that is no colour.
    bool InputHexColor(const std::string& hex);

    // ---- auto-save
    TAutoSaver& AutoSaver() { return *FAutoSaver; }
    // What the auto-saver asks of the commands, and the auto-saver made on it (the window's
    // parts make it with the commands).
    TAutoSaverHost AutoSaverHost();
    void ReceiveAutoSaver(std::unique_ptr<TAutoSaver> saver);

    // ---- windows still to be built
    // The peripheral devices' commands (the pen's top button, the application-command keys),
    // answered by the devices window's stand-in the window's parts make with the commands.
    void ReceivePeripherals(TPeripheralCommands& devices);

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
    bool Run(const QString& name);
    // The rows of keys and typed characters the canvas reads; true when one ran.
    bool RunKeyRow(QKeyEvent* e);
    bool RunCharRow(QKeyEvent* e);
    // The brush straightened (not while a stroke paints), recorded while the recorder records.
    void StraightenBrush();
    // A short note beside the brush ("Dep. Blend: 0.4"), also on the console.
    void ShowBrushHint(const std::string& text);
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
    void FollowArtworkSystemMode();
    void KeepLayerColours();
    void TakeLayerColours();
    void SetArtworkName(const std::string& name);

    TFormMain& FForm;
    std::vector<QAction*> FActions;
    std::map<QString, QAction*> FByName;
    TActionRegistry FRegistry;
    std::map<int, QString> FKeyRows;        // key with modifiers -> row
    std::map<QString, QString> FCharRows;   // typed character ("q", "Shift+,") -> row
    std::vector<std::unique_ptr<TNotYetWindow>> FStandIns;
    QElapsedTimer FClearClock, FPointerClock;
    std::unique_ptr<TFileIOManager> FIO;
    std::unique_ptr<TAutoSaver> FAutoSaver;
    bool FIsUserUndoRedoing = false;
    bool FNeedPromptSave = false;
    std::uint64_t FChangeCount = 0, FSaveChangeStamp = 0;
    TSaveKind FSaveKind = TSaveKind::skNone;
    std::string FSaveName;
    IRecentArtworks* FRecentArtworksOptional = nullptr;
    bool FArtworkLoading = false;
    std::string* FLoadErrorSink = nullptr;  // set while a quiet load runs
    bool FLoadCommandRunning = false;
    bool FInSaveCall = false;
    TPackResult FLastPackResult;
    QTimer FPackTimer;
    bool FWheelBusy = false;
    bool FProgressHint = false;
    bool FRunByShortcut = false;
    bool FInPigmentAdjuster = false;
    std::string FLastHint;
    std::vector<std::string> FLog;
    // ---- a paper command waiting for the stroke's end
    std::function<void()> FPendingCommand;
    std::string FPendingName;
    QElapsedTimer FPendingClock;
};

} // namespace quillora
