#pragma once
// The oil-paint panel ("Oil Paint (Exp)"): the switch that puts the painting into oil-paint mode,
// the footprint's scales, the height field's and the shading's values, and the panel's own
// presets ("OilPaint.cfg", key names scrambled). The values are settings rows: the simulation
// reads them by name; the panel keeps "Delta" and "vZ" linked and the presets.

#include "params/ProfileSet.h"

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
    // The painter's preset folder and the factory copies' folder; "" keeps the presets in memory.
    virtual std::string PresetFolder() = 0;
    virtual std::string FactoryFolder() = 0;
    virtual void ShowError(const QString& text) = 0;
    // The painting's display changed (the mode or a value the display reads).
    virtual void ContentChanged() = 0;
};

inline constexpr TProfileKind OilPaintProfileKind{"OilPaint", "FrOilPaint", true};

class TFrOilPaint : public QWidget {
public:
    TFrOilPaint(TSettingsModel& model, TOilPaintPanelHost& host, QWidget* parent = nullptr);
    ~TFrOilPaint() override;

    TFrameProfileManager* Presets() const { return FPresetFrame; }
    TProfileSet& PresetSet() { return FPresets; }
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
    TProfileSet FPresets{OilPaintProfileKind};
    TFrameProfileManager* FPresetFrame = nullptr;
    TScrollPlace* FScrollPlace = nullptr;
    bool FInitialized = false, FLinking = false, FBetaFeature = false;
};

} // namespace quillora
