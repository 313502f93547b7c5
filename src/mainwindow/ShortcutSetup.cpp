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
#include "params/SettingsModel.h"
#include "settings/ShortcutManager.h"
#include "view/HUDScene.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

namespace quillora {

TShortcutSetup::TShortcutSetup(TFormMain& window, TMainCommands& commands)
    : QObject(&window), FWindow(window), FCommands(commands),
      FStore(std::make_unique<TConfigStore>(GlobalPaths().INIFileCustomPath + TDialogShortcut::FileName, false))
{
    setObjectName(QStringLiteral("ShortcutSetup"));
    FStore->OnError = [](const std::string& error) { ConsoleSay(error); };
    window.ShortcutDialog = [this] { return &Dialog(); };
}

TDialogShortcut& TShortcutSetup::Dialog()
{
    if (FDialog) return *FDialog;
    TFormMain& window = FWindow;
    FDialog = new TDialogShortcut(*this, &window);
    for (const std::string& line : FDialog->Restore(FStore->Ini())) ConsoleSay(line);
    FDialog->InitShortcutManager(ShortcutManager());
    for (const std::string& line : ShortcutManager().LoadAssignments(FStore->Ini())) ConsoleSay(line);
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
    FDialog->OnControllerEnabledChange = [&window](bool on) { window.Devices().SetJoystickUserEnabled(on); };
    window.Devices().SetJoystickUserEnabled(FDialog->JoystickEnabled());
    // The devices picked by index: the reader lists and opens them.
    FDialog->OnListDevices = [&pad] {
        pad.CreateJoystickIfNeeded();
        return pad.Init();
    };
    FDialog->OnSelectDevice = [&pad](int index) { return pad.SelectDXDevice(index); };
    if (FDialog->findChild<QCheckBox*>(QStringLiteral("CheckBox_DXDevice"))->isChecked()) FDialog->RefreshDevices();
    // The middle-button menu, once the heads-up widgets exist; the barrel box is the settings'.
    FDialog->OnMMBMenuEnabledChange = [this](bool) { ApplyMMBMenu(); };
    FDialog->OnMMBMenuItemChange = [this](int item) {
        if (FWindow.HUD().HasScene()) FWindow.HUD().Scene().MMBMenu.SetSelected(item);
    };
    FDialog->OnBarrelButtonChange = [this](bool on) {
        if (FWindow.Session()) FWindow.Session()->Settings().SetChecked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt, on);
    };
    FDialog->OnShowing = [this] {
        ApplyMMBMenu();
        if (FWindow.Session())
            FDialog->Init(FWindow.Session()->Settings().Checked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt));
    };
    ApplyMMBMenu();
    return *FDialog;
}

void TShortcutSetup::ApplyMMBMenu()
{
    if (!FWindow.HUD().HasScene()) return;
    THUDMenu& menu = FWindow.HUD().Scene().MMBMenu;
    std::vector<std::string> captions;
    for (int i = 0; i < menu.ItemCount(); ++i) captions.push_back(menu.Caption(i));
    FDialog->InitMMBMenuItems(captions, menu.Selected());
    menu.SetEnabled(FDialog->MMBMenuEnabled());
    if (!menu.Enabled() && menu.Visible()) menu.SetVisible(false);
}

void TShortcutSetup::Store()
{
    if (!FDialog) return;
    FDialog->Save(FStore->Ini());
    ShortcutManager().SaveAssignments(FStore->Ini());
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
        if (!FWindow.Tools().ColorPanel()) return false;
        FWindow.Tools().ColorPanel()->ToggleEyeDropper();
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
        if (!FWindow.Tools().LayersPanel()) return false;
        FWindow.Tools().LayersPanel()->SetStainDelta(task == saLyrStainInc ? 0.1f : -0.1f);
        return true;
    default: return false;
    }
}

void TShortcutSetup::HeldStatesChanged()
{
    FWindow.CursorManager().UpdateRemoteStates(FDialog->PanKeyPressed, FDialog->ZoomKeyPressed, FDialog->RotateKeyPressed);
    // A held colour-picker input works as a held Alt: the eye-dropper is on while it is held.
    TFrColors* colors = FWindow.Tools().ColorPanel();
    if (!colors) return;
    const bool dropperOn = colors->ColorSourceUI() == TColorSourceUI::csEyeDropper;
    if (FDialog->ColorPickerKeyPressed && !dropperOn && !FWindow.Stroking()) {
        colors->ToggleEyeDropper();
        FEyeDropperHeld = true;
    } else if (!FDialog->ColorPickerKeyPressed && FEyeDropperHeld) {
        FEyeDropperHeld = false;
        if (dropperOn) colors->ToggleEyeDropper();
    }
}

void TShortcutSetup::WakeUp() { FWindow.ResetIdle(); }

void TShortcutSetup::ShortcutLog(const std::string& line) { FCommands.Log(line); }

} // namespace quillora
