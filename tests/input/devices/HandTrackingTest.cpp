// Hand tracking on a simulated service: a connection that fails raises nothing; each message type
// reaches its event (on this thread, as a copy); a stream of 200 frames a second stops within a
// poll when the connection is closed; the gesture triggers by their mode.
#include "input/devices/HandTracking.h"
#include "SimulatedHandSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace quillora::test {
namespace {

using namespace std::chrono_literals;

// Runs the hand tracking connection against a simulated source and checks what reaches its events.
// Messages are polled on a thread of the connection's own and handled on the test's thread through
// the Qt event loop, so a test hears nothing unless it processes events; this helper does so until
// the condition holds or the time is up. The source is moved into the connection, and a shared log
// outlives both to show whether it was closed and destroyed. The last two tests check the gesture
// triggers and the image size test without any connection.
template <class F> bool WaitFor(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(HandTracking, FailedConnectionHasNoThreadAndRaisesNothing)
{
    // A result of 0 means success: the first pair fails at creating the connection, the second
    // creates it and fails at opening.
    for (const auto& [create, open] : {std::pair{1, 0}, std::pair{0, 1}}) {
        auto log = std::make_shared<THandSourceLog>();
        auto source = std::make_unique<TSimulatedHandSource>(log);
        source->CreateResult = create;
        source->OpenResult = open;
        // A frame is waiting in the source, so a thread started by mistake would have something to
        // deliver.
        source->Queue(TrackingFrame({Hand(THandType::htRight, 1, 1)}));
        {
            // The inner scope destroys the connection before the log is examined, so closing and
            // destroying have already happened by then.
            TLeapMotionLib lib(std::move(source));
            EXPECT_FALSE(lib.Connected());
            int events = 0;
            lib.OnTrackingEvent = [&](const THandMessage&) { ++events; };
            QCoreApplication::processEvents();
            EXPECT_EQ(events, 0);
            EXPECT_EQ(lib.SetPolicyFlags(2, 0), -1);
        }
        std::lock_guard lock(log->Lock);
        EXPECT_EQ(log->Polls, 0);
        // A connection that was made is closed again; one never made is not.
        EXPECT_EQ(log->Closed, create == 0 ? 1 : 0) << create << open;
        EXPECT_EQ(log->Destroyed, create == 0 ? 1 : 0) << create << open;
    }
}

TEST(HandTracking, EachMessageTypeReachesItsEventOnTheGuiThread)
{
    auto source = std::make_unique<TSimulatedHandSource>();
    // The connection owns the source after the move; this reference stays good as long as lib
    // lives and is used to queue messages into it.
    TSimulatedHandSource& s = *source;
    TLeapMotionLib lib(std::move(source));
    ASSERT_TRUE(lib.Connected());
    std::vector<std::pair<std::string, std::uint32_t>> heard;
    bool offThread = false;
    const auto gui = std::this_thread::get_id();
    // The name is captured by value because the parameter is gone once bind returns, while the
    // list and the flag are shared by all handlers.
    auto bind = [&](TLeapMotionLib::TEvent& event, const char* name) {
        event = [&, name](const THandMessage& m) {
            offThread = offThread || std::this_thread::get_id() != gui;
            heard.emplace_back(name, m.Type);
        };
    };
    bind(lib.OnConnectionEvent, "Connection");
    bind(lib.OnConnectionLostEvent, "ConnectionLost");
    bind(lib.OnDeviceEvent, "Device");
    bind(lib.OnFailureEvent, "Failure");
    bind(lib.OnPolicyEvent, "Policy");
    bind(lib.OnTrackingEvent, "Tracking");
    bind(lib.OnLogEvent, "Log");
    bind(lib.OnDeviceLost, "DeviceLost");
    bind(lib.OnConfigResponseEvent, "ConfigResponse");
    bind(lib.OnConfigChangeEvent, "ConfigChange");
    bind(lib.OnDeviceStatusChangeEvent, "DeviceStatusChange");
    bind(lib.OnDroppedFrameEvent, "DroppedFrame");
    bind(lib.OnImageEvent, "Image");
    bind(lib.OnPointMappingChangeEvent, "PointMappingChange");
    bind(lib.OnLogEvents, "LogEvents");
    bind(lib.OnHeadPoseEvent, "HeadPose");
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"Connection", 1}, {"ConnectionLost", 2}, {"Device", 3}, {"Failure", 4}, {"Policy", 5},
        {"Tracking", 0x100}, {"Log", 0x103}, {"DeviceLost", 0x104}, {"ConfigResponse", 0x105},
        {"ConfigChange", 0x106}, {"DeviceStatusChange", 0x107}, {"DroppedFrame", 0x108}, {"Image", 0x109},
        {"PointMappingChange", 0x10A}, {"LogEvents", 0x10B}, {"HeadPose", 0x10C}};
    // Types without an event (none, image request error, image complete, unknown) raise nothing.
    for (std::uint32_t type : {0u, 0x101u, 0x102u, 0x10Du, 77u}) {
        // These go in ahead of the expected ones, so an event wrongly raised for one of them would
        // be in the list by the time it is compared.
        THandMessage m;
        m.Type = type;
        s.Queue(m);
    }
    for (const auto& [name, type] : expected) {
        THandMessage m;
        m.Type = type;
        s.Queue(m);
    }
    ASSERT_TRUE(WaitFor([&] { return heard.size() >= expected.size(); }, 10000)) << heard.size();
    // Comparing the whole list checks the order too: messages must be heard in the order they were
    // queued, each by its own event and no other.
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(offThread);
}

TEST(HandTracking, ClosingInAStreamReturnsWithinAPollAndDropsWhatIsOnItsWay)
{
    auto log = std::make_shared<THandSourceLog>();
    auto source = std::make_unique<TSimulatedHandSource>(log);
    // One frame every 5 ms makes 200 a second, so the poll seldom has to wait long while the
    // stream runs.
    source->Stream(TrackingFrame({Hand(THandType::htRight, 0.95f, 0), Hand(THandType::htLeft, 0, 0)}), 5ms);
    auto lib = std::make_unique<TLeapMotionLib>(std::move(source));
    int frames = 0;
    std::size_t hands = 0;
    lib->OnTrackingEvent = [&](const THandMessage& m) {
        ++frames;
        hands = m.Hands.size();
    };
    ASSERT_TRUE(WaitFor([&] { return frames >= 20; }, 10000));
    EXPECT_EQ(hands, 2u);
    // Frames posted and not yet handled when the connection closes are never handled.
    std::this_thread::sleep_for(30ms);
    // The 30 ms pause handled no events, so around six frames (30 / 5) have been posted and still
    // wait when the connection goes.
    QElapsedTimer t;
    t.start();
    lib.reset();
    // One poll lasts at most a second; the other 100 ms are leeway for ending the thread.
    EXPECT_LT(t.elapsed(), 1100);
    const int handled = frames;
    // Would deliver any frame that had outlived the connection, and the count would then rise
    // above the one noted.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, handled);
    std::lock_guard lock(log->Lock);
    EXPECT_EQ(log->Closed, 1);
    EXPECT_EQ(log->Destroyed, 1);
}

TEST(HandTracking, IdleConnectionClosesWithinOnePollTimeOut)
{
    // No message at all: the thread sits in a poll of a whole second.
    auto lib = std::make_unique<TLeapMotionLib>(std::make_unique<TSimulatedHandSource>());
    ASSERT_TRUE(lib->Connected());
    // Gives the thread time to enter its poll, so that closing meets it in the middle of the wait.
    std::this_thread::sleep_for(50ms);
    QElapsedTimer t;
    t.start();
    lib.reset();
    EXPECT_LT(t.elapsed(), 1100);
}

TEST(HandTracking, TriggersByMode)
{
    // Mode 0 looks at the grab and mode 1 at the pinch, and 0.9 itself is not enough while 0.95
    // is. Mode 2 wants both low: 0.4 and 0.4 fires, but 0.5 for the grab does not. Modes 3 and 7
    // fire with the hand fully open and fully closed alike.
    const struct {
        std::uint8_t Mode;
        float Pinch, Grab;
        bool Fires;
    } cases[] = {{0, 0, 0.95f, true},  {0, 0.95f, 0.9f, false}, {1, 0.95f, 0, true}, {1, 0.9f, 1, false},
                 {2, 0.4f, 0.4f, true}, {2, 0.6f, 0.4f, false}, {2, 0.4f, 0.5f, false}, {3, 0, 0, true}, {7, 1, 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(HandTriggerFired(Hand(THandType::htRight, c.Pinch, c.Grab), c.Mode), c.Fires)
            << int(c.Mode) << " pinch " << c.Pinch << " grab " << c.Grab;
}

TEST(HandTracking, ImageIsCompleteOnlyWithEveryRow)
{
    // The data must hold offset + width x height bytes: 2 + 4 x 3 = 14 passes and 13 fails. A zero
    // width is never complete, however much data there is. In the last case the product would wrap
    // to 1 in 32 bits and 12 bytes would seem enough, so it has to be worked out wider.
    const struct {
        std::uint32_t W, H, Offset;
        std::size_t Bytes;
        bool Complete;
    } cases[] = {{4, 3, 0, 12, true}, {4, 3, 2, 14, true}, {4, 3, 2, 13, false}, {4, 3, 0, 11, false},
                 {0, 3, 0, 12, false}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 12, false}};
    for (const auto& c : cases) {
        THandImage image;
        image.Width = c.W;
        image.Height = c.H;
        image.Offset = c.Offset;
        image.Data.resize(c.Bytes);
        EXPECT_EQ(image.Complete(), c.Complete) << c.W << "x" << c.H << "+" << c.Offset << " in " << c.Bytes;
    }
}

} // namespace
} // namespace quillora::test
