#pragma once
// The shortcut dialog as the main window has it: its tasks carried out on the window (action rows
// through their gates, the few other tasks on the painting and panels), its assignments read
// from "Shortcuts.cfg" in the settings folder when it is made and written there when the window
// stores its values. The dialog is made on its first use (its action, an input whose task it
// holds), at the latest once the window's first frame has shown: nothing of it is on screen
// before, and building it is a good part of a start.

#include "mainwindow/ConfigStores.h"
#include "settings/ShortcutDialog.h"

#include <QObject>

#include <memory>

namespace quillora {

class TFormMain;
class TMainCommands;

class TShortcutSetup final : public QObject, public TShortcutTaskHost, public TPeripheralCommands {
public:
    // Reads "Shortcuts.cfg"; the dialog is not made yet.
    TShortcutSetup(TFormMain& window, TMainCommands& commands);
    // The dialog; the first call makes it with the stored assignments and applies them (the
    // controller switch, the device list, the middle-button menu).
    TDialogShortcut& Dialog();
    bool DialogMade() const { return FDialog != nullptr; }
    // Writes the assignments into "Shortcuts.cfg" (not when the file could not be read, nor
    // once the settings folder was replaced in this run, nor while the dialog, the only place
    // they change, was never made).
    void Store();

    // The application-command keys and the pen's top button go to the dialog's frames.
    void AppCommand(int command) override { Dialog().AppCommand(command); }
    void PenTopButton(int button) override { Dialog().PenTopButton(button); }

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
    TDialogShortcut* FDialog = nullptr;  // owned by the window once made
};

} // namespace quillora
