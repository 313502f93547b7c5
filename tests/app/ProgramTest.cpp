// The assembled program, started as the main routine starts it, used as a painter uses it: each
// join the assembly makes is checked by what it does in the running program.
#include "ProgramFixture.h"
#include "foundation/Finally.h"

#include "app/Splash.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "brush/EyeDropper.h"
#include "engine/artwork/ArtworkInfo.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/GPURecovery.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/Snapshotter.h"
#include "foundation/Bitmap32.h"
#include "foundation/Colors.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/FormDockable.h"
#include "engine/artwork/LayerManager.h"
#include "panels/layers/FrLayers.h"
#include "panels/refimage/UIRefImage.h"
#include "foundation/ui/UserConsole.h"
#include "foundation/ui/ConsoleWindow.h"
#include "input/StrokeFile.h"
#include "input/StrokeRecorder.h"
#include "gl/HUDSprite.h"
#include "view/HUDScene.h"
#include "mainwindow/FormRecorder.h"
#include "services/SystemInfoDialog.h"
#include "panels/RollUpPanel.h"
#include "mainwindow/AutoSaver.h"
#include "settings/FormSettings.h"
#include "mainwindow/FormThumbnail.h"
#include "panels/colors/FrColors.h"
#include "panels/paper/FrPaperOp.h"
#include "view/CacheManager.h"
#include "view/ScreenCache.h"
#include "app/LanguageChoice.h"
#include "foundation/Language.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QRegularExpression>
#include <QColor>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QCursor>
#include <QPixmap>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTabBar>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTabletEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

class WholeProgram : public TProgramFixture {
protected:
    // The settings window's system mode list.
    QComboBox* SystemModeList()
    {
        auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
        return settings ? settings->findChild<QComboBox*>("ComboBoxEx_System_Mode") : nullptr;
    }
    // A stroke at a painter's pace, the same on any machine: one move a frame, each under a
    // brush's width from the last. A faster flick breaks into the dry brush's streaks, and the
    // lite modes' ink, which no water spreads, keeps the gaps between them.
    void PacedStroke(glm::vec2 from, glm::vec2 to)
    {
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), from, to, 24, 1));
    }
    // The layers window shown (F5 when it is hidden), with the colour panel beside it.
    void ShowLayersWindow()
    {
        TFormDockable* layersWindow = Window().Tools().LayersWindow();
        ASSERT_TRUE(layersWindow && Window().Tools().ColorPanel());
        if (!layersWindow->isVisible()) PressKey(Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return layersWindow->isVisible(); }, 5000));
    }
    // A layer picked as a painter picks it: a click on its row's name in the layers window.
    bool PickLayer(int row)
    {
        TThumbLayers* list = Window().Tools().LayersPanel()->LayerList();
        list->scrollTo(list->Model().index(row, TThumbLayers::ColName));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->Model().index(row, TThumbLayers::ColName)).center());
        return WaitUntil([&] { return Window().Session()->Layers().ActiveLayerIndex() == row; }, 5000);
    }
    // The file chooser is answered with what file holds when it asks; the discard and conversion
    // questions with "Discard" and "No".
    void AnswerFilesWith(const QString& file)
    {
        Reply = [&file](const TModalQuestion& q) {
            if (q.Buttons.isEmpty()) return file;
            for (const char* a : {"Discard", "No"})
                if (q.Buttons.contains(a)) return QString(a);
            return QString();
        };
    }
    // The recorder window from the View menu, recording.
    void RecordFromTheMenu()
    {
        ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Recorder"));
        ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
        RecorderForm()->Action("ActRecord")->trigger();
        ASSERT_TRUE(Window().Recorder().IsRecording());
        Window().activateWindow();
    }
    // Stops the recording and saves it as file, as the stop's file question is answered.
    void StopRecordingInto(const QString& file)
    {
        Reply = [file](const TModalQuestion& q) {
            if (q.Caption.contains("Save stroke recording")) return file;
            if (q.Buttons.contains("Discard")) return QString("Discard");
            return QString();
        };
        RecorderForm()->Action("ActStop")->trigger();
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(Window().Recorder().IsRecording());
    }
    // Ctrl+N to a blank painting, then the recording played into it to its end.
    void PlayIntoANewPainting(const TBitmap32& blank);
};

// Pixels whose colour differs clearly between two pictures of one painting.
std::vector<bool> Differs(const TBitmap32& a, const TBitmap32& b)
{
    std::vector<bool> out(a.Pixels().size(), false);
    for (std::size_t i = 0; i < out.size() && i < b.Pixels().size(); ++i) {
        const TColor32 p = a.Pixels()[i], q = b.Pixels()[i];
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        out[i] = d > 40;
    }
    return out;
}

// Of the pixels in mask, the share that also differ between a and b.
double ShareDiffering(const std::vector<bool>& mask, const TBitmap32& a, const TBitmap32& b)
{
    const std::vector<bool> d = Differs(a, b);
    int in = 0, both = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            ++in;
            if (d[i]) ++both;
        }
    return in == 0 ? 0.0 : double(both) / in;
}

int Count(const std::vector<bool>& mask) { return int(std::count(mask.begin(), mask.end(), true)); }

void WholeProgram::PlayIntoANewPainting(const TBitmap32& blank)
{
    PressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Count(Differs(Picture(), blank)) < 20; }, 10000)) << "New left paint";
    RecorderForm()->Action("ActPlay")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Window().Recorder().IsPlaying(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !Window().Recorder().IsPlaying(); }, 300000)) << "the playback did not end";
}

// The first start of this home asks the language once; every start shows a painting window
// whose splash has gone, with its colour and brush panels, the console made but hidden and the
// recorder window made but hidden; quitting from the menu ends the run with status 0.
TEST_F(WholeProgram, StartsPaintsAndQuitsFromItsMenu)
{
    const bool firstRun = !fs::exists(Home() + "/Quillora");
    StartProgram();
    EXPECT_EQ(WasAsked("Please choose your language"), firstRun);
    TFormMain& w = Window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Initialized());
    EXPECT_GT(w.PaintedFrames(), 0);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<TFormSplash*>(top) && top->isVisible()) << "the splash stayed";
    EXPECT_NE(w.Tools().ColorPanel(), nullptr);
    EXPECT_NE(w.Tools().BrushPanel(), nullptr);
    EXPECT_FALSE(Program->ConsoleWindow().isVisible());
    EXPECT_FALSE(Program->Console().InDebugMode());
    ASSERT_NE(RecorderForm(), nullptr);
    EXPECT_FALSE(RecorderForm()->isVisible());
    EXPECT_TRUE(fs::is_directory(Home() + "/Quillora"));
    // Every command row of the assembled program has its handler, or its stand-in on the
    // not-yet list.
    std::string problems;
    for (const std::string& p : Commands().VerifyAssembly()) problems += p + "\n";
    EXPECT_TRUE(problems.empty()) << problems;

    EXPECT_FALSE(Program->EndRequested());
    Reply = [](const TModalQuestion& q) { return q.Buttons.contains("Quit") ? QString("Quit") : QString(); };
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Exit"));
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000)) << "quitting did not end the run";
    EXPECT_EQ(Program->ExitStatus(), 0);
    EXPECT_EQ(Program->Finish(0), 0);
}

// The first frame comes with what a stroke needs: a stroke the painter starts the moment the
// window shows, before the rest of start-up has run (the splash still fading, the start-up
// timer's work not done), paints the paper, and start-up then finishes as usual.
TEST_F(WholeProgram, AStrokeStartedAsTheWindowShowsPaints)
{
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    TFormMain& w = Window();
    ASSERT_NE(w.Session(), nullptr) << "the window showed without its painting";
    EXPECT_GT(w.PaintedFrames(), 0);
    EXPECT_FALSE(w.Life().AppStarted());
    const TBitmap32 blank = Picture();
    ASSERT_NO_FATAL_FAILURE(MouseStrokeOnCanvas(w, {-1.5f, 0.0f}, {1.5f, 0.0f}, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Count(Differs(Picture(), blank)) > 200; }, 20000))
        << "the early stroke left " << Count(Differs(Picture(), blank)) << " painted pixels";
    ASSERT_TRUE(WaitUntil([&] { return w.Life().AppStarted(); }, 300000)) << "start-up did not finish";
}

// Without "debug" the console's window is hidden, so no part of the first frame: it is made once
// that frame has shown, and it holds what the console said before it existed.
TEST_F(WholeProgram, TheHiddenConsoleWindowIsMadeAfterTheFirstFrame)
{
    auto made = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(), [](QWidget* top) { return dynamic_cast<TConsoleWindow*>(top) != nullptr; });
    };
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    TFormMain& w = Window();
    EXPECT_GT(w.PaintedFrames(), 0);
    EXPECT_FALSE(made()) << "made before the first frame";
    ASSERT_TRUE(WaitUntil([&] { return w.Life().AppStarted(); }, 300000)) << "start-up did not finish";
    ASSERT_TRUE(made()) << "never made";
    TConsoleWindow& console = Program->ConsoleWindow();
    EXPECT_FALSE(console.isVisible());
    console.show();
    EXPECT_TRUE(WaitUntil([&] { return console.Memo()->toPlainText().contains("Interface language: "); }, 5000))
        << console.Memo()->toPlainText().left(400).toStdString();
    console.hide();
}

// "debug" first: the console shows from the start, the program runs in debug mode, and R is the
// record shortcut (it opens the recorder window and records; again, it stops and offers to save).
// Without "debug", R records nothing.
TEST_F(WholeProgram, DebugModeShowsTheConsoleAndRRecords)
{
    StartProgram({"debug"});
    EXPECT_TRUE(Program->ConsoleWindow().isVisible());
    EXPECT_TRUE(Program->Console().InDebugMode());
    PressKey(Qt::Key_R);
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
    EXPECT_TRUE(Window().Recorder().IsRecording());
    PressKey(Qt::Key_R);  // the save dialog of the stop is cancelled
    EXPECT_TRUE(WaitUntil([&] { return !Window().Recorder().IsRecording(); }, 5000));
    EXPECT_TRUE(WasAsked("Save stroke recording"));
    Program.reset();

    StartProgram();
    EXPECT_FALSE(Program->Console().InDebugMode());
    PressKey(Qt::Key_R);
    ASSERT_TRUE(RunFrames(2));
    EXPECT_FALSE(Window().Recorder().IsRecording());
    EXPECT_FALSE(RecorderForm()->isVisible());
}

// View > Stroke Recorder shows the recorder window; the place it was left at and its recent
// files are kept in the settings file and come back at the next start.
TEST_F(WholeProgram, TheRecorderWindowOpensFromTheMenuAndKeepsItsPlace)
{
    StartProgram();
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Recorder"));
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
    TFormRecorder& recorder = *RecorderForm();
    const QRect placed(140, 170, recorder.width() + 40, recorder.height());
    recorder.setGeometry(placed);
    LayOut();
    const QRect kept = recorder.geometry();
    recorder.close();  // only hides it
    EXPECT_FALSE(recorder.isVisible());
    Program.reset();
    const std::string settings = GetConfigFilePath();
    std::ifstream in(settings);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[FormRecorder]"), std::string::npos) << settings;

    StartProgram();
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Recorder"));
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 5000));
    EXPECT_EQ(RecorderForm()->size(), kept.size());
    GrabToPng(*RecorderForm(), "program-recorder");
}

// The layers window: F5 on the canvas and View > Layers show it; its picture panels and its
// layer rows are the painting's; ` switches the overlay off and back.
TEST_F(WholeProgram, TheLayersWindowOpensByItsKeyAndMenu)
{
    StartProgram();
    TFormDockable* layers = Window().Tools().LayersWindow();
    ASSERT_TRUE(layers);
    const bool shown = layers->isVisible();
    PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return layers->isVisible() != shown; }, 5000));
    if (!layers->isVisible()) PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return layers->isVisible(); }, 5000));
    TFrLayers* panel = Window().Tools().LayersPanel();
    EXPECT_EQ(panel->LayerCount(), Window().Session()->Layers().Count());
    EXPECT_EQ(panel->LayerList()->Model().rowCount(), Window().Session()->Layers().Count());
    EXPECT_TRUE(panel->OverlayHost()->isAncestorOf(Window().Aids().OverlayPanel()));
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Layers"));
    EXPECT_FALSE(layers->isVisible());
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_Layers"));
    EXPECT_TRUE(layers->isVisible());
    GrabToPng(Window(), "program-layers");
    // The overlay at full alpha goes off with ` and comes back at full alpha.
    Window().Aids().OverlayPanel()->SetAlpha(1.0f);
    QTest::keyClick(Window().Canvas(), '`');
    EXPECT_TRUE(WaitUntil([&] { return Window().Aids().OverlayPanel()->Alpha() == 0.0f; }, 5000));
    QTest::keyClick(Window().Canvas(), '`');
    EXPECT_TRUE(WaitUntil([&] { return Window().Aids().OverlayPanel()->Alpha() == 1.0f; }, 5000));
}

// F2 shows the settings window on its menu page; the language picked in its list is what
// "Language.ini" holds after quitting.
TEST_F(WholeProgram, TheSettingsWindowOpensByF2AndTheLanguagePickedIsKeptAtExit)
{
    StartProgram();
    auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
    ASSERT_TRUE(settings) << "the program makes the settings window";
    if (settings->isVisible()) PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return !settings->isVisible(); }, 5000));
    PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
    EXPECT_EQ(settings->ActiveTab(), mtAppMenu);
    GrabToPng(Window(), "program-settings");

    QFile file(QString::fromStdString(LanguageIniPath()));
    const bool existed = file.exists();
    QByteArray before;
    if (existed && file.open(QIODevice::ReadOnly)) before = file.readAll();
    file.close();
    const int language = UILanguageSetting().Index;
    const int other = language == 8 ? 3 : 8;
    settings->LanguageList()->setCurrentIndex(other);  // as the painter picks it
    EXPECT_EQ(UILanguageSetting().Index, other);
    Reply = [](const TModalQuestion& q) { return q.Buttons.contains("Quit") ? QString("Quit") : QString(); };
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Exit"));
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000));
    EXPECT_EQ(Program->Finish(0), 0);
    EXPECT_EQ(LoadLanguageIndexFromIni(), other);
    // The process's later tests start as before.
    SetUILanguage(language);
    if (existed && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(before);
    else if (!existed) file.remove();
}

// What the painter sets in the settings window comes back at the next start: a row kept in the
// main file, one kept in the casual file; a row kept in neither starts from its default.
TEST_F(WholeProgram, SettingsWindowValuesComeBackAtTheNextStart)
{
    struct TRow {
        const char* Control;
        TSettingId Id;
        double Set;
        bool Kept;
    };
    // (Not "Shadow" or "Handle": the brush-details level sets those at every start.)
    const TRow rows[] = {{"CheckBox_Brush_AutoHide", TSettingId::sCheckBox_Brush_AutoHide, 0, true},
                         {"ComboBox_UndoLevel", TSettingId::sComboBox_UndoLevel, 3, true},
                         {"CheckBox_Dotted_Line", TSettingId::sCheckBox_Dotted_Line, 1, false}};
    auto settings = [&] { return dynamic_cast<TFormSettings*>(Commands().Hooks.Settings); };
    // The developer level shows the Debug page (the dotted line's); the starts that follow get
    // the normal level back.
    auto developerLevel = [&](bool on) {
        settings()->SetDevModeEnabled(on);
        settings()->SetUserLevel(on ? 3 : 0);
    };
    StartProgram();
    ASSERT_TRUE(settings());
    developerLevel(true);
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Control);
        QWidget* w = settings()->findChild<QWidget*>(r.Control);
        ASSERT_TRUE(w);
        // Through the control, as the painter sets it.
        if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(r.Set != 0);
        else if (auto* list = qobject_cast<QComboBox*>(w)) list->setCurrentIndex(int(r.Set));
        EXPECT_EQ(Window().Session()->Settings().Value(r.Id), r.Set);
    }
    developerLevel(false);
    Program.reset();

    StartProgram();
    ASSERT_TRUE(settings());
    developerLevel(true);
    const TFinally normalLevel{[&] { developerLevel(false); }};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Control);
        const double expected = r.Kept ? r.Set : SettingInfo(r.Id).Default;
        EXPECT_EQ(Window().Session()->Settings().Value(r.Id), expected);
        QWidget* w = settings()->findChild<QWidget*>(r.Control);
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(box->isChecked(), expected != 0);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(list->currentIndex(), int(expected));
        }
        // Back to the default for the starts that follow.
        Window().Session()->Settings().SetValue(r.Id, SettingInfo(r.Id).Default);
    }
}

// A stroke recording named on the command line opens in the recorder window.
// The settings window's undo row, as the engine reports to it: "Clear (n)" counts the steps held
// after each stroke and undo, its click drops them all (Undo has nothing left), and the free GPU
// memory the engine measured shows beside it.
TEST_F(WholeProgram, TheSettingsWindowsUndoRowFollowsTheUndoStepsAndClearsThem)
{
    StartProgram();
    auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
    ASSERT_TRUE(settings);
    if (!settings->isVisible()) PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
    settings->Section("scExPanel_System")->SetRollUpState(false);
    QPushButton* clear = settings->UndoBufferClearButton();
    QLabel* free = settings->UndoMemoryLabel();
    ASSERT_TRUE(clear && free);
    ASSERT_TRUE(WaitUntil([&] { return clear->isVisible() && free->isVisible(); }, 5000));
    TUndoManager& undo = Window().Session()->Undo();
    const auto caption = [](int steps) { return QStringLiteral("Clear (%1)").arg(steps); };
    EXPECT_EQ(clear->text(), caption(undo.TotalBufferUsed()));
    MouseStroke({-2.0f, -0.6f}, {2.0f, -0.6f});
    MouseStroke({-2.0f, 0.6f}, {2.0f, 0.6f});
    ASSERT_TRUE(WaitUntil([&] { return undo.UndoCount() >= 2 && !undo.IsBusy(); }, 10000));
    EXPECT_EQ(clear->text(), caption(undo.TotalBufferUsed()));
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return undo.CanRedo() && !undo.IsBusy(); }, 10000));
    EXPECT_EQ(clear->text(), caption(undo.TotalBufferUsed()));
    if (auto* page = settings->findChild<QScrollArea*>("ScrollBox_AppMenu")) page->ensureWidgetVisible(clear);
    GrabToPng(*settings, "settings-undo-row");
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !undo.CanUndo() && !undo.CanRedo(); }, 5000));
    EXPECT_EQ(clear->text(), caption(0));
    EXPECT_FALSE(Commands().Action("Action_Undo")->isEnabled());

    TSimSupport& support = Window().Session()->Support();
    // The free GPU memory as measured; 0 where no driver query answers (Mesa's drivers).
    const std::pair<int, const char*> frees[] = {{1536, "1.50 GB"}, {700, "700 MB"}, {0, "unknown"}};
    for (const auto& [mb, shown] : frees) {
        support.LastGPUAvailableMemoryMB = mb;
        const std::string line = support.ReportArtworkMemoryUsage();
        EXPECT_EQ(free->text(), QStringLiteral("Free: ") + QString::fromLatin1(shown));
        EXPECT_TRUE(line.ends_with(std::string(" Free: ") + shown)) << line;
    }
}

// How many of 12 points on the canvas along a stroke's way, short of its end (where the brush
// stays), show red.
static int RedPointsAlong(TFormMain& w, glm::vec2 from, glm::vec2 to)
{
    const QImage canvas = w.Canvas()->grabFramebuffer();
    int red = 0;
    for (int i = 1; i <= 12; ++i) {
        const QPoint p = w.GetCursorPosFromScenePos(from + (to - from) * (0.05f * float(i))).toPoint();
        const QColor c = canvas.pixelColor(p);
        red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
    }
    return red;
}

// A painting made in the lite mode switched to the full mode from the settings window's System
// Mode list: the settings window asks whether to convert it, and only a Yes converts it, into paint
// of the ink's colour; the list shows every mode the engine takes.
TEST_F(WholeProgram, ALitePaintingSwitchedToFullIsConvertedOnlyWhenThePainterAgrees)
{
    StartProgram({"-c", "FF0000"});
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TEngineSettings& engine = Window().Session()->Engine();
    TFormatConverter& converter = Window().Session()->Support().FormatConverter();
    const glm::vec2 from{-2.0f, -0.5f}, to{2.0f, 0.5f};
    struct TRow {
        const char* Answer;
        bool Converted;
    };
    for (const TRow& r : {TRow{"No", false}, TRow{"Yes", true}}) {
        SCOPED_TRACE(r.Answer);
        modes->setCurrentIndex(int(TSystemMode::smLite));  // as the painter picks it
        ASSERT_EQ(engine.SystemMode(), TSystemMode::smLite);
        PacedStroke(from, to);
        int red = 0;
        ASSERT_TRUE(WaitUntil([&] { return (red = RedPointsAlong(Window(), from, to)) >= 10; }, 10000)) << red << " of 12 points red";
        Asked.clear();
        Reply = [&](const TModalQuestion& q) {
            return q.Text.contains("Lite Mode") ? QString(r.Answer) : QString();
        };
        const int passes = converter.PassCount();
        modes->setCurrentIndex(int(TSystemMode::smFull));
        EXPECT_TRUE(WasAsked("Artwork done in Lite Mode won't appear correctly in Full Mode."));
        EXPECT_EQ(engine.SystemMode(), TSystemMode::smFull);  // a No still switches
        EXPECT_EQ(converter.PassCount() > passes, r.Converted);
        // Converted, the ink is full-mode paint of the same colour; left as it is, the full mode
        // shows none of it.
        EXPECT_TRUE(WaitUntil([&] { red = RedPointsAlong(Window(), from, to); return r.Converted ? red >= 10 : red == 0; }, 10000))
            << red << " of 12 points red";
        GrabToPng(*Window().Canvas(), std::string("program-lite-to-full-") + r.Answer);
        Reply = nullptr;
    }
    // The engine's own switches show on the list.
    for (TSystemMode mode : {TSystemMode::smLitePlus, TSystemMode::smLite, TSystemMode::smFull}) {
        engine.SetSystemMode(mode);
        EXPECT_EQ(modes->currentIndex(), int(mode));
    }
}

// The system mode picked on the settings window's list reaches the painting's record (saved with
// it), the screen cache's simplified drawing and the brush's easy wetness levels: ten in the lite
// modes, twelve in the full mode, as far as the wetness key goes.
TEST_F(WholeProgram, TheSystemModeReachesThePaintingTheScreenCacheAndTheWetnessLevels)
{
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TPaintingSession& s = *Window().Session();
    const TMasterWetness& wetness = s.Head().BrushLoading->MasterWetness();
    ASSERT_TRUE(s.Head().BrushLoading->EasyWetnessLevels());
    const int startLevel = wetness.EasyLevel;  // kept for the next run: put back at the end
    const auto screenCacheSimplified = [&] {
        TCacheManager* caches = Window().CacheManager();
        for (int i = 0; caches && i < caches->Count(); ++i)
            if (auto* screen = dynamic_cast<TScreenCache*>(caches->At(i))) return std::optional<bool>(screen->SimplifiedMode);
        return std::optional<bool>();
    };
    struct TRow {
        TSystemMode Mode;
        int Recorded;
        bool Simplified;
        int TopLevel;
    };
    for (const TRow& r : {TRow{TSystemMode::smLite, SystemModeLite, true, 10},
                          TRow{TSystemMode::smLitePlus, SystemModeLitePlus, true, 10},
                          TRow{TSystemMode::smFull, SystemModeFull, false, 12}}) {
        SCOPED_TRACE(int(r.Mode));
        modes->setCurrentIndex(int(r.Mode));  // as the painter picks it
        ASSERT_EQ(s.Engine().SystemMode(), r.Mode);
        EXPECT_EQ(s.Paper().ArtworkInfo.SystemMode, r.Recorded);
        EXPECT_EQ(screenCacheSimplified(), std::optional<bool>(r.Simplified));
        for (int i = 0; i < 13; ++i) PressKey(Qt::Key_W);  // more water, past the top
        EXPECT_TRUE(WaitUntil([&] { return wetness.EasyLevel == r.TopLevel; }, 5000)) << "level " << wetness.EasyLevel;
    }
    for (int i = 0; i < 12 && wetness.EasyLevel > startLevel; ++i) PressKey(Qt::Key_Q);
}

// A stroke in either lite mode paints the canvas (and the exported picture) in the brush's colour
// along its way, Ctrl+Z takes it away, and the painting saved and opened again shows it again (the lite modes keep their ink in the dry mask,
// not in the paint maps a full-mode painting keeps).
TEST_F(WholeProgram, AStrokeInTheLiteModesPaintsTheCanvasAndComesBackFromItsFile)
{
    StartProgram({"-c", "FF0000"});
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    // The brush drawn outlined and lit ("High"): at the lower levels its flat tufts show the
    // red it is loaded with, which would count as paint. The next starts take the default again.
    TSettingsModel& settings = w.Session()->Settings();
    settings.SetItemIndex(TSettingId::sComboBox_BrushDetails, 4);
    struct TDefaultLevel {
        TSettingsModel& M;
        ~TDefaultLevel() { M.SetItemIndex(TSettingId::sComboBox_BrushDetails, DefaultBrushUILevel); }
    } defaultLevel{settings};
    const glm::vec2 from{-2.0f, -0.5f}, to{2.0f, 0.5f};
    const auto redAlongTheWay = [&] { return RedPointsAlong(w, from, to); };
    QTemporaryDir dir;
    QString file;
    AnswerFilesWith(file);
    struct TRow {
        TSystemMode Mode;
        const char* Name;
    };
    for (const TRow& r : {TRow{TSystemMode::smLite, "lite"}, TRow{TSystemMode::smLitePlus, "lite-plus"}}) {
        SCOPED_TRACE(r.Name);
        modes->setCurrentIndex(int(r.Mode));  // as the painter picks it
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.Mode);
        ASSERT_EQ(redAlongTheWay(), 0) << "the paper is not bare";
        PacedStroke(from, to);
        int red = 0;
        EXPECT_TRUE(WaitUntil([&] { return (red = redAlongTheWay()) >= 10; }, 10000)) << red << " of 12 points red";
        GrabToPng(*w.Canvas(), std::string("program-") + r.Name + "-stroke");
        // The exported picture (no brush in it) holds the stroke too.
        const TBitmap32 picture = Picture();
        const long exported = std::count_if(picture.Pixels().begin(), picture.Pixels().end(), [](TColor32 p) {
            return int((p >> 16) & 0xFF) > 150 && int((p >> 8) & 0xFF) < 110 && int(p & 0xFF) < 110;
        });
        EXPECT_GT(exported, 500) << "red pixels in the exported picture";
        // Undone, the ink is gone; the stroke painted again for the file.
        ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
        PressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return (red = redAlongTheWay()) == 0; }, 10000)) << red << " of 12 points red after Ctrl+Z";
        PacedStroke(from, to);
        ASSERT_TRUE(WaitUntil([&] { return (red = redAlongTheWay()) >= 10; }, 10000)) << red << " of 12 points red";

        file = dir.filePath(QString(r.Name) + ".qaw");
        ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
        ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress() && QFileInfo::exists(file); }, 60000));
        Commands().WaitForSave();
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        EXPECT_TRUE(WaitUntil([&] { return redAlongTheWay() == 0; }, 10000)) << "the new painting is not bare";
        ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
        ASSERT_TRUE(WaitUntil([&] { return w.Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
            << "the painting was not opened";
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.Mode);
        EXPECT_TRUE(WaitUntil([&] { return (red = redAlongTheWay()) >= 10; }, 10000)) << red << " of 12 points red after opening";
        GrabToPng(*w.Canvas(), std::string("program-") + r.Name + "-opened");
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
    }
    modes->setCurrentIndex(int(TSystemMode::smFull));
}

// Points along the way (of 12) whose colour leans to red, green or blue (wet full-mode paint is
// lighter than the lite modes' ink).
enum class TLean { Red, Green, Blue };
static int PointsAlong(TFormMain& w, glm::vec2 from, glm::vec2 to, TLean lean)
{
    const QImage canvas = w.Canvas()->grabFramebuffer();
    int n = 0;
    for (int i = 1; i <= 12; ++i) {
        const QColor c = canvas.pixelColor(w.GetCursorPosFromScenePos(from + (to - from) * (0.05f * float(i))).toPoint());
        const int rgb[3] = {c.red(), c.green(), c.blue()};
        const int k = int(lean);
        n += rgb[k] > rgb[(k + 1) % 3] + 40 && rgb[k] > rgb[(k + 2) % 3] + 40;
    }
    return n;
}

// Strokes on several layers show on the canvas in the lite modes as in the full mode, whether
// their layers lie below the active layer or above it, and come back so from the painting's
// file (the canvas composes the lite modes with their own composite, and every layer shows its
// lite ink, not only the active one). The lite mode shows all its ink in the brush's one colour;
// the lite-plus mode keeps each layer's ink in the colour it was painted in, as the full mode
// keeps its paint.
TEST_F(WholeProgram, StrokesOnSeveralLayersAllShowInEveryMode)
{
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    TLayerManager& layers = w.Session()->Layers();
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    const TColor red = 0x0000FF, blue = 0xFF0000;  // window colours: blue in the high byte
    const glm::vec2 upperFrom{-2.0f, -1.0f}, upperTo{2.0f, -0.8f}, lowerFrom{-2.0f, 0.8f}, lowerTo{2.0f, 1.0f};
    QTemporaryDir dir;
    QString file;
    Reply = [&](const TModalQuestion& q) {
        if (q.Buttons.isEmpty()) return file;  // the file chooser
        return q.Buttons.contains("Discard") ? QString("Discard") : QString();
    };
    struct TRow {
        TSystemMode Mode;
        const char* Name;
        TLean Upper;  // the upper stroke, painted red before the lower one was painted blue
    };
    for (const TRow& r : {TRow{TSystemMode::smLite, "lite", TLean::Blue}, TRow{TSystemMode::smLitePlus, "lite-plus", TLean::Red},
                          TRow{TSystemMode::smFull, "full", TLean::Red}}) {
        SCOPED_TRACE(r.Name);
        modes->setCurrentIndex(int(r.Mode));  // as the painter picks it, on a bare painting
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.Mode);
        ASSERT_GE(layers.Count(), 3);
        // The upper stroke on the second layer in red, the lower one on the first (above it) in blue.
        ASSERT_TRUE(PickLayer(1));
        w.Tools().ColorPanel()->ChooseColor(red);
        PacedStroke(upperFrom, upperTo);
        ASSERT_TRUE(PickLayer(0));
        w.Tools().ColorPanel()->ChooseColor(blue);
        PacedStroke(lowerFrom, lowerTo);
        int upper = 0, lower = 0;
        const auto bothShow = [&](const char* when) {
            EXPECT_TRUE(WaitUntil([&] {
                upper = PointsAlong(w, upperFrom, upperTo, r.Upper);
                lower = PointsAlong(w, lowerFrom, lowerTo, TLean::Blue);
                return upper >= 10 && lower >= 10;
            }, 10000)) << upper << " and " << lower << " of 12 points in their colours " << when;
        };
        bothShow("with the first layer active");
        GrabToPng(w, std::string("program-") + r.Name + "-two-layers");
        // The bottom layer active: both painted layers lie above it.
        ASSERT_TRUE(PickLayer(2));
        bothShow("with the bottom layer active");
        GrabToPng(w, std::string("program-") + r.Name + "-two-layers-above");
        // Saved, a new painting, another colour on the brush, opened again.
        file = dir.filePath(QString(r.Name) + ".qaw");
        ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
        ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress() && QFileInfo::exists(file); }, 60000));
        Commands().WaitForSave();
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        EXPECT_TRUE(WaitUntil([&] { return PointsAlong(w, upperFrom, upperTo, r.Upper) + PointsAlong(w, lowerFrom, lowerTo, TLean::Blue) == 0; }, 10000))
            << "the new painting is not bare";
        w.Tools().ColorPanel()->ChooseColor(0x00FF00);
        ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
        ASSERT_TRUE(WaitUntil([&] { return w.Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
            << "the painting was not opened";
        bothShow("after opening");
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        ASSERT_TRUE(PickLayer(0));
    }
    modes->setCurrentIndex(int(TSystemMode::smFull));
}

// In the lite-plus mode each layer's ink keeps the colour it was painted in, and the active
// layer's ink shows in the brush's colour. Swapping layers, cycling them and undoing that carry
// each ink's colour with it: the brush (and the colour panel) takes the colour of the ink the
// active layer now holds, and a blank layer brought there leaves the brush's colour alone.
TEST_F(WholeProgram, LitePlusInkKeepsItsColourWhenLayersSwapAndCycle)
{
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    TLayerManager& layers = w.Session()->Layers();
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    modes->setCurrentIndex(int(TSystemMode::smLitePlus));
    ASSERT_EQ(w.Session()->Engine().SystemMode(), TSystemMode::smLitePlus);
    ASSERT_EQ(layers.Count(), 3);
    const TColor red = 0x0000FF, blue = 0xFF0000;  // window colours: blue in the high byte
    const glm::vec2 upperFrom{-2.0f, -1.0f}, upperTo{2.0f, -0.8f}, lowerFrom{-2.0f, 0.8f}, lowerTo{2.0f, 1.0f};
    ASSERT_TRUE(PickLayer(1));
    w.Tools().ColorPanel()->ChooseColor(red);
    PacedStroke(upperFrom, upperTo);
    ASSERT_TRUE(PickLayer(0));
    w.Tools().ColorPanel()->ChooseColor(blue);
    PacedStroke(lowerFrom, lowerTo);
    const auto brush = [&] {
        const TVector4f c = w.Session()->Head().BrushLoading->DepositColorRGBA();
        return Vector3fToColor(TVector3f(c.x, c.y, c.z));
    };
    const auto inksShow = [&](const std::string& when) {
        int upper = 0, lower = 0;
        EXPECT_TRUE(WaitUntil([&] {
            upper = PointsAlong(w, upperFrom, upperTo, TLean::Red);
            lower = PointsAlong(w, lowerFrom, lowerTo, TLean::Blue);
            return upper >= 10 && lower >= 10;
        }, 10000)) << upper << " red and " << lower << " blue of 12 points " << when;
    };
    inksShow("as painted");
    QToolButton* swap = w.Tools().LayersPanel()->findChild<QToolButton*>("Button_Layer_Swap");
    ASSERT_TRUE(swap);
    struct TStep {
        const char* What;
        std::function<void()> Do;
        TColor Brush;  // the active layer's ink colour afterwards
    };
    const TStep steps[] = {
        {"swapped 1-2: the red ink is the active layer's", [&] { QTest::mouseClick(swap, Qt::LeftButton); }, red},
        {"swap undone", [&] { PressKey(Qt::Key_Z, Qt::ControlModifier); }, blue},
        // [blue, red, blank] -> [blank, blue, red]: the blank layer comes to the active place.
        {"cycled", [&] { PressKey(Qt::Key_L); }, blue},
        {"cycled again: the red ink comes to the active place", [&] { PressKey(Qt::Key_L); }, red},
        // [red, blank, blue] -> [blank, blue, red]: the blank layer is back at the active place.
        {"cycle undone", [&] { PressKey(Qt::Key_Z, Qt::ControlModifier); }, red},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_TRUE(WaitUntil([&] { return brush() == step.Brush; }, 5000)) << std::hex << brush();
        inksShow(step.What);
        GrabToPng(*w.Canvas(), std::string("lite-plus-inks-") + std::to_string(&step - steps));
    }
    // Switched to the full mode and converted (the question's Yes), each layer's ink becomes paint
    // of its colour where the layer steps left it, and the brush keeps its colour.
    Reply = [](const TModalQuestion& q) { return q.Text.contains("Lite Mode") ? QString("Yes") : QString(); };
    modes->setCurrentIndex(int(TSystemMode::smFull));
    ASSERT_EQ(w.Session()->Engine().SystemMode(), TSystemMode::smFull);
    inksShow("after converting");
    GrabToPng(*w.Canvas(), "lite-plus-inks-converted");
    EXPECT_EQ(brush(), red);
}

// A lite painting switched to the full mode and converted (the question's Yes) keeps every layer's
// ink, each as paint of the colour it showed in (in the lite-plus mode the colour it was painted
// in, in the lite mode the brush's one colour): the layers below the top two too, and whichever
// layer is active, a blank one included.
TEST_F(WholeProgram, ALitePaintingConvertedToFullKeepsEveryLayersInk)
{
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    ASSERT_GE(w.Session()->Layers().Count(), 3);
    struct TInk {
        int Layer;
        TColor Colour;  // window colours: blue in the high byte
        TLean Lean;
        glm::vec2 From, To;
    };
    const TInk top{0, 0xFF0000, TLean::Blue, {-2.0f, -1.2f}, {2.0f, -1.0f}};
    const TInk middle{1, 0x0000FF, TLean::Red, {-2.0f, 0.0f}, {2.0f, 0.2f}};
    const TInk bottom{2, 0x00FF00, TLean::Green, {-2.0f, 1.2f}, {2.0f, 1.4f}};
    struct TRow {
        const char* Name;
        TSystemMode Mode;
        std::vector<TInk> Inks;  // painted in this order
        int Active;              // the layer picked before converting
    };
    const TRow rows[] = {
        {"lite-plus-three-inked", TSystemMode::smLitePlus, {bottom, middle, top}, 0},
        {"lite-plus-blank-active", TSystemMode::smLitePlus, {bottom, middle}, 0},
        {"lite-plus-middle-active", TSystemMode::smLitePlus, {bottom, top, middle}, 1},
        {"lite-three-inked", TSystemMode::smLite, {bottom, middle, top}, 0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        modes->setCurrentIndex(int(r.Mode));  // on a bare painting
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.Mode);
        for (const TInk& ink : r.Inks) {
            ASSERT_TRUE(PickLayer(ink.Layer));
            w.Tools().ColorPanel()->ChooseColor(ink.Colour);
            PacedStroke(ink.From, ink.To);
        }
        ASSERT_TRUE(PickLayer(r.Active));
        const auto inksShow = [&](const std::string& when) {
            for (const TInk& ink : r.Inks) {
                const TLean shown = r.Mode == TSystemMode::smLite ? r.Inks.back().Lean : ink.Lean;
                int n = 0;
                EXPECT_TRUE(WaitUntil([&] { return (n = PointsAlong(w, ink.From, ink.To, shown)) >= 10; }, 10000))
                    << "layer " << ink.Layer << ": " << n << " of 12 points in its colour " << when;
            }
        };
        inksShow("as painted");
        GrabToPng(*w.Canvas(), std::string(r.Name) + "-painted");
        Reply = [](const TModalQuestion& q) { return q.Text.contains("Lite Mode") ? QString("Yes") : QString(); };
        modes->setCurrentIndex(int(TSystemMode::smFull));
        ASSERT_EQ(w.Session()->Engine().SystemMode(), TSystemMode::smFull);
        inksShow("after converting");
        GrabToPng(*w.Canvas(), std::string(r.Name) + "-converted");
        Reply = [](const TModalQuestion& q) { return q.Buttons.contains("Discard") ? QString("Discard") : QString(); };
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        for (const TInk& ink : r.Inks)
            for (TLean lean : {TLean::Red, TLean::Green, TLean::Blue})
                ASSERT_TRUE(WaitUntil([&] { return PointsAlong(w, ink.From, ink.To, lean) == 0; }, 10000)) << "the new painting is not bare";
        Reply = nullptr;
        ASSERT_TRUE(PickLayer(0));
    }
}

// In either lite mode a stroke begun far from where the last one ended lays nothing where the
// brush rested: the step that moves the brush to the new start draws none of it where it stood.
// The new layer's ink (the dry mask's coverage) lies along its own stroke alone, and in the
// lite-plus mode, where each layer keeps its colour, the first stroke's end shows its red ink and
// paper only.
class LiteModeStrokes : public WholeProgram, public testing::WithParamInterface<TSystemMode> {};

TEST_P(LiteModeStrokes, AStrokeBegunElsewhereLaysNothingWhereTheBrushRested)
{
    const TSystemMode mode = GetParam();
    const std::string name = mode == TSystemMode::smLite ? "lite" : "lite-plus";
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    modes->setCurrentIndex(int(mode));
    ASSERT_EQ(w.Session()->Engine().SystemMode(), mode);
    const TColor red = 0x0000FF, blue = 0xFF0000;  // window colours: blue in the high byte
    const glm::vec2 firstFrom{-2.0f, -1.0f}, firstTo{2.0f, -0.8f}, secondFrom{-2.0f, 0.8f}, secondTo{0.0f, 1.0f};
    ASSERT_TRUE(PickLayer(1));
    w.Tools().ColorPanel()->ChooseColor(red);
    PacedStroke(firstFrom, firstTo);
    ASSERT_TRUE(PickLayer(0));
    w.Tools().ColorPanel()->ChooseColor(blue);
    GrabToPng(*w.Canvas(), "stray-dab-" + name + "-before");
    PacedStroke(secondFrom, secondTo);
    EXPECT_TRUE(WaitUntil([&] { return PointsAlong(w, secondFrom, secondTo, TLean::Blue) >= 10; }, 10000));
    GrabToPng(*w.Canvas(), "stray-dab-" + name + "-after");

    // The active layer's ink, texel by texel: row 0 at the paper's +z edge, as the simulation maps
    // the scene.
    w.Canvas()->makeCurrent();
    TMapDump dm;
    for (TMapDump& m : w.Session()->ReadMaps())
        if (m.Name == "DryMaskMap") dm = std::move(m);
    ASSERT_GT(dm.Width, 0);
    const glm::vec2 paper = w.Session()->Sim().PaperSize();
    const float reach = 0.5f;  // scene units: a few brush widths, well short of the other stroke
    int nearSecond = 0, nearRest = 0;
    for (int y = 0; y < dm.Height; ++y)
        for (int x = 0; x < dm.Width; ++x) {
            if (dm.Texels[(std::size_t(y) * std::size_t(dm.Width) + std::size_t(x)) * 4 + 1] <= 0.05f) continue;
            const glm::vec2 p{(float(x) + 0.5f) / float(dm.Width) * paper.x - paper.x / 2,
                              paper.y / 2 - (float(y) + 0.5f) / float(dm.Height) * paper.y};
            const glm::vec2 d = secondTo - secondFrom;
            const float t = std::clamp(glm::dot(p - secondFrom, d) / glm::dot(d, d), 0.0f, 1.0f);
            nearSecond += glm::distance(p, secondFrom + t * d) < reach;
            nearRest += glm::distance(p, firstTo) < reach;
        }
    EXPECT_GT(nearSecond, 100) << "texels of the second stroke's own ink";
    EXPECT_EQ(nearRest, 0) << "texels of ink on the new layer where the brush rested";

    if (mode == TSystemMode::smLitePlus) {
        // A dab of blue on the layer above would darken the red ink's end.
        const QImage canvas = w.Canvas()->grabFramebuffer();
        int inked = 0, other = 0;
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j) {
                const QColor c = canvas.pixelColor(w.GetCursorPosFromScenePos(firstTo + 0.03f * glm::vec2(float(i), float(j))).toPoint());
                const bool bare = std::min({c.red(), c.green(), c.blue()}) > 180;
                const bool ink = c.red() > 200 && c.green() < 80 && c.blue() < 80;
                inked += ink;
                other += !bare && !ink;
            }
        EXPECT_GT(inked, 20) << "the red stroke's end";
        EXPECT_EQ(other, 0) << "points neither red ink nor paper where the brush rested";
    }
}
INSTANTIATE_TEST_SUITE_P(Modes, LiteModeStrokes, testing::Values(TSystemMode::smLite, TSystemMode::smLitePlus),
                         [](const testing::TestParamInfo<TSystemMode>& info) {
                             return std::string(info.param == TSystemMode::smLite ? "Lite" : "LitePlus");
                         });

// A new painting's blank layers take no memory until they are used: the first frames and the
// layers panel's thumbnails draw them without making their copies. Picked and painted, a layer
// holds its stroke, which shows once another layer is active.
TEST_F(WholeProgram, ABlankLayersCopiesAreMadeOnlyOnceItIsUsed)
{
    StartProgram();
    TFormMain& w = Window();
    TLayerManager& layers = w.Session()->Layers();
    ASSERT_GE(layers.Count(), 3);
    ASSERT_GT(w.PaintedFrames(), 0);
    for (int i = 1; i < layers.Count(); ++i) EXPECT_TRUE(layers.Layer(i).CopiesPending()) << "layer " << i;
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    // The panel's thumbnails of the blank layers made nothing either.
    EXPECT_TRUE(layers.Layer(2).CopiesPending());
    ASSERT_TRUE(PickLayer(1));
    w.Tools().ColorPanel()->ChooseColor(0x0000FF);  // red
    const glm::vec2 from{-2.0f, -0.5f}, to{2.0f, 0.5f};
    MouseStroke(from, to);
    ASSERT_TRUE(PickLayer(0));
    EXPECT_FALSE(layers.Layer(1).CopiesPending());
    EXPECT_FALSE(layers.Layer(1).BlankPaint().has_value()) << "the stroke is in the layer's copies";
    int red = 0;
    EXPECT_TRUE(WaitUntil([&] { return (red = PointsAlong(w, from, to, TLean::Red)) >= 10; }, 10000)) << red << " of 12 points red";
    GrabToPng(w, "program-blank-layers-made-on-use");
}

// A painting opened while the program runs in a mode of the other kind (lite against full) brings
// its own mode back, and the painter is told: its ink shows as it was painted. Opening asks
// nothing about converting it.
TEST_F(WholeProgram, APaintingOpensInTheModeItWasSavedIn)
{
    StartProgram({"-c", "FF0000"});
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    TFormMain& w = Window();
    const glm::vec2 from{-2.0f, -0.5f}, to{2.0f, 0.5f};
    const auto paintedAlong = [&] { return PointsAlong(w, from, to, TLean::Red); };
    QTemporaryDir dir;
    QString file;
    AnswerFilesWith(file);
    struct TRow {
        TSystemMode Saved, OpenedIn;
        const char* Told;
    };
    // The full mode first: the mode the program starts in, never picked on the list.
    for (const TRow& r : {TRow{TSystemMode::smFull, TSystemMode::smLite, "This artwork was saved in Full mode."},
                          TRow{TSystemMode::smLite, TSystemMode::smFull, "This artwork was saved in Lite mode."},
                          TRow{TSystemMode::smLitePlus, TSystemMode::smFull, "This artwork was saved in Lite mode."}}) {
        SCOPED_TRACE(int(r.Saved));
        modes->setCurrentIndex(int(r.Saved));  // on a bare painting: nothing to convert
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.Saved);
        PacedStroke(from, to);
        int painted = 0;
        ASSERT_TRUE(WaitUntil([&] { return (painted = paintedAlong()) >= 10; }, 10000)) << painted << " of 12 points painted";
        file = dir.filePath(QStringLiteral("mode%1.qaw").arg(int(r.Saved)));
        ASSERT_TRUE(ChooseMenuItem("File", "Action_SaveAs"));
        ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress() && QFileInfo::exists(file); }, 60000));
        Commands().WaitForSave();
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
        modes->setCurrentIndex(int(r.OpenedIn));
        ASSERT_EQ(w.Session()->Engine().SystemMode(), r.OpenedIn);
        Asked.clear();
        ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
        ASSERT_TRUE(WaitUntil([&] { return w.Session()->ArtworkFile().FilenameWithFullPath == file.toStdString(); }, 60000))
            << "the painting was not opened";
        EXPECT_TRUE(WasAsked(r.Told));
        EXPECT_FALSE(WasAsked("Do you want to convert it into Full Mode?"));
        EXPECT_EQ(w.Session()->Engine().SystemMode(), r.Saved);
        EXPECT_EQ(modes->currentIndex(), int(r.Saved));
        EXPECT_TRUE(WaitUntil([&] { return (painted = paintedAlong()) >= 10; }, 10000)) << painted << " of 12 points painted after opening";
        ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
    }
    modes->setCurrentIndex(int(TSystemMode::smFull));
}

// A change of the brush's wetness by its keys shows on the colour panel's wetness slider.
TEST_F(WholeProgram, TheWetnessKeysMoveTheColourPanelsWetness)
{
    StartProgram();
    TPaintingSession& s = *Window().Session();
    TSettingsModel& m = s.Settings();
    const TMasterWetness& wetness = s.Head().BrushLoading->MasterWetness();
    ASSERT_TRUE(Window().Tools().ColorPanel());
    auto* label = Window().Tools().ColorPanel()->findChild<QLabel*>("Label_MasterWetness");
    ASSERT_TRUE(label);
    const int startLevel = wetness.EasyLevel;  // kept for the next run: put back at the end
    // The driest level first, whatever level the last run kept.
    for (int i = 0; i < 13; ++i) PressKey(Qt::Key_Q);
    ASSERT_TRUE(WaitUntil([&] { return wetness.Value <= 0.02f; }, 5000)) << wetness.Value;
    EXPECT_NEAR(m.Value(TSettingId::sFrameSlider_Master_Wetness), wetness.Value, 0.0051);
    struct TRow {
        Qt::Key Key;
        int Presses;
    };
    for (const TRow& r : {TRow{Qt::Key_W, 3}, TRow{Qt::Key_Q, 1}, TRow{Qt::Key_W, 8}}) {
        SCOPED_TRACE(r.Key == Qt::Key_W ? "more" : "less");
        const float before = wetness.Value;
        for (int i = 0; i < r.Presses; ++i) PressKey(r.Key);
        ASSERT_TRUE(WaitUntil([&] { return wetness.Value != before; }, 5000)) << "the key did not change the wetness";
        EXPECT_NEAR(m.Value(TSettingId::sFrameSlider_Master_Wetness), wetness.Value, 0.0051);
        EXPECT_EQ(label->text(), QString::number(int(std::lround(wetness.Value * 100))));
    }
    for (int i = 0; i < 12 && wetness.EasyLevel > startLevel; ++i) PressKey(Qt::Key_Q);
    for (int i = 0; i < 12 && wetness.EasyLevel < startLevel; ++i) PressKey(Qt::Key_W);
}

// "Show Wet Area" of the paper operations panel tints the wet paper on the canvas blue while it is
// down, and only then.
TEST_F(WholeProgram, ShowWetAreaTintsTheWetPaperOnTheCanvas)
{
    StartProgram();
    TFrPaperOp* panel = Window().Tools().PaperOpPanel();
    ASSERT_TRUE(panel);
    auto* show = panel->findChild<QToolButton*>("SpdBtn_WetArea_Show");
    ASSERT_TRUE(show);
    PressKey(Qt::Key_F4);
    ASSERT_TRUE(WaitUntil([&] { return show->isVisible(); }, 5000)) << "F4 did not show the paper operations";
    const auto bluish = [&] {
        const QImage canvas = Window().Canvas()->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < canvas.height(); y += 2)
            for (int x = 0; x < canvas.width(); x += 2) {
                const QColor c = canvas.pixelColor(x, y);
                n += c.blue() - c.red() > 40;
            }
        return n;
    };
    MouseStroke();
    const int before = bluish();
    struct TRow {
        bool Down;
        const char* Picture;
    };
    for (const TRow& r : {TRow{true, "program-wet-area-shown"}, TRow{false, "program-wet-area-hidden"}}) {
        SCOPED_TRACE(r.Picture);
        QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(4, show->height() / 2));
        ASSERT_EQ(show->isChecked(), r.Down);
        int now = 0;
        EXPECT_TRUE(WaitUntil([&] { now = bluish(); return r.Down ? now > before + 500 : now < before + 100; }, 10000))
            << "bluish samples " << now << " against " << before << " before";
        GrabToPng(*Window().Canvas(), r.Picture);
    }
}

// The settings window at the developer level (the program's debug mode, which shows the Debug
// page) until the returned guard ends, then at the painter's level again.
auto AtDeveloperLevel(TFormSettings& settings)
{
    settings.SetDevModeEnabled(true);
    settings.SetUserLevel(3);
    return TFinally{[&settings] {
        settings.SetUserLevel(0);
        settings.SetDevModeEnabled(false);
    }};
}

// The Debug page's paper visualisation list shows the map it names on the canvas instead of the
// painting, and "Normal" the painting again.
TEST_F(WholeProgram, TheDebugPaperVisualisationShowsItsMapOnTheCanvas)
{
    StartProgram();
    auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
    ASSERT_TRUE(settings);
    // At the developer level, which shows the Debug page.
    const auto normalLevel = AtDeveloperLevel(*settings);
    auto* list = settings->findChild<QComboBox*>("ComboBox_Debug_Paper_Vis");
    ASSERT_TRUE(list);
    TGLSceneViewer& canvas = *Window().Canvas();
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return !Window().Stroking(); }, 10000));
    const QImage normal = canvas.grabFramebuffer();
    list->setCurrentIndex(5);  // "DryMask", as the painter picks it
    ASSERT_EQ(Window().Session()->Engine().DebugVisMode(), 5);
    double apart = 0;
    EXPECT_TRUE(WaitUntil([&] { apart = MeanDifference(canvas.grabFramebuffer(), normal); return apart > 50; }, 10000))
        << "the canvas moved by " << apart;
    // The map, not a flat colour: the stroke shows in it.
    EXPECT_GT(DistinctColours(GrabImage(canvas, "program-debug-paper-vis")), 20);
    list->setCurrentIndex(0);
    EXPECT_TRUE(WaitUntil([&] { apart = MeanDifference(canvas.grabFramebuffer(), normal); return apart < 5; }, 10000))
        << "the canvas stays " << apart << " apart";
}

// The engine's thumbnail refresh reaches the navigator at once, unless it asks for the layers'
// alone (whose rows follow the painting by themselves).
TEST_F(WholeProgram, TheEnginesThumbnailRefreshReachesTheNavigator)
{
    StartProgram();
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_WholeView"));
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().Navigator()->Window() && Window().Tools().Navigator()->Window()->isVisible(); }, 5000));
    TFormThumbnail& navigator = *Window().Tools().Navigator()->Window();
    ASSERT_TRUE(WaitUntil([&] { return navigator.RefreshCount() > 0; }, 5000));
    TEngineHost& host = Window().Session()->Engine().Host();
    const int count = navigator.RefreshCount();
    host.RefreshThumbnails(true, true);
    EXPECT_EQ(navigator.RefreshCount(), count) << "the layers' thumbnails alone";
    host.RefreshThumbnails(false, true);
    EXPECT_EQ(navigator.RefreshCount(), count + 1);
}

TEST_F(WholeProgram, ARecordingOnTheCommandLineOpensTheRecorder)
{
    const std::string demo = std::string(QUILLORA_TEST_SOURCE_DIR) + "/../data/demo/demo.qst";
    ASSERT_TRUE(fs::exists(demo));
    StartProgram({demo});
    ASSERT_TRUE(WaitUntil([] { return RecorderForm() && RecorderForm()->isVisible(); }, 10000));
    EXPECT_GT(Window().Recorder().GetFrameCount(), 0);
    EXPECT_TRUE(RecorderForm()->windowTitle().contains("demo")) << RecorderForm()->windowTitle().toStdString();
}

// "-c" and a colour from a later start of the program reach the running one: its brush takes
// the colour; a colour that is no colour is refused with a message and the brush keeps its own.
TEST_F(WholeProgram, ALaterStartsColourReachesTheRunningProgram)
{
    StartProgram({}, true);
    auto secondStart = [&](const QStringList& args) {
        QProcess second;
        second.start(QStringLiteral(QUILLORA_BINARY), args);
        const bool ended = WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 120000);
        if (!ended) {
            second.kill();
            second.waitForFinished(5000);
        }
        EXPECT_TRUE(ended) << "the later start did not hand over and end";
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    };
    auto colour = [&] { return Window().Session()->Head().BrushLoading->DepositColorRGBA(); };
    secondStart({"-c", "FF0000"});
    ASSERT_TRUE(WaitUntil([&] { return colour().x > 0.9f && colour().y < 0.1f && colour().z < 0.1f; }, 10000))
        << colour().x << " " << colour().y << " " << colour().z;

    secondStart({"-c", "red"});
    EXPECT_TRUE(WaitUntil([&] { return WasAsked("is not a colour"); }, 10000));
    EXPECT_GT(colour().x, 0.9f);
}

// Help > System Info shows the report of this machine; closing it goes back to painting.
TEST_F(WholeProgram, SystemInfoShowsTheReport)
{
    StartProgram();
    QString report;
    Reply = [&](const TModalQuestion&) {
        if (auto* dialog = QApplication::activeModalWidget()) {
            if (auto* view = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo_UserView"))) report = view->toPlainText();
            GrabToPng(*dialog, "program-system-info");
        }
        return QStringLiteral("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    EXPECT_TRUE(WasAsked("System Info"));
    EXPECT_FALSE(report.isEmpty());
    EXPECT_FALSE(Window().PauseForDialogInteraction());
}

// Recorded from the recorder window: two strokes, the second undone with Ctrl+Z. The recording,
// saved and played into a new painting, paints the first stroke and not the undone one.
TEST_F(WholeProgram, AnUndoneStrokeStaysUndoneWhenTheRecordingPlays)
{
    StartProgram();
    const TBitmap32 blank = Picture();
    ASSERT_NO_FATAL_FAILURE(RecordFromTheMenu());
    MouseStroke({-2.2f, -0.3f}, {-1.0f, 0.3f});
    MouseStroke({1.0f, -0.3f}, {2.2f, 0.3f});
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    const TBitmap32 bothStrokes = Picture();
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return std::any_of(Commands().LogLines().begin(), Commands().LogLines().end(),
                                                   [](const std::string& l) { return l.starts_with("Undo "); }); },
                          10000)) << "Ctrl+Z undid nothing";
    const TBitmap32 firstStroke = Picture();
    const std::vector<bool> undone = Differs(bothStrokes, firstStroke), kept = Differs(firstStroke, blank);
    ASSERT_GT(Count(undone), 50) << "the second stroke painted nothing";
    ASSERT_GT(Count(kept), 50) << "the first stroke painted nothing";

    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(StopRecordingInto(dir.path() + "/TwoStrokes.qst"));
    ASSERT_NO_FATAL_FAILURE(PlayIntoANewPainting(blank));
    const TBitmap32 played = Picture();
    EXPECT_GT(ShareDiffering(kept, played, blank), 0.5) << "the first stroke was not played";
    EXPECT_LT(ShareDiffering(undone, played, blank), 0.1) << "the undone stroke came back";
}

// "Dry" (D) dries the paper gradually; pressed again while its double-press window is open, it
// dries all the paper at once.
TEST_F(WholeProgram, DryPressedTwiceDriesThePaperCompletely)
{
    StartProgram();
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    const TPaperDryer& dryer = Window().Session()->Dryer();
    PressKey(Qt::Key_D);
    EXPECT_EQ(dryer.DryingState(), TDryingState::dsDryGradually);
    PressKey(Qt::Key_D);
    EXPECT_EQ(dryer.DryingState(), TDryingState::dsDryCompletely) << "the second press dried gradually again";
    EXPECT_TRUE(DriedUp());
}

// The centre of the pixels clearly darker than the paper, in paint-map pixels.
glm::dvec2 DarkCentre(const TBitmap32& b)
{
    glm::dvec2 sum{0.0};
    double n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor32 c = b.Pixel(x, y);
            if (int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF) < 3 * 200) sum += glm::dvec2(x, y), n += 1;
        }
    return n > 0 ? sum / n : glm::dvec2(-1.0);
}

// A left drag with Shift held (no drawing aid on) moves the layer's content by the drag, as one
// undo step, and the layers list's picture of the layer follows; while the recorder records, the
// drag is recorded and plays back where it was made.
TEST_F(WholeProgram, AShiftDragMovesTheLayersContentAndTheRecordingPlaysItBack)
{
    StartProgram();
    const TBitmap32 blank = Picture();
    ASSERT_NO_FATAL_FAILURE(RecordFromTheMenu());
    MouseStroke({-2.2f, -0.3f}, {-1.0f, 0.3f});
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";  // the picture holds still
    ASSERT_TRUE(RunFrames(1));
    const TBitmap32 stroke = Picture();
    const glm::dvec2 before = DarkCentre(stroke);
    ASSERT_GT(before.x, 0) << "the stroke painted nothing";
    const int layer = Window().Session()->Layers().ActiveLayerIndex();
    auto thumbnail = [&] {  // the list's rows are the layers in their order
        QStandardItem* item = Window().Tools().LayersPanel()->LayerList()->Model().item(layer, TThumbLayers::ColThumb);
        return item ? item->data(Qt::DecorationRole).value<QPixmap>().toImage() : QImage();
    };
    Window().Tools().LayersPanel()->RefreshThumbnails();
    const QImage thumbBefore = thumbnail();

    // Shift held on the display's keyboard, as the window reads the modifiers every frame.
    TGLSceneViewer* canvas = Window().Canvas();
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);
    struct TShiftUp {
        ~TShiftUp() { QProcess::execute("xdotool", {"keyup", "shift"}); }
    } shiftUp;
    ASSERT_TRUE(WaitUntil([&] { return Window().CursorManager().MoveKeyPressed; }, 5000)) << "Shift did not reach the window";
    const QPoint from(canvas->width() / 2, canvas->height() / 2), drag(120, 40);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    for (int i = 1; i <= 10; ++i) {
        const QPointF p = QPointF(from) + QPointF(drag) * (i / 10.0);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::qWait(20);  // the hand's pace
        EXPECT_FALSE(Window().Stroking()) << "the drag painted";
    }
    EXPECT_TRUE(Window().Pointer().LayerPanActive());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, from + drag);
    QProcess::execute("xdotool", {"keyup", "shift"});
    EXPECT_FALSE(Window().Pointer().LayerPanActive());
    ASSERT_FALSE(thumbBefore.isNull()) << "the layer has no picture in the layers list";
    EXPECT_NE(thumbnail(), thumbBefore) << "the layers list still shows the content where it was";
    const TBitmap32 moved = Picture();
    GrabToPng(Window(), "program-layer-drag");
    // The drag in paint-map pixels: device pixels over the pixel scale (the view is not turned).
    const double perPixel = canvas->devicePixelRatioF() / Window().GetPixelScaling();
    const glm::dvec2 shift = DarkCentre(moved) - before;
    EXPECT_NEAR(shift.x, drag.x() * perPixel, 2.0) << "moved by " << shift.x << ", " << shift.y;
    EXPECT_NEAR(shift.y, drag.y() * perPixel, 2.0) << "moved by " << shift.x << ", " << shift.y;

    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(StopRecordingInto(dir.path() + "/Moved.qst"));

    // One undo step takes the whole drag back.
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Count(Differs(Picture(), stroke)) < 20; }, 10000)) << "Ctrl+Z did not take the drag back";

    ASSERT_NO_FATAL_FAILURE(PlayIntoANewPainting(blank));
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";
    // The played stroke lies within a few pixels of the painted one (the recording keeps the
    // brush's poses, its shape at the stroke's start and the hand's pace, not the pointer's
    // samples: 2 to 3 pixels seen); a drag left out would put it 72 and 24 pixels away, one added
    // up along its moves hundreds.
    const glm::dvec2 played = DarkCentre(Picture());
    EXPECT_NEAR(played.x, before.x + shift.x, 14.0) << "played back at " << played.x << ", " << played.y;
    EXPECT_NEAR(played.y, before.y + shift.y, 14.0) << "played back at " << played.x << ", " << played.y;
}

// The tool window a panel lies in.
TFormDockable* ToolWindowOf(QWidget* panel)
{
    for (QWidget* w = panel; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TFormDockable*>(w)) return form;
    return nullptr;
}

// The colour and brush windows floating over the main window fade while the pointer moves over
// the canvas.
TEST_F(WholeProgram, FloatingToolWindowsFadeWhileThePointerMovesOverTheCanvas)
{
    StartProgram();
    TGLSceneViewer* canvas = Window().Canvas();
    const struct {
        const char* Name;
        QWidget* Panel;
    } windows[] = {{"colour", Window().Tools().ColorPanel()}, {"brush", Window().Tools().BrushPanel()}};
    // The pointer over the canvas's top left corner; the windows float over its bottom right.
    const QPoint at(30, 30);
    QCursor::setPos(canvas->mapToGlobal(at));
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == canvas->mapToGlobal(at); }, 5000));
    const QPoint corner = canvas->mapToGlobal(QPoint(canvas->width() / 2, canvas->height() / 2));
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        TFormDockable* form = ToolWindowOf(w.Panel);
        ASSERT_NE(form, nullptr);
        form->setFloating(true);
        form->show();
        form->setGeometry(QRect(corner, QSize(200, 200)));
        ASSERT_TRUE(WaitUntil([&] { return form->isVisible() && form->isFloating(); }, 5000));
        form->SetSemiHidden(false);
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    for (const auto& w : windows) EXPECT_TRUE(ToolWindowOf(w.Panel)->SemiHidden()) << "the " << w.Name << " window did not fade";
}

// A rolled-up floating tool window the pointer comes onto while a stroke runs stays rolled up: its
// hover delay does not start. Once the stroke is over the same visit unrolls it after the delay.
TEST_F(WholeProgram, ARolledUpToolWindowWaitsForTheStrokeToEnd)
{
    StartProgram();
    TGLSceneViewer* canvas = Window().Canvas();
    auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
    const struct {
        const char* Name;
        TFormDockable* Form;
    } windows[] = {{"colour", ToolWindowOf(Window().Tools().ColorPanel())}, {"brush", ToolWindowOf(Window().Tools().BrushPanel())},
                   {"settings", settings}};
    const QPoint corner = canvas->mapToGlobal(QPoint(canvas->width() / 2, canvas->height() / 2));
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        ASSERT_NE(w.Form, nullptr);
        w.Form->setFloating(true);
        w.Form->show();
        w.Form->setGeometry(QRect(corner, QSize(260, 300)));
        ASSERT_TRUE(WaitUntil([&] { return w.Form->isVisible() && w.Form->isFloating(); }, 5000));
        w.Form->SetRolledUp(true);
        ASSERT_TRUE(w.Form->RolledUp());
        w.Form->lower();
    }
    // The pointer enters each window (the event straight to it: the X server may merge a
    // synthetic visit away) while the mouse paints on the canvas.
    auto enter = [](TFormDockable& form) {
        const QPointF inside(40, 10);
        QEnterEvent e(inside, inside, form.mapToGlobal(inside));
        QApplication::sendEvent(&form, &e);
    };
    auto hoverDelay = [](TFormDockable& form) { return form.findChild<QTimer*>(QStringLiteral("TimerHover")); };
    const QPointF a = Window().GetCursorPosFromScenePos({-2.0f, -0.5f});
    QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Window().Stroking(); }, 10000)) << "no stroke";
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        ASSERT_NE(hoverDelay(*w.Form), nullptr);
        enter(*w.Form);
        EXPECT_FALSE(hoverDelay(*w.Form)->isActive()) << "the hover delay started during the stroke";
        EXPECT_TRUE(w.Form->RolledUp());
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, a.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return !Window().Stroking(); }, 10000));
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        enter(*w.Form);
        EXPECT_TRUE(WaitUntil([&] { return !w.Form->RolledUp(); }, 10000)) << "the window did not unroll after the stroke";
        w.Form->setFloating(false);
    }
    settings->hide();
}

// A fast stroke on frames so slow that each hands the brush a dozen moves at once is recorded
// step by step as the brush walked it: the recording's pressed poses follow the way without a
// jump, share the hand's time among them and end where the hand let go; played into a new
// painting they paint the same whole way.
TEST_F(WholeProgram, ABunchedStrokeIsRecordedStepByStepAndPlaysTheSameWay)
{
    StartProgram();
    const TBitmap32 blank = Picture();
    ASSERT_NO_FATAL_FAILURE(RecordFromTheMenu());
    const float x0 = -2.5f, x1 = 2.5f;
    constexpr int Moves = 60;
    ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), {x0, 0.0f}, {x1, 0.0f}, Moves, 12));
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";  // the picture holds still
    const TBitmap32 live = Picture();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Bunched.qst";
    ASSERT_NO_FATAL_FAILURE(StopRecordingInto(file));

    std::vector<TBrushPost> down;
    for (const TStrokeFrame& f : ReadStrokeFile(file.toStdString()))
        if (f.IsDown()) down.push_back(f.BrushPost);
    ASSERT_GT(down.size(), 20u) << "the walked steps were not recorded";
    // The press starts the stroke's time: its own step reads none of the pointer's time before
    // it (here a clock of the window's own until the press); the later steps share the hand's
    // time from the press to the last move among them (the stroke gives a nominal step to the
    // press's frame and one to each move).
    EXPECT_EQ(down.front().StepSpan, 0.0f) << "the press's step read time from before the press";
    float span = 0, jump = 0;
    for (std::size_t i = 1; i < down.size(); ++i) {
        span += down[i].StepSpan;
        jump = std::max(jump, std::hypot(down[i].Pos[0] - down[i - 1].Pos[0], down[i].Pos[2] - down[i - 1].Pos[2]));
    }
    EXPECT_NEAR(span, float(Moves + 1), 0.5f);
    // A bunch is a fifth of the way (1 scene unit): walked a brush's width a step, or an eighth
    // of it at a time where that is more.
    const float radius = Window().Session()->Head().AbsoluteRadiusInGLSpace();
    EXPECT_LT(jump, std::max(radius, (x1 - x0) / 5 / 8) * 1.01f + 1e-3f) << "a recorded step jumped; brush radius " << radius;
    EXPECT_NEAR(down.front().Pos[0], x0, 0.05f);
    EXPECT_NEAR(down.back().Pos[0], x1, 0.05f) << "the recorded stroke ends short";

    ASSERT_NO_FATAL_FAILURE(PlayIntoANewPainting(blank));
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";
    const TBitmap32 played = Picture();
    GrabToPng(Window(), "program-bunched-stroke-played");
    // Both paint the whole way, and reach the same ends (read over the way and a tenth beyond
    // either end: a stroke ending a bunch short would stop a fifth of its length early).
    const glm::vec2 paper = Window().Session()->Sim().PaperSize();
    for (const TBitmap32* picture : {&live, &played}) {
        const TBareColumns c = BareColumnsAlong(*picture, paper, x0, x1, 0.0f, 0.5f, 0.1f);
        EXPECT_EQ(c.Bare, 0) << (picture == &live ? "live: " : "played: ") << c.Bare << " of " << c.Columns
                             << " columns bare, the first at " << c.FirstX;
    }
    // Played, the stroke starts as the press started it: put over the first point without
    // deforming, whatever the brush did before (a recording's hover, the last stroke's end).
    const TBareColumns a = BareColumnsAlong(live, paper, x0, x1, 0.0f, 0.5f, -0.1f);
    const TBareColumns b = BareColumnsAlong(played, paper, x0, x1, 0.0f, 0.5f, -0.1f);
    EXPECT_NEAR(a.FirstPainted, b.FirstPainted, 2) << "painted from " << a.FirstPainted << ", played from " << b.FirstPainted;
    EXPECT_NEAR(a.LastPainted, b.LastPainted, 2) << "painted to " << a.LastPainted << ", played to " << b.LastPainted;
}

// A stroke shows whole on the canvas as soon as it ends, as a full redraw of the canvas (what a
// new checker setting asks for) shows it: the refresh after the steps also draws what they
// changed of the active layer's settled paint, which the layer below the active one shows. A dry
// brush's streaks go straight to settled paint, a damp brush's soon; paced one move a frame and
// flicked a dozen moves a frame, in the full mode and the lite ones.
TEST_F(WholeProgram, AStrokeShowsWholeOnTheCanvasAsSoonAsItEnds)
{
    StartProgram();
    QComboBox* modes = SystemModeList();
    ASSERT_TRUE(modes);
    ASSERT_GT(Window().Session()->Layers().Count(), Window().Session()->Layers().ActiveLayerIndex() + 1)
        << "no layer below the active one";
    // The painting is compared, so the brush over it is left out.
    TSettingsModel& settings = Window().Session()->Settings();
    settings.SetChecked(TSettingId::sCheckBox_TuftMesh_Visible, false);
    settings.SetChecked(TSettingId::sCheckBox_Display_Handle, false);
    TGLSceneViewer* canvas = Window().Canvas();
    struct TRow {
        const char* Name;
        TSystemMode Mode;
        int PerFrame;
        int Wetter;  // wetness key presses from the driest level
    };
    const TMasterWetness& wetness = Window().Session()->Head().BrushLoading->MasterWetness();
    const int startLevel = wetness.EasyLevel;  // kept for the next run: put back at the end
    const TRow rows[] = {{"full-dry-paced", TSystemMode::smFull, 1, 1},      {"full-dry-flicked", TSystemMode::smFull, 12, 1},
                         {"full-damp-flicked", TSystemMode::smFull, 12, 6},   {"full-wet-paced", TSystemMode::smFull, 1, 12},
                         {"full-wet-flicked", TSystemMode::smFull, 12, 12},   {"lite-flicked", TSystemMode::smLite, 12, 12},
                         {"lite-plus-flicked", TSystemMode::smLitePlus, 12, 12}};
    const int n = int(std::size(rows));
    for (int i = 0; i < n; ++i) {
        const TRow& r = rows[i];
        SCOPED_TRACE(r.Name);
        modes->setCurrentIndex(int(r.Mode));  // as the painter picks it
        ASSERT_EQ(Window().Session()->Engine().SystemMode(), r.Mode);
        for (int k = 0; k < 13; ++k) PressKey(Qt::Key_Q);  // the driest level first
        ASSERT_TRUE(WaitUntil([&] { return wetness.Value <= 0.02f; }, 5000)) << wetness.Value;
        for (int k = 0; k < r.Wetter; ++k) PressKey(Qt::Key_W);
        ASSERT_TRUE(WaitUntil([&] { return wetness.Value > 0.02f; }, 5000)) << wetness.Value;
        const float z = -2.1f + 4.2f * float(i) / float(n - 1);
        const glm::vec2 from{-2.5f, z}, to{2.5f, z};
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), from, to, 60, r.PerFrame));
        // The frames held: the paint stays as the stroke left it while the canvas is drawn twice.
        Window().PushPauseGPU();
        const QImage shown = canvas->grabFramebuffer();
        Window().UpdateAllCache();
        const QImage whole = canvas->grabFramebuffer();
        Window().PopPauseGPU();
        shown.save(QString::fromStdString(ScreenshotPath(std::string("program-stroke-shown-") + r.Name) + ".png"));
        whole.save(QString::fromStdString(ScreenshotPath(std::string("program-stroke-whole-") + r.Name) + ".png"));
        ASSERT_EQ(shown.size(), whole.size());
        // The band along the stroke: a quarter of a scene unit beyond either end and to either side.
        const QPointF a = Window().GetCursorPosFromScenePos({from.x - 0.25f, z - 0.25f});
        const QPointF b = Window().GetCursorPosFromScenePos({to.x + 0.25f, z + 0.25f});
        const double dpr = canvas->devicePixelRatioF();
        const QRect band = QRect(QPoint(int(std::min(a.x(), b.x()) * dpr), int(std::min(a.y(), b.y()) * dpr)),
                                 QPoint(int(std::max(a.x(), b.x()) * dpr), int(std::max(a.y(), b.y()) * dpr)))
                               .intersected(whole.rect());
        ASSERT_FALSE(band.isEmpty());
        const auto apart = [](QRgb p, QRgb q) {
            return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        };
        int differ = 0, firstX = -1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (apart(whole.pixel(x, y), shown.pixel(x, y)) > 8) {
                    ++differ;
                    if (firstX < 0 || x < firstX) firstX = x;
                }
        EXPECT_EQ(differ, 0) << differ << " pixels of the stroke's band (" << band.width() << " x " << band.height()
                             << ") differ from the full redraw, the leftmost at x " << firstX << " of " << band.left()
                             << ".." << band.right();
    }
    modes->setCurrentIndex(int(TSystemMode::smFull));
    for (int i = 0; i < 12 && wetness.EasyLevel > startLevel; ++i) PressKey(Qt::Key_Q);
    for (int i = 0; i < 12 && wetness.EasyLevel < startLevel; ++i) PressKey(Qt::Key_W);
}

// Each recorded stroke starts with the shape the brush started it with (the spine of its first
// tuft, a "b" frame before the stroke's first pressed pose), so the recording plays its strokes
// the same way whatever shape earlier strokes left the brush in.
TEST_F(WholeProgram, ARecordingKeepsTheBrushsShapeAndPlaysTheSameWayEachTime)
{
    StartProgram();
    const TBitmap32 blank = Picture();
    // A stroke before the recording leaves the brush bent.
    ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), {2.0f, 1.0f}, {-1.0f, -1.0f}, 24, 1));
    ASSERT_NO_FATAL_FAILURE(RecordFromTheMenu());
    ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), {-2.0f, -0.3f}, {1.0f, 0.3f}, 24, 1));
    const TSpineConfig atStart = Window().Session()->Head().SpineConfig();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Shaped.qst";
    ASSERT_NO_FATAL_FAILURE(StopRecordingInto(file));

    const TStrokeFrameList frames = ReadStrokeFile(file.toStdString());
    int firstDown = -1, shapeAt = -1;
    for (int i = frames.Count() - 1; i >= 0; --i) {
        if (frames[i].IsDown()) firstDown = i;
        if (frames[i].Command == 'b') shapeAt = i;
    }
    ASSERT_GE(firstDown, 0) << "no pressed pose recorded";
    ASSERT_GE(shapeAt, 0) << "the stroke's start holds no brush shape";
    EXPECT_LT(shapeAt, firstDown) << "the shape comes after the stroke began";
    const TStrokeFrame shape = frames[shapeAt];
    float bend = 0;
    for (const TNodeOptVariables& n : shape.SpineConfig.Data) bend += std::abs(n.BendAngle) + std::abs(n.TurnAngle);
    EXPECT_GT(bend, 0.0f) << "the recorded shape is the straight brush's, not the bent one's";
    EXPECT_NE(shape.SpineConfig, atStart) << "the shape was taken at the stroke's end, not its start";

    // Played into a new painting twice, with other strokes bending the brush between the plays.
    std::vector<TBitmap32> played;
    for (glm::vec2 bendTo : {glm::vec2{2.5f, -1.2f}, glm::vec2{-2.5f, 1.2f}}) {
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), {0.0f, 0.0f}, bendTo, 24, 1));
        ASSERT_NO_FATAL_FAILURE(PlayIntoANewPainting(blank));
        PressKey(Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(DriedUp()) << "Ctrl+D did not dry the paper";
        played.push_back(Picture());
    }
    GrabToPng(Window(), "program-shaped-stroke-played");
    const int painted = Count(Differs(played[0], blank));
    ASSERT_GT(painted, 500) << "the recording painted nothing";
    const int apart = Count(Differs(played[0], played[1]));
    // What the recorded shape leaves out (the other tufts) moves some edge pixels: about one in
    // twenty; a brush of another shape lays its dabs elsewhere, a quarter or more.
    EXPECT_LT(apart, painted / 10) << apart << " of " << painted << " painted pixels differ between the two plays";
}

// With the brush at its starting stiffness ("Medium") each stroke's end springs the brush back
// straight, and the recording keeps that as an 'S' right after the stroke's lifted pose. Played
// in the window, the brush straightens at those frames and nowhere else (a played stroke's end
// leaves it to the recording).
TEST_F(WholeProgram, AStrokeEndsStraighteningIsRecordedAndPlaysWhereItWasMade)
{
    StartProgram();
    const TBitmap32 blank = Picture();
    ASSERT_NO_FATAL_FAILURE(RecordFromTheMenu());
    for (float z : {-1.0f, 1.0f})
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(Window(), {-2.0f, z}, {2.0f, z + 0.4f}, 24, 1));
    EXPECT_TRUE(Window().Session()->Head().Straightened());
    QTemporaryDir dir;
    const QString file = dir.path() + "/Straightened.qst";
    ASSERT_NO_FATAL_FAILURE(StopRecordingInto(file));

    const TStrokeFrameList frames = ReadStrokeFile(file.toStdString());
    std::vector<int> recorded;
    for (int i = 0; i < frames.Count(); ++i)
        if (frames[i].Command == 'S') {
            recorded.push_back(i);
            ASSERT_GE(i, 2);
            EXPECT_TRUE(frames[i - 1].IsPose() && !frames[i - 1].IsDown() && frames[i - 2].IsDown())
                << "the straightening at frame " << i << " does not follow a stroke's lift";
        }
    EXPECT_EQ(recorded.size(), 2u) << "one straightening a stroke";

    // Played into a new painting: the frames after whose step the brush had turned straight.
    TPaintingSession& s = *Window().Session();
    TStrokeRecorder& recorder = Window().Recorder();
    int frame = -1;
    const auto readFrame = recorder.OnAfterReadStrokeFrame;
    recorder.OnAfterReadStrokeFrame = [&](int i) {
        frame = i;
        if (readFrame) readFrame(i);
    };
    std::vector<int> played;
    bool straight = s.Head().Straightened();
    s.OnStepPhase = [&](TPaintingSession::TStepPhase phase) {
        if (phase != TPaintingSession::TStepPhase::spSimDone || !Window().RecordingOwnsBrush()) return;
        if (s.Head().Straightened() && !straight) played.push_back(frame);
        straight = s.Head().Straightened();
    };
    ASSERT_NO_FATAL_FAILURE(PlayIntoANewPainting(blank));
    s.OnStepPhase = nullptr;
    recorder.OnAfterReadStrokeFrame = readFrame;
    EXPECT_EQ(played, recorded);
}

// "-bench" on the command line runs the simulation benchmark once the program has started and
// shows its score; the frames run again afterwards.
TEST_F(WholeProgram, TheBenchSwitchRunsTheBenchmark)
{
    StartProgram({"-bench"});
    TFormBenchmarkInfo* bench = Program->BenchmarkWindow();
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->isVisible());
    EXPECT_GT(bench->LastBenchmarkScore(), 0);
    EXPECT_EQ(bench->ScoreText(), QString("Score: %1").arg(bench->LastBenchmarkScore()));
    GrabToPng(*bench, "program-benchmark");
    EXPECT_FALSE(Window().SystemPaused());
    EXPECT_TRUE(Window().Pointer().BrushDrivingEnabled);
}

// The auto-saver's timer runs from the start, every 15 minutes; its step (also the "\" key)
// keeps a changed painting in the auto-save folder.
// The colour panel's switches do what they say in the running program: the eye-dropper samples
// only while its switch is on, "Consume" reaches the brush's very-easy wetness, and the RGBA
// switch shows the artwork's alpha mode and puts an artwork without alpha into RGBA mode (an
// older artwork only after the painter agrees to convert it).
TEST_F(WholeProgram, TheColourPanelsSwitchesReachThePainting)
{
    StartProgram();
    TFormMain& w = Window();
    TFrColors* panel = w.Tools().ColorPanel();
    ASSERT_TRUE(panel);
    TPaintingSession& s = *w.Session();
    TSettingsModel& m = s.Settings();
    using enum TSettingId;

    // Eye-dropper: its page picked, then its switch turned off and on again.
    QTabWidget* sources = panel->PageControl_Color_Source();
    QTest::mouseClick(sources->tabBar(), Qt::LeftButton, {}, sources->tabBar()->tabRect(1).center());
    ASSERT_EQ(panel->ColorSourceUI(), TColorSourceUI::csEyeDropper);
    EXPECT_TRUE(s.Support().EyeDropper.Enabled());
    auto* dropperSwitch = panel->findChild<QCheckBox*>("EyeDropperToggleSwitch");
    ASSERT_TRUE(dropperSwitch && dropperSwitch->isChecked());
    dropperSwitch->click();
    EXPECT_FALSE(s.Support().EyeDropper.Enabled()) << "the switch is off";
    EXPECT_FALSE(panel->EyeDropperAllowed());
    dropperSwitch->click();
    EXPECT_TRUE(s.Support().EyeDropper.Enabled());
    QTest::mouseClick(sources->tabBar(), Qt::LeftButton, {}, sources->tabBar()->tabRect(0).center());
    EXPECT_FALSE(s.Support().EyeDropper.Enabled());

    // Ink consumption of the very-easy wetness (its switch shows with the brush-pen panel).
    EXPECT_FALSE(s.Head().VeryEasyWetness.UseConsumption);
    m.SetChecked(sCheckBox_Consumption, true);
    EXPECT_TRUE(s.Head().VeryEasyWetness.UseConsumption);
    m.SetChecked(sCheckBox_Consumption, false);

    // RGBA: a new artwork paints with alpha; the switch is on and cannot be turned off.
    auto* rgba = panel->findChild<QCheckBox*>("Switch_RGBAMode");
    ASSERT_TRUE(rgba);
    TAlphaModeMan& alpha = s.Support().AlphaModeMan();
    EXPECT_NE(alpha.Mode(), TArtworkAlphaMode::laAlphaFromRGB);
    EXPECT_TRUE(rgba->isChecked());
    EXPECT_FALSE(rgba->isEnabled());
    // An artwork without alpha (as an older document opens): the switch follows and may be
    // turned on; the master alpha rests at 1.
    Window().Canvas()->makeCurrent();
    alpha.SetMode(TArtworkAlphaMode::laAlphaFromRGB);
    EXPECT_FALSE(rgba->isChecked());
    EXPECT_TRUE(rgba->isEnabled());
    EXPECT_EQ(m.Value(sFrameSlider_MasterAlpha), 1.0);
    rgba->click();  // a blank new artwork: at once
    EXPECT_EQ(alpha.Mode(), TArtworkAlphaMode::laPreMultipliedRGBA);
    EXPECT_FALSE(rgba->isEnabled());

    // With paint, in an older format: the painter is asked; Cancel keeps the artwork as it is.
    MouseStroke();
    Window().Canvas()->makeCurrent();
    alpha.SetMode(TArtworkAlphaMode::laAlphaFromRGB);
    s.ArtworkFile().SetFileVersion(19);
    Reply = [](const TModalQuestion& q) { return q.Text.contains("upgrade your artwork format") ? QString("Cancel") : QString(); };
    rgba->click();
    EXPECT_TRUE(WasAsked("upgrade your artwork format"));
    EXPECT_EQ(alpha.Mode(), TArtworkAlphaMode::laAlphaFromRGB);
    EXPECT_FALSE(rgba->isChecked()) << "the switch shows the mode that stayed";
    EXPECT_EQ(s.ArtworkFile().FileVersion, 19);
    // OK converts it: the newest format, RGBA mode, one undo step.
    Reply = [](const TModalQuestion& q) { return q.Text.contains("upgrade your artwork format") ? QString("OK") : QString(); };
    rgba->click();
    EXPECT_EQ(alpha.Mode(), TArtworkAlphaMode::laPreMultipliedRGBA);
    EXPECT_TRUE(rgba->isChecked());
    EXPECT_EQ(s.ArtworkFile().FileVersion, TCurrentArtworkFile::NewestVersion);
    Reply = nullptr;
}

TEST_F(WholeProgram, TheAutoSaverRunsFromTheStart)
{
    StartProgram();
    EXPECT_TRUE(Commands().AutoSaver().Enabled());
    EXPECT_EQ(Commands().AutoSaver().IntervalinMin(), 15);
    EXPECT_EQ(Commands().AutoSaveKeepPeriodInDays, 365) << "the system settings' factory choice";
    MouseStroke();
    PressKey(Qt::Key_Backslash);
    const fs::path folder = GetUserDataFolder() + "AutoSave";
    EXPECT_TRUE(WaitUntil([&] {
        Commands().WaitForSave();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".qaw") return true;
        return false;
    }, 30000)) << "nothing in " << folder;
}

// Started with "-testsave", the program saves its painting without a question, 20 seconds after
// it was made, under the time of day without colons ("hhnnss.qaw") in the folder it was started
// in, and then quits by itself.
TEST_F(WholeProgram, TheTestSaveSwitchSavesUnderTheTimeAndQuits)
{
    QTemporaryDir started;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    const TFinally back{[&] { QDir::setCurrent(before); }};
    StartProgram({"-testsave"});
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 120000)) << "the program did not quit";
    EXPECT_EQ(Program->ExitStatus(), 0);
    const QStringList saved = QDir(started.path()).entryList({"*.qaw"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}\\.qaw$").match(saved[0]).hasMatch()) << saved[0].toStdString();
    EXPECT_GT(QFileInfo(started.filePath(saved[0])).size(), 0);
    EXPECT_EQ(Program->Finish(0), 0);
    Program.reset();
    LastUsed() = {};
}

// At the developer level, the program's debug mode, the backslash key runs the auto-saver's step
// and it saves nothing: the change stays unsaved and no save waits. Back at the painter's level
// the same key saves.
TEST_F(WholeProgram, TheDeveloperLevelKeepsTheAutoSaverFromSaving)
{
    StartProgram();
    auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
    ASSERT_TRUE(settings);
    const auto normalLevel = AtDeveloperLevel(*settings);
    ASSERT_EQ(Window().Display().UserLevel(), 3);
    TAutoSaver& saver = Commands().AutoSaver();
    MouseStroke();
    ASSERT_TRUE(WaitUntil([&] { return !Window().Stroking(); }, 10000));
    ASSERT_TRUE(saver.GotChangeSinceLastSave());
    PressKey(Qt::Key_Backslash);
    EXPECT_TRUE(saver.GotChangeSinceLastSave()) << "the developer level saved";
    EXPECT_FALSE(saver.PendingAutoSave()) << "a save waits for the painter at the developer level";
    settings->SetUserLevel(0);
    ASSERT_EQ(Window().Display().UserLevel(), 0);
    PressKey(Qt::Key_Backslash);
    EXPECT_TRUE(WaitUntil([&] { return !saver.GotChangeSinceLastSave(); }, 30000)) << "the painter's level did not save";
}

// The System Info dialog's "Show stylus data stream" opens the user console; each pen reading
// over the canvas then writes a line into it.
TEST_F(WholeProgram, TheStylusDataStreamShowsPenReadings)
{
    StartProgram();
    Reply = [&](const TModalQuestion&) {
        // The painter turns to the "Diagnostics" page and presses the stream button.
        if (auto* dialog = QApplication::activeModalWidget()) {
            auto* page = dialog->findChild<QWidget*>(QStringLiteral("TabSheet_Diagnostics"));
            auto* tabs = dialog->findChild<QTabWidget*>();
            if (page && tabs) tabs->setCurrentWidget(page);
            auto* b = dialog->findChild<QPushButton*>(QStringLiteral("Button_ShowUserConsole"));
            GrabToPng(*dialog, "program-system-info-diagnostics");
            if (b && b->isVisible()) b->click();
        }
        return QStringLiteral("Cancel");
    };
    ASSERT_TRUE(ChooseMenuItem("Help", "Action_System_Info"));
    ASSERT_NE(UserConsole(), nullptr);
    EXPECT_TRUE(UserConsole()->isVisible());
    static QPointingDevice pen("test pen", 4243, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const QPointF at(120.25, 80.5);
    TGLSceneViewer* canvas = Window().Canvas();
    for (QEvent::Type type : {QEvent::TabletPress, QEvent::TabletRelease}) {
        const bool down = type == QEvent::TabletPress;
        QTabletEvent e(type, &pen, at, canvas->mapToGlobal(at), down ? 0.5 : 0.0, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
        QApplication::sendEvent(canvas, &e);
    }
    EXPECT_TRUE(WaitUntil([] { return UserConsole()->Memo()->toPlainText().contains("Up ("); }, 5000));
    EXPECT_TRUE(UserConsole()->Memo()->toPlainText().contains("Down (120,80) (0.25,0.50) 0.500"))
        << UserConsole()->Memo()->toPlainText().toStdString();
    GrabToPng(*UserConsole(), "program-stylus-data-stream");
}

// A GPU fault while painting: the painter is told what happened and what comes next, and the
// frames go on.
TEST_F(WholeProgram, AGPUFaultIsReportedToThePainter)
{
    StartProgram();
    Window().Canvas()->makeCurrent();
    Window().Session()->Support().GPURecovery().DoOnGPUException("texture lost (injected)");
    EXPECT_TRUE(WaitUntil([&] { return WasAsked("texture lost (injected)"); }, 10000));
    const int before = Window().CadencerCount();
    EXPECT_TRUE(WaitUntil([&] { return Window().CadencerCount() > before; }, 10000));
}

// File > Import to Artwork with a picture larger than the paper asks whether to expand the
// paper; Yes makes the paper large enough for the picture.
TEST_F(WholeProgram, ImportingALargerPictureAsksToExpandThePaper)
{
    StartProgram();
    QTemporaryDir dir;
    const QString big = dir.path() + "/Big.png";
    // Larger than the paper's finest map (the dry mask, twice the paint map's side).
    QImage picture(2000, 1400, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    ASSERT_TRUE(picture.save(big));
    Reply = [&](const TModalQuestion& q) {
        if (q.Caption.contains("Import to Artwork")) return big;  // the picture chooser
        if (q.Text.contains("Expand paper")) return QString("Yes");
        return QString();
    };
    const TDim2D before = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Import_To_Artwork"));
    EXPECT_TRUE(WasAsked("Expand paper to accommodate import image?"));
    const TDim2D after = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_FALSE(WasAsked("Error importing image"));
    EXPECT_GT(after.Width, before.Width);
    EXPECT_GE(after.Width, 1000);  // a picture texel per dry-mask texel
    EXPECT_GE(after.Height, 700);
}

// Ctrl+S shows the save's progress in a window whose Abort stops it: nothing is written and the
// painting still counts as unsaved.
TEST_F(WholeProgram, ASaveShowsItsProgressAndAbortStopsIt)
{
    StartProgram();
    MouseStroke();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Aborted.qaw";
    Reply = [&](const TModalQuestion& q) { return q.Buttons.isEmpty() ? file : QString(); };
    bool sawProgress = false;
    QTimer abort;
    abort.setInterval(5);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TDialogProgress*>(w); d && d->isVisible() && !d->UserAbort) {
                if (!sawProgress) GrabToPng(*d, "program-save-progress");
                sawProgress = true;
                d->ButtonAbort()->click();
            }
    });
    abort.start();
    PressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 60000));
    Commands().WaitForSave();
    abort.stop();
    EXPECT_TRUE(sawProgress) << "no progress window";
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(Commands().NeedPromptSave());
}

// A new painting while the saved one still packs: the new one must not take the saved file's
// name, so the next Ctrl+S asks for a name and the saved file stays as it was written.
TEST_F(WholeProgram, NewWhileASavePacksNeverOverwritesTheSavedFile)
{
    StartProgram();
    MouseStroke();
    QTemporaryDir dir;
    const QString saved = dir.path() + "/Kept.qaw";
    // The first chooser saves as Kept.qaw, later ones are cancelled; unsaved work is discarded.
    int choosers = 0;
    Reply = [&](const TModalQuestion& q) {
        if (q.Buttons.isEmpty()) return ++choosers == 1 ? saved : QString("");
        if (q.Buttons.contains("Discard")) return QString("Discard");
        return QString();
    };
    PressKey(Qt::Key_S, Qt::ControlModifier);
    PressKey(Qt::Key_N, Qt::ControlModifier);  // at once, while the packing may still run
    ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 30000));
    Commands().WaitForSave();
    ASSERT_TRUE(QFileInfo::exists(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    MouseStroke({-1.0f, 0.5f}, {1.5f, -0.5f});
    PressKey(Qt::Key_S, Qt::ControlModifier);
    (void)WaitUntil([&] { return choosers >= 2 || Commands().SaveInProgress(); }, 5000);
    Commands().WaitForSave();
    EXPECT_EQ(choosers, 2) << "Ctrl+S saved the new painting under the old name without asking";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The window's own values are kept between runs: the 1:1 view chosen with Home comes back at
// the next start.
TEST_F(WholeProgram, TheChosenViewComesBackAtTheNextStart)
{
    auto title = [&] { return Window().windowTitle().toStdString(); };
    auto shows = [&](const char* zoom) { return WaitUntil([&] { return title().find(zoom) != std::string::npos; }, 5000); };
    StartProgram();
    ASSERT_FALSE(shows("Zoom 1.0x")) << "the fit of this window is 1:1 already: " << title();
    PressKey(Qt::Key_Home);
    ASSERT_TRUE(shows("Zoom 1.0x")) << title();
    Program.reset();

    StartProgram();
    EXPECT_TRUE(shows("Zoom 1.0x")) << title();
    // Back to the fit (2:1, then the fit) for the starts that follow.
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_Home);
    EXPECT_FALSE(shows("Zoom 1.0x")) << title();
}

// A restart (what the program offers when a GPU fault cannot be recovered from) lets go of
// being the first start, starts the program again with this run's command line and ends this
// run.
TEST_F(WholeProgram, ARestartStartsTheProgramAgainAndEndsThisRun)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("quillora"), arguments = dir.filePath("arguments");
    {
        // Stands for the program: writes the command line it was given.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    StartProgram({"debug"}, true);
    Program->SetRestartFile(program.toStdString());
    Window().RestartProgram();
    ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000)) << "the run did not end";
    EXPECT_EQ(Program->ExitStatus(), 0);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(arguments).size() > 0; }, 10000)) << "the program was not started again";
    QFile written(arguments);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("debug\n"));
    // The next start is the first one now.
    std::unique_ptr<TSingleInstanceGuard> next;
    EXPECT_EQ(TSingleInstanceGuard::Start({}, next), TSingleInstanceGuard::TRole::First);
}

// The machine going to sleep and waking again (the system's PrepareForSleep signal) is noted
// on the console.
TEST_F(WholeProgram, SleepAndWakeAreNoted)
{
    ASSERT_FALSE(SystemBusAddress().isEmpty()) << "no bus could be started for the test";
    StartProgram();
    EXPECT_FALSE(ConsoleShows("Enable Win8 Suspend failed"));
    QDBusConnection system = QDBusConnection::connectToBus(SystemBusAddress(), QStringLiteral("sleep-test"));
    ASSERT_TRUE(system.isConnected());
    for (const bool sleeping : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(system.send(signal));
        const char* line = sleeping ? "Suspending" : "Resumed";
        EXPECT_TRUE(WaitUntil([&] { return ConsoleShows(line); }, 10000)) << line;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("sleep-test"));
}

// The colour panel's eye-dropper page picks colour from the canvas: over a stroke of ink the
// dropper samples the ink, and a press there loads it onto a clean brush and paints nothing.
TEST_F(WholeProgram, TheEyeDropperPicksColourFromTheCanvas)
{
    StartProgram();
    TFormMain& w = Window();
    TBrushLoading& loading = *w.Session()->Head().BrushLoading;
    TEyeDropper& dropper = w.Session()->Support().EyeDropper;
    MouseStroke();  // the brush's own ink
    // The page as a painter picks it: a click on its tab.
    auto* pages = w.Tools().ColorPanel()->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    const int page = pages->indexOf(pages->findChild<QWidget*>(QStringLiteral("TabSheet_EyeDropper")));
    ASSERT_GE(page, 0);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(page).center());
    ASSERT_TRUE(WaitUntil([&] { return dropper.Enabled(); }, 5000)) << "the eye-dropper page did not turn it on";

    TGLSceneViewer* canvas = w.Canvas();
    auto moveTo = [&](glm::vec2 scene) {
        const QPointF at = w.GetCursorPosFromScenePos(scene);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        return at;
    };
    auto dark = [](const TVector4f& c) { return c.a > 0.1f && c.r + c.g + c.b < 1.5f; };
    auto text = [](const TVector4f& c) {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
    };
    moveTo({0.0f, 1.5f});  // empty paper
    EXPECT_FALSE(dark(dropper.CurrentColor())) << text(dropper.CurrentColor());
    const QPointF over = moveTo({0.0f, 0.0f});  // on the stroke
    EXPECT_TRUE(dark(dropper.CurrentColor())) << text(dropper.CurrentColor());
    GrabToPng(w, "program-eyedropper");

    loading.Clear();  // a clean brush
    ASSERT_FALSE(dark(loading.GetColorAt(0.0f))) << text(loading.GetColorAt(0.0f));
    QTest::mousePress(canvas, Qt::LeftButton, {}, over.toPoint());
    EXPECT_TRUE(WaitUntil([&] { return dark(loading.GetColorAt(0.0f)); }, 10000)) << text(loading.GetColorAt(0.0f));
    EXPECT_FALSE(w.Stroking()) << "the press painted";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, over.toPoint());
    EXPECT_FALSE(dropper.StrokeDown());
}

// File > Load shows the load's progress in a window whose Abort leaves the painting as it was,
// without an error; while it shows, the canvas keeps its picture and draws nothing from the
// maps being rebuilt. Loaded to its end, the saved stroke is back.
TEST_F(WholeProgram, ALoadShowsItsProgressAndAbortLeavesThePainting)
{
    StartProgram();
    MouseStroke();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Loaded.qaw";
    Reply = [&](const TModalQuestion& q) {
        if (q.Buttons.isEmpty()) return file;  // the file choosers
        if (q.Buttons.contains("Discard")) return QString("Discard");
        return QString();
    };
    PressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Commands().SaveInProgress(); }, 60000));
    Commands().WaitForSave();
    ASSERT_TRUE(QFileInfo::exists(file));
    const TBitmap32 painted = Picture();
    PressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Count(Differs(painted, Picture())) > 0; }, 10000)) << "the new painting kept the stroke";
    const TBitmap32 blank = Picture();
    const std::vector<bool> stroke = Differs(painted, blank);

    bool sawProgress = false, frozenMeanwhile = true, abortIt = true;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TDialogProgress*>(top); d && d->isVisible() && !d->UserAbort) {
                if (!sawProgress && !abortIt) GrabToPng(*d, "program-load-progress");
                sawProgress = true;
                frozenMeanwhile = frozenMeanwhile && Window().Canvas()->Frozen();
                if (abortIt) d->ButtonAbort()->click();
            }
    });
    watch.start();
    const std::size_t asked = Asked.size();
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
    ASSERT_TRUE(WaitUntil([&] { return !Commands().ArtworkLoading(); }, 60000));
    EXPECT_TRUE(sawProgress) << "no progress window";
    EXPECT_TRUE(frozenMeanwhile) << "the canvas drew while the load ran";
    EXPECT_FALSE(Window().Canvas()->Frozen());
    for (std::size_t i = asked; i < Asked.size(); ++i)
        EXPECT_FALSE(Asked[i].Text.contains("Unable to load")) << Asked[i].Text.toStdString();
    EXPECT_LT(ShareDiffering(stroke, blank, Picture()), 0.1) << "the aborted load changed the painting";

    abortIt = false;
    sawProgress = false;
    ASSERT_TRUE(ChooseMenuItem("File", "Action_Load_Artwork"));
    ASSERT_TRUE(WaitUntil([&] { return !Commands().ArtworkLoading(); }, 60000));
    watch.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(frozenMeanwhile);
    EXPECT_GT(ShareDiffering(stroke, blank, Picture()), 0.5) << "the loaded painting lacks its stroke";
}

// A change of the brush's wetness (its key) shows the new level beside the brush, with the
// loading indicator and its water drop.
TEST_F(WholeProgram, AWetnessChangeShowsItsLevelBesideTheBrush)
{
    StartProgram();
    THUDScene& hud = Window().HUD().Scene();
    auto& label = dynamic_cast<TGLHUDText&>(hud.Node("GLLoadingLabel"));
    ASSERT_FALSE(hud.BrushHint.LoadingIndicator.ShowWater());
    const TMasterWetness& wetness = Window().Session()->Head().BrushLoading->MasterWetness();
    const float before = wetness.Value;
    const int startLevel = wetness.EasyLevel;  // kept for the next run: put back at the end
    // The pointer over the canvas, as a painter's is: the brush shows.
    TGLSceneViewer* canvas = Window().Canvas();
    for (const QPointF at : {QPointF(400, 400), QPointF(420, 410)}) {
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(RunFrames(1));
    }
    PressKey(Qt::Key_W);
    ASSERT_TRUE(WaitUntil([&] { return wetness.Value != before; }, 5000)) << "the key did not change the wetness";
    // The easy levels show their number, the fine wetness its percentage.
    char expected[16];
    if (wetness.UseEasyLevel) std::snprintf(expected, sizeof expected, "%d", wetness.EasyLevel);
    else std::snprintf(expected, sizeof expected, "%d%%", int(std::lround(wetness.Value * 100)));
    EXPECT_TRUE(WaitUntil([&] { return hud.BrushHint.LoadingIndicator.ShowWater(); }, 5000));
    EXPECT_EQ(label.Text, expected);
    const int frames = Window().PaintedFrames();
    EXPECT_TRUE(WaitUntil([&] { return Window().PaintedFrames() > frames + 2; }, 10000));  // the hint drawn
    GrabToPng(Window(), "program-wetness-hint");
    for (int i = 0; i < 12 && wetness.EasyLevel > startLevel; ++i) PressKey(Qt::Key_Q);
    for (int i = 0; i < 12 && wetness.EasyLevel < startLevel; ++i) PressKey(Qt::Key_W);
    EXPECT_EQ(wetness.EasyLevel, startLevel);
}

} // namespace
} // namespace quillora::test
