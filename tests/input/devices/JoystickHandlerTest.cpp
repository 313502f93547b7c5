// Game controllers through the handler, fed by SDL's virtual pad: the axes' ends, buttons as a
// mask, the D-pad as an angle, the idle return, a picked device, unplugging, and silence while
// disabled.
#include "input/devices/JoystickHandler.h"
#include "VirtualPad.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

namespace quillora::test {
namespace {

// Drives a virtual SDL pad and records what the joystick handler tells its subscriber. A test
// changes the pad, calls Poll or lets the handler's timer do it, and then compares the recorded
// events. The fixture makes the handler ready, attaches the pad and subscribes; Start then enables
// the handler and throws away the events of the first poll. Since events come from changes between
// polls, a test that skips Start has to clear the record itself before counting.
struct THeard {
    std::vector<std::pair<TJoystickAxes, TJoyButtons>> Inputs;
    std::vector<TJoyButtons> Downs, Ups;
    std::vector<float> Povs;
    int Idles = 0;
    int DeviceChanges = 0;
    void Clear() { *this = THeard{}; }
    // Sums up every kind of event, so that a test for silence also catches one it did not think
    // of.
    int Events() const { return int(Inputs.size() + Downs.size() + Ups.size() + Povs.size()) + Idles + DeviceChanges; }
};

class JoystickHandler : public ::testing::Test {
protected:
    // The handler's joystick support is created first and the pad attached after it, so the pad is
    // there before any test enables the handler or lists devices.
    void SetUp() override
    {
        ASSERT_TRUE(Handler.CreateJoystickIfNeeded());
        Pad.emplace();
        ASSERT_TRUE(Pad->Ready()) << Pad->Error();
        Handler.Subscribe({
            .OnInput = [this](const TJoystickAxes& a, TJoyButtons b) { Heard.Inputs.emplace_back(a, b); },
            .OnButtonDown = [this](TJoyButtons b) { Heard.Downs.push_back(b); },
            .OnButtonUp = [this](TJoyButtons b) { Heard.Ups.push_back(b); },
            .OnPOV = [this](float d) { Heard.Povs.push_back(d); },
            .OnIdle = [this] { ++Heard.Idles; },
            .OnDevicesChanged = [this] { ++Heard.DeviceChanges; },
        });
        Handler.OnError = [this](const std::string& text) { Errors.push_back(text); };
    }
    // The handler is disabled before the pad goes, so that the removal is not forwarded to the
    // subscriber.
    void TearDown() override
    {
        Handler.SetEnabled(false);
        Pad.reset();
    }
    // Enables the handler and takes the pad's resting state as the starting point.
    void Start()
    {
        // The first poll after enabling may report the pad's arrival and its resting state;
        // clearing afterwards leaves only what the test itself causes.
        Handler.SetEnabled(true);
        Handler.Poll();
        Heard.Clear();
    }
    const TJoystickAxes& LastAxes() const { return Heard.Inputs.back().first; }

    TJoystickHandler Handler;
    // Optional, so that it can be built in SetUp after the handler is ready and removed in
    // TearDown while the handler still exists.
    std::optional<TVirtualPad> Pad;
    THeard Heard;
    std::vector<std::string> Errors;
};

TEST_F(JoystickHandler, ThePickedDeviceReadsItsAxesEndToEnd)
{
    const std::vector<std::string> names = Handler.Init();
    // The list has to reach past the pad's index, as the same index is used both for the name and
    // for selecting the device.
    ASSERT_GT(int(names.size()), Pad->Index());
    EXPECT_EQ(names[Pad->Index()], "Quillora Test Pad");
    Handler.SetEnabled(true);
    ASSERT_TRUE(Handler.SelectDXDevice(Pad->Index()));
    EXPECT_TRUE(Handler.DXDeviceActive());
    EXPECT_EQ(Handler.DXDeviceName(), "Quillora Test Pad");
    struct TCase {
        Sint16 Stick, Trigger;
        float Axis, Slider;
    };
    // Sticks run from -1 to 1 and triggers from 0 to 1. Both stick ends must come out exact
    // although the raw range is lopsided: -32768 gives -1 and 32767 gives 1.
    for (const TCase c : {TCase{-32768, TVirtualPad::ReleasedTrigger, -1.0f, 0.0f}, TCase{32767, 32767, 1.0f, 1.0f}}) {
        for (auto axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                          SDL_CONTROLLER_AXIS_RIGHTY})
            Pad->Axis(axis, c.Stick);
        Pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.Trigger);
        Pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, c.Trigger);
        // Cleared in each round, so that the second cannot pass on the events of the first.
        Heard.Clear();
        Handler.Poll();
        ASSERT_FALSE(Heard.Inputs.empty()) << c.Stick;
        const TJoystickAxes a = LastAxes();
        EXPECT_FLOAT_EQ(a.X, c.Axis);
        EXPECT_FLOAT_EQ(a.Y, c.Axis);
        EXPECT_FLOAT_EQ(a.Z, c.Axis);
        EXPECT_FLOAT_EQ(a.R, c.Axis);
        EXPECT_FLOAT_EQ(a.U, c.Slider);
        EXPECT_FLOAT_EQ(a.V, c.Slider);
    }
    // An unchanged device says nothing more.
    Heard.Clear();
    Handler.Poll();
    Handler.Poll();
    EXPECT_TRUE(Heard.Inputs.empty());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(JoystickHandler, ButtonsComeAsAMaskAndTheDPadAsAnAngle)
{
    Start();
    EXPECT_EQ(Handler.FirstControllerName(), "Quillora Test Pad");
    Pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    Handler.Poll();
    Pad->Button(SDL_CONTROLLER_BUTTON_Y, true);
    Handler.Poll();
    // A press reports all the buttons now held and not just the new one: A is bit 0 and Y bit 3,
    // so pressing Y while A is down gives 0b1001.
    ASSERT_EQ(Heard.Downs, (std::vector<TJoyButtons>{0b1, 0b1001}));
    EXPECT_EQ(Heard.Inputs.back().second, 0b1001u);
    Pad->Button(SDL_CONTROLLER_BUTTON_A, false);
    Handler.Poll();
    // A release likewise reports what is still held: letting go of A leaves Y, 0b1000.
    EXPECT_EQ(Heard.Ups, (std::vector<TJoyButtons>{0b1000}));
    // The D-pad is the point of view, not buttons: 0 up, clockwise; released centres.
    struct TPov {
        std::vector<SDL_GameControllerButton> Held;
        float Degrees;
    };
    const std::vector<TPov> povs = {
        {{SDL_CONTROLLER_BUTTON_DPAD_UP}, 0.0f},
        {{SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 45.0f},
        {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 90.0f},
        {{SDL_CONTROLLER_BUTTON_DPAD_DOWN}, 180.0f},
        {{SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 225.0f},
        {{SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 270.0f},
        {{}, TJoystickHandler::PovCentred},
    };
    // Each row sets all four directions, which releases those of the row before. The changes are
    // made before a single poll, so a diagonal arrives as one angle and not as two steps.
    for (const TPov& p : povs) {
        for (auto b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                       SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
            Pad->Button(b, std::find(p.Held.begin(), p.Held.end(), b) != p.Held.end());
        Heard.Povs.clear();
        Handler.Poll();
        ASSERT_EQ(Heard.Povs.size(), 1u) << p.Degrees;
        EXPECT_EQ(Heard.Povs.back(), p.Degrees);
        // Y is held through all the rows, which also keeps the centred D-pad of the last row from
        // counting as idle.
        EXPECT_EQ(Heard.Inputs.back().second, 0b1000u) << "the D-pad is no button";
    }
    // Everything back at rest: idle, once.
    EXPECT_EQ(Heard.Idles, 0);
    Pad->Button(SDL_CONTROLLER_BUTTON_Y, false);
    Handler.Poll();
    // The second poll finds the pad still at rest and must not report idle again.
    Handler.Poll();
    EXPECT_EQ(Heard.Idles, 1);
}

TEST_F(JoystickHandler, NothingIsForwardedWhileDisabled)
{
    Start();
    Handler.SetEnabled(false);
    Pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    Pad->Button(SDL_CONTROLLER_BUTTON_B, true);
    // Both ways in are tried: a direct poll, then 60 ms of event processing, time enough for
    // several ticks of the 8 ms timer had it been left running.
    Handler.Poll();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Heard.Events(), 0);
    // Enabled again, the held stick is heard.
    Handler.SetEnabled(true);
    Handler.Poll();
    ASSERT_FALSE(Heard.Inputs.empty());
    // 20000 of 32767 is about 0.61. The stick was moved while the handler was disabled and has not
    // moved since, so its position must be picked up on enabling.
    EXPECT_GT(LastAxes().X, 0.5f);
}

// The 8 ms timer polls by itself while enabled.
TEST_F(JoystickHandler, TheTimerPollsWhileEnabled)
{
    Start();
    // Poll is not called after this, so an event can only come from the timer.
    Pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    QElapsedTimer t;
    t.start();
    while (Heard.Inputs.empty() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(Heard.Inputs.empty());
    EXPECT_FLOAT_EQ(LastAxes().R, -1.0f);
}

TEST_F(JoystickHandler, UnpluggingTheOpenDeviceLeavesNothingHeld)
{
    Start();
    ASSERT_TRUE(Handler.SelectDXDevice(Pad->Index()));
    Pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    Handler.Poll();
    ASSERT_FALSE(Heard.Inputs.empty());
    // Drops the held stick and button from the record, so that what follows was caused by the
    // unplugging alone.
    Heard.Clear();
    Pad->Unplug();
    Handler.Poll();
    EXPECT_FALSE(Handler.DXDeviceActive());
    EXPECT_EQ(Handler.FirstControllerName(), "");
    EXPECT_EQ(Heard.DeviceChanges, 1);
    ASSERT_FALSE(Heard.Inputs.empty());
    // The last input must have all axes at zero and no buttons, so a subscriber does not go on
    // acting on a stick and button that are gone.
    EXPECT_EQ(Heard.Inputs.back(), (std::pair<TJoystickAxes, TJoyButtons>{TJoystickAxes{}, 0}));
    EXPECT_EQ(Heard.Idles, 1);
    Heard.Clear();
    // The loss is told once; further polls without a device are silent.
    Handler.Poll();
    EXPECT_EQ(Heard.Events(), 0);
}

TEST_F(JoystickHandler, ABadDeviceIndexIsRefusedWithTheReason)
{
    // One index lies below the list and one beyond the devices expected on a test machine; each
    // must give exactly one error and leave no device active.
    for (int index : {-1, 7}) {
        Errors.clear();
        EXPECT_FALSE(Handler.SelectDXDevice(index));
        EXPECT_FALSE(Handler.DXDeviceActive());
        ASSERT_EQ(Errors.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix and leaves the reason after it open.
        EXPECT_EQ(Errors[0].rfind("Error setting DxJoystick active: ", 0), 0u) << Errors[0];
    }
}

} // namespace
} // namespace quillora::test
