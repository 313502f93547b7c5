// Game controllers, the accelerometer and the digitizer's pen reports in the assembled program.
// A controller is SDL's virtual pad; the accelerometer a folder laid out as the kernel's tree.
#include "ProgramFixture.h"
#include "input/devices/VirtualPad.h"

#include "engine/support/SimSupport.h"
#include "input/devices/TiltTarget.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "services/SystemInfoDialog.h"
#include "settings/FormSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

namespace quillora::test {
namespace {

// A game controller, plugged in as SDL's virtual pad: chosen in the settings window it tilts the
// brush, then the paper; Help > System Info shows it live while its box is ticked. A device that
// cannot be opened is refused in a box (the controller set-up's device list opens devices).
class ControllerProgram : public TProgramFixture {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    TJoystickHandler& Joystick() { return Window().InputManager().Joystick; }
    QComboBox* SettingsList(const char* name)
    {
        auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
        return settings ? settings->findChild<QComboBox*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST_F(ControllerProgram, TheSticksTiltTheBrushAndThePaper)
{
    TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_FALSE(Joystick().Enabled()) << "no controller is read until one drives something";
    QComboBox* brush = SettingsList("ComboBoxEx_BrushTiltControl");
    QComboBox* surface = SettingsList("ComboBoxEx_SurfaceTiltMode");
    ASSERT_TRUE(brush && surface) << "the settings window lists the tilt sources";
    EXPECT_EQ(brush->itemText(BrushTiltController), "Controller Stick");

    // The brush: the left stick pushed right and down rolls and pitches it.
    brush->setCurrentIndex(BrushTiltController);
    ASSERT_TRUE(WaitUntil([&] { return Joystick().Enabled(); }, 5000));
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 16384);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Window().Session()->BrushPose().Roll - 67.5f) < 1e-3f; }, 5000))
        << Window().Session()->BrushPose().Roll;
    EXPECT_NEAR(Window().Session()->BrushPose().Pitch, 0.75f * 90.0f * 16384 / 32767, 1e-2f);
    // Centred again, the brush stands up.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->BrushPose().Roll == 0.0f; }, 5000));

    // The paper: the right stick as "Controller Tilt"; the brush keeps its angles.
    brush->setCurrentIndex(0);
    surface->setCurrentIndex(SurfaceTiltControllerTilt);
    EXPECT_TRUE(Joystick().Enabled());
    const TBrushPose before = Window().Session()->BrushPose();
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->Support().SurfaceGravity.UserVector().x < 0.0f; }, 5000));
    EXPECT_EQ(Window().Session()->BrushPose().Roll, before.Roll);

    // No controller source: reading stops.
    surface->setCurrentIndex(0);
    EXPECT_FALSE(Joystick().Enabled());
}

TEST_F(ControllerProgram, SystemInfoShowsThePadWhileTicked)
{
    TVirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << pad.Error();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The digitizer's pen reports: none readable here, which the console says.
    EXPECT_TRUE(WaitUntil([&] { return ConsoleShows("Pen ID: ") || Window().InputManager().PenRawInput.Watched() > 0; }, 5000));
    bool shown = false;
    Reply = [&](const TModalQuestion& q) {
        if (q.Caption != "System Info") return QString();
        auto* dialog = dynamic_cast<TDialogSystemInfo*>(QApplication::activeModalWidget());
        if (!dialog) return QString("Cancel");
        shown = true;
        auto* box = dialog->findChild<QCheckBox*>("CheckBox_Game_Controller");
        EXPECT_FALSE(box->isChecked());
        box->click();
        EXPECT_TRUE(Joystick().Enabled());
        EXPECT_TRUE(Window().Devices().JoystickUserEnabled());
        auto* pov = dialog->findChild<QWidget*>("Panel_POV")->findChild<TFrJoystickIndicator*>();
        auto* button1 = dialog->findChild<QLabel*>("Panel_Joystick_button");
        pad.Button(SDL_CONTROLLER_BUTTON_A, true);
        pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
        EXPECT_TRUE(WaitUntil([&] { return button1->palette().color(QPalette::Window) == QColor(0, 255, 0); }, 5000));
        EXPECT_TRUE(WaitUntil([&] { return pov->DotRect().bottom() == pov->height() - 1; }, 5000))
            << "180 degrees puts the dot at the bottom";
        auto* pages = dialog->findChild<QTabWidget*>("PageControl1");
        pages->setCurrentIndex(1);
        GrabToPng(*dialog, "system-info-game-controller");
        pad.Button(SDL_CONTROLLER_BUTTON_A, false);
        pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
        box->click();
        EXPECT_FALSE(Joystick().Enabled());
        return QString("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    Reply = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Window().PauseForDialogInteraction());

    // A device that cannot be opened is refused with the reason in a message box.
    Reply = [](const TModalQuestion&) { return QString("OK"); };
    EXPECT_FALSE(Joystick().SelectDXDevice(40));
    Reply = nullptr;
    EXPECT_TRUE(WasAsked("Error setting DxJoystick active: "));
    EXPECT_FALSE(Joystick().DXDeviceActive());
}

// The accelerometer, on a folder laid out as the kernel's tree: "G-Sensor" as the paper's tilt
// source switches it on and its reading tilts the paper; none there gives the warning.
TEST_F(ControllerProgram, TheAccelerometerTiltsThePaper)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("iio:device0"));
    auto write = [&](const char* file, const char* text) {
        QFile f(root.path() + "/iio:device0/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("in_accel_scale", "0.00980665");
    write("in_accel_x_raw", "-400");
    write("in_accel_y_raw", "300");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TGravitySensor& sensor = Window().InputManager().GravitySensor;
    sensor.Root = root.path().toStdString();
    QComboBox* surface = SettingsList("ComboBoxEx_SurfaceTiltMode");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->itemText(SurfaceTiltGSensor), "G-Sensor");
    surface->setCurrentIndex(SurfaceTiltGSensor);
    EXPECT_TRUE(sensor.GSensorEnabled());
    EXPECT_TRUE(sensor.MotionTimerActive());
    const auto gravity = [&] { return Window().Session()->Support().SurfaceGravity.UserVector(); };
    ASSERT_TRUE(WaitUntil([&] { return gravity().x < 0.0f && gravity().y > 0.0f; }, 5000))
        << gravity().x << ", " << gravity().y;
    // A modal dialog pauses the paper's readings (System Info reads the sensor itself); closed,
    // the sensor tilts the paper again.
    bool pausedInside = false;
    Reply = [&](const TModalQuestion& q) {
        if (q.Caption == "System Info") pausedInside = sensor.Paused() && !sensor.MotionTimerActive();
        return QString("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    Reply = nullptr;
    EXPECT_TRUE(pausedInside);
    EXPECT_FALSE(sensor.Paused());
    EXPECT_TRUE(sensor.GSensorEnabled());
    EXPECT_TRUE(sensor.MotionTimerActive());
    surface->setCurrentIndex(0);
    EXPECT_FALSE(sensor.GSensorEnabled());
    EXPECT_FALSE(WasAsked("G-Sensor"));

    // No accelerometer: a warning, and the sensor stays off.
    QTemporaryDir empty;
    sensor.Root = empty.path().toStdString();
    write("in_accel_x_raw", "junk");
    Reply = [](const TModalQuestion&) { return QString("OK"); };
    surface->setCurrentIndex(SurfaceTiltGSensor);
    Reply = nullptr;
    EXPECT_TRUE(WasAsked("Unable to set G-Sensor active"));
    EXPECT_FALSE(sensor.GSensorEnabled());
}

} // namespace
} // namespace quillora::test
