#pragma once
// Two-finger gestures on the canvas: touch contacts in, pan, zoom and rotation out. Our own
// recogniser, fed contact by contact from the window's touch events.
//
// Units: pixels for positions and translations, factors for scale, pixels for expansion (the
// change of the contacts' mean distance from their centre, times two), radians for rotation,
// positive clockwise on the screen (y grows downwards). With one contact the gesture pans.

#include <functional>
#include <map>

namespace quillora {

enum class TTouchMessage { tmMove, tmDown, tmUp, tmCancel };

struct TManipulationValues {
    float X = 0, Y = 0;  // the contacts' centre
    float TranslationDeltaX = 0, TranslationDeltaY = 0, ScaleDelta = 1, ExpansionDelta = 0, RotationDelta = 0;
    float CumulativeTranslationX = 0, CumulativeTranslationY = 0, CumulativeScale = 1, CumulativeExpansion = 0,
          CumulativeRotation = 0;
};

class TManipulator {
public:
    using TManipulationEvent = std::function<void(TManipulator& sender, const TManipulationValues& values)>;
    using TManipulationStartEvent = std::function<void(TManipulator& sender, float x, float y)>;

    TManipulationEvent OnManipulate;       // every change of a running gesture
    TManipulationStartEvent OnManipulateStart;  // optional: a gesture starts
    TManipulationEvent OnManipulateEnd;    // optional: zero deltas, the cumulative values

    void DoTouch(int x, int y, int id, TTouchMessage message);
    void CompleteManipulation();
    void Reset();
    void ResetStartedWithRotation();
    void Disconnect() {}  // nothing to let go of: kept for the window's tear-down order

    bool StartedWithRotation() const { return FStartedWithRotation; }
    bool Cancelled() const { return FCancelled; }
    bool IsManipulating() const { return FIsManipulating; }
    bool FailCreatingObject() const { return false; }

private:
    struct TPoint {
        float X, Y;
    };
    struct TShape {
        float CX = 0, CY = 0, Spread = 0, Angle = 0;
        int Count = 0;
        int FirstId = 0, SecondId = 0;
    };
    TShape Measure() const;
    void Delta();

    std::map<int, TPoint> FContacts;
    TShape FLast;
    TManipulationValues FSum;
    bool FStarted = false;
    bool FStartedWithRotation = false;
    int FManipulationtStartedCount = 1;
    bool FCancelled = false;
    bool FIsManipulating = false;
};

} // namespace quillora
