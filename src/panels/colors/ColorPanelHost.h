#pragma once
// What the colour panel needs of the windows around it, through one interface whose defaults do
// nothing (or keep the value locally), so the panel also runs beside a headless engine in tests.

#include <QString>
#include <span>

#include "brush/BrushLoading.h"

namespace quillora {

class TEyeDropper;

class TColorPanelHost {
public:
    virtual ~TColorPanelHost() = default;
    // The scene cursor: the pen's pressure (picks load by it) and its left-button state.
    virtual float CursorPressure() const { return Pressure; }
    virtual void SetCursorPressure(float p) { Pressure = p; }
    virtual void SetCursorLeftButton(bool) {}
    virtual void ResetIdle() {}
    virtual void OnIntendToPaint() {}
    virtual void ResetFromEraser() {}
    virtual void ResetFromPigmentAdjuster() {}
    virtual void HotkeysSuspend() {}
    virtual void HotkeysResume() {}
    virtual bool HUDPickerShowing() const { return false; }
    virtual TArtworkAlphaMode ArtworkAlphaMode() const { return TArtworkAlphaMode::laPreMultipliedRGBA; }
    virtual void RefreshViewCaches() {}
    virtual TEyeDropper* EyeDropper() { return nullptr; }
    // The stroke recorder: commands are kept only while it records.
    virtual bool IsRecording() const { return false; }
    virtual void RecordCommand(char, std::span<const float>) {}
    // A problem the painter should know of (a refused preset); the default writes it to the console.
    virtual void ReportProblem(const QString& text);

protected:
    float Pressure = 0;
};

} // namespace quillora
