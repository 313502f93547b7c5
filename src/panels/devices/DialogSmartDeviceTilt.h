#pragma once
// The phone tilt set-up: "Smart Device Tilt" walks the painter through installing a sensor app,
// entering this computer's address in it, choosing what the phone tilts (nothing, the paper or
// the brush) and adjusting axes, magnification and the vertical reference. Its axis options,
// magnification and level range are settings rows of "DialogSmartDeviceTilt"; the target is the
// settings' brush-tilt and surface-tilt sources, whose observer starts and stops the listener.
//
// TFrJoystickIndicator shows a two-dimensional tilt (-1..1 each way) as a dot in a circle; a tilt
// within the level range turns the dot red.

#include <QWidget>

#include "foundation/ui/SCFormBase.h"
#include "params/SettingsModel.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quillora {

class TRemoteTiltSensor;
class TWidgetBinder;
class TFrameSlider;

class TFrJoystickIndicator : public QWidget {
public:
    explicit TFrJoystickIndicator(QWidget* parent = nullptr);

    float TiltX() const { return FTiltX; }
    float TiltY() const { return FTiltY; }
    void SetTiltX(float v);
    void SetTiltY(float v);
    void Center();
    float AngleInDeg() const { return FAngleInDeg; }
    void SetAngleInDeg(float v);
    // A point-of-view angle: 0 up, turning clockwise; above 6.284 (released) centres the dot.
    void SetAngleInRad(float v);
    float LevelRange() const { return FLevelRange; }
    void SetLevelRange(float v);
    bool InLevelRange() const;
    static constexpr int DotSize = 10;
    // The dot's box in the indicator's pixels: a tilt of +-1 puts it against the edge.
    QRect DotRect() const;
    QColor DotColor() const;
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    float FAngleInDeg = 0, FTiltX = 0, FTiltY = 0, FAngleInRad = 0, FLevelRange = 0;
};

class TDialogSmartDeviceTilt : public TSCFormBase {
public:
    static constexpr const char* FormName = "DialogSmartDeviceTilt";
    TDialogSmartDeviceTilt(QWidget* owner, TSettingsModel& settings, TRemoteTiltSensor& sensor);
    ~TDialogSmartDeviceTilt() override;

    // Selects the brush or the paper as target (when one is given) and fills the address list.
    void Init(bool targetBrush, bool targetSurface);
    // The listener takes the address list's text; started when asked, else stopped.
    void ApplyRemoteTiltSensorIP(bool smartDevice);
    void DisplayTilt(float x, float y);
    void DisplayTiltDeg(float x, float y) { DisplayTilt(x / 90.0f, y / 90.0f); }
    // The level range slider shows for advanced users and above.
    void SetShowLevelRange(bool value);

    TFrJoystickIndicator& Indicator() const { return *FIndicator; }
    QComboBox& AddressList() const { return *FAddressList; }
    QComboBox& TargetList() const { return *FTargetList; }
    // The status lamp: green while listening, dark red otherwise.
    QColor LampColor() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void UpdateLamp();
    void ApplyLevelRange();

    TSettingsModel& FSettings;
    TRemoteTiltSensor& FSensor;
    QComboBox* FAddressList;
    QComboBox* FTargetList;
    QLabel* FLamp;
    TFrameSlider* FLevelRangeSlider;
    TFrJoystickIndicator* FIndicator;
    std::unique_ptr<TWidgetBinder> FBinder;
    TSettingsModel::TObserverToken FToken = 0;
};

} // namespace quillora
