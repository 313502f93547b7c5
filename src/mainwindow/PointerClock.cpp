#include "mainwindow/PointerClock.h"

#include "engine/session/PaintingSession.h"

#include <algorithm>
#include <utility>

namespace quillora {

// The brush's speed is read against the pointer's own time, not per frame: at a few frames a
// second each step carries many samples' worth of move. The time of a step is the time of its
// newest pointer sample; a step with no new sample holds the reading (the events may come slower
// than the frames), unless the pointer has rested long enough to read as still.
//
// A sample's time is when the hand made it: the event's own time from the input system. Its
// arrival is no measure of that: a slow frame holds the events back and then hands over several
// at once, so a steady hand read by arrival swings from crawling to racing, and the wetness that
// follows the speed dips into the dry brush for a frame (white gaps in a wet stroke). The event
// times are placed on the window's clock by the least delay seen since the press (no event
// arrives before it is made); an event without a time, or one older than the last, is read at
// its arrival.

void TPointerClock::SetClock(std::function<qint64()> clockNs)
{
    FClockNs = std::move(clockNs);
    FSampleNs = FStepNs = FMovedNs = FFrameNs = FPressNs = -1;
    FSampleNew = FPressPending = FEventFresh = FOffsetKnown = false;
}

void TPointerClock::NoteEventTime(quint64 ms, bool press)
{
    if (press) FOffsetKnown = false;
    FPressPending = press;  // a press's event that brought no sample starts nothing
    FEventMs = ms;
    FEventFresh = true;
}

qint64 TPointerClock::NowNs()
{
    if (FClockNs) return FClockNs();
    if (!FClock.isValid()) FClock.start();
    return FClock.nsecsElapsed();
}

void TPointerClock::NoteSample()
{
    const qint64 arrival = NowNs();
    qint64 t = arrival;
    // A test's clock stands for every time: the event times are not read beside it.
    if (std::exchange(FEventFresh, false) && !FClockNs) {
        const quint64 ms = FEventMs;
        if (ms > 0 && ms >= FLastEventMs && ms < quint64(1) << 52) {
            const qint64 made = qint64(ms) * 1000000;
            if (!FOffsetKnown || arrival - made < FEventOffsetNs) FEventOffsetNs = arrival - made;
            FOffsetKnown = true;
            t = made + FEventOffsetNs;
        } else {
            FOffsetKnown = false;
        }
        FLastEventMs = ms;
    }
    FSampleNs = t;
    FSampleNew = true;
    if (std::exchange(FPressPending, false)) FPressNs = t;
}

float TPointerClock::TakeStepSpan()
{
    const qint64 now = NowNs();
    qint64 from = FStepNs, t;
    if (FPressNs >= 0) {
        // A press starts the stroke's time: the pointer's time before it (a rest, a hover, a
        // clock read before the press) is no move of the stroke's. Its step reads the moves
        // made since the press, none when the press came alone.
        t = FSampleNs;
        from = std::exchange(FPressNs, -1);
        FMovedNs = t;
    } else if (FStepNs < 0 || FSampleNs < 0) {
        FStepNs = now;
        FMovedNs = FSampleNs;
        FSampleNew = false;
        return 1.0f;
    } else if (FSampleNew) {
        // The move runs from the sample the brush last moved to: a rest read since then moved it
        // nowhere, and samples made before that reading may come in after it.
        t = FSampleNs;
        if (FMovedNs >= 0) from = FMovedNs;
        FMovedNs = t;
    } else if (now - FSampleNs > qint64(RestMs) * 1000000) {
        t = now;
    } else {
        return 0.0f;
    }
    const double span = double(t - from) / (TPaintingSession::FrameSec * 1e9);
    FStepNs = t;
    FSampleNew = false;
    return float(std::clamp(span, 0.0, double(MaxStepSpan)));
}

float TPointerClock::TakeFrameSpan()
{
    const qint64 now = NowNs();
    const qint64 before = std::exchange(FFrameNs, now);
    if (before < 0) return 1.0f;
    const double span = double(now - before) / (TPaintingSession::FrameSec * 1e9);
    return float(std::clamp(span, 0.0, double(MaxStepSpan)));
}

} // namespace quillora
