// The brush-details level and the brush's drawing in the assembled program: the level list and
// its slider in the settings window's System section, what each level shows of the brush over
// the canvas, the pen that shows the brush in detail while it is down, the ways of drawing the
// tufts, and the level kept across a restart. (An executable of its own: its user folder starts
// fresh.)
#include "ProgramFixture.h"

#include "params/BrushDetails.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "foundation/IniFile.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameSlider.h"
#include "settings/FormSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>

namespace quillora::test {
namespace {

class BrushDetailsProgram : public TProgramFixture {
protected:
    TFormSettings* Settings() { return dynamic_cast<TFormSettings*>(Commands().Hooks.Settings); }
    TSettingsModel& Model() { return Window().Session()->Settings(); }
    QComboBox* LevelList() { return Settings()->findChild<QComboBox*>("ComboBox_BrushDetails"); }
    TFrameSlider* LevelSlider()
    {
        return dynamic_cast<TFrameSlider*>(Settings()->findChild<QWidget*>("FrameSlider_UI_Brush_Details"));
    }
    QComboBox* VisualList() { return Settings()->findChild<QComboBox*>("ComboBoxEx_Brush_Visual"); }
    bool Box(const char* name)
    {
        // ("Transparent" is on the Debug page, made when first needed.)
        Settings()->BuildDebugPage();
        auto* box = Settings()->findChild<QCheckBox*>(name);
        EXPECT_TRUE(box) << name;
        return box && box->isChecked();
    }
    // The brush stands leaning in the middle of the canvas, where the pointer is, and stays
    // there (it does not fade while idle).
    void PlaceBrush()
    {
        Model().SetChecked(TSettingId::sCheckBox_Brush_AutoHide, false);
        Centre = QPointF(Window().Canvas()->width() / 2.0, Window().Canvas()->height() / 2.0);
        QTest::mouseMove(Window().Canvas(), Centre.toPoint());
        TBrushPose pose = Window().Session()->BrushPose();
        pose.Pitch = -40;
        Window().Session()->SetBrushPose(pose, false);
        EXPECT_TRUE(RunFrames(2)) << "the brush is drawn in the window's frames";
    }
    // The canvas around the brush.
    QImage Grab()
    {
        const QImage all = Window().Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const double dpr = Window().Canvas()->devicePixelRatioF();
        const int side = int(360 * dpr);
        return all.copy(int(Centre.x() * dpr) - side / 2, int(Centre.y() * dpr) - side / 2, side, side);
    }
    static int Differing(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size()) return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
    // Waits until the picture around the brush differs from before by more than a few pixels
    // (the brush's fading in or out takes frames); returns the picture then.
    QImage GrabDifferentFrom(const QImage& before, int& differing)
    {
        QImage now;
        WaitUntil([&] {
            now = Grab();
            differing = Differing(now, before);
            return differing > 40;
        }, 10000);
        return now;
    }
    QPointF Centre;
};

// Each level chosen in the list: the slider follows, the check boxes and the brush's drawing
// are the level's, the hint and the console name it, and the brush shows over the canvas as
// the level says (hidden at "None" and "Dot", then more of it at each level).
TEST_F(BrushDetailsProgram, EachLevelChosenInTheListSetsTheBrushAndTheControls)
{
    StartProgram();
    ASSERT_TRUE(Settings() && LevelList() && LevelSlider());
    EXPECT_EQ(LevelList()->count(), BrushUILevelCount);
    EXPECT_EQ(LevelList()->currentIndex(), DefaultBrushUILevel) << "the start applies the default level";
    EXPECT_EQ(Settings()->BrushUILevel(), DefaultBrushUILevel);
    PlaceBrush();

    struct TRow {
        int Level;
        const char* Name;
        bool Hidden, Handle, Shadow, Transparent;
        TBrushShader Shader;
        bool BrushLayer, Arrow;
    };
    using enum TBrushShader;
    const TRow rows[] = {
        {5, "Full", false, true, false, true, bsOutlined, true, false},
        {4, "High", false, true, false, true, bsOutlined, true, false},
        {3, "Mid", false, false, false, true, bsOutlined, true, false},
        {2, "Low", false, false, false, false, bsSimple, false, false},
        {1, "Dot", true, false, false, false, bsSimple, false, true},
        {0, "None", true, false, false, false, bsSimple, false, true},
    };
    QImage before = Grab();
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        LevelList()->setCurrentIndex(r.Level);  // as the painter picks it
        EXPECT_EQ(Settings()->BrushUILevel(), r.Level);
        EXPECT_EQ(LevelSlider()->Value(), r.Level);
        EXPECT_EQ(Box("CheckBox_Force_Hidden_Brush"), r.Hidden);
        EXPECT_EQ(Box("CheckBox_Display_Handle"), r.Handle);
        EXPECT_EQ(Box("CheckBox_Shadow"), r.Shadow);
        EXPECT_EQ(Box("CheckBox_Brush_Correct_Transparency"), r.Transparent);
        EXPECT_EQ(Window().Display().BrushVisualShader(), r.Shader);
        EXPECT_EQ(Window().Display().UseBrushLayer(), r.BrushLayer);
        EXPECT_EQ(Window().Display().DotCursorVisible(), r.Level > 0);
        EXPECT_EQ(Window().BrushVisuals().HandleIndicativeOnly, r.Level < 5);
        EXPECT_EQ(Window().Display().ViewerArrow(), r.Arrow);
        const std::string hint = std::string("Brush Details: ") + r.Name;
        EXPECT_EQ(LevelList()->toolTip().toStdString(), hint);
        EXPECT_TRUE(ConsoleShows("BrushUI = " + std::to_string(r.Level) + " | " + hint));
        // "Dot" hides the brush as "None" does (the dot cursor is the difference).
        if (r.Level == 0) continue;
        int differing = 0;
        const QImage now = GrabDifferentFrom(before, differing);
        EXPECT_GT(differing, 40) << "the brush's drawing changed";
        GrabToPng(*Window().Canvas(), std::string("brush-details-") + r.Name);
        before = now;
    }
    // The hidden brush leaves the arrow over the canvas.
    EXPECT_EQ(Window().Canvas()->cursor().shape(), Qt::ArrowCursor);
    // Choosing the applied level again writes no second console line.
    const auto lines = Program->Console().Lines().size();
    LevelList()->setCurrentIndex(0);
    EXPECT_EQ(Program->Console().Lines().size(), lines);
    LevelList()->setCurrentIndex(DefaultBrushUILevel);
    EXPECT_FALSE(Window().Display().ViewerArrow());
}

// The slider and the list are one setting: moving either moves the other and applies the
// level; "Avoid detailed brush" limits the level to "Low".
TEST_F(BrushDetailsProgram, TheSliderAndTheListAreOneSetting)
{
    StartProgram();
    ASSERT_TRUE(Settings() && LevelList() && LevelSlider());
    EXPECT_EQ(LevelSlider()->Value(), DefaultBrushUILevel);
    // The two stand in the System section of the menu page (F2 shows it).
    PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return Settings()->isVisible(); }, 5000));
    TRollUpPanel* system = Settings()->Section("scExPanel_System");
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->isAncestorOf(LevelList()) && system->isAncestorOf(LevelSlider()));
    system->SetRollUpState(false);
    LayOut();
    GrabToPng(*system, "brush-details-system-section");
    for (int level : {5, 1, 3}) {
        SCOPED_TRACE(level);
        LevelSlider()->SetValue(level);
        EXPECT_EQ(LevelList()->currentIndex(), level);
        EXPECT_EQ(Settings()->BrushUILevel(), level);
        LevelList()->setCurrentIndex(5 - level);
        EXPECT_EQ(LevelSlider()->Value(), 5 - level);
        EXPECT_EQ(Settings()->BrushUILevel(), 5 - level);
    }
    struct TLimit {
        int From, To;
    };
    for (const TLimit l : {TLimit{5, 2}, TLimit{4, 2}, TLimit{1, 1}}) {
        LevelList()->setCurrentIndex(l.From);
        Settings()->AvoidUsingDetailedBrushVis();
        EXPECT_EQ(LevelList()->currentIndex(), l.To) << l.From;
        EXPECT_EQ(LevelSlider()->Value(), l.To) << l.From;
        EXPECT_EQ(Settings()->BrushUILevel(), l.To) << l.From;
    }
    // The quick stroke mode switched on limits it the same way; switched off, it leaves it.
    LevelList()->setCurrentIndex(5);
    Model().SetChecked(TSettingId::sCheckBox_QuickStrokeMode, true);
    EXPECT_EQ(LevelList()->currentIndex(), 2);
    EXPECT_EQ(Settings()->BrushUILevel(), 2);
    LevelList()->setCurrentIndex(4);
    Model().SetChecked(TSettingId::sCheckBox_QuickStrokeMode, false);
    EXPECT_EQ(Settings()->BrushUILevel(), 4);
    LevelList()->setCurrentIndex(DefaultBrushUILevel);
}

// A press on the canvas shows the brush at "High" at least while it is down; the release
// brings the chosen level back. A right press tilts the brush when the right button is the
// brush's tilt control, and shows it in detail too; otherwise it forces nothing.
TEST_F(BrushDetailsProgram, APenDownShowsTheBrushInDetailUntilItsRelease)
{
    StartProgram();
    ASSERT_TRUE(Settings() && LevelList());
    PlaceBrush();
    QWidget* canvas = Window().Canvas();
    struct TRow {
        int Chosen;
        Qt::MouseButton Button;
        int TiltControl;
        int WhileDown;
    };
    const TRow rows[] = {
        {2, Qt::LeftButton, 0, 4},
        {0, Qt::LeftButton, 0, 4},
        {5, Qt::LeftButton, 0, 5},
        {2, Qt::RightButton, 2, 4},
        {2, Qt::RightButton, 0, 2},  // a right press that does not tilt forces nothing
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.Chosen) + (r.Button == Qt::LeftButton ? " left" : " right"));
        LevelList()->setCurrentIndex(r.Chosen);
        Model().SetItemIndex(TSettingId::sComboBoxEx_BrushTiltControl, r.TiltControl);
        const auto lines = Program->Console().Lines().size();
        QTest::mousePress(canvas, r.Button, {}, Centre.toPoint());
        EXPECT_EQ(Settings()->BrushUILevel(), r.WhileDown);
        EXPECT_EQ(Settings()->BrushDisplayForced(), r.WhileDown != r.Chosen || r.Button == Qt::LeftButton);
        if (r.WhileDown >= 4) {
            EXPECT_TRUE(Box("CheckBox_Display_Handle"));
        }
        // (Ctrl: a right click's own task does not run.)
        QTest::mouseRelease(canvas, r.Button, r.Button == Qt::RightButton ? Qt::ControlModifier : Qt::NoModifier,
                            Centre.toPoint());
        EXPECT_TRUE(WaitUntil([&] { return !Window().Stroking(); }, 10000));
        EXPECT_EQ(Settings()->BrushUILevel(), r.Chosen);
        EXPECT_FALSE(Settings()->BrushDisplayForced());
        EXPECT_EQ(LevelList()->currentIndex(), r.Chosen) << "the list keeps the painter's choice";
        bool on = false, off = false;
        const auto& all = Program->Console().Lines();
        for (std::size_t i = lines; i < all.size(); ++i) {
            on = on || all[i].Text == "Force Disp BrushHead ON";
            off = off || all[i].Text == "Force Disp BrushHead OFF";
        }
        const bool expectForce = r.Button == Qt::LeftButton || r.TiltControl == 2;
        EXPECT_EQ(on, expectForce);
        EXPECT_EQ(off, expectForce);
    }
    Model().SetItemIndex(TSettingId::sComboBoxEx_BrushTiltControl, 0);
    LevelList()->setCurrentIndex(DefaultBrushUILevel);
}

// "Brush Visual" draws the tufts outlined, flat or as a wireframe: three different pictures of
// the same brush. "Link" (the link meshes' view) turns the tufts into the wireframe.
TEST_F(BrushDetailsProgram, TheBrushVisualListChangesHowTheTuftsAreDrawn)
{
    StartProgram();
    ASSERT_TRUE(Settings() && LevelList() && VisualList());
    LevelList()->setCurrentIndex(3);  // the tufts without the handle
    PlaceBrush();
    using enum TBrushShader;
    const std::pair<int, TBrushShader> rows[] = {{0, bsOutlined}, {1, bsSimple}, {2, bsMesh}};
    std::vector<QImage> pictures;
    for (const auto& [item, shader] : rows) {
        SCOPED_TRACE(item);
        VisualList()->setCurrentIndex(item);
        EXPECT_EQ(Window().Display().BrushVisualShader(), shader);
        ASSERT_TRUE(RunFrames(2));
        pictures.push_back(Grab());
        GrabToPng(*Window().Canvas(), "brush-visual-" + VisualList()->currentText().toStdString());
    }
    EXPECT_GT(Differing(pictures[0], pictures[1]), 40) << "outlined and simple differ";
    EXPECT_GT(Differing(pictures[1], pictures[2]), 40) << "simple and mesh differ";
    EXPECT_GT(Differing(pictures[0], pictures[2]), 40) << "outlined and mesh differ";

    VisualList()->setCurrentIndex(1);
    Model().SetChecked(TSettingId::sCheckBox_Debug_Link, true);
    EXPECT_EQ(Window().Display().BrushVisualShader(), bsMesh);
    Model().SetChecked(TSettingId::sCheckBox_Debug_Link, false);
    EXPECT_EQ(Window().Display().BrushVisualShader(), bsOutlined);
    VisualList()->setCurrentIndex(0);
    LevelList()->setCurrentIndex(DefaultBrushUILevel);
}

// The level and the brush's drawing chosen come back at the next start: the main file keeps
// the slider's value and "BrushShader"; the level applies again at the start.
TEST_F(BrushDetailsProgram, ARestartKeepsTheLevelAndTheBrushVisual)
{
    StartProgram();
    ASSERT_TRUE(Settings() && LevelList() && VisualList());
    LevelList()->setCurrentIndex(5);
    VisualList()->setCurrentIndex(2);
    ASSERT_NO_FATAL_FAILURE(QuitFromTheFileMenu());

    TMemIniFile main;
    ASSERT_NO_THROW(main.LoadFromFile(MainConfigStore().FileName()));
    EXPECT_EQ(main.ReadString("FormSettings", "FrameSlider_UI_Brush_Details.Value", ""), "5");
    EXPECT_EQ(main.ReadString("FormSettings", "BrushShader", ""), "2");

    StartProgram();
    ASSERT_TRUE(Settings() && LevelList() && LevelSlider());
    EXPECT_EQ(LevelList()->currentIndex(), 5);
    EXPECT_EQ(LevelSlider()->Value(), 5);
    EXPECT_EQ(Settings()->BrushUILevel(), 5);
    EXPECT_TRUE(Box("CheckBox_Display_Handle"));
    EXPECT_FALSE(Window().BrushVisuals().HandleIndicativeOnly);
    // The list shows the stored way, but the level's own drawing was applied after it.
    EXPECT_EQ(VisualList()->currentIndex(), 2);
    EXPECT_EQ(Window().Display().BrushVisualShader(), TBrushShader::bsOutlined);
    LevelList()->setCurrentIndex(DefaultBrushUILevel);
    VisualList()->setCurrentIndex(0);
}

} // namespace
} // namespace quillora::test
