#pragma once
// Two records that steer the water from outside the brush. TSFXMan runs a timed special effect: a
// picture (SFXMap) whose channels act as water sources, sinks and blocks for a number of
// simulation steps. TSurfaceGravity is the tilt of the paper: a gravity vector, rotated with the
// canvas view, that the water program takes as a body force.

#include "engine/sim/SimBrushInput.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>

namespace quillora {

enum class TSFXInput : std::uint8_t { siSource, siSink, siBlock, siFrameCount };
inline constexpr int SFXInputCount = 4;
enum class TColorMapMode : std::uint8_t { cmLoop, cmFirstOnly };

// A timed special effect and the channel values the water programs read.
class TSFXMan {
public:
    TSFXMan();

    void SetMultiplier(TSFXInput channel, float value) { FMultipilers[Index(channel)] = value; }
    float Multiplier(TSFXInput channel) const { return FMultipilers[Index(channel)]; }
    void SetSFXEnabled(TSFXInput channel, bool on) { FSFXEnabled[Index(channel)] = on; }
    bool SFXEnabled(TSFXInput channel) const { return FSFXEnabled[Index(channel)]; }
    // Starts (the count restarts at 0) or stops the effect's run without the stop events.
    void SetFrameCounterEnabled(bool on);
    bool FrameCounterEnabled() const { return FFrameCounterEnabled; }
    void SetFrameCounterModEnabled(bool on) { FFrameCounterModEnabled = on; }
    void SetMaxFrameCount(int n) { FMaxFrameCount = n; FAppliedMaxCount = n + FCurrentFrameCountDelta; }
    void SetMaxFrameCountDelta(int n) { FMaxFrameCountDelta = n; }
    void SetCurrentFrameCount(int n) { FCurrentFrameCount = n; }
    int CurrentFrameCount() const { return FCurrentFrameCount; }
    int AppliedMaxCount() const { return FAppliedMaxCount; }
    int CurrentFrameCountDelta() const { return FCurrentFrameCountDelta; }
    // The control code that modulates the run's length (0 while modulation is off).
    float MaxFrameCountMod() const { return FMaxFrameCountMod; }

    // The effect runs and has steps left.
    bool FrameInRange() const { return FFrameCounterEnabled && FCurrentFrameCount < FAppliedMaxCount; }
    bool CounterFinished() const { return !FFrameCounterEnabled; }
    // 0 unless a picture is loaded; else multiplier x enabled while the channel is active (the
    // effect in range; the block channel also always with AlwaysApplyBlock).
    float ChannelValue(TSFXInput channel) const;
    // (0, 0, 0, 0) with the channel's value at its component and in the fourth.
    glm::vec4 GetChannelArray(TSFXInput channel) const;
    // Source value (plus) and sink value (minus) at their components; fourth 1 when either is not 0.
    glm::vec4 GetSourceSinkChannelArray() const;
    bool ShouldApplySFX() const;
    bool ShouldApplySrcColMap() const;
    // The frame-count channel's control code modulates the run's length (rounded half to even).
    void ApplyControlCodes();
    // End of every simulation step: counts while running; stops once the count passes the length.
    void Tick();
    void Stop();

    // What the passes read this step.
    void ApplyTo(TSimEnvironment& env) const;

    bool SFXMapTextureLoaded = false, SrcColMapTextureLoaded = false;
    bool AlwaysApplyBlock = false;
    bool SrcColMapEnabled = false;
    bool DryPaperOnCounterStop = false;
    TColorMapMode ColorMapMode = TColorMapMode::cmLoop;
    bool FillColorFirstFrame = false, StartAnew = false, WetPaperFirst = false;
    // Component of a vector each channel's value goes to.
    std::array<std::uint8_t, SFXInputCount> ChannelIndices{0, 1, 2, 3};

    std::function<void()> OnCounterReset, OnCounterTick, OnDryPaper;
    std::function<glm::vec4()> OnGetControlCodes;
    // "OnGetControlCodes Unassigned." when modulation is on without a source of codes.
    std::function<void(const char*)> OnMessage;

private:
    static std::size_t Index(TSFXInput c) { return std::size_t(c); }
    bool ChannelActive(TSFXInput c) const;

    int FMaxFrameCount = 0;
    int FCurrentFrameCount = 0;
    std::array<float, SFXInputCount> FMultipilers{};
    std::array<bool, SFXInputCount> FSFXEnabled{};
    bool FFrameCounterEnabled = false;
    float FMaxFrameCountMod = 0.0f;
    int FAppliedMaxCount = 0;
    bool FFrameCounterModEnabled = false;
    int FMaxFrameCountDelta = 0;
    int FCurrentFrameCountDelta = 0;
};

// Tilt of the paper surface.
class TSurfaceGravity {
public:
    // Strength of the body force the flow program gets: 0 while held, else 0.15.
    static constexpr float FlowStrength = 0.15f;

    bool Hold() const { return FHold; }
    void SetHold(bool on) { FHold = on; }
    // The user's vector, rotated by the view angle; IsZero when its length is 0.
    void SetVector(glm::vec2 v);
    glm::vec2 GetVector() const { return FVector; }
    glm::vec2 UserVector() const { return FUserVector; }
    bool IsZero() const { return FIsZero; }
    // Degrees; below 0.0001 in size counts as 0. Rotates the vector and reports the angle.
    void SetViewAngle(float angleDeg);
    float ViewAngle() const { return FViewAngle; }
    float ViewAngleRad() const { return FViewAngleRad; }
    float FlowStrengthNow() const { return FHold ? 0.0f : FlowStrength; }

    // What the water pass reads: the vector (zero when it is zero) and the hold state.
    void ApplyTo(TSimEnvironment& env) const;

    std::function<void(float angleDeg)> OnViewAngleChange;

    // x' = cos a x + sin a y, y' = cos a y - sin a x; a rotation of 0.01 rad or less copies.
    static glm::vec2 Rotate(glm::vec2 v, float radians);

private:
    bool FHold = false;
    glm::vec2 FVector{0.0f}, FUserVector{0.0f};
    bool FIsZero = true;
    float FViewAngle = 0.0f, FViewAngleRad = 0.0f;
};

} // namespace quillora
