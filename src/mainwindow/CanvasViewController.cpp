/*
 * Changes the canvas camera's zoom, angle and position for wheel, keys and gestures, and reports
 * each change to the host. Zooms meet in ZoomViewAbout, which applies the limits; ResetView sets
 * its levels on the camera directly. FInZoomToAll remembers which reset level is showing, 0 to 2,
 * and turns to -1 once the user zooms, turns or pans away, so the reset cycle starts over at the
 * fit. Turns asked for by actions wait in FPendingTurnDeg until ApplyPendingTurn runs.
 */
#include "mainwindow/CanvasViewController.h"

#include "mainwindow/ActionRegistry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quillora {

namespace {

constexpr float FitZoomCap = 1.75f;  // the minimum zoom is half the fit, or of this when less
constexpr float SnapAngleDeg = 0.001f;

} // namespace

float TCanvasViewController::MinPixelScale() const
{
    // A fit of 1 gives a minimum of 0.5; a fit of 3 is capped to 1.75 and gives 0.875.
    const float fit = FCamera.FitScale();
    return std::min(fit, FitZoomCap) / 2;
}

void TCanvasViewController::SetPixelScale(float pixelScale)
{
    // A zoom of 0 or less (or no number) would leave no scale to divide by: the minimum then.
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = MinPixelScale();
    const float s = std::clamp(pixelScale, MinPixelScale(), MaxPixelScale());
    if (s != FCamera.PixelScale()) {
        FCamera.SetPixelScale(s);
        FHost.UpdateFPSOrZoomDisplay();
    }
    if (FCamera.PixelScale() != 1 && FCamera.PixelScale() != 2) FInZoomToAll = -1;
}

void TCanvasViewController::ZoomViewAbout(QPointF pos, float factor)
{
    const float before = FCamera.PixelScale();
    float target = before * factor;
    if (!(target > 0) || !std::isfinite(target)) target = MinPixelScale();
    float low = 0, high = 0;
    // The device's limits come first, so the view's own clamp below has the last word; where low
    // exceeds high, low wins.
    if (DeviceZoomLimits && DeviceZoomLimits(low, high)) target = std::max(std::min(target, high), low);
    target = std::clamp(target, MinPixelScale(), MaxPixelScale());
    if (target != before) FCamera.ZoomAbout(FHost.DevicePoint(pos), target / before);
    if (FCamera.PixelScale() != 1 && FCamera.PixelScale() != 2) FInZoomToAll = -1;
    FHost.UpdateFPSOrZoomDisplay();
    FHost.NoteViewChange(true, false, false);
    FHost.ResetIdle();
}

// A delta of 120 zooms by 1.12; one of -1000 or less makes the factor zero or negative, which ends
// at the minimum zoom.
void TCanvasViewController::ZoomByWheelDelta(QPointF pos, float delta) { ZoomViewAbout(pos, 1 + delta / 1000); }

void TCanvasViewController::RotateViewAbout(QPointF pos, float deltaDeg)
{
    if (!std::isfinite(deltaDeg)) return;
    FCamera.RotateAbout(FHost.DevicePoint(pos), deltaDeg);
    // Rounding can leave a tiny angle after turning back; an exact 0 lets StraightenView see the
    // view as level.
    if (std::abs(FCamera.AngleDeg()) < SnapAngleDeg) FCamera.SetAngleDeg(0);
    FInZoomToAll = -1;
    FHost.NoteViewChange(false, true, false);
    FHost.ResetIdle();
}

void TCanvasViewController::PanViewByScreenDelta(QPointF delta)
{
    const glm::vec2 d = FHost.DevicePoint(delta);
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    FCamera.PanByScreenDelta(d);
    FInZoomToAll = -1;
    FHost.NoteViewChange(false, false, true);
    FHost.ResetIdle();
}

// Levels towards 0 degrees only: with a threshold of 5, an angle of 3 is turned back about the
// view's centre, while 88 stays.
void TCanvasViewController::SnapToRightAngles(float thresDeg)
{
    if (std::abs(FCamera.AngleDeg()) >= thresDeg) return;
    FCamera.RotateAbout(FHost.DevicePoint(FHost.ViewCentre()), -FCamera.AngleDeg());
    FCamera.SetAngleDeg(0);
    FHost.ResetGestureRotation();
}

// Level 0 fits, 1 is 1:1 and any other is 2:1. Repainting is left to the caller.
void TCanvasViewController::ResetView(int level)
{
    FInZoomToAll = level;
    if (level == 0) {
        FCamera.Reset();
    } else {
        FCamera.SetPixelScale(level == 1 ? 1.0f : 2.0f);
    }
    FHost.UpdateFPSOrZoomDisplay();
    FHost.ResetIdle();
}

void TCanvasViewController::ResetViewCycle() { ResetView(FInZoomToAll == 0 ? 1 : FInZoomToAll == 1 ? 2 : 0); }

// Zooming by key and wheel: within the limits, with the caption's zoom and the zoom state (fit,
// 1:1, 2:1 or free) kept.
void TCanvasViewController::ZoomIn()
{
    ZoomViewAbout(FHost.ViewCentre(), 1.1f);
    FHost.RepaintCanvas();
}

void TCanvasViewController::ZoomOut()
{
    ZoomViewAbout(FHost.ViewCentre(), 1.0f / 1.1f);
    FHost.RepaintCanvas();
}

void TCanvasViewController::RestrictZoom()
{
    // A factor of 1 keeps the zoom unless it now lies outside the limits, as when the fit has
    // changed.
    ZoomViewAbout(FHost.ViewCentre(), 1.0f);
    FHost.RepaintCanvas();
}

void TCanvasViewController::ZoomAtPoint(QPoint clientPoint, int delta)
{
    ZoomByWheelDelta(QPointF(clientPoint), float(delta));
    FHost.RepaintCanvas();
}

void TCanvasViewController::ApplyPendingTurn()
{
    if (FPendingTurnDeg == 0) return;
    FCamera.SetAngleDeg(FCamera.AngleDeg() + FPendingTurnDeg);
    FPendingTurnDeg = 0;
}

bool TCanvasViewController::StraightenView()
{
    if (FCamera.AngleDeg() == 0 && FPendingTurnDeg == 0) return false;
    // A turn still waiting would tilt the view again at the next ApplyPendingTurn.
    FPendingTurnDeg = 0;
    FCamera.SetAngleDeg(0);
    FHost.RepaintCanvas();
    return true;
}

void TCanvasViewController::BindActions(TActionRegistry& actions)
{
    const std::string owner = "canvas view";
    // Presses before the next ApplyPendingTurn add up, and a left and a right cancel out.
    actions.Bind("Action_View_Rotate_Left", owner, [this] { FPendingTurnDeg += TurnStepDeg; FHost.ResetIdle(); });
    actions.Bind("Action_View_Rotate_Right", owner, [this] { FPendingTurnDeg -= TurnStepDeg; FHost.ResetIdle(); });
    actions.Bind("Action_View_Reset", owner, [this] {
        ResetViewCycle();
        FHost.RepaintCanvas();
    });
    actions.Bind("Action_ZoomIn", owner, [this] { ZoomIn(); });
    actions.Bind("Action_ZoomOut", owner, [this] { ZoomOut(); });
}

} // namespace quillora
