#pragma once
// The painting session's brush driven along a scripted path, for the engine's stroke tests. Each
// rig takes a fresh brush from the session, so several rigs paint one after another on one paper.
// The brush head's own headers stay in BrushStrokeRig.cpp: its enumerations share names with the
// simulation's.

#include <functional>
#include <vector>

#include <glm/vec4.hpp>

#include "brush/BrushFrameState.h"
#include "brush/BrushLoading.h"
#include "brush/BrushMesh.h"
#include "brush/BrushStrokeHost.h"

namespace quillora {
class TBrushHead;
class TPaintingSession;
} // namespace quillora

namespace quillora::test {

class TBrushStrokeRig {
public:
    // The session's brush made afresh (five tufts, the panels' settings of the session's model)
    // with size `size` and master wetness `wetness`. Its strokes begin and end without a stroke
    // host until SetStrokeHost gives one. The session must outlive the rig.
    explicit TBrushStrokeRig(TPaintingSession& session, int size = 6, float wetness = 0.6f);
    ~TBrushStrokeRig();

    // Holds the brush still above (x, z) for some frames, so it hangs straight before a stroke.
    void Hover(float x, float z, int frames = 20);
    void StrokeDown(float pressure, bool cursorCanStartStroke = true);
    void StrokeUp(bool applyScissoring = false);
    // The undo manager, dry mask and paper the stroke begin and end talk to (not owned).
    void SetStrokeHost(IBrushStrokeHost* host);
    // One frame: the brush base over the paper point (x, z), lowered for the pressure.
    void Frame(float x, float z, float pressure);
    // A straight stroke along x at height z: hovered, pressed down on the spot over 10 frames,
    // drawn in 60 frames while the pressure goes to endPressure, lifted. `step` runs after each
    // frame and once more after the lift (the simulation's step).
    void StraightStroke(float x0, float x1, float z, float pressure, float endPressure, const std::function<void()>& step);
    TBrushFrameState State();
    const TBrushMesh& MainMesh() const;
    const TBrushMesh& LinkMesh() const;
    TBrushLoading& Loading();
    // Scene rectangle (x0, z0, x1, z1) of everything the stroke touched.
    glm::vec4 StrokeRect() const;
    float Width() const;

private:
    TPaintingSession& FSession;
    TBrushHead& FHead;
};

} // namespace quillora::test
