// The recorder window driven as a painter drives it, its questions and file dialogs answered by
// the dialog layer's test hook: what the stop, close, selection, edit, capture and undo controls
// do, and that frames never saved are never dropped without asking.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "UiTestSupport.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/InputTestUtil.h"
#include "input/StrokeFile.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/layers/FrLayers.h"
#include "panels/refimage/UIRefImage.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;

// A recording of strokes along the paper, each preceded by a few frames in the air.
std::string WriteStrokes(const std::string& dir, int strokes)
{
    // The strokes lie 1.5 apart, so a count of three puts them at -2, -0.5 and 1. The rows ask for
    // one to three; with none, the last index given below would be -1.
    TStrokeFrameList f;
    for (int k = 0; k < strokes; ++k) AddStrokeAlongX(f, -3, 3, -2 + 1.5f * float(k), 0.8f, 8, 3, 3);
    const std::string file = dir + "/strokes.qst";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens the path.
    std::ofstream(file, std::ios::binary) << StrokeFileText(f, 0, f.Count() - 1, "2026-01-01 00:00:00");
    return file;
}

// Holds a main window with a small painting, its recorder window and a temporary folder. A test
// queues its answers first and then clicks, because a question is answered while the click or
// trigger that raised it is still running. RecordStrokes and PlayToEnd step the frames by hand, so
// the frame counts do not hang on the machine's speed.
class FormRecorderUi : public testing::Test {
protected:
    void SetUp() override
    {
        TPaintingSessionOptions options;
        options.Width = 128;
        options.Height = 96;
        Main = MakeMainWindow(options, TWindowPanels::None());
        Main->resize(640, 480);
        Main->show();
        // The session appears some time after the window is shown, and the steps below need it. A
        // failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(WaitUntil([&] { return Main->Session() != nullptr; }, 30000)) << "no painting";
        Main->PushPauseGPU();  // frames run when the test runs them
        Form = &EnsureRecorderForm(*Main, nullptr, true);
        Form->show();
        // Tells file dialogs from other questions by their text and answers each kind from the
        // front of its own list. With "Yes" and "OK" queued, the first question gets "Yes", the
        // next "OK" and a third an empty string. An empty answer stands for a cancelled dialog or
        // a closed question, so a question the test did not foresee is declined rather than left
        // waiting.
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) -> QString {
            Asked << q.Text;
            const bool file = q.Text == QLatin1String("Stroke file") || q.Text == QLatin1String("AVI file") ||
                              q.Text == QLatin1String("Bitmap sequence");
            QString answer = file ? FileAnswers.value(0) : Answers.value(0);
            // value(0) gives an empty string on an empty list, but removeFirst() must not be
            // called on one, hence the checks.
            if (file && !FileAnswers.isEmpty()) FileAnswers.removeFirst();
            if (!file && !Answers.isEmpty()) Answers.removeFirst();
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler holds this fixture's pointer and is global, so it is taken out before the
        // windows go and before the fixture itself is destroyed.
        TModalAnswerer::SetHandler({});
        Main.reset();
    }

public:  // the table's rows work the fixture
    QAction* A(const char* name) const { return Form->Action(QString::fromLatin1(name)); }
    // Records strokes dragged over the canvas (the recorder button clicked first).
    void RecordStrokes(int strokes)
    {
        QTest::mouseClick(Form->TBRecord, Qt::LeftButton);
        ASSERT_TRUE(Main->Recorder().IsRecording());
        const QRect c = Main->Canvas()->rect();
        for (int k = 0; k < strokes; ++k) {
            // Each stroke starts a quarter of the way into the canvas, 20 pixels below the one
            // before, and runs 8 steps of 12 pixels, 96 in all, to the right.
            QPoint p(c.width() / 4, c.height() / 4 + k * 20);
            QTest::mousePress(Main->Canvas(), Qt::LeftButton, {}, p);
            for (int i = 0; i < 8; ++i) {
                // The frame runs before the move, so the first one sees the pen down at the
                // starting point. A move without a frame in between would leave no frame of its
                // own in the recording.
                Main->AdvanceSimAndVisual();
                p.rx() += 12;
                QTest::mouseMove(Main->Canvas(), p);
            }
            QTest::mouseRelease(Main->Canvas(), Qt::LeftButton, {}, p);
            // Three frames with the button up let the release reach the recording and part this
            // stroke from the next. One stroke thus steps 8 + 3 = 11 frames.
            for (int i = 0; i < 3; ++i) Main->AdvanceSimAndVisual();
        }
    }
    void PlayToEnd()
    {
        // The guard ends the loop after 5000 frames, so a playback that never hands back control
        // fails the checks that follow instead of hanging the run.
        for (int guard = 0; Main->Recorder().IsInControl() && guard < 5000; ++guard) Main->AdvanceSimAndVisual();
    }
    int FilesIn(const std::string& dir) const
    {
        int n = 0;
        // Counts the direct entries, folders included, without going into them. The folder must
        // exist, as the iterator throws otherwise.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
        return n;
    }

    // TearDown resets this by hand while Dir still exists. Left to the destructor, members go in
    // reverse order and the folder would be removed before the window.
    std::unique_ptr<TFormMain> Main;
    TFormRecorder* Form = nullptr;
    // The handler takes from the first two and appends every question's text to Asked, so counting
    // a text there tells how often that question was put.
    QStringList Answers, FileAnswers, Asked;   // answers to questions and to file dialogs, in order
    TTempDir Dir;
};

// Run is a plain function pointer, so a row's lambda cannot capture anything and reaches the
// windows through the fixture it is given.
struct TRecorderCase {
    const char* Name;
    void (*Run)(FormRecorderUi& t);
};
// GoogleTest prints a failing row's parameter through this; without it the struct would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const TRecorderCase& c) { return os << c.Name; }

// Each row runs on a fresh window pair.
class FormRecorderTable : public FormRecorderUi, public testing::WithParamInterface<TRecorderCase> {};

// A failed ASSERT inside a row returns from its lambda, which ends the row since nothing follows
// the call.
TEST_P(FormRecorderTable, Behaves) { GetParam().Run(*this); }

const TRecorderCase RecorderCases[] = {
    {"StopThenCancelKeepsTheFrames",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         t.FileAnswers << "";   // the save dialog is cancelled
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);  // shows Stop while recording
         // About 11 frames were stepped for the one stroke, so more than 5 is a loose bound that
         // does not depend on the exact count.
         EXPECT_GT(t.Main->Recorder().GetFrameCount(), 5);
         // The frames stay in the recorder, but the window does not offer them: the total still
         // reads 0 and Play is off, while NeedPromptSave keeps the later question due.
         EXPECT_EQ(t.Form->LabelMax->text(), "/ 0");
         EXPECT_EQ(t.Form->CaptionSuffix(), "- Saving cancelled");
         EXPECT_FALSE(t.A("ActPlay")->isEnabled());
         EXPECT_TRUE(t.Main->Recorder().NeedPromptSave);
         EXPECT_EQ(t.FilesIn(t.Dir.Path()), 0);
     }},
    {"SavedRecordingShowsAPositionWithinItsFrames",
     [](FormRecorderUi& t) {
         t.RecordStrokes(2);
         QTest::qWait(400);  // the counter follows the recording
         t.FileAnswers << QString::fromStdString(t.Dir.Path() + "/counted.qst");
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);  // stop and save
         ASSERT_TRUE(fs::exists(t.Dir.Path() + "/counted.qst"));
         // Takes what follows the slash, so "/ 21" becomes "21".
         const QString total = t.Form->LabelMax->text().section('/', 1).trimmed();
         // The label shows the last frame's index, not the number of frames: 22 frames read "/
         // 21".
         ASSERT_EQ(total.toInt(), t.Main->Recorder().GetFrameCount() - 1) << t.Form->LabelMax->text().toStdString();
         // The edit counted upwards during the recording, and after the save it must not be left
         // pointing past the last index.
         EXPECT_LE(t.Form->Edit_CurrentFrame->text().toInt(), total.toInt())
             << t.Form->Edit_CurrentFrame->text().toStdString() << " " << t.Form->LabelMax->text().toStdString();
     }},
    {"UnansweredCloseKeepsTheWindow",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         t.Answers << "";   // the question is closed
         // QWidget::close() returns false when the window refuses the close event.
         EXPECT_FALSE(t.Form->close());
         EXPECT_TRUE(t.Form->isVisible());
         EXPECT_TRUE(t.Asked.contains("Save recorded strokes?"));
     }},
    {"YesThenCancelledSaveKeepsWindowAndFrames",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         const int frames = t.Main->Recorder().GetFrameCount();
         t.Answers << "Yes";
         t.FileAnswers << "";
         // This call uses up both queued answers, "Yes" and then the cancelled file dialog. The
         // close() after it finds the lists empty, so its question gets the empty answer; both
         // ways of backing out must keep the frames.
         EXPECT_FALSE(t.Form->PromptSave());
         EXPECT_FALSE(t.Form->close());
         EXPECT_TRUE(t.Form->isVisible());
         EXPECT_EQ(t.Main->Recorder().GetFrameCount(), frames);
         EXPECT_TRUE(t.Main->Recorder().NeedPromptSave);
     }},
    {"YesThenFailedSaveKeepsWindowAndFrames",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         t.Answers << "Yes" << "OK";   // then the error box
         // The folder in this path does not exist, so the file cannot be created and the save
         // fails after a name was chosen.
         t.FileAnswers << QString::fromStdString(t.Dir.Path() + "/missing/folder/rec.qst");
         EXPECT_FALSE(t.Form->close());
         EXPECT_TRUE(t.Form->isVisible());
         EXPECT_TRUE(t.Main->Recorder().NeedPromptSave);
     }},
    {"YesThenSavedClosesTheWindow",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         t.Answers << "Yes";
         t.FileAnswers << QString::fromStdString(t.Dir.Path() + "/rec.qst");
         EXPECT_TRUE(t.Form->close());
         EXPECT_TRUE(fs::exists(t.Dir.Path() + "/rec.qst"));
         EXPECT_FALSE(t.Main->Recorder().NeedPromptSave);
     }},
    {"RecordAsksBeforeDroppingUnsavedFrames",
     [](FormRecorderUi& t) {
         t.RecordStrokes(1);
         t.FileAnswers << "";
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);   // stop, save cancelled
         const int frames = t.Main->Recorder().GetFrameCount();
         t.Answers << "";   // the question is closed: nothing is dropped
         // The same button now starts a recording, since the last click stopped one. Starting
         // would replace the unsaved frames, so the question comes first and the empty answer
         // leaves the recorder stopped.
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);
         EXPECT_FALSE(t.Main->Recorder().IsRecording());
         EXPECT_EQ(t.Main->Recorder().GetFrameCount(), frames);
         t.Answers << "No";   // the painter lets them go
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);
         EXPECT_TRUE(t.Main->Recorder().IsRecording());
     }},
    {"LoadAsksBeforeDroppingUnsavedFrames",
     [](FormRecorderUi& t) {
         const std::string file = WriteStrokes(t.Dir.Path(), 2);
         t.RecordStrokes(1);
         t.FileAnswers << "";
         QTest::mouseClick(t.Form->TBRecord, Qt::LeftButton);
         const int frames = t.Main->Recorder().GetFrameCount();
         t.Answers << "";
         t.FileAnswers << QString::fromStdString(file);
         t.A("ActionLoad")->trigger();
         EXPECT_EQ(t.Main->Recorder().GetFrameCount(), frames);
         // The cancelled save already put "Stroke file" once. A second entry would mean the load
         // went on to its own dialog although the question about the unsaved frames was not
         // answered.
         EXPECT_FALSE(t.Asked.contains("Stroke file") && t.Asked.count("Stroke file") > 1) << "no file was asked for";
     }},
    {"SelectNextStrokeOfThree",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 3)));
         TStrokeRecorder& r = t.Main->Recorder();
         const int first = r.FindNextStrokeStart(0);
         // Searching from a stroke's start finds the following stroke, not the same one again, so
         // the three calls walk along the recording.
         const int second = r.FindNextStrokeStart(first);
         const int third = r.FindNextStrokeStart(second);
         t.Form->SetCurrentFrameIndex(first + 2);   // on the first stroke
         t.A("ActSelectNextStroke")->trigger();
         EXPECT_EQ(t.Form->SelectBeginIndex(), second);
         // The selection runs up to the frame before the third stroke, so it takes in the frames
         // in the air between the two. Three strokes are needed for this end to be set by a
         // following stroke.
         EXPECT_EQ(t.Form->SelectEndIndex(), third - 1);
         EXPECT_EQ(t.Form->EditMarkBegin->text().toInt(), second);
         EXPECT_TRUE(t.A("ActSaveSelection")->isEnabled());
     }},
    {"EndBeforeBeginClearsTheSelection",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 2)));
         t.Form->SetCurrentFrameIndex(10);
         t.A("ActMarkBegin")->trigger();
         EXPECT_EQ(t.Form->SelectBeginIndex(), 10);
         t.Form->SetCurrentFrameIndex(5);
         // An end at 5 lies before the begin at 10. Both marks go back to -1, which the edit shows
         // as "-", and the selection can no longer be saved.
         t.A("ActMarkEnd")->trigger();
         EXPECT_EQ(t.Form->SelectBeginIndex(), -1);
         EXPECT_EQ(t.Form->SelectEndIndex(), -1);
         EXPECT_EQ(t.Form->EditMarkBegin->text(), "-");
         EXPECT_FALSE(t.A("ActSaveSelection")->isEnabled());
     }},
    {"LetterInTheFrameEditIsAnInvalidNumber",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 1)));
         t.Form->Edit_CurrentFrame->setFocus();
         const QString before = t.Form->Edit_CurrentFrame->text();
         QTest::keyClick(t.Form->Edit_CurrentFrame, Qt::Key_A);
         EXPECT_EQ(t.Form->Edit_CurrentFrame->text(), before);
         EXPECT_EQ(QToolTip::text(), "Invalid number");
         // With the text selected, the digit replaces the old number instead of being added to it.
         // Return then commits the value, and the window and the recorder must agree on frame 7.
         t.Form->Edit_CurrentFrame->selectAll();
         QTest::keyClicks(t.Form->Edit_CurrentFrame, "7");
         QTest::keyClick(t.Form->Edit_CurrentFrame, Qt::Key_Return);
         EXPECT_EQ(t.Form->CurrentFrameIndex(), 7);
         EXPECT_EQ(t.Main->Recorder().StrokeFrameIndex(), 7);
     }},
    {"PausedCaptureResumesIntoTheSameVideo",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 2)));
         const std::string video = t.Dir.Path() + "/capture.avi";
         t.FileAnswers << QString::fromStdString(video);
         t.A("ActOutputMovieWindow")->trigger();
         ASSERT_TRUE(t.Main->Recorder().IsPlaying());
         for (int i = 0; i < 10; ++i) t.Main->AdvanceSimAndVisual();
         QTest::mouseClick(t.Form->TBPlay, Qt::LeftButton);   // shows Pause while playing
         EXPECT_EQ(t.Main->Recorder().State, TStrokeRecorderState::srPaused);
         EXPECT_EQ(t.Form->CaptionSuffix(), "- Paused");
         const int written = t.Form->AVIRecorder().FrameIndex();
         EXPECT_GT(written, 5);
         // The list of file answers is empty by now, so a second dialog would be cancelled. The
         // single "AVI file" entry, the unchanged name and a frame index that did not drop show
         // that the first video goes on.
         t.A("ActOutputMovieWindow")->trigger();   // resumes: no new file is asked for
         EXPECT_EQ(t.Asked.count("AVI file"), 1);
         EXPECT_EQ(t.Form->AVIRecorder().Filename(), video);
         EXPECT_GE(t.Form->AVIRecorder().FrameIndex(), written);
         t.PlayToEnd();
         // Nothing stops the capture by hand; reaching the end of the playback closes the video.
         EXPECT_FALSE(t.Form->AVIRecorder().Recording());
         EXPECT_TRUE(fs::exists(video));
         EXPECT_EQ(t.FilesIn(t.Dir.Path()), 2) << "the recording and one video";
     }},
    {"ArtworkCaptureWritesAFramePerPlayedFrame",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 1)));
         const int frames = t.Main->Recorder().GetFrameCount();
         const std::string video = t.Dir.Path() + "/artwork.avi";
         t.FileAnswers << QString::fromStdString(video);
         t.A("ActOutputMovie")->trigger();
         EXPECT_EQ(t.Form->AVIRecorder().Width(), 128);   // the artwork's size, whole 4 x 4 blocks
         EXPECT_EQ(t.Form->AVIRecorder().Height(), 96);
         t.PlayToEnd();
         ASSERT_TRUE(fs::exists(video));
         // The frames are stored uncompressed at 3 bytes a pixel: 128 * 96 * 3 = 36864 bytes each.
         // The headers come on top, so the size is a lower bound.
         EXPECT_GE(fs::file_size(video), std::uintmax_t(frames) * 128 * 96 * 3) << "every played frame is a video frame";
     }},
    {"ArtworkCaptureShowsTheBigReference",
     [](FormRecorderUi& t) {
         // An orange big reference, loaded through its panel's "Load...".
         QImage reference(300, 200, QImage::Format_RGB32);
         reference.fill(QColor(200, 60, 20));
         const std::string picture = t.Dir.Path() + "/reference.png";
         ASSERT_TRUE(reference.save(QString::fromStdString(picture)));
         t.Main->Commands().Action("Action_Show_Layers")->trigger();
         // A missing layers panel gives a null pointer here and fails the ASSERT below instead of
         // crashing.
         TUIRefImage* panel = t.Main->Tools().LayersPanel() ? t.Main->Tools().LayersPanel()->BigRefPanel() : nullptr;
         ASSERT_TRUE(panel);
         // The picture's path comes from this hook, not from the queued answers. The lambda keeps
         // a copy of the path because the hook stays in the main window after this row's locals
         // are gone.
         t.Main->Aids().ChoosePictureFile = [picture](const std::string&) { return picture; };
         panel->MenuAction(QStringLiteral("Load1"))->trigger();
         ASSERT_TRUE(panel->ImageLoaded());
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 1)));
         const std::string video = t.Dir.Path() + "/artwork.avi";
         t.FileAnswers << QString::fromStdString(video);
         t.A("ActOutputMovie")->trigger();
         t.PlayToEnd();
         ASSERT_TRUE(fs::exists(video));
         // The last frame's middle pixel (blue, green, red; the bottom row first).
         std::ifstream in(video, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         const int w = 128, h = 96;
         // Rows in the video are padded to a multiple of 4 bytes. At 128 pixels that is 384 bytes,
         // with no padding needed.
         const std::size_t row = (std::size_t(w) * 3 + 3) / 4 * 4;
         // The last video chunk ("00db" or "00dc", then its size: one frame's bytes).
         std::size_t chunk = std::string::npos;
         // Searches backwards from the end of the file. The test for at > 0 keeps at - 1 from
         // wrapping round to npos, which would start the search over from the end.
         for (std::size_t at = bytes.rfind("00d"); at != std::string::npos && at > 0; at = bytes.rfind("00d", at - 1)) {
             if (at + 8 > bytes.size() || (bytes[at + 3] != 'b' && bytes[at + 3] != 'c')) continue;
             std::uint32_t size = 0;
             std::memcpy(&size, bytes.data() + at + 4, 4);
             // The index at the end of an AVI file repeats the chunk names, and pixel data may
             // hold the same letters by chance. Only a size of exactly one frame, 384 * 96 =
             // 36864, is taken for a picture.
             if (size == row * h) {
                 chunk = at;
                 break;
             }
         }
         ASSERT_NE(chunk, std::string::npos);
         ASSERT_GE(bytes.size(), chunk + 8 + row * h);
         const auto* frame = reinterpret_cast<const unsigned char*>(bytes.data() + chunk + 8);
         // Rows count from the bottom, so the row is 96 - 1 - 48 = 47 and the pixel lies at 47 *
         // 384 + 3 * 64 = 18240 bytes into the frame.
         const unsigned char* px = frame + row * std::size_t(h - 1 - h / 2) + 3 * std::size_t(w / 2);
         // The reference was filled with 200, 60, 20. A white pixel would miss all three, red
         // already by 55 where 30 is allowed.
         EXPECT_NEAR(px[2], 200, 30) << "red";
         EXPECT_NEAR(px[1], 60, 30) << "green";
         EXPECT_NEAR(px[0], 20, 30) << "blue";
     }},
    {"CancelledVideoDialogCreatesNothing",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 1)));
         t.FileAnswers << "";
         t.A("ActOutputMovieWindow")->trigger();
         EXPECT_FALSE(t.Main->Recorder().IsPlaying());
         // The cancelled dialog must also leave no output target behind, or a later plain playback
         // could be taken for a capture.
         EXPECT_EQ(t.Main->Recorder().OutputTarget, TOutputTarget::otNone);
         EXPECT_EQ(t.FilesIn(t.Dir.Path()), 1) << "only the recording";
         t.FileAnswers << "";
         t.A("ActOutputBitmaps")->trigger();
         EXPECT_FALSE(t.Main->Recorder().IsPlaying());
         EXPECT_EQ(t.FilesIn(t.Dir.Path()), 1);
     }},
    {"BitmapSequenceWritesANumberedPicturePerFrame",
     [](FormRecorderUi& t) {
         const std::string file = WriteStrokes(t.Dir.Path(), 1);
         ASSERT_TRUE(t.Form->LoadStrokeFile(file));
         const int frames = t.Main->Recorder().GetFrameCount();
         // The pictures get a folder of their own, so the stroke file is not counted among them.
         fs::create_directories(t.Dir.Path() + "/stills");
         t.FileAnswers << QString::fromStdString(t.Dir.Path() + "/stills/still.jpg");
         t.A("ActOutputBitmaps")->trigger();
         t.PlayToEnd();
         EXPECT_EQ(t.FilesIn(t.Dir.Path() + "/stills"), frames);
         EXPECT_TRUE(fs::exists(t.Dir.Path() + "/stills/still_00000.jpg"));
         char last[32];
         // The number goes between the chosen name and its extension, five digits from 00000. With
         // 20 frames the last picture is still_00019.jpg.
         std::snprintf(last, sizeof last, "/stills/still_%05d.jpg", frames - 1);
         EXPECT_TRUE(fs::exists(t.Dir.Path() + last));
         EXPECT_FALSE(QImage(QString::fromStdString(t.Dir.Path() + "/stills/still_00000.jpg")).isNull());
     }},
    {"SkipUndoAppliesDuringPlaybackOnly",
     [](FormRecorderUi& t) {
         ASSERT_TRUE(t.Form->LoadStrokeFile(WriteStrokes(t.Dir.Path(), 1)));
         TUndoManager& undo = t.Main->Session()->Undo();
         t.Form->SetSkipUndo(true);
         // The option alone leaves undo working. It takes hold when playback starts and must be
         // lifted at the end, or the painter's next strokes could not be undone.
         EXPECT_FALSE(undo.DisabledForStrokePlayBack());
         QTest::mouseClick(t.Form->TBPlay, Qt::LeftButton);
         ASSERT_TRUE(t.Main->Recorder().IsPlaying());
         EXPECT_TRUE(undo.DisabledForStrokePlayBack());
         t.PlayToEnd();
         EXPECT_FALSE(undo.DisabledForStrokePlayBack());
         EXPECT_EQ(t.Form->CaptionSuffix(), "- Stopped");
         EXPECT_TRUE(t.A("ActPlay")->isEnabled());
     }},
};

// The row names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Window, FormRecorderTable, ::testing::ValuesIn(RecorderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A look at the window: written as a picture beside the test's screenshots.
TEST_F(FormRecorderUi, ShowsItsRows)
{
    ASSERT_TRUE(Form->LoadStrokeFile(WriteStrokes(Dir.Path(), 3)));
    // The selection is taken from here, so it falls on the stroke that starts after frame 20.
    Form->SetCurrentFrameIndex(20);
    Form->Action("ActSelectNextStroke")->trigger();
    QCoreApplication::processEvents();  // the selection is drawn
    const QImage shot = Form->grab().toImage();
    EXPECT_GT(shot.width(), 200);
    // The picture is written only when the variable is set. Its value is used as the whole file
    // name, and its extension decides the picture format.
    if (const char* dir = std::getenv("QUILLORA_RECORDER_SHOT")) shot.save(QString::fromLatin1(dir));
}

} // namespace
} // namespace quillora
