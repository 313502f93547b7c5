#pragma once
// The main window's rules that need no window: the first layout's height, the brand name's
// place, whether the paper is still in view, the quarter of the paper under the brush, the
// remote tilt sensor's angles, the packing percentage and the dot cursor's size.

#include "engine/artwork/ArtworkInfo.h"
#include "foundation/Dim2D.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <utility>

#include <glm/vec2.hpp>

namespace quillora {

// The default window height of the first layout in logical pixels (the toolkit scales once):
// the work area's height, or 768 on a landscape screen and 676 on a portrait one, at most the
// work area's height.
int LayoutDefaultHeight(bool useWorkAreaHeight, QSize workArea, QSize screen);

// The brand name's centre in the canvas: 32 pixels (scaled) plus half its width from the side
// away from the icons, 9 pixels (scaled) plus half its height from the bottom.
QPoint BrandnamePlace(bool iconsOnLeft, int viewerWidth, int viewerHeight, QSize sprite, float dpiScale);

// Whether the paper (paperSize, centred on the scene origin) is still at least partly in a view
// of w x h pixels inset by margin: false when all four inset corners lie beyond one paper edge,
// or all four paper corners beyond one inset edge. Touching counts as inside.
bool PaperWithinView(glm::vec2 paperSize, float w, float h, float margin,
                     const std::function<glm::vec2(glm::vec2)>& screenToScene,
                     const std::function<glm::vec2(glm::vec2)>& sceneToScreen);

// The quarter of the paper a scene point (x, z) lies in; x = 0 counts as left.
TQuarter QuarterOf(float x, float z);

// The remote tilt sensor's settings.
struct TRemoteTiltSettings {
    int AxisPair = 0;            // 0 (x, y), 1 (x, z), 2 (y, z)
    float Magnification = 0;     // 0 as read, 1 stretched so 35 degrees read as 85
    bool SwapAxes = false, FlipLeftRight = false, FlipUpDown = false;
};
// The brush angles (degrees) from the sensor's three values.
std::pair<float, float> ConvertRemoteTilt(float x, float y, float z, const TRemoteTiltSettings& settings);

// The percentage shown for position of total (0 for no total).
int PackingPercent(int position, int total);

// The dot cursor's side in pixels for its size setting (0 hides it) at the screen's PPI.
float DotCursorPixels(float size, double ppi);

// The underlay's size for a snap-down: the paint map times scale (at least 1), lowered to the
// largest factor whose picture the driver can still hold (maxTextureSize, 0 for no limit).
TDim2D SnapDownTargetDim(TDim2D paint, int scale, int maxTextureSize);

} // namespace quillora
