#pragma once
// Where the simulation module (TModPaintSim) and its stepper (TSimStepper) meet. The stepper sees
// the module as an ISimPassHost: the inputs and modes it decides by, the passes it fires and the
// maps it watches. The module sees the step in progress as an ISimStep: what the passes' plans
// and programs read of it, and the bookkeeping around every pass. Neither reaches into the other.

#include "engine/sim/SimBrushInput.h"
#include "foundation/Dim2D.h"
#include "foundation/MyRect.h"

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace quillora {

class TSettingsModel;
class TActiveProbe;

// Grids: P = paint map, L = P / LBMRatio (water lattice), D = P x DryMaskRatio (dry mask),
// F = 4 x P (flow mask).
enum class TSimGrid : std::uint8_t { sgPaint, sgLBM, sgDryMask, sgFlowMask };

// The render passes of the simulation, one per renderer (TModPaintSim's pass table).
enum class TSimPass : std::uint8_t {
    spFootprint,          // FBOFootprintUpdate
    spDryMask,            // FBODryMaskUpdate
    spWetMask,            // FBOWetMaskUpdate
    spWaterFlow,          // FBOLBMUpdate
    spColorUpdate,        // FBOColorUpdate: single-pass colour advection
    spAdvectPass1,        // FBOAdvectPass1
    spAdvectPass2,        // FBOAdvectPass2
    spSDFGen,             // FBOSDFGen
    spDampPaintExchange,  // FBODampPaintExchange
    spStamp2D,            // FBOStamp2D
    spFlowMask,           // FBOFlowMaskUpdate
    spConvertFormat,      // FBOConvertFormat
    spColorBlur,          // FBOColorBlur
    spSettleToDM,         // FBOSettleToDM: wet paint into the settled maps
    spSettleFr,           // FBOSettleFr: the settled share out of the wet maps
    spLiftTo,             // FBOLiftTo: lifted paint into the wet maps
    spLiftFrDM,           // FBOLiftFrDM: the lifted share out of the settled maps
};

// Texel rectangle for a scene rectangle (x0, z0, x1, z1) on a paper plane of planeSize scene
// units, in a map of mapSize texels; rounded outwards, clipped to the map; row 0 at z = +h/2.
TMyRect SceneRectToTexels(const glm::vec4& sceneRect, glm::vec2 planeSize, TDim2D mapSize);
// The same rectangle of a map of size `from` expressed on a map of size `to` (rounded outwards).
TMyRect RescaleTexelRect(const TMyRect& r, TDim2D from, TDim2D to);

// The simulation as its stepper uses it.
class ISimPassHost {
public:
    virtual ~ISimPassHost() = default;

    virtual TSettingsModel& Settings() = 0;
    virtual const TSimBrushInput& BrushInput() const = 0;
    virtual const TSimEnvironment& Environment() const = 0;
    virtual bool FullMode() const = 0;
    virtual bool LiteMode() const = 0;
    virtual bool UseFootprintBuffer() const = 0;
    virtual TDim2D GridDim(TSimGrid grid) const = 0;
    virtual int LBMRatio() const = 0;
    virtual glm::vec2 PaperSize() const = 0;  // scene units

    // Renders one pass by its plan; the wet-paint blur limited to the stroke rectangle when
    // `scissored` (the other passes ignore it).
    virtual void RenderPass(TSimPass pass, bool scissored = false) = 0;
    // The pigment adjuster works on copies of the settled paint and of the paint map: brings
    // them up to date.
    virtual void SyncAdjusterMaps() = 0;
    // The highest content serial of the maps the water and colour passes read.
    virtual std::uint64_t FlowMapsSerial() = 0;
    // Starts a probe of the active texels inside `box` (paint-map texels) from the current maps.
    virtual void IssueActiveProbe(TActiveProbe& probe, const TMyRect& box) = 0;
    // Before the water pass: brings the dry-up flags of a regional settle to this step.
    virtual void RunDryUp() {}
};

// What the passes read of the step in progress.
struct TSimStepView {
    int StepCount = 0;
    double DeltaTime = 0.0;          // seconds of the step in progress
    int WetAreaLock = 0;             // 0 off, 1 locked (Ctrl lifts it), 2 locked
    bool WetMaskSyncStep = false;    // the wet mask re-syncs with the water this step
    int AdvectionScheme = 1;         // 0 one pass, 1 two passes, 2 none
    glm::vec2 AdjusterOffset{0.0f};  // the pigment adjuster's stamp offset, scene units
    int BlurPassCount = 0;           // the wet-paint blur's passes now, and whether it is on
    bool BlurEnabled = false;
};

// The step as the simulation's passes see it.
class ISimStep {
public:
    virtual ~ISimStep() = default;

    virtual TSimStepView View() const = 0;
    // The wet mask's re-sync request of this step, consumed by the first program bind that takes it.
    virtual bool TakeWetMaskSync() = 0;
    // The box (paint-map texels) the water and colour passes cover now.
    virtual TMyRect FlowRegion() = 0;
    // The same region as rectangles that do not overlap (inside FlowRegion() grown by `margin`),
    // each `margin` texels larger than the region needs: what a flow pass draws.
    virtual std::vector<TMyRect> FlowRects(int /*margin*/) { return {FlowRegion()}; }
    // Whether the flow passes draw the active region as a probe found it (its rectangles hold
    // mostly wet paper), not the whole paper or a box nobody probed.
    virtual bool FlowRegionKnown() const { return false; }
    // What a colour pass draws: the rectangles of FlowRects(flowMargin) that can hold pigment
    // (as a probe read the paint in `alphaMode`, grown by `pigmentMargin` and by what spread
    // since). Beyond them the paint is stored as those passes store none and stays so. Without
    // such an answer, FlowRects(flowMargin).
    virtual std::vector<TMyRect> PigmentRects(int flowMargin, int /*pigmentMargin*/, float /*alphaMode*/)
    {
        return FlowRects(flowMargin);
    }
    // Before every pass: writes nobody accounted for make the region unknown (true: there were).
    virtual bool BeforePass() = 0;
    // After every pass: a flow pass grows the region by what it spreads, any other adds the
    // rectangle it wrote (paint-map texels).
    virtual void AfterPass(TSimPass pass, bool flowPass, const TMyRect& writtenP) = 0;
};

} // namespace quillora
