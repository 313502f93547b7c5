#pragma once
// TPointerClock: the pointer's time. Each frame the brush walks to the newest pointer sample; how
// long the hand took for that move, in nominal simulation steps, sets the brush's speed (and the
// wetness that follows it), and the time since the frame before bounds the steps of the walk. A sample's time is when the hand made it: the event's own time from
// the input system, placed on the window's clock. A pointer that rests lets its time run on with
// the clock.

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

#include "input/StrokeFrame.h"

namespace quillora {

class TPointerClock {
public:
    // A pointer sample longer ago than this is a resting pointer: its time runs on with the clock.
    static constexpr int RestMs = 50;
    static constexpr float MaxStepSpan = TBrushPost::MaxStepSpan;

    // Optional: the clock samples are timed by, in nanoseconds (a monotonic clock when empty). A test that
    // runs the frames itself gives one that moves on a frame per frame, so a busy machine reads
    // the same brush speed; the event times are then not read beside it. Times read on the
    // clock before are not compared with the new one's: the next step and frame read one
    // nominal step, as the first ones do.
    void SetClock(std::function<qint64()> clockNs);

    // The time the input system gave the pointer event being handled (milliseconds, 0 when it
    // gave none); a press starts reading the event times afresh, and its sample starts the
    // stroke's time: the press's own step reads only what the hand did since the press.
    void NoteEventTime(quint64 ms, bool press);
    // The brush is given the pointer's newest position.
    void NoteSample();
    // The pointer's time since the last step's move, in nominal steps (0: no new sample yet).
    float TakeStepSpan();
    // The clock's time since the frame before, in nominal steps (1 at the first frame): how many
    // steps a frame may take to keep up with the hand.
    float TakeFrameSpan();

private:
    qint64 NowNs();
    std::function<qint64()> FClockNs;
    QElapsedTimer FClock;
    qint64 FSampleNs = -1, FStepNs = -1, FMovedNs = -1, FFrameNs = -1;
    bool FSampleNew = false;
    bool FPressPending = false;  // the next sample is a press's
    qint64 FPressNs = -1;        // the time of a press's sample no step has read yet
    quint64 FEventMs = 0, FLastEventMs = 0;
    bool FEventFresh = false, FOffsetKnown = false;
    qint64 FEventOffsetNs = 0;
};

} // namespace quillora
