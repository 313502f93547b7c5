#pragma once
// The edge cases of a played recording's commands, as one table run through any playback target:
// the headless one (TEnginePlaybackTarget) and the main window's. Each row loads its frames into
// the recorder bound to the target and plays them, then looks at the painting.

#include "input/InputTestUtil.h"
#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/TestTempDir.h"
#include "input/StrokeFile.h"
#include "input/StrokeRecorder.h"
#include "params/SettingsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>

namespace quillora::test {

struct TEdgeRun {
    TEdgeRun(TPaintingSession& session, TStrokeRecorder& recorder, std::function<void()> playAll)
        : Session(session), Recorder(recorder), PlayAll(std::move(playAll))
    {
    }
    TPaintingSession& Session;
    TStrokeRecorder& Recorder;       // bound to the target under test
    std::function<void()> PlayAll;   // plays the loaded frames to their end, one simulation step a frame

    void Load(const TStrokeFrameList& frames)
    {
        const std::string file = Dir.Path() + "/edge.qst";
        std::ofstream(file, std::ios::binary) << StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
        ASSERT_TRUE(Recorder.LoadRecordingFromFile(file));
    }
    void Play(const TStrokeFrameList& frames)
    {
        Load(frames);
        PlayAll();
        EXPECT_EQ(Recorder.PlaybackError(), "");
    }
    TTempDir Dir;
};

// Pigment on the active layer (wet and dry paint; the supplement map is no paint a clear takes).
inline double PigmentOf(TPaintingSession& s)
{
    double pigment = 0;
    for (const TMapDump& m : s.ReadMaps())
        if (m.Name == "PaintMap" || m.Name == "DryPaintMap")
            for (std::size_t i = 3; i < m.Texels.size(); i += 4) pigment += std::abs(m.Texels[i]);
    return pigment;
}

// A loaded brush pressed along the paper's middle with a clear command after pressFrames frames
// (still pressed) or after the lift.
inline TStrokeFrameList StrokeWithClear(bool whileStroking)
{
    TStrokeFrameList f;
    f.Add(Cmd('B', {5}));
    f.Add(Cmd('w', {1}));
    f.Add(Cmd('l', {0, 20, 18, 24}));
    f.Add(Cmd('l', {1, 20, 18, 24}));
    AddStrokeAlongX(f, -2, 0, 0, 0.8f, 12, 4, 0);
    if (whileStroking) f.Add(Cmd('c'));
    AddStrokeAlongX(f, 0, 2, 0, 0.8f, 12, 0, 6);
    if (!whileStroking) {
        // Well above the paper, the stroke over.
        for (int i = 0; i < 10; ++i) f.Add(TStrokeFrame::Pose(Post(2, 1, 0, 0, -12)));
        f.Add(Cmd('c'));
    }
    for (int i = 0; i < 2; ++i) f.Add(TStrokeFrame::Pose(Post(2, 1, 0, 0, -12)));
    return f;
}

struct TPlaybackEdgeCase {
    const char* Name;
    std::function<void(TEdgeRun&)> Run;
};
inline std::ostream& operator<<(std::ostream& os, const TPlaybackEdgeCase& c) { return os << c.Name; }

inline const std::vector<TPlaybackEdgeCase>& PlaybackEdgeCases()
{
    static const std::vector<TPlaybackEdgeCase> cases = {
        // 'x' shifts the paper texture, held to the shifts' range (a recording holds no NaN: its
        // reader refuses one).
        {"PaperTextureShiftFollowsTheRecording",
         [](TEdgeRun& r) {
             TStrokeFrameList f;
             f.Add(Cmd('x', {0.25f, 0.5f}));
             r.Play(f);
             EXPECT_DOUBLE_EQ(r.Session.Settings().Value(TSettingId::sFrameSlider_PaperTexShiftX), 0.25);
             EXPECT_DOUBLE_EQ(r.Session.Settings().Value(TSettingId::sFrameSlider_PaperTexShiftY), 0.5);
             TStrokeFrameList g;
             g.Add(Cmd('x', {2.0f, -1.0f}));
             r.Play(g);
             EXPECT_DOUBLE_EQ(r.Session.Settings().Value(TSettingId::sFrameSlider_PaperTexShiftX), 1.0);
             EXPECT_DOUBLE_EQ(r.Session.Settings().Value(TSettingId::sFrameSlider_PaperTexShiftY), 0.0);
             EXPECT_FALSE(r.Session.SetPaperTextureShift(std::numeric_limits<float>::quiet_NaN(), 0.5f));
             EXPECT_DOUBLE_EQ(r.Session.Settings().Value(TSettingId::sFrameSlider_PaperTexShiftX), 1.0);
         }},
        {"ClearWhileStrokingClearsNothing",
         [](TEdgeRun& r) {
             r.Play(StrokeWithClear(true));
             EXPECT_GT(PigmentOf(r.Session), 1.0) << "the clear came while the brush was stroking";
         }},
        {"ClearAfterTheLiftClears",
         [](TEdgeRun& r) {
             r.Play(StrokeWithClear(false));
             EXPECT_TRUE(r.Session.CanUndoRedoNow());
             EXPECT_FALSE(r.Session.Head().IsStroking());
             EXPECT_LT(PigmentOf(r.Session), 1e-3);
         }},
        // The size slider reaches 7: the rounding of halves is seen below that.
        {"SizeHalfDownToEven",
         [](TEdgeRun& r) {
             TStrokeFrameList f;
             f.Add(Cmd('B', {2.5f}));
             r.Play(f);
             EXPECT_EQ(r.Session.Settings().IntValue(TSettingId::sFrameSlider_Brush_Size), 2);
             EXPECT_EQ(r.Session.Head().Size(), 2);
         }},
        {"SizeHalfUpToEven",
         [](TEdgeRun& r) {
             TStrokeFrameList f;
             f.Add(Cmd('B', {3.5f}));
             r.Play(f);
             EXPECT_EQ(r.Session.Settings().IntValue(TSettingId::sFrameSlider_Brush_Size), 4);
             EXPECT_EQ(r.Session.Head().Size(), 4);
         }},
        {"WetnessMovesTheEasyLevelOnlyWhilePlaying",
         [](TEdgeRun& r) {
             TBrushLoading& loading = *r.Session.Head().BrushLoading;
             loading.SetEasyWetnessLevels(true);
             TStrokeFrameList f;
             f.Add(Cmd('w', {0.05f}));
             r.Play(f);
             const int playedLevel = loading.MasterWetness().EasyLevel;
             EXPECT_EQ(playedLevel, loading.MasterWetness().GetEasyLevelFromWetness(0.05f));
             TStrokeFrameList one;
             one.Add(Cmd('w', {1.0f}));
             r.Load(one);
             r.Recorder.PlayOneStep();  // the window's "One Step", not playing
             EXPECT_FLOAT_EQ(loading.MasterWetness().Value, 1.0f);
             EXPECT_EQ(loading.MasterWetness().EasyLevel, playedLevel) << "the easy level moved outside playback";
         }},
        {"PanMarkersBeginAndEndOneMove",
         [](TEdgeRun& r) {
             TPaper& paper = r.Session.Paper();
             int moves = 0;
             TVector2f delta{0, 0};
             auto before = paper.OnTranslateSupPaintMap;
             paper.OnTranslateSupPaintMap = [&](const TVector2f& d) {
                 delta = d;
                 if (before) before(d);
             };
             auto record = paper.OnRecordTranslate;
             paper.OnRecordTranslate = [&](char, float a, float b) {
                 if (!(a == 100 && b == 0) && !(a == 0 && b == 100)) ++moves;
             };
             TStrokeFrameList f;
             f.Add(Cmd('p', {100, 0}));
             f.Add(Cmd('p', {3, -2}));
             f.Add(Cmd('p', {0, 100}));
             r.Play(f);
             paper.OnTranslateSupPaintMap = before;
             paper.OnRecordTranslate = record;
             const glm::vec2 size = r.Session.Sim().PaperSize();
             EXPECT_EQ(moves, 1) << "the markers are no moves";
             // Snapped to whole texels: within one texel of the scene delta (texture y runs up).
             const TDim2D grid = r.Session.Sim().GridDim(TSimGrid::sgPaint);
             EXPECT_NEAR(delta.x, 3 / size.x, 1.0 / grid.Width);
             EXPECT_NEAR(delta.y, 2 / size.y, 1.0 / grid.Height);
             EXPECT_FALSE(paper.IsTranslating());
         }},
        {"UnknownLetterDoesNothing",
         [](TEdgeRun& r) {
             const int size = r.Session.Head().Size();
             const float wetness = r.Session.Head().BrushLoading->MasterWetness().Value;
             TStrokeFrameList f;
             f.Add(Cmd('q', {1, 2}));
             r.Play(f);
             EXPECT_EQ(r.Session.Head().Size(), size);
             EXPECT_EQ(r.Session.Head().BrushLoading->MasterWetness().Value, wetness);
             EXPECT_LT(PigmentOf(r.Session), 1e-6);
         }},
    };
    return cases;
}

} // namespace quillora::test
