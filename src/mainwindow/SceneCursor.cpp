#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/SceneCursor.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace quillora {

bool TSCursor::Update(const QPointF& pos)
{
    LastPos = Pos;
    Pos = pos;
    Delta = Pos - LastPos;
    MovingSpeed = float(std::hypot(Delta.x(), Delta.y()));
    if (Ground) {
        glm::vec2 p;
        Hit = Ground(pos, p);
        if (Hit) {
            // A long press that never meets a frame keeps its newest stretch. A pen pressing
            // harder or softer where it stands changes the pressure at the trail's end.
            if (Pressed && p != Point) {
                if (Trail.size() >= MaxTrailPoints) Trail.erase(Trail.begin());
                Trail.push_back({p, MovePressure});
            } else if (Pressed && !Trail.empty() && MovePressure >= 0) {
                Trail.back().Pressure = MovePressure;
            }
            Point = p;  // a miss keeps the last point on the paper
        }
    }
    WasDown = false;
    WasTouchDown = false;
    if (BrushPenPresent) {
        const float scaling = PixelScaling ? std::max(PixelScaling(), 1e-6f) : 1.0f;
        TouchEllipsePos = Point;
        TouchEllipseSize = {TouchWidth / scaling / 100.0f * 0.5f * TouchEllipseScale,
                            TouchHeight / scaling / 100.0f * 0.5f * TouchEllipseScale};
        TouchEllipseRoll = -TouchEllipseAngle;
    }
    return MovingSpeed > 0;
}

float TSCursor::TrailLength(glm::vec2 from) const
{
    float total = 0;
    glm::vec2 p = from;
    for (const TTrailPoint& q : Trail) {
        total += glm::length(q.Point - p);
        p = q.Point;
    }
    return total;
}

TSCursor::TTrailPoint TSCursor::WalkTrail(glm::vec2 from, float fromPressure, float maxTravel, float& share)
{
    const float total = TrailLength(from);
    if (Trail.empty() || !(maxTravel > 0) || total <= maxTravel) {
        const TTrailPoint end = Trail.empty() ? TTrailPoint{from, fromPressure} : Trail.back();
        Trail.clear();
        share = 1;
        return end;
    }
    TTrailPoint at{from, fromPressure};
    float left = maxTravel;
    std::size_t i = 0;
    for (; i < Trail.size(); ++i) {
        const TTrailPoint& next = Trail[i];
        const float d = glm::length(next.Point - at.Point);
        if (d >= left) {
            const float f = left / d;
            at.Point += (next.Point - at.Point) * f;
            // Between two points that both know the pen's pressure, it changes with the way.
            at.Pressure = at.Pressure >= 0 && next.Pressure >= 0 ? at.Pressure + (next.Pressure - at.Pressure) * f
                                                                 : next.Pressure;
            break;
        }
        left -= d;
        at = next;
    }
    Trail.erase(Trail.begin(), Trail.begin() + std::ptrdiff_t(i));  // from the first point not reached
    share = maxTravel / total;
    return at;
}

void TSCursor::SetIsDown(bool value)
{
    WasDown = Pressed;
    Pressed = value;
}

void TSCursor::SetTouchDown(bool value)
{
    WasTouchDown = TouchDown;
    TouchDown = value;
}

void TSCursor::SetPressure(float value)
{
    Pressure = value;
}

void TSCursor::ResetDownStates()
{
    SetIsDown(false);
    SetTouchDown(false);
    LeftMouseButtonDown = false;
}

bool TSCursor::RenderTouchCursor(TTouchCursorRenderer& renderer, int scnWidth, int scnHeight, double dpr) const
{
    if (IsBrushPen || TouchWidth <= 0 || TouchHeight <= 0) return false;
    // Blue at a fifth of full strength, 4 pixels wide.
    const float colour[4] = {0.0f, 0.0f, 1.0f, 0.2f};
    const float s = float(dpr);
    renderer.Draw(scnWidth, scnHeight, {float(Pos.x()) * s, float(Pos.y()) * s},
                  {TouchWidth * 0.5f * s, TouchHeight * 0.5f * s}, TouchEllipseAngle, 4.0f * s, colour);
    return true;
}

bool TSCursor::RenderTouchEllipse(TTouchCursorRenderer& renderer, int scnWidth, int scnHeight, double dpr) const
{
    if (!IsBrushPen || !BrushPenPresent || !TouchEllipseVisible || TouchWidth <= 0 || TouchHeight <= 0) return false;
    // Orange at a third of full strength, 2 pixels wide.
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.35f};
    const float s = float(dpr), r = 0.5f * TouchEllipseScale * s;
    renderer.Draw(scnWidth, scnHeight, {float(Pos.x()) * s, float(Pos.y()) * s}, {TouchWidth * r, TouchHeight * r},
                  TouchEllipseAngle, 2.0f * s, colour);
    return true;
}

} // namespace quillora
