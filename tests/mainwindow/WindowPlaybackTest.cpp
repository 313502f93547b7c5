// The main window plays recordings as the headless player does: through the recorder window's
// whole-file playback a stroke file and a painting recording using every command the headless
// player carries out leave the same simulation maps, bit for bit; the edge cases of played
// commands act through the window as through the session; canvas strokes record, save, load
// and play back to the maps the headless player paints from the saved file.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "PlaybackEdgeCases.h"
#include "UiTestSupport.h"
#include "engine/support/SimSupport.h"
#include "engine/support/SpecialEffects.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/StrokeFile.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormRecorder.h"
#include "params/ProfileSet.h"
#include "params/ProfileSetTestUtil.h"
#include "playback/HeadlessPlayer.h"

#include <QFileDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;

// A shown window whose frames run only when the test runs them.
std::unique_ptr<TFormMain> MakeWindow(int width, int height)
{
    TPaintingSessionOptions options;
    options.Width = width;
    options.Height = height;
    auto form = MakeMainWindow(options, TWindowPanels::None());
    form->resize(480, 360);  // a small canvas: each played frame is drawn
    form->show();
    if (!WaitUntil([&] { return form->Session() != nullptr; }, 30000)) return nullptr;
    form->PushPauseGPU();
    QCoreApplication::processEvents();  // what was queued before the pause has run
    return form;
}

std::string Line(char c, std::initializer_list<float> p)
{
    return TStrokeFrame::CommandFrame(c, std::span<const float>(p.begin(), p.size())).AsString() + "\r\n";
}

std::string Stroke(float x0, float x1, float z)
{
    TStrokeFrameList f;
    AddStrokeAlongX(f, x0, x1, z, 0.8f, 24, 6, 10);
    std::string text;
    for (int i = 0; i < f.Count(); ++i) text += f[i].AsString() + "\r\n";
    return text;
}

// A painting recording with a colour and a brush set, using every command the headless player
// carries out (brush modes and the paper texture shift need panels it has not).
std::string MakeFullRecording(const std::string& dir)
{
    const fs::path config = fs::path(dir) / "Config";
    fs::create_directories(config);
    test::WriteBytes((config / "Brush.cfg").string(),
                     test::ProfileSetText(BrushProfileKind, {{"Broad", {{"FrameSlider_BrushWidth_Value", "0.3"}}},
                                                             {"Narrow", {{"FrameSlider_BrushWidth_Value", "0.1"}}}}));
    test::WriteBytes((config / "Colors.cfg").string(),
                     test::ProfileSetText(ColorsProfileKind,
                                          {{"Ink", {}, {{"GradientEditor_Color_NodeCount", "2"}, {"GradientEditor_Color_Color0", "$FF141428"},
                                                        {"GradientEditor_Color_Stop0", "0.000"}, {"GradientEditor_Color_Color1", "$FF141428"},
                                                        {"GradientEditor_Color_Stop1", "1.000"}}},
                                           {"Red", {}, {{"GradientEditor_Color_NodeCount", "2"}, {"GradientEditor_Color_Color0", "$FF2020C0"},
                                                        {"GradientEditor_Color_Stop0", "0.000"}, {"GradientEditor_Color_Color1", "$FF2020C0"},
                                                        {"GradientEditor_Color_Stop1", "1.000"}}}}));
    std::string text = "# Quillora Stroke File v0.6\r\n# Record time: 2026-01-01 00:00:00\r\n";
    text += Line('T', {1}) + Line('C', {1}) + Line('B', {6}) + Line('w', {0.9f}) + Line('e', {0}) + Line('f', {0.5f}) +
            Line('k', {0}) + Line('l', {1, 40, 30, 160}) + Line('a', {0, 0.1f}) + Line('d', {0, 0.3f}) + Line('S', {}) +
            Line('c', {}) + Line('t', {0.2f, -0.1f});
    text += Stroke(-3, 1, -1.5f);
    text += Line('u', {}) + Line('r', {}) + Line('m', {1}) + Line('k', {1});
    text += Line('p', {100, 0}) + Line('p', {0.5f, 0.25f}) + Line('p', {0, 100});
    text += Line('L', {0, 0, 1}) + Line('P', {100, 0}) + Line('P', {-0.25f, 0.5f}) + Line('P', {0, 100});
    text += Stroke(-2, 3, 1.0f);
    text += Line('m', {-1}) + Line('k', {2}) + Line('t', {5.0f, 0.3f}) + Line('k', {0});
    text += Stroke(3, 3, 1.0f);
    const std::string file = (fs::path(dir) / "Everything.qpt").string();
    WritePaintingRecording(file, config.string(), text);
    return file;
}

struct TFileCase {
    const char* Name;
    std::string (*Make)(const std::string& dir);
};
std::ostream& operator<<(std::ostream& os, const TFileCase& c) { return os << c.Name; }

const TFileCase FileCases[] = {
    {"DemoStrokeFile", [](const std::string&) { return std::string(QUILLORA_TEST_SOURCE_DIR) + "/../data/demo/demo.qst"; }},
    {"PaintingRecordingWithEveryCommand", MakeFullRecording},
};

void ExpectSameMaps(const std::vector<TMapDump>& window, const std::vector<TMapDump>& headless)
{
    ASSERT_EQ(window.size(), headless.size());
    for (std::size_t m = 0; m < window.size(); ++m) {
        ASSERT_EQ(window[m].Name, headless[m].Name);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < window[m].Texels.size() && i < headless[m].Texels.size(); ++i)
            differing += window[m].Texels[i] != headless[m].Texels[i] ? 1 : 0;
        EXPECT_TRUE(window[m] == headless[m]) << window[m].Name << ": " << differing << " values differ";
    }
}

// The maps the headless player leaves for the file, painted in the window's context.
std::vector<TMapDump> HeadlessMaps(TFormMain& form, const std::string& file, int width, int height, int* frames = nullptr)
{
    form.Canvas()->makeCurrent();
    THeadlessPlayerOptions options;
    options.Width = width;
    options.Height = height;
    THeadlessPlayer player(options);
    const int played = player.PlayFile(file);
    if (frames) *frames = played;
    return player.ReadMaps();
}

// The messages of the progress dialogs closed while it lives.
class TProgressWatch final : public QObject {
public:
    TProgressWatch() { qApp->installEventFilter(this); }
    ~TProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList Shown;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            if (auto* d = dynamic_cast<TDialogProgress*>(watched)) Shown << d->MessagePanel()->text();
        return false;
    }
};

class WindowPlayback : public testing::TestWithParam<TFileCase> {
protected:
    void TearDown() override { TModalAnswerer::SetHandler({}); }
};

TEST_P(WindowPlayback, LeavesTheHeadlessPlayersMaps)
{
    const TTempDir dir;
    const std::string file = GetParam().Make(dir.Path());
    auto form = MakeWindow(768, 512);
    ASSERT_TRUE(form) << "no painting";
    TPaintingSession& s = *form->Session();
    ASSERT_FALSE(s.Head().AutoSettleEnabled) << "auto settle is off in a fresh start";
    ASSERT_TRUE(s.Support().SurfaceGravity.IsZero()) << "no tilt in a fresh start";
    TFormRecorder& recorder = EnsureRecorderForm(*form, nullptr, true);
    {
        TProgressWatch progress;
        ASSERT_TRUE(recorder.LoadStrokeFile(file));
        // A recording with its settings loads them under a progress dialog.
        const bool withSettings = file.ends_with(".qpt");
        EXPECT_EQ(progress.Shown.filter("Loading [config]").size(), withSettings ? 1 : 0) << progress.Shown.join(" | ").toStdString();
    }
    const int before = s.StepCount();
    recorder.PerformWholeStrokeFile(false, false);
    EXPECT_FALSE(form->Recorder().IsInControl());
    EXPECT_TRUE(recorder.Action("ActPlay")->isEnabled());
    const int windowFrames = s.StepCount() - before;
    form->Canvas()->makeCurrent();
    const std::vector<TMapDump> maps = s.ReadMaps();
    int headlessFrames = 0;
    const std::vector<TMapDump> expected = HeadlessMaps(*form, file, 768, 512, &headlessFrames);
    EXPECT_EQ(windowFrames, headlessFrames) << "one simulation step a played frame";
    ExpectSameMaps(maps, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowPlayback, ::testing::ValuesIn(FileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the edge cases of played commands, through the window

class WindowPlaybackEdge : public testing::TestWithParam<test::TPlaybackEdgeCase> {};

TEST_P(WindowPlaybackEdge, Acts)
{
    auto form = MakeWindow(128, 96);
    ASSERT_TRUE(form) << "no painting";
    TFormMain& f = *form;
    f.Canvas()->makeCurrent();
    test::TEdgeRun run{*f.Session(), f.Recorder(), [&] {
                           ASSERT_TRUE(f.Recorder().PlayLoadedStrokes());
                           for (int guard = 0; f.Recorder().IsInControl() && guard < 5000; ++guard) f.AdvanceSimAndVisual();
                           f.Canvas()->makeCurrent();
                       }};
    GetParam().Run(run);
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowPlaybackEdge, ::testing::ValuesIn(test::PlaybackEdgeCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- recording canvas strokes

TEST(WindowRecording, CanvasStrokesRecordSaveLoadAndPlayBack)
{
    const TTempDir dir;
    auto form = MakeWindow(256, 192);
    ASSERT_TRUE(form) << "no painting";
    TFormMain& f = *form;
    TFormRecorder& recorder = EnsureRecorderForm(f, nullptr, true);
    recorder.show();
    const std::string saved = std::getenv("QUILLORA_KEEP_RECORDING") ? std::string(std::getenv("QUILLORA_KEEP_RECORDING")) : dir.Path() + "/canvas.qst";
    int dialogs = 0;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) -> QString {
        ++dialogs;
        return q.Text == QLatin1String("Stroke file") ? QString::fromStdString(saved) : QStringLiteral("OK");
    });
    recorder.Action("ActRecord")->trigger();
    ASSERT_TRUE(f.Recorder().IsRecording());
    // Ink loaded as the colour panel loads it: applied and recorded.
    for (float stop : {0.0f, 1.0f}) {
        const std::array<float, 4> ink{stop, 20, 18, 24};
        f.Playback().OnRecorderCommand('l', ink);
        f.Recorder().RecordCommand('l', ink);
    }
    // Two strokes dragged over the canvas, a frame run for every mouse sample.
    const QRect c = f.Canvas()->rect();
    for (int stroke = 0; stroke < 2; ++stroke) {
        const int y = c.height() / 3 + stroke * c.height() / 4;
        QPoint p(c.width() / 4, y);
        QTest::mousePress(f.Canvas(), Qt::LeftButton, {}, p);
        for (int i = 0; i < 20; ++i) {
            f.AdvanceSimAndVisual();
            p.rx() += c.width() / 40;
            QTest::mouseMove(f.Canvas(), p);
        }
        QTest::mouseRelease(f.Canvas(), Qt::LeftButton, {}, p);
        for (int i = 0; i < 6; ++i) f.AdvanceSimAndVisual();
    }
    const int recorded = f.Recorder().GetFrameCount();
    EXPECT_GT(recorded, 40);
    recorder.Action("ActStop")->trigger();
    ASSERT_TRUE(fs::exists(saved)) << dialogs << " dialogs";
    EXPECT_FALSE(f.Recorder().NeedPromptSave);
    // Loaded again into a fresh window and played there: the painting the headless player
    // paints from the saved file.
    TModalAnswerer::SetHandler({});
    form.reset();
    auto again = MakeWindow(256, 192);
    ASSERT_TRUE(again) << "no painting";
    TFormRecorder& player = EnsureRecorderForm(*again, nullptr, true);
    ASSERT_TRUE(player.LoadStrokeFile(saved));
    EXPECT_EQ(again->Recorder().GetFrameCount(), recorded);
    player.PerformWholeStrokeFile(false, false);
    again->Canvas()->makeCurrent();
    const std::vector<TMapDump> maps = again->Session()->ReadMaps();
    EXPECT_GT(again->Session()->TotalWater(), 1.0) << "the strokes were painted again";
    ExpectSameMaps(maps, HeadlessMaps(*again, saved, 256, 192));
}

// The pointer's idle report straightens a resting brush. The frame a playback ends in is still
// the recording's: its step lays the stroke's last dab with the brush as played (the headless
// player does not straighten it), so an idle report landing in that frame, as it does when the
// playback runs longer than the idle time, must leave the brush alone.
TEST(WindowRecording, IdleInTheFramePlaybackEndsInLeavesTheBrushAsPlayed)
{
    const TTempDir dir;
    // Pressed as a held mouse button presses; the last frame lifts the pen as its release does.
    TStrokeFrameList frames;
    auto pose = [&](float x, float height, float pressure) {
        TBrushPost p;
        p.Pos = {x, height, 0.6f};
        p.Pressure = pressure;
        frames.Add(TStrokeFrame::Pose(p));
    };
    for (int i = 0; i < 3; ++i) pose(-2.7f, 0.01875f, 0);
    for (int i = 0; i <= 20; ++i) pose(-2.7f + 0.27f * float(i), -0.16f, 0.79f);
    pose(2.73f, 0.01875f, 0);
    const std::string file = dir.Path() + "/lift.qst";
    std::string text = "# Quillora Stroke File v0.6\r\n# Record time: 2026-01-01 00:00:00\r\n" + Line('w', {0.33f});
    for (int i = 0; i < frames.Count(); ++i) text += frames[i].AsString() + "\r\n";
    test::WriteBytes(file, text);
    auto form = MakeWindow(256, 192);
    ASSERT_TRUE(form) << "no painting";
    TFormMain& f = *form;
    f.Canvas()->makeCurrent();
    TFormRecorder& recorder = EnsureRecorderForm(f, nullptr, true);
    ASSERT_TRUE(recorder.LoadStrokeFile(file));
    ASSERT_TRUE(f.Recorder().PlayLoadedStrokes());
    bool reported = false;
    for (int guard = 0; f.Recorder().IsInControl() && guard < 1000; ++guard) {
        if (!reported && f.Recorder().StrokeFrameIndex() >= f.Recorder().GetFrameCount() - 1) {
            // The pointer has rested past the idle time while the recording played.
            f.HUD().Scene().ObjectFader.SetObjectIsIdle(false);
            f.InputManager().SetNoInputForAWhile();
            reported = true;
        }
        f.AdvanceSimAndVisual();
    }
    ASSERT_TRUE(reported);
    EXPECT_TRUE(f.HUD().Scene().ObjectFader.ObjectIsIdle()) << "the idle report was taken";
    EXPECT_FALSE(f.Session()->Head().Straightened()) << "the last played step ran with the brush as the stroke left it";
}

} // namespace
} // namespace quillora
