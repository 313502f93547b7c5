#pragma once
// The program-wide options ("System Settings"): update checks, start-up, windows and hints,
// input devices, import limits, saving and auto-save, frame-rate limits, hardware fixes and a
// developer tab. One instance for the run, shown modally from the settings window's "More
// options". Controls that are rows of the settings model ("DialogSystemSettings" rows) are bound
// to it and kept by the settings store; the others keep their values in the same section of the
// main settings file ("<Control>.Checked", ".ItemIndex", ".Text", ".Position"), together with the
// named values "FPSLimitIndex", "Hint_Erase_Residue", "ShowWelcome" and the dialog's placement
// ("Left", "Top", "Width", "Height", written when it closes). Each stored value is
// written when it changes; after the restore every handler runs once more, in a fixed order, on
// the object it governs (Reapply).
//
// This system has one stylus source (the window system's tablet events): the box that would
// switch stylus interfaces shows it checked and disabled, and the screen-orientation row stays
// hidden.

#include "foundation/ui/SCFormBase.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class QTreeView;
class QWindow;
class QFileSystemModel;

namespace quillora {

class TMemIniFile;
class TSettingsModel;
class TWidgetBinder;

// What the dialog governs outside the settings model: the main window's objects.
class TSystemSettingsHost {
public:
    virtual ~TSystemSettingsHost() = default;
    virtual void SetSimulationFPSLimit(int fps) = 0;
    virtual void SetImportDimLimit(int pixels) = 0;  // -1: no limit
    virtual void SetAutoSaveEnabled(bool on) = 0;
    virtual void SetAutoSaveInterval(int minutes) = 0;
    virtual void SetAutoSaveKeepDays(int days) = 0;  // -1: for ever
    virtual void SetAutoSaveFolder(const std::string& folder) = 0;
    // An auto-save's progress goes to the canvas's hint line ("Lowkey") instead of a window.
    virtual void SetAutoSaveProgressOnHint(bool on) = 0;
    virtual std::string DefaultAutoSaveFolder() const = 0;
    virtual void SetIdleTimeMultiplier(float value) = 0;
    virtual void SetPowerSaving(bool on) = 0;
    virtual void SetSavePreviewFile(bool on) = 0;
    virtual void SetRotateAngleStep(float degrees) = 0;
    // Picture copies on the clipboard carry a PNG beside the bitmap.
    virtual void SetIncludePNGOnClipboard(bool on) = 0;
    // The tablet's tilt: each axis turned round, and the two exchanged.
    virtual void SetTiltFlips(bool flipX, bool flipY, bool swapXY) = 0;
    // The canvas swaps the left and right mouse buttons back.
    virtual void SetMouseButtonsFlipped(bool on) = 0;
    // The drawing context reports its driver's messages on the console.
    virtual void SetDebugContext(bool on) = 0;
    // What Save does with a painting that has a file (TSaveArtworkFileMode's order).
    virtual void SetSaveButtonMode(int mode) = 0;
    // The controls' balloon hints (tool tips) across the program.
    virtual void SetGUIHints(bool on) = 0;
    // The next start opens the newest recent painting again.
    virtual void SetRestoreLastFiles(bool on) = 0;
    // Pens' own profiles on or off, and the vendor and tool-type ids accepted (1 .. hi).
    virtual void SetPenIDSwitch(bool on, int vendorRangeHi, int typeRangeHi) = 0;
    // Empties the pens' profiles and removes the panels' pen presets, after asking.
    virtual void ClearPenIDProfiles() = 0;
    // Colour capture through the exchange file or the capture bridge; how many pans a colour loads.
    virtual void SetColorCapture(bool viaFile, bool viaAPI, int captureMode) = 0;
    // The window's commands: a shortcut key belongs to at most one of them.
    virtual std::vector<QAction*> Actions() const = 0;
    virtual QAction* Action(const QString& name) const = 0;
    // For pointer-smoothing helpers: the pen's path follows the system pointer and held keys
    // are read without the focus.
    virtual void SetLazyModeCompatible(bool on) = 0;
    // Floating tool windows snap to the screen edges while dragged.
    virtual void SetSnapToScreen(bool on) = 0;
    // The brand logo on the canvas.
    virtual void SetBrandVisible(bool on) = 0;
    // Whether a pen's pressure alone puts it down and lifts it (the tablet's press and release
    // always do).
    virtual void SetPressureForPenState(bool on) = 0;
    // Saved paintings carry the active layer's own simulation maps beside its compact copies.
    virtual void SetSaveBackupPaintMap(bool on) = 0;
    virtual void SetMultiMouseEnabled(bool on) = 0;
    // The folder of the preset sets (the folder browser's second entry).
    virtual std::string PresetFolder() const = 0;
};

// The edit of a command's own shortcut: pressing a key with its modifiers proposes that key;
// modifiers alone are ignored. OnKey decides (true: taken).
class THotkeyEdit final : public QLineEdit {
public:
    explicit THotkeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }
    std::function<bool(const QKeySequence&)> OnKey;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

enum class TSaveArtworkFileMode { smPrompt, smAutoIncrement, smOverwrite };
enum class TProgressFeedbackMode { pfmDialog, pfmHint };

class TDialogSystemSettings final : public TSCFormBase {
public:
    // store keeps the dialog's own values (may be null: nothing is kept), and flush writes it
    // after each change; model binds its rows.
    TDialogSystemSettings(TSettingsModel& model, TSystemSettingsHost& host, TMemIniFile* store,
                          std::function<void()> flush, QWidget* owner = nullptr);
    ~TDialogSystemSettings() override;

    // Restores the stored values (signals held back), then re-applies every handler in order.
    void Restore();
    // The handlers of the re-apply, by control, in the order they run (some twice).
    static const std::vector<const char*>& ReapplyOrder();
    void Reapply();

    // Shows the dialog modally (through the modal answerer); the developer tab follows
    // developer.
    void Execute(bool developer);
    void SetDeveloperMode(bool on);
    bool DeveloperMode() const { return FDeveloperMode; }
    // The auto-save folder could not be made and saving fell back to folder: the folder edit
    // shows it. What the painter chose stays stored until the edit is changed.
    void ShowAutoSaveFolder(const std::string& folder);

    // ---- values other parts read
    int FPSLimit() const { return FFPSLimit; }
    int DimLimit() const;
    int AutoSaveKeepPeriodInDays() const;
    int ScreenCacheRefreshFPSLimit() const;
    TSaveArtworkFileMode SaveArtworkFileMode() const;
    TProgressFeedbackMode AutoSaveProgressFeedbackMode() const;
    bool PreviewFileFastMode() const;
    // The update frequency: 0 every start, 1 daily, 2 weekly, 3 never.
    int CheckUpdateFrequency() const;
    bool MultiMouseEnabled() const;
    // The dots per inch of the screen the dialog is on (96 at scale 1), followed as it moves to
    // another screen.
    int DPI() const { return FDPI; }
    void SetDPI(int dpi) { FDPI = dpi; }
    // The pen-ID ranges: a whole number from 1 up; anything else gives the edit's default.
    int VendorRangeHi() const { return FVendorHi; }
    int TypeRangeHi() const { return FTypeHi; }
    static constexpr int VendorRangeDefault = 30;
    static constexpr int TypeRangeDefault = 2048;
    static int ParseRangeHi(const QString& text, int fallback);

    // The hotkey edits' verdicts: a key another command has is refused with its name.
    QString LastHotkeyProblem() const { return FHotkeyProblem; }
    // The temporary-folder edit: "" clears the override; otherwise the folder must exist and be
    // writable. Returns the problem ("" when accepted).
    QString SetTempFolder(const QString& folder);

    QWidget* Control(const char* name) const;
    QTabWidget* Tabs() const { return FTabs; }
    QFileSystemModel* FolderModel() const { return FFolderModel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class TKind { Check, Combo, Edit, Digits, Folder, Slider, Radio };
    struct TControl {
        const char* Tab;
        const char* Name;
        TKind Kind;
        const char* Caption;
        std::vector<const char*> Items;
        int Default;  // check state, item index or position
        bool Stored;
        const char* Hint;
        bool Hidden;
    };
    static const std::vector<TControl>& Controls();

    void Build();
    QWidget* BuildControl(QWidget& page, const TControl& c);
    void BuildFixes(QWidget& page);
    void BuildDev(QWidget& page);
    void BuildButtons(QWidget& page);
    void Changed(const TControl& c);
    void Store(const TControl& c);
    void RunHandler(const std::string& name);
    void SyncHotkeys();
    bool ProposeHotkey(const char* actionName, const QKeySequence& key);
    void FillFolderTree(int index);
    std::string StoredKey(const TControl& c) const;
    int Index(const char* name) const;
    bool Checked(const char* name) const;

    TSettingsModel& FModel;
    TSystemSettingsHost& FHost;
    TMemIniFile* FStore;
    std::function<void()> FFlush;
    QTabWidget* FTabs = nullptr;
    std::map<std::string, QWidget*> FControls;
    std::map<std::string, QWidget*> FRows;
    std::unique_ptr<TWidgetBinder> FBinder;
    QFileSystemModel* FFolderModel = nullptr;
    QTreeView* FTree = nullptr;
    QComboBox* FListDir = nullptr;
    QLabel* FStatus = nullptr;
    bool FRestoring = false;
    bool FDeveloperMode = false;
    int FDPI = 96;
    QWindow* FWatchedWindow = nullptr;
    void WatchScreen();
    int FFPSLimit = 400;
    int FVendorHi = VendorRangeDefault;
    int FTypeHi = TypeRangeDefault;
    QString FHotkeyProblem;
};

} // namespace quillora
