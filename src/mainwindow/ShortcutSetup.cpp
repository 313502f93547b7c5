#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/ShortcutSetup.h"

#include "input/InputManager.h"
#include "input/devices/JoystickHandler.h"

#include "brush/BrushHead.h"
#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/FrBrush.h"
#include "panels/colors/FrColors.h"
#include "panels/layers/FrLayers.h"

#include <QAction>

namespace quillora {

TShortcutSetup::TShortcutSetup(TFormMain& window, TMainCommands& commands)
    : QObject(&window), FWindow(window), FCommands(commands),
      FStore(std::make_unique<TConfigStore>(GlobalPaths().INIFileCustomPath + TDialogShortcut::FileName, false))
{
    setObjectName(QStringLiteral("ShortcutSetup"));
    FStore->OnError = [](const std::string& error) { ConsoleSay(error); };
    FDialog = new TDialogShortcut(*this, &window);
    for (const std::string& line : FDialog->Restore(FStore->Ini())) ConsoleSay(line);
    // The game controllers the window reads feed the dialog's controller frames. The window's
    // input goes before its children (this object and the dialog), so no call comes after.
    TJoystickHandler& pad = window.InputManager().Joystick;
    TDialogShortcut* dialog = FDialog;
    TJoystickListener listener;
    listener.OnInput = [dialog](const TJoystickAxes& a, TJoyButtons buttons) {
        dialog->OnJoystickInput({a.X, a.Y, a.Z, a.R, a.U, a.V}, buttons);
    };
    listener.OnButtonDown = [dialog](TJoyButtons buttons) { dialog->OnJoystickButtonEvent(buttons); };
    listener.OnButtonUp = [dialog](TJoyButtons buttons) { dialog->OnJoystickButtonUp(buttons); };
    listener.OnPOV = [dialog](float degrees) { dialog->OnJoystickPOV(degrees); };
    listener.OnIdle = [dialog] { dialog->OnJoystickIdle(); };
    listener.OnDevicesChanged = [dialog, &pad] {
        if (pad.FirstControllerName().empty() && !pad.DXDeviceActive()) dialog->OnJoystickRemoved();
    };
    pad.Subscribe(std::move(listener));
    FDialog->OnControllerEnabledChange = [&window](bool on) { window.SetJoystickUserEnabled(on); };
    window.SetJoystickUserEnabled(FDialog->JoystickEnabled());
}

void TShortcutSetup::Store()
{
    FDialog->Save(FStore->Ini());
    FStore->Flush();
}

bool TShortcutSetup::RunShortcutAction(const std::string& name)
{
    QAction* action = FCommands.Action(QString::fromStdString(name));
    if (!action) return false;
    action->trigger();
    return true;
}

bool TShortcutSetup::RunShortcutTask(TShortcutAssigment task, bool pressed)
{
    using enum TShortcutAssigment;
    TPaintingSession* session = FWindow.Session();
    switch (task) {
    case saEraseState:
        if (!session) return false;
        session->Head().Eraser.SetControl(pressed ? TEraserControl::ecErase : TEraserControl::ecOff);
        return true;
    case saColorPickerTog:
        if (!FWindow.ColorPanel()) return false;
        FWindow.ColorPanel()->ToggleEyeDropper();
        return true;
    case saSprayerTog:
        if (!FCommands.Hooks.Brush) return false;
        FCommands.Hooks.Brush->ToggleSprayer();
        return true;
    case saPigmentInc: case saPigmentDec:
        if (!session) return false;
        if (task == saPigmentInc) session->Head().TogglePigmentAmountAdjusterInc();
        else session->Head().TogglePigmentAmountAdjusterDec();
        return true;
    case saLyrStainInc: case saLyrStainDec:
        if (!FWindow.LayersPanel()) return false;
        FWindow.LayersPanel()->SetStainDelta(task == saLyrStainInc ? 0.1f : -0.1f);
        return true;
    default: return false;
    }
}

void TShortcutSetup::HeldStatesChanged() { FWindow.CursorManager().UpdateRemoteState(FDialog->PanKeyPressed); }

void TShortcutSetup::WakeUp() { FWindow.ResetIdle(); }

void TShortcutSetup::ShortcutLog(const std::string& line) { FCommands.Log(line); }

} // namespace quillora
