#include "brush/EyeDropper.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/common.hpp>

namespace quillora {

bool ProbeAccepts(TProbeTest test, const TVector4f& v)
{
    if (!std::isfinite(v.r) || !std::isfinite(v.g) || !std::isfinite(v.b) || !std::isfinite(v.a)) return false;
    if (test == TProbeTest::ptOpaque) return v.a > 0.2f;
    return v.r + v.g + v.b != 3.0f && v.a != 0.0f;
}

TEyeDropper::TEyeDropper(std::function<void(bool)> showForEyeDropper)
    : OnShowForEyeDropper(std::move(showForEyeDropper))
{
    if (OnShowForEyeDropper) OnShowForEyeDropper(false);
}

void TEyeDropper::SetEnabled(bool v)
{
    if (v == FEnabled) return;
    FEnabled = v;
    FRing.Visible = v;
    if (!v) FRing.HalfWayMarkerVisible = false;
    if (OnShowForEyeDropper) OnShowForEyeDropper(v);
    if (OnEnabledChange) OnEnabledChange();
}

void TEyeDropper::SetSampleHalfWay(bool v)
{
    FSampleHalfWay = v;
    FRing.HalfWayMarkerVisible = v;
    UpdateRing();
}

void TEyeDropper::SetStrokeDown(bool v)
{
    FStrokeDown = v;
    UpdateRing();
}

void TEyeDropper::UpdateRing()
{
    if (FSampleHalfWay) {
        FRing.StartAngleDeg = FStrokeDown ? 37.5f : 45.0f;
        FRing.SweepAngleDeg = FStrokeDown ? 105.0f : 90.0f;
        FRing.OuterRadius = FStrokeDown ? 0.55f : 0.5f;
    } else {
        FRing.SweepAngleDeg = 360;
    }
}

void TEyeDropper::UpdatePosition(TVector2f scenePos, float sceneScale)
{
    FScenePos = scenePos;
    FRing.Position = scenePos;
    if (sceneScale != FSceneScale && sceneScale > 0) {
        FSceneScale = sceneScale;
        FRing.Scale = 2 / sceneScale;
    }
}

int TEyeDropper::SampleColor(const std::vector<TEyeDropperProbe>& probes, const TVector4f& clearColor, bool alphaFromRGB)
{
    int accepted = -1;
    for (std::size_t i = 0; i < probes.size() && accepted < 0; ++i) {
        if (!probes[i].Read) continue;
        const std::optional<TVector4f> v = probes[i].Read();
        if (v && ProbeAccepts(probes[i].Test, *v)) {
            FCurrentColor = *v;
            accepted = int(i);
        }
    }
    if (accepted < 0) FCurrentColor = clearColor;
    if (alphaFromRGB) FCurrentColor.a = 1;
    FSampleTextureEnabled = accepted < 0;
    if (OnColorChange) OnColorChange();
    return accepted;
}

void TEyeDropper::PickColor(float pressure, double deltaTime, float masterAlpha, TBrushLoading& loading,
                            TArtworkAlphaMode alphaMode)
{
    if (!(pressure > 0)) return;
    TVector4f c = FCurrentColor;
    if (masterAlpha > 0 && masterAlpha < 1) c /= masterAlpha;
    // Paint laid thinner than the master alpha would undo gives values above 1: keep a colour.
    c = glm::clamp(c, TVector4f(0), TVector4f(1));
    loading.DabLoadColor(c, pressure, deltaTime, alphaMode, true, FSampleHalfWay);
    if (OnColorPicked) OnColorPicked();
}

} // namespace quillora
