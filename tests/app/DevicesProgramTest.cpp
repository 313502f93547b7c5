// The peripheral devices in the assembled program: the phone tilt set-up dialog, its listener and
// the tilt a phone's datagrams give the brush and the paper. Datagrams come from Python sockets
// on loopback, as a phone's app would send them; a game controller is SDL's virtual pad.
#include "ProgramFixture.h"
#include "input/devices/VirtualPad.h"

#include "engine/support/SimSupport.h"
#include "input/devices/RemoteTiltSensor.h"
#include "input/devices/TiltTarget.h"
#include "mainwindow/MainWindowRules.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "params/SettingsModel.h"
#include "services/SystemInfoDialog.h"
#include "settings/FormSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>

namespace quillora::test {
namespace {

using enum TSettingId;

class DevicesProgram : public TProgramFixture {
protected:
    TSettingsModel& Model() { return Window().Session()->Settings(); }
    TRemoteTiltSensor& Sensor() { return Window().RemoteTiltSensor(); }

    // Sends the texts to 127.0.0.1:port as one sender, and turns the event loop until the
    // program has taken them (the sender's return means they are in the socket's queue).
    void SendDatagrams(const QStringList& texts, quint16 port = TRemoteTiltSensor::DefaultPort)
    {
        QStringList args{"-c",
                         "import socket, sys\n"
                         "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                         "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                         "s.bind(('127.0.0.1', int(sys.argv[2])))\n"
                         "for t in sys.argv[3:]:\n"
                         "    s.sendto(t.encode(), ('127.0.0.1', int(sys.argv[1])))\n",
                         QString::number(port), QString::number(SourcePort())};
        args << texts;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), args);
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QTest::qWait(100);
    }
    // One phone: every datagram of a test leaves from the same port.
    quint16 SourcePort()
    {
        if (FSourcePort == 0) {
            QUdpSocket probe;
            EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
            FSourcePort = probe.localPort();
        }
        return FSourcePort;
    }
    quint16 FSourcePort = 0;
    static std::string Listening()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {"-uln"});
        ss.waitForFinished(10000);
        return ss.readAllStandardOutput().toStdString();
    }
    // Opens "Smart Device Tilt" as the settings' Setup button does, acts in it, then presses OK.
    void InDialog(const std::function<void(TDialogSmartDeviceTilt&)>& act)
    {
        bool shown = false;
        Reply = [&](const TModalQuestion& q) {
            if (q.Caption != "Smart Device Tilt") return QString();
            shown = true;
            act(*Window().SmartDeviceTiltDialog());
            return QString("OK");
        };
        Window().ShowSmartDeviceTiltDialog();
        Reply = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_FALSE(Window().SmartDeviceTiltDialog()->isVisible());
    }
};

TEST_F(DevicesProgram, ThePhoneTiltsTheBrushThenThePaperAndStopsListening)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Nothing listens until the phone drives something.
    EXPECT_FALSE(Sensor().Active());
    EXPECT_TRUE(ConsoleShows("Local IP: 127.0.0.1"));

    InDialog([&](TDialogSmartDeviceTilt& d) {
        EXPECT_EQ(d.AddressList().currentText(), "127.0.0.1");
        EXPECT_EQ(d.LampColor(), QColor(128, 0, 0));
        d.TargetList().setCurrentIndex(int(TTiltSensorTarget::stBrush));
        EXPECT_TRUE(Sensor().Active());
        EXPECT_EQ(d.LampColor(), QColor(Qt::green));
        EXPECT_EQ(Sensor().BoundAddress().toString(), "127.0.0.1");
        EXPECT_EQ(int(Model().Value(sComboBoxEx_BrushTiltControl)), BrushTiltSmartDevice);
        const std::string ss = Listening();
        EXPECT_NE(ss.find("127.0.0.1:5555 "), std::string::npos) << ss;
        EXPECT_EQ(ss.find("0.0.0.0:5555 "), std::string::npos) << ss;
        // The dialog shows the reading: the first angle moves the dot sideways.
        const QRect centre = d.Indicator().DotRect();
        ASSERT_NO_FATAL_FAILURE(SendDatagrams({"0,0,5,0,9.8"}));
        EXPECT_GT(d.Indicator().DotRect().center().x(), centre.center().x());
        // "Set Vertical" makes the current reading the upright one.
        d.findChild<QPushButton*>("Button_SetVertical")->click();
        EXPECT_EQ(Sensor().TiltDataZeroShift(), Sensor().TiltData());
        GrabToPng(d, "smart-device-tilt");
        // The level range is for advanced users.
        EXPECT_FALSE(d.findChild<QWidget*>("TrackBar_LevelRange")->isVisible());
    });
    // Readings taken as they come from here on (no filtering), against the vertical just set.
    Sensor().SetFiltering(0);

    // A reading becomes the brush's pitch and roll, converted as the settings say.
    ASSERT_NO_FATAL_FAILURE(SendDatagrams({"1,2,1.5,-2.5,9.0,0,0"}));
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->BrushPose().Turn == 0; }, 5000));
    const glm::vec3 v = Sensor().TiltData() - Sensor().TiltDataZeroShift();
    TRemoteTiltSettings settings;
    const auto [pitch, roll] = ConvertRemoteTilt(-v.x, v.y, v.z, settings);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Window().Session()->BrushPose().Pitch - pitch) < 1e-3f; }, 5000))
        << Window().Session()->BrushPose().Pitch << " vs " << pitch;
    EXPECT_NEAR(Window().Session()->BrushPose().Roll, roll, 1e-3f);

    // Without datagrams the brush keeps its angles, frame after frame; garbage changes nothing.
    const TBrushPose before = Window().Session()->BrushPose();
    ASSERT_NO_FATAL_FAILURE(SendDatagrams({"nan,nan,nan,nan,nan", "0,0,inf,1,1", "0,0,1e39,1,1", "1,5"}));
    QTest::qWait(1600);
    EXPECT_EQ(Window().Session()->BrushPose().Pitch, before.Pitch);
    EXPECT_EQ(Window().Session()->BrushPose().Roll, before.Roll);

    // The axis options reach the conversion: swapped axes swap pitch and roll.
    InDialog([&](TDialogSmartDeviceTilt& d) { d.findChild<QToolButton*>("SpdBtn_Rotate")->click(); });
    EXPECT_TRUE(Sensor().SwapXY);
    ASSERT_NO_FATAL_FAILURE(SendDatagrams({"1,2,1.5,-2.5,9.0,0,0"}));
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Window().Session()->BrushPose().Pitch - roll) < 1e-3f; }, 5000))
        << Window().Session()->BrushPose().Pitch << " vs " << roll;
    EXPECT_NEAR(Window().Session()->BrushPose().Roll, pitch, 1e-3f);

    // The paper as target: the brush gives the phone up, the paper tilts.
    InDialog([&](TDialogSmartDeviceTilt& d) { d.TargetList().setCurrentIndex(int(TTiltSensorTarget::stSurface)); });
    EXPECT_EQ(int(Model().Value(sComboBoxEx_BrushTiltControl)), 0);
    EXPECT_EQ(int(Model().Value(sComboBoxEx_SurfaceTiltMode)), SurfaceTiltSmartDevice);
    EXPECT_TRUE(Sensor().Active());
    const TBrushPose brushBefore = Window().Session()->BrushPose();
    ASSERT_NO_FATAL_FAILURE(SendDatagrams({"0,0,4,0,9"}));
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->Support().SurfaceGravity.UserVector() != glm::vec2(0.0f); }, 5000));
    EXPECT_EQ(Window().Session()->BrushPose().Pitch, brushBefore.Pitch);

    // None: the listener stops and the lamp turns dark red.
    InDialog([&](TDialogSmartDeviceTilt& d) {
        d.TargetList().setCurrentIndex(int(TTiltSensorTarget::stNone));
        EXPECT_FALSE(Sensor().Active());
        EXPECT_EQ(d.LampColor(), QColor(128, 0, 0));
    });
    EXPECT_EQ(int(Model().Value(sComboBoxEx_SurfaceTiltMode)), 0);
    EXPECT_TRUE(ConsoleShows("UDP Server stopped"));
    EXPECT_EQ(Listening().find("127.0.0.1:5555 "), std::string::npos);
}

// The brush as target and the axis options come back after a restart, the listener on.
TEST_F(DevicesProgram, TheTargetSurvivesARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    InDialog([&](TDialogSmartDeviceTilt& d) {
        d.TargetList().setCurrentIndex(int(TTiltSensorTarget::stBrush));
        d.findChild<QToolButton*>("SpdBtn_FlipH")->click();
    });
    ASSERT_TRUE(Sensor().Active());
    Reply = [](const TModalQuestion& q) {
        if (q.Buttons.contains("Quit")) return QString("Quit");
        return q.Buttons.contains("Discard") ? QString("Discard") : QString();
    };
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Exit"));
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000));
    EXPECT_EQ(Program->Finish(0), 0);
    Reply = nullptr;
    Program.reset();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitUntil([&] { return Sensor().Active(); }, 5000)) << "the listener did not come back";
    EXPECT_TRUE(Sensor().FlipLR);
    EXPECT_EQ(int(Model().Value(sComboBox_Target)), int(TTiltSensorTarget::stBrush));
}

// A game controller, plugged in as SDL's virtual pad: chosen in the settings window it tilts the
// brush, then the paper; Help > System Info shows it live while its box is ticked. A device that
// cannot be opened is refused in a box (the controller set-up's device list opens devices).
class ControllerProgram : public DevicesProgram {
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
        EXPECT_TRUE(Window().JoystickUserEnabled());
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
