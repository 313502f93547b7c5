#include "BrushStrokeRig.h"

#include "brush/BrushHead.h"
#include "params/SettingsModel.h"

namespace quillora::test {

struct TBrushStrokeRig::TImpl {
    TSettingsModel Model;
    TBrushMesh MainMesh, LinkMesh;
    TBrushHead Head{TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, MainMesh, LinkMesh};
};

TBrushStrokeRig::TBrushStrokeRig(int size, float wetness) : F(std::make_unique<TImpl>())
{
    F->Head.ApplySettings(F->Model);
    F->Head.SetSize(size);
    F->Head.SetMasterWetness(wetness);
    F->Head.BrushLoading->SetInitialized(true);
}

TBrushStrokeRig::~TBrushStrokeRig() = default;

void TBrushStrokeRig::Hover(float x, float z, int frames)
{
    for (int f = 0; f < frames; ++f) Frame(x, z, 0);
}

void TBrushStrokeRig::SetStrokeHost(IBrushStrokeHost* host) { F->Head.SetStrokeHost(host); }

void TBrushStrokeRig::StrokeDown(float pressure, bool cursorCanStartStroke)
{
    // As the window does at pointer down: the tip stripe starts where the brush is.
    const TVector3f base = F->Head.BaseOrigin();
    F->Head.SetStartPoint({base.x, 0, base.z});
    F->Head.OnStrokeDown(pressure, cursorCanStartStroke, 10, 5);
}
void TBrushStrokeRig::StrokeUp(bool applyScissoring) { F->Head.OnStrokeUp(applyScissoring, 10, 5, 0.5f); }

void TBrushStrokeRig::Frame(float x, float z, float pressure)
{
    TBrushHead& h = F->Head;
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

TBrushFrameState TBrushStrokeRig::State() { return F->Head.GetFrameState(); }
const TBrushMesh& TBrushStrokeRig::MainMesh() const { return F->MainMesh; }
const TBrushMesh& TBrushStrokeRig::LinkMesh() const { return F->LinkMesh; }
TBrushLoading& TBrushStrokeRig::Loading() { return *F->Head.BrushLoading; }
float TBrushStrokeRig::Width() const { return F->Head.Width(); }

glm::vec4 TBrushStrokeRig::StrokeRect() const
{
    const TSceneSpaceRect& r = F->Head.BoundingRect.FStrokeRect;
    return {r.Left, r.Bottom, r.Right, r.Top};
}

} // namespace quillora::test
