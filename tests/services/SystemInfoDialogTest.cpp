// The system information dialog and the benchmark window, on Qt's offscreen platform.
#include "services/SystemInfoDialog.h"

#include "foundation/Console.h"
#include "input/devices/GravitySensor.h"
#include "input/devices/VirtualPad.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "services/SimulationBenchmark.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillora {
namespace {

template <class T>
T* Child(QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

TEST(DialogSystemInfo, ShowsTheExtractCopiesItAndKeepsSendHidden)
{
    TConsole console;
    for (int i = 0; i < 20; ++i) console.Display((i == 2 ? "@" : "") + std::string("line ") + std::to_string(i));
    TDialogSystemInfo dialog(&console);
    dialog.show();
    const QStringList view = dialog.UserViewText().split(QLatin1Char('\n'));
    EXPECT_EQ(view.size(), 15);
    EXPECT_FALSE(dialog.UserViewText().contains(QStringLiteral("@line 2")));
    EXPECT_FALSE(Child<QPushButton>(dialog, "Button_Send")->isVisible());
    dialog.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.UserViewText());
    EXPECT_EQ(Child<QLabel>(dialog, "Label1")->text(), QStringLiteral("Copied to clipboard!"));
}

TEST(DialogSystemInfo, DiagnosticsWithoutDevices)
{
    TDialogSystemInfo dialog(nullptr);
    dialog.show();
    auto* stylus = Child<QGroupBox>(dialog, "GroupBox_Stylus");
    EXPECT_EQ(stylus->title(), QStringLiteral("Stylus (not available)"));
    EXPECT_FALSE(stylus->isEnabled());
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox_GSensor")->title(), QStringLiteral("G-Sensor (not available)"));
    EXPECT_FALSE(Child<QGroupBox>(dialog, "GroupBox_Joystick")->isEnabled());
}

// A controller on the diagnostics page: SDL's virtual pad through the handler, as the program
// wires it. Nothing shows until "Game Controller" is ticked; ticking switches reading on.
TEST(DialogSystemInfo, TheGameControllerGroupShowsThePad)
{
    TJoystickHandler handler;
    test::TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    TDialogSystemInfo dialog(nullptr);
    bool switchedOn = false;
    TSystemInfoDevices devices;
    devices.Joystick = &handler;
    devices.JoystickEnabled = [&] { return handler.Enabled(); };
    devices.SetJoystickEnabled = [&](bool on) {
        switchedOn = on;
        handler.SetEnabled(on);
    };
    dialog.SetDevices(devices);
    dialog.show();
    auto* group = Child<QGroupBox>(dialog, "GroupBox_Joystick");
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(group->title(), QStringLiteral("Game Controller"));
    auto* box = Child<QCheckBox>(dialog, "CheckBox_Game_Controller");
    ASSERT_FALSE(box->isChecked());
    auto indicator = [&](const char* host) { return Child<QWidget>(dialog, host)->findChild<TFrJoystickIndicator*>(); };
    auto lit = [&](const char* name) {
        return Child<QLabel>(dialog, name)->palette().color(QPalette::Window) == QColor(0, 255, 0);
    };
    const QRect centre = indicator("Panel_POV")->DotRect();
    ASSERT_EQ(indicator("Panel_Stick1")->DotRect(), centre);

    box->click();
    EXPECT_TRUE(switchedOn);
    EXPECT_TRUE(handler.Enabled());
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Joystick_Name")->text(), QStringLiteral("Quillora Test Pad"));
    // Buttons 1 and 10 (bits 0 and 9), the D-pad right, the left stick right, a trigger half in.
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    handler.Poll();
    EXPECT_TRUE(lit("Panel_Joystick_button"));
    EXPECT_TRUE(lit("Panel_Joystick_button10"));
    EXPECT_FALSE(lit("Panel_Joystick_button2"));
    const TFrJoystickIndicator* pov = indicator("Panel_POV");
    EXPECT_EQ(pov->DotRect().right(), pov->width() - 1) << "90 degrees puts the dot at the right edge";
    EXPECT_EQ(pov->DotRect().top(), centre.top());
    EXPECT_EQ(indicator("Panel_Stick1")->DotRect().right(), pov->width() - 1);
    EXPECT_EQ(Child<QProgressBar>(dialog, "PB_Joy_V")->value(), 50);
    EXPECT_EQ(Child<QProgressBar>(dialog, "PB_Joy_Z")->value(), 0);

    // Released: the D-pad centres, the buttons go dark.
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    handler.Poll();
    EXPECT_EQ(pov->DotRect(), centre);
    EXPECT_FALSE(lit("Panel_Joystick_button"));

    // Unticked: reading stops and the page rests.
    box->click();
    EXPECT_FALSE(handler.Enabled());
    EXPECT_EQ(indicator("Panel_Stick1")->DotRect(), centre);
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    handler.Poll();
    EXPECT_FALSE(lit("Panel_Joystick_button2"));
}

// The motion sensor on a folder laid out as the kernel's accelerometer tree: on while the dialog
// shows, its readings on the labels and bars, back off when it closes.
TEST(DialogSystemInfo, TheGSensorGroupReadsTheAccelerometer)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("iio:device0");
    auto write = [&](const char* file, const char* text) {
        QFile f(root.path() + "/iio:device0/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("in_accel_scale", "0.00980665");
    write("in_accel_x_raw", "500");
    write("in_accel_y_raw", "-1000");
    write("in_accel_z_raw", "0");
    TGravitySensor sensor;
    sensor.Root = root.path().toStdString();
    {
        TDialogSystemInfo dialog(nullptr);
        TSystemInfoDevices devices;
        devices.Gravity = &sensor;
        dialog.SetDevices(devices);
        dialog.show();
        auto* group = Child<QGroupBox>(dialog, "GroupBox_GSensor");
        EXPECT_EQ(group->title(), QStringLiteral("G-Sensor"));
        EXPECT_TRUE(group->isEnabled());
        EXPECT_TRUE(sensor.GSensorEnabled()) << "on while the dialog shows";
        EXPECT_FALSE(sensor.MotionTimerActive()) << "the paper is not steered by the dialog";
        auto* box = Child<QCheckBox>(dialog, "CheckBox_GSensor");
        box->click();
        ASSERT_TRUE(box->isChecked());
        QElapsedTimer t;
        t.start();
        while (Child<QLabel>(dialog, "Label_Y")->text() != "-1.00" && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(Child<QLabel>(dialog, "Label_X")->text(), QStringLiteral("0.50"));
        EXPECT_EQ(Child<QLabel>(dialog, "Label_Y")->text(), QStringLiteral("-1.00"));
        EXPECT_EQ(Child<QProgressBar>(dialog, "PB_GSensor_X")->value(), 75);
        EXPECT_EQ(Child<QProgressBar>(dialog, "PB_GSensor_Y")->value(), 0);
        box->click();
        EXPECT_EQ(Child<QLabel>(dialog, "Label_X")->text(), QStringLiteral("0.00"));
        box->click();
        dialog.hide();
    }
    EXPECT_FALSE(sensor.GSensorEnabled()) << "off again, as before the dialog opened";
    EXPECT_FALSE(sensor.MotionTimerActive());

    // Without an accelerometer the group stays as it was: unavailable, no box.
    QTemporaryDir empty;
    TGravitySensor none;
    none.Root = empty.path().toStdString();
    TDialogSystemInfo dialog(nullptr);
    TSystemInfoDevices devices;
    devices.Gravity = &none;
    dialog.SetDevices(devices);
    dialog.show();
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox_GSensor")->title(), QStringLiteral("G-Sensor (not available)"));
    EXPECT_FALSE(Child<QCheckBox>(dialog, "CheckBox_GSensor")->isVisible());
    EXPECT_FALSE(none.GSensorEnabled());
}

TEST(DialogSystemInfo, PenPacketReadings)
{
    TDialogSystemInfo dialog(nullptr);
    dialog.OnTabletPacket(0.5, 0.0, 2, 45.0, 90.0, true);
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Pressure_Reading")->text(), QStringLiteral("50"));
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar_Altitude")->value(), 75);
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar_Bearing")->value(), 0);
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Angle1")->text(), QStringLiteral("45"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Angle2")->text(), QStringLiteral("90"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Button")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_EraserTip")->text(), QStringLiteral("1"));
}

class TQuickHost : public IBenchmarkHost {
public:
    int Counter = 0;
    bool Left = false;
    std::vector<int> Shown;
    void EnterBenchmark(int, int) override {}
    void LeaveBenchmark() override { Left = true; }
    void PrepareScratch() override { Counter = 0; }
    void DiscardScratch() override {}
    void ForceStep() override { ++Counter; }
    int StepCount() const override { return Counter; }
    void ShowProgress(bool) override { Shown.push_back(1); }
    void SetProgress(int) override {}
    void ProcessMessages() override {}
};

TEST(FormBenchmarkInfo, ShowsTheScoreOnItsOwnBar)
{
    TFormBenchmarkInfo form;
    TQuickHost host;
    const int score = form.PerformBenchmarking(host);
    EXPECT_GT(score, 0);
    EXPECT_EQ(form.ScoreText(), QStringLiteral("Score: %1").arg(score));
    EXPECT_TRUE(host.Left);
    EXPECT_TRUE(host.Shown.empty());  // the window's bar, not the host's
    EXPECT_EQ(form.ProgressBar()->value(), 100);
    EXPECT_FALSE(form.ProgressBar()->isVisible());
}

} // namespace
} // namespace quillora
