#pragma once
// TFormRecorder: the small stay-on-top tool window "Stroke Recorder" that drives the main
// window's stroke recorder: record and stop, play, pause and stop, load and save stroke files
// and painting recordings, move through the frames, select and cut strokes, and play into a
// video or into numbered still pictures. Frames with nothing saved are never dropped without
// asking: recording anew, loading, a recent file, a dropped file and closing ask first.
//
// One window exists at most (the unit routines below make and reach it); it belongs to the main
// window and closing only hides it. GUI thread only.

#include "foundation/ui/SCFormBase.h"
#include "input/StrokeFrame.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/GLAVIRecorder.h"

#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QPushButton;

namespace quillora {

class TFormMain;
class TMemIniFile;

// The frame slider: its selection (begin to end) drawn as a band over the groove.
class TSelectionSlider : public QSlider {
public:
    explicit TSelectionSlider(QWidget* parent = nullptr);
    // The band from begin to end; none when either is -1.
    void SetSection(int begin, int end);
    int SectionBegin() const { return FBegin; }
    int SectionEnd() const { return FEnd; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int FBegin = -1, FEnd = -1;
};

class TFormRecorder : public TSCFormBase {
public:
    // Works the main window's recorder; owned by the main window (a tool window over it).
    explicit TFormRecorder(TFormMain& main);
    ~TFormRecorder() override;
    // Writes the window's placement and options into its store (also at closing and at its end).
    void SaveSettings() const;

    // Restores the placement and the stored options from storage (section "FormRecorder"; none:
    // nothing is kept) and enables what the recorder's frames allow.
    void Init(TMemIniFile* storage);
    // Loads a stroke file or painting recording; errors are shown. True when loaded.
    bool LoadStrokeFile(const std::string& strokeFilename);
    // Plays the loaded frames to their end in a loop of its own (batch work), the frame step run
    // by the main window's AdvanceSimAndVisual; startAnew clears the paper first. Ends early
    // when OnGetAborting says so.
    void PerformWholeStrokeFile(bool startAnew, bool skipUndo);
    // Unsaved frames: asks "Save recorded strokes?". True when the frames may go: saved, or the
    // user said No. False when the question was closed, or the save was cancelled or failed
    // (then every frame is kept).
    bool PromptSave();
    // The main window's record shortcut: starts recording, or stops and offers to save.
    void DoRecordHotkey();
    // Basic: the first row only. advanced: both rows and the extra buttons.
    void SetMode(bool advanced);
    bool Advanced() const { return FAdvanced; }
    void UpdateCaption();
    void UpdateBrush6DOF(const TBrushPost& sBrushPost);
    void ClearSelection();
    bool GotSelection() const { return FSelectBeginIndex >= 0 && FSelectEndIndex >= 0; }
    void CopySelectionToClipboard();
    // Appending a recorded frame failed: recording stops and the frames are offered for saving.
    void OnWriteException();
    void PlayNow();
    // Stops a recording without saving.
    void AbandonPreviousRecording();

    int SelectBeginIndex() const { return FSelectBeginIndex; }
    int SelectEndIndex() const { return FSelectEndIndex; }
    void SetSelectBeginIndex(int i);
    void SetSelectEndIndex(int i);
    bool DisplayBrush6DOF() const { return FDisplayBrush6DOF; }
    void SetDisplayBrush6DOF(bool v);
    bool SkipUndo() const;
    void SetSkipUndo(bool v);
    int CurrentFrameIndex() const { return GPStrokeIndex->value(); }
    void SetCurrentFrameIndex(int i) { GPStrokeIndex->setValue(i); }
    // The caption's state part ("Recording", "- Playing", "- Stopped", ...).
    const QString& CaptionSuffix() const { return FCaptionSuffix; }
    // Optional: true when batch work should stop; none: never.
    std::function<bool()> OnGetAborting;
    TGLAVIRecorder& AVIRecorder() { return FAVIRecorder; }
    // Still pictures of a bitmap-sequence playback: "<StillFilename>_00000.jpg" and on.
    const std::string& StillFilename() const { return FStillFilename; }
    int StillFramesWritten() const { return FStillIndex; }
    const QStringList& RecentFiles() const { return FRecent; }
    const std::string& LastOutputPath() const { return FLastOutputPath; }

    // ---- parts, by the names the settings and the tests use
    QAction* Action(const QString& name) const;
    QToolButton* TBRecord = nullptr;
    QToolButton* TBPlay = nullptr;
    QToolButton* TBLoad = nullptr;
    TSelectionSlider* GPStrokeIndex = nullptr;
    QLineEdit* Edit_CurrentFrame = nullptr;
    QLabel* LabelMax = nullptr;
    QLineEdit* EditMarkBegin = nullptr;
    QLineEdit* EditMarkEnd = nullptr;
    QToolButton* ToolButton_Stepping = nullptr;
    QPushButton* Button_Clear_Selection = nullptr;
    QMenu* PMPlayStrokes = nullptr;
    QMenu* PMOpen = nullptr;
    QMenu* PMSave = nullptr;
    QMenu* PM_FormOptions = nullptr;
    QMenu* Reopen1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildActions();
    void BuildUI();
    QAction* AddAction(const char* name, const QString& caption, const QString& hint, std::function<void()> handler);
    void UpdateControls();
    void SetSuffix(const QString& suffix);
    void ShowFrameNumber(int index);
    void SetSliderQuietly(int index);
    std::string SaveThroughDialog(bool selection);
    std::string AskStrokeFileToLoad();
    void AddRecent(const std::string& fileName);
    void RebuildRecentMenu();
    bool LoadAfterAsking(const std::string& fileName);
    void RecordStartState();
    void EditCurrentFrameCommit(bool gotoWithPhysics);
    void OutputMovie(bool artwork);
    void StartPlaying();
    void FinishPlaying();

    // ---- action handlers
    void ActionLoadExecute();
    void ActRecordExecute();
    void ActStopExecute();
    void ActPauseExecute();
    void ActPlayExecute();
    void ActOutputBitmapsExecute();
    void ActOneStepExecute();
    void ActSaveExecute();
    void ActSaveSelectionExecute();
    void ActSelectStroke(bool next);
    void ActMarkBeginExecute();
    void ActMarkEndExecute();
    void ActCutSelectionExecute();
    void ActCutCurrentStrokeExecute();
    void ActTrimFrontExecute();
    void ActTrimEndExecute();

    // ---- recorder events
    void OnReadStrokeFrame(int strokeFrameIndex);
    void OnBufferChange();
    void OnPlaybackEnd();
    void OnRewind();
    void OnVideoClosed();

    TFormMain& FMain;
    TStrokeRecorder& FRecorder;
    TGLAVIRecorder FAVIRecorder;
    TMemIniFile* FStorage = nullptr;
    std::map<QString, QAction*> FActions;
    QWidget* FRow2 = nullptr;
    QWidget* FPanel6 = nullptr;
    QAction* FSkipUndoItem = nullptr;
    QAction* FBrush6DOFItem = nullptr;
    QAction* FAlwaysAskCompressorItem = nullptr;
    QAction* FEditCurrentFileItem = nullptr;
    QTimer TimerGUIUpdate;
    QString FCaptionSuffix;
    QStringList FRecent;
    int FSelectBeginIndex = -1;
    int FSelectEndIndex = -1;
    bool FDisplayBrush6DOF = false;
    bool FAdvanced = true;
    bool FSaveCancelled = false;   // Stop's save was cancelled: Play waits for a save or load
    bool FSettingSlider = false;   // the slider follows playback: its change moves nothing
    bool FSkipUndoSaved = false;
    bool FTipDismissed = false;
    TOutputTarget FPlayOutputTarget = TOutputTarget::otNone;
    std::string FLastOutputPath;
    std::string FLastSavedFile;
    std::string FStillFilename;
    int FStillIndex = 0;
};

// ---- the one window
// The window when it exists (it goes with the main window).
TFormRecorder* RecorderForm();
// Makes the window over main when none exists (Init with storage, then the mode).
TFormRecorder& EnsureRecorderForm(TFormMain& main, TMemIniFile* storage, bool advanced);
TFormRecorder& ShowRecorderForm(TFormMain& main, TMemIniFile* storage, bool advanced);
void CloseRecorderForm();
// The record shortcut.
void RecorderHotkey(TFormMain& main, TMemIniFile* storage, bool advanced);
// Stores the mode flag and sets it on the window when it exists.
void SetRecorderAdvancedMode(bool& advancedMode, bool advanced);
// ".QPT" or ".QST", in any case.
bool IsRecordingFileExt(const std::string& ext);

} // namespace quillora
