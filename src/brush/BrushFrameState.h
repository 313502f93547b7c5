#pragma once
// What the deposition passes read of the brush in one frame, as plain values: the brush head
// fills it after its update and the simulation copies it into its own brush input. Only glm
// types, so the engine takes it without the brush model's headers.

#include <cstdint>
#include <functional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace quillora {

struct TBrushFrameState {
    bool Stroking = false, TouchesPaper = false;
    bool SprayerMode = false, DripperMode = false, PusherMode = false, PigmentAdjusterMode = false, AdjusterDarken = false, BlenderMode = false;
    std::uint8_t EraserControl = 0;        // 0 off, 1 erase, 2 rub
    float WetnessOrStrength = 0;           // as simulation input
    float MasterWetnessOrStrength = 0;
    float LoadWetness = 0;                 // the paint load's master wetness
    float Pressure = 0;
    glm::vec3 MotionVector{0.0f};          // smoothed motion of the base, scene units per frame
    float MotionAlpha = 1;
    glm::vec4 DepositRect{0.0f};           // scene (x0, z0, x1, z1)
    glm::vec4 StrokeRect{0.0f};
    glm::mat4 EffectorMatrix{1.0f};
    bool Stamp2DEnabled = false;           // the 2-D stamp deposits instead of the tuft meshes
    float Inking = 0.05f;                  // the scaled inking ground level
    float GroundLevel = 0;                 // the scaled collision ground level
    bool RenderStripe = false;             // the tip stripe lays with the front surfaces this frame
    bool UseStripe = false;                // ... and the tight footprint is at most 4 texels
    glm::vec3 Stripe{0.0f};
    glm::vec4 DepositColorPM{0.0f};
    glm::vec4 TipColor{0.0f};
    float LowestPtColorIndex = 0;
    float SideStrokeDegree = 0, TipSpread = 0;
    glm::vec3 FeibaiNow{0.0f}, FeibaiBefore{0.0f};
    glm::vec2 FirstTuftRoot{0.0f};
    bool FirstFrameOfStroke = false, WithinInitialDab = false;
    bool MainMeshDab = false;              // the tuft tubes dab this frame
    float FineSplitTCMultipler = 1;
    float SpeedModFactor = 1;
    float Rewetting = 0, TempNoColor = 0;
    float MaxDimScale = 1;
    // The paint load's colour along the bristles, its per-step stroke progress and the speed
    // modulation's tick: bound to the brush, valid while it lives.
    std::function<glm::vec4(float)> ColorAt;
    std::function<void(float)> OnStrokeProgress;
    std::function<void()> TickExpression;
};

} // namespace quillora
