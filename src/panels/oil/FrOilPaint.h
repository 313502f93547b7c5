#pragma once
// The oil-paint panel ("Oil Paint (Exp)"): the switch that puts the painting into oil-paint mode,
// the footprint's scales, the height field's and the shading's values, and the panel's own
// presets ("OilPaint.cfg", key names scrambled). The values are settings rows: the simulation
// reads them by name; the panel keeps "Delta" and "vZ" linked and the presets.

#include "params/PresetManagers.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QTabWidget;

namespace quillora {

class TFrameProfileManager;
class TScrollPlace;
class TSettingsModel;
class TWidgetBinder;

// What the panel asks of the program.
class TOilPaintPanelHost {
public:
    virtual ~TOilPaintPanelHost() = default;
    virtual void ShowError(const QString& text) = 0;
};

class TFrOilPaint : public QWidget {
public:
    // presets: the painting's, whose oil-paint set was opened as the program started.
    TFrOilPaint(TSettingsModel& model, TPresetManagers& presets, TOilPaintPanelHost& host, QWidget* parent = nullptr);
    ~TFrOilPaint() override;

    TFrameProfileManager* Presets() const { return FPresetFrame; }
    TProfileSet& PresetSet() { return FPresets.OilPaint; }
    QTabWidget* Pages() const { return FPages; }
    // The height-field and shading pages show with beta features only.
    void SetBetaFeature(bool on);
    bool BetaFeature() const { return FBetaFeature; }
    // The display's choice and its sampling, as the oil display reads them.
    int Mode() const;
    int DebugMode() const;
    // Writes the current preset (the panel's values at the end of the run).
    void FlushPreset();

private:
    void Build();
    void InitPresets();
    bool ApplyPreset(int index);
    void SavePreset(int index);
    void SettingChanged(int id);

    TSettingsModel& FModel;
    TOilPaintPanelHost& FHost;
    std::unique_ptr<TWidgetBinder> FBinder;
    unsigned FToken = 0;
    QTabWidget* FPages = nullptr;
    TPresetManagers& FPresets;
    TFrameProfileManager* FPresetFrame = nullptr;
    TScrollPlace* FScrollPlace = nullptr;
    bool FInitialized = false, FLinking = false, FBetaFeature = false;
};

} // namespace quillora
