// Keys, characters, the wheel and the middle-button menu, the escape cascade and dropped files.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMainCommands.h"

#include "files/FileIOManager.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

namespace quillora {


bool TMainCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
        // The action's own handling runs here, so its handler knows a key started it.
        FRunByShortcut = true;
        struct TReset {
            bool& F;
            ~TReset() { F = false; }
        } reset{FRunByShortcut};
        return static_cast<QObject*>(watched)->event(event);
    }
    if (watched != FForm.Canvas()) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        bool down = false, press = false;
        FForm.RunUserCommand("The key " + QKeySequence(e->keyCombination()).toString().toStdString(), [&] {
            down = FormKeyDown(e);
            press = !down && FormKeyPress(e);
        });
        return down || press;
    }
    case QEvent::Wheel: return FormMouseWheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress: case QEvent::MouseMove: case QEvent::TabletPress: case QEvent::TabletMove:
        FPointerClock.restart();
        return false;
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = e->mimeData()->urls();
        Log("WMDropFfiles: " + std::to_string(urls.size()));
        // Only the first dropped file opens.
        if (!urls.isEmpty() && urls.front().isLocalFile()) {
            e->acceptProposedAction();
            FForm.BringToFront();
            const std::string file = urls.front().toLocalFile().toStdString();
            FForm.RunUserCommand("Dropping " + file, [&] { LoadGeneralFile(file); });
        }
        return true;
    }
    default: return false;
    }
}

// Keys the canvas reads as rows of the action table: a key with its modifiers first ("PgUp",
// "Alt+,", "F8"), then the character typed ("q", "Shift+,", "<"). Characters that are shortcuts
// of menu actions reach those first.
bool TMainCommands::FormKeyDown(QKeyEvent* e)
{
    FForm.ResetIdle();
    return RunKeyRow(e);
}

bool TMainCommands::RunKeyRow(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const auto it = FKeyRows.find(e->key() | int(mods.toInt()));
    if (it == FKeyRows.end()) return false;
    Run(it->second);
    return true;
}

bool TMainCommands::FileIOBusy() const { return FArtworkLoading || (FIO && FIO->BusyOnFileIO()); }

bool TMainCommands::FormKeyPress(QKeyEvent* e)
{
    // During file input or output only Escape acts (a key row above).
    if (FileIOBusy()) {
        if (auto* c = Console()) c->DebugMsg("Key " + e->text().toStdString() + " waits out a file operation", 3);
        return !e->text().isEmpty();
    }
    // Single-frame stepping: Space lets the simulation take one more step.
    if (e->text() == QStringLiteral(" ") && e->modifiers() == Qt::NoModifier && Session() &&
        Session()->Sim().Stepper().SingleFrameMode) {
        Session()->Sim().Stepper().StepOnce();
        FForm.ResetIdle();
        return true;
    }
    return RunCharRow(e);
}

bool TMainCommands::RunCharRow(QKeyEvent* e)
{
    // With Ctrl, Alt or Meta the key rows acted: one change per key press.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e->text();
    if (text.size() != 1) return false;
    auto it = FCharRows.end();
    if (e->modifiers() & Qt::ShiftModifier) it = FCharRows.find(QStringLiteral("Shift+") + text);
    if (it == FCharRows.end()) it = FCharRows.find(text);
    if (it == FCharRows.end()) return false;
    Run(it->second);
    return true;
}

void TMainCommands::EscapeCascade()
{
    // The first state that applies ends; the others wait for the next Escape.
    THeadsUpCommands* hud = Hooks.HeadsUp;
    TBrushPanelCommands* brush = Hooks.Brush;
    TColorPanelCommands* colors = Hooks.Colors;
    if (hud && hud->QuickPickerVisible()) {
        hud->HideQuickPicker();
        return;
    }
    if (hud && hud->MMBMenuVisible()) {
        hud->HideMMBMenu();
        return;
    }
    if (hud && hud->GeometricAidOn()) {
        hud->SwitchGeometricAidOff();
        return;
    }
    if (brush && brush->PusherOn()) {
        brush->TogglePusher();
        return;
    }
    if (colors && colors->NoColorOn()) {
        colors->ToggleNoColor();
        return;
    }
    if (brush && brush->SprayerOn()) {
        brush->ToggleSprayer();
        return;
    }
    if (brush && brush->PigmentAdjusterOn()) {
        brush->DisablePigmentAdjuster();
        return;
    }
    if (brush && brush->EraserOn()) {
        brush->CycleEraser();
        return;
    }
    if (FForm.CursorManager().ReleaseOneViewIcon()) return;
    if (FForm.View().StraightenView()) return;
    if (FForm.isFullScreen()) {
        FForm.showNormal();
        return;
    }
    if (ToolWinToggler().Hiding()) {
        ToolWinToggler().Toggle();
        FForm.activateWindow();
    }
}

bool TMainCommands::ToolWindowsHidden() const { return ToolWinToggler().Hiding(); }

bool TMainCommands::FormMouseWheel(QWheelEvent* e)
{
    if (FForm.PauseForDialogInteraction()) return false;
    if (FWheelBusy) {
        Log("Skip Wheel");
        return true;
    }
    // Cleared however the handling ends, so a failure never blocks later wheel turns.
    FWheelBusy = true;
    struct TClear {
        bool& B;
        ~TClear() { B = false; }
    } clear{FWheelBusy};
    const bool alternate = e->buttons() & (Qt::MiddleButton | Qt::RightButton);
    const int delta = e->angleDelta().y();
    if (Hooks.HeadsUp && Hooks.HeadsUp->MMBMenuVisible()) Hooks.HeadsUp->MMBMenuMoveSelection(delta);
    else OnMMBMenuRotate(delta, e->position().toPoint(), Hooks.HeadsUp ? Hooks.HeadsUp->MMBMenuSelected() : MMBMenuItem, alternate);
    FForm.ResetIdle();
    FForm.Canvas()->RequestFrame();
    return true;
}

void TMainCommands::OnMMBMenuRotate(int wheelDelta, QPoint mousePos, int menuItem, bool alternateMode)
{
    const bool up = wheelDelta > 0;
    switch (menuItem) {
    case 0: Run(up ? QStringLiteral("Action_Brush_Size_More") : QStringLiteral("Action_Brush_Size_Less")); break;
    case 1: Run(up ? QStringLiteral("Action_Lightness_More") : QStringLiteral("Action_Lightness_Less")); break;
    case 2: Run(up ? QStringLiteral("Action_Wetness_More") : QStringLiteral("Action_Wetness_Less")); break;
    case 3: Run(up ? QStringLiteral("Action_Scratchiness_More") : QStringLiteral("Action_Scratchiness_Less")); break;
    case 4:
        if (!alternateMode) {
            FForm.View().ZoomAtPoint(mousePos, wheelDelta);
            break;
        }
        [[fallthrough]];
    case 5: Run(up ? QStringLiteral("Action_View_Rotate_Left") : QStringLiteral("Action_View_Rotate_Right")); break;
    case 6:
        if (up) DoUserRedo();
        else DoUserUndo();
        break;
    default: break;
    }
}

} // namespace quillora
