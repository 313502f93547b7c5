#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/ShortcutSetup.h"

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
