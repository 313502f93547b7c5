// The peripheral devices in the assembled program: the phone tilt set-up dialog, its listener and
// the tilt a phone's datagrams give the brush and the paper. Datagrams come from Python sockets
// on loopback, as a phone's app would send them.
#include "ProgramFixture.h"

#include "engine/support/SimSupport.h"
#include "input/devices/RemoteTiltSensor.h"
#include "input/devices/TiltTarget.h"
#include "mainwindow/MainWindowRules.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "params/SettingsModel.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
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
    // Another modal dialog stops the listener while it holds the program; it listens after.
    Window().SetPauseForDialogInteraction(true);
    EXPECT_FALSE(Sensor().Active());
    Window().SetPauseForDialogInteraction(false);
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

} // namespace
} // namespace quillora::test
