#pragma once
// Two small pads that float beside the canvas. "Console" holds the quick-stroke-mode switch;
// "Brush tilt control pad" turns the brush while the pointer drags over it: the vertical movement
// changes its pitch and the horizontal one its roll, one degree a pixel (a drag to the right rolls
// it back). Each is made on first use by its toggle (the settings window's Windows buttons, the
// actions "Action_Show_HUD_Console" and "Action_Show_HUD_Brush_Tilt"); closing a pad releases
// its toggle.

#include <QPoint>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace quillora {

class TFormMain;
class TPaintingSession;
class TSettingsModel;

class TFormHUDConsole : public QWidget {
public:
    TFormHUDConsole(TSettingsModel& model, QWidget* parent);
    ~TFormHUDConsole() override;
    // "Quick mode": the system settings' quick-stroke mode, both ways.
    QAbstractButton* QuickStrokeSwitch() const { return FSwitch; }
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TSettingsModel& FModel;
    QAbstractButton* FSwitch = nullptr;
    unsigned FToken = 0;
};

class TFormHUDBrushTilt : public QWidget {
public:
    // rotate(dPitch, dRoll) turns the brush; showHUD shows the canvas's heads-up objects at once.
    TFormHUDBrushTilt(std::function<void(float, float)> rotate, std::function<void()> showHUD, QWidget* parent);
    // The area a drag turns the brush on.
    QWidget* Pad() const { return FPad; }
    // The offset kept from the last drag longer than 3 pixels.
    QPoint KeptOffset() const { return FKept; }
    std::function<void()> OnClosed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::function<void(float, float)> FRotate;
    std::function<void()> FShowHUD;
    QWidget* FPad = nullptr;
    QPoint FTarget, FStart, FLast, FKept;
    bool FDown = false;
};

// The brush turned by the given degrees; pitch and roll kept within -90..90.
void RotateBrushDelta(TPaintingSession& session, float dPitch, float dRoll, float dTurn);

// Binds the two toggles of window to its pads (made on first use).
void InstallHUDPads(TFormMain& window);

} // namespace quillora
