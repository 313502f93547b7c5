#pragma once
// What the colour panel needs of the window around it. Pure: the window implements all of it
// (and a test gives its own host), so no request of the panel silently does nothing.

#include <QString>
#include <span>

#include "brush/BrushLoading.h"

namespace quillora {

class TEyeDropper;
struct TVeryEasyWetness;

class TColorPanelHost {
public:
    virtual ~TColorPanelHost() = default;
    // The pressure of a press on a colour source (picks load by it) and its left-button state.
    virtual float CursorPressure() const = 0;
    virtual void SetCursorPressure(float p) = 0;
    virtual void SetCursorLeftButton(bool down) = 0;
    virtual void ResetIdle() = 0;
    virtual void OnIntendToPaint() = 0;
    // A colour was picked: the eraser and the pigment adjuster give way to paint.
    virtual void ResetFromEraser() = 0;
    virtual void ResetFromPigmentAdjuster() = 0;
    // The window's keys rest while a field of the panel is edited.
    virtual void HotkeysSuspend() = 0;
    virtual void HotkeysResume() = 0;
    virtual bool HUDPickerShowing() const = 0;
    virtual TArtworkAlphaMode ArtworkAlphaMode() const = 0;
    // Puts the artwork into that alpha mode; an artwork of an older format is converted only
    // with the painter's consent. False when the mode stays as it was.
    virtual bool ApplyArtworkAlphaMode(TArtworkAlphaMode mode) = 0;
    virtual void RefreshViewCaches() = 0;
    // The painting's eye-dropper, driven by the panel's eye-dropper page.
    virtual TEyeDropper* EyeDropper() = 0;
    // The brush's very-easy wetness (levels 1 to 12, with the ink a stroke consumes): the
    // brush-pen page's inkstone and towel set it. nullptr while there is no brush.
    virtual TVeryEasyWetness* VeryEasyWetness() = 0;
    // The stroke recorder: commands are kept only while it records.
    virtual bool IsRecording() const = 0;
    virtual void RecordCommand(char command, std::span<const float> params) = 0;
    // A problem the painter should know of (a refused preset).
    virtual void ReportProblem(const QString& text) = 0;
};

} // namespace quillora
