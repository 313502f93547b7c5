#include "gl/CanvasCamera.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

constexpr float DegToRad = 3.14159265358979f / 180.0f;

// Rotates by the view's turn as seen on a screen whose y axis points down.
glm::vec2 TurnOnScreen(glm::vec2 v, float degrees)
{
    const float a = degrees * DegToRad, c = std::cos(a), s = std::sin(a);
    // Counter-clockwise for the viewer is clockwise in y-down coordinates.
    return {c * v.x + s * v.y, -s * v.x + c * v.y};
}

} // namespace

void TCanvasCamera::SetPaper(glm::vec2 sceneSize, glm::ivec2 paintPixels)
{
    if (sceneSize.x > 0 && sceneSize.y > 0) FPaperSize = sceneSize;
    if (paintPixels.x > 0 && paintPixels.y > 0) FPaintPixels = paintPixels;
}

void TCanvasCamera::SetViewport(glm::ivec2 devicePixels)
{
    FViewport = glm::max(devicePixels, glm::ivec2(0));
}

float TCanvasCamera::FitScale() const
{
    if (FViewport.x <= 0 || FViewport.y <= 0) return 1.0f;
    return std::min(float(FViewport.x) / float(FPaintPixels.x), float(FViewport.y) / float(FPaintPixels.y));
}

float TCanvasCamera::PixelsPerUnit() const
{
    return PixelScale() * float(FPaintPixels.x) / FPaperSize.x;
}

void TCanvasCamera::SetSceneScale(float scale)
{
    if (std::isnan(scale)) return;
    FSceneScale = std::clamp(scale, MinSceneScale, MaxSceneScale);
}

void TCanvasCamera::SetPixelScale(float pixelScale)
{
    if (!(pixelScale > 0)) return;
    SetSceneScale(pixelScale / FitScale());
}

void TCanvasCamera::SetAngleDeg(float degrees)
{
    if (!std::isfinite(degrees)) return;
    float a = std::fmod(degrees, 360.0f);
    if (a <= -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    FAngleDeg = a;
}

void TCanvasCamera::Reset()
{
    FCenter = glm::vec2(0.0f);
    FSceneScale = 1.0f;
    FAngleDeg = 0.0f;
}

glm::vec2 TCanvasCamera::SceneToScreen(glm::vec2 scenePoint) const
{
    const glm::vec2 half = glm::vec2(FViewport) * 0.5f;
    return half + TurnOnScreen((scenePoint - FCenter) * PixelsPerUnit(), FAngleDeg);
}

glm::vec2 TCanvasCamera::ScreenToScene(glm::vec2 screenPoint) const
{
    const glm::vec2 half = glm::vec2(FViewport) * 0.5f;
    return FCenter + TurnOnScreen(screenPoint - half, -FAngleDeg) / PixelsPerUnit();
}

bool TCanvasCamera::OnPaper(glm::vec2 scenePoint) const
{
    const glm::vec2 half = FPaperSize * 0.5f;
    return std::abs(scenePoint.x) <= half.x && std::abs(scenePoint.y) <= half.y;
}

void TCanvasCamera::ZoomAbout(glm::vec2 screenPoint, float factor)
{
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const glm::vec2 anchor = ScreenToScene(screenPoint);
    SetSceneScale(FSceneScale * factor);
    FCenter += anchor - ScreenToScene(screenPoint);
}

void TCanvasCamera::RotateAbout(glm::vec2 screenPoint, float deltaDeg)
{
    if (!std::isfinite(deltaDeg)) return;
    const glm::vec2 anchor = ScreenToScene(screenPoint);
    SetAngleDeg(FAngleDeg + deltaDeg);
    FCenter += anchor - ScreenToScene(screenPoint);
}

void TCanvasCamera::PanByScreenDelta(glm::vec2 delta)
{
    FCenter -= TurnOnScreen(delta, -FAngleDeg) / PixelsPerUnit();
}

glm::mat4 TCanvasCamera::ViewProjection() const
{
    // World (x, y, z) -> screen pixels (x right, y down) -> clip (y up).
    const float k = PixelsPerUnit();
    const float a = FAngleDeg * DegToRad, c = std::cos(a), s = std::sin(a);
    const glm::vec2 view = glm::max(glm::vec2(FViewport), glm::vec2(1.0f));
    const float sx = 2.0f / view.x, sy = -2.0f / view.y;
    // screen offset from the centre: (c*dx + s*dz, -s*dx + c*dz) * k, dx = x - cx, dz = z - cz
    glm::mat4 m(0.0f);
    m[0][0] = sx * k * c;   // x -> clip x
    m[2][0] = sx * k * s;   // z -> clip x
    m[0][1] = sy * k * -s;  // x -> clip y
    m[2][1] = sy * k * c;   // z -> clip y
    m[1][2] = -1.0f / DepthRange;  // y up toward the viewer: nearer is smaller depth
    m[3][0] = -(m[0][0] * FCenter.x + m[2][0] * FCenter.y);
    m[3][1] = -(m[0][1] * FCenter.x + m[2][1] * FCenter.y);
    m[3][3] = 1.0f;
    return m;
}

} // namespace quillora
