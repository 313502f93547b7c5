// The peripheral devices in the assembled program: the phone tilt set-up dialog, its listener and
// the tilt a phone's datagrams give the brush and the paper. Datagrams come from Python sockets
// on loopback, as a phone's app would send them.
#include "ProgramFixture.h"

#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "input/devices/RemoteTiltSensor.h"
#include "input/devices/SimulatedHandSource.h"
#include "input/devices/TiltTarget.h"
#include "mainwindow/MainWindowRules.h"
#include "panels/PanelCommands.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "panels/devices/FormLeapMotion.h"
#include "params/SettingsModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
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
    TRemoteTiltSensor& Sensor() { return Window().Devices().RemoteTiltSensor(); }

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
        QTest::qWait(100);  // a loaded loopback may hand them over late; no count tells when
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
    // Opens the hand-tracker console with the settings window's button.
    TFormLeapMotion* OpenHandConsole()
    {
        QToolButton* open = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "Button_LeapMotion") open = qobject_cast<QToolButton*>(widget);
        if (!open) return nullptr;
        open->click();
        auto* console = Window().findChild<TFormLeapMotion*>(TFormLeapMotion::FormName);
        if (console && !WaitUntil([&] { return console->isVisible(); }, 5000)) return nullptr;
        return console;
    }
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
            act(*Window().Devices().SmartDeviceTiltDialog());
            return QString("OK");
        };
        Window().Devices().ShowSmartDeviceTiltDialog();
        Reply = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_FALSE(Window().Devices().SmartDeviceTiltDialog()->isVisible());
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
    QTest::qWait(1600);  // past the listener's lapse and many frames: time itself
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
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitUntil([&] { return Sensor().Active(); }, 5000)) << "the listener did not come back";
    EXPECT_TRUE(Sensor().FlipLR);
    EXPECT_EQ(int(Model().Value(sComboBox_Target)), int(TTiltSensorTarget::stBrush));
}

// The hand-tracker console's values come back after a restart; a range stored as 0 comes back as 100.
TEST_F(DevicesProgram, TheHandConsoleValuesSurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormLeapMotion* console = OpenHandConsole();
    ASSERT_NE(console, nullptr);
    console->findChild<QSpinBox*>("FrBarSpinEdit_Range")->setValue(50);
    console->findChild<QSpinBox*>("FrBarSpinEdit_ZRange")->setValue(30);
    console->findChild<QComboBox*>("scComboBox_LeftHandTrigger")->setCurrentIndex(3);   // Any
    console->findChild<QComboBox*>("scComboBox_RightHandTrigger")->setCurrentIndex(2);  // Flat
    console->findChild<QComboBox*>("scComboBox_LeftHand_Action")->setCurrentIndex(2);   // Pusher
    console->findChild<QToolButton*>("Button_ShowMoreUI")->click();
    ASSERT_TRUE(console->ShowInputImages());
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());

    for (const bool zeroRange : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        if (zeroRange) Window().Stored().FormStorage->Ini().WriteInteger(TFormLeapMotion::FormName, "FrBarSpinEdit_Range.Value", 0);
        console = OpenHandConsole();
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(console->findChild<QSpinBox*>("FrBarSpinEdit_Range")->value(), zeroRange ? 100 : 50);
        EXPECT_FLOAT_EQ(console->State().XYRange, zeroRange ? 0.1f : 0.05f);
        EXPECT_FLOAT_EQ(console->State().ZRange, 0.03f);
        EXPECT_EQ(console->State().LeftTriggerMode, 3);
        EXPECT_EQ(console->State().RightTriggerMode, 2);
        EXPECT_EQ(console->State().LeftHandAction, 2);
        EXPECT_EQ(console->findChild<QComboBox*>("scComboBox_LeftHand_Action")->currentIndex(), 2);
        EXPECT_TRUE(console->ShowInputImages());
        EXPECT_TRUE(console->findChild<QWidget*>("GroupBox5")->isVisible()) << "the logs are not shown";
        EXPECT_FALSE(console->SwitchedOn()) << "the switch is off at every start";
        if (!zeroRange) {
            Window().Commands().WaitForSave();
            Program.reset();
        }
    }
}

// The hand-tracker console, opened with the settings window's button. The service's client library
// is not shipped: the console says so and opens, and switching on is refused without a crash.
// On a simulated service streaming 200 frames a second the right hand places the brush and
// selects the sprayer; each failure code ticks its own box; switching off returns within a poll,
// clears the hands and releases the sprayer.
TEST_F(DevicesProgram, TheHandTrackerConsoleFollowsTheHandsAndLetsGo)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    QToolButton* open = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "Button_LeapMotion") open = qobject_cast<QToolButton*>(widget);
    ASSERT_NE(open, nullptr) << "the settings window has no hand-tracker button";
    open->click();
    auto* console = Window().findChild<TFormLeapMotion*>(TFormLeapMotion::FormName);
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return console->isVisible(); }, 5000));
    EXPECT_TRUE(WasAsked(QString::fromLatin1(TFormLeapMotion::LibraryFile) + " not found")) << "the missing library was not reported";

    // Without the library the switch stays off.
    QTest::mouseClick(console->Switch(), Qt::LeftButton);
    EXPECT_TRUE(WasAsked("client library is not available"));
    EXPECT_FALSE(console->SwitchedOn());
    EXPECT_FALSE(console->State().Enabled);

    // A simulated service in its place.
    TSimulatedHandSource* service = nullptr;
    console->SourceFactory = [&service] {
        auto source = std::make_unique<TSimulatedHandSource>();
        service = source.get();
        return source;
    };
    console->findChild<QSpinBox*>("FrBarSpinEdit_Range")->setValue(50);
    console->findChild<QSpinBox*>("FrBarSpinEdit_ZRange")->setValue(100);  // the console keeps its values
    console->findChild<QComboBox*>("scComboBox_RightHandTrigger")->setCurrentIndex(1);  // Pinch
    QTest::mouseClick(console->Switch(), Qt::LeftButton);
    ASSERT_TRUE(console->SwitchedOn());
    ASSERT_NE(service, nullptr);
    TBrushPanelCommands* brush = Commands().Hooks.Brush;
    ASSERT_NE(brush, nullptr);
    ASSERT_FALSE(brush->SprayerOn());
    service->Stream(TrackingFrame({Hand(THandType::htRight, 0.95f, 0, {100, 200, -40}, {0.5f, 0, -0.25f})}),
                    std::chrono::milliseconds(5));
    ASSERT_TRUE(WaitUntil([&] { return console->State().HandsPresent && brush->SprayerOn(); }, 10000))
        << "a tracked hand did not select the sprayer";
    const TLeapMotionState& state = console->State();
    EXPECT_FLOAT_EQ(state.BrushPos.x, 5.0f);   // 100 mm x 50 / 1000
    EXPECT_FLOAT_EQ(state.BrushPos.y, 20.0f);  // 200 mm x 100 / 1000
    EXPECT_FLOAT_EQ(state.BrushPos.z, -2.0f);
    EXPECT_TRUE(state.RightTriggerActive());
    EXPECT_EQ(console->findChild<QLabel*>("Label_Right_Palm_Normal")->text(), "(0.50, 0.00, -0.25)");
    EXPECT_TRUE(console->windowTitle().contains("Hand Count: 1")) << console->windowTitle().toStdString();
    GrabToPng(*console, "HandTrackerConsole");

    // Device statuses: flags below the failure range; each failure code its own box.
    const char* failureBoxes[5] = {"UnknownFailureCheckBox", "BadCalibrationCheckBox", "BadFirmwareCheckBox",
                                   "BadTransportCheckBox", "BadControlCheckBox"};
    auto box = [&](const char* name) { return console->findChild<QCheckBox*>(name)->isChecked(); };
    for (int code = 0; code < 5; ++code) {
        THandMessage failure;
        failure.Type = hmDevice;
        failure.Status = HandFailureCodes[code];
        service->Queue(failure);
        ASSERT_TRUE(WaitUntil([&] { return box(failureBoxes[code]); }, 5000)) << failureBoxes[code];
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(box(failureBoxes[other]), other == code) << failureBoxes[code] << " and " << failureBoxes[other];
    }
    THandMessage status;
    status.Type = hmDevice;
    status.Status = 3;
    service->Queue(status);
    ASSERT_TRUE(WaitUntil([&] { return box("StreamingCheckBox") && box("PausedCheckBox"); }, 5000));
    for (const char* off : {"RobustCheckBox", "SmudgedCheckBox", "LowResourceCheckBox"}) EXPECT_FALSE(box(off)) << off;
    EXPECT_TRUE(box("BadControlCheckBox")) << "a status cleared the last failure";

    // Off in the middle of the stream.
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(console->Switch(), Qt::LeftButton);
    EXPECT_LT(t.elapsed(), 1100);
    service = nullptr;
    EXPECT_FALSE(console->SwitchedOn());
    EXPECT_FALSE(state.HandsPresent);
    EXPECT_FALSE(state.RightTriggerActive());
    EXPECT_FALSE(brush->SprayerOn()) << "switching off left the sprayer on";
    ASSERT_TRUE(RunFrames(3));
    EXPECT_FALSE(brush->SprayerOn()) << "a frame on its way turned the sprayer on again";
}

// The hands in the painting: on a simulated service streaming 200 frames a second the right palm
// places and tilts the brush and its pinch opens the sprayer; the left palm tilts the paper while
// the left hand grabs. Switching off closes the sprayer, levels the paper and the brush follows
// the pointer again.
TEST_F(DevicesProgram, TheHandsSteerTheBrushAndTiltThePaper)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormLeapMotion* console = OpenHandConsole();
    ASSERT_NE(console, nullptr) << "no hand-tracker console";
    TSimulatedHandSource* service = nullptr;
    console->SourceFactory = [&service] {
        auto source = std::make_unique<TSimulatedHandSource>();
        service = source.get();
        return source;
    };
    console->findChild<QSpinBox*>("FrBarSpinEdit_Range")->setValue(100);  // the console keeps its values
    console->findChild<QComboBox*>("scComboBox_RightHandTrigger")->setCurrentIndex(1);  // Pinch
    console->findChild<QComboBox*>("scComboBox_LeftHandTrigger")->setCurrentIndex(0);   // Grab
    console->findChild<QComboBox*>("scComboBox_LeftHand_Action")->setCurrentIndex(1);   // Tilt Paper
    QTest::mouseClick(console->Switch(), Qt::LeftButton);
    ASSERT_TRUE(console->SwitchedOn());
    ASSERT_NE(service, nullptr);
    TPaintingSession& session = *Window().Session();
    TBrushPanelCommands* brush = Commands().Hooks.Brush;
    ASSERT_NE(brush, nullptr);
    auto tilt = [&] { return session.Support().SurfaceGravity.UserVector(); };
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };

    // Each step streams its hands (XY range 100: a tenth of a millimetre) until the brush and the
    // paper show them.
    struct TStep {
        const char* What;
        std::vector<THand> Hands;
        float X, Z, Pitch, Roll;
        bool Spraying;
        glm::vec2 Tilt;
    };
    const THand pinching = Hand(THandType::htRight, 0.95f, 0, {120, 150, 30}, {0.2f, -0.9f, -0.1f});
    const TStep steps[] = {
        {"an open right hand in the middle", {Hand(THandType::htRight, 0, 0, {0, 150, 0}, {0, -1, 0})}, 0, 0, 0, 0, false, {0, 0}},
        {"the right hand moved right, tilted and pinching", {pinching}, 12, 3, -9, 18, true, {0, 0}},
        {"the left hand grabbing", {pinching, Hand(THandType::htLeft, 0, 0.95f, {-100, 150, 0}, {0.3f, -0.9f, -0.4f})},
         12, 3, -9, 18, true, {-0.3f, -0.4f}},
        {"the left hand open again", {pinching, Hand(THandType::htLeft, 0, 0, {-100, 150, 0}, {0.6f, -0.6f, 0.5f})},
         12, 3, -9, 18, true, {-0.3f, -0.4f}},
        {"the right hand no longer pinching", {Hand(THandType::htRight, 0, 0, {-50, 150, -20}, {0, -1, 0})}, -5, -2, 0, 0,
         false, {-0.3f, -0.4f}},
    };
    for (const TStep& step : steps) {
        service->Stream(TrackingFrame(step.Hands), std::chrono::milliseconds(5));
        const bool shown = WaitUntil(
            [&] {
                const TBrushPose& p = session.BrushPose();
                return brush->SprayerOn() && near(p.Pos.x, step.X) && near(p.Pos.z, step.Z) && near(p.Pitch, step.Pitch) &&
                       near(p.Roll, step.Roll) && session.Head().Sprayer.IsEmitting() == step.Spraying &&
                       near(tilt().x, step.Tilt.x) && near(tilt().y, step.Tilt.y);
            },
            10000);
        const TBrushPose& p = session.BrushPose();
        ASSERT_TRUE(shown) << step.What << ": brush at (" << p.Pos.x << ", " << p.Pos.z << "), pitch " << p.Pitch
                           << ", roll " << p.Roll << ", emitting " << session.Head().Sprayer.IsEmitting() << ", tilt ("
                           << tilt().x << ", " << tilt().y << ")";
        if (step.Spraying && step.Tilt.x != 0) GrabToPng(Window(), "HandsSprayOnTiltedPaper");
    }

    // Off while the right hand pinches and the left one grabs.
    service->Stream(TrackingFrame({pinching, Hand(THandType::htLeft, 0, 0.95f, {}, {0.3f, -0.9f, -0.4f})}),
                    std::chrono::milliseconds(5));
    ASSERT_TRUE(WaitUntil([&] { return session.Head().Sprayer.IsEmitting() && near(tilt().x, -0.3f); }, 10000));
    QTest::mouseClick(console->Switch(), Qt::LeftButton);
    service = nullptr;
    EXPECT_FALSE(console->SwitchedOn());
    ASSERT_TRUE(WaitUntil([&] { return !session.Head().Sprayer.IsEmitting(); }, 10000)) << "the sprayer kept spraying";
    EXPECT_EQ(session.BrushPose().Pressure, 0.0f);
    EXPECT_EQ(tilt(), glm::vec2(0.0f)) << "the paper kept the hand's tilt";
    EXPECT_FALSE(brush->SprayerOn());
    // The pointer has the brush again.
    ASSERT_NO_FATAL_FAILURE(MouseStroke({-2.0f, -0.5f}, {2.0f, 0.5f}));
    EXPECT_LT(std::abs(session.BrushPose().Pos.x - 2.0f), 1.0f) << "the brush stayed where the hand left it";
}

} // namespace
} // namespace quillora::test
