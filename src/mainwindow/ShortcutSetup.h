#pragma once
// The shortcut dialog as the main window has it: made with the window's commands, its tasks
// carried out on the window (action rows through their gates, the few other tasks on the
// painting and panels), its assignments read from "Shortcuts.cfg" in the settings folder when it
// is made and written there when the window stores its values.

#include "mainwindow/ConfigStores.h"
#include "settings/ShortcutDialog.h"

#include <QObject>

#include <memory>

namespace quillora {

class TFormMain;
class TMainCommands;

class TShortcutSetup final : public QObject, public TShortcutTaskHost {
public:
    TShortcutSetup(TFormMain& window, TMainCommands& commands);
    TDialogShortcut& Dialog() { return *FDialog; }
    // Writes the assignments into "Shortcuts.cfg" (not when the file could not be read, nor
    // once the settings folder was replaced in this run).
    void Store();

    bool RunShortcutAction(const std::string& name) override;
    bool RunShortcutTask(TShortcutAssigment task, bool pressed) override;
    void HeldStatesChanged() override;
    void WakeUp() override;
    void ShortcutLog(const std::string& line) override;

private:
    // The heads-up middle-button menu follows the dialog's box and list.
    void ApplyMMBMenu();
    bool FEyeDropperHeld = false;  // the held colour-picker input switched the eye-dropper on
    TFormMain& FWindow;
    TMainCommands& FCommands;
    std::unique_ptr<TConfigStore> FStore;
    TDialogShortcut* FDialog;
};

} // namespace quillora
