#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "InputTestUtil.h"
#include "foundation/ErrorDialog.h"
#include "foundation/TestTempDir.h"
#include "input/StrokeFile.h"
#include "foundation/LastUsed.h"
#include "input/StrokeRecorder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

using enum TStrokeRecorderState;

// A recorder that has recorded the given frames as they stand (no hover condensing).
void Fill(TStrokeRecorder& r, std::initializer_list<TStrokeFrame> frames)
{
    r.SkipHoverFrames = false;
    r.StartRecording();
    for (const TStrokeFrame& f : frames) {
        if (f.IsPose()) r.RecordPost(f);
        else if (f.Command == 'b') r.RecordSkeleton(f.SpineConfig);
        else r.RecordCommand(f.Command, std::span<const float>(f.Params.data(), std::size_t(StrokeFileNumberCount(f.Command))));
    }
    r.StopRecording();
    r.SkipHoverFrames = true;
    r.SelectAll();
}

std::string Letters(const TStrokeRecorder& r)
{
    std::string s;
    for (const TStrokeFrame& f : r.StrokeFrameList()) s += f.Command == 's' ? (f.IsDown() ? 'D' : 'U') : f.Command;
    return s;
}

// Records what playback fires, as short words.
struct TEventLog {
    std::vector<std::string> Events;
    void Attach(TStrokeRecorder& r)
    {
        r.OnApplyBrushPost = [this](const TBrushPost& p, bool update) {
            Events.push_back(std::string("pose") + (p.Pressure > 0 ? "D" : "U") + (update ? "" : "-"));
        };
        r.OnApplyBrushConfig = [this](const TSpineConfig&) { Events.push_back("config"); };
        r.OnBrushDown = [this](TStrokeRecorder&) { Events.push_back("down"); };
        r.OnBrushUp = [this](TStrokeRecorder&) { Events.push_back("up"); };
        r.OnPerformCommand = [this](char c, std::span<const float> p) {
            Events.push_back(std::string(1, c) + std::to_string(p.size()));
        };
        r.OnPlaybackEnd = [this](TStrokeRecorder&) { Events.push_back("end"); };
    }
    int Count(const std::string& word) const { return int(std::count(Events.begin(), Events.end(), word)); }
};

// ---------------------------------------------------------------- recording

TEST(StrokeRecorderRecord, HoverStrokeHoverKeepsTheFramesAroundTheStroke)
{
    TStrokeRecorder r;
    r.StartRecording();
    for (int i = 0; i < 5; ++i) r.RecordPost(Up(float(i)));   // hovering before the stroke
    r.RecordSkeleton(TSpineConfig{});                           // the stroke start records first
    for (int i = 0; i < 3; ++i) r.RecordPost(Down(10 + float(i)));
    for (int i = 0; i < 4; ++i) r.RecordPost(Up(20 + float(i)));   // hovering after the lift
    r.StopRecording();

    // first in-air frame, b, the last in-air frame before the touch, the stroke, the lift
    EXPECT_EQ(Letters(r), "UbUDDDU");
    const TStrokeFrameList& f = r.StrokeFrameList();
    EXPECT_EQ(f[0].BrushPost.Pos[0], 0);
    EXPECT_EQ(f[2].BrushPost.Pos[0], 4);
    EXPECT_EQ(f[6].BrushPost.Pos[0], 20);
    EXPECT_TRUE(r.NeedPromptSave);
    EXPECT_EQ(r.State, srNotLoaded);
    EXPECT_EQ(r.StrokeFrameIndex(), 0);
}

TEST(StrokeRecorderRecord, OneInAirFrameBetweenStrokesIsKeptTwice)
{
    TStrokeRecorder r;
    r.StartRecording();
    r.RecordPost(Down(1));
    r.RecordPost(Up(2));
    r.RecordPost(Down(3));
    EXPECT_EQ(Letters(r), "DUUD");
}

TEST(StrokeRecorderRecord, WithoutCondensingEveryFrameIsKept)
{
    TStrokeRecorder r;
    r.SkipHoverFrames = false;
    r.StartRecording();
    for (int i = 0; i < 3; ++i) r.RecordPost(Up(float(i)));
    r.RecordPost(Down(3));
    EXPECT_EQ(Letters(r), "UUUD");
}

TEST(StrokeRecorderRecord, NothingIsRecordedWhileNotRecording)
{
    TStrokeRecorder r;
    Fill(r, {Up(), Down()});
    r.NeedPromptSave = false;
    r.RecordCommand('B', {12});
    r.RecordPost(Down());
    r.RecordSkeleton(TSpineConfig{});
    EXPECT_EQ(Letters(r), "UD");
    EXPECT_FALSE(r.NeedPromptSave);
}

TEST(StrokeRecorderRecord, CommandKeepsAtMostNineParameters)
{
    TStrokeRecorder r;
    r.StartRecording();
    r.RecordCommand('L', {2, 1, 3});
    r.RecordCommand('q', {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_EQ(r.GetFrameCount(), 2);
    EXPECT_EQ(r.StrokeFrameList()[0].Params[2], 3);
    EXPECT_EQ(r.StrokeFrameList()[1].Params[8], 9);
    EXPECT_EQ(r.StrokeFrameIndex(), 2);
}

TEST(StrokeRecorderRecord, StartingAgainWhileRecordingKeepsTheFrames)
{
    TStrokeRecorder r;
    r.StartRecording();
    r.RecordCommand('c', {});
    r.StartRecording();
    EXPECT_EQ(r.GetFrameCount(), 1);
}

// ---------------------------------------------------------------- stroke boundaries

struct TBoundaryCase {
    const char* Name;
    std::vector<TStrokeFrame> Frames;
    std::vector<int> Starts, Ends;
};
std::ostream& operator<<(std::ostream& os, const TBoundaryCase& c) { return os << c.Name; }

std::vector<TBoundaryCase> BoundaryCases()
{
    return {
        {"Plain", {Up(), Cmd('b'), Up(), Down(), Down(), Up()}, {3}, {5}},
        {"StartsPressing", {Down(), Down(), Up()}, {0}, {2}},
        {"ConfigThenPressing", {Cmd('b'), Down(), Up()}, {1}, {2}},
        {"CommandsFirstThenPressing", {Cmd('B', {12}), Cmd('w', {0.5f}), Down(), Up()}, {2}, {3}},
        // A command between the last pressing pose and the lift must not hide the stroke's end,
        // nor one between the last in-air pose and the touch its start.
        {"CommandBeforeLift", {Up(), Down(), Cmd('w', {0.5f}), Up()}, {1}, {3}},
        {"CommandBeforeTouch", {Up(), Cmd('C', {2}), Down(), Up()}, {2}, {3}},
        {"CommandsInsideStroke", {Up(), Down(), Cmd('B', {10}), Down(), Cmd('m', {1}), Cmd('t', {1, 0}), Down(), Up()}, {1}, {7}},
        {"TwoStrokes", {Up(), Down(), Up(), Up(), Down(), Cmd('l', {0, 1, 2, 3}), Up()}, {1, 4}, {2, 6}},
        {"NoStroke", {Up(), Cmd('c'), Up()}, {}, {}},
    };
}

class StrokeRecorderBoundaries : public ::testing::TestWithParam<TBoundaryCase> {};

TEST_P(StrokeRecorderBoundaries, FoundAndPlayed)
{
    const TBoundaryCase& c = GetParam();
    TStrokeRecorder r;
    r.SkipHoverFrames = false;
    r.StartRecording();
    for (const TStrokeFrame& f : c.Frames) {
        if (f.IsPose()) r.RecordPost(f);
        else r.RecordCommand(f.Command, std::span<const float>(f.Params.data(), 4));
    }
    r.StopRecording();
    std::vector<int> starts, ends;
    for (int i = 0; i < r.GetFrameCount(); ++i) {
        if (r.IsStrokeStart(i)) starts.push_back(i);
        if (r.IsStrokeEnd(i)) ends.push_back(i);
    }
    EXPECT_EQ(starts, c.Starts);
    EXPECT_EQ(ends, c.Ends);

    // Playing the whole list brings every stroke down and up once, in order.
    TEventLog log;
    log.Attach(r);
    r.SelectAll();
    ASSERT_TRUE(r.PlayLoadedStrokes());
    while (r.IsPlaying()) r.ProgressPlaying();
    EXPECT_EQ(log.Count("down"), int(c.Starts.size()));
    EXPECT_EQ(log.Count("up"), int(c.Ends.size()));
    std::string order;
    for (const std::string& e : log.Events)
        if (e == "down" || e == "up") order += e[0];
    for (std::size_t k = 1; k < order.size(); ++k) EXPECT_NE(order[k], order[k - 1]) << order;
}

INSTANTIATE_TEST_SUITE_P(Lists, StrokeRecorderBoundaries, ::testing::ValuesIn(BoundaryCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeRecorderNavigate, FindsNeighbouringBoundariesAndStaysInTheList)
{
    TStrokeRecorder r;
    //        0     1       2     3     4       5     6     7
    Fill(r, {Up(), Down(), Up(), Up(), Down(), Down(), Up(), Up()});
    EXPECT_EQ(r.FindNextStrokeStart(0), 1);
    EXPECT_EQ(r.FindNextStrokeStart(1), 4);
    EXPECT_EQ(r.FindNextStrokeStart(4), 7);   // none further: the last frame
    EXPECT_EQ(r.FindNextStrokeEnd(2), 6);
    EXPECT_EQ(r.FindPrevStrokeStart(6), 4);
    EXPECT_EQ(r.FindPrevStrokeEnd(6), 2);
    EXPECT_EQ(r.FindPrevStrokeStart(1), 0);
    EXPECT_EQ(r.FindPrevStrokeStart(0), 0);   // never -1: the result is used as a cut index
    EXPECT_EQ(r.FindPrevStrokeEnd(0), 0);
    EXPECT_EQ(r.FindNextStrokeEnd(99), 7);

    TStrokeRecorder empty;
    EXPECT_EQ(empty.FindNextStrokeStart(0), 0);
    EXPECT_EQ(empty.FindPrevStrokeStart(0), 0);
    EXPECT_FALSE(empty.IsStrokeStart(0));
    EXPECT_FALSE(empty.IsStrokeEnd(0));
}

TEST(StrokeRecorderNavigate, ConfigFrameFirstMakesFrameOneAStart)
{
    TStrokeRecorder a;
    Fill(a, {Cmd('b'), Down()});
    EXPECT_TRUE(a.IsStrokeStart(1));
    TStrokeRecorder b;
    Fill(b, {Up(), Down(), Down()});
    EXPECT_TRUE(b.IsStrokeStart(1));
    EXPECT_FALSE(b.IsStrokeStart(2));
}

// ---------------------------------------------------------------- playback

TStrokeRecorder& Numbered(TStrokeRecorder& r, int count)
{
    r.SkipHoverFrames = false;
    r.StartRecording();
    for (int i = 0; i < count; ++i) r.RecordPost(Up(float(i)));
    r.StopRecording();
    r.SelectAll();
    return r;
}

std::vector<int> PlayedFrames(TStrokeRecorder& r, int maxSteps = 1000)
{
    std::vector<int> played;
    r.OnAfterReadStrokeFrame = [&](int i) { played.push_back(i); };
    for (int k = 0; k < maxSteps && r.IsPlaying(); ++k) r.ProgressPlaying();
    return played;
}

TEST(StrokeRecorderPlay, SingleFrameSelectionPlaysItAndStops)
{
    TStrokeRecorder r;
    Numbered(r, 30);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    PlayedFrames(r);   // the current frame is past the end now
    ASSERT_TRUE(r.PlayLoadedStrokes(5, 5));
    EXPECT_EQ(r.StrokeFrameIndex(), 5);
    EXPECT_EQ(PlayedFrames(r), std::vector<int>{5});
    EXPECT_EQ(r.State, srLoadedIdle);
    EXPECT_EQ(r.StrokeFrameIndex(), 6);
}

TEST(StrokeRecorderPlay, StartsAtACurrentFrameBeforeTheSelection)
{
    TStrokeRecorder r;
    Numbered(r, 30);
    r.SetSelectBeginIndex(10);
    r.SetSelectEndIndex(20);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    const std::vector<int> played = PlayedFrames(r);
    ASSERT_EQ(played.size(), 21u);
    EXPECT_EQ(played.front(), 0);
    EXPECT_EQ(played.back(), 20);
    // played again: the finished selection starts over at its begin
    ASSERT_TRUE(r.PlayLoadedStrokes());
    EXPECT_EQ(r.StrokeFrameIndex(), 10);
    EXPECT_EQ(PlayedFrames(r).size(), 11u);
}

TEST(StrokeRecorderPlay, PausedPlaybackContinuesWhereItWas)
{
    TStrokeRecorder r;
    Numbered(r, 10);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    for (int k = 0; k < 4; ++k) r.ProgressPlaying();
    r.PausePlaying();
    EXPECT_EQ(r.State, srPaused);
    EXPECT_TRUE(r.IsInControl());
    r.ProgressPlaying();   // the frame step no longer drives a paused recorder
    EXPECT_EQ(r.StrokeFrameIndex(), 4);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    EXPECT_EQ(PlayedFrames(r).front(), 4);
}

struct TSelectionCase {
    const char* Name;
    int Count;
    int Begin, End;   // set directly, as the recorder window does
    int Played;       // frames played before playback ends; -1: playback does not start
};
std::ostream& operator<<(std::ostream& os, const TSelectionCase& c) { return os << c.Name; }

const TSelectionCase SelectionCases[] = {
    {"EndBeyondCountIsBounded", 10, 0, 50, 10},
    {"NoSelectionPlaysAll", 10, -1, -1, 10},
    {"EndBeforeCurrent", 10, 0, 0, 1},
    {"EmptyListDoesNotStart", 0, 0, 5, -1},
};

class StrokeRecorderSelection : public ::testing::TestWithParam<TSelectionCase> {};

TEST_P(StrokeRecorderSelection, PlaybackAlwaysEnds)
{
    const TSelectionCase& c = GetParam();
    TStrokeRecorder r;
    Numbered(r, c.Count);
    r.SetSelectBeginIndex(c.Begin);
    r.SetSelectEndIndex(c.End);
    if (c.Played < 0) {
        EXPECT_FALSE(r.PlayLoadedStrokes());
        EXPECT_FALSE(r.IsPlaying());
        return;
    }
    ASSERT_TRUE(r.PlayLoadedStrokes());
    EXPECT_EQ(int(PlayedFrames(r).size()), c.Played);
    EXPECT_FALSE(r.IsPlaying());
    EXPECT_LE(r.StrokeFrameIndex(), r.GetFrameCount());
}

INSTANTIATE_TEST_SUITE_P(Selections, StrokeRecorderSelection, ::testing::ValuesIn(SelectionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeRecorderPlay, IndexPastTheListStopsPlayback)
{
    TStrokeRecorder r;
    Numbered(r, 10);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    for (int k = 0; k < 5; ++k) r.ProgressPlaying();
    r.PausePlaying();
    r.TrimEndAt(3);   // the window cut the list below the current frame
    ASSERT_TRUE(r.PlayLoadedStrokes());
    EXPECT_EQ(PlayedFrames(r), (std::vector<int>{0, 1, 2}));   // rewound, as a finished selection is
    EXPECT_FALSE(r.IsPlaying());
}

TEST(StrokeRecorderPlay, SteppingIsPacedByTheClockWithoutBlocking)
{
    TStrokeRecorder r;
    Numbered(r, 10);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    r.Clock = [&] { return now; };
    r.Stepping = true;
    ASSERT_TRUE(r.PlayLoadedStrokes());
    std::vector<int> played;
    r.OnAfterReadStrokeFrame = [&](int i) { played.push_back(i); };
    const auto wallStart = std::chrono::steady_clock::now();
    r.ProgressPlaying();   // the first frame plays at once
    EXPECT_EQ(played, std::vector<int>{0});
    for (int k = 0; k < 5; ++k) r.ProgressPlaying();   // frame steps within the pause play nothing
    EXPECT_EQ(played, std::vector<int>{0});
    now += std::chrono::milliseconds(749);
    r.ProgressPlaying();
    EXPECT_EQ(played.size(), 1u);
    now += std::chrono::milliseconds(1);
    r.ProgressPlaying();
    EXPECT_EQ(played, (std::vector<int>{0, 1}));
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::milliseconds(500)) << "no call waited";
    r.Stepping = false;
    r.ProgressPlaying();
    r.ProgressPlaying();
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3}));
}

TEST(StrokeRecorderPlay, HandlerErrorStopsPlaybackAndSaysWhy)
{
    TStrokeRecorder r;
    Fill(r, {Up(), Cmd('B', {12}), Up(), Up()});
    bool ended = false;
    r.OnPlaybackEnd = [&](TStrokeRecorder&) { ended = true; };
    r.OnPerformCommand = [](char, std::span<const float>) { throw std::runtime_error("brush panel gone"); };
    ASSERT_TRUE(r.PlayLoadedStrokes());
    r.ProgressPlaying();
    r.ProgressPlaying();
    EXPECT_FALSE(r.IsPlaying());
    EXPECT_TRUE(ended);
    EXPECT_NE(r.PlaybackError().find("brush panel gone"), std::string::npos);
    EXPECT_EQ(r.GetFrameCount(), 4);   // the frames stay loaded
    ASSERT_TRUE(r.PlayLoadedStrokes());
    EXPECT_TRUE(r.PlaybackError().empty());
}

TEST(StrokeRecorderPlay, CommandsGetTheirParameterCount)
{
    TStrokeRecorder r;
    Fill(r, {Cmd('l', {1, 2, 3, 4}), Cmd('L', {2, 0, 1}), Cmd('m', {1}), Cmd('B', {12}), Cmd('c'), Cmd('q'), Cmd('b')});
    TEventLog log;
    log.Attach(r);
    ASSERT_TRUE(r.PlayLoadedStrokes());
    PlayedFrames(r);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"l4", "L3", "m1", "B2", "c2", "config", "end"}));
}

TEST(StrokeRecorderGoto, UpdatesPhysicsOnlyWhenAsked)
{
    TStrokeRecorder r;
    Fill(r, {Up(), Down(), Cmd('w', {0.5f}), Up()});
    TEventLog log;
    log.Attach(r);
    r.GotoFrame(1, false);
    r.GotoFrame(3, false);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"poseD-", "poseU-"}));
    log.Events.clear();
    r.GotoFrame(1, true);
    r.GotoFrame(3, true);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"poseD", "down", "poseU", "up"}));
    log.Events.clear();
    r.GotoFrame(2, true);   // a command frame: the pose before it, no stroke boundary
    EXPECT_EQ(log.Events, (std::vector<std::string>{"poseD"}));
    EXPECT_EQ(r.StrokeFrameIndex(), 2);
    log.Events.clear();
    r.GotoFrame(4, true);
    r.GotoFrame(-1, true);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(r.StrokeFrameIndex(), 2);
}

// ---------------------------------------------------------------- cutting

TEST(StrokeRecorderTrim, CutsAreBoundedToTheList)
{
    TStrokeRecorder r;
    int changes = 0;
    r.OnBufferChange = [&](TStrokeRecorder&) { ++changes; };
    Numbered(r, 10);
    r.TrimRange(r.FindPrevStrokeStart(0), 2);   // from frame 0, never from -1
    EXPECT_EQ(r.GetFrameCount(), 7);
    EXPECT_EQ(r.StrokeFrameList()[0].BrushPost.Pos[0], 3);
    r.TrimRange(5, 4);   // an empty range
    r.TrimRange(-3, -1);
    EXPECT_EQ(r.GetFrameCount(), 7);
    r.TrimRange(5, 99);
    EXPECT_EQ(r.GetFrameCount(), 5);
    r.TrimFrontAt(2);
    EXPECT_EQ(r.GetFrameCount(), 3);
    EXPECT_EQ(r.SelectEndIndex(), 2);
    r.TrimEndAt(99);
    r.TrimFrontAt(-5);
    EXPECT_EQ(r.GetFrameCount(), 3);
    r.TrimEndAt(1);
    EXPECT_EQ(r.GetFrameCount(), 1);
    EXPECT_LE(r.SelectEndIndex(), 0);
    EXPECT_EQ(changes, 4);
}

TEST(StrokeRecorderTrim, TrimRangeAppliesTheNewCurrentFrame)
{
    TStrokeRecorder r;
    Fill(r, {Up(), Up(), Up(), Down(), Up()});
    TEventLog log;
    log.Attach(r);
    r.TrimRange(1, 2);
    EXPECT_EQ(r.StrokeFrameIndex(), 1);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"poseD", "down"}));
}

// ---------------------------------------------------------------- files

class StrokeRecorderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings = Dir.Path() + "/Config/";
        fs::create_directories(Settings);
        WriteWholeFile(Settings + "Brush.cfg", "[Brush]\nSize=12\n");
        Recorder.SetSettingsFolder(Settings);
        Recorder.StartRecording();
        Recorder.RecordCommand('B', {12});
        Recorder.RecordCommand('L', {1, 1});
        Recorder.RecordPost(Up(0.1f));
        Recorder.RecordSkeleton(TSpineConfig{{{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}}}});
        Recorder.RecordPost(TStrokeFrame::Pose(Post(1.123456f, 0, 2, 0.7f, -18, -23, 5)));
        Recorder.RecordCommand('l', {0, 255, 128, 0});
        Recorder.RecordPost(Up(3));
        Recorder.StopRecording();
    }
    TTempDir Dir;
    std::string Settings;
    TStrokeRecorder Recorder;
};

TEST_F(StrokeRecorderFiles, SaveAndLoadGiveTheSameFrames)
{
    // A painting recording's frames are not read back: the list keeps its own numbers.
    for (const char* name : {"/take.qpt", "/take.QST"}) {
        const bool strokeFile = std::string(name) == "/take.QST";
        TStrokeRecorder& r = Recorder;
        r.NeedPromptSave = true;
        const std::string written = r.SaveStrokeRecordToFile(Dir.Path() + name);
        EXPECT_EQ(written, Dir.Path() + name);
        EXPECT_FALSE(r.NeedPromptSave);
        // a stroke file's list now holds what the file holds: rounded to five decimals
        EXPECT_FLOAT_EQ(r.StrokeFrameList()[5].BrushPost.Pos[0], strokeFile ? 1.12346f : 1.123456f) << name;
        TStrokeRecorder loaded;
        int changes = 0;
        loaded.OnBufferChange = [&](TStrokeRecorder&) { ++changes; };
        LastUsed().LastStrokeFile.clear();
        ASSERT_TRUE(loaded.LoadRecordingFromFile(written));
        EXPECT_EQ(LastUsed().LastStrokeFile, written);
        EXPECT_FLOAT_EQ(loaded.StrokeFrameList()[5].BrushPost.Pos[0], 1.12346f) << name;
        if (strokeFile) {
            EXPECT_EQ(loaded.StrokeFrameList(), r.StrokeFrameList()) << name;
        }
        EXPECT_EQ(loaded.State, srLoadedIdle);
        EXPECT_EQ(loaded.StrokeFileName, std::string(name).substr(1));
        EXPECT_EQ(loaded.SelectEndIndex(), loaded.GetFrameCount() - 1);
        EXPECT_EQ(changes, 1);
        // the layer cycle kept all three of its values
        EXPECT_EQ(loaded.StrokeFrameList()[1].Params[0], 1);
        EXPECT_EQ(loaded.StrokeFrameList()[1].Params[1], 1);
    }
}

TEST_F(StrokeRecorderFiles, PaintingRecordingHandsOverItsSettings)
{
    const std::string written = Recorder.SaveStrokeRecordToFile(Dir.Path() + "/take.QPT");
    TStrokeRecorder r;
    std::string seen;
    r.OnLoadConfigFromFolder = [&](const std::string& folder) {
        seen = folder;
        return ReadWholeFile(folder + "Brush.cfg") == "[Brush]\nSize=12\n";
    };
    ASSERT_TRUE(r.LoadRecordingFromFile(written));
    EXPECT_FALSE(seen.empty());
    EXPECT_FALSE(fs::exists(seen)) << "the extraction folder is removed";

    TStrokeRecorder refusing;
    Fill(refusing, {Up()});
    refusing.OnLoadConfigFromFolder = [](const std::string&) { return false; };
    EXPECT_FALSE(refusing.LoadRecordingFromFile(written));
    EXPECT_EQ(refusing.GetFrameCount(), 1);
}

TEST_F(StrokeRecorderFiles, SelectionSavesFramesFromOneEarlier)
{
    TStrokeRecorder r;
    Numbered(r, 30);
    r.NeedPromptSave = true;
    const std::string written = r.SaveStrokeRecordToFile(Dir.Path() + "/part.QST", 10, 20, true);
    EXPECT_TRUE(r.NeedPromptSave) << "a selection is not the recording";
    const TStrokeFrameList part = ReadStrokeFile(written);
    ASSERT_EQ(part.Count(), 12);
    EXPECT_EQ(part[0].BrushPost.Pos[0], 9);
    EXPECT_EQ(part[11].BrushPost.Pos[0], 20);
    EXPECT_EQ(r.GetFrameCount(), 30);
}

TEST_F(StrokeRecorderFiles, OtherExtensionsBecomeStrokeFiles)
{
    EXPECT_EQ(Recorder.SaveStrokeRecordToFile(Dir.Path() + "/a.txt"), Dir.Path() + "/a.QST");
    EXPECT_EQ(Recorder.SaveStrokeRecordToFile(Dir.Path() + "/b.qst"), Dir.Path() + "/b.qst");
    EXPECT_EQ(Recorder.SaveStrokeRecordToFile(Dir.Path() + "/c"), Dir.Path() + "/c.QST");
}

TEST_F(StrokeRecorderFiles, SavingARecordingKeepsTheStrokeFileBesideIt)
{
    WriteWholeFile(Dir.Path() + "/take.QST", "my earlier take");
    Recorder.SaveStrokeRecordToFile(Dir.Path() + "/take.QPT");
    EXPECT_EQ(ReadWholeFile(Dir.Path() + "/take.QST"), "my earlier take");
}

TEST_F(StrokeRecorderFiles, FailedSaveKeepsTheUnsavedFlag)
{
    Recorder.SaveStrokeRecordToFile(Dir.Path() + "/take.QPT");
    const std::string before = ReadWholeFile(Dir.Path() + "/take.QPT");
    Recorder.RecordCommand('c', {});   // not recording: nothing
    Recorder.NeedPromptSave = true;
    Recorder.SetSettingsFolder(Dir.Path() + "/Gone/");
    try {
        Recorder.SaveStrokeRecordToFile(Dir.Path() + "/take.QPT");
        ADD_FAILURE() << "a recording without its settings folder was saved";
    } catch (const EStrokeFileError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find("Error saving " + Dir.Path() + "/take.QPT: "), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 19), " [EStrokeFileError]") << text;
    }
    EXPECT_TRUE(Recorder.NeedPromptSave);
    EXPECT_EQ(ReadWholeFile(Dir.Path() + "/take.QPT"), before);
    EXPECT_THROW(Recorder.SaveStrokeRecordToFile(Dir.Path() + "/no/such/folder/x.QST"), EStrokeFileError);
    EXPECT_TRUE(Recorder.NeedPromptSave);
}

TEST_F(StrokeRecorderFiles, FailedLoadLeavesEverythingAsItWas)
{
    const std::string good = Recorder.SaveStrokeRecordToFile(Dir.Path() + "/good.QST");
    TStrokeRecorder r;
    ASSERT_TRUE(r.LoadRecordingFromFile(good));
    const TStrokeFrameList before = r.StrokeFrameList();
    r.GotoFrame(3, false);

    // A file that breaks after some good lines must not leave those lines behind.
    const std::string text = ReadWholeFile(good);
    WriteWholeFile(Dir.Path() + "/bad.QST", text + "s 1 2 3 4 5 6 nan\r\nc\r\n");
    WriteWholeFile(Dir.Path() + "/bad.QPT", text);   // not an archive
    for (const char* name : {"/bad.QST", "/bad.QPT", "/missing.QST"}) {
        EXPECT_THROW(r.LoadRecordingFromFile(Dir.Path() + name), EStrokeFileError) << name;
        EXPECT_EQ(r.StrokeFrameList(), before) << name;
        EXPECT_EQ(r.StrokeFileName, "good.QST");
        EXPECT_EQ(r.StrokeFrameIndex(), 3);
        EXPECT_EQ(r.State, srLoadedIdle);
    }
    // A missing file is reported as missing before its extension is looked at.
    try {
        r.LoadRecordingFromFile(Dir.Path() + "/missing.txt");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EStrokeFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Sorry, file not found: " + Dir.Path() + "/missing.txt");
    }
    WriteWholeFile(Dir.Path() + "/notes.txt", text);
    LastUsed().LastStrokeFile = "kept";
    EXPECT_FALSE(r.LoadRecordingFromFile(Dir.Path() + "/notes.txt"));
    EXPECT_EQ(LastUsed().LastStrokeFile, "kept") << "only a load that succeeds counts";
    EXPECT_EQ(r.StrokeFrameList(), before);
}

TEST_F(StrokeRecorderFiles, SelectionTextIsTheFileOfTheSelection)
{
    Recorder.SetSelectBeginIndex(2);
    Recorder.SetSelectEndIndex(4);
    const TStrokeFrameList lines = ParseStrokeFileText(Recorder.SelectionAsText(), "clip");
    ASSERT_EQ(lines.Count(), 4);   // from one frame earlier, as a saved selection
    EXPECT_EQ(lines[0], Recorder.StrokeFrameList()[1]);
    EXPECT_EQ(lines[3], Recorder.StrokeFrameList()[4]);
    TStrokeRecorder none;
    none.SetSelectBeginIndex(-1);
    EXPECT_TRUE(none.SelectionAsText().empty());
}

TEST_F(StrokeRecorderFiles, DefaultNameAvoidsExistingFiles)
{
    const std::string first = TStrokeRecorder::DefaultStrokeFileName(Dir.Path(), "Round Brush");
    EXPECT_EQ(first.rfind("Rec", 0), 0u);
    EXPECT_EQ(first.size(), std::string("Rec20260101_000000 Round Brush").size());
    WriteWholeFile(Dir.Path() + "/" + first + ".QST", "");
    const std::string second = TStrokeRecorder::DefaultStrokeFileName(Dir.Path(), "Round Brush");
    if (second.rfind(first, 0) == 0) {   // unless the clock ticked over to the next second
        EXPECT_EQ(second, first + " (0)");
    }
    EXPECT_NE(TStrokeRecorder::DefaultStrokeFileName(Dir.Path(), "").find("Not selected"), std::string::npos);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// ---------------------------------------------------------------- video capture

struct TFakeVideo : IStrokeVideoOutput {
    std::vector<std::string> Calls;
    enum { Open, Cancel, Fail } Result = Open;
    void SetWidth(int w) override { Calls.push_back("w" + std::to_string(w)); }
    void SetHeight(int h) override { Calls.push_back("h" + std::to_string(h)); }
    bool CreateAVIFile(const std::string& dir) override
    {
        Calls.push_back("create " + dir);
        if (Result == Fail) throw EQuilloraError("codec missing");
        return Result == Open;
    }
    void CloseAVIFile(bool userAbort) override { Calls.push_back(userAbort ? "close abort" : "close keep"); }
};

struct TDialogCatcher {
    std::vector<std::string> Messages;
    TDialogCatcher()
    {
        SetErrorDialogHandler([this](const std::string& msg, const std::string&) { Messages.push_back(msg); });
    }
    ~TDialogCatcher() { SetErrorDialogHandler({}); }
};

TEST(StrokeRecorderVideo, CapturedPlaybackKeepsItsFileWhenItEnds)
{
    TFakeVideo video;
    TStrokeRecorder r(&video);
    Numbered(r, 3);
    int closed = 0;
    r.OnCloseAVIFile = [&](TStrokeRecorder&) { ++closed; };
    for (bool userStops : {false, true}) {
        video.Calls.clear();
        r.OutputTarget = TOutputTarget::otAVIFile;
        ASSERT_TRUE(r.CreateAVI(1920, 1080, "/videos"));
        ASSERT_TRUE(r.PlayLoadedStrokes());
        if (userStops) r.StopPlaying(true);
        else PlayedFrames(r);
        EXPECT_EQ(video.Calls, (std::vector<std::string>{"w1920", "h1080", "create /videos", "close keep"}));
        EXPECT_EQ(r.OutputTarget, TOutputTarget::otNone);
    }
    EXPECT_EQ(closed, 2);
}

struct TVideoFailCase {
    const char* Name;
    int Width, Height;
    bool DimensionHint;
};
std::ostream& operator<<(std::ostream& os, const TVideoFailCase& c) { return os << c.Name; }

const TVideoFailCase VideoFailCases[] = {
    {"Large", 4000, 3000, true},
    {"TallOnly", 1000, 2049, true},
    {"FullHD", 1920, 1080, false},
};

class StrokeRecorderVideoFailure : public ::testing::TestWithParam<TVideoFailCase> {};

TEST_P(StrokeRecorderVideoFailure, IsReportedAndPlaysWithoutOutput)
{
    const TVideoFailCase& c = GetParam();
    TFakeVideo video;
    video.Result = TFakeVideo::Fail;
    TStrokeRecorder r(&video);
    TDialogCatcher dialogs;
    r.OutputTarget = TOutputTarget::otAVIFile;
    EXPECT_FALSE(r.CreateAVI(c.Width, c.Height, "/videos"));
    EXPECT_EQ(r.OutputTarget, TOutputTarget::otNone);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    std::string expected = "Error: codec missing\r\nAborting AVI file creation (" + std::to_string(c.Width) + " x " +
                           std::to_string(c.Height) + ")";
    if (c.DimensionHint) expected += "\r\nMaybe the requested deminsions too large?";
    EXPECT_EQ(dialogs.Messages[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StrokeRecorderVideoFailure, ::testing::ValuesIn(VideoFailCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeRecorderVideo, CancelledOrMissingWriterGivesNoOutput)
{
    TFakeVideo video;
    video.Result = TFakeVideo::Cancel;
    TStrokeRecorder r(&video);
    TDialogCatcher dialogs;
    r.OutputTarget = TOutputTarget::otAVIFile;
    EXPECT_FALSE(r.CreateAVI(640, 480, ""));
    EXPECT_EQ(r.OutputTarget, TOutputTarget::otNone);
    TStrokeRecorder none;
    none.OutputTarget = TOutputTarget::otAVIFile;
    EXPECT_FALSE(none.CreateAVI(640, 480, ""));
    EXPECT_EQ(none.OutputTarget, TOutputTarget::otNone);
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace
} // namespace quillora
