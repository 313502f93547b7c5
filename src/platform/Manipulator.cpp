#include "platform/Manipulator.h"

#include <cmath>
#include <numbers>

namespace quillora {

namespace {

constexpr float RotationStartThreshold = 0.3f;  // radians within the first deltas
constexpr int RotationDetectionDeltas = 40;
constexpr int DetectionOff = 10000;

float WrapAngle(float a)
{
    constexpr float pi = std::numbers::pi_v<float>;
    while (a > pi) a -= 2 * pi;
    while (a < -pi) a += 2 * pi;
    return a;
}

} // namespace

TManipulator::TShape TManipulator::Measure() const
{
    TShape s;
    s.Count = int(FContacts.size());
    if (s.Count == 0) return s;
    for (const auto& [id, p] : FContacts) {
        s.CX += p.X;
        s.CY += p.Y;
    }
    s.CX /= float(s.Count);
    s.CY /= float(s.Count);
    for (const auto& [id, p] : FContacts) s.Spread += std::hypot(p.X - s.CX, p.Y - s.CY);
    s.Spread /= float(s.Count);
    if (s.Count >= 2) {
        auto first = FContacts.begin();
        auto second = std::next(first);
        s.FirstId = first->first;
        s.SecondId = second->first;
        s.Angle = std::atan2(second->second.Y - first->second.Y, second->second.X - first->second.X);
    }
    return s;
}

void TManipulator::ResetStartedWithRotation()
{
    FManipulationtStartedCount = 1;
    FStartedWithRotation = false;
}

void TManipulator::Delta()
{
    const TShape now = Measure();
    TManipulationValues v;
    v.X = now.CX;
    v.Y = now.CY;
    v.TranslationDeltaX = now.CX - FLast.CX;
    v.TranslationDeltaY = now.CY - FLast.CY;
    // Scale and rotation only between two shapes made of the same contacts.
    const bool sameTwo = now.Count >= 2 && FLast.Count == now.Count && now.FirstId == FLast.FirstId &&
                         now.SecondId == FLast.SecondId;
    if (sameTwo && FLast.Spread > 0) {
        v.ScaleDelta = now.Spread / FLast.Spread;
        v.ExpansionDelta = 2 * (now.Spread - FLast.Spread);
        v.RotationDelta = WrapAngle(now.Angle - FLast.Angle);
    }
    FLast = now;
    if (v.TranslationDeltaX == 0 && v.TranslationDeltaY == 0 && v.ScaleDelta == 1 && v.RotationDelta == 0) return;

    FSum.CumulativeTranslationX += v.TranslationDeltaX;
    FSum.CumulativeTranslationY += v.TranslationDeltaY;
    FSum.CumulativeScale *= v.ScaleDelta;
    FSum.CumulativeExpansion += v.ExpansionDelta;
    FSum.CumulativeRotation += v.RotationDelta;
    v.CumulativeTranslationX = FSum.CumulativeTranslationX;
    v.CumulativeTranslationY = FSum.CumulativeTranslationY;
    v.CumulativeScale = FSum.CumulativeScale;
    v.CumulativeExpansion = FSum.CumulativeExpansion;
    v.CumulativeRotation = FSum.CumulativeRotation;

    if (FCancelled) return;
    if (!FStartedWithRotation && FManipulationtStartedCount < RotationDetectionDeltas) {
        if (std::fabs(v.CumulativeRotation) > RotationStartThreshold) FStartedWithRotation = true;
        ++FManipulationtStartedCount;
    }
    if (OnManipulate) OnManipulate(*this, v);
}

void TManipulator::DoTouch(int x, int y, int id, TTouchMessage message)
{
    const TPoint p{float(x), float(y)};
    switch (message) {
    case TTouchMessage::tmDown:
        FCancelled = false;
        FContacts[id] = p;
        if (!FStarted) {
            FStarted = true;
            FSum = {};
            FLast = Measure();
            ResetStartedWithRotation();
            if (OnManipulateStart) OnManipulateStart(*this, FLast.CX, FLast.CY);
        } else {
            FLast = Measure();  // a further finger: the next delta starts from here
        }
        FIsManipulating = true;
        break;
    case TTouchMessage::tmMove:
        if (!FContacts.count(id)) return;
        FContacts[id] = p;
        Delta();
        break;
    case TTouchMessage::tmUp:
        if (FContacts.count(id)) {
            FContacts[id] = p;
            Delta();
            FContacts.erase(id);
            FLast = Measure();
        }
        if (FContacts.empty()) {
            CompleteManipulation();
            FIsManipulating = false;
        }
        break;
    case TTouchMessage::tmCancel:
        FCancelled = true;
        CompleteManipulation();
        FIsManipulating = false;
        break;
    }
}

void TManipulator::CompleteManipulation()
{
    if (!FStarted) return;
    FStarted = false;
    FContacts.clear();
    FManipulationtStartedCount = DetectionOff;
    FStartedWithRotation = false;
    TManipulationValues end = FSum;
    end.X = FLast.CX;
    end.Y = FLast.CY;
    end.TranslationDeltaX = end.TranslationDeltaY = end.ExpansionDelta = end.RotationDelta = 0;
    end.ScaleDelta = 0;
    FLast = {};
    if (OnManipulateEnd) OnManipulateEnd(*this, end);
}

void TManipulator::Reset()
{
    ResetStartedWithRotation();
    if (FIsManipulating) {
        CompleteManipulation();
        FIsManipulating = false;
    }
}

} // namespace quillora
