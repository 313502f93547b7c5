#pragma once
// TSCursor: where the pointer is and what it does, whatever device moves it: its place on the
// canvas and on the paper plane, its last place and step, whether it is pressed, the pressure,
// and the size and angle of a touch contact. The pointer handlers update it; the heads-up
// widgets and the brush read it. A ray that misses the paper keeps the previous paper point
// and says so (Hit false): panning and strokes ignore a missed point.

#include "gl/TouchCursorRenderer.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace quillora {

class TSCursor {
public:
    // ---- the fields the frame step reads
    glm::vec2 Point{0.0f};  // the paper-plane point (scene x, z) of the last hit
    bool Hit = false;       // the last update met the paper
    bool Pressed = false;   // pressed (mouse button, pen or touch)
    float Pressure = 0.0f;
    // Where the press met the paper: a stroke starts there, however far the pointer has moved
    // before the frame step takes the press.
    glm::vec2 DownPoint{0.0f};
    // Released before the brush walked the whole trail: the steps still press until it has, so
    // the brush paints its way to where the hand let go, and the step after lifts it.
    bool ReleasePending = false;
    // A point the pointer passed while pressed, with the pen's pressure there (negative: the
    // pointer gave none, as a mouse gives none).
    struct TTrailPoint {
        glm::vec2 Point{0.0f};
        float Pressure = -1.0f;
    };
    // The points the pointer passed while pressed that the brush has not reached yet, oldest
    // first: a stroke walks them, so moves a slow frame hands over at once still paint, each at
    // the pressure the hand had there.
    std::vector<TTrailPoint> Trail;
    static constexpr std::size_t MaxTrailPoints = 4096;
    // The pen's pressure at the move being handled (negative: none); Update keeps it with the
    // trail point it adds.
    float MovePressure = -1.0f;

    // ---- place and movement (canvas pixels, origin top left)
    QPointF Pos, LastPos, Delta;
    float MovingSpeed = 0;     // length of the last step
    float MoveThreshold = 1.0f;

    bool WasDown = false;       // Pressed before its last change; cleared by every update
    bool TouchDown = false, WasTouchDown = false;
    bool TouchAsPress = true;
    bool LeftMouseButtonDown = false;
    float TouchWidth = 0, TouchHeight = 0;  // the touch contact's size (pixels)
    float TouchEllipseAngle = 0;            // degrees
    bool IsBrushPen = false;                // the brush-pen sensor drives the cursor
    bool BrushPenPresent = false;
    float TouchEllipseScale = 1.0f;
    // Whether the brush pen's contact shows as an ellipse on the canvas (it shows only while
    // the brush pen is present).
    bool TouchEllipseVisible = true;
    // Where the touch contact shows on the paper while a brush pen is present: scene x, z, its
    // scale and roll (degrees); set by Update.
    glm::vec2 TouchEllipsePos{0.0f}, TouchEllipseSize{0.0f};
    float TouchEllipseRoll = 0;

    // The paper point under a canvas position: false when the ray misses.
    std::function<bool(const QPointF& pos, glm::vec2& scenePoint)> Ground;
    std::function<float()> PixelScaling;  // the window's zoom, for the touch ellipse

    // Moves the cursor to pos; true when it moved.
    bool Update(const QPointF& pos);
    // Walks from `from` (where the pressure is fromPressure) along the trail by at most maxTravel
    // and returns the point reached, with the pressure there, taken between the trail points it
    // lies between (negative where the trail has none); the trail keeps what is left. share:
    // the part of the trail's length walked (1 at its end).
    TTrailPoint WalkTrail(glm::vec2 from, float fromPressure, float maxTravel, float& share);
    // The length of the way from `from` through the trail.
    float TrailLength(glm::vec2 from) const;
    void ResetLastPos(const QPointF& pos) { LastPos = pos; }
    void SetIsDown(bool value);
    void SetTouchDown(bool value);
    void SetPressure(float value);
    void ResetDownStates();
    bool JustPressed() const { return (Pressed && !WasDown) || (TouchAsPress && TouchDown); }

    // The touch contact as an outline (device pixel ratio dpr); nothing while the brush pen
    // drives the cursor or no contact size is known. True when it drew.
    bool RenderTouchCursor(TTouchCursorRenderer& renderer, int scnWidth, int scnHeight, double dpr) const;
    // The brush pen's contact, as large as it touches the sensor (times TouchEllipseScale) and
    // turned as it lies; only while the brush pen drives the cursor and the ellipse is visible.
    bool RenderTouchEllipse(TTouchCursorRenderer& renderer, int scnWidth, int scnHeight, double dpr) const;
};

} // namespace quillora
