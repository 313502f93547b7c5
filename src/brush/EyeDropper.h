#pragma once
// The eye-dropper: picks colour from the canvas under the cursor and loads it onto the brush.
// While enabled, the window moves its rings with the cursor and asks for a sample on every move;
// when the pen then presses, the sampled colour is dab-loaded into the paint load, so a longer and
// firmer press loads more colour further up the bristles. The probes that read the canvas are
// handed in (the engine builds them from the overlay, the layers' maps and the underlay), so the
// probe order and acceptance rules live here without GL.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brush/BrushGeometry.h"
#include "brush/BrushLoading.h"

namespace quillora {

// What the colour panel's switches include in a sample.
struct TEyeDropperInclude {
    bool Reference = false;    // the reference overlay
    bool PaintLayers = true;   // the paint layers
    bool Background = false;   // the background underlay
    bool operator==(const TEyeDropperInclude&) const = default;
};

// When a probe's value counts as a colour: opaque enough, or tinted (not pure white, not empty).
enum class TProbeTest : std::uint8_t { ptOpaque, ptTinted };

// One read of the canvas at the cursor. Read returns nothing when the map is missing.
struct TEyeDropperProbe {
    std::string Name;
    TProbeTest Test = TProbeTest::ptOpaque;
    std::function<std::optional<TVector4f>()> Read;
};

// Whether a probed value is accepted under the test.
bool ProbeAccepts(TProbeTest test, const TVector4f& value);

// The outer ring's shape: an arc (start and sweep in degrees) and its outer radius.
struct TEyeDropperRing {
    float StartAngleDeg = 0, SweepAngleDeg = 360, OuterRadius = 0.5f;
    TVector2f Position{0, 0};   // the ring's parent in the paper plane (x, z)
    float Scale = 1;            // uniform scale of the ring
    bool Visible = false;
    bool HalfWayMarkerVisible = false;
    bool operator==(const TEyeDropperRing&) const = default;
};

class TEyeDropper {
public:
    TEyeDropper() = default;
    // Made by the simulation with the brush: the ring hidden, disabled, and the brush hint's
    // eye-dropper display (showForEyeDropper) turned off.
    explicit TEyeDropper(std::function<void(bool)> showForEyeDropper);

    bool Enabled() const { return FEnabled; }
    // Shows or hides the ring (and the half-way marker when disabling) and fires OnEnabledChange.
    void SetEnabled(bool v);
    bool SampleHalfWay() const { return FSampleHalfWay; }
    void SetSampleHalfWay(bool v);
    bool StrokeDown() const { return FStrokeDown; }
    void SetStrokeDown(bool v);
    const TEyeDropperInclude& EyeDropperInclude() const { return FInclude; }
    void SetEyeDropperInclude(const TEyeDropperInclude& v) { FInclude = v; }
    void SetReference(bool v) { FInclude.Reference = v; }
    void SetPaintLayers(bool v) { FInclude.PaintLayers = v; }
    void SetBackground(bool v) { FInclude.Background = v; }

    // Moves the ring to the cursor; a new scene scale rescales it by 2 / scale.
    void UpdatePosition(TVector2f scenePos, float sceneScale);
    TVector2f ScenePos() const { return FScenePos; }
    const TEyeDropperRing& Ring() const { return FRing; }

    // Runs the probes in order; the first accepted value becomes CurrentColor. With none
    // accepted CurrentColor is clearColor (the empty paper). alphaFromRGB: the artwork stores
    // colour with alpha derived from RGB, so the sample is opaque. Returns the accepted probe's
    // index, or -1.
    int SampleColor(const std::vector<TEyeDropperProbe>& probes, const TVector4f& clearColor, bool alphaFromRGB);
    const TVector4f& CurrentColor() const { return FCurrentColor; }
    // The sample material shows its texture only while nothing was accepted.
    bool SampleTextureEnabled() const { return FSampleTextureEnabled; }

    // Loads the current colour into loading with the pen's pressure and the frame time; nothing
    // at pressure 0. The master alpha the paint was laid with is undone (0 < alpha < 1), and the
    // result is kept within 0..1.
    void PickColor(float pressure, double deltaTime, float masterAlpha, TBrushLoading& loading, TArtworkAlphaMode alphaMode);

    // OnColorChange fires after every sample (the colour panel shows CurrentColor).
    std::function<void()> OnEnabledChange, OnColorChange, OnColorPicked;
    std::function<void(bool)> OnShowForEyeDropper;   // the window's brush hint

private:
    void UpdateRing();

    bool FEnabled = false;
    bool FSampleHalfWay = false;
    bool FStrokeDown = false;
    TEyeDropperInclude FInclude;
    TVector2f FScenePos{0, 0};
    float FSceneScale = 0;
    TVector4f FCurrentColor{0, 0, 0, 0};
    bool FSampleTextureEnabled = true;
    TEyeDropperRing FRing;
};

} // namespace quillora
