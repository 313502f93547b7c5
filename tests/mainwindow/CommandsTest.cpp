// The main window's commands on a real window with a small paper: the action table with its
// keys and menu, undo and redo bit for bit, the unsaved-changes prompt for every state and
// command, saving and loading that never lose work, command lines, keys and the wheel.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"
#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/FileIOManager.h"
#include "foundation/LastUsed.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTextureTransfer.h"
#include "mainwindow/ActionTable.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;

// Every map of every layer, read back as float32 (the active layer's maps first copied into
// its own copies, so each layer is read the same way), and the list's shape.
struct TLayersState {
    int Count = 0, Active = 0;
    std::vector<std::pair<std::string, std::vector<float>>> Maps;
    bool operator==(const TLayersState&) const = default;
};

TLayersState ReadLayers(TFormMain& f)
{
    f.Canvas()->makeCurrent();
    TPaintingSession& s = *f.Session();
    TLayerManager& m = s.Layers();
    m.AssignInactiveBufferFromActiveLayer();
    TLayersState st;
    st.Count = m.Count();
    st.Active = m.ActiveLayerIndex();
    for (int i = 0; i < m.Count(); ++i) {
        TGLMaterialLibrary& lib = m.Layer(i).MatLib();
        for (int j = 0; j < lib.Count(); ++j) {
            TGLTexture& t = lib.At(j).Texture();
            if (t.Width() == 0 || t.Height() == 0 || t.Handle() == 0) continue;
            std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
            ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
            st.Maps.push_back({std::to_string(i) + "/" + lib.At(j).Name(), std::move(data)});
        }
    }
    // The underlay picture, which snap-down paints into (none until then).
    TGLTexture& underlay = s.Support().Underlay.Texture;
    if (s.Support().Underlay.Loaded) {
        std::vector<float> data(std::size_t(underlay.Width()) * std::size_t(underlay.Height()) * 4);
        ReadTexture(underlay, GL_FLOAT, std::as_writable_bytes(std::span(data)));
        st.Maps.push_back({"underlay", std::move(data)});
    }
    // The stroke supplement is scratch; the populations Dist1Map and Dist2Map are rebuilt from
    // the water (Dist0Map) after every undo and redo, so they are compared through it.
    for (TMapDump& d : s.ReadMaps())
        if (d.Name != "SupPaintMap" && d.Name != "Dist1Map" && d.Name != "Dist2Map")
            st.Maps.push_back({"active/" + d.Name, std::move(d.Texels)});
    return st;
}

// The first map that differs, for the failure message.
std::string FirstDifference(const TLayersState& a, const TLayersState& b)
{
    if (a.Count != b.Count || a.Active != b.Active)
        return "layers " + std::to_string(a.Count) + "/" + std::to_string(a.Active) + " vs " + std::to_string(b.Count) + "/" +
               std::to_string(b.Active);
    std::string out;
    for (std::size_t i = 0; i < std::min(a.Maps.size(), b.Maps.size()); ++i)
        if (a.Maps[i] != b.Maps[i]) {
            std::size_t n = 0;
            for (std::size_t k = 0; k < a.Maps[i].second.size(); ++k) n += a.Maps[i].second[k] != b.Maps[i].second[k];
            out += a.Maps[i].first + "(" + std::to_string(n) + ") ";
        }
    return a.Maps.size() == b.Maps.size() ? out : out + "map count";
}

// Frames paused while it lives: nothing steps the paint between the commands.
struct TFramesPaused {
    explicit TFramesPaused(TFormMain& form) : F(form) { F.PushPauseGPU(); }
    ~TFramesPaused() { F.PopPauseGPU(); }
    TFramesPaused(const TFramesPaused&) = delete;
    TFramesPaused& operator=(const TFramesPaused&) = delete;
    TFormMain& F;
};

class Commands : public testing::Test {
protected:
    void SetUp() override { MakeForm(); }
    void TearDown() override
    {
        TModalAnswerer::SetHandler({});
        if (Form) Form->Commands().WaitForSave();
        Form.reset();
    }
    void MakeForm()
    {
        TPaintingSessionOptions options;
        options.Width = 128;
        options.Height = 96;
        // As the program makes it: the panels own the brush and colour commands.
        Form = MakeMainWindow(options, TWindowPanels{});
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 30000)) << "no painting session";
        Form->activateWindow();
        // Window shortcuts only answer keys once the window is active, which a loaded X server
        // grants late.
        (void)QTest::qWaitForWindowActive(Form.get(), 5000);
        Form->Canvas()->setFocus();
        (void)WaitUntil([&] { return Form->Canvas()->hasFocus(); }, 5000);
        Cmd().ChooseSaveFileName = [this](const std::string&, const std::string&) { return SaveName; };
        Cmd().ChooseLoadFileName = [this](const std::string&, bool) { return LoadName; };
        Cmd().OnActionRun = [this](const QString& name) { Ran.push_back(name); };
    }
    TMainCommands& Cmd() { return Form->Commands(); }
    TPaintingSession& S() { return *Form->Session(); }
    // Waits until count more frames ran (the window woken first); the bound guards hangs only.
    bool RunFrames(int count)
    {
        Form->ResetIdle();
        const int before = Form->CadencerCount();
        return WaitUntil([&] { return Form->CadencerCount() >= before + count; }, 20000);
    }

    // Answers every dialog with answer, recording what was asked.
    void Answer(const QString& answer)
    {
        TModalAnswerer::SetHandler([this, answer](const TModalQuestion& q) {
            if (q.Caption == "Set Paper Size") return QStringLiteral("OK");  // New's sheet as it was
            Asked.push_back(q);
            return answer;
        });
    }

    // A stroke of the mouse over the canvas, through the window's own frame loop.
    void MouseStroke(glm::vec2 from = {-2.0f, -0.5f}, glm::vec2 to = {2.0f, 0.5f})
    {
        TGLSceneViewer* canvas = Form->Canvas();
        const QPointF a = Form->GetCursorPosFromScenePos(from), b = Form->GetCursorPosFromScenePos(to);
        QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 5000));
        for (int i = 0; i <= 12; ++i) {
            const QPointF p = a + (b - a) * (i / 12.0);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            RunFrames(1);  // a frame between pointer moves
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return !Form->Stroking(); }, 5000));
        RunFrames(2);
    }

    // A stroke through the painting alone (frames paused by the caller).
    void SessionStroke(glm::vec2 a, glm::vec2 b)
    {
        Form->Canvas()->makeCurrent();
        TPaintingSession& s = S();
        TBrushPose pose = s.BrushPose();
        pose.Pos = {a.x, s.Head().GetHeightFromPressure(0, 0, 0), a.y};
        pose.Pressure = 0;
        s.SetBrushPose(pose, false);
        s.Step();  // the lifted brush comes to rest over the start
        s.StrokeDown();
        for (int i = 0; i <= 16; ++i) {
            const glm::vec2 p = a + (b - a) * (i / 16.0f);
            pose.Pos = {p.x, s.Head().GetHeightFromPressure(0.8f, 0, 0), p.y};
            pose.Pressure = 0.8f;
            s.SetBrushPose(pose, true);
            s.Step();
        }
        s.StrokeUp();
    }

    void SaveTo(const std::string& name)
    {
        SaveName = name;
        Cmd().Action("Action_Save_Artwork")->trigger();
        Cmd().WaitForSave();
    }

    TTempDir Dir;
    std::unique_ptr<TFormMain> Form;
    std::string SaveName, LoadName;
    std::vector<QString> Ran;
    std::vector<TModalQuestion> Asked;
};

// ---------------------------------------------------------------- the action table

TEST_F(Commands, OneActionPerRowWithItsNameCaptionHintAndShortcuts)
{
    ASSERT_EQ(Cmd().Actions().size(), ActionRows().size());
    for (const TActionRow& row : ActionRows()) {
        QAction* a = Cmd().Action(QString::fromUtf8(row.Name.data(), qsizetype(row.Name.size())));
        ASSERT_NE(a, nullptr) << row.Name;
        EXPECT_EQ(a->statusTip().toStdString(), std::string(row.Hint)) << row.Name;
        EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QStringList keys;
        for (const QKeySequence& k : a->shortcuts()) keys << k.toString();
        QString want = QString::fromUtf8(row.Shortcut.data(), qsizetype(row.Shortcut.size()));
        if (!row.Secondary.empty()) want += ";" + QString::fromUtf8(row.Secondary.data(), qsizetype(row.Secondary.size()));
        EXPECT_EQ(keys.join(';'), want) << row.Name;
    }
    EXPECT_EQ(Cmd().Action("ActionNew")->text(), "New ");
    EXPECT_EQ(Cmd().Action("Action_Cycle_Pigment_Adjuster")->text(), "Rubber");
    EXPECT_TRUE(Cmd().Action("Action_SnapDown")->isEnabled());
}

TEST_F(Commands, EveryShortcutRunsOnTheCanvasAndNothingRunsFromAPanelsTextField)
{
    Answer("Cancel");  // no prompt is expected; a stray one is cancelled
    auto* dock = new QDockWidget(Form.get());
    dock->setObjectName("PanelDock");
    auto* edit = new QLineEdit(dock);
    dock->setWidget(edit);
    Form->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    for (QAction* a : Cmd().Actions()) {
        for (const QKeySequence& k : a->shortcuts()) {
            if (a->objectName() == "Action_View_Fullscreen") continue;  // the window manager's part
            // The program's assembly binds the record key and F1 (their tests start the whole program).
            if (a->objectName() == "Action_Recorder_Hotkey" || a->objectName() == "Action_Help") continue;
            Ran.clear();
            edit->setFocus();
            ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }, 2000));
            a->setEnabled(true);  // undo and redo follow the stacks; their keys are what is tested
            QTest::keySequence(edit, k);
            QCoreApplication::processEvents();
            EXPECT_TRUE(Ran.empty()) << k.toString().toStdString() << " ran " << (Ran.empty() ? "" : Ran[0].toStdString())
                                     << " from the panel";
            Form->Canvas()->setFocus();
            ASSERT_TRUE(WaitUntil([&] { return Form->Canvas()->hasFocus(); }, 2000));
            a->setEnabled(true);
            QTest::keySequence(Form->Canvas(), k);
            QCoreApplication::processEvents();
            ASSERT_EQ(Ran.size(), 1u) << k.toString().toStdString();
            EXPECT_EQ(Ran[0], a->objectName()) << k.toString().toStdString();
            Cmd().WaitForSave();
        }
    }
}

TEST_F(Commands, TheMenuRunsItsActionsAndShowsEveryMenu)
{
    auto* button = Form->findChild<QToolButton*>("MenuButton");
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    QMenu* layers = menu->findChild<QMenu*>("Menu_Layers");
    ASSERT_NE(layers, nullptr);
    const int before = S().Layers().Count();
    for (QAction* a : layers->actions())
        if (a->objectName() == "Action_LayerAdd") a->trigger();
    EXPECT_EQ(S().Layers().Count(), before + 1);
    ASSERT_FALSE(Ran.empty());
    EXPECT_EQ(Ran.back(), "Action_LayerAdd");
    EXPECT_EQ(Cmd().LastHint(), "Layer added");
    // The window with its menu open, for a look.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    layers->popup(menu->mapToGlobal(menu->actionGeometry(layers->menuAction()).topRight()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(layers));
    test::GrabToPng(*menu, "commands_menu");
    test::GrabToPng(*layers, "commands_menu_layers");
    test::GrabToPng(*Form, "commands_window");
    layers->close();
    menu->close();
}

// ---------------------------------------------------------------- undo and redo

TEST_F(Commands, UndoToTheStartAndRedoToTheEndAreBitIdenticalAtEveryStep)
{
    const TFramesPaused paused{*Form};
    S().Undo().SetLevelOfUndo(20);
    // Dry brushing: no water that flows on between the steps, so each step's paint is all it
    // changed (water lives only in the active layer and is not carried by inactive ones).
    Form->Canvas()->makeCurrent();
    S().SetMasterWetness(0.0f, true);
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"stroke", [&] { SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f}); }},
        {"add layer", [&] { Cmd().UserAddLayer(); }},
        {"stroke on it", [&] { SessionStroke({-1.5f, 1.0f}, {1.5f, 1.2f}); }},
        {"move", [&] { Cmd().UserLayerMove(0, 2); }},
        {"swap", [&] { Cmd().UserLayerSwap(0, 1); }},
        {"flip", [&] { Cmd().UserFlip(); }},
        {"clear active", [&] { Cmd().UserClearPaper(true, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint}); }},
        {"merge", [&] { Cmd().UserMergeLayers(); }},
        {"delete", [&] { Cmd().UserDeleteLayer(); }},
        {"stroke before the snap", [&] { SessionStroke({-1.0f, -1.0f}, {1.0f, -0.8f}); }},
        {"snap down", [&] { Cmd().UserSnapDown(true); }},
        {"settle", [&] { Cmd().SettlePaint(); }},
    };
    std::vector<TLayersState> states{ReadLayers(*Form)};
    for (const auto& [name, run] : steps) {
        run();
        states.push_back(ReadLayers(*Form));
        ASSERT_EQ(S().Undo().UndoCount(), int(states.size()) - 1) << name << " saved no step";
    }
    for (int i = int(steps.size()); i > 0; --i) {
        ASSERT_TRUE(Form->DoUserUndo()) << steps[std::size_t(i - 1)].first;
        const TLayersState now = ReadLayers(*Form);
        EXPECT_TRUE(now == states[std::size_t(i - 1)]) << "undo of " << steps[std::size_t(i - 1)].first << ": "
                                                       << FirstDifference(now, states[std::size_t(i - 1)]);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(Form->DoUserRedo()) << steps[i].first;
        const TLayersState now = ReadLayers(*Form);
        EXPECT_TRUE(now == states[i + 1]) << "redo of " << steps[i].first << ": " << FirstDifference(now, states[i + 1]);
    }
}

// The step after a stroke's last one lays its last dab. When an edit or an undo comes before
// that step (frames paused, or a command faster than the next frame), the dab must still land
// on the stroke's layer and inside its undo step: a second stroke's undo then leaves every map
// as it was, also when a layer was added between the two, and undoing the first stroke does
// not bring its last dab back.
struct SecondStrokeCase {
    const char* Name;
    bool AddLayer;
    glm::vec2 From, To;
};

class SecondStroke : public Commands, public testing::WithParamInterface<SecondStrokeCase> {};

TEST_P(SecondStroke, UndoesBitIdentical)
{
    const SecondStrokeCase& c = GetParam();
    const TFramesPaused paused{*Form};
    Form->Canvas()->makeCurrent();
    S().SetMasterWetness(0.0f, true);
    const TLayersState blank = ReadLayers(*Form);
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    if (c.AddLayer) Cmd().UserAddLayer();
    // The first stroke's last dab is its own (the next frame, or the layer add, lays it): the
    // state before the second stroke includes it.
    S().Support().CompleteStrokeTail();
    const TLayersState before = ReadLayers(*Form);
    SessionStroke(c.From, c.To);
    ASSERT_TRUE(Form->DoUserUndo());
    const TLayersState now = ReadLayers(*Form);
    EXPECT_TRUE(now == before) << FirstDifference(now, before);
    if (c.AddLayer) {
        ASSERT_TRUE(Form->DoUserUndo());
    }
    ASSERT_TRUE(Form->DoUserUndo());
    const TLayersState first = ReadLayers(*Form);
    EXPECT_TRUE(first == blank) << "undo of the first stroke: " << FirstDifference(first, blank);
    // A frame after the undo lays nothing of the undone stroke.
    S().Step();
    const TLayersState stepped = ReadLayers(*Form);
    EXPECT_TRUE(stepped == blank) << "a frame after the undo: " << FirstDifference(stepped, blank);
}

INSTANTIATE_TEST_SUITE_P(Commands, SecondStroke,
                         testing::Values(SecondStrokeCase{"SameLayer", false, {-1.5f, 1.0f}, {1.5f, 1.2f}},
                                         SecondStrokeCase{"NewLayer", true, {-1.5f, 1.0f}, {1.5f, 1.2f}},
                                         SecondStrokeCase{"CrossingOnANewLayer", true, {-3.5f, -2.0f}, {3.0f, 2.2f}},
                                         SecondStrokeCase{"OverTheFirstsEnd", false, {2.5f, 0.8f}, {1.0f, 0.2f}}),
                         [](const testing::TestParamInfo<SecondStrokeCase>& i) { return std::string(i.param.Name); });

TEST_F(Commands, UndoDuringAStrokeIsBlockedAndChangesNothing)
{
    MouseStroke();
    const int undos = S().Undo().UndoCount();
    TGLSceneViewer* canvas = Form->Canvas();
    const QPointF p = Form->GetCursorPosFromScenePos({0.5f, 0.5f});
    QTest::mousePress(canvas, Qt::LeftButton, {}, p.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 5000));
    const std::size_t lines = Cmd().LogLines().size();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_C);  // the clear waits too
    EXPECT_TRUE(Form->Stroking());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, p.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return !Form->Stroking(); }, 5000));
    bool blocked = false;
    for (std::size_t i = lines; i < Cmd().LogLines().size(); ++i) blocked |= Cmd().LogLines()[i] == "UNDO blocked";
    EXPECT_TRUE(blocked);
    EXPECT_EQ(S().Undo().UndoCount(), undos + 1) << "only the second stroke's step";
}

// "Dry all" pressed right after the release, while the stroke's last frame has not yet ended
// it, runs once the stroke has ended instead of being lost.
TEST_F(Commands, DryAllPressedAsTheStrokeEndsRunsOnceItHasEnded)
{
    TGLSceneViewer* canvas = Form->Canvas();
    const QPointF p = Form->GetCursorPosFromScenePos({0.5f, 0.5f});
    QTest::mousePress(canvas, Qt::LeftButton, {}, p.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 5000));
    ASSERT_TRUE(RunFrames(3));  // held over frames
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, p.toPoint());
    QTest::keyClick(canvas, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(Form->Stroking()) << "no frame may run between the release and the key";
    EXPECT_FALSE(S().Dryer().DryingInProgress());
    ASSERT_TRUE(WaitUntil([&] { return S().Dryer().DryingState() == TDryingState::dsDryCompletely; }, 10000))
        << "the drying never started";
    EXPECT_FALSE(Form->Stroking());
}

// Undo pressed right after the release, before the stroke's last frame has ended it, undoes that
// stroke once it has ended instead of being lost; a second press then undoes the stroke before.
TEST_F(Commands, UndoPressedAsTheStrokeEndsUndoesItOnceItHasEnded)
{
    TGLSceneViewer* canvas = Form->Canvas();
    for (int presses : {1, 2}) {
        SCOPED_TRACE(testing::Message() << presses << " presses");
        MouseStroke();
        const int before = S().Undo().UndoCount();
        const QPointF p = Form->GetCursorPosFromScenePos({0.5f, 0.5f});
        QTest::mousePress(canvas, Qt::LeftButton, {}, p.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 5000));
        ASSERT_TRUE(RunFrames(3));  // held over frames
        const std::size_t lines = Cmd().LogLines().size();
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, p.toPoint());
        for (int i = 0; i < presses; ++i) QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(Form->Stroking()) << "no frame may run between the release and the keys";
        const int want = before + 1 - presses;
        EXPECT_TRUE(WaitUntil([&] { return !Form->Stroking() && S().Undo().UndoCount() == want; }, 10000))
            << "undo steps " << S().Undo().UndoCount() << ", wanted " << want;
        for (std::size_t i = lines; i < Cmd().LogLines().size(); ++i) EXPECT_NE(Cmd().LogLines()[i], "UNDO blocked");
    }
}

// ---------------------------------------------------------------- the prompt, state x command

enum class TState { Fresh, Stroke, Saved, FailedPacking, ClearedAfterSave, AutoSaved, Loaded };
enum class TCommand { New, Close, Load };

struct PromptCase {
    const char* Name;
    TState State;
    TCommand Command;
    bool Prompt;
};

class PromptTable : public Commands, public testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTable, AsksExactlyWhenWorkWouldBeLost)
{
    const PromptCase& c = GetParam();
    const std::string doc = Dir.Path() + "/Work.qaw";
    switch (c.State) {
    case TState::Fresh: break;
    case TState::Stroke: MouseStroke(); break;
    case TState::Saved:
        MouseStroke();
        SaveTo(doc);
        break;
    case TState::FailedPacking:
        MouseStroke();
        Answer("OK");
        SaveTo(Dir.Path() + "/no-such-folder/Work.qaw");
        ASSERT_FALSE(Asked.empty()) << "the failure is shown";
        EXPECT_TRUE(Asked.back().Text.contains("Error in saving artwork")) << Asked.back().Text.toStdString();
        EXPECT_TRUE(Cmd().Action("Action_Save_Artwork")->isEnabled()) << "save is possible again";
        EXPECT_NE(S().ArtworkFile().FileStatus, TArtworkFileStatus::fsSaved);
        break;
    case TState::ClearedAfterSave:
        MouseStroke();
        SaveTo(doc);
        ASSERT_FALSE(Form->Commands().NeedPromptSave());
        QTest::keyClick(Form->Canvas(), Qt::Key_C);
        break;
    case TState::AutoSaved:
        MouseStroke();
        Cmd().AutoSaver().AutoSaveFolder = Dir.Path() + "/auto";
        Answer("OK");
        Cmd().AutoSaver().TestAutoSave();
        Cmd().WaitForSave();
        ASSERT_TRUE(fs::exists(Cmd().AutoSaver().LastFileName() + ".qaw"));
        EXPECT_TRUE(Asked.empty()) << "a good auto-save reports no failure";
        EXPECT_FALSE(Cmd().AutoSaver().GotChangeSinceLastSave());
        EXPECT_TRUE(S().ArtworkFile().FilenameWithFullPath.empty()) << "an auto-save is no save of the artwork";
        break;
    case TState::Loaded:
        MouseStroke();
        SaveTo(doc);
        MouseStroke({-1.0f, 1.0f}, {1.0f, 1.0f});
        Answer("Discard");
        ASSERT_TRUE(Cmd().LoadArtworkWithChecking(doc, false, false));
        break;
    }
    Asked.clear();
    Answer("Cancel");
    switch (c.Command) {
    case TCommand::New: QTest::keyClick(Form->Canvas(), Qt::Key_N, Qt::ControlModifier); break;
    case TCommand::Close: Form->close(); break;
    case TCommand::Load:
        LoadName = Dir.Path() + "/Other.qaw";
        Cmd().Action("Action_Load_Artwork")->trigger();
        break;
    }
    // Closing with nothing unsaved asks only whether to quit: the save question is what counts.
    const auto savePrompts = std::count_if(Asked.begin(), Asked.end(), [](const TModalQuestion& q) { return q.Buttons.contains("Save"); });
    EXPECT_EQ(savePrompts, c.Prompt ? 1 : 0);
    if (c.Prompt) {
        EXPECT_TRUE(Form->isVisible()) << "Cancel keeps the window";
    }
}

std::vector<PromptCase> PromptCases()
{
    const std::pair<const char*, TState> states[] = {{"Fresh", TState::Fresh},
                                                     {"AfterStroke", TState::Stroke},
                                                     {"AfterSave", TState::Saved},
                                                     {"AfterFailedPacking", TState::FailedPacking},
                                                     {"AfterClear", TState::ClearedAfterSave},
                                                     {"AfterAutoSave", TState::AutoSaved},
                                                     {"AfterLoad", TState::Loaded}};
    const std::pair<const char*, TCommand> commands[] = {{"CtrlN", TCommand::New}, {"Close", TCommand::Close}, {"Load", TCommand::Load}};
    static std::deque<std::string> names;  // stable addresses for the names
    std::vector<PromptCase> cases;
    for (const auto& [sn, s] : states)
        for (const auto& [cn, cmd] : commands) {
            names.push_back(std::string(sn) + "_" + cn);
            const bool prompt = s == TState::Stroke || s == TState::FailedPacking || s == TState::ClearedAfterSave ||
                                s == TState::AutoSaved;
            cases.push_back({names.back().c_str(), s, cmd, prompt});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, PromptTable, testing::ValuesIn(PromptCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- save and load

TEST_F(Commands, PaintingDuringThePackingStaysUnsaved)
{
    MouseStroke();
    SaveName = Dir.Path() + "/Busy.qaw";
    Cmd().Action("Action_Save_Artwork")->trigger();
    EXPECT_FALSE(Cmd().Action("Action_Save_Artwork")->isEnabled()) << "off until the packer ends";
    Cmd().NoteChange();  // a stroke while the packer runs
    Cmd().WaitForSave();
    EXPECT_TRUE(fs::exists(SaveName));
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    EXPECT_TRUE(Cmd().Action("Action_Save_Artwork")->isEnabled());
    EXPECT_EQ(S().ArtworkFile().FilenameWithFullPath, SaveName);
    EXPECT_EQ(LastUsed().LastArtworkFile, SaveName);
}

TEST_F(Commands, ATruncatedDocumentIsRefusedAndNothingChanges)
{
    MouseStroke();
    const std::string good = Dir.Path() + "/Good.qaw";
    SaveTo(good);
    MouseStroke({-1.0f, 1.0f}, {1.0f, 1.0f});
    const std::string bad = Dir.Path() + "/Broken.qaw";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(bad, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    Form->PushPauseGPU();
    QCoreApplication::processEvents();  // what was queued before the pause has run
    const TLayersState before = ReadLayers(*Form);
    const int undos = S().Undo().UndoCount();
    const std::string file = S().ArtworkFile().FilenameWithFullPath;
    Answer("OK");
    EXPECT_FALSE(Cmd().LoadArtworkWithChecking(bad, false, false));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("Unable to load artwork file")) << Asked[0].Text.toStdString();
    EXPECT_TRUE(ReadLayers(*Form) == before);
    EXPECT_EQ(S().Undo().UndoCount(), undos);
    EXPECT_EQ(S().ArtworkFile().FilenameWithFullPath, file);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    Form->PopPauseGPU();
    // Save goes on to the document it had, not to the broken one.
    SaveName.clear();
    Cmd().Action("Action_Save_Artwork")->trigger();
    Cmd().WaitForSave();
    EXPECT_EQ(S().ArtworkFile().FilenameWithFullPath, good);
}

TEST_F(Commands, ALoadedArtworkHasTheSavedMapsNameAndNoUndo)
{
    Form->PushPauseGPU();
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    S().Settle(30);
    const TLayersState painted = ReadLayers(*Form);
    Form->PopPauseGPU();
    Cmd().NoteChange();
    SaveTo(Dir.Path() + "/Round.qaw");
    Answer("Discard");
    Cmd().NewArtwork();
    EXPECT_EQ(S().Undo().UndoCount(), 0);
    Form->PushPauseGPU();
    ASSERT_TRUE(Cmd().LoadArtworkWithChecking(Dir.Path() + "/Round_preview.jpg", false, false));
    EXPECT_EQ(S().ArtworkFile().ArtworkName, "Round");
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
    EXPECT_EQ(S().Undo().UndoCount(), 0);
    const TLayersState loaded = ReadLayers(*Form);
    Form->PopPauseGPU();
    EXPECT_EQ(loaded.Count, painted.Count);
    EXPECT_TRUE(Form->windowTitle().startsWith("Round")) << Form->windowTitle().toStdString();
}

// Snap-down bakes the paint of every layer into the underlay picture (made at the paint map's
// size times its snap-down scale) and leaves the layers as empty as a new painting's.
TEST_F(Commands, SnapDownBakesThePaintIntoTheUnderlayAndEmptiesTheLayers)
{
    const TFramesPaused paused{*Form};
    const TLayersState blank = ReadLayers(*Form);
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    Cmd().UserAddLayer();
    SessionStroke({-1.5f, 1.0f}, {1.5f, 1.2f});
    S().SettleUntilDry(300);
    Cmd().UserSnapDown(true);
    test::GrabToPng(*Form, "snap_down");
    const TExtraImage& underlay = S().Support().Underlay;
    ASSERT_TRUE(underlay.Loaded);
    const TDim2D paint = S().Sim().GridDim(TSimGrid::sgPaint);
    EXPECT_EQ(underlay.TargetDim.Width, paint.Width * underlay.ScaleFactor);
    const TLayersState after = ReadLayers(*Form);
    ASSERT_FALSE(after.Maps.empty());
    int covered = 0;
    for (const auto& [name, texels] : after.Maps) {
        if (name != "underlay") continue;
        for (std::size_t i = 3; i < texels.size(); i += 4) covered += texels[i] > 0.05f ? 1 : 0;
    }
    // Both strokes, at 4 x 4 texels per paint-map texel.
    EXPECT_GT(covered, 2000) << "the paint is in the underlay";
    // Every layer's paint maps as the new painting's only layer had them, and the active maps.
    int compared = 0;
    for (const auto& [name, texels] : after.Maps) {
        if (name.find("Paint") == std::string::npos) continue;
        const std::string like = std::isdigit(static_cast<unsigned char>(name[0])) ? "0" + name.substr(name.find('/')) : name;
        const auto same = std::find_if(blank.Maps.begin(), blank.Maps.end(), [&](const auto& m) { return m.first == like; });
        ASSERT_NE(same, blank.Maps.end()) << like;
        EXPECT_TRUE(same->second == texels) << name << " is not empty again";
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

// The canvas after a snap-down of all layers shows the paint it showed before: baked into the
// underlay now, under the emptied layers. Frames stay paused, so nothing but the command itself
// can bring the picture into the view.
TEST_F(Commands, TheCanvasStillShowsThePaintAfterASnapDown)
{
    const TFramesPaused paused{*Form};
    TSettingsModel& m = S().Settings();
    m.SetItemIndex(TSettingId::sSnapDownMode, int(TSnapDownMode::sdAllLayers));
    // Only the paint differs from the blank paper: the brush is not drawn.
    m.SetChecked(TSettingId::sCheckBox_TuftMesh_Visible, false);
    m.SetChecked(TSettingId::sCheckBox_Display_Handle, false);
    auto grab = [&] { return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); };
    const QImage blank = grab();
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    Cmd().UserAddLayer();
    SessionStroke({-1.5f, 1.0f}, {1.5f, 1.2f});
    S().SettleUntilDry(300);
    const QImage painted = grab();
    Cmd().Action("Action_SnapDown")->trigger();
    ASSERT_TRUE(S().Support().Underlay.Loaded);
    const QImage snapped = grab();
    test::GrabToPng(*Form, "snap_down_shown");
    // How much darker than the blank paper the picture is, summed over the pixels and channels.
    auto darkness = [&](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x) {
                const QRgb a = blank.pixel(x, y), b = image.pixel(x, y);
                sum += std::max(0, qRed(a) - qRed(b)) + std::max(0, qGreen(a) - qGreen(b)) + std::max(0, qBlue(a) - qBlue(b));
            }
        return sum;
    };
    const double before = darkness(painted), after = darkness(snapped);
    ASSERT_GT(before, 500.0 * 255) << "the strokes show before the snap";
    // The same paint, shown once: neither lost nor laid twice.
    EXPECT_GT(after, before * 0.8) << after / before;
    EXPECT_LT(after, before * 1.25) << after / before;
}

// The snap-down command: from the menu it never asks; from a key it asks while the question is
// on, snaps only on Yes, and "Don't ask again" turns the question off. The layers go as a file
// first in the file mode; a cancelled save, or a stroke in progress, snaps nothing and leaves
// neither a progress hint nor a done hint.
struct TSnapCommandCase {
    const char* Name;
    TSnapDownMode Mode;
    bool ByKey, ConfirmOn;
    const char* Answer;  // the question's answer; nullptr: no question may come
    bool TickDontAsk;
    bool SaveChosen;
    bool Snaps, ConfirmAfter;
    bool DuringStroke = false;
};
std::ostream& operator<<(std::ostream& os, const TSnapCommandCase& c) { return os << c.Name; }

const TSnapCommandCase SnapCommandCases[] = {
    {"MenuNeverAsks", TSnapDownMode::sdAllLayers, false, true, nullptr, false, false, true, true},
    {"KeyAskedYes", TSnapDownMode::sdAllLayers, true, true, "Yes", false, false, true, true},
    {"KeyAskedCancel", TSnapDownMode::sdAllLayers, true, true, "Cancel", false, false, false, true},
    {"KeyDontAskAgain", TSnapDownMode::sdAllLayers, true, true, "Yes", true, false, true, false},
    {"KeyQuestionOff", TSnapDownMode::sdAllLayers, true, false, nullptr, false, false, true, false},
    {"AsFileSaved", TSnapDownMode::sdAllLayersAsFile, false, true, nullptr, false, true, true, true},
    {"AsFileSaveCancelled", TSnapDownMode::sdAllLayersAsFile, false, true, nullptr, false, false, false, true},
    {"RefusedDuringAStroke", TSnapDownMode::sdAllLayers, false, true, nullptr, false, false, false, true, true},
};

class SnapDownCommand : public Commands, public testing::WithParamInterface<TSnapCommandCase> {};

TEST_P(SnapDownCommand, AsksOnlyForAKeyAndSnapsAsChosen)
{
    const TSnapCommandCase& c = GetParam();
    const TFramesPaused paused{*Form};
    TSettingsModel& m = S().Settings();
    m.SetItemIndex(TSettingId::sSnapDownMode, int(c.Mode));
    m.SetChecked(TSettingId::sCheckBox_SnapDown_Confirm, c.ConfirmOn);
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    const int steps = S().Undo().UndoCount();
    const std::string file = Dir.Path() + "/Shelved.qaw";
    SaveName = c.SaveChosen ? file : "";
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        Asked.push_back(q);
        auto* box = c.TickDontAsk ? QApplication::activeModalWidget()->findChild<QCheckBox*>() : nullptr;
        if (box) box->setChecked(true);
        return QString::fromLatin1(c.Answer ? c.Answer : "Cancel");
    });
    QAction* action = Cmd().Action("Action_SnapDown");
    ASSERT_TRUE(action->isEnabled());
    if (c.DuringStroke) {
        Form->Canvas()->makeCurrent();
        S().StrokeDown();
    }
    if (c.ByKey) {
        // A key the user gave it (it has none by default).
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12));
        QTest::keyClick(Form->Canvas(), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    } else {
        action->trigger();
    }
    if (c.DuringStroke) S().StrokeUp();
    Cmd().WaitForSave();
    ASSERT_EQ(Asked.size(), c.Answer ? 1u : 0u);
    if (c.Answer) {
        EXPECT_EQ(Asked[0].Caption, "Confirm");
        EXPECT_TRUE(Asked[0].Text.startsWith("You pressed hotkey for Snap Down")) << Asked[0].Text.toStdString();
        EXPECT_EQ(Asked[0].Buttons, QStringList({"Yes", "Cancel"}));
    }
    EXPECT_EQ(S().Support().Underlay.Loaded, c.Snaps);
    // The stroke in progress saves its own step.
    EXPECT_EQ(S().Undo().UndoCount(), steps + (c.DuringStroke ? 1 : 0) + (c.Snaps ? 1 : 0));
    EXPECT_EQ(m.Checked(TSettingId::sCheckBox_SnapDown_Confirm), c.ConfirmAfter);
    EXPECT_TRUE(action->isEnabled()) << "enabled again after the work";
    EXPECT_FALSE(Cmd().ProgressHintShowing());
    EXPECT_EQ(Cmd().LastHint() == "Layers snapped down", c.Snaps) << "the done hint only for work done";
    if (c.Snaps) {
        const TDim2D paint = S().Sim().GridDim(TSimGrid::sgPaint);
        EXPECT_EQ(S().Support().Underlay.TargetDim, (TDim2D{paint.Width * 6, paint.Height * 6})) << "the default scale";
    }
    EXPECT_EQ(fs::exists(file), c.SaveChosen) << "a file only when the mode saves first";
}
INSTANTIATE_TEST_SUITE_P(Rows, SnapDownCommand, testing::ValuesIn(SnapCommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Commands, DuplicateCopiesTheLayerAboveItAndUndoesInOneStep)
{
    Form->PushPauseGPU();
    SessionStroke({-2.0f, -0.5f}, {2.0f, 0.5f});
    const TLayersState before = ReadLayers(*Form);
    const int source = S().Layers().ActiveLayerIndex();
    Cmd().UserDuplicateLayer();
    EXPECT_EQ(Cmd().LastHint(), "Layer duplicated");
    const TLayersState after = ReadLayers(*Form);
    ASSERT_EQ(after.Count, before.Count + 1);
    EXPECT_EQ(S().Layers().ActiveLayerIndex(), source);
    // The copy and the source hold the same maps.
    std::map<std::string, const std::vector<float>*> byName;
    for (const auto& [name, data] : after.Maps) byName[name] = &data;
    int compared = 0;
    for (const auto& [name, data] : after.Maps) {
        if (!name.starts_with(std::to_string(source) + "/")) continue;
        const std::string twin = std::to_string(source + 1) + name.substr(name.find('/'));
        ASSERT_TRUE(byName.count(twin)) << twin;
        EXPECT_TRUE(*byName[twin] == data) << name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
    ASSERT_TRUE(Form->DoUserUndo());
    const TLayersState undone = ReadLayers(*Form);
    EXPECT_EQ(undone.Count, before.Count);
    Form->PopPauseGPU();
}

// ---------------------------------------------------------------- command lines

TEST_F(Commands, CommandLinesLoadAndTakeColoursAndRefuseMalformedOnes)
{
    MouseStroke();
    const std::string doc = Dir.Path() + "/Handed.qaw";
    SaveTo(doc);
    const TColor32 start = S().Head().BrushLoading->DepositColor32();
    Answer("OK");
    EXPECT_FALSE(Form->HandleCommandLine({"-c", "FF8000"}));
    EXPECT_EQ(S().Head().BrushLoading->DepositColor32() & 0xFFFFFFu, 0xFF8000u);
    EXPECT_TRUE(Asked.empty());
    for (const char* bad : {"ff8000", "#FF8000"}) {
        Asked.clear();
        const TColor32 kept = S().Head().BrushLoading->DepositColor32();
        EXPECT_FALSE(Form->HandleCommandLine({"-c", bad}));
        ASSERT_EQ(Asked.size(), 1u) << bad;
        EXPECT_TRUE(Asked[0].Text.contains("Error accepting -c parameter")) << Asked[0].Text.toStdString();
        EXPECT_EQ(S().Head().BrushLoading->DepositColor32(), kept) << bad << " must not turn the colour black";
    }
    (void)start;
    Asked.clear();
    const TColor32 kept = S().Head().BrushLoading->DepositColor32();
    EXPECT_FALSE(Form->HandleCommandLine({"-C", "00FF00"}));
    EXPECT_FALSE(Form->HandleCommandLine({"-c", "00FF00", doc.c_str()}));
    EXPECT_EQ(S().Head().BrushLoading->DepositColor32(), kept);
    EXPECT_TRUE(Asked.empty());
    // A second start hands its document over: the prompt first, then the load.
    MouseStroke({-1.0f, 1.0f}, {1.0f, 1.0f});
    Asked.clear();
    Answer("Discard");
    EXPECT_TRUE(Form->HandleCommandLine({QString::fromStdString(doc)}));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("About to load file")) << Asked[0].Text.toStdString();
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
    EXPECT_EQ(S().ArtworkFile().ArtworkName, "Handed");
}

} // namespace
} // namespace quillora
