// The view of the paper: zoom, turn and pan about canvas points through the canvas camera, with
// the zoom limits, the angle snap and the reset cycle fit -> 1:1 -> 2:1 -> fit.
#include "mainwindow/FormMain.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

constexpr float FitZoomCap = 1.75f;  // the minimum zoom is half the fit, or of this when less
constexpr float SnapAngleDeg = 0.001f;

} // namespace

float TFormMain::MinPixelScale() const
{
    const float fit = FCamera.FitScale();
    return std::min(fit, FitZoomCap) / 2;
}

void TFormMain::SetPixelScale(float pixelScale)
{
    // A zoom of 0 or less (or no number) would leave no scale to divide by: the minimum then.
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = MinPixelScale();
    const float s = std::clamp(pixelScale, MinPixelScale(), MaxPixelScale());
    if (s != GetPixelScaling()) {
        FCamera.SetPixelScale(s);
        UpdateFPSOrZoomDisplay();
    }
    if (GetPixelScaling() != 1 && GetPixelScaling() != 2) FInZoomToAll = -1;
}

void TFormMain::ZoomViewAbout(QPointF pos, float factor)
{
    const float before = GetPixelScaling();
    float target = before * factor;
    if (!(target > 0) || !std::isfinite(target)) target = MinPixelScale();
    target = std::clamp(target, MinPixelScale(), MaxPixelScale());
    if (target != before) FCamera.ZoomAbout(DevicePoint(pos), target / before);
    if (GetPixelScaling() != 1 && GetPixelScaling() != 2) FInZoomToAll = -1;
    UpdateFPSOrZoomDisplay();
    NoteViewChange(true, false, false);
    ResetIdle();
}

void TFormMain::ZoomByWheelDelta(QPointF pos, float delta) { ZoomViewAbout(pos, 1 + delta / 1000); }

void TFormMain::RotateViewAbout(QPointF pos, float deltaDeg)
{
    if (!std::isfinite(deltaDeg)) return;
    FCamera.RotateAbout(DevicePoint(pos), deltaDeg);
    if (std::abs(FCamera.AngleDeg()) < SnapAngleDeg) FCamera.SetAngleDeg(0);
    FInZoomToAll = -1;
    NoteViewChange(false, true, false);
    ResetIdle();
}

void TFormMain::PanViewByScreenDelta(QPointF delta)
{
    const glm::vec2 d = DevicePoint(delta);
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    FCamera.PanByScreenDelta(d);
    FInZoomToAll = -1;
    NoteViewChange(false, false, true);
    ResetIdle();
}

void TFormMain::SnapToRightAngles(float thresDeg)
{
    if (std::abs(FCamera.AngleDeg()) >= thresDeg) return;
    const QPointF centre(FCanvas->width() / 2.0, FCanvas->height() / 2.0);
    FCamera.RotateAbout(DevicePoint(centre), -FCamera.AngleDeg());
    FCamera.SetAngleDeg(0);
    FManipulator.ResetStartedWithRotation();
}

void TFormMain::ResetView(int level)
{
    FInZoomToAll = level;
    if (level == 0) {
        FCamera.Reset();
    } else {
        FCamera.SetPixelScale(level == 1 ? 1.0f : 2.0f);
    }
    UpdateFPSOrZoomDisplay();
    ResetIdle();
}

void TFormMain::ResetViewCycle() { ResetView(FInZoomToAll == 0 ? 1 : FInZoomToAll == 1 ? 2 : 0); }

} // namespace quillora
