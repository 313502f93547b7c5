// What the assembled program shows of the brush and takes into it, as a painter meets it: the
// loading indicator beside the brush shows the paint the brush carries and its water; the
// colour panel's eye dropper samples the reference picture and the background as its page says;
// the brush panel and the hint beside the brush follow the brush's modes, its slowing by speed,
// its very-easy wetness level and its eraser.
#include "ProgramFixture.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "brush/EyeDropper.h"
#include "engine/support/SimSupport.h"
#include "panels/FrBrush.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/FrColors.h"
#include "panels/refimage/UIRefImage.h"
#include "view/HUDScene.h"
#include "view/ScreenCache.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QProgressBar>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTabletEvent>
#include <QToolButton>

#include <filesystem>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

class BrushFeedback : public TProgramFixture {
protected:
    TPaintingSession& Session() { return *Window().Session(); }
    TBrushHead& Head() { return Session().Head(); }
    // The centre of a heads-up sprite in the canvas's pixels.
    QPoint SpriteCentre(const char* name) { return QPointF(Window().HUD().Scene().Node(name).AbsolutePosition().x, Window().HUD().Scene().Node(name).AbsolutePosition().y).toPoint(); }
    // A picture file of two halves, left and right.
    std::string TwoHalves(const std::string& name, QColor left, QColor right)
    {
        const std::string folder = Home() + "/pictures";
        fs::create_directories(folder);
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(left);
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x) picture.setPixelColor(x, y, right);
        const std::string file = folder + "/" + name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        return file;
    }
    // Answers the next file dialog with file, every other question with OK.
    void AnswerFileDialogWith(const std::string& file)
    {
        Reply = [file](const TModalQuestion&) {
            return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? QString::fromStdString(file) : QStringLiteral("OK");
        };
    }
    // The pointer resting over the paper at a scene point: what the dropper takes there.
    TVector4f DropperAt(glm::vec2 scene, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        TGLSceneViewer* canvas = Window().Canvas();
        const QPointF p = Window().GetCursorPosFromScenePos(scene);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents();
        return Session().Support().EyeDropper.CurrentColor();
    }
    void ClickSwitch(const char* name)
    {
        auto* box = Window().Tools().ColorPanel()->findChild<QCheckBox*>(name);
        ASSERT_TRUE(box) << name;
        box->click();
    }
};

bool Near(const TVector4f& c, float r, float g, float b)
{
    return std::abs(c[0] - r) < 0.06f && std::abs(c[1] - g) < 0.06f && std::abs(c[2] - b) < 0.06f;
}

std::string Shown(const TVector4f& c)
{
    return std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " + std::to_string(c[3]);
}

TEST_F(BrushFeedback, TheLoadingIndicatorShowsTheLoadedColourAndTheWater)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().ColorPanel() && w.Tools().BrushPanel(); }, 20000));
    // A colour loaded into the brush: the pen held on a pan of the colour panel.
    TFrColors& colours = *w.Tools().ColorPanel();
    colours.ShowPans();
    TmbColorPalette& pans = *colours.mbColorPalette();
    const QPointF at = pans.CellRect(2).center();
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent press(QEvent::TabletPress, pen, at, pans.mapToGlobal(at), 1.0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(&pans, &press);
    for (int i = 0; i < 40; ++i) colours.HeadsUpStep(0.05);
    QTabletEvent release(QEvent::TabletRelease, pen, at, pans.mapToGlobal(at), 0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(&pans, &release);
    const QColor loaded = QColor::fromRgba(Head().BrushLoading->Working().GetColor(0));
    ASSERT_GT(loaded.hsvSaturation(), 120) << "the pan's colour is too grey to be told from the empty indicator";

    // The pointer over the canvas (the indicator goes beside it), more water ("w", as often as
    // it goes up), then the indicator.
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, middle, canvas->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    auto wetness = [&] { return Head().BrushLoading->MasterWetness().GetDisplayWetness(); };
    for (int i = 0; i < 12; ++i) PressKey(Qt::Key_W);
    ASSERT_TRUE(WaitUntil([&] { return canvas->rect().contains(SpriteCentre("HUDLoadingWater")); }, 5000))
        << "the indicator is not beside the pointer";
    ASSERT_GT(wetness(), 0.6f);
    ASSERT_TRUE(w.HUD().Scene().BrushHint.LoadingIndicator.Visible) << "a change of wetness shows the indicator";
    const QImage wet = GrabImage(*w.Canvas(), "loading-indicator-wet");
    // The bar shows the paint's colour, lightened where the bristles hold little of it.
    const QColor bar = wet.pixelColor(SpriteCentre("HUDLoadingColor"));
    const int hueApart = std::abs(bar.hsvHue() - loaded.hsvHue());
    EXPECT_LT(std::min(hueApart, 360 - hueApart), 25)
        << "the colour bar shows " << bar.name().toStdString() << ", the brush carries " << loaded.name().toStdString();
    EXPECT_GT(bar.hsvSaturation(), 60) << bar.name().toStdString();
    // The drop's lower part: filled with water now, empty once the brush is dry.
    const QPoint drop = SpriteCentre("HUDLoadingWater") + QPoint(0, 5);
    const QColor full = wet.pixelColor(drop);
    for (int i = 0; i < 12; ++i) PressKey(Qt::Key_Q);  // less water
    ASSERT_LT(wetness(), 0.2f);
    const QImage dry = GrabImage(*w.Canvas(), "loading-indicator-dry");
    const QColor empty = dry.pixelColor(drop);
    EXPECT_LT(full.green() + 30, empty.green()) << "full " << full.name().toStdString() << ", empty " << empty.name().toStdString();
    EXPECT_LT(full.red() + 20, empty.red());
}

TEST_F(BrushFeedback, TheDropperSamplesTheReferenceAndTheBackgroundAsItsPageSays)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().ColorPanel() && w.Aids().OverlayPanel() && w.Aids().UnderlayPanel(); }, 20000));
    const glm::vec2 paper = Session().Sim().PaperSize();
    const glm::vec2 left{-paper.x / 4, 0.0f}, right{paper.x / 4, 0.0f};

    // A reference picture (red | blue) and a background (green | yellow) loaded from the
    // picture panels' menus.
    AnswerFileDialogWith(TwoHalves("reference.png", Qt::red, Qt::blue));
    w.Aids().OverlayPanel()->MenuAction("Load1")->trigger();
    AnswerFileDialogWith(TwoHalves("background.png", Qt::green, Qt::yellow));
    w.Aids().UnderlayPanel()->MenuAction("Load1")->trigger();
    Reply = nullptr;
    ASSERT_TRUE(Session().Support().Overlay.Loaded);
    ASSERT_TRUE(Session().Support().Underlay.Loaded);
    w.Aids().UnderlayPanel()->SetAlpha(1.0f);

    // The colour panel's "Dropper" page, every source included (its factory choice).
    auto* sources = w.Tools().ColorPanel()->findChild<QTabWidget*>("PageControl_Color_Source");
    ASSERT_TRUE(sources);
    QTest::mouseClick(sources->tabBar(), Qt::LeftButton, {}, sources->tabBar()->tabRect(1).center());
    ASSERT_TRUE(WaitUntil([&] { return Session().Support().EyeDropper.Enabled(); }, 5000)) << "the dropper is not on";
    const TEyeDropperInclude all = Session().Support().EyeDropper.EyeDropperInclude();
    ASSERT_TRUE(all.Reference && all.PaintLayers && all.Background);

    // The reference comes first, each half where it lies; Shift leaves it out.
    TVector4f c = DropperAt(left);
    EXPECT_TRUE(Near(c, 1, 0, 0)) << Shown(c);
    c = DropperAt(right);
    EXPECT_TRUE(Near(c, 0, 0, 1)) << Shown(c);
    // (Shift held on the display's keyboard, as the window reads the modifiers every frame.)
    const TEyeDropper& dropper = Session().Support().EyeDropper;
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return Near(dropper.CurrentColor(), 1, 1, 0); }, 5000))
        << "with Shift the background's right half: " << Shown(dropper.CurrentColor());
    ASSERT_EQ(QProcess::execute("xdotool", {"keyup", "shift"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return Near(dropper.CurrentColor(), 0, 0, 1); }, 5000))
        << "without Shift the reference again: " << Shown(dropper.CurrentColor());
    // The reference flipped: its halves change sides.
    w.Aids().OverlayPanel()->findChild<QToolButton*>("SpdBtn_Flip")->click();
    c = DropperAt(left);
    EXPECT_TRUE(Near(c, 0, 0, 1)) << Shown(c);

    // Without the reference the background answers; without either, the empty paper.
    ASSERT_NO_FATAL_FAILURE(ClickSwitch("Switch_EyeDropper_Include_Ref"));
    c = DropperAt(left);
    EXPECT_TRUE(Near(c, 0, 1, 0)) << Shown(c);
    ASSERT_NO_FATAL_FAILURE(ClickSwitch("Switch_EyeDropper_Include_Background"));
    c = DropperAt(left);
    EXPECT_TRUE(Near(c, 1, 1, 1)) << Shown(c);
    // Beside a picture that does not reach the paper's edge there is nothing of it: the
    // two-to-one pictures leave a band above and below on this paper.
    ASSERT_NO_FATAL_FAILURE(ClickSwitch("Switch_EyeDropper_Include_Background"));
    ASSERT_GT(paper.x / paper.y, 1.0f);
    ASSERT_LT(paper.x / paper.y, 2.0f);
    c = DropperAt({-paper.x / 4, paper.y * 0.48f});
    EXPECT_TRUE(Near(c, 1, 1, 1)) << "above the background: " << Shown(c);
    c = DropperAt({-paper.x / 4, 0.0f});
    EXPECT_TRUE(Near(c, 0, 1, 0)) << Shown(c);
}

TEST_F(BrushFeedback, TheBrushPanelAndTheHintFollowTheBrush)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().BrushPanel() != nullptr; }, 20000));
    TFrBrush& panel = *w.Tools().BrushPanel();
    TSettingsModel& m = Session().Settings();
    TBrushLoading& loading = *Head().BrushLoading;
    const std::string& hint = w.HUD().Scene().GLBrushLabel().Text;
    TGLSceneViewer* canvas = w.Canvas();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    QMouseEvent over(QEvent::MouseMove, middle, canvas->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &over);

    // "G" steps the pigment adjuster: the hint beside the brush names the mode, and the panel's
    // button is down with the mode's caption while it adjusts.
    QToolButton* adjuster = panel.ModeButton(TSettingId::sSpdBtn_Pigment_Amount_Adjuster);
    ASSERT_TRUE(adjuster);
    const struct {
        TPigmentAdjusterMode Mode;
        const char* Hint;
        const char* Caption;
    } steps[] = {{TPigmentAdjusterMode::paLighten, "Lighten", "Lighten"},
                 {TPigmentAdjusterMode::paDarken, "Darken", "Darken"},
                 {TPigmentAdjusterMode::paOff, "Paint", "Adjuster"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Hint);
        PressKey(Qt::Key_G);
        EXPECT_EQ(Head().PigmentAdjusterMode(), step.Mode);
        EXPECT_EQ(hint, step.Hint);
        EXPECT_EQ(adjuster->isChecked(), step.Mode != TPigmentAdjusterMode::paOff);
        EXPECT_EQ(adjuster->text().toStdString(), step.Caption);
    }

    // The panel's eraser button, pressed and released while the view is at rest: the view is
    // drawn again each time, for the brush that now erases and then paints.
    QToolButton* eraser = panel.ModeButton(TSettingId::sSpeedButton_Eraser);
    ASSERT_TRUE(eraser && w.ScreenCaching());
    auto stale = [&] { return w.ScreenCaching()->BotStackDirty() || w.ScreenCaching()->TopStackDirty(); };
    for (bool erasing : {true, false}) {
        SCOPED_TRACE(erasing ? "eraser down" : "eraser up");
        ASSERT_TRUE(WaitUntil([&] { return !stale(); }, 10000)) << "the view does not come to rest";
        eraser->click();  // (no event runs between the click and the look)
        ASSERT_EQ(Head().Eraser.IsErasing(), erasing);
        EXPECT_TRUE(stale()) << "the view was left as it was";
    }

    // With wetness modulated by speed, the panel's indicator shows how far the stroke's speed
    // thinned the water.
    QProgressBar* slowing = panel.findChild<QProgressBar*>("ProgressBar_SpeedMod");
    ASSERT_TRUE(slowing);
    slowing->setValue(0);
    int most = 0;
    QObject::connect(slowing, &QProgressBar::valueChanged, slowing, [&most](int v) { most = std::max(most, v); });
    m.SetValue(TSettingId::sFrameSlider_WetnessMod_via_Speed, 1.0);
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    EXPECT_GT(most, 0) << "the indicator stayed at " << slowing->value();
    m.SetValue(TSettingId::sFrameSlider_WetnessMod_via_Speed, 0.0);

    // The very-easy wetness level is the brush's wetness; below level 5 the brush paints with
    // dry streaks, the more the lower the level.
    const struct {
        float Level;
        float Wetness;  // the level's share of water
        double Scratchiness;
    } levels[] = {{3, 0.04f, 0.6}, {1, 0.01f, 1.0}, {8, 0.15f, 0.0}, {4.5f, 0.07f, 0.3}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.Level);
        m.SetValue(TSettingId::sFrameSlider_VeryEasyWetness, level.Level);
        EXPECT_NEAR(loading.MasterWetness().Value, level.Wetness, 1e-4f);
        EXPECT_NEAR(m.Value(TSettingId::sFrameImageSlider_Feibai_Easy), level.Scratchiness, 1e-3);
    }
    // With ink consumption on, "more water" steps the level, and the ink runs out along a stroke.
    m.SetChecked(TSettingId::sCheckBox_Consumption, true);
    m.SetValue(TSettingId::sFrameSlider_VeryEasyWetness, 10);
    ASSERT_NEAR(loading.MasterWetness().Value, 0.40f, 1e-4f);
    PressKey(Qt::Key_W);  // more water
    EXPECT_NEAR(loading.MasterWetness().Value, 0.65f, 1e-4f) << "the step did not reach the brush";
    const float full = loading.MasterWetness().Value;
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    EXPECT_LT(loading.MasterWetness().Value, full * 0.9f) << "the brush kept all its ink";
    m.SetChecked(TSettingId::sCheckBox_Consumption, false);

    // Dragged up, the colour panel's wetness number wets the brush, dragged down it dries it:
    // with easy levels a level each tenth of a drag (60 px are three at this screen's scale),
    // without them in proportion to the movement.
    ASSERT_TRUE(w.Tools().ColorPanel());
    QLabel* number = w.Tools().ColorPanel()->findChild<QLabel*>("Label_MasterWetness");
    ASSERT_TRUE(number);
    auto drag = [&](int pixels) {
        const QPoint from = number->rect().center();
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(number->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(number, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 6; ++k) send(QEvent::MouseMove, from - QPoint(0, pixels * k / 6), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from - QPoint(0, pixels), Qt::LeftButton, Qt::NoButton);
    };
    ASSERT_FLOAT_EQ(float(number->logicalDpiY()) / 96.0f, 1.0f) << "the steps below are for this screen's scale";
    m.SetChecked(TSettingId::sCheckBox_Brush_Easy_Wetness_Levels, true);
    loading.MasterWetness().SetEasyLevel(6);
    drag(60);
    EXPECT_EQ(loading.MasterWetness().EasyLevel, 9) << "dragged up";
    drag(-60);
    EXPECT_EQ(loading.MasterWetness().EasyLevel, 6) << "dragged down";
    m.SetChecked(TSettingId::sCheckBox_Brush_Easy_Wetness_Levels, false);
    loading.MasterWetness().SetValue(0.5f);
    drag(60);  // 0.4 of a drag: 0.4 x 0.525 more water
    EXPECT_NEAR(loading.MasterWetness().Value, 0.71f, 0.01f) << "dragged up";
    drag(-120);
    EXPECT_NEAR(loading.MasterWetness().Value, 0.29f, 0.01f) << "dragged down";
}

} // namespace
} // namespace quillora::test
