#pragma once
// "System Info": the build, the user's extract of the system report with Copy, and a live
// "Diagnostics" page of pen readings; and "Benchmark", the window that runs the simulation
// benchmark and shows its score. "Send" mails the report, shown only when the services file sets
// up the report account.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

#include "input/devices/JoystickHandler.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabletEvent;
class QTimer;

namespace quillora {

class IBenchmarkHost;
class TConsole;
class TFrJoystickIndicator;
class TGravitySensor;
struct TAcceleration;
class TMemIniFile;
class TModUserData;

// The peripheral devices the diagnostics page shows live; any may be missing.
struct TSystemInfoDevices {
    TJoystickHandler* Joystick = nullptr;
    TGravitySensor* Gravity = nullptr;
    // The painter's controller switch, kept by the window.
    std::function<bool()> JoystickEnabled;
    std::function<void(bool)> SetJoystickEnabled;
    // "Shortcuts Setup": opens the dialog that gives the controller's buttons their tasks.
    std::function<void()> OpenShortcutSetup;
};

class TDialogSystemInfo : public QDialog {
public:
    // storage: where the user console (the stylus data stream) keeps its placement.
    // reports: the report mails ("Send" is hidden without them or their account).
    explicit TDialogSystemInfo(TConsole* console, QWidget* parent = nullptr, TMemIniFile* storage = nullptr,
                               TModUserData* reports = nullptr);
    // "Send": mails the report titled "SysInfo"; true when it went.
    bool SendInfo();
    // The report from the console: the whole in the hidden memo, the extract in the visible one.
    void RefreshReport();
    // A pen packet while the dialog is open (the stylus handler hands them over; until the
    // input module exists, the dialog reads the tablet events that reach it).
    void OnTabletPacket(double pressure, double hover, int button, double pitchDegrees, double rollDegrees,
                        bool eraser);
    QString UserViewText() const;
    void Copy();
    // Brings the device groups alive: the game controller's sticks, buttons and D-pad.
    void SetDevices(const TSystemInfoDevices& devices);
    ~TDialogSystemInfo() override;
    // A controller's reading while "Game Controller" is ticked: the sticks on two indicators,
    // the triggers on the bars, buttons 1..10 lit while held, the D-pad on the third indicator.
    void OnJoystickInput(const TJoystickAxes& axes, TJoyButtons buttons);
    void JoystickAxisInput(const TJoystickAxes& axes);
    void OnJoystickButton(TJoyButtons buttons);
    void OnJoystickPOV(float degrees);
    void OnJoystickIdle();
    static constexpr int JoystickButtonCount = 10;
    // One motion-sensor reading on the labels and bars (none: zeros).
    void SetGravityReading(const TAcceleration* reading);

protected:
    void tabletEvent(QTabletEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* MakeInfoPage();
    QWidget* MakeDiagnosticsPage();

    TConsole* FConsole;
    TMemIniFile* FStorage;
    TModUserData* FReports;
    QPlainTextEdit* FContent = nullptr;
    QPlainTextEdit* FUserView = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FSend = nullptr;
    QTimer* FClearMessage = nullptr;
    QGroupBox* FStylus = nullptr;
    QProgressBar* FPressure = nullptr;
    QLabel* FPressureReading = nullptr;
    QProgressBar* FHover = nullptr;
    QLabel* FHoverReading = nullptr;
    QLabel* FButton = nullptr;
    QLabel* FEraser = nullptr;
    QProgressBar* FAltitude = nullptr;
    QLabel* FAngle1 = nullptr;
    QProgressBar* FBearing = nullptr;
    QLabel* FAngle2 = nullptr;
    QGroupBox* FController = nullptr;
    QCheckBox* FControllerBox = nullptr;
    QLabel* FControllerName = nullptr;
    std::vector<QLabel*> FJoystickButtons;
    QProgressBar* FJoyZ = nullptr;
    QProgressBar* FJoyV = nullptr;
    TFrJoystickIndicator* FFrJoyPOV = nullptr;
    TFrJoystickIndicator* FFrJoyStick1 = nullptr;
    TFrJoystickIndicator* FFrJoyStick2 = nullptr;
    QGroupBox* FSensorGroup = nullptr;
    QCheckBox* FSensorBox = nullptr;
    QLabel* FSensorLabels[3] = {};
    QProgressBar* FSensorBars[3] = {};
    QTimer* FMotion = nullptr;
    bool FSensorTemporarilyOn = false;
    void BindGravitySensor();
    void ShowMotion();
    TSystemInfoDevices FDevices;
    int FJoystickToken = 0;
};

// Shows the dialog modally and frees it, also when its run throws.
void ShowSystemInfoDialog(TConsole* console, QWidget* parent = nullptr, TMemIniFile* storage = nullptr,
                          TModUserData* reports = nullptr, const TSystemInfoDevices& devices = {});

class TFormBenchmarkInfo : public QWidget {
public:
    explicit TFormBenchmarkInfo(QWidget* parent = nullptr);
    // Runs the benchmark on host and shows the score; returns it.
    int PerformBenchmarking(IBenchmarkHost& host);
    int LastBenchmarkScore() const { return FLastScore; }
    QString ScoreText() const;
    QProgressBar* ProgressBar() const { return FProgress; }
    void ShowAskSend(bool doShow);

private:
    QLabel* FScore = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FAsk = nullptr;
    QPushButton* FSend = nullptr;
    int FLastScore = 0;
};

} // namespace quillora
