/*
 * Runs a step counter that gates the effect's channel values, and keeps a gravity vector turned
 * against the canvas view. Setters change state at once, Tick advances the counter and recomputes
 * the run length, and the two ApplyTo methods copy the results into the TSimEnvironment. Every
 * channel value goes through ChannelValue, so a missing picture, a disabled channel or a finished
 * run all give 0.
 */
#include "engine/support/SpecialEffects.h"

#include <cmath>

namespace quillora {

using enum TSFXInput;

TSFXMan::TSFXMan() = default;

void TSFXMan::SetFrameCounterEnabled(bool on)
{
    FFrameCounterEnabled = on;
    FCurrentFrameCount = 0;
}

bool TSFXMan::ChannelActive(TSFXInput c) const
{
    return FrameInRange() || (c == siBlock && AlwaysApplyBlock);
}

float TSFXMan::ChannelValue(TSFXInput c) const
{
    if (!SFXMapTextureLoaded) return 0.0f;
    return FMultipilers[Index(c)] * (FSFXEnabled[Index(c)] ? 1.0f : 0.0f) * (ChannelActive(c) ? 1.0f : 0.0f);
}

glm::vec4 TSFXMan::GetChannelArray(TSFXInput c) const
{
    glm::vec4 v(0.0f);
    const float value = ChannelValue(c);
    v[ChannelIndices[Index(c)] % 4] = value;
    // Written last, so the fourth component holds the value whatever component the channel maps
    // to.
    v.w = value;
    return v;
}

glm::vec4 TSFXMan::GetSourceSinkChannelArray() const
{
    glm::vec4 v(0.0f);
    const float source = ChannelValue(siSource), sink = ChannelValue(siSink);
    if (FSFXEnabled[Index(siSource)]) v[ChannelIndices[Index(siSource)] % 4] = source;
    // The sink is written after the source, so it replaces the source when both map to the same
    // component.
    if (FSFXEnabled[Index(siSink)]) v[ChannelIndices[Index(siSink)] % 4] = -sink;
    v.w = source != 0.0f || sink != 0.0f ? 1.0f : 0.0f;
    return v;
}

bool TSFXMan::ShouldApplySFX() const
{
    return SFXMapTextureLoaded && FFrameCounterEnabled &&
           (FMultipilers[Index(siSource)] > 0.0f || FMultipilers[Index(siSink)] > 0.0f ||
            FMultipilers[Index(siBlock)] > 0.0f);
}

bool TSFXMan::ShouldApplySrcColMap() const
{
    return FrameInRange() && ShouldApplySFX() && SrcColMapTextureLoaded && SrcColMapEnabled;
}

void TSFXMan::ApplyControlCodes()
{
    if (FFrameCounterModEnabled) {
        // Without a callback the last code stays in use. With a delta of 10, a code of 0.25 gives
        // 2.5, which rounds to 2 extra steps.
        if (OnGetControlCodes)
            FMaxFrameCountMod = OnGetControlCodes()[ChannelIndices[Index(siFrameCount)] % 4];
        else if (OnMessage)
            OnMessage("OnGetControlCodes Unassigned.");
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        FCurrentFrameCountDelta = int(std::nearbyint(double(FMaxFrameCountDelta) * FMaxFrameCountMod));
    } else {
        FCurrentFrameCountDelta = 0;
    }
    FAppliedMaxCount = FMaxFrameCount + FCurrentFrameCountDelta;
}

void TSFXMan::Tick()
{
    if (!FFrameCounterEnabled) return;
    ++FCurrentFrameCount;
    if (OnCounterTick) OnCounterTick();
    ApplyControlCodes();
    // With a length of 3, counts 0 to 2 are in range, count 3 is out of range but still running,
    // and the fourth tick stops the run.
    if (FAppliedMaxCount < FCurrentFrameCount) Stop();
}

void TSFXMan::Stop()
{
    // Cleared before the events fire, so a handler that restarts the counter is not overridden
    // here.
    FFrameCounterEnabled = false;
    if (OnCounterReset) OnCounterReset();
    if (DryPaperOnCounterStop && OnDryPaper) OnDryPaper();
}

void TSFXMan::ApplyTo(TSimEnvironment& env) const
{
    env.SFXApply = ShouldApplySFX();
    env.SFXChannels = env.SFXApply ? GetChannelArray(siBlock) : glm::vec4(0.0f);
    env.SFXSourceSink = env.SFXApply ? GetSourceSinkChannelArray() : glm::vec4(0.0f);
    env.SFXSink = ChannelValue(siSink);
    env.SrcColMapApply = ShouldApplySrcColMap();
}

glm::vec2 TSurfaceGravity::Rotate(glm::vec2 v, float radians)
{
    if (std::fabs(radians) <= 0.01f) return v;
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x + s * v.y, c * v.y - s * v.x};
}

void TSurfaceGravity::SetVector(glm::vec2 v)
{
    FUserVector = v;
    FVector = Rotate(FUserVector, FViewAngleRad);
    FIsZero = FVector.x == 0.0f && FVector.y == 0.0f;
}

void TSurfaceGravity::SetViewAngle(float angleDeg)
{
    FViewAngle = std::fabs(angleDeg) < 0.0001f ? 0.0f : angleDeg;
    FViewAngleRad = -(FViewAngle * 3.14159265358979f / 180.0f);
    // Rotates from the unrotated user vector, so repeated view changes do not add up. At 90
    // degrees, (0, 1) becomes about (-1, 0).
    FVector = Rotate(FUserVector, FViewAngleRad);
    FIsZero = FVector.x == 0.0f && FVector.y == 0.0f;
    if (OnViewAngleChange) OnViewAngleChange(FViewAngle);
}

void TSurfaceGravity::ApplyTo(TSimEnvironment& env) const
{
    env.ViewRotatedGravity = FIsZero ? glm::vec2(0.0f) : FVector;
    env.TiltHeld = FHold;
}

} // namespace quillora
