#pragma once
// Interaction helpers of the canvas: the drag adjuster (a drag on a control becomes steps of
// the brush's wetness, or movements handed on), the tilt-gravity reading of the moisture gizmo,
// and the geometric drawing aid (a ruler through the view's centre that strokes can be held to).

#include "gl/LineRenderer.h"

#include <glm/vec2.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillora {

enum class TUIDraggerID { dIDWetness, dIDDragEvent };

// What a wetness drag changes: the brush's wetness.
struct TUIDragHost {
    std::function<bool()> EasyWetnessLevels;
    std::function<void(float dy)> AdjustWetness;        // continuous
    std::function<void(bool more)> WetnessStep;
};

// A drag on a control as steps: dIDWetness wets (up) or dries (down) the brush, in proportion to
// the movement or a level each tenth of a drag with easy levels; dIDDragEvent hands each movement
// to OnDoDrag. Movement is measured in pixels / (DPI scale x 150 x sensitivity).
class TUIDragger {
public:
    using TUIDraggerEvent = std::function<void(float dx, float dy, float& stepX, float& stepY)>;
    void Init(float dpiScale);
    void SetDPIScale(float v);
    void SetSensitivity(float v);
    void UIOnMouseDown(int x, int y, TUIDraggerID id);
    void UIOnMouseDown(int x, int y, unsigned touchID);
    void UIOnMouseMove(int x, int y);
    void UIOnMouseMove(int x, int y, unsigned touchID);
    void UIOnMouseUp();
    bool IsDown(TUIDraggerID id) const { return FDown && FID == id; }
    TUIDraggerEvent OnDoDrag;
    TUIDragHost Host;
    float DragStepY() const { return FDragStepY; }

private:
    void DragStep(int x, int y);
    void Recompute() { FScaleFactor = FDPIScale * 150 * FSensitivity; }
    bool FDown = false;
    TUIDraggerID FID = TUIDraggerID::dIDWetness;
    glm::ivec2 FDragPt{0};
    float FDragStepX = 0, FDragStepY = 0;
    unsigned FTouchID = 0;
    float FScaleFactor = 0;
    float FSensitivity = 1;
    float FDPIScale = 0;
};

struct TTiltGravityInput {
    bool InDeadZone = false;
    float DeadZoneSize = 1.0f;
    bool Smoothing = false;
    glm::vec2 Smoothed{0.0f};
    // The two gizmo cubes' turn (first cube, y) and pitch (second cube, x), the view's turn (radians).
    glm::vec2 ReadGravity(float cube1RotY, float cube2RotX, float viewAngleRad);
    void Level() { Smoothed = {0.0f, 0.0f}; }
    std::function<void(const std::string& name, float value)> ConsoleValue;  // observer: the console's values
};

// The geometric aid's view of the keys: Ctrl, Shift.
struct TGeometricAid {
    float Angle = 0;
    float RecordedRadius = 0;
    glm::vec2 Center{0.0f};
    int ViewWidth = 0, ViewHeight = 0;
    glm::vec2 Direction{1.0f, 0.0f};
    float Diagonal = 0;
    glm::vec2 Projection{0.0f};
    glm::vec2 Anchor{0.0f};
    bool RadiusRecorded = false;
    bool Enabled = false;
    bool CenterSpriteVisible = false;   // the target sprite at the centre

    void Resize(int w, int h);
    void SetAngle(float a);
    void TurnBy(float delta) { SetAngle(Angle + delta); }
    void PointerDown(glm::vec2 p);
    void PointerUp() { RadiusRecorded = false; }
    void PointerMove(glm::vec2 p, bool ctrl, bool shift);
    // The projection of p onto the ruler line.
    glm::vec2 Project(glm::vec2 p) const;
    // Draws the ruler, guides and circles into the bound framebuffer of viewportPx (device
    // pixels; the view's pixels scaled by dpr); mouse in view pixels.
    void Draw(TGLLineRenderer& lines, glm::vec2 mouse, bool pan, bool shift, bool adjust, bool radial,
              glm::ivec2 viewportPx, float dpr);
    // What Draw would draw (for tests): segments with their styles.
    struct TPiece {
        std::vector<glm::vec2> Points;   // view pixels, a strip
        TLineStyle Style;
    };
    std::vector<TPiece> Pieces(glm::vec2 mouse, bool pan, bool shift, bool adjust, bool radial) const;
};

} // namespace quillora
