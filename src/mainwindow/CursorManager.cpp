/*
 * Derives the canvas mode from held keys and view icons. UpdateKeyPressed refreshes the flags, the
 * state tests combine them with the icons and remote inputs, and ApplyCursor hands the winning
 * cursor to the window. THeldKeys builds key states from application events.
 */
#include "mainwindow/CursorManager.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quillora {

void TCursorManager::UpdateKeyPressed(bool space, bool ctrl, bool alt, bool shift, bool mButton,
                                      bool menu_IconTranslateDown, bool aidEnabled)
{
    PanKeyPressed = space || mButton;
    SpaceCtrlPressed = space && ctrl;
    SpaceAltPressed = space && alt;
    const bool eyeDropper = EyeDropperOn && EyeDropperOn();
    const bool erasing = EraserErasing && EraserErasing();
    // Shift gives way to the aid, Alt, the eye-dropper and the eraser.
    MoveKeyPressed = (shift || menu_IconTranslateDown) && !aidEnabled && !alt && !eyeDropper && !erasing;
    CtrlPressed = ctrl;
    AltPressed = alt;
    if (SpaceAltPressed) FReadyToAcceptSingleAlt = false;
    // Catches the release of Alt by comparing with the previous call, which is why FLastAltPressed
    // is updated last.
    if (FLastAltPressed && !alt && FClock) FResetTimerStart = FClock();
    if (shift != ShiftPressed) {
        ShiftPressed = shift;
        if (OnShiftChange) OnShiftChange();
    }
    AidAdjustAnglelPressed = ctrl && aidEnabled && !shift;
    AidRadialPressed = ctrl && aidEnabled && shift;
    ApplyCursor();
    FLastAltPressed = AltPressed;
}

void TCursorManager::PollResetTimer(double now)
{
    // A negative start means no timer runs. Alt released at 12.0 s makes a poll at 12.9 do nothing
    // and one at 13.0 set the flag.
    if (FResetTimerStart < 0 || now - FResetTimerStart < 1.0) return;
    FResetTimerStart = -1;
    FReadyToAcceptSingleAlt = true;
}

bool TCursorManager::PanViewOrContentState()
{
    return PanKeyPressed || FViewPanIconDown || MoveKeyPressed || RemotePanKeyPressed;
}

bool TCursorManager::InInteractState()
{
    return PanViewOrContentState() || RotateState() || ZoomState() || MoveKeyPressed || SingleTouchPanning ||
           AidAdjustAnglelPressed;
}

TSceneCursorId TCursorManager::SceneCursor()
{
    // The order is the priority. Moving content and Space with Ctrl or Alt also count as panning,
    // so panning must be tested after them.
    if (MoveKeyPressed) return TSceneCursorId::Move;
    if (ZoomState()) return TSceneCursorId::Zoom;
    if (RotateState() || AidAdjustAnglelPressed) return TSceneCursorId::Rotate;
    if (PanViewOrContentState()) return TSceneCursorId::Panning;
    if (FActiveLayerNotVisible) return TSceneCursorId::No;
    return FShowCursor ? TSceneCursorId::Default : TSceneCursorId::Hidden;
}

void TCursorManager::SetShowCursor(bool value)
{
    FShowCursor = value;
    ApplyCursor();
}

void TCursorManager::ApplyCursor()
{
    if (OnSetCursor) OnSetCursor(SceneCursor());
}

THeldKeys::THeldKeys(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

THeldKeys::~THeldKeys()
{
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool THeldKeys::eventFilter(QObject* /*watched*/, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        FHeld.insert(k->key());
        break;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Auto-repeat can send releases while the key is still down.
        if (!k->isAutoRepeat()) FHeld.erase(k->key());
        break;
    }
    // Releases made while another application is active do not arrive here, so keys would stay
    // held.
    case QEvent::ApplicationDeactivate: FHeld.clear(); break;
    default: break;
    }
    // The filter only watches; false lets the event travel on.
    return false;
}

} // namespace quillora
