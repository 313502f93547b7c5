#pragma once
// Plays a recording into a playback target: binds the recorder's pose, configuration, stroke
// and command events to the target and turns each command frame into the target's operation.
// The same binding serves the window (whose frame step drives the recorder) and headless runs
// (PlayToEnd drives it).

#include <functional>
#include <span>

#include "input/PlaybackTarget.h"
#include "input/StrokeRecorder.h"

namespace quillora {

class TStrokePlayer {
public:
    // Assigns the recorder's OnApplyBrushPost, OnApplyBrushConfig, OnBrushDown, OnBrushUp and
    // OnPerformCommand; the destructor clears them again. Both must outlive the player.
    TStrokePlayer(TStrokeRecorder& recorder, IPlaybackTarget& target);
    ~TStrokePlayer();
    TStrokePlayer(const TStrokePlayer&) = delete;
    TStrokePlayer& operator=(const TStrokePlayer&) = delete;

    void OnRecorderApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics);
    void OnRecorderApplyBrushConfig(const TSpineConfig& brushConfig);
    void OnRecorderBrushDown();
    void OnRecorderBrushUp();
    // Performs one recorded command; whole-number parameters are taken to the nearest whole
    // number, halves to even. Unknown letters do nothing.
    void OnRecorderCommand(char command, std::span<const float> params);

    // Headless playback: plays the recorder's selection frame by frame, calling afterFrame (the
    // simulation step) after each frame, until playback ends. True when it ran to the end of the
    // selection; false when nothing could be played or an error stopped it (the recorder's
    // PlaybackError says why).
    bool PlayToEnd(const std::function<void()>& afterFrame = {});

private:
    TStrokeRecorder& FRecorder;
    IPlaybackTarget& FTarget;
};

} // namespace quillora
