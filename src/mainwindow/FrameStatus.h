#pragma once
// The main window's status pieces that need no window: the caption text, the zoom text, the
// averaged frame rates, the frame-limit guard and the pause sources of the frame loop.

#include "params/EngineSettings.h"

#include <string>

namespace quillora {

// ---- caption

struct TCaptionInfo {
    std::string ArtworkName = "New Artwork";
    int PictureWidth = 0, PictureHeight = 0;
    bool ShowFileVersion = false;  // precise or developer user level
    int FileVersion = 0;
    float PixelScaling = 1.0f;
    std::string CaptionMsg;
    bool DebugMode = false;
    int ClientWidth = 0, ClientHeight = 0;
    bool BrushDrivingEnabled = true;
    bool SingleFrameMode = false;
    int FrameCount = 0;
    bool OpenGL21Mode = false;
    bool CompatibilityMode = false;
    bool Idling = false;            // CanGoIdle: "Idling" instead of the rate
    float FPS = 0.0f;
    bool PausedByUser = false;
    TSystemMode SystemMode = TSystemMode::smFull;
};

// "New Artwork (1536 x 1024) Zoom 1.0x - 60 FPS - Quillora" and the optional pieces between;
// numbers always with a decimal point.
std::string BuildWindowCaption(const TCaptionInfo& info);
// "🔎 1.5x"
std::string FormatZoomFactor(float value);

// ---- frame rates

struct TAveragedValue {
    double Total = 0;
    int Count = 0;
    void Add(double v) { Total += v; ++Count; }
    double Value() const { return Count == 0 ? 0.0 : Total / Count; }  // 0 for no samples
};

struct TAverageFPS {
    TAveragedValue Overall, Idle, Stroking;
    void UpdateNewValue(double fps, bool isStroking);
};

// Frames per second of frameCount frames over seconds; 0 when either is 0 or less (never NaN).
double FramesPerSecond(int frameCount, double seconds);

// The frame clock's minimum step for a frame limit: 1 / limit, 0.00125 s for a limit of 0 or
// less. While the user pauses the simulation the step is 0.033 s.
double MinDeltaTimeForLimit(double fpsLimit);
double MinDeltaTime(double fpsLimit, bool pausedByUser);

// ---- pause sources

// The frame loop runs only while no source holds it: the GPU pause stack (nestable), a modal
// dialog and shutdown are counted apart, so one source ending never resumes another's pause.
class TPauseSources {
public:
    void PushGPU() { ++FGPU; }
    // A pop without a push is a programming error: it is ignored (and reported false).
    bool PopGPU();
    void SetDialog(bool on) { FDialog += on ? 1 : -1; if (FDialog < 0) FDialog = 0; }
    void SetShutdown() { FShutdown = true; }
    int GPUDepth() const { return FGPU; }
    bool DialogPaused() const { return FDialog > 0; }
    bool ShuttingDown() const { return FShutdown; }
    bool Paused() const { return FGPU > 0 || FDialog > 0 || FShutdown; }

private:
    int FGPU = 0;
    int FDialog = 0;
    bool FShutdown = false;
};

} // namespace quillora
