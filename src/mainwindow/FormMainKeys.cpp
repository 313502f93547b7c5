// Keys, characters, the wheel and the middle-button menu, the escape cascade and dropped files.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMainCommands.h"

#include "files/FileIOManager.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

namespace quillora {

namespace {

// The application-command numbers of the media and browser keys.
int AppCommandOf(int key)
{
    switch (key) {
    case Qt::Key_Back: return 1;
    case Qt::Key_Forward: return 2;
    case Qt::Key_Refresh: return 3;
    case Qt::Key_Stop: return 4;
    case Qt::Key_Search: return 5;
    case Qt::Key_Favorites: return 6;
    case Qt::Key_HomePage: return 7;
    case Qt::Key_VolumeMute: return 8;
    case Qt::Key_VolumeDown: return 9;
    case Qt::Key_VolumeUp: return 10;
    case Qt::Key_MediaNext: return 11;
    case Qt::Key_MediaPrevious: return 12;
    case Qt::Key_MediaStop: return 13;
    case Qt::Key_MediaPlay: case Qt::Key_MediaTogglePlayPause: return 14;
    case Qt::Key_LaunchMail: return 15;
    default: return 0;
    }
}

} // namespace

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
            press = FormKeyPress(e);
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

bool TMainCommands::FormKeyDown(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    bool handled = true;
    switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backtab:
        // Tab never moves the focus: it hides or shows the tool windows.
        if (!(mods & Qt::AltModifier)) {
            ToolWinToggler().Toggle();
            FForm.activateWindow();
            FForm.Canvas()->setFocus();
        }
        return true;
    case Qt::Key_PageUp: Run(QStringLiteral("Action_View_Rotate_Left")); break;
    case Qt::Key_PageDown: Run(QStringLiteral("Action_View_Rotate_Right")); break;
    case Qt::Key_Home: Run(QStringLiteral("Action_View_Reset")); break;
    case Qt::Key_Delete: Run(QStringLiteral("Action_Clear_Active_Layer")); break;
    case Qt::Key_F2: case Qt::Key_F3: case Qt::Key_F4: case Qt::Key_F5: case Qt::Key_F6: case Qt::Key_F7:
        if (Hooks.HotkeyToggleForm) Hooks.HotkeyToggleForm(key - Qt::Key_F2);
        break;
    case Qt::Key_F8:
        if (Hooks.ShowQuickColorPicker) Hooks.ShowQuickColorPicker();
        break;
    case Qt::Key_F13:
        if (mods & Qt::AltModifier) Run(QStringLiteral("Action_View_Rotate_Right"));
        break;
    case Qt::Key_F14:
        if (mods & Qt::AltModifier) Run(QStringLiteral("Action_View_Rotate_Left"));
        break;
    case Qt::Key_F18: case Qt::Key_F19: case Qt::Key_F20:
        // The pen's top-button keys (click, double click, press and hold), with Meta.
        if ((mods & Qt::MetaModifier) && Hooks.PenTopButton) Hooks.PenTopButton(Qt::Key_F20 - key);
        break;
    default: handled = false;
    }
    if (const int command = AppCommandOf(key); command > 0) {
        if (Hooks.AppCommand) Hooks.AppCommand(command);
        handled = true;
    }
    const bool comma = key == Qt::Key_Comma, period = key == Qt::Key_Period;
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
            ZoomIn();
            handled = true;
        } else if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
            ZoomOut();
            handled = true;
        } else if ((comma || period) && Hooks.UserShiftAdjust) {
            Hooks.UserShiftAdjust(comma ? -0.1f : 0.1f);
        }
        if (comma || period) handled = true;
    } else if (mods == Qt::AltModifier && (comma || period)) {
        if (Hooks.UserSaturationAdjust) Hooks.UserSaturationAdjust(comma ? -0.1f : 0.1f);
        handled = true;
    } else if (mods == (Qt::ControlModifier | Qt::AltModifier) && (comma || period)) {
        if (Hooks.UserHueAdjust) Hooks.UserHueAdjust(comma ? -0.1f : 0.1f);
        handled = true;
    }
    FForm.ResetIdle();
    return handled;
}

bool TMainCommands::FileIOBusy() const { return FArtworkLoading || (FIO && FIO->BusyOnFileIO()); }

bool TMainCommands::FormKeyPress(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        EscapeCascade();
        return true;
    }
    // During file input or output only Escape acts.
    if (FileIOBusy()) return true;
    // With Ctrl or Alt the key-down branch above acted: one change per key press.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e->text();
    if (text.size() != 1) return false;
    const QChar ch = text.at(0);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    auto call = [](const std::function<void(float)>& f, float v) {
        if (f) f(v);
    };
    auto run0 = [](const std::function<void()>& f) {
        if (f) f();
    };
    switch (ch.toUpper().unicode()) {
    case '+': case '=': ZoomIn(); return true;
    case '-': case '_': ZoomOut(); return true;
    case ',': call(shift ? Hooks.UserSaturationAdjust : Hooks.UserLightnessAdjust, -0.1f); return true;
    case '.': call(shift ? Hooks.UserSaturationAdjust : Hooks.UserLightnessAdjust, 0.1f); return true;
    case '/': run0(Hooks.UserResetAdjustment); return true;
    case '<': Run(QStringLiteral("Action_Deposition_Blend_less")); return true;
    case '>': Run(QStringLiteral("Action_Deposition_Blend_More")); return true;
    case 'A': if (Hooks.StepScratchiness) Hooks.StepScratchiness(false); return true;
    case 'S': if (Hooks.StepScratchiness) Hooks.StepScratchiness(true); return true;
    case 'F': run0(Hooks.ToggleFreezeFlow); return true;
    case 'M': call(Hooks.SprayerRadiusDelta, 0.1f); return true;
    case 'N': call(Hooks.SprayerRadiusDelta, -0.1f); return true;
    // Q: upper case more wetness, lower case less; W the other way round.
    case 'Q': if (Hooks.WetnessStep) Hooks.WetnessStep(ch == QLatin1Char('Q')); return true;
    case 'W': if (Hooks.WetnessStep) Hooks.WetnessStep(ch == QLatin1Char('w')); return true;
    case '[': if (Hooks.StepBrushSize) Hooks.StepBrushSize(-1); return true;
    case ']': if (Hooks.StepBrushSize) Hooks.StepBrushSize(1); return true;
    case 'U': run0(Hooks.TogglePusher); return true;
    case '\\': FAutoSaver->TimerStep(); return true;
    case '`': run0(Hooks.ToggleOverlayVisible); return true;
    case '~': run0(Hooks.ToggleOverlayVisibleBackward); return true;
    case '{': Run(QStringLiteral("Action_MasterAlpha_Dec")); return true;
    case '}': Run(QStringLiteral("Action_MasterAlpha_Inc")); return true;
    default: break;
    }
    if (ch.isDigit()) {
        if (Hooks.SelectColorPreset) Hooks.SelectColorPreset(ch.digitValue());
        return true;
    }
    return false;
}

void TMainCommands::EscapeCascade()
{
    for (const TCommandHooks::TEscapeStep& step : Hooks.EscapeSteps)
        if (step.Applies && step.Applies()) {
            if (step.Run) step.Run();
            return;
        }
    if (FForm.Camera().AngleDeg() != 0 || PendingCameraRotateAngle != 0) {
        PendingCameraRotateAngle = 0;
        FForm.Camera().SetAngleDeg(0);
        FForm.Canvas()->update();
        return;
    }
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
    if (Hooks.MMBMenuVisible && Hooks.MMBMenuVisible() && Hooks.MMBMenuMoveSelection) Hooks.MMBMenuMoveSelection(delta);
    else OnMMBMenuRotate(delta, e->position().toPoint(), MMBMenuItem, alternate);
    FForm.ResetIdle();
    FForm.Canvas()->update();
    return true;
}

void TMainCommands::OnMMBMenuRotate(int wheelDelta, QPoint mousePos, int menuItem, bool alternateMode)
{
    const bool up = wheelDelta > 0;
    switch (menuItem) {
    case 0: if (Hooks.StepBrushSize) Hooks.StepBrushSize(up ? 1 : -1); break;
    case 1: if (Hooks.UserLightnessAdjust) Hooks.UserLightnessAdjust(up ? 0.1f : -0.1f); break;
    case 2: if (Hooks.WetnessStep) Hooks.WetnessStep(up); break;
    case 3: if (Hooks.StepScratchiness) Hooks.StepScratchiness(up); break;
    case 4:
        if (!alternateMode) {
            ZoomAtPoint(mousePos, wheelDelta);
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

void TMainCommands::ZoomIn()
{
    FForm.Camera().SetSceneScale(FForm.Camera().SceneScale() * 1.1f);
    FForm.ResetIdle();
    FForm.Canvas()->update();
}

void TMainCommands::ZoomOut()
{
    FForm.Camera().SetSceneScale(FForm.Camera().SceneScale() / 1.1f);
    FForm.ResetIdle();
    FForm.Canvas()->update();
}

void TMainCommands::ZoomAtPoint(QPoint clientPoint, int delta)
{
    const double dpr = FForm.Canvas()->devicePixelRatioF();
    FForm.Camera().ZoomAbout({float(clientPoint.x() * dpr), float(clientPoint.y() * dpr)}, float(delta + 1000) / 1000.0f);
    FForm.ResetIdle();
    FForm.Canvas()->update();
}

} // namespace quillora
