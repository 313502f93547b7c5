#pragma once
// What the simulation step and its pass bindings read of the brush and of the world around the
// simulation each frame. The brush head (or a test) fills TSimBrushInput before each step; the
// main window fills TSimEnvironment. Plain values only, so a recorder can store and replay them.

#include "brush/BrushModes.h"  // TMeshInUse, TEraserControl: one definition with the brush
#include "params/SimulationSettings.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>

namespace quillora {

// How the tip stripes render in a deposition pass.
enum class TStripeUse : std::uint8_t { usNone, usNormal, usAA };

struct TSimBrushInput {
    bool Stroking = false;            // in a stroke (pen down)
    bool TouchesPaper = false;        // some tuft touches the paper this frame
    bool SprayerMode = false, DripperMode = false, PusherMode = false, PigmentAdjusterMode = false, BlenderMode = false;
    TEraserControl EraserControl = TEraserControl::ecOff;
    bool EraserOn() const { return EraserControl != TEraserControl::ecOff; }
    bool Erasing() const { return EraserControl == TEraserControl::ecErase; }
    bool EraserOrPigmentAdjuster() const { return EraserOn() || PigmentAdjusterMode; }

    float WetnessOrStrength = 0.0f;        // as simulation input (new-stroke wetness)
    float MasterWetnessOrStrength = 0.0f;  // deposit acceleration
    float LoadWetness = 0.0f;              // the paint load's wetness (Lite wet-mask pass, blur threshold)
    float Pressure = 0.0f;                 // 0..1
    glm::vec3 MotionVector{0.0f};          // smoothed motion, scene units per step
    float MotionAlpha = 1.0f;

    // Scene rectangles (x0, z0, x1, z1) on the paper plane: where this frame deposits, and
    // everything the stroke touched since it began.
    glm::vec4 DepositRect{0.0f};
    glm::vec4 ParticleRect{0.0f};          // scene rectangle of the landed ink drops of this step
    glm::vec4 StrokeRect{0.0f};

    glm::mat4 EffectorMatrix{1.0f};
    float Inking = 1.0f;
    bool RenderStripe = false;             // the dry-mask and footprint passes draw the tip stripe
    bool UseStripe = false;                // tip stripes with a tight footprint of at most 4
    glm::vec3 Stripe{0.0f};                // "uStripe" while stripes are in use
    glm::vec4 DepositColorPM{0.0f};        // premultiplied deposit colour of the paint load
    glm::vec4 TipColor{0.0f};              // the paint load's colour at position 0
    float LowestPtColorIndex = 0.0f;       // position 0..1 of the first tuft's lowest surface row
    std::function<glm::vec4(float)> ColorAt;  // the paint load's colour along the bristles
    float SideStrokeDegree = 0.0f, TipSpread = 0.0f;
    glm::vec3 FeibaiNow{0.0f}, FeibaiBefore{0.0f};  // (bulk variation, side streakiness, aparture)
    glm::vec2 FirstTuftRoot{0.0f};         // root position (x, z) of the first tuft
    bool FirstFrameOfStroke = false, WithinInitialDab = false;
    float FineSplitTCMultipler = 1.0f;
    float SpeedModFactor = 1.0f, Rewetting = 0.0f, TempNoColor = 0.0f;
    float MaxDimScale = 1.0f;              // the brush's largest size scale (hair-map scale)
    bool AdjusterDarken = false;           // the pigment adjuster darkens (else it lightens)

    // Optional hooks of the brush head: mesh surfaces and stripes of the next deposition draw,
    // the paint load's per-frame update, and the expression tick of the wet-mask pass.
    std::function<void(TMeshInUse, TStripeUse)> SelectMeshes;
    std::function<void(float horizontalSpeed)> OnStrokeProgress;
    std::function<void()> TickExpression;
};

// State of the world around the simulation that its passes read.
struct TSimEnvironment {
    bool QuickStrokeMode = false;     // a quick stroke of the main window's quick-stroke mode runs
    bool NewStrokeMode = false;       // the screen cache renders new strokes separately
    bool CtrlPressed = false;
    bool LayerPanning = false;        // a layer is being panned: no deposition
    bool UserPanning = false;         // the painter pans the view: no step at all (the session's)
    bool SFXApply = false;            // special effects apply this step
    glm::vec4 SFXChannels{0.0f}, SFXSourceSink{0.0f};
    float SFXSink = 0.0f;             // the effects' sink channel (multiplier x enabled)
    bool SrcColMapApply = false;      // the source colour map gives the water its pigment this step
    TDryingState Drying = TDryingState::dsNone;
    bool ApplyingMoistureDelta = false;
    float MoistureDelta = 0.0f;
    float NonIdleFPS = 60.0f;
    float FlowVectorMultiplier = 1.0f;  // the effects panel's flow-vector multiplier
    float CursorPressure = 0.0f;
    glm::vec2 ViewRotatedGravity{0.0f};
    bool TiltHeld = false;
    int ArtworkAlphaMode = 1;           // 0 alpha from RGB, 1 premultiplied, 2, 3
    glm::vec2 BlendParams{0.0f};        // the colour panel's blend parameters
    float PigmentHindranceSlider = 0.0f;  // last value of the paper panel's pigment hindrance
    float DryUpFallOff = 1.0f;          // the settler's dry-up fall-off while not stroking
    float AutoRegionalModeParam = 0.0f;
    // The paper's water and colour-seep values.
    float FlowLayerCapacity = 1.0f;
    float ColorSeepDegree = 0.0f, ColorSeepDegreeUserInput = 0.0f, ColorSeepDegreeDryStroke = 0.0f;
    bool PaperWrapAround = false;
};

} // namespace quillora
