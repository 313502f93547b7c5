/*
 * Stateless arithmetic for the window's layout, the paper's visibility, the tilt input and a few
 * sizes. Each function works from its arguments alone, so calls need no order; the paper test also
 * runs the two mappings it is handed, and does not keep them.
 */
#include "mainwindow/MainWindowRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillora {

int LayoutDefaultHeight(bool useWorkAreaHeight, QSize workArea, QSize screen)
{
    if (useWorkAreaHeight) return workArea.height();
    // A square screen takes the portrait height, 676.
    const int height = screen.height() < screen.width() ? 768 : 676;
    return std::min(height, workArea.height());
}

QPoint BrandnamePlace(bool iconsOnLeft, int viewerWidth, int viewerHeight, QSize sprite, float dpiScale)
{
    // Only the margin is scaled, so the sprite's size must already be in viewer pixels: at scale
    // 1.5 a 200-wide sprite gives 48 + 100 = 148.
    const int side = int(std::lround(32 * dpiScale)) + sprite.width() / 2;
    const int x = iconsOnLeft ? viewerWidth - side : side;
    const int y = viewerHeight - (int(std::lround(9 * dpiScale)) + sprite.height() / 2);
    return {x, y};
}

bool PaperWithinView(glm::vec2 paperSize, float w, float h, float m,
                     const std::function<glm::vec2(glm::vec2)>& screenToScene,
                     const std::function<glm::vec2(glm::vec2)>& sceneToScreen)
{
    const float hw = paperSize.x / 2, hh = paperSize.y / 2;
    const std::array<glm::vec2, 4> view{screenToScene({m, m}), screenToScene({w - m, m}), screenToScene({w - m, h - m}),
                                         screenToScene({m, h - m})};
    auto all = [](const auto& pts, auto pred) { return std::all_of(pts.begin(), pts.end(), pred); };
    // All four corners must lie beyond the same edge. A view that surrounds the paper has corners
    // beyond different edges and so still counts as seeing it.
    const bool outsideA = all(view, [&](glm::vec2 p) { return p.x > hw; }) || all(view, [&](glm::vec2 p) { return p.y > hh; }) ||
                          all(view, [&](glm::vec2 p) { return p.x < -hw; }) || all(view, [&](glm::vec2 p) { return p.y < -hh; });
    const std::array<glm::vec2, 4> paper{sceneToScreen({-hw, hh}), sceneToScreen({hw, hh}), sceneToScreen({hw, -hh}),
                                         sceneToScreen({-hw, -hh})};
    // The same test from the view's side catches a turned paper that lies off one view edge
    // although the view's corners straddle the paper's edge lines.
    const bool outsideB = all(paper, [&](glm::vec2 p) { return p.x > w - m; }) || all(paper, [&](glm::vec2 p) { return p.y > h - m; }) ||
                          all(paper, [&](glm::vec2 p) { return p.x < m; }) || all(paper, [&](glm::vec2 p) { return p.y < m; });
    return !(outsideA || outsideB);
}

TQuarter QuarterOf(float x, float z)
{
    if (x > 0) return z > 0 ? TQuarter::qtBottomRight : TQuarter::qtTopRight;
    return z > 0 ? TQuarter::qtBottomLeft : TQuarter::qtTopLeft;
}

std::pair<float, float> ConvertRemoteTilt(float x, float y, float z, const TRemoteTiltSettings& s)
{
    float a = 0, b = 0;
    switch (s.AxisPair) {
    case 0: a = x; b = y; break;
    case 1: a = x; b = z; break;
    case 2: a = y; b = z; break;
    default: break;
    }
    // 35 degrees of sensor tilt reach the brush's 85 at full magnification.
    auto exaggerate = [&](float v) { return std::clamp(v + (v * 85.0f / 35.0f - v) * s.Magnification, -85.0f, 85.0f); };
    // At magnification 0.5, 35 becomes 35 + 50 * 0.5 = 60, then -60.
    a = -exaggerate(a);
    b = -exaggerate(b);
    // Swapping comes before the flips, so they act on the output angles, not on the sensor's axes.
    if (s.SwapAxes) std::swap(a, b);
    if (s.FlipLeftRight) a = -a;
    if (s.FlipUpDown) b = -b;
    return {a, b};
}

int PackingPercent(int position, int total)
{
    if (total <= 0) return 0;
    // Not clamped: a position past the total gives more than 100.
    return int(std::lround(double(position) / double(total) * 100.0));
}

float DotCursorPixels(float size, double ppi)
{
    if (size <= 0) return 0;
    // At 96 PPI size 1 gives 9 pixels and size 5 gives 30.
    return float(((size - 1) / 4 * 21 + 9) * ppi / 96.0);
}

TDim2D SnapDownTargetDim(TDim2D paint, int scale, int maxTextureSize)
{
    int k = std::max(scale, 1);
    const int longer = std::max(paint.Width, paint.Height);
    while (k > 1 && maxTextureSize > 0 && longer * k > maxTextureSize) --k;
    // 3000 x 2000 at scale 4 with limit 8192 drops to factor 2, 6000 x 4000. The factor stops at
    // 1, so a larger paint map keeps its size.
    return {paint.Width * k, paint.Height * k};
}

} // namespace quillora
