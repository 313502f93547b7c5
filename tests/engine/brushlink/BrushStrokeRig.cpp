#include "BrushStrokeRig.h"

#include "brush/BrushHead.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"

namespace quillora::test {

TBrushStrokeRig::TBrushStrokeRig(TPaintingSession& session, int size, float wetness)
    : FSession(session), FHead(session.ResetBrush())
{
    FHead.SetStrokeHost(nullptr);
    FHead.SetSize(size);
    FHead.SetMasterWetness(wetness);
}

TBrushStrokeRig::~TBrushStrokeRig() = default;

void TBrushStrokeRig::Hover(float x, float z, int frames)
{
    for (int f = 0; f < frames; ++f) Frame(x, z, 0);
}

void TBrushStrokeRig::SetStrokeHost(IBrushStrokeHost* host) { FHead.SetStrokeHost(host); }

void TBrushStrokeRig::StrokeDown(float pressure, bool cursorCanStartStroke)
{
    // As the window does at pointer down: the tip stripe starts where the brush is.
    const TVector3f base = FHead.BaseOrigin();
    FHead.SetStartPoint({base.x, 0, base.z});
    const glm::vec2 paper = FSession.Sim().PaperSize();
    FHead.OnStrokeDown(pressure, cursorCanStartStroke, paper.x, paper.y);
}
void TBrushStrokeRig::StrokeUp(bool applyScissoring)
{
    const glm::vec2 paper = FSession.Sim().PaperSize();
    FHead.OnStrokeUp(applyScissoring, paper.x, paper.y, 0.5f);
}

void TBrushStrokeRig::Frame(float x, float z, float pressure)
{
    TBrushHead& h = FHead;
    h.SetPressure(pressure);
    const float height = h.GetHeightFromPressure(pressure, 0, 0);
    h.UpdateFromPose({x, h.AbsoluteLength() + height, z}, 0, 0, pressure, false);
    h.UpdateFeibaiVariation();
}

void TBrushStrokeRig::StraightStroke(float x0, float x1, float z, float pressure, float endPressure,
                                     const std::function<void()>& step)
{
    Hover(x0, z);
    StrokeDown(pressure);
    for (int f = 1; f <= 10; ++f) {
        Frame(x0, z, pressure * float(f) / 10);
        step();
    }
    const int frames = 60;
    for (int f = 1; f <= frames; ++f) {
        const float t = float(f) / frames;
        Frame(x0 + (x1 - x0) * t, z, pressure + (endPressure - pressure) * t);
        step();
    }
    StrokeUp();
    Frame(x1, z, 0);
    step();
}

TBrushFrameState TBrushStrokeRig::State() { return FHead.GetFrameState(); }
const TBrushMesh& TBrushStrokeRig::MainMesh() const { return FSession.MainMesh(); }
const TBrushMesh& TBrushStrokeRig::LinkMesh() const { return FSession.LinkMesh(); }
TBrushLoading& TBrushStrokeRig::Loading() { return *FHead.BrushLoading; }
float TBrushStrokeRig::Width() const { return FHead.Width(); }

glm::vec4 TBrushStrokeRig::StrokeRect() const
{
    const TSceneSpaceRect& r = FHead.BoundingRect.StrokeRectScene;
    return {r.Left, r.Bottom, r.Right, r.Top};
}

} // namespace quillora::test
