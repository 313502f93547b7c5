#include <gtest/gtest.h>

#include <charconv>
#include <vector>

#include "InputTestUtil.h"
#include "foundation/TestTempDir.h"
#include "input/StrokePlayer.h"

namespace quillora {
namespace {

std::string Num(float v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A playback target that writes down every call, as "Name(args)".
class TRecordingTarget : public IPlaybackTarget {
public:
    std::vector<std::string> Calls;
    bool MayAct = true;

    void ApplyBrushPost(const TBrushPost& p, bool updatePhysics) override
    {
        Log("Pose(" + Num(p.Pos[0]) + "," + Num(p.Pos[1]) + "," + Num(p.Pos[2]) + "," + Num(p.Pressure) + (updatePhysics ? "" : ",still") + ")");
    }
    void ApplyBrushConfig(const TSpineConfig& c) override { Log("Config(" + Num(c.Data[0].BendAngle) + ")"); }
    void StrokeDown() override { Log("StrokeDown()"); }
    void StrokeUp() override { Log("StrokeUp()"); }
    bool CanUndoRedoNow() const override { return MayAct; }
    void SetBrushSize(int v) override { Log("SetBrushSize(" + std::to_string(v) + ")"); }
    void SelectColorPreset(int v) override { Log("SelectColorPreset(" + std::to_string(v) + ")"); }
    void SetBrushProfile(int v) override { Log("SetBrushProfile(" + std::to_string(v) + ")"); }
    void SwapLayers(int a, int b) override { Log("SwapLayers(" + std::to_string(a) + "," + std::to_string(b) + ")"); }
    void CycleLayers(bool f) override { Log(std::string("CycleLayers(") + (f ? "forward" : "back") + ")"); }
    void MoveLayer(int a, int b) override { Log("MoveLayer(" + std::to_string(a) + "," + std::to_string(b) + ")"); }
    void PaperTranslateBegin(bool all) override { Log(std::string("PanBegin(") + (all ? "all" : "active") + ")"); }
    void PaperTranslate(float dx, float dy) override { Log("Pan(" + Num(dx) + "," + Num(dy) + ")"); }
    void PaperTranslateEnd() override { Log("PanEnd()"); }
    void StraightenBrush() override { Log("Straighten()"); }
    void AdjustColor(int t, float v) override { Log("AdjustColor(" + std::to_string(t) + "," + Num(v) + ")"); }
    void ClearPaper() override { Log("ClearPaper()"); }
    void SetDepositionParam(int t, float v) override { Log("Deposition(" + std::to_string(t) + "," + Num(v) + ")"); }
    void SetEraserControl(int c) override { Log("Eraser(" + std::to_string(c) + ")"); }
    void SetBrushStiffness(float s) override { Log("Stiffness(" + Num(s) + ")"); }
    void CommandBrushMode(int c, float v) override { Log("BrushMode(" + std::to_string(c) + "," + Num(v) + ")"); }
    void SetLockAreaMode(int m) override { Log("LockArea(" + std::to_string(m) + ")"); }
    void LoadColorLoadingNode(int s, int r, int g, int b) override
    {
        Log("LoadingNode(" + std::to_string(s) + "," + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")");
    }
    void CommandMoist(int c) override { Log("Moist(" + std::to_string(c) + ")"); }
    void Redo() override { Log("Redo()"); }
    void Undo() override { Log("Undo()"); }
    void CommandTilt(float x, float y) override { Log("Tilt(" + Num(x) + "," + Num(y) + ")"); }
    void SetMasterWetness(float w, bool easy) override { Log("Wetness(" + Num(w) + (easy ? ",easy" : "") + ")"); }
    void SetPaperTextureShift(float dx, float dy) override { Log("TextureShift(" + Num(dx) + "," + Num(dy) + ")"); }

private:
    void Log(std::string s) { Calls.push_back(std::move(s)); }
};

struct TCommandCase {
    const char* Name;
    TStrokeFrame Frame;
    bool MayAct;
    std::vector<std::string> Calls;
};
std::ostream& operator<<(std::ostream& os, const TCommandCase& c) { return os << c.Name; }

const TCommandCase CommandCases[] = {
    {"SizeHalfDownToEven", Cmd('B', {12.5f}), true, {"SetBrushSize(12)"}},
    {"SizeHalfUpToEven", Cmd('B', {13.5f}), true, {"SetBrushSize(14)"}},
    {"ColourPreset", Cmd('C', {3}), true, {"SelectColorPreset(3)"}},
    {"BrushPreset", Cmd('T', {7}), true, {"SetBrushProfile(7)"}},
    {"LayerSwap", Cmd('L', {0, 1, 3}), true, {"SwapLayers(1,3)"}},
    {"LayerCycle", Cmd('L', {1, 1}), true, {"CycleLayers(forward)"}},
    {"LayerCycleBack", Cmd('L', {1, 0}), true, {"CycleLayers(back)"}},
    {"LayerMove", Cmd('L', {2, 0, 2}), true, {"MoveLayer(0,2)"}},
    {"Straighten", Cmd('S'), true, {"Straighten()"}},
    {"AdjustColour", Cmd('a', {2, -0.25f}), true, {"AdjustColor(2,-0.25)"}},
    {"Clear", Cmd('c'), true, {"ClearPaper()"}},
    {"ClearWhileStrokingDoesNothing", Cmd('c'), false, {}},
    {"Deposition", Cmd('d', {1, 0.5f}), true, {"Deposition(1,0.5)"}},
    {"Eraser", Cmd('e', {2}), true, {"Eraser(2)"}},
    {"Stiffness", Cmd('f', {0.75f}), true, {"Stiffness(0.75)"}},
    {"BrushMode", Cmd('h', {3, 2}), true, {"BrushMode(3,2)"}},
    {"LockArea", Cmd('k', {1}), true, {"LockArea(1)"}},
    {"LoadingNode", Cmd('l', {0, 255, 128, 0}), true, {"LoadingNode(0,255,128,0)"}},
    {"Moist", Cmd('m', {-2}), true, {"Moist(-2)"}},
    {"Redo", Cmd('r'), true, {"Redo()"}},
    {"RedoWhileBusyDoesNothing", Cmd('r'), false, {}},
    {"Undo", Cmd('u'), true, {"Undo()"}},
    {"UndoWhileBusyDoesNothing", Cmd('u'), false, {}},
    {"Tilt", Cmd('t', {0.5f, -0.25f}), true, {"Tilt(0.5,-0.25)"}},
    {"TextureShift", Cmd('x', {0.5f, 0.25f}), true, {"TextureShift(0.5,0.25)"}},
    {"PanAllLayersBegins", Cmd('P', {100, 0}), true, {"PanBegin(all)"}},
    {"PanEnds", Cmd('P', {0, 100}), true, {"PanEnd()"}},
    {"UnknownLetter", Cmd('q', {1, 2}), true, {}},
};

class StrokePlayerCommand : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(StrokePlayerCommand, ReachesTheTarget)
{
    const TCommandCase& c = GetParam();
    TStrokeRecorder r;
    TRecordingTarget target;
    target.MayAct = c.MayAct;
    TStrokePlayer player(r, target);
    r.SkipHoverFrames = false;
    r.StartRecording();
    r.RecordCommand(c.Frame.Command, std::span<const float>(c.Frame.Params.data(), 4));
    r.StopRecording();
    r.SelectAll();
    EXPECT_TRUE(player.PlayToEnd());
    EXPECT_EQ(target.Calls, c.Calls);
}

INSTANTIATE_TEST_SUITE_P(Letters, StrokePlayerCommand, ::testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokePlayer, PanOfTheActiveLayer)
{
    TStrokeRecorder r;
    TRecordingTarget target;
    TStrokePlayer player(r, target);
    r.StartRecording();
    r.RecordCommand('p', {100, 0});
    r.RecordCommand('p', {3, -2});
    r.RecordCommand('p', {0, 100});
    r.StopRecording();
    r.SelectAll();
    EXPECT_TRUE(player.PlayToEnd());
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"PanBegin(active)", "Pan(3,-2)", "PanEnd()"}));
}

TEST(StrokePlayer, WetnessSetsTheEasyLevelOnlyWhilePlaying)
{
    TStrokeRecorder r;
    TRecordingTarget target;
    TStrokePlayer player(r, target);
    r.StartRecording();
    r.RecordCommand('w', {0.5f});
    r.StopRecording();
    r.SelectAll();
    r.PlayOneStep();   // the recorder window's "One Step", not playing
    EXPECT_TRUE(player.PlayToEnd());
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"Wetness(0.5)", "Wetness(0.5,easy)"}));
}

TEST(StrokePlayer, DetachesFromTheRecorder)
{
    TStrokeRecorder r;
    {
        TRecordingTarget target;
        TStrokePlayer player(r, target);
    }
    EXPECT_FALSE(r.OnApplyBrushPost || r.OnApplyBrushConfig || r.OnBrushDown || r.OnBrushUp || r.OnPerformCommand);
}

TEST(StrokePlayer, HandlerErrorEndsPlaybackReportedAsIncomplete)
{
    struct TFailingTarget : TRecordingTarget {
        void SetBrushSize(int) override { throw EQuilloraError("no brush"); }
    } target;
    TStrokeRecorder r;
    TStrokePlayer player(r, target);
    r.StartRecording();
    r.RecordCommand('C', {1});
    r.RecordCommand('B', {12});
    r.RecordCommand('C', {2});
    r.StopRecording();
    r.SelectAll();
    EXPECT_FALSE(player.PlayToEnd());
    EXPECT_EQ(target.Calls, std::vector<std::string>{"SelectColorPreset(1)"});
    EXPECT_NE(r.PlaybackError().find("no brush"), std::string::npos);

    TStrokeRecorder empty;
    TStrokePlayer idle(empty, target);
    EXPECT_FALSE(idle.PlayToEnd());
}

// A painting session as the program records it: the start block of commands, hovering, a stroke
// with commands made during it, a lift and more hovering.
void RecordSession(TStrokeRecorder& r)
{
    r.StartRecording();
    r.RecordCommand('B', {12});
    r.RecordCommand('w', {0.75f});
    r.RecordCommand('l', {0, 255, 128, 0});
    for (int i = 0; i < 4; ++i) r.RecordPost(Post(float(i), 1, 0, 0));
    TSpineConfig config;
    config.Data[0].BendAngle = 0.25f;
    r.RecordSkeleton(config);
    r.RecordPost(Post(5, 0, 1, 0.5f));
    r.RecordCommand('m', {1});
    r.RecordPost(Post(6, 0, 1, 0.75f));
    r.RecordCommand('w', {0.5f});   // between the last pressing pose and the lift
    for (int i = 0; i < 3; ++i) r.RecordPost(Post(7 + float(i), 1, 0, 0));
    r.RecordCommand('c', {});
    r.StopRecording();
}

const std::vector<std::string> SessionCalls = {
    "SetBrushSize(12)", "Wetness(0.75,easy)", "LoadingNode(0,255,128,0)",
    "Pose(0,1,0,0)",   // the first in-air frame
    "Config(0.25)",
    "Pose(3,1,0,0)",   // the last in-air frame before the touch
    "Pose(5,0,1,0.5)", "StrokeDown()", "Moist(1)", "Pose(6,0,1,0.75)", "Wetness(0.5,easy)",
    "Pose(7,1,0,0)", "StrokeUp()",
    "ClearPaper()",
};

TEST(StrokePlayer, RecordedSessionPlaysBackFromEitherFile)
{
    TTempDir dir;
    const std::string settings = dir.Path() + "/Config/";
    std::filesystem::create_directories(settings);
    TStrokeRecorder recording;
    recording.SetSettingsFolder(settings);
    RecordSession(recording);
    for (const char* name : {"/session.QST", "/session.QPT"}) {
        const std::string file = recording.SaveStrokeRecordToFile(dir.Path() + name);
        TStrokeRecorder r;
        ASSERT_TRUE(r.LoadRecordingFromFile(file));
        TRecordingTarget target;
        TStrokePlayer player(r, target);
        int frames = 0;
        EXPECT_TRUE(player.PlayToEnd([&] { ++frames; }));
        EXPECT_EQ(target.Calls, SessionCalls) << name;
        EXPECT_EQ(frames, r.GetFrameCount());   // one simulation step per frame

        // played again: the same calls with the same values, bit for bit
        const std::vector<std::string> first = target.Calls;
        target.Calls.clear();
        EXPECT_TRUE(player.PlayToEnd());
        EXPECT_EQ(target.Calls, first);
    }
}

} // namespace
} // namespace quillora
