/*
 * Turns the window's state into caption and zoom texts, and does the small sums behind frame
 * rates, the frame limit and the pause count. The functions hold no state of their own; only the
 * averages and the pause sources remember anything between calls.
 */
#include "mainwindow/FrameStatus.h"

#include "foundation/Formatting.h"
#include "foundation/Language.h"

#include <cmath>

namespace quillora {

std::string BuildWindowCaption(const TCaptionInfo& info)
{
    const std::string sep = " - ";
    std::string s = info.ArtworkName + " (" + std::to_string(info.PictureWidth) + " x " +
                    std::to_string(info.PictureHeight) + ")";
    if (info.ShowFileVersion) s += " (v" + std::to_string(info.FileVersion) + ")";
    s += " Zoom " + FormatFixed(info.PixelScaling, 1) + "x";
    if (!info.CaptionMsg.empty()) s += sep + info.CaptionMsg;
    if (info.DebugMode) {
        s += sep + "win (" + std::to_string(info.ClientWidth) + " x " + std::to_string(info.ClientHeight) + ")";
        if (!info.BrushDrivingEnabled) s += " (Mouse not moving brush)";
        if (info.SingleFrameMode) s += " (Single-Frame mode - press Space to step)";
        s += sep + "Frame " + std::to_string(info.FrameCount);
    }
    if (info.OpenGL21Mode) s += sep + "OpenGL 2.1 mode";
    if (info.CompatibilityMode) s += sep + "Compatibility mode";
    // An infinite, NaN or negative rate is shown as 0.
    const float fps = std::isfinite(info.FPS) && info.FPS > 0 ? info.FPS : 0.0f;
    s += sep + (info.Idling ? Translate("Idling") : FormatFixed(fps, 0) + " FPS");
    if (info.PausedByUser) s += " (paused)";
    s += sep + "Quillora";
    if (info.SystemMode == TSystemMode::smLite) s += " (Lite " + Translate("Mode") + ")";
    else if (info.SystemMode == TSystemMode::smLitePlus) s += " (Lite+ " + Translate("Mode") + ")";
    return s;
}

std::string FormatZoomFactor(float value) { return "\xF0\x9F\x94\x8E " + FormatFixed(value, 1) + "x"; }

void TAverageFPS::UpdateNewValue(double fps, bool isStroking)
{
    // A single NaN added to a running total would make every later average NaN.
    if (!std::isfinite(fps)) return;
    Overall.Add(fps);
    (isStroking ? Stroking : Idle).Add(fps);
}

double FramesPerSecond(int frameCount, double seconds)
{
    // Written as a negated comparison so that NaN seconds also give 0.
    if (frameCount <= 0 || !(seconds > 0)) return 0.0;
    return frameCount / seconds;
}

double MinDeltaTimeForLimit(double fpsLimit) { return fpsLimit > 0 ? 1.0 / fpsLimit : 0.00125; }

// The user's pause replaces the limit in both directions: a limit of 10 means 0.1 s, but 0.033 s
// while paused, about 30 frames a second.
double MinDeltaTime(double fpsLimit, bool pausedByUser) { return pausedByUser ? 0.033 : MinDeltaTimeForLimit(fpsLimit); }

bool TPauseSources::PopGPU()
{
    // At a depth of -1 the next push would only reach 0 and hold nothing.
    if (FGPU == 0) return false;
    --FGPU;
    return true;
}

} // namespace quillora
