// The brush-shaped pen in the assembled program, driven by a stand-in for its sensor library
// (tests/input/devices/FakeBrushPenLibrary.c) that plays a contact script on its own thread.
// The painter turns the pen on with the settings window's "Brush Pen" switch: without the
// library, or with a broken one, the switch goes back off with a message; with it, a scripted
// down, 40 moves and up paint along the path as one undo step, a contact in the top-left corner
// undoes, and a stroke whose up is lost still ends.
#include "ProgramFixture.h"

#include "brush/BrushHead.h"
#include "brush/Tuft.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Colors.h"
#include "foundation/GlobalPaths.h"
#include "input/InputManager.h"
#include "mainwindow/BrushPen.h"
#include "panels/GradientEditor.h"
#include "panels/RollUpPanel.h"
#include "panels/colors/BrushPenPage.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/FrColors.h"
#include "params/EngineSettings.h"
#include "params/SettingsPages.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/BrushPenSensorSection.h"
#include "settings/FormSettings.h"
#include "settings/SettingsControlProbe.h"
#include "view/CanvasScene.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quillora::test {
namespace {

class BrushPenProgram : public TProgramFixture {
protected:
    using TMake = void (*)(void*, double, double, double, double, double, int, int, int);
    using TQueue = void (*)(const void*, std::uint32_t);
    using TWait = int (*)(int);

    TBrushPenManager& Pen() { return Window().InputManager().BrushPen; }
    QCheckBox* Switch() { return SettingsWindow()->findChild<QCheckBox*>("scGPToggleSwitch_BrushPen_Enabled"); }

    // Shows the settings window (F2) and clicks the "Brush Pen" switch as the painter does;
    // returns the message shown meanwhile, if any.
    QString ClickTheSwitch()
    {
        TFormSettings* settings = SettingsWindow();
        if (!settings->isVisible()) PressKey(Qt::Key_F2);
        EXPECT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
        QString told;
        Reply = [&told](const TModalQuestion& q) {
            told = q.Text;
            return QStringLiteral("OK");
        };
        QCheckBox* box = Switch();
        EXPECT_NE(box, nullptr);
        if (!box) return {};
        box->ensurePolished();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Reply = nullptr;
        return told;
    }

    // The page of the "Brush Pen" section that holds w comes to the front, as the painter clicks
    // its tab.
    void ShowPageOf(QWidget* w)
    {
        auto* pages = SettingsWindow()->findChild<QTabWidget*>("PageControl_BrushPen");
        ASSERT_NE(pages, nullptr);
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(w)) {
                pages->setCurrentIndex(i);
                return;
            }
    }

    // The switch on (a click unless an earlier run of this home left it on).
    QString TurnOn()
    {
        TFormSettings* settings = SettingsWindow();
        if (!settings->isVisible()) PressKey(Qt::Key_F2);
        EXPECT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
        return Switch()->isChecked() ? QString() : ClickTheSwitch();
    }

    // The stand-in's script entries, from the library the program loaded.
    bool BindScript(const std::string& folder)
    {
        const std::string file = folder + "/" + TBrushPenManager::LibraryName;
        void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return false;
        Make = reinterpret_cast<TMake>(::dlsym(h, "FakeBrushPen_MakeContact"));
        Queue = reinterpret_cast<TQueue>(::dlsym(h, "FakeBrushPen_Queue"));
        Wait = reinterpret_cast<TWait>(::dlsym(h, "FakeBrushPen_WaitPlayed"));
        ::dlclose(h);
        return Make && Queue && Wait;
    }
    // A contact at a point of the canvas (its screen pixels go to the library's record).
    TContactData At(QPointF canvasPos, int id, int status, int type = otBrushBig)
    {
        const QPointF screen = Window().Canvas()->mapToGlobal(canvasPos);
        TContactData c;
        Make(&c, screen.x(), screen.y(), 60, 50, 0.3, id, type, status);
        return c;
    }
    void Play(const std::vector<TContactData>& frame) { Queue(frame.data(), std::uint32_t(frame.size())); }
    // One sensor frame, then a wait until a frame of the program used it: a sensor slower than
    // the program's frames, whatever the machine's load.
    void PlayInTurn(const std::vector<TContactData>& frame)
    {
        const std::uint64_t before = Pen().ProcessedFrameCount();
        Play(frame);
        ASSERT_TRUE(Wait(20000));
        ASSERT_TRUE(WaitUntil([&] { return Pen().QueuedFrames() == 0 && Pen().ProcessedFrameCount() > before; }, 20000));
    }
    // Waits until the library played all it was given and the program took it.
    void Settle()
    {
        ASSERT_TRUE(Wait(20000));
        ASSERT_TRUE(WaitUntil([&] { return Pen().QueuedFrames() == 0; }, 20000));
    }
    int Undos() { return Window().Session()->Undo().UndoCount(); }
    // A stroke of the pen: down, moves along the path, then finish (the up, or its loss).
    void PenStroke(QPointF from, QPointF to, int id, const std::function<void()>& finish)
    {
        ASSERT_NO_FATAL_FAILURE(PlayInTurn({At(from, id, csDown)}));
        for (int k = 1; k <= 40; ++k) ASSERT_NO_FATAL_FAILURE(PlayInTurn({At(from + (to - from) * (k / 40.0), id, csMoved)}));
        finish();
        ASSERT_NO_FATAL_FAILURE(Settle());
        // Bounds against a hang: the stroke ends within the pen's silent frames.
        ASSERT_TRUE(WaitUntil([&] { return !Pen().IsStroking() && !Window().Stroking(); }, 30000))
            << "the stroke stayed on the paper";
    }

    TMake Make = nullptr;
    TQueue Queue = nullptr;
    TWait Wait = nullptr;
};

TEST_F(BrushPenProgram, TheSwitchLoadsThePenAndItsContactsPaintUndoAndEnd)
{
    QTemporaryDir none;
    BrushPenLibraryFolder() = none.path().toStdString();
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();

    // No library: the reason, and the switch back off.
    EXPECT_EQ(ClickTheSwitch(), "Brush pen library not found: wcBrushPenDLL_x64_Release.so");
    EXPECT_TRUE(ConsoleShows("DLL not found: wcBrushPenDLL_x64_Release.so"));
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_FALSE(m.Checked(TSettingId::sscGPToggleSwitch_BrushPen_Enabled));
    EXPECT_FALSE(Pen().Enabled());

    // A library without one of its entries: the same, naming the entry.
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_NOMAPPING_DIR;
    EXPECT_FALSE(ClickTheSwitch().isEmpty());
    EXPECT_TRUE(ConsoleShows("Procedure WBP_SetMappingMatrix failed to load properly."));
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_FALSE(Pen().Enabled());

    // The library: on and started, with the sensor's calibration set before it came.
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPen_Thres, 321);
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPenSensorShiftY, 7);
    m.SetValue(TSettingId::sscGPNumericEdit_MinAgeToSend, 4);
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_DIR;
    EXPECT_TRUE(ClickTheSwitch().isEmpty());
    ASSERT_TRUE(Switch()->isChecked());
    ASSERT_TRUE(Pen().Enabled());
    ASSERT_TRUE(Pen().DLLStarted());
    EXPECT_EQ(Pen().GetThresholdBin(), 321);
    EXPECT_EQ(Pen().GetMappingMatrix(), (std::array<double, 6>{1, 0, 0, 0, 1, 7}));
    EXPECT_EQ(Pen().GetMinAgeToSend(), 4u);
    EXPECT_EQ(Pen().GetObjectRecognitionInputRange(), (std::pair<double, double>{0, 2047}));
    ASSERT_TRUE(BindScript(QUILLORA_FAKE_BRUSHPEN_DIR));
    if (auto* section = SettingsWindow()->findChild<TRollUpPanel*>("scExPanel_BrushPen")) GrabToPng(*section, "brushpen_section");
    PressKey(Qt::Key_F2);  // the settings window out of the canvas's way
    ASSERT_TRUE(WaitUntil([&] { return !SettingsWindow()->isVisible(); }, 5000));
    Window().activateWindow();

    const QSize size = Window().Canvas()->size();
    const QPointF from(size.width() * 0.3, size.height() * 0.5), to(size.width() * 0.7, size.height() * 0.5);
    const TBitmap32 blank = Picture();
    const int undos = Undos();
    ASSERT_NO_FATAL_FAILURE(PenStroke(from, to, 1, [&] { Play({At(to, 1, csUp)}); }));
    // Each drawn frame counted down the frames in which the pen's down showed the whole brush.
    ASSERT_TRUE(RunFrames(3));
    EXPECT_TRUE(WaitUntil([&] { return !Pen().ShouldRenderMainMesh(); }, 10000)) << "the drawn frames did not count the down's frames";
    ASSERT_TRUE(WaitUntil([&] { return Undos() == undos + 1; }, 10000)) << Undos() - undos << " undo steps; messages " << Pen().MessageCount()
        << " strokes " << Pen().StrokeCount() << " frames " << Pen().ProcessedFrameCount();
    const TBitmap32 painted = Picture();
    GrabToPng(*Window().Canvas(), "brushpen_stroke");
    ASSERT_EQ(blank.Width(), painted.Width());
    ASSERT_EQ(blank.Height(), painted.Height());
    // Painted along its path: the middle row of the paper changed between the two ends, not far
    // above or below.
    int along = 0, away = 0;
    const int w = painted.Width(), h = painted.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor32 p = blank.Pixel(x, y), q = painted.Pixel(x, y);
            int most = 0;
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            if (most <= 8) continue;
            if (std::abs(y - h / 2) < h / 6) ++along;
            else if (std::abs(y - h / 2) > h / 3) ++away;
        }
    EXPECT_GT(along, 200) << "the pen's stroke left no mark along its path";
    EXPECT_LT(away, along / 10) << "paint far from the path";
    EXPECT_GT(Pen().MessageCount(), 41u);
    auto* section = SettingsWindow()->findChild<TRollUpPanel*>("scExPanel_BrushPen");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->CaptionButton()->text().startsWith("Brush Pen [Cntct# 1 | Msg# ")) << section->CaptionButton()->text().toStdString();

    // The top-left corner is undo: the stroke goes, no new one starts.
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000))
        << Window().Stroking() << Window().Session()->Head().IsStroking() << Window().Session()->CanUndoRedoNow()
        << Window().Session()->Undo().IsBusy() << Window().SceneCursor().Pressed;
    Play({At(QPointF(20, 20), 2, csDown)});
    Play({At(QPointF(25, 22), 2, csMoved)});
    Play({At(QPointF(25, 22), 2, csUp)});
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_TRUE(WaitUntil([&] { return std::any_of(Commands().LogLines().begin(), Commands().LogLines().end(),
                                                   [](const std::string& l) { return l.starts_with("Undo "); }); },
                          10000)) << "the corner did not undo";
    EXPECT_EQ(Undos(), undos);
    EXPECT_FALSE(Window().Stroking());

    // However its up is lost, a stroke ends: in a frame of three contacts, while the window is
    // paused, or never sent.
    const QPointF a(size.width() * 0.35, size.height() * 0.35), b(size.width() * 0.65, size.height() * 0.4);
    ASSERT_NO_FATAL_FAILURE(PenStroke(a, b, 3, [&] {
        Play({At(b, 3, csUp), At(a, 4, csDown), At(from, 5, csDown)});
    }));
    Play({});  // the sensor clear again
    ASSERT_NO_FATAL_FAILURE(PenStroke(a, b, 6, [&] {
        ASSERT_TRUE(Wait(20000));
        ASSERT_TRUE(WaitUntil([&] { return Pen().QueuedFrames() == 0 && Pen().IsStroking(); }, 20000));
        Window().SetPauseForDialogInteraction(true);
        Play({At(b, 6, csUp)});
        ASSERT_TRUE(Wait(20000));
        ASSERT_TRUE(WaitUntil([&] { return !Pen().IsStroking(); }, 20000));
        Window().SetPauseForDialogInteraction(false);
    }));
    ASSERT_NO_FATAL_FAILURE(PenStroke(a, b, 7, [] {}));
    EXPECT_FALSE(Window().SceneCursor().Pressed);

    // Off: stopped, and the library's thread with it.
    EXPECT_TRUE(ClickTheSwitch().isEmpty());
    EXPECT_FALSE(Pen().Enabled());
    EXPECT_FALSE(Pen().DLLStarted());
}

// The settings window's "Brush Pen" section with the pen loaded, row by row: one control of the
// row's name showing its range and the model's value (the default on a fresh start), a click or
// key that writes the model once, a model write that moves the control, and the pen holding what
// the row pushes to it.
TEST_F(BrushPenProgram, TheBrushPenSectionsRowsEachHaveOneControlThatReachesThePen)
{
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_DIR;
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    ASSERT_TRUE(ClickTheSwitch().isEmpty());
    ASSERT_TRUE(Pen().Enabled());
    TFormSettings* settings = SettingsWindow();
    settings->SetDevModeEnabled(true);
    settings->SetUserLevel(3);
    m.SetItemIndex(TSettingId::sComboBox_Beta_Level, MaxBetaLevel(TUserLevel::ulDeveloper));
    settings->SetActiveTab(mtAppMenu);

    // What the pen holds for each row that tunes it.
    TBrushPenManager& pen = Pen();
    const std::map<TSettingId, std::function<double()>> pushed = {
        {TSettingId::sscGPToggleSwitch_BrushPen_Enabled, [&] { return pen.Enabled() ? 1.0 : 0.0; }},
        {TSettingId::sFrBarSpinEdit_BrushPen_Smoothing, [&] { return double(pen.Smoothing); }},
        {TSettingId::sComboBox_BrushPen_FingerMode, [&] { return double(int(pen.FingerMode)); }},
        {TSettingId::sCheckBox_BrushPen_AutoSwitchSmallBrush, [&] { return pen.AutoSwitchSmallBrush ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPen_ControllingVirtualBrush, [&] { return pen.IsControllingVirtualBrush ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPen_ScalingVirtualBrush, [&] { return pen.IsScalingVirtualBrush ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPen_AnglePreference, [&] { return pen.AnglePreference ? 1.0 : 0.0; }},
        {TSettingId::sFrBarSpinEdit_BrushPen_UpStateCountThres, [&] { return double(pen.UpStateCountThres); }},
        {TSettingId::sCheckBox_BrushPen_AutoResetManipluation, [&] { return pen.FlagAutoResetManipluation ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPenLoggingEnabled, [&] { return pen.LoggingEnabled ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPen_DebugMT, [&] { return pen.DebugMT ? 1.0 : 0.0; }},
        // The sensor's calibration, as the library holds it.
        {TSettingId::sscGPNumericEdit_BrushPen_Thres, [&] { return pen.GetThresholdBin(); }},
        {TSettingId::sscGPNumericEdit_BrushPenObjRecogMin, [&] { return pen.GetObjectRecognitionInputRange().first; }},
        {TSettingId::sscGPNumericEdit_BrushPenObjRecogMax, [&] { return pen.GetObjectRecognitionInputRange().second; }},
        {TSettingId::sscGPNumericEdit_MappingScaleX, [&] { return pen.GetMappingMatrix()[0]; }},
        {TSettingId::sscGPNumericEdit_BrushPenSensorShiftX, [&] { return pen.GetMappingMatrix()[2]; }},
        {TSettingId::sscGPNumericEdit_MappingScaleY, [&] { return pen.GetMappingMatrix()[4]; }},
        {TSettingId::sscGPNumericEdit_BrushPenSensorShiftY, [&] { return pen.GetMappingMatrix()[5]; }},
        {TSettingId::sscGPNumericEdit_MinAgeToSend, [&] { return double(pen.GetMinAgeToSend()); }},
        // The 2-D ellipse, and the brush's ink.
        {TSettingId::sComboBox_BrushPenMeshMode,
         [&] { return Window().Session()->Head().MainTuft().Surface.DirectEllipseMode() == pen.DirectEllipseMode
                          ? (pen.DirectEllipseMode ? 0.0 : 1.0) : -1.0; }},
        {TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor, [&] {
             return Window().SceneCursor().TouchEllipseScale == pen.DirectEllipseScale ? double(pen.DirectEllipseScale) : -1.0; }},
        {TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor_thin, [&] { return double(pen.DirectEllipseScale_Thin); }},
        {TSettingId::sFrBarSpinEdit_BrsuhPenEllipseNodeCount, [&] { return double(pen.EllipseNodeCount); }},
        {TSettingId::sFrBarSpinEdit_BrushPen_TexScale, [&] { return double(pen.TexScale); }},
        {TSettingId::sFrBarSpinEdit_BrushPenEllipsePressure, [&] { return double(pen.FixedBrushPressure); }},
        {TSettingId::sCheckBox_BrushPen_Ellipse_Visualize,
         [&] { return Window().CanvasScene()->Node("DGLBrushPenEllipse").Visible() ? 1.0 : 0.0; }},
        {TSettingId::sCheckBox_BrushPenTouchDownDebug, [&] { return pen.DebugTouchDown ? 1.0 : 0.0; }},
        {TSettingId::sFrBarSpinEdit_BrushPenEllipseHeight, [&] { return double(pen.EllipseHeight); }},
        {TSettingId::sFrBarSpinEdit_BrushPen_RenderMainMeshCount, [&] { return double(pen.RenderMainMeshTickCount); }},
        {TSettingId::sCheckBox_BrushPen_AllowIdleState, [&] { return pen.AllowIdleState() ? 1.0 : 0.0; }},
        {TSettingId::sFrameSlider_ConsumeRate, [&] { return double(Window().Session()->Head().VeryEasyWetness.ConsumptionRate); }},
        {TSettingId::sCheckBox_Debug_InkConsumption,
         [&] { return Window().Session()->Head().VeryEasyWetness.DebugInkConsumption ? 1.0 : 0.0; }},
        // The zoom the 2-D ellipse mode allows.
        {TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale, [&] { return double(pen.MaxPixelScale); }},
        {TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale, [&] { return double(pen.MinPixelScale); }},
        {TSettingId::sCheckBox_BrushPen_RestrictZoom, [&] { return pen.RestrictPixelScale ? 1.0 : 0.0; }},
    };
    // The section's pushed rows that set nothing the pen holds: the height factor is read on
    // each contact and keeps the big or small brush's factor (the two hidden rows, read when the
    // pen switches brushes); "Auto" sets the texture scale row from the zoom (the 2-D ellipse
    // test).
    const std::set<TSettingId> actOnUse = {
        TSettingId::sFrBarSpinEdit_BrushPenBrushScaleFactor, TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushBig,
        TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushSmall, TSettingId::sCheckBox_BrushPen_Auto_TexScale,
        TSettingId::sCheckBox_BrushPen_Auto_Pressure};
    auto holds = [&](TSettingId id) {
        const auto at = pushed.find(id);
        if (at != pushed.end()) {
            EXPECT_NEAR(at->second(), m.Value(id), 1e-6) << "the pen holds another value";
        }
    };

    const auto section = std::find_if(SettingsWindowPages().begin(), SettingsWindowPages().end(),
                                      [](const TSettingsPageSection& s) { return s.Name == "scExPanel_BrushPen"; });
    ASSERT_NE(section, SettingsWindowPages().end());
    ASSERT_NE(settings->Section(section->Name), nullptr);
    settings->Section(section->Name)->SetRollUpState(false);
    std::size_t reached = 0;
    for (const TSettingsPageControl& c : section->Controls) {
        const TSettingInfo& row = SettingInfo(c.Id);
        const QString name = QString::fromUtf8(row.Control.data(), qsizetype(row.Control.size()));
        SCOPED_TRACE(name.toStdString());
        if (row.Use == TSettingUse::suPushOnChange && c.Widget != TSettingsWidgetKind::swRollUp) {
            EXPECT_TRUE(pushed.contains(c.Id) || actOnUse.contains(c.Id)) << "a pushed row with no case";
        }
        const QList<QWidget*> found = settings->findChildren<QWidget*>(name);
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found.front();
        const TShown shown = Shown(w);
        ASSERT_TRUE(shown.Known);
        EXPECT_NEAR(shown.Min, row.Min, 1e-9);
        EXPECT_NEAR(shown.Max, row.Max, 1e-9);
        const double before = m.Value(c.Id);
        EXPECT_NEAR(shown.Value, before, 1e-6);
        if (c.Id != TSettingId::sscGPToggleSwitch_BrushPen_Enabled && c.Id != TSettingId::sscExPanel_BrushPen) {
            EXPECT_NEAR(before, row.Default, 1e-6) << "not the row's default on a fresh start";
        }
        holds(c.Id);

        int writes = 0;
        const auto token = m.Subscribe([&](TSettingId id, double) { writes += id == c.Id; }, true);
        ASSERT_NO_FATAL_FAILURE(ShowPageOf(w));
        ASSERT_TRUE(w->isEnabled());
        ASSERT_TRUE(Nudge(w, before < row.Max));
        EXPECT_EQ(writes, 1);
        EXPECT_NE(m.Value(c.Id), before);
        EXPECT_NEAR(Shown(w).Value, m.Value(c.Id), 1e-6);
        holds(c.Id);
        const double other = before == row.Max ? row.Min : row.Max;
        m.SetValue(c.Id, other);
        EXPECT_NEAR(Shown(w).Value, m.Value(c.Id), 1e-6);
        holds(c.Id);
        m.SetValue(c.Id, before);
        EXPECT_NEAR(Shown(w).Value, before, 1e-6);
        holds(c.Id);
        m.Unsubscribe(token);
        reached += pushed.count(c.Id);
    }
    EXPECT_EQ(reached, pushed.size()) << "a row that tunes the pen is not in the section";
    // Turned back on by the model, the pen runs again.
    EXPECT_TRUE(pen.Enabled());
    EXPECT_TRUE(pen.DLLStarted());
    TRollUpPanel* panel = settings->Section(section->Name);

    // "Read sensor values" shows what the library holds.
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPen_Thres, 150);
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPenSensorShiftX, 12);
    m.SetValue(TSettingId::sscGPNumericEdit_MappingScaleY, 2.5);
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPenObjRecogMin, 10);
    m.SetValue(TSettingId::sscGPNumericEdit_BrushPenObjRecogMax, 2000);
    m.SetValue(TSettingId::sscGPNumericEdit_MinAgeToSend, 3);
    auto* read = settings->findChild<QPushButton*>("Button_BrushPen_GetThreshold");
    auto* console = settings->findChild<QPlainTextEdit*>("Memo_BrushPenConsole");
    ASSERT_TRUE(read && console);
    ShowPageOf(read);
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_EQ(console->toPlainText().toStdString(),
              "Threshold 150\nMapping 1.00, 0.00, 12.00, 0.00, 2.50, 0.00\nRecog Range 10, 2000\nMin Age To Send 3");
    EXPECT_TRUE(WaitUntil([&] { return panel->height() >= panel->minimumSizeHint().height(); }, 5000))
        << "the section squeezes its rows: " << panel->height() << " of " << panel->minimumSizeHint().height();
    GrabToPng(*panel, "brushpen_section_rows");
}

// Rows of the picture that a stroke changed, in the column at x: the height of its band.
int BandHeight(const TBitmap32& blank, const TBitmap32& painted, int x, int fromY, int toY)
{
    int top = -1, bottom = -1;
    for (int y = std::max(0, fromY); y < std::min(painted.Height(), toY); ++y) {
        const TColor32 p = blank.Pixel(x, y), q = painted.Pixel(x, y);
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        if (most <= 8) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// The 2-D ellipse mode, as the painter uses it: the switch puts the pen in it, the contact's
// ellipse (sized by the "2D Ellipse" page) is what paints, at the page's fixed pressure, and the
// switch off gives the simulated brush back. The Debug page's buttons reach the pen and the
// view, and "Auto" sets the texture scale from the zoom.
TEST_F(BrushPenProgram, TheTwoDEllipseModePaintsTheContactsEllipse)
{
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_DIR;
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    ASSERT_TRUE(TurnOn().isEmpty());
    ASSERT_TRUE(Pen().Enabled());
    ASSERT_TRUE(BindScript(QUILLORA_FAKE_BRUSHPEN_DIR));
    TTuftSurface& surface = Window().Session()->Head().MainTuft().Surface;
    auto* meshMode = SettingsWindow()->findChild<QComboBox*>("ComboBox_BrushPenMeshMode");
    ASSERT_NE(meshMode, nullptr);
    EXPECT_EQ(meshMode->currentText(), "2D Ellipse");
    EXPECT_TRUE(Pen().DirectEllipseMode);
    EXPECT_TRUE(surface.DirectEllipseMode());
    EXPECT_TRUE(Window().CanvasScene()->Node("DCBrushPen").Visible());
    EXPECT_FALSE(m.Checked(TSettingId::sCheckBox_LinkStripe_Enabled)) << "the link stripes stay on with the pen";

    // "Allow idle state": the sensor stops when the program rests and starts at the next input.
    m.SetChecked(TSettingId::sCheckBox_BrushPen_AllowIdleState, true);
    EXPECT_TRUE(WaitUntil([&] { return !Pen().DLLStarted(); }, 30000)) << "the program never rested";
    QTest::mouseMove(Window().Canvas(), QPoint(40, 40));
    QTest::mouseMove(Window().Canvas(), QPoint(60, 50));
    EXPECT_TRUE(WaitUntil([&] { return Pen().DLLStarted(); }, 5000));
    m.SetChecked(TSettingId::sCheckBox_BrushPen_AllowIdleState, false);
    EXPECT_TRUE(Pen().DLLStarted());

    // "Auto" ticked again: the texture scale from the zoom.
    m.SetChecked(TSettingId::sCheckBox_BrushPen_Auto_TexScale, false);
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_TexScale, 3);
    m.SetChecked(TSettingId::sCheckBox_BrushPen_Auto_TexScale, true);
    EXPECT_NEAR(m.Value(TSettingId::sFrBarSpinEdit_BrushPen_TexScale),
                std::clamp(double(TBrushPenManager::GetTexScale(Window().GetPixelScaling(), 1, 20)), 1.0, 20.0), 0.006);
    EXPECT_NEAR(Pen().TexScale, m.Value(TSettingId::sFrBarSpinEdit_BrushPen_TexScale), 1e-6);

    // The zoom keeps within the page's limits while the ellipse paints: a change of a limit
    // brings the view within it, and zoom steps stay inside until "Restrict Zoom" is unticked.
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale, 2.5);
    EXPECT_GE(Window().GetPixelScaling(), 2.5f - 1e-4f);
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale, 3);
    EXPECT_LE(Window().GetPixelScaling(), 3.0f + 1e-4f);
    for (int k = 0; k < 6; ++k) Window().View().ZoomIn();
    EXPECT_NEAR(Window().GetPixelScaling(), 3.0f, 1e-4f);
    for (int k = 0; k < 6; ++k) Window().View().ZoomOut();
    EXPECT_NEAR(Window().GetPixelScaling(), 2.5f, 1e-4f);
    m.SetChecked(TSettingId::sCheckBox_BrushPen_RestrictZoom, false);
    for (int k = 0; k < 3; ++k) Window().View().ZoomOut();
    EXPECT_LT(Window().GetPixelScaling(), 2.4f);
    m.SetChecked(TSettingId::sCheckBox_BrushPen_RestrictZoom, true);
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale, 1);
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale, 10);
    Window().View().ResetView(0);  // back to the whole paper for the strokes

    // The Debug page's buttons.
    ShowPageOf(SettingsWindow()->findChild<QWidget*>("TabSheet_BrushPen_Debug"));
    auto click = [&](const char* name) {
        auto* b = SettingsWindow()->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ShowPageOf(b);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    click("Button_BrushPen_StopDLL");
    EXPECT_FALSE(Pen().DLLStarted());
    click("Button_BrushPen_StartDLL");
    EXPECT_TRUE(Pen().DLLStarted());
    click("Button_ResetManipulator");
    // "Toggle Ellipse" hides and shows the contact's outline on the canvas.
    ASSERT_TRUE(Window().SceneCursor().TouchEllipseVisible);
    click("Button_Toggle_Ellipse");
    EXPECT_FALSE(Window().SceneCursor().TouchEllipseVisible);
    click("Button_Toggle_Ellipse");
    EXPECT_TRUE(Window().SceneCursor().TouchEllipseVisible);
    auto* version = SettingsWindow()->findChild<QLabel*>("Label_BrushPen_DLL_Version");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().startsWith("DLL version ")) << version->text().toStdString();
    if (auto* section = SettingsWindow()->findChild<TRollUpPanel*>("scExPanel_BrushPen")) {
        GrabToPng(*section, "brushpen_debug_page");
        ShowPageOf(SettingsWindow()->findChild<QWidget*>("FrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor"));
        GrabToPng(*section, "brushpen_ellipse_page");
    }

    PressKey(Qt::Key_F2);  // the settings window out of the canvas's way
    ASSERT_TRUE(WaitUntil([&] { return !SettingsWindow()->isVisible(); }, 5000));
    Window().activateWindow();

    // Two strokes of the same contact, the second with the ellipse twice as large: its band is
    // about twice as high. The brush holds the page's pressure meanwhile.
    const QSize size = Window().Canvas()->size();
    const TBitmap32 blank = Picture();
    std::vector<float> pressures;
    auto stroke = [&](double y, int id) {
        const QPointF from(size.width() * 0.3, size.height() * y), to(size.width() * 0.7, size.height() * y);
        ASSERT_NO_FATAL_FAILURE(PenStroke(from, to, id, [&] {
            pressures.push_back(Window().SceneCursor().Pressure);
            Play({At(to, id, csUp)});
        }));
    };
    m.SetValue(TSettingId::sFrBarSpinEdit_BrushPenEllipsePressure, 0.6);
    ASSERT_NO_FATAL_FAILURE(stroke(0.3, 1));
    m.SetValue(TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor, 2);
    ASSERT_NO_FATAL_FAILURE(stroke(0.7, 2));
    ASSERT_TRUE(WaitUntil([&] { return Commands().CanUndoRedoNow(); }, 10000));
    const TBitmap32 painted = Picture();
    GrabToPng(*Window().Canvas(), "brushpen_ellipse_strokes");
    const int w = painted.Width(), h = painted.Height();
    const int small = BandHeight(blank, painted, w / 2, 0, h / 2), large = BandHeight(blank, painted, w / 2, h / 2, h);
    RecordProperty("band_rows_factor_1", small);
    RecordProperty("band_rows_factor_2", large);
    EXPECT_GT(small, 4) << "the first stroke left no band";
    EXPECT_GT(large, small * 1.4) << small << " then " << large;  // 38 then 63 rows here: the wet edge adds to both
    EXPECT_LT(large, small * 2.6) << small << " then " << large;
    for (float p : pressures) EXPECT_NEAR(p, 0.6, 0.05);
    // The brush's tufts showed only in the frames after each down; the contact was read out.
    EXPECT_TRUE(WaitUntil([&] { return Window().TuftsHiddenByBrushPen(); }, 20000));
    auto text = [&](const char* name) {
        auto* l = SettingsWindow()->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : std::string("(no label)");
    };
    EXPECT_EQ(text("Label_BrushPen_EllipseSize"), "Touch: (60, 50)");
    EXPECT_EQ(text("Label_BrushPen_DetectedType"), "Type: " + TBrushPenManager::ObjectTypeToString(otBrushBig));
    // The ellipse "vis" shows is the last contact's: its centre under the stroke's end.
    ASSERT_TRUE(Window().CanvasScene()->BrushPenEllipse);
    const std::vector<glm::vec3> nodes = Window().CanvasScene()->BrushPenEllipse();
    ASSERT_EQ(int(nodes.size()), int(std::lround(m.Value(TSettingId::sFrBarSpinEdit_BrsuhPenEllipseNodeCount))) + 2);
    glm::vec2 end;
    ASSERT_TRUE(Window().SceneCursor().Ground(QPointF(size.width() * 0.7, size.height() * 0.7), end));
    EXPECT_NEAR(nodes.back().x, end.x, 0.01f);
    EXPECT_NEAR(nodes.back().z, end.y, 0.01f);
    EXPECT_FLOAT_EQ(nodes.back().y, float(m.Value(TSettingId::sFrBarSpinEdit_BrushPenEllipseHeight)));
    EXPECT_FLOAT_EQ(nodes.back().y, -0.01f) << "the ellipse lies just under the paper's surface by default";

    // "vis" outlines it on the canvas.
    m.SetChecked(TSettingId::sCheckBox_BrushPen_Ellipse_Visualize, true);
    ASSERT_TRUE(RunFrames(2));
    GrabToPng(*Window().Canvas(), "brushpen_ellipse_vis");
    m.SetChecked(TSettingId::sCheckBox_BrushPen_Ellipse_Visualize, false);

    // The 3-D mesh: the contact's shape leans the brush, and the section shows what it derived.
    m.SetItemIndex(TSettingId::sComboBox_BrushPenMeshMode, 1);
    ASSERT_FALSE(Pen().DirectEllipseMode);
    ASSERT_NO_FATAL_FAILURE(stroke(0.5, 3));
    EXPECT_FALSE(Window().TuftsHiddenByBrushPen());
    EXPECT_EQ(text("Label_BrushPen_DerivedTilt").rfind("Tilt: ", 0), 0u) << text("Label_BrushPen_DerivedTilt");
    EXPECT_EQ(text("Label_BrushPen_Turn").rfind("Turn:", 0), 0u) << text("Label_BrushPen_Turn");
    EXPECT_EQ(text("Label_BrushPen_InducedPressure").rfind("Pressure: ", 0), 0u) << text("Label_BrushPen_InducedPressure");
    EXPECT_GT(std::abs(Window().Session()->BrushPose().Roll), 1.0f);
    // "Reset Angles" stands the brush upright; "Demo Ready" hides the contact's outline and
    // makes the brush stiff.
    PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return SettingsWindow()->isVisible(); }, 5000));
    if (auto* section = SettingsWindow()->findChild<TRollUpPanel*>("scExPanel_BrushPen")) {
        ShowPageOf(SettingsWindow()->findChild<QWidget*>("Label_BrushPen_DerivedTilt"));
        GrabToPng(*section, "brushpen_mesh_page");
    }
    click("Button_BrushPen_ResetAngles");
    EXPECT_EQ(Window().Session()->BrushPose().Roll, 0.0f);
    EXPECT_EQ(Window().Session()->BrushPose().Pitch, 0.0f);
    EXPECT_EQ(text("Label_BrushPen_DerivedTilt"), "Tilt: 90.0\u00b0");
    m.SetItemIndex(TSettingId::sComboBox_BrushDetails, 4);
    click("Button_BrushPenDemoReady");
    EXPECT_FALSE(Window().SceneCursor().TouchEllipseVisible);
    EXPECT_EQ(m.Value(TSettingId::sFrameImageSlider_Brush_Stiffness), 1.0);
    // The brush details go to "None": the brush is hidden, the pen's contact stands for it.
    EXPECT_EQ(SettingsWindow()->BrushUILevel(), 0);
    EXPECT_EQ(m.Value(TSettingId::sFrameSlider_UI_Brush_Details), 0.0);
    EXPECT_TRUE(m.Checked(TSettingId::sCheckBox_Force_Hidden_Brush));
    m.SetItemIndex(TSettingId::sComboBox_BrushDetails, DefaultBrushUILevel);
    m.SetValue(TSettingId::sFrameImageSlider_Brush_Stiffness, SettingInfo(TSettingId::sFrameImageSlider_Brush_Stiffness).Default);
    m.SetItemIndex(TSettingId::sComboBox_BrushPenMeshMode, 0);

    // Off: the simulated brush again.
    ASSERT_TRUE(ClickTheSwitch().isEmpty());
    EXPECT_TRUE(m.Checked(TSettingId::sCheckBox_LinkStripe_Enabled));
    EXPECT_FALSE(Pen().Enabled());
    EXPECT_EQ(meshMode->currentText(), "3D Mesh");
    EXPECT_FALSE(Pen().DirectEllipseMode);
    EXPECT_FALSE(surface.DirectEllipseMode());
    EXPECT_FALSE(Window().CanvasScene()->Node("DCBrushPen").Visible());
    // The next run of this home starts from the factory values.
    for (TSettingId id : {TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor, TSettingId::sFrBarSpinEdit_BrushPenEllipsePressure,
                          TSettingId::sFrBarSpinEdit_BrushPen_TexScale, TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale,
                          TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale})
        m.SetValue(id, SettingInfo(id).Default);
}

// The colour panel's brush-pen page as the painter reaches it with the pen on: "Demo Ready" puts
// the panel on the page (F7 shows it). A press of the inkstone wets the brush's very-easy wetness
// by a level and one of the towel dries it; with "Consume" on, a stroke of the pen runs the ink
// down and the bar falls below its mark, left at the level the brush was loaded at, until the
// inkstone loads it again. Its pans load the brush, its eraser button is the brush's eraser, and
// a double click on the "Paint Load" tab gives the whole panel back.
TEST_F(BrushPenProgram, TheColourPanelsBrushPenPageWetsDriesAndShowsTheInkLeft)
{
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_DIR;
    StartProgram();
    TSettingsModel& m = Window().Session()->Settings();
    TVeryEasyWetness& ink = Window().Session()->Head().VeryEasyWetness;
    TBrushLoading& loading = *Window().Session()->Head().BrushLoading;
    ASSERT_TRUE(TurnOn().isEmpty());
    ASSERT_TRUE(Pen().Enabled());
    ASSERT_TRUE(BindScript(QUILLORA_FAKE_BRUSHPEN_DIR));
    TFrColors* colors = Window().Tools().ColorPanel();
    ASSERT_NE(colors, nullptr);
    TBrushPenPage& page = *colors->scGPPanel_WacomUI();
    ASSERT_FALSE(colors->WacomSimplePaintingMode());

    auto* demo = SettingsWindow()->findChild<QPushButton*>("Button_BrushPenDemoReady");
    ASSERT_NE(demo, nullptr);
    ShowPageOf(demo);
    QTest::mouseClick(demo, Qt::LeftButton);
    ASSERT_TRUE(colors->WacomSimplePaintingMode());
    // The brush goes on as wet as it was, in very-easy levels (0.33 is within level 10's 40 %).
    EXPECT_EQ(ink.VeryEasyWetness, 10.0f);
    EXPECT_NEAR(loading.MasterWetness().Value, 0.40f, 1e-4f);
    if (!colors->isVisible()) PressKey(Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return page.isVisible(); }, 5000)) << "F7 did not show the colour panel";
    EXPECT_FALSE(colors->ColorProfileManager()->isVisible());
    EXPECT_FALSE(colors->PageControl_Color_Source()->isVisible());
    EXPECT_EQ(page.mbColorPalette_wacom()->Colors, colors->mbColorPalette()->Colors);
    EXPECT_EQ(page.GradientEditor_Wacom()->Gradient().Stops(), loading.Base().Stops());

    TWetnessBar& bar = *page.scProgressBar_BrushPenUI_Wetness();
    auto shows = [&](int wetness, int mark) {
        return bar.Value() == wetness && bar.Threshold() == mark &&
               page.scGPLabel_BrushPen_Wetness()->text() == QString::number(wetness);
    };
    // Pressed, held for a few frames and let go, as the painter does.
    auto hold = [&](QToolButton* tool) {
        QTest::mousePress(tool, Qt::LeftButton);
        EXPECT_TRUE(RunFrames(3));
        QTest::mouseRelease(tool, Qt::LeftButton);
    };
    const struct {
        const char* Name;
        float From;
        bool Inkstone;
        float To;
    } presses[] = {
        {"InkstoneWets", 6, true, 7},  {"TowelDries", 6, false, 5},         {"TowelStopsAtOne", 1, false, 1},
        {"InkstoneStopsAtTwelve", 12, true, 12}, {"TowelFromBetweenLevels", 4.6f, false, 4},
    };
    for (const auto& c : presses) {
        SCOPED_TRACE(c.Name);
        m.SetValue(TSettingId::sFrameSlider_VeryEasyWetness, c.From);  // the settings window's slider
        EXPECT_TRUE(shows(int(std::lround(c.From)), int(std::lround(c.From))));
        hold(c.Inkstone ? page.Image32Inkstone() : page.Image32_TowelVE());
        EXPECT_EQ(ink.VeryEasyWetness, c.To);
        EXPECT_EQ(m.Value(TSettingId::sFrameSlider_VeryEasyWetness), c.To) << "the settings window's slider did not follow";
        EXPECT_TRUE(shows(int(c.To), int(c.To))) << bar.Value() << " " << bar.Threshold();
    }

    // "Consume": the pen's stroke uses the ink; the bar shows what is left below the mark.
    auto* consume = page.findChild<QCheckBox*>("scGPToggleSwitch_BrushPen_ConsumingInk");
    ASSERT_NE(consume, nullptr);
    QTest::mouseClick(consume, Qt::LeftButton, {}, QPoint(8, consume->height() / 2));
    ASSERT_TRUE(m.Checked(TSettingId::sscGPToggleSwitch_BrushPen_ConsumingInk));
    EXPECT_TRUE(ink.UseConsumption);
    m.SetValue(TSettingId::sFrameSlider_VeryEasyWetness, 11);
    ASSERT_TRUE(shows(11, 11));
    GrabToPng(*colors, "brushpen_page_loaded");
    const QSize size = Window().Canvas()->size();
    const QPointF from(size.width() * 0.2, size.height() * 0.5), to(size.width() * 0.8, size.height() * 0.5);
    ASSERT_NO_FATAL_FAILURE(PenStroke(from, to, 1, [&] { Play({At(to, 1, csUp)}); }));
    const float left = ink.EasyLevelConsumed;
    EXPECT_LT(left, 10.5f) << "the stroke used no ink";
    EXPECT_GE(left, 1.0f);
    EXPECT_TRUE(shows(int(std::lround(left)), 11)) << bar.Value() << " " << bar.Threshold();
    GrabToPng(*colors, "brushpen_page_consumed");
    // The inkstone loads the brush again, a level above what was left.
    const int before = int(std::lround(left));
    hold(page.Image32Inkstone());
    EXPECT_EQ(ink.VeryEasyWetness, float(before + 1));
    EXPECT_TRUE(shows(before + 1, before + 1));
    QTest::mouseClick(consume, Qt::LeftButton, {}, QPoint(8, consume->height() / 2));
    EXPECT_FALSE(ink.UseConsumption);

    // A pan held loads the brush with its colour; the page's loading shows the brush's.
    TmbColorPalette& pans = *page.mbColorPalette_wacom();
    const std::vector<TGradientStop> unloaded = loading.Base().Stops();
    const QPoint cell = pans.CellRect(2).center();
    QTest::mousePress(&pans, Qt::LeftButton, {}, cell);
    EXPECT_TRUE(RunFrames(20));
    QTest::mouseRelease(&pans, Qt::LeftButton, {}, cell);
    EXPECT_NE(loading.Base().Stops(), unloaded) << "the pan loaded nothing";
    EXPECT_EQ(page.GradientEditor_Wacom()->Gradient().Stops(), loading.Base().Stops());
    const QColor pan = QColor::fromRgba(ColorToColor32(pans.Colors[2]));
    const QColor tip = QColor::fromRgba(loading.Working().GetColor(0));
    const int hueApart = std::abs(pan.hsvHue() - tip.hsvHue());
    EXPECT_LT(std::min(hueApart, 360 - hueApart), 25) << pan.name().toStdString() << " " << tip.name().toStdString();

    // The eraser button and the brush's eraser are one: E shows on the button, a click erases.
    QToolButton* eraser = page.SpeedButton_Eraser();
    QTest::mouseClick(eraser, Qt::LeftButton);
    EXPECT_TRUE(m.Checked(TSettingId::sSpeedButton_Eraser));
    EXPECT_TRUE(Window().Session()->Head().Eraser.IsErasing());
    PressKey(Qt::Key_E);
    EXPECT_FALSE(m.Checked(TSettingId::sSpeedButton_Eraser));
    EXPECT_FALSE(eraser->isChecked());

    // Joined into the settings window ("Separate Windows" unticked), a double click on its
    // "Paint Load" tab gives the whole panel again, and another the page.
    QAction* separate = SettingsWindow()->SeparateWindowsMenu()->findChild<QAction*>("Colors1");
    ASSERT_NE(separate, nullptr);
    separate->trigger();
    ASSERT_TRUE(WaitUntil([&] { return SettingsWindow()->TabVisible(mtColors); }, 5000));
    if (!page.isVisible()) PressKey(Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return page.isVisible(); }, 5000)) << "F7 did not show the joined colour panel";
    QTabBar* tabs = SettingsWindow()->ChromeTabs();
    int paintLoad = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).toInt() == mtColors) paintLoad = i;
    ASSERT_GE(paintLoad, 0);
    ASSERT_TRUE(tabs->isTabVisible(paintLoad)) << "the colour panel is not in the settings window";
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(paintLoad).center());
    EXPECT_FALSE(colors->WacomSimplePaintingMode());
    EXPECT_TRUE(WaitUntil([&] { return colors->PageControl_Color_Source()->isVisible() && !page.isVisible(); }, 5000));
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(paintLoad).center());
    EXPECT_TRUE(colors->WacomSimplePaintingMode());
    EXPECT_TRUE(WaitUntil([&] { return page.isVisible(); }, 5000));

    // The next run of this home starts as a fresh one: the panel floats, the brush as it was.
    separate->trigger();
    EXPECT_FALSE(SettingsWindow()->TabVisible(mtColors));
    m.SetItemIndex(TSettingId::sComboBox_BrushDetails, DefaultBrushUILevel);
    m.SetValue(TSettingId::sFrameImageSlider_Brush_Stiffness, SettingInfo(TSettingId::sFrameImageSlider_Brush_Stiffness).Default);
}

// The sensor's calibration kept in profiles on the "Sensor" page: the painter adds two, edits
// them, picks one, quits and starts again; the profile used last is back, in the rows and in
// the library, and the file holds both.
TEST_F(BrushPenProgram, SensorProfilesKeepTheCalibrationAcrossARestart)
{
    BrushPenLibraryFolder() = QUILLORA_FAKE_BRUSHPEN_DIR;
    StartProgram();
    ASSERT_TRUE(TurnOn().isEmpty());
    ASSERT_TRUE(Pen().Enabled());
    auto* section = SettingsWindow()->findChild<TBrushPenSensorSection*>("BrushPenSensorSection");
    ASSERT_NE(section, nullptr);
    TFrameProfileManager& manager = section->Manager();
    EXPECT_EQ(manager.objectName(), "BrushPenProfileManager");
    ASSERT_NO_FATAL_FAILURE(ShowPageOf(&manager));
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(section->Set().ProfileCount(), 0);  // none made for an empty set
    auto add = [&](const QString& name) {
        Reply = [name](const TModalQuestion&) {
            if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(name);
            return QStringLiteral("OK");
        };
        manager.AddProfile();
        Reply = nullptr;
    };
    TSettingsModel& m = Window().Session()->Settings();
    struct TCalibration {
        double Thres, RecogMin, RecogMax, ShiftX, ShiftY, ScaleX, ScaleY, MinAge;
    };
    const std::vector<std::pair<TSettingId, int>> rows = {
        {TSettingId::sscGPNumericEdit_BrushPen_Thres, 0},      {TSettingId::sscGPNumericEdit_BrushPenObjRecogMin, 1},
        {TSettingId::sscGPNumericEdit_BrushPenObjRecogMax, 2}, {TSettingId::sscGPNumericEdit_BrushPenSensorShiftX, 3},
        {TSettingId::sscGPNumericEdit_BrushPenSensorShiftY, 4}, {TSettingId::sscGPNumericEdit_MappingScaleX, 5},
        {TSettingId::sscGPNumericEdit_MappingScaleY, 6},       {TSettingId::sscGPNumericEdit_MinAgeToSend, 7}};
    auto field = [](const TCalibration& c, int i) {
        const double v[] = {c.Thres, c.RecogMin, c.RecogMax, c.ShiftX, c.ShiftY, c.ScaleX, c.ScaleY, c.MinAge};
        return v[i];
    };
    const TCalibration desk{345, 12, 1900, 14, -6, 1.5, 2.25, 3}, travel{150, 0, 2047, -20, 9, 0.75, 1, 0};
    auto set = [&](const TCalibration& c) {
        for (const auto& [id, i] : rows) m.SetValue(id, field(c, i));
    };
    auto expectHeld = [&](const TCalibration& c) {
        const TSettingsModel& now = Window().Session()->Settings();  // this run's
        for (const auto& [id, i] : rows) EXPECT_NEAR(now.Value(id), field(c, i), 1e-9) << SettingInfo(id).Control;
        EXPECT_EQ(Pen().GetThresholdBin(), c.Thres);
        EXPECT_EQ(Pen().GetObjectRecognitionInputRange(), (std::pair<double, double>{c.RecogMin, c.RecogMax}));
        EXPECT_EQ(Pen().GetMappingMatrix(), (std::array<double, 6>{c.ScaleX, 0, c.ShiftX, 0, c.ScaleY, c.ShiftY}));
        EXPECT_EQ(Pen().GetMinAgeToSend(), std::uint64_t(c.MinAge));
    };
    add("Desk");
    ASSERT_EQ(section->Set().ProfileCount(), 1);
    set(desk);  // written into "Desk" as it is edited
    add("Travel");
    ASSERT_EQ(section->Set().ProfileCount(), 2);
    set(travel);
    const int deskIndex = section->Set().FindProfile("Desk");
    ASSERT_GE(deskIndex, 0);
    manager.SelectProfile(deskIndex);
    expectHeld(desk);
    manager.SelectProfile(section->Set().FindProfile("Travel"));
    expectHeld(travel);
    manager.SelectProfile(deskIndex);
    expectHeld(desk);
    GrabToPng(*section->Manager().parentWidget(), "brushpen_sensor_page");
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());

    QFile file(QString::fromStdString(GlobalPaths().INIFileCustomPath + "BrushPenSensor.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("scGPNumericEdit_BrushPen_Thres_Value=345")) << text.toStdString();
    EXPECT_TRUE(text.contains("scGPNumericEdit_BrushPen_Thres_Value=150")) << text.toStdString();
    EXPECT_TRUE(text.contains("scGPNumericEdit_MappingScaleY_Value=2.25")) << text.toStdString();

    StartProgram();
    ASSERT_TRUE(Pen().Enabled());  // the switch is kept, and the library loaded again
    section = SettingsWindow()->findChild<TBrushPenSensorSection*>("BrushPenSensorSection");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Set().ProfileCount(), 2);
    EXPECT_EQ(section->Manager().SelectedProfileName(), "Desk");
    expectHeld(desk);
}

} // namespace
} // namespace quillora::test
