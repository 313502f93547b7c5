#pragma once
// A window around the colour panel for its tests: the pressure of a press is kept, problems and
// recorded commands are collected, everything else is noted as done.

#include "brush/BrushRecords.h"
#include "panels/colors/ColorPanelHost.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace quillora {

struct TTestColorHost : TColorPanelHost {
    float CursorPressure() const override { return Pressure; }
    void SetCursorPressure(float p) override { Pressure = p; }
    void SetCursorLeftButton(bool down) override { LeftButton = down; }
    void ResetIdle() override {}
    void OnIntendToPaint() override {}
    void ResetFromEraser() override { ++EraserResets; }
    void ResetFromPigmentAdjuster() override {}
    void HotkeysSuspend() override {}
    void HotkeysResume() override {}
    bool HUDPickerShowing() const override { return false; }
    TArtworkAlphaMode ArtworkAlphaMode() const override { return AlphaMode; }
    bool ApplyArtworkAlphaMode(TArtworkAlphaMode mode) override
    {
        AlphaMode = mode;
        return true;
    }
    void RefreshViewCaches() override {}
    TEyeDropper* EyeDropper() override { return nullptr; }
    TVeryEasyWetness* VeryEasyWetness() override { return &Ink; }
    bool IsRecording() const override { return false; }
    void RecordCommand(char, std::span<const float>) override {}
    void ReportProblem(const QString& text) override { Problems << text; }

    TArtworkAlphaMode AlphaMode = TArtworkAlphaMode::laPreMultipliedRGBA;
    float Pressure = 0;
    bool LeftButton = false;
    int EraserResets = 0;
    QStringList Problems;
    TVeryEasyWetness Ink;
};

} // namespace quillora
