#pragma once
// TCanvasViewController: the painter's view of the paper. Zoom, turn and pan about canvas points
// through the canvas camera, with the zoom limits, the angle snap and the reset cycle
// fit -> 1:1 -> 2:1 -> fit. Its rows are the view commands: zoom in and out, turn left and right
// (applied by the next frame), reset. The window hosts it: positions come in logical canvas
// pixels, the host turns them into device pixels and shows what changed.

#include "gl/CanvasCamera.h"

#include <QPoint>
#include <QPointF>

#include <glm/vec2.hpp>

#include <functional>

namespace quillora {

class TActionRegistry;

class TCanvasViewHost {
public:
    virtual ~TCanvasViewHost() = default;
    // Device pixels of a canvas position or distance given in logical pixels.
    virtual glm::vec2 DevicePoint(QPointF pos) const = 0;
    // The canvas's centre, logical pixels.
    virtual QPointF ViewCentre() const = 0;
    // The caption's zoom (and frame rate) shows the new scale.
    virtual void UpdateFPSOrZoomDisplay() = 0;
    // A view change in progress: the zoom and turn hint follows it.
    virtual void NoteViewChange(bool zooming, bool rotating, bool panning) = 0;
    // Input came: the frame loop wakes up.
    virtual void ResetIdle() = 0;
    // A two-finger gesture that began by turning starts afresh after a snap.
    virtual void ResetGestureRotation() = 0;
    virtual void RepaintCanvas() = 0;
};

class TCanvasViewController {
public:
    explicit TCanvasViewController(TCanvasViewHost& host) : FHost(host) {}
    TCanvasViewController(const TCanvasViewController&) = delete;
    TCanvasViewController& operator=(const TCanvasViewController&) = delete;

    // The view of the paper; the canvas draws through it.
    TCanvasCamera& Camera() { return FCamera; }
    const TCanvasCamera& Camera() const { return FCamera; }

    // Pixel scale = device pixels per paint-map pixel; zoom and turn about a canvas point
    // (logical pixels) keep the paper point under it.
    float MinPixelScale() const;
    float MaxPixelScale() const { return 40.0f; }
    void SetPixelScale(float pixelScale);
    void ZoomViewAbout(QPointF pos, float factor);
    // A wheel or dial step: factor 1 + delta / 1000, never below the minimum zoom.
    void ZoomByWheelDelta(QPointF pos, float delta);
    void RotateViewAbout(QPointF pos, float deltaDeg);
    void PanViewByScreenDelta(QPointF delta);
    void SnapToRightAngles(float thresDeg);
    // Zoom in and out by keys about the canvas's centre; the wheel about its point (client pixels).
    void ZoomIn();
    void ZoomOut();
    void ZoomAtPoint(QPoint clientPoint, int delta);
    // Narrower zoom limits while a device asks for them (the brush pen painting its contact's
    // ellipse): a zoom step's target is first lowered to the maximum, then raised to the
    // minimum. Unset: the view's own limits only.
    std::function<bool(float& minPixelScale, float& maxPixelScale)> DeviceZoomLimits;
    // The zoom brought within the limits in force, about the canvas's centre.
    void RestrictZoom();

    // The reset cycle's place: 0 fit, 1 one to one, 2 two to one, -1 a free view.
    int InZoomToAll() const { return FInZoomToAll; }
    void LeaveZoomCycle() { FInZoomToAll = -1; }
    void ResetView(int level);
    void ResetViewCycle();

    // The turn asked by keys and the wheel, applied by the next frame (ApplyPendingTurn).
    float PendingTurnDeg() const { return FPendingTurnDeg; }
    float TurnStepDeg = 15;
    void ApplyPendingTurn();
    // Escape: a turned view (or one about to turn) goes back upright; false when it was upright.
    bool StraightenView();

    // Binds the view rows of the action table to this view.
    void BindActions(TActionRegistry& actions);

private:
    TCanvasViewHost& FHost;
    TCanvasCamera FCamera;
    int FInZoomToAll = 0;
    float FPendingTurnDeg = 0;
};

} // namespace quillora
