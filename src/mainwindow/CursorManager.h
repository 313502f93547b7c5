#pragma once
// TCursorManager: whether a drag on the canvas paints, pans, zooms, rotates or moves layer
// content, decided by held keys and the view toggle buttons, and the canvas cursor that says so.
// THeldKeys: the keys held now, for the per-frame key poll (the window system reports key
// changes, not key states, so an application filter follows them).

#include <QObject>

#include <functional>
#include <set>

namespace quillora {

// The canvas cursors, by the numbers the cursor resources had.
enum class TSceneCursorId : int {
    Hidden = -1, Default = 0, Panning = 5, Brush = 6, Zoom = 7, Move = 9, Rotate = 10, No = -18,
};

class TCursorManager {
public:
    // The held keys, once per frame.
    void UpdateKeyPressed(bool space, bool ctrl, bool alt, bool shift, bool mButton, bool menu_IconTranslateDown,
                          bool aidEnabled);
    void UpdateRemoteState(bool panKeyPressed) { RemotePanKeyPressed = panKeyPressed; }
    // The held zoom and rotate inputs of the shortcut dialog: a drag zooms or turns the view.
    void UpdateRemoteStates(bool pan, bool zoom, bool rotate)
    {
        RemotePanKeyPressed = pan;
        RemoteZoomKeyPressed = zoom;
        RemoteRotateKeyPressed = rotate;
        ApplyCursor();
    }

    bool AnySpaceCompKey() const { return SpaceCtrlPressed || SpaceAltPressed; }
    bool PanViewOrContentState();
    bool RotateState() const { return SpaceAltPressed || FViewRotateIconDown || RemoteRotateKeyPressed; }
    bool ZoomState() const { return SpaceCtrlPressed || FViewZoomIconDown || RemoteZoomKeyPressed; }
    bool InInteractState();
    TSceneCursorId SceneCursor();

    bool ShowCursor() const { return FShowCursor; }
    void SetShowCursor(bool value);
    void SetViewPanIconDown(bool value) { FViewPanIconDown = value; ApplyCursor(); ViewIconChanged(); }
    void SetViewZoomIconDown(bool value) { FViewZoomIconDown = value; ApplyCursor(); ViewIconChanged(); }
    void SetViewRotateIconDown(bool value) { FViewRotateIconDown = value; ApplyCursor(); ViewIconChanged(); }
    bool ViewPanIconDown() const { return FViewPanIconDown; }
    bool ViewZoomIconDown() const { return FViewZoomIconDown; }
    bool ViewRotateIconDown() const { return FViewRotateIconDown; }
    // A view icon went down or up (the settings window's view buttons follow).
    std::function<void()> OnViewIconChange;
    // Escape: releases the rotate icon, else the zoom icon, else the pan icon; false when none was down.
    bool ReleaseOneViewIcon()
    {
        if (FViewRotateIconDown) SetViewRotateIconDown(false);
        else if (FViewZoomIconDown) SetViewZoomIconDown(false);
        else if (FViewPanIconDown) SetViewPanIconDown(false);
        else return false;
        return true;
    }
    void SetActiveLayerNotVisible(bool value) { FActiveLayerNotVisible = value; ApplyCursor(); }
    bool ReadyToAcceptSingleAlt() const { return FReadyToAcceptSingleAlt; }
    void SetReadyToAcceptSingleAlt(bool value) { FReadyToAcceptSingleAlt = value; }
    // The reset timer of a lone Alt (1000 ms), polled with the time in seconds.
    void PollResetTimer(double now);
    void SetClock(std::function<double()> clock) { FClock = std::move(clock); }

    // The canvas takes the cursor (the window applies it).
    std::function<void(TSceneCursorId)> OnSetCursor;
    // The brush panel's eraser and the colour panel's eye-dropper, asked when Shift is held.
    std::function<bool()> EyeDropperOn, EraserErasing;
    std::function<void()> OnShiftChange;

    bool PanKeyPressed = false, SpaceCtrlPressed = false, SpaceAltPressed = false, MoveKeyPressed = false;
    bool ShiftPressed = false, CtrlPressed = false, AltPressed = false;
    bool SingleTouchPanning = false;
    bool AidAdjustAnglelPressed = false, AidRadialPressed = false;
    bool RemotePanKeyPressed = false, RemoteZoomKeyPressed = false, RemoteRotateKeyPressed = false;

private:
    void ApplyCursor();
    void ViewIconChanged()
    {
        if (OnViewIconChange) OnViewIconChange();
    }
    bool FShowCursor = false;
    bool FViewZoomIconDown = false, FViewRotateIconDown = false, FViewPanIconDown = false;
    bool FReadyToAcceptSingleAlt = true;
    bool FLastAltPressed = false;
    bool FActiveLayerNotVisible = false;
    double FResetTimerStart = -1;
    std::function<double()> FClock;
};

// The keys held now, followed through an application event filter.
class THeldKeys : public QObject {
public:
    explicit THeldKeys(QObject* parent = nullptr);
    ~THeldKeys() override;
    bool Held(int key) const { return FHeld.count(key) > 0; }
    void Clear() { FHeld.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<int> FHeld;
};

} // namespace quillora
