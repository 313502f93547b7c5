/*
 * Carries choices made in the options dialog to the main window's objects and links the global
 * preset section to the panels' preset managers. The dialog works through an abstract host, which
 * here becomes setter calls and field writes on the window's parts. Both factory functions wire up
 * the callbacks first and restore last, so that restored values find their targets. A window
 * without a store is allowed: the ini pointer is then null and the flush callback does nothing.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/SystemSettingsWindow.h"

#include "engine/session/PaintingSession.h"
#include "files/FileIOManager.h"
#include "foundation/GlobalPaths.h"
#include "input/InputManager.h"
#include "mainwindow/AutoSaver.h"
#include "mainwindow/CanvasViewController.h"
#include "foundation/Console.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/DialCapture.h"
#include "mainwindow/PenIdentity.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "params/EngineSettings.h"
#include "mainwindow/Notificator.h"
#include "panels/FrBrush.h"
#include "foundation/ui/FormDockable.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/DialogSystemSettings.h"
#include "settings/FormSettings.h"
#include "settings/GlobalPresetSection.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QToolTip>

namespace quillora {

namespace {

// The dialog's effects on the main window's objects.
class TMainSystemSettingsHost final : public QObject, public TSystemSettingsHost {
public:
    explicit TMainSystemSettingsHost(TFormMain& window) : FWindow(window) {}

    void SetSimulationFPSLimit(int fps) override { FWindow.Display().SetGLSceneFPSLimit(fps); }
    void SetImportDimLimit(int pixels) override { FWindow.Aids().RefImageDimLimit = pixels; }
    void SetAutoSaveEnabled(bool on) override { FWindow.Commands().AutoSaver().SetEnabled(on); }
    void SetAutoSaveInterval(int minutes) override { FWindow.Commands().AutoSaver().SetIntervalinMin(minutes); }
    void SetAutoSaveKeepDays(int days) override { FWindow.Commands().AutoSaveKeepPeriodInDays = days; }
    void SetAutoSaveFolder(const std::string& folder) override { FWindow.Commands().AutoSaver().AutoSaveFolder = folder; }
    void SetAutoSaveProgressOnHint(bool on) override { FWindow.Commands().AutoSaveLowKey = on; }
    std::string DefaultAutoSaveFolder() const override { return TAutoSaver::GetDefaultAutoSaveFolder(); }
    void SetIdleTimeMultiplier(float value) override { FWindow.InputManager().SetIdleTimeMultipier(value); }
    void SetPowerSaving(bool on) override
    {
        // Without a session the choice is dropped here and not kept for a later one.
        if (TPaintingSession* s = FWindow.Session()) s->Engine().SetUserOptionPowerSavingMode(on);
    }
    void SetSavePreviewFile(bool on) override
    {
        if (TFileIOManager* io = FWindow.Commands().IO()) io->FlagSavePreviewFile = on;
    }
    void SetRotateAngleStep(float degrees) override { FWindow.View().TurnStepDeg = degrees; }
    void SetIncludePNGOnClipboard(bool on) override { FWindow.Aids().SetIncludePNGOnClipboard(on); }
    void SetTiltFlips(bool flipX, bool flipY, bool swapXY) override
    {
        TStylusHandler& stylus = FWindow.InputManager().Stylus;
        stylus.FlipX = flipX;
        stylus.FlipY = flipY;
        stylus.SwapXY = swapXY;
    }
    void SetMouseButtonsFlipped(bool on) override { FWindow.Pointer().MouseButtonsFlipped = on; }
    void SetDebugContext(bool on) override { FWindow.Display().SetDebugContext(on); }
    void SetSaveButtonMode(int mode) override { FWindow.Commands().SaveButtonMode = mode; }
    void SetRestoreLastFiles(bool on) override { FWindow.Life().RestoreLastFiles = on; }
    void SetLazyModeCompatible(bool on) override { FWindow.Pointer().LNPCompatible = on; }
    // A static member, so the choice holds for the dockable windows of the whole program, not just
    // this window's.
    void SetSnapToScreen(bool on) override { TFormDockable::ScreenSnapEnabled = on; }
    void SetBrandVisible(bool on) override { FWindow.Layout().SetBrandVisible(on); }
    void SetPressureForPenState(bool on) override { FWindow.Pointer().SetPressureForPenState(on); }
    void SetSaveBackupPaintMap(bool on) override
    {
        if (TFileIOManager* io = FWindow.Commands().IO()) io->SaveBackupPaintMap = on;
    }
    void SetMultiMouseEnabled(bool on) override { FWindow.Pointer().MultiMouseEnabled = on; }
    void SetGUIHints(bool on) override
    {
        // Keeps FHints and the installed filter in step: a first call with true changes nothing,
        // as no filter is installed yet.
        if (on == FHints) return;
        FHints = on;
        // A filter on the application sees the events of all its objects, so it is installed only
        // while hints are off. Qt drops it by itself when the host is deleted.
        if (on) qApp->removeEventFilter(this);
        else qApp->installEventFilter(this);
    }
    // With the hints off, no control shows its tool tip.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true ends the event before the widget can open its tip; other events pass
        // through untouched.
        if (!FHints && event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            QToolTip::hideText();
            return true;
        }
        return false;
    }
    void SetColorCapture(bool viaFile, bool viaAPI, int captureMode) override
    {
        TColorCapturer& capturer = FWindow.InputManager().ColorCapturer;
        capturer.CaptureMode = captureMode;
        capturer.SetViaAPIEnabled(viaAPI);
        // An exchange file is looked up only when file capture is wanted and the capturer has none
        // yet; later calls keep the one it has.
        if (viaFile && capturer.ExchangeFile().empty()) {
            std::string error;
            const std::string file = ColorCaptureExchangeFile(error);
            if (file.empty()) {
                ConsoleSay(error);
                // Only the local request is withdrawn: with both ways asked for and no file to be
                // had, capture by API stays on and capture by file is switched off below.
                viaFile = false;
            } else {
                capturer.SetExchangeFile(file);
            }
        }
        // Comes after the exchange file is set, so capture by file is not enabled without one.
        capturer.SetViaFileEnabled(viaFile);
    }
    // The qualified name is needed: inside the class the member hides the free function that takes
    // the window.
    void ClearPenIDProfiles() override { quillora::ClearPenIDProfiles(FWindow); }
    void SetPenIDSwitch(bool on, int vendorRangeHi, int typeRangeHi) override
    {
        TInputManager& input = FWindow.InputManager();
        input.PenIDSwitcher.Enabled = on;
        input.PenIDSwitcher.VendorRangeHi = vendorRangeHi;
        input.PenIDSwitcher.TypeRangeHi = typeRangeHi;
        // The same switch drives the stylus's own pen ID flag, so the two go on and off together.
        input.Stylus.WacomPenID.WACOMPenIDEnabled = on;
    }
    std::vector<QAction*> Actions() const override { return FWindow.Commands().Actions(); }
    QAction* Action(const QString& name) const override { return FWindow.Commands().Action(name); }
    std::string PresetFolder() const override { return GlobalPaths().INIFileCustomPath; }

private:
    TFormMain& FWindow;
    // Must start true to match the absent filter; starting false, a first SetGUIHints(false) would
    // return early and the tips would still show.
    bool FHints = true;
};

} // namespace

TDialogSystemSettings& MakeSystemSettingsDialog(TFormMain& window)
{
    auto* host = new TMainSystemSettingsHost(window);
    TConfigStore* store = window.Stored().FormStorage;
    // The session is used unchecked, so it must exist by now. The ini pointer and the flush
    // callback refer to the same store, which has to outlive the dialog.
    auto* dialog = new TDialogSystemSettings(window.Session()->Settings(),
                                             *host, store ? &store->Ini() : nullptr,
                                             [store] { if (store) store->Flush(); }, &window);
    // As a child, the host is deleted only after the dialog's own destructor body has run, so the
    // dialog can still reach it there.
    host->setParent(dialog);  // goes with the dialog
    dialog->Restore();
    return *dialog;
}

TGlobalPresetSection& MakeGlobalPresetSection(TFormMain& window, TFormSettings& form)
{
    TConfigStore* store = window.Stored().FormStorage;
    // Without a store the user's folder is left empty, while the default folder is passed either
    // way.
    const std::string folder = store ? GlobalPaths().INIFileCustomPath : std::string();
    auto* section = new TGlobalPresetSection(form, folder, GlobalPaths().DefaultPath, store ? &store->Ini() : nullptr,
                                             [store] { if (store) store->Flush(); });
    // The panels' managers by role; a panel this program does not have keeps its name.
    if (TFrBrush* brush = window.Tools().BrushPanel(); brush && brush->Presets()) {
        // The callbacks copy this raw pointer, so they must not run once the brush panel and its
        // manager are gone.
        TFrameProfileManager* m = brush->Presets();
        section->Preset().SetManager(TGlobalPresetRole::gpBrush,
                                     {.SelectedName = [m] { return m->SelectedProfileName(); },
                                      .Select = [m](const std::string& name) { return m->SelectProfileNamed(name); }});
    }
    if (TFrColors* colors = window.Tools().ColorPanel()) {
        // Each role is registered on its own, and each pass captures its own manager: if the pans'
        // manager is null, the loading role still gets its callbacks.
        for (auto [role, m] : {std::pair{TGlobalPresetRole::gpColorLoading, colors->ColorProfileManager()},
                               std::pair{TGlobalPresetRole::gpColorPans, colors->PanSetProfileManager()}})
            if (m)
                section->Preset().SetManager(role, {.SelectedName = [m] { return m->SelectedProfileName(); },
                                                    .Select = [m](const std::string& name) { return m->SelectProfileNamed(name); }});
    }
    section->OnWarning = [&window](const std::string& title, const std::string& text) {
        window.Aids().Notificator().ShowNotification(title, text);
    };
    // Runs after the managers and the warning handler are set, so that what it restores can use
    // them.
    section->Init();
    return *section;
}

} // namespace quillora
