// The brush pen's manager against a stand-in library (tests/input/devices/FakeBrushPenLibrary.c)
// that plays a contact script on its own thread: loading and its failures, the record read byte
// for byte, pen events, and every way a stroke's end could be lost.
#include "input/devices/BrushPenManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace quillora {
namespace {

// The stand-in's own test entries, reached through the very library the manager loaded.
struct TFakeLibrary {
    void (*MakeContact)(void*, double, double, double, double, double, int, int, int) = nullptr;
    void (*Queue)(const void*, std::uint32_t) = nullptr;
    int (*WaitPlayed)(int) = nullptr;
    void (*Mapping)(double*) = nullptr;

    explicit TFakeLibrary(const std::string& folder)
    {
        const std::string file = folder + "/" + TBrushPenManager::LibraryName;
        void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return;
        MakeContact = reinterpret_cast<decltype(MakeContact)>(::dlsym(h, "FakeBrushPen_MakeContact"));
        Queue = reinterpret_cast<decltype(Queue)>(::dlsym(h, "FakeBrushPen_Queue"));
        WaitPlayed = reinterpret_cast<decltype(WaitPlayed)>(::dlsym(h, "FakeBrushPen_WaitPlayed"));
        Mapping = reinterpret_cast<decltype(Mapping)>(::dlsym(h, "FakeBrushPen_Mapping"));
        ::dlclose(h);  // the manager's reference keeps it
    }
};

struct TEvent {
    char Kind;  // 'd', 'm', 'u'
    std::int32_t Id;
    double X, Y;
};

class BrushPenManager : public testing::Test {
protected:
    void SetUp() override
    {
        Pen.OnLog = [this](const std::string& line) { Log.push_back(line); };
        Pen.OnPointerDown = [this](const TContactData& c, int) { Events.push_back({'d', c.id, c.x, c.y}); };
        Pen.OnPointerMove = [this](const TContactData& c, int) { Events.push_back({'m', c.id, c.x, c.y}); };
        Pen.OnPointerUp = [this](const TContactData& c, int) { Events.push_back({'u', c.id, c.x, c.y}); };
    }
    void TearDown() override { Pen.Stop(); }
    void Load()
    {
        ASSERT_TRUE(Pen.LoadLib(QUILLORA_FAKE_BRUSHPEN_DIR));
        Fake = std::make_unique<TFakeLibrary>(QUILLORA_FAKE_BRUSHPEN_DIR);
        ASSERT_NE(Fake->Queue, nullptr);
        Pen.Init();
        Pen.SetEnabled(true);
        Pen.Start();
    }
    TContactData Contact(double x, double y, int id, int status, double l = 40, double s = 20, int type = otBrushBig)
    {
        TContactData c;
        Fake->MakeContact(&c, x, y, l, s, 0.5, id, type, status);
        return c;
    }
    void Play(const std::vector<TContactData>& frame) { Fake->Queue(frame.data(), std::uint32_t(frame.size())); }
    // Waits for the library's thread, then runs frame steps.
    void Frames(int n)
    {
        ASSERT_TRUE(Fake->WaitPlayed(10000));
        for (int k = 0; k < n; ++k) Pen.ProcessInput();
    }
    // Frame steps until everything queued was handled.
    void Drain()
    {
        ASSERT_TRUE(Fake->WaitPlayed(10000));
        for (int k = 0; k < 10000 && Pen.QueuedFrames() > 0; ++k) Pen.ProcessInput();
        ASSERT_EQ(Pen.QueuedFrames(), 0u);
    }
    std::string Kinds() const
    {
        std::string s;
        for (const TEvent& e : Events) s += e.Kind;
        return s;
    }

    TBrushPenManager Pen;
    std::unique_ptr<TFakeLibrary> Fake;
    std::vector<std::string> Log;
    std::vector<TEvent> Events;
};

TEST_F(BrushPenManager, LoadingFailuresAreToldAndLeaveItOff)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "quillora-no-brushpen";
    std::filesystem::create_directories(empty);
    EXPECT_FALSE(Pen.LoadLib(empty.string()));
    EXPECT_FALSE(Pen.BrushPenDLLPresent);
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.back(), "DLL not found: wcBrushPenDLL_x64_Release.so");
    Pen.SetEnabled(true);
    EXPECT_FALSE(Pen.Enabled());

    Log.clear();
    EXPECT_FALSE(Pen.LoadLib(QUILLORA_FAKE_BRUSHPEN_NOMAPPING_DIR));
    EXPECT_TRUE(Pen.BrushPenDLLPresent);
    EXPECT_FALSE(Pen.Libloaded());
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.back(), "Error loading brush pen DLL: Procedure WBP_SetMappingMatrix failed to load properly.");
    Pen.SetEnabled(true);
    EXPECT_FALSE(Pen.Enabled());
}

TEST_F(BrushPenManager, TheLibrarysRecordArrivesByteForByte)
{
    Load();
    unsigned char made[120];
    Fake->MakeContact(made, 300.5, 200.25, 40, 20, 0.75, 42, otBrushSmall, csDown);
    Fake->Queue(made, 1);
    Drain();
    ASSERT_EQ(Pen.CurrentContacts().size(), 1u);
    const TContactData& c = Pen.CurrentContacts()[0];
    EXPECT_EQ(std::memcmp(&c, made, sizeof made), 0);
    // Each field where the library put it.
    EXPECT_EQ(c.x, 300.5);
    EXPECT_EQ(c.y, 200.25);
    EXPECT_EQ(c.axis_l, 40);
    EXPECT_EQ(c.axis_s, 20);
    EXPECT_EQ(c.radian, 0.75);
    EXPECT_EQ(c.rgn.lt_x, 295);
    EXPECT_EQ(c.rgn.lt_y, 194);
    EXPECT_EQ(c.rgn.width, 11);
    EXPECT_EQ(c.rgn.height, 13);
    EXPECT_EQ(c.id, 42);
    EXPECT_EQ(c.velo_x, 0.25);
    EXPECT_EQ(c.velo_y, -0.5);
    EXPECT_EQ(c.time, 123456u);
    EXPECT_EQ(c.age, 7);
    EXPECT_EQ(c.ObjectType, otBrushSmall);
    EXPECT_EQ(c.Status, csDown);
    EXPECT_FLOAT_EQ(c.Score.ary_value[5], 0.6f);
    EXPECT_EQ(c.GetBrushSize(), 20);
    // The first message read the sensor and sent the mapping.
    EXPECT_EQ(Pen.SensorWidth(), 1920u);
    EXPECT_EQ(Pen.SensorHeight(), 1080u);
    Pen.UpdateMappingScale(2, 3);
    Pen.UpdateMappingScale(0, 5);  // keeps the stored scales, resends
    double m[6];
    Fake->Mapping(m);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[4], 3);
}

TEST_F(BrushPenManager, AStrokeIsADownMovesAndOneUpAndEachSetIsUsedOnce)
{
    Load();
    Play({Contact(100, 100, 1, csDown)});
    for (int k = 1; k <= 40; ++k) Play({Contact(100 + k, 100, 1, csMoved)});
    Play({Contact(141, 100, 1, csUp)});
    // One frame each: the down, the moves, the up.
    Frames(1);
    EXPECT_EQ(Kinds(), "dm");
    EXPECT_TRUE(Pen.IsStroking());
    Frames(1);
    EXPECT_EQ(Kinds(), "dm" + std::string(40, 'm'));
    Frames(1);
    EXPECT_EQ(Kinds(), "dm" + std::string(40, 'm') + "mu");
    EXPECT_EQ(Events.back().X, 141);
    EXPECT_FALSE(Pen.IsStroking());
    EXPECT_EQ(Pen.MessageCount(), 42u);
    // A frame without a message finds the set used: nothing, never idling on a stale set.
    EXPECT_FALSE(Pen.ProcessInput());
    EXPECT_EQ(Pen.ProcessedFrameCount(), 3u);
    // A fresh set whose first record has age 0 or a padded one is still new once.
    TContactData zero{};
    Play({zero});
    Frames(0);
    EXPECT_TRUE(Pen.ProcessInput());
    EXPECT_EQ(Pen.ProcessedFrameCount(), 4u);
    EXPECT_FALSE(Pen.ProcessInput());
    EXPECT_EQ(Pen.ProcessedFrameCount(), 4u);
}

// Every way the end of a stroke could go missing ends it within the silent-frame threshold.
TEST_F(BrushPenManager, TheStrokeEndsWhateverBecomesOfItsUp)
{
    Load();
    struct TCase {
        const char* Name;
        std::function<void()> Finish;
    };
    const std::vector<TCase> cases = {
        {"the up in a frame of three contacts",
         [&] { Play({Contact(150, 100, 1, csUp), Contact(300, 300, 2, csDown), Contact(400, 300, 3, csDown)}); }},
        {"the up in a frame of two contacts", [&] { Play({Contact(150, 100, 1, csUp), Contact(300, 300, 2, csMoved)}); }},
        {"the contact gone without an up", [&] { Play({}); }},
        {"another contact in its place", [&] { Play({Contact(200, 200, 9, csMoved)}); }},
        {"the up while paused",
         [&] {
             Pen.SetPaused(true);
             Play({Contact(150, 100, 1, csUp)});
         }},
        {"the up during a flood of frames",
         [&] {
             for (int k = 0; k < 5000; ++k) Play({Contact(150 + k % 7, 100, 1, csMoved)});
             Play({Contact(150, 100, 1, csUp)});
         }},
        {"no up ever", [] {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Events.clear();
        Pen.SetPaused(false);
        Play({Contact(100, 100, 1, csDown)});
        Play({Contact(120, 100, 1, csMoved)});
        Drain();
        ASSERT_TRUE(Pen.IsStroking());
        c.Finish();
        int frames = 0;
        ASSERT_TRUE(Fake->WaitPlayed(20000));
        while (Pen.IsStroking() && frames < 30) {
            Pen.ProcessInput();
            ++frames;
        }
        EXPECT_FALSE(Pen.IsStroking()) << "after " << frames << " frames";
        const auto up = std::find_if(Events.begin(), Events.end(), [](const TEvent& e) { return e.Kind == 'u'; });
        ASSERT_NE(up, Events.end());
        EXPECT_EQ(up->Id, 1);
        EXPECT_EQ(std::count_if(Events.begin(), Events.end(), [](const TEvent& e) { return e.Kind == 'u'; }), 1);
        // Nothing left for the next case.
        for (int k = 0; k < 31; ++k) Pen.ProcessInput();
    }
}

TEST_F(BrushPenManager, MultiTouchEventsFollowThePreviousSet)
{
    Load();
    std::string seen;
    Pen.OnMultiTouchDown = [&](int, int, unsigned id, int, bool finger) { seen += "D" + std::to_string(id) + (finger ? "f" : ""); };
    Pen.OnMultiTouchMove = [&](int, int, unsigned id, int, bool) { seen += "M" + std::to_string(id); };
    Pen.OnMultiTouchUp = [&](int, int, unsigned id, int, bool) { seen += "U" + std::to_string(id); };
    Play({Contact(10, 10, 1, csDown, 40, 20, otFinger), Contact(50, 50, 2, csDown)});
    Play({Contact(10, 10, 1, csDown), Contact(50, 50, 2, csMoved)});            // id 1 known: no second down
    Play({Contact(10, 10, 1, csUp), Contact(50, 50, 2, csMoved), Contact(9, 9, 3, csDown)});  // three: nothing
    Drain();
    EXPECT_EQ(seen, "D1fM1D2M2M1M2");
    EXPECT_TRUE(Events.empty());  // two or more contacts raise no pen events
}

TEST(BrushPenRules, OrientationTiltAndAngles)
{
    TBrushPenManager pen;
    struct TCase {
        float In, Out, Delta;
    };
    for (const TCase& c : {TCase{135, -45, -180}, TCase{135.5f, 135.5f, 0}, TCase{315, 135, -180}, TCase{360, 180, -180},
                           TCase{100, -80, -180}, TCase{200, 200, 0}}) {
        EXPECT_FLOAT_EQ(pen.PreferredOrientationInit(c.In), c.Out) << c.In;
        EXPECT_FLOAT_EQ(pen.TurnAngleDelta(), c.Delta) << c.In;
    }
    EXPECT_NEAR(DeriveTiltFromAspect(1), 90, 1e-4);
    EXPECT_NEAR(DeriveTiltFromAspect(0.5f), 33, 1.5);
    EXPECT_NEAR(DeriveTiltFromAspect(0), 0, 1e-4);
    EXPECT_NEAR(LerpAngleDeg(10, 50, 0), 10, 1e-4);
    EXPECT_NEAR(LerpAngleDeg(10, 50, 1), 50, 1e-4);
    EXPECT_NEAR(LerpAngleDeg(170, -170, 0.5f), 180, 1e-3);  // across the seam, not through 0
    EXPECT_EQ(TBrushPenManager::ObjectTypeToString(2), "Finger IDX");
    EXPECT_EQ(TBrushPenManager::ObjectTypeToString(7), "");
}

// After a down the brush's whole mesh shows for a number of drawn frames that grows with the
// brush's wetness level; idle stops the sensor only when allowed, and input starts it again.
TEST(BrushPenRules, TheMeshShowsLongerAfterAWetterDown)
{
    struct TCase {
        int Level, Ticks, Frames;
    };
    for (const TCase& c : {TCase{0, 30, 1}, TCase{4, 30, 1}, TCase{5, 30, 16}, TCase{6, 30, 30}, TCase{9, 30, 30},
                           TCase{5, 11, 6}, TCase{6, 1, 1}})
        EXPECT_EQ(TBrushPenManager::MainMeshFrameCount(c.Level, c.Ticks), c.Frames) << c.Level << " " << c.Ticks;
}

TEST_F(BrushPenManager, AWetDownShowsTheMeshForItsFramesAndIdleStopsTheSensorWhenAllowed)
{
    Load();
    int level = 6;
    Pen.WetnessLevel = [&level] { return level; };
    Pen.RenderMainMeshTickCount = 3;
    EXPECT_FALSE(Pen.ShouldRenderMainMesh());
    Play({Contact(100, 100, 1, csDown)});
    Frames(1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Pen.ShouldRenderMainMesh()) << k;
        Pen.TickIsStroking();
    }
    EXPECT_FALSE(Pen.ShouldRenderMainMesh());
    Play({Contact(100, 100, 1, csUp)});
    level = 2;  // a dry brush: one frame
    Play({Contact(110, 100, 2, csDown)});
    Drain();
    EXPECT_TRUE(Pen.ShouldRenderMainMesh());
    Pen.TickIsStroking();
    EXPECT_FALSE(Pen.ShouldRenderMainMesh());

    // Not allowed: the sensor runs through the program's rest.
    ASSERT_TRUE(Pen.DLLStarted());
    Pen.OnIdle();
    EXPECT_TRUE(Pen.DLLStarted());
    // Allowed: rest stops it, input starts it; disallowed again, it starts at once.
    Pen.SetAllowIdleState(true);
    Pen.OnIdle();
    EXPECT_FALSE(Pen.DLLStarted());
    Pen.OnResetIdle();
    EXPECT_TRUE(Pen.DLLStarted());
    Pen.OnIdle();
    ASSERT_FALSE(Pen.DLLStarted());
    Pen.SetAllowIdleState(false);
    EXPECT_TRUE(Pen.DLLStarted());
    // Switched off, nothing starts it.
    Pen.SetAllowIdleState(true);
    Pen.OnIdle();
    Pen.SetEnabled(false);
    Pen.OnResetIdle();
    Pen.SetAllowIdleState(false);
    EXPECT_FALSE(Pen.DLLStarted());
}

// The 2-D ellipse: its scale by the contact's size, its nodes in scene space, and its texture
// scale by the view's zoom.
TEST(BrushPenRules, TheEllipsesScaleNodesAndTextureScale)
{
    TBrushPenManager pen;
    pen.DirectEllipseScale = 2;
    pen.DirectEllipseScale_Thin = 0.5f;
    struct TScaleCase {
        float L, S, Scale;
    };
    for (const TScaleCase& c : {TScaleCase{40, 10, 0.5f}, TScaleCase{10, 40, 0.5f}, TScaleCase{15, 60, 0.5f},
                                TScaleCase{22.5f, 50, 1.25f}, TScaleCase{30, 30, 2}, TScaleCase{80, 40, 2}})
        EXPECT_FLOAT_EQ(pen.EllipseScaleForSize(c.L, c.S), c.Scale) << c.L << " x " << c.S;

    // Twelve divisions: thirteen rim nodes (the last on the first) and the centre.
    pen.EllipseNodeCount = 12;
    pen.TexScale = 2;
    pen.EllipseHeight = -0.01f;
    TEllipseNodes nodes;
    nodes.Positions.assign(40, TVector3f{9, 9, 9});  // what was there goes
    const float angle = 0.5f;
    pen.CalculateSceneSpaceEllipsePoints(nodes, {100, 200}, {1, 0, 2}, 0.4f, 0.2f, angle, 0.5f, {0.1f, 0.2f, 0.3f, 1});
    ASSERT_EQ(nodes.Count(), 14);
    ASSERT_EQ(nodes.Colors.size(), 14u);
    ASSERT_EQ(nodes.TexCoords.size(), 14u);
    EXPECT_FLOAT_EQ(nodes.Angle, angle);
    EXPECT_EQ(nodes.SrcPos, (TVector2f{100, 200}));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(nodes.Positions[12][i], nodes.Positions[0][i], 1e-6);
    EXPECT_EQ(nodes.Positions[13], (TVector3f{1, -0.01f, 2}));
    EXPECT_FLOAT_EQ(nodes.TexCoords[13].y, 1.0f);   // 0.5 x the texture scale
    EXPECT_FLOAT_EQ(nodes.TexCoords[6].y, 1.0f);    // half way round
    EXPECT_FLOAT_EQ(nodes.TexCoords[12].y, 2.0f);
    EXPECT_EQ(nodes.Colors[5], (TVector4f{0.1f, 0.2f, 0.3f, 1}));
    // The rim is the contact's ellipse (full axes, scale 0.5): the long axis ends 0.2 from the
    // centre along the angle, the short one 0.1 across it.
    EXPECT_NEAR(nodes.Positions[0].x, 1 + 0.2f * std::cos(angle), 1e-5);
    EXPECT_NEAR(nodes.Positions[0].z, 2 + 0.2f * std::sin(angle), 1e-5);
    EXPECT_NEAR(nodes.Positions[3].x, 1 - 0.1f * std::sin(angle), 1e-5);
    EXPECT_NEAR(nodes.Positions[3].z, 2 + 0.1f * std::cos(angle), 1e-5);
    for (int i = 0; i < 13; ++i) {
        EXPECT_FLOAT_EQ(nodes.Positions[std::size_t(i)].y, -0.01f);
        const TVector3f n = nodes.Normals[std::size_t(i)];
        EXPECT_NEAR(std::hypot(n.x, n.z), 1, 1e-5);  // outwards, flat
        EXPECT_EQ(n.y, 0);
    }
    // The bounds are the rim's.
    float left = 9, right = -9, low = 9, high = -9;
    for (int i = 0; i < 13; ++i) {
        left = std::min(left, nodes.Positions[std::size_t(i)].x);
        right = std::max(right, nodes.Positions[std::size_t(i)].x);
        low = std::min(low, nodes.Positions[std::size_t(i)].z);
        high = std::max(high, nodes.Positions[std::size_t(i)].z);
    }
    const TSceneSpaceRect& r = pen.GetFloatBoundingRect();
    EXPECT_FLOAT_EQ(r.Left, left);
    EXPECT_FLOAT_EQ(r.Right, right);
    EXPECT_FLOAT_EQ(std::min(r.Bottom, r.Top), low);
    EXPECT_FLOAT_EQ(std::max(r.Bottom, r.Top), high);

    // Fewer divisions than a triangle's are a triangle's.
    pen.EllipseNodeCount = 0;
    pen.CalculateSceneSpaceEllipsePoints(nodes, {0, 0}, {0, 0, 0}, 1, 1, 0, 0.5f, {1, 1, 1, 1});
    EXPECT_EQ(nodes.Count(), 5);

    struct TTexCase {
        float Zoom, Scale;
    };
    for (const TTexCase& c : {TTexCase{0.5f, 20}, TTexCase{3.5f, 1}, TTexCase{2, 10.5f}, TTexCase{6.5f, -18}})
        EXPECT_FLOAT_EQ(TBrushPenManager::GetTexScale(c.Zoom, 1, 20), c.Scale) << c.Zoom;
}

// In the 2-D ellipse mode every frame places the ellipse: from the stroke's own contact, and in
// frames without news from the sensor where it was placed last; over the colour panel nothing
// is placed.
TEST_F(BrushPenManager, TheEllipseFollowsTheStrokesContactEveryFrame)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Pen.DirectEllipseMode = true;
    std::vector<std::pair<std::int32_t, double>> placed;
    Pen.OnUpdateSceneSpaceEllipse = [&](const TContactData& c) { placed.push_back({c.id, c.x}); };
    Play({Contact(10, 10, 1, csDown)});
    Frames(1);
    Play({Contact(20, 10, 1, csMoved), Contact(90, 90, 2, csDown, 40, 20, otFinger)});
    Play({Contact(90, 90, 2, csMoved, 40, 20, otFinger), Contact(30, 10, 1, csMoved)});
    Frames(1);
    Frames(1);
    Frames(2);  // no news: the same place again
    ASSERT_GE(placed.size(), 4u);
    EXPECT_EQ(placed.front(), (std::pair<std::int32_t, double>{1, 10}));
    for (std::size_t i = 1; i < placed.size(); ++i) EXPECT_EQ(placed[i].first, 1) << i;
    EXPECT_EQ(placed.back(), (std::pair<std::int32_t, double>{1, 30}));

    // Lifted: it stays where the contact left; in the other mode frames without news place
    // nothing.
    Play({Contact(30, 10, 1, csUp)});
    Frames(1);
    Frames(3);
    for (std::size_t i = placed.size() - 4; i < placed.size(); ++i)
        EXPECT_EQ(placed[i], (std::pair<std::int32_t, double>{1, 30})) << i;
    Pen.DirectEllipseMode = false;
    const std::size_t afterUp = placed.size();
    Play({Contact(10, 10, 3, csDown)});
    Frames(1);
    Frames(3);
    EXPECT_EQ(placed.size(), afterUp + 1);  // the new set only

    // Over the colour panel the contacts are the mouse's.
    Play({Contact(10, 10, 3, csUp)});
    Frames(1);
    const std::size_t beforePanel = placed.size();
    Pen.DirectEllipseMode = true;
    Pen.OnCheckOnGUI = [](int, int) { return true; };
    Play({Contact(50, 50, 4, csDown)});
    Frames(3);
    EXPECT_EQ(placed.size(), beforePanel);
}

// "Tch Dn debug": one console line a frame with the counts since the last down and up.
TEST_F(BrushPenManager, TouchDownDebugWritesTheCountsEveryFrame)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    std::vector<std::string> lines;
    Pen.OnDebugLine = [&](const std::string& l) { lines.push_back(l); };
    Frames(1);
    EXPECT_TRUE(lines.empty());
    Pen.DebugTouchDown = true;
    Play({Contact(10, 10, 1, csDown)});
    Frames(1);
    Play({Contact(12, 10, 1, csMoved)});
    Frames(1);
    Play({Contact(12, 10, 1, csUp)});
    Frames(1);
    Play({});
    Frames(1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "FUpFrameCount -1  FDownFrameCount 1 ProcessInput CurCount 1 LastBufCount 0");
    EXPECT_EQ(lines[1], "FUpFrameCount -1  FDownFrameCount 2 ProcessInput CurCount 1 LastBufCount 1");
    EXPECT_EQ(lines[2], "FUpFrameCount 0  FDownFrameCount -1 ProcessInput CurCount 1 LastBufCount 1");
    EXPECT_EQ(lines[3], "FUpFrameCount 1  FDownFrameCount -1 ProcessInput CurCount 0 LastBufCount 1");
}

} // namespace
} // namespace quillora
