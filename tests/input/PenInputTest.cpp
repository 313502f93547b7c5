// Pen samples from packets and pointer events: tilt conversion and flips, the pressure curve on
// both paths, threshold, amplification and smoothing of new samples only, pen down and up, the
// packet queue, and the input manager's polling, idle timer and touch policy.
#include "input/InputManager.h"
#include "input/AdjustmentCurve.h"
#include "params/SettingsTable.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Feeds made-up packets and pointer events to TStylusHandler and checks the sample that comes out
// in CurrentTablet6DOF. A source stores its packet or event first, and ProcessInput then turns it
// into a sample, calls the hooks and returns whether there was anything new, so a test always
// feeds before it processes. TPen wraps that pair of steps with neutral settings, and a test
// switches on the one stage it is about. The later tests cover the packet queue, then the input
// and touch managers, whose time comes from a clock the test moves by hand.
TTabletPacket Packet(int x, int y, int pressure, int az = 0, int alt = 0, int twist = 0)
{
    TTabletPacket p;
    p.Cursor = 1;
    p.Coords = {x, y, 0};
    p.Pressure = pressure;
    p.Orientation = {az, alt, twist};
    return p;
}

// A handler on the emulation path (packets in pixels, tilt in degrees), the identity curve,
// no smoothing and no amplification.
struct TPen {
    TStylusHandler S;
    std::vector<TTablet6DOF> Samples;
    int Downs = 0, Ups = 0, LastButton = -1;
    // With vendorPath the handler reads azimuth and altitude in tenths of a degree; without it the
    // same two packet fields carry tilt X and tilt Y in degrees.
    explicit TPen(bool vendorPath = false)
    {
        S.TabletDevice.SourceAttached = true;
        S.Initialize(true, false);
        S.SetUsingWindowsAPI(!vendorPath);
        S.RemapPressure = [](float x) { return x; };
        // A factor of 1 takes over a new tilt whole, so a single packet is enough to read the
        // final angle.
        S.FilteredTiltLerp = 1;
        S.TiltExaggerate = 0;
        // The hooks capture this, so a TPen has to stay where it was built: the hooks of a copy
        // would still write to the old object.
        S.OnProcessPacket = [this](const TTablet6DOF& t, int, bool, bool, bool, std::uint64_t) { Samples.push_back(t); };
        S.OnPenDown = [this](const TTablet6DOF&, int b) { ++Downs; LastButton = b; };
        S.OnPenUp = [this](const TTablet6DOF&, int b) { ++Ups; LastButton = b; };
    }
    // Returns true when the packet gave a new sample and false when it was dropped, as a repeat
    // is.
    bool Feed(const TTabletPacket& p)
    {
        S.TabletDevice.OnPacket(p);
        return S.ProcessInput();
    }
};

// Azimuth and Altitude are in tenths of a degree and the results in degrees. Altitude 900 is
// upright; 450 leans the pen by 90 - 45 = 45 degrees, which goes to pitch at azimuth 0 and to
// roll, negated, at azimuth 90. A flat pen leans by 90 and is held at 75.
struct TTiltRow {
    const char* Name;
    int Azimuth, Altitude;
    float Pitch, Roll;
};
class VendorTilt : public testing::TestWithParam<TTiltRow> {};

TEST_P(VendorTilt, AzimuthAndAltitudeBecomePitchAndRoll)
{
    const TTiltRow& r = GetParam();
    TPen pen(true);
    // Has to be set before the packet is fed: until tilt is detected, the vendor path reports zero
    // angles, as the next test shows.
    pen.S.StylusTiltMode.DiffCount = 11;    // tilt support detected
    ASSERT_TRUE(pen.Feed(Packet(100, 100, 500, r.Azimuth, r.Altitude)));
    EXPECT_NEAR(pen.S.CurrentTablet6DOF.Pitch, r.Pitch, 1e-3);
    EXPECT_NEAR(pen.S.CurrentTablet6DOF.Roll, r.Roll, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rows, VendorTilt,
                         testing::Values(TTiltRow{"upright", 0, 900, 0, 0}, TTiltRow{"az90_alt45", 900, 450, 0, -45},
                                         TTiltRow{"az0_alt45", 0, 450, 45, 0},
                                         TTiltRow{"flat_clamped", 900, 0, 0, -75}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The packet leans by 45 degrees and is twisted as well, so zero pitch and turn come from the
// missing detection and not from the input.
TEST(VendorTiltSupport, WithoutDetectedTiltTheAnglesAreZero)
{
    TPen pen(true);
    ASSERT_TRUE(pen.Feed(Packet(100, 100, 500, 0, 450, 300)));
    EXPECT_EQ(pen.S.CurrentTablet6DOF.Pitch, 0);
    EXPECT_EQ(pen.S.CurrentTablet6DOF.Turn, 0);
}

// Without flips both angles are the negated tilt: X 10 gives roll -10 and Y 20 gives pitch -20.
// FlipX and FlipY each undo one negation, and Swap exchanges the two results, so Swap alone gives
// roll -20 and pitch -10.
struct TFlipRow {
    const char* Name;
    bool FlipX, FlipY, Swap;
    float Roll, Pitch;  // for tilt X 10, tilt Y 20
};
class InkTiltFlips : public testing::TestWithParam<TFlipRow> {};

TEST_P(InkTiltFlips, OnThePacketAndThePointerPath)
{
    const TFlipRow& r = GetParam();
    TPen pen;
    pen.S.FlipX = r.FlipX;
    pen.S.FlipY = r.FlipY;
    pen.S.SwapXY = r.Swap;
    ASSERT_TRUE(pen.Feed(Packet(10, 10, 500, 10, 20)));
    EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Roll, r.Roll);
    EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Pitch, r.Pitch);

    // A second handler, so that nothing left by the packet can pass for a result of the pointer
    // event. Pointer mode is switched on before the event is sent.
    TPen ptr;
    ptr.S.FlipX = r.FlipX;
    ptr.S.FlipY = r.FlipY;
    ptr.S.SwapXY = r.Swap;
    ptr.S.WMPointerHandler.SetWMPointerMode(true);
    ptr.S.WMPointerHandler.OnWMPointerEVent(0.25f, 0.5f, 512, 10, 20, 0, false);
    ASSERT_TRUE(ptr.S.ProcessInput());
    EXPECT_FLOAT_EQ(ptr.S.CurrentTablet6DOF.Roll, r.Roll);
    EXPECT_FLOAT_EQ(ptr.S.CurrentTablet6DOF.Pitch, r.Pitch);
}

INSTANTIATE_TEST_SUITE_P(Rows, InkTiltFlips,
                         testing::Values(TFlipRow{"plain", false, false, false, -10, -20},
                                         TFlipRow{"flip_x", true, false, false, 10, -20},
                                         TFlipRow{"flip_y", false, true, false, -10, 20},
                                         TFlipRow{"swap", false, false, true, -20, -10},
                                         TFlipRow{"all", true, true, true, 20, 10}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Pressure above the threshold is stretched back over the full range: (0.6 - 0.2) / (1 - 0.2) =
// 0.5. Below it the result is 0, and a threshold of 0 changes nothing.
struct TThresholdRow {
    const char* Name;
    float Threshold, Raw, Out;
};
class PressureThreshold : public testing::TestWithParam<TThresholdRow> {};

TEST_P(PressureThreshold, RemapsRawPressure)
{
    const TThresholdRow& r = GetParam();
    TPen pen;
    pen.S.MinPressureThres = r.Threshold;
    // Full pressure is 65535 in a packet; the added 0.5 rounds, where the cast alone would cut
    // off.
    ASSERT_TRUE(pen.Feed(Packet(1, 1, int(r.Raw * 65535 + 0.5f))));
    EXPECT_NEAR(pen.S.CurrentTablet6DOF.Pressure, r.Out, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rows, PressureThreshold,
                         testing::Values(TThresholdRow{"below", 0.2f, 0.1f, 0}, TThresholdRow{"above", 0.2f, 0.6f, 0.5f},
                                         TThresholdRow{"off", 0, 0.6f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TExaggerateRow {
    const char* Name;
    float In, Out;
};
class TiltExaggeration : public testing::TestWithParam<TExaggerateRow> {};

TEST_P(TiltExaggeration, AmplifiesAndClampsTo75)
{
    TPen pen;
    pen.S.TiltExaggerate = 10;
    // The packet path negates tilt X, so the input is negated here to give a roll with the sign of
    // In. At setting 10, 20 degrees become 70, while 30 would pass 75 and is held there, on either
    // side.
    ASSERT_TRUE(pen.Feed(Packet(1, 1, 100, int(-GetParam().In), 0)));
    EXPECT_NEAR(pen.S.CurrentTablet6DOF.Roll, GetParam().Out, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rows, TiltExaggeration,
                         testing::Values(TExaggerateRow{"twenty", 20, 70}, TExaggerateRow{"thirty", 30, 75},
                                         TExaggerateRow{"minus_thirty", -30, -75}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Smoothing by half and amplification would both show if they ran again on an old sample: the
// angle would creep on with each empty frame. The byte comparison catches even the smallest drift
// over 100 frames.
TEST(StylusTilt, FramesWithoutANewSampleLeaveTheTiltUnchanged)
{
    TPen pen;
    pen.S.TiltExaggerate = 1;
    pen.S.FilteredTiltLerp = 0.5f;
    ASSERT_TRUE(pen.Feed(Packet(1, 1, 100, -20, -10)));
    const TTablet6DOF first = pen.S.CurrentTablet6DOF;
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(pen.S.ProcessInput());
    EXPECT_TRUE(pen.S.CurrentTablet6DOF.SameBytes(first));
    EXPECT_EQ(pen.Samples.size(), 1u);
}

// Uses a bare handler because TPen overwrites the smoothing factor under test. A factor of 0 would
// hold the roll at 0 for good. Even the 0.05 of slider 10 moves it by 0.05 * 40 = 2 in one step,
// which clears the limit of 1.
TEST(StylusTilt, SmoothingStartsAtTheSettingsDefaultNotFrozen)
{
    TStylusHandler s;
    const float expected = TiltLerpFromSlider(float(SettingInfo(TSettingId::sFrameSlider_Tilt_Stabilizer).Default));
    EXPECT_FLOAT_EQ(s.FilteredTiltLerp, expected);
    EXPECT_GT(s.FilteredTiltLerp, 0.0f);
    s.TabletDevice.SourceAttached = true;
    s.Initialize(true, false);
    s.TabletDevice.OnPacket(Packet(1, 1, 100, -40, 0));
    ASSERT_TRUE(s.ProcessInput());
    EXPECT_GT(s.CurrentTablet6DOF.Roll, 1.0f);  // moves toward 40, not held at 0
    EXPECT_FLOAT_EQ(TiltLerpFromSlider(0), 1.0f);
    EXPECT_FLOAT_EQ(TiltLerpFromSlider(10), 0.05f);
    EXPECT_FLOAT_EQ(TiltExaggerationFromSlider(5), 1.0f);
}

// The y coordinate changes with every packet but the deliberate repeat, so nothing else can count
// as a duplicate. Five packets thus give four samples. The hovering first packet is a sample
// without a pen down, and the rise from 0.3 to 0.4 doesn't report a second one.
TEST(StylusPen, DownAndUpOnceWithButtonBitZeroAndDuplicatesDropped)
{
    TPen pen;
    EXPECT_TRUE(pen.Feed(Packet(5, 5, 0)));
    EXPECT_TRUE(pen.Feed(Packet(5, 6, int(0.3 * 65535))));
    EXPECT_EQ(pen.Downs, 1);
    EXPECT_EQ(pen.LastButton, 1);
    EXPECT_FALSE(pen.Feed(Packet(5, 6, int(0.3 * 65535))));  // the same 40 bytes
    EXPECT_TRUE(pen.Feed(Packet(5, 7, int(0.4 * 65535))));
    EXPECT_EQ(pen.Downs, 1);
    EXPECT_TRUE(pen.Feed(Packet(5, 8, 0)));
    EXPECT_EQ(pen.Ups, 1);
    EXPECT_EQ(pen.Samples.size(), 4u);
}

TEST(StylusPressure, BothPathsMapThroughTheCurve)
{
    // The hooks below hold this curve by reference, so it is declared before the pens and outlives
    // them.
    TAdjustmentCurve curve;
    curve.SetPressureAdjustmentSimple(-1);
    TPen packets, pointer;
    packets.S.RemapPressure = pointer.S.RemapPressure = [&](float x) { return curve.RemapCurve(x); };
    // The bend of -1 maps input 32 to 128. On the packet scale 32 / 255 is 8224 of 65535, on the
    // pointer scale about 128.5 of 1024; both have to arrive as 128 / 255, within a tolerance for
    // the coarser raw units.
    ASSERT_TRUE(packets.Feed(Packet(1, 1, int(32.0 / 255 * 65535 + 0.5))));
    pointer.S.WMPointerHandler.SetWMPointerMode(true);
    pointer.S.WMPointerHandler.OnWMPointerEVent(0, 0, 32.0f / 255 * 1024, 0, 0, 0, false);
    ASSERT_TRUE(pointer.S.ProcessInput());
    EXPECT_NEAR(packets.S.CurrentTablet6DOF.Pressure, 128.0f / 255, 0.005);
    EXPECT_NEAR(pointer.S.CurrentTablet6DOF.Pressure, 128.0f / 255, 0.005);
}

TEST(StylusPointer, SubPixelPositionPressure512AndIdenticalEventsOnce)
{
    TPen pen;
    // The cursor gives the whole pixels and the event the fraction: 200 + 0.25 and 100 + 0.75.
    pen.S.WMPointerHandler.CursorPos = [] { return TVector2f{200, 100}; };
    pen.S.WMPointerHandler.SetWMPointerMode(true);
    pen.S.WMPointerHandler.OnWMPointerEVent(0.25f, 0.75f, 512, 0, 0, 0, false);
    ASSERT_TRUE(pen.S.ProcessInput());
    EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Pressure, 0.5f);
    EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Pos.x, 200.25f);
    EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Pos.y, 100.75f);
    pen.S.WMPointerHandler.OnWMPointerEVent(0.25f, 0.75f, 512, 0, 0, 0, false);
    EXPECT_FALSE(pen.S.ProcessInput());
    // Packets of the emulation library are dropped while the pointer path runs.
    pen.S.TabletDevice.OnPacket(Packet(9, 9, 60000));
    EXPECT_EQ(pen.S.CurrentPacket.Pressure, 0);
}

// The hover height is set before the pressure, and the result is read after SetPressure. With no
// pressure at all, a height of 0.1 gives 0.2 and a height of 0.6 gives nothing.
TEST(StylusPressureHover, HoverAddsPressureInThatModeOnly)
{
    TTablet6DOF t;
    TTablet6DOF::PressureHoverMode = true;
    t.SetHover(0.1f);
    t.SetPressure(0);
    EXPECT_FLOAT_EQ(t.Pressure, 0.2f);
    t.SetHover(0.6f);
    t.SetPressure(0);
    EXPECT_FLOAT_EQ(t.Pressure, 0.0f);
    // The mode is static and shared by all samples in the process. Left on, it would change the
    // pressures of later tests, so keep checks that return early, such as ASSERT, out of the lines
    // above.
    TTablet6DOF::PressureHoverMode = false;
    t.SetHover(0.1f);
    t.SetPressure(0.3f);
    EXPECT_FLOAT_EQ(t.Pressure, 0.3f);
}

// Both packets carry the same cursor number, so the switch comes from the source's CursorType,
// where 2 means the eraser. The second packet moves by one pixel because a repeat would be dropped
// before the type is looked at.
TEST(StylusTools, EraserFromTheSourceAndCursorIndex)
{
    TPen pen;
    std::vector<bool> changes;
    pen.S.OnEraserModeChange = [&](bool m) { changes.push_back(m); };
    pen.S.TabletDevice.CursorType = 2;
    pen.Feed(Packet(1, 1, 10));
    EXPECT_TRUE(pen.S.EraserMode());
    pen.S.TabletDevice.CursorType = 1;
    pen.Feed(Packet(1, 2, 10));
    EXPECT_FALSE(pen.S.EraserMode());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// A packet without pressure isn't queued, and neither is one at the position of the last queued
// packet, even if its pressure differs: 100, 101 and 102 at one spot leave one entry. Draining the
// queue lifts that rule for the next packet, so (11, 10) is accepted again.
TEST(StrokeFrameQueue, FiltersHoverAndUnmovedPackets)
{
    TStrokeFrameQueue q;
    q.QueueTabletFrame(Packet(10, 10, 0));
    EXPECT_FALSE(q.PacketQueued());
    for (int i = 0; i < 3; ++i) q.QueueTabletFrame(Packet(10, 10, 100 + i));
    EXPECT_EQ(q.Count(), 1u);
    q.QueueTabletFrame(Packet(11, 10, 100));
    EXPECT_EQ(q.Count(), 2u);
    EXPECT_EQ(q.Dequeue()->Coords.X, 10);
    EXPECT_EQ(q.Dequeue()->Coords.X, 11);
    EXPECT_FALSE(q.Dequeue());
    q.QueueTabletFrame(Packet(11, 10, 100));  // the first after draining
    EXPECT_EQ(q.Count(), 1u);
}

// The whole burst arrives before the first ProcessInput, and each call takes the oldest packet, so
// x runs from 10 to 14. The packets have to move, or the queue would drop them as unmoved.
TEST(StrokeFrameQueue, ABurstIsReplayedOnePacketPerFrame)
{
    TPen pen;
    pen.S.Queue.Enabled = true;
    for (int i = 0; i < 5; ++i) pen.S.TabletDevice.OnPacket(Packet(10 + i, 10, 1000));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pen.S.ProcessInput());
        EXPECT_FLOAT_EQ(pen.S.CurrentTablet6DOF.Pos.x, float(10 + i));
    }
}

// Now is in seconds. The returned clock points at this object, so declare it before the manager
// that uses it.
struct TFakeClock {
    double Now = 100;
    TInputClock Clock() { return [this] { return Now; }; }
};

// With a packet waiting and the flag false, the mouse isn't polled although it is at a new place.
// With the flag true both are read, and the step from 5 to 6 counts as a move. The last two calls
// have no packet: the pressed button counts as input once, and the same state again does not.
TEST(InputManager, PollsTheMouseOnlyWhenTheStylusGaveNothingOrInMouseModeOrPanning)
{
    TInputManager m;
    m.Stylus.TabletDevice.SourceAttached = true;
    m.Initialize(false, false);
    int moves = 0;
    m.Mouse2D.OnMouseMove = [&](TShiftState, float, float) { ++moves; };
    m.Stylus.TabletDevice.OnPacket(Packet(3, 3, 100));
    EXPECT_TRUE(m.ProcessBrushControllerInput({5, 5, false, false}, false));
    EXPECT_EQ(moves, 0);
    m.Stylus.TabletDevice.OnPacket(Packet(4, 3, 100));
    EXPECT_TRUE(m.ProcessBrushControllerInput({6, 5, false, false}, true));
    EXPECT_EQ(moves, 1);
    // A button change without moving counts for exactly one frame.
    EXPECT_TRUE(m.ProcessBrushControllerInput({6, 5, true, false}, false));
    EXPECT_FALSE(m.ProcessBrushControllerInput({6, 5, true, false}, false));
}

// The interval is 2000 ms and the count starts at 100 s. The empty frame at 101 must not restart
// it: the poll at 101.9 is still early and the one at 102.1 fires, though just 1.1 s have passed
// since that frame. Real input clears the idle state again.
TEST(InputManager, IdleTimerIntervalAndFiring)
{
    TFakeClock t;
    TInputManager m(t.Clock());
    EXPECT_EQ(m.IdleIntervalMs(), 1000);
    m.SetIdleCheckTime(1000);
    EXPECT_EQ(m.IdleIntervalMs(), 2000);
    m.SetIdleTimeMultipier(3);
    EXPECT_EQ(m.IdleIntervalMs(), 2000);
    int idles = 0;
    m.OnIdle = [&] { ++idles; };
    EXPECT_FALSE(m.ProcessBrushControllerInput({}, false));
    t.Now += 1.0;
    EXPECT_FALSE(m.ProcessBrushControllerInput({}, false));  // does not restart the count
    t.Now += 0.9;
    m.PollIdleTimer();
    EXPECT_EQ(idles, 0);
    t.Now += 0.2;
    m.PollIdleTimer();
    EXPECT_EQ(idles, 1);
    EXPECT_TRUE(m.NoInputForAWhile());
    m.ProcessBrushControllerInput({1, 1, false, false}, false);
    EXPECT_FALSE(m.NoInputForAWhile());
}

// Pen input noted before the switch to tiDisabledWithPenInput doesn't block gestures, though the
// clock hasn't moved; input noted after it does. The block still holds after 0.4 s and is gone
// after 0.6 s.
TEST(TouchManager, GesturesByModeAndRecentPenInput)
{
    TFakeClock t;
    TTouchManager touch(t.Clock());
    touch.RefreshLastPenInput();
    EXPECT_TRUE(touch.AllowMutiTouchGesture());
    touch.SetTouchInputMode(TTouchInputMode::tiDisabled);
    EXPECT_FALSE(touch.AllowMutiTouchGesture());
    touch.SetTouchInputMode(TTouchInputMode::tiDisabledWithPenInput);
    EXPECT_TRUE(touch.AllowMutiTouchGesture());
    touch.RefreshLastPenInput();
    t.Now += 0.4;
    EXPECT_FALSE(touch.AllowMutiTouchGesture());
    t.Now += 0.2;
    EXPECT_TRUE(touch.AllowMutiTouchGesture());
    // Touch wins when both flags are set. In the string the pointer type comes first and stands in
    // for ssPen, and every name is followed by a space, the last one included.
    EXPECT_EQ(ShiftStateToPointerType(ssTouch | ssPen), TPointerType::ptTouch);
    EXPECT_EQ(ShiftStateToPointerType(ssPen | ssLeft), TPointerType::ptPen);
    EXPECT_EQ(ShiftStateToString(ssPen | ssLeft), "ptPen ssLeft ");
}

} // namespace
} // namespace quillora
