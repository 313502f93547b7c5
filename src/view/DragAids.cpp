// Drag adjusters, the tilt-gravity reading and the geometric drawing aid.

#include "view/DragAids.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <numbers>

namespace quillora {

// ---------------------------------------------------------------- drag adjuster

void TUIDragger::Init(float dpiScale)
{
    FDPIScale = dpiScale;
    FSensitivity = 1;
    Recompute();
}

void TUIDragger::SetDPIScale(float v)
{
    if (!(v > 0)) throw std::invalid_argument("SetDPIScale(zero)");
    FDPIScale = v;
    Recompute();
}

void TUIDragger::SetSensitivity(float v)
{
    FSensitivity = v;
    Recompute();
}

void TUIDragger::UIOnMouseDown(int x, int y, TUIDraggerID id)
{
    FDown = true;
    FID = id;
    FDragPt = {x, y};
    FDragStepX = FDragStepY = 0;
}

void TUIDragger::UIOnMouseDown(int x, int y, unsigned touchID)
{
    UIOnMouseDown(x, y, TUIDraggerID::dIDDragEvent);
    FTouchID = touchID;
}

void TUIDragger::UIOnMouseMove(int x, int y) { DragStep(x, y); }

void TUIDragger::UIOnMouseMove(int x, int y, unsigned touchID)
{
    if (touchID == FTouchID) DragStep(x, y);
}

void TUIDragger::UIOnMouseUp() { FDown = false; }

void TUIDragger::DragStep(int x, int y)
{
    if (!FDown) return;
    if (FScaleFactor <= 0) {
        FSensitivity = 1;
        Recompute();
        if (FScaleFactor <= 0) throw std::logic_error("Call Init()");
    }
    const float dx = float(FDragPt.x - x) / FScaleFactor;
    const float dy = float(FDragPt.y - y) / FScaleFactor;
    FDragStepX += dx;
    FDragStepY += dy;
    switch (FID) {
    case TUIDraggerID::dIDWetness:
        if (!(Host.EasyWetnessLevels && Host.EasyWetnessLevels())) {
            if (Host.AdjustWetness) Host.AdjustWetness(dy);
        } else if (FDragStepY > 0.1f || FDragStepY < -0.1f) {
            if (Host.WetnessStep) Host.WetnessStep(FDragStepY > 0);
            FDragStepY = 0;
        }
        break;
    case TUIDraggerID::dIDDragEvent:
        if (OnDoDrag) OnDoDrag(dx, dy, FDragStepX, FDragStepY);
        break;
    }
    FDragPt = {x, y};
}

// ---------------------------------------------------------------- tilt gravity

glm::vec2 TTiltGravityInput::ReadGravity(float cube1RotY, float cube2RotX, float viewAngleRad)
{
    glm::vec2 g{cube1RotY / 1000.0f, -cube2RotX / 1000.0f};
    const float c = std::cos(viewAngleRad), s = std::sin(viewAngleRad);
    g = {g.x * c - g.y * s, g.x * s + g.y * c};
    if (ConsoleValue) ConsoleValue("RotateAngle", viewAngleRad);
    if (Smoothing) {
        Smoothed += (g - Smoothed) * 0.2f;
        g = Smoothed;
    }
    if (std::sqrt(g.x * g.x + g.y * g.y) < 0.05f * DeadZoneSize) {
        InDeadZone = true;
        g = {0.0f, 0.0f};
    } else {
        InDeadZone = false;
    }
    return g;
}

// ---------------------------------------------------------------- geometric aid

void TGeometricAid::Resize(int w, int h)
{
    ViewWidth = w;
    ViewHeight = h;
    Center = {float(w) / 2, float(h) / 2};
    Diagonal = std::sqrt(float(w) * float(w) + float(h) * float(h));
}

void TGeometricAid::SetAngle(float a)
{
    Angle = a;
    // The x axis turned by the angle in the view plane (y grows downwards on screen, so a
    // positive angle turns counter-clockwise as the painter sees it).
    Direction = {std::cos(a), -std::sin(a)};
}

void TGeometricAid::PointerDown(glm::vec2 p)
{
    if (!Enabled) return;
    const glm::vec2 d = p - Center;
    RecordedRadius = std::sqrt(d.x * d.x + d.y * d.y);
    RadiusRecorded = true;
}

glm::vec2 TGeometricAid::Project(glm::vec2 p) const
{
    const glm::vec2 d = p - Anchor;
    return Anchor + Direction * (d.x * Direction.x + d.y * Direction.y);
}

void TGeometricAid::PointerMove(glm::vec2 p, bool ctrl, bool shift)
{
    if (!Enabled) return;
    if (!RadiusRecorded) {
        if (ctrl && shift) {
            Anchor = Center;
            SetAngle(std::atan2(Center.y - p.y, p.x - Center.x));
        } else if (ctrl) {
            Anchor = Center;
        } else {
            Anchor = p;
        }
    }
    Projection = Project(p);
}

std::vector<TGeometricAid::TPiece> TGeometricAid::Pieces(glm::vec2 mouse, bool pan, bool shift, bool adjust,
                                                         bool radial) const
{
    std::vector<TPiece> out;
    const bool active = (shift || adjust) && !pan;
    auto style = [](float alpha, bool dashed) {
        TLineStyle s;
        s.WidthPx = 4;
        s.Color = {1.0f, 0.0f, 0.0f, alpha};
        s.Dashed = dashed;
        s.Factor = 2;
        s.Pattern = 0x00FF;
        return s;
    };
    const glm::vec2 reach = Direction * Diagonal;
    if (!active) out.push_back({{Anchor - reach, Anchor + reach}, style(0.2f, true)});
    else out.push_back({{Anchor - reach, Anchor + reach}, style(0.4f, !(RadiusRecorded || adjust || radial))});
    if (radial) {
        for (glm::vec2 d : {glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(0.4f, 0.4f), glm::vec2(-0.4f, 0.4f)})
            out.push_back({{Center - d * Diagonal, Center + d * Diagonal}, style(0.2f, true)});
    }
    auto circle = [&](float r, bool dashed) {
        TPiece p{{}, style(0.2f, dashed)};
        const int n = std::max(24, int(r / 4));
        for (int i = 0; i <= n; ++i) {
            const float a = float(i) / float(n) * 2 * std::numbers::pi_v<float>;
            p.Points.push_back(Center + r * glm::vec2(std::cos(a), std::sin(a)));
        }
        out.push_back(std::move(p));
    };
    if (!pan && !shift && !adjust) {
        const glm::vec2 d = mouse - Center;
        circle(std::sqrt(d.x * d.x + d.y * d.y), true);
    }
    if (RadiusRecorded && !shift) circle(RecordedRadius, false);
    return out;
}

void TGeometricAid::Draw(TGLLineRenderer& lines, glm::vec2 mouse, bool pan, bool shift, bool adjust, bool radial,
                         glm::ivec2 viewportPx, float dpr)
{
    const bool active = (shift || adjust) && !pan;
    CenterSpriteVisible = !active || adjust || radial;
    // View pixels (origin top left) to GL window pixels (origin bottom left).
    const float w = float(viewportPx.x) / dpr, h = float(viewportPx.y) / dpr;
    const glm::mat4 vp = glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // One draw for the ruler, the guides and the circles; the renderer cuts them to the view.
    std::vector<TLinePiece> pieces;
    for (const TPiece& p : Pieces(mouse, pan, shift, adjust, radial)) {
        TLinePiece& piece = pieces.emplace_back();
        for (glm::vec2 q : p.Points) piece.Points.emplace_back(q, 0.0f);
        piece.Strip = true;
        piece.Style = p.Style;
        piece.Style.WidthPx *= dpr;
    }
    lines.Draw(pieces, vp, viewportPx);
    if (!blend) glDisable(GL_BLEND);
}

} // namespace quillora
