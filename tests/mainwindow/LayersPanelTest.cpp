// The layers window as the main window makes it: four layers painted red, green, blue and grey,
// then driven through its own widgets (sliders, the list's eyes, rows and drops, the buttons,
// the properties dialog, the base colour) and checked on the layers and on the picture.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/Snapshotter.h"
#include "gl/GLTextureUtils.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/colors/ColorWindows.h"
#include "panels/layers/FrLayers.h"
#include "panels/RollUpPanel.h"
#include "panels/refimage/UIRefImage.h"
#include "panels/widgets/Buttons.h"
#include "view/ExtraImages.h"
#include "engine/sim/PaintSimDimensions.h"
#include "params/SettingsModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <functional>

#include <sys/stat.h>

namespace quillora {
namespace {

using test::MeanDifference;
using test::WaitUntil;

int Channel(TColor32 c, int shift) { return int((c >> shift) & 0xFF); }
QColor ToQColor(TColor32 c) { return QColor(Channel(c, 16), Channel(c, 8), Channel(c, 0)); }

class LayersPanel : public test::TFormMainFixture {
protected:
    // The colours of layers 0..3 and where each lies: a vertical band of the paper.
    static constexpr QRgb Colours[4] = {qRgb(220, 30, 30), qRgb(30, 170, 40), qRgb(30, 50, 210), qRgb(110, 110, 110)};
    // Where each band shows, as a part of the width (found in the painted picture: the import
    // places the picture as it sees fit), and a place of bare paper.
    double Bands[4] = {};
    double BandCentre(int layer) const { return Bands[layer]; }
    static double BareCentre() { return 0.02; }

    void SetUp() override
    {
        MakeForm(false);
        ASSERT_TRUE(Panel()) << "the layers panel is made with the painting";
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            if (AnswerFirst) return AnswerFirst(q);
            Asked.push_back(q);
            if (!Answers.empty()) {
                const QString a = Answers.front();
                Answers.erase(Answers.begin());
                return a;
            }
            return q.Buttons.contains("Cancel") ? QString("Cancel") : q.Default;
        });
        // Room for every step a test takes.
        S().Undo().SetAutoUndoLevel(false);
        S().Undo().SetLevelOfUndo(20);
        Form->Commands().Action("Action_Show_Layers")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().LayersWindow()->isVisible(); }));
    }
    TFrLayers* Panel() const { return Form->Tools().LayersPanel(); }
    TPaintingSession& S() { return *Form->Session(); }
    TLayerManager& L() { return S().Layers(); }
    TDim2D PaintDim() { return S().Sim().GridDim(TSimGrid::sgPaint); }

    void SetLayerCount(int n)
    {
        while (L().Count() < n) Form->Commands().Action("Action_LayerAdd")->trigger();
        while (L().Count() > n) Form->Commands().Action("Action_LayerDelete")->trigger();
        Panel()->SyncFromLayers();
        ASSERT_EQ(Panel()->LayerCount(), n);
    }
    // A click on the row's name, as a painter picks a layer.
    void ClickRow(int row)
    {
        TThumbLayers* list = Panel()->LayerList();
        list->scrollTo(list->Model().index(row, TThumbLayers::ColName));
        const QRect r = list->visualRect(list->Model().index(row, TThumbLayers::ColName));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Four layers, each with its band of settled paint (imported as a picture into it).
    void PaintFourLayers()
    {
        SetLayerCount(4);
        const TDim2D d = PaintDim();
        for (int i = 0; i < 4; ++i) {
            QImage picture(d.Width, d.Height, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            const int centre = int((0.5 + i) / 4.5 * d.Width), half = d.Width / 14;
            for (int y = 0; y < d.Height; ++y)
                for (int x = centre - half; x < centre + half; ++x) picture.setPixel(x, y, Colours[i]);
            const QString path = Dir.filePath(QStringLiteral("band%1.png").arg(i));
            ASSERT_TRUE(picture.save(path));
            ClickRow(i);
            ASSERT_EQ(L().ActiveLayerIndex(), i);
            Answers = {"Settled Paint"};
            Form->Aids().ImportImageFileWithOptions(path.toStdString());
        }
        ClickRow(0);
        ASSERT_TRUE(RunFrames(3));
        // Each band where its colour is nearest.
        const TBitmap32 b = Render();
        for (int i = 0; i < 4; ++i) {
            int best = 1 << 30;
            for (int x = 0; x < b.Width(); ++x) {
                const TColor32 p = b.Pixel(x, b.Height() / 2);
                const int e = std::abs(Channel(p, 16) - qRed(Colours[i])) + std::abs(Channel(p, 8) - qGreen(Colours[i])) +
                              std::abs(Channel(p, 0) - qBlue(Colours[i]));
                if (e < best) {
                    best = e;
                    Bands[i] = (x + 0.5) / b.Width();
                }
            }
            ASSERT_LT(best, 100) << "layer " << i << " shows its colour";
        }
    }
    TBitmap32 Render()
    {
        Form->Canvas()->makeCurrent();
        return Form->Aids().Snapshotter().CreateSnapShotBitmap(PaintDim(), MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                        TSnapPartMode::smWhole);
    }
    static TColor32 At(const TBitmap32& b, double part) { return b.Pixel(int(part * b.Width()), b.Height() / 2); }
    QImage Grab()
    {
        EXPECT_TRUE(RunFrames(3));
        return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    // Whether the picture at part of the width is near the bare paper's colour.
    static bool LooksBare(const TBitmap32& b, double part)
    {
        const TColor32 p = At(b, part), bare = At(b, BareCentre());
        return std::abs(Channel(p, 16) - Channel(bare, 16)) + std::abs(Channel(p, 8) - Channel(bare, 8)) +
                   std::abs(Channel(p, 0) - Channel(bare, 0)) <
               45;
    }
    bool RowChecked(int row) { return Panel()->LayerList()->Model().item(row, 0)->checkState() == Qt::Checked; }
    QToolButton* ButtonNamed(const char* name) { return Panel()->findChild<QToolButton*>(name); }
    QAction* ActionNamed(const char* name) { return Panel()->findChild<QAction*>(name); }

    QTemporaryDir Dir;
    std::vector<QString> Answers;
    std::vector<TModalQuestion> Asked;
    // Answers every question while set (a dialog driven through its own widgets).
    std::function<QString(const TModalQuestion&)> AnswerFirst;
};

TEST_F(LayersPanel, F5ShowsAndHidesTheWindowWhichHoldsThePicturePanels)
{
    TFormDockable* w = Form->Tools().LayersWindow();
    EXPECT_EQ(w->Caption(), "Layers");
    EXPECT_TRUE(Panel()->OverlayHost()->isAncestorOf(Form->Aids().OverlayPanel()));
    EXPECT_TRUE(Panel()->UnderlayHost()->isAncestorOf(Form->Aids().UnderlayPanel()));
    Form->Commands().Action("Action_Show_Layers")->trigger();
    EXPECT_FALSE(w->isVisible());
    Form->Canvas()->setFocus();
    QTest::keyClick(Form->Canvas(), Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return w->isVisible(); }));
}

TEST_F(LayersPanel, ClosingTheFloatingWindowDocksItBack)
{
    TFormDockable* w = Form->Tools().LayersWindow();
    ASSERT_TRUE(WaitUntil([&] { return w->isVisible(); }));
    w->setFloating(true);
    ASSERT_TRUE(w->isFloating());
    w->close();
    EXPECT_TRUE(WaitUntil([&] { return !w->isFloating() && w->isVisible(); })) << "docked back, not gone";
    EXPECT_EQ(Form->Tools().LayersWindow(), w);
}

TEST_F(LayersPanel, SliderAtZeroHidesTheLayerAndItsEyeAndTheCanvasShowsItGone)
{
    PaintFourLayers();
    const TBitmap32 before = Render();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(LooksBare(before, BandCentre(i))) << "layer " << i << " is painted";
    const QImage shown = Grab();
    QSlider* slider = Panel()->LayerControl(1)->Slider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);  // the track to its bottom, as a drag there
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FLOAT_EQ(L().Layer(1).PaintLayerInfo.LayerAlpha, 0.0f);
    EXPECT_FALSE(RowChecked(1));
    EXPECT_TRUE(RowChecked(0));
    const TBitmap32 without = Render();
    EXPECT_TRUE(LooksBare(without, BandCentre(1)));
    for (int i : {0, 2, 3}) EXPECT_FALSE(LooksBare(without, BandCentre(i))) << "layer " << i;
    const QImage hidden = Grab();
    EXPECT_GT(MeanDifference(shown, hidden), 0.5);
    // The same layer hidden through its eye instead: the canvas shows the same picture.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_TRUE(RowChecked(1));
    EXPECT_LE(MeanDifference(shown, Grab()), 1.0);
    auto* eye = Panel()->LayerList()->Model().item(1, TThumbLayers::ColEye);
    eye->setCheckState(Qt::Unchecked);
    EXPECT_EQ(slider->value(), 0) << "the eye moves the slider without it reporting back";
    EXPECT_FALSE(L().Layer(1).PaintLayerInfo.LayerVisible);
    EXPECT_LE(MeanDifference(hidden, Grab()), 1.0);
    test::GrabToPng(*Form, "layers_slider_zero");
}

TEST_F(LayersPanel, AlphaTrackAndItsHint)
{
    TUILayerCtrl* c = Panel()->LayerControl(0);
    c->Slider()->setValue(13);
    EXPECT_FLOAT_EQ(c->Alpha(), 0.65f);
    EXPECT_EQ(c->Slider()->toolTip(), "Alpha = 0.65");
    EXPECT_FLOAT_EQ(L().Layer(0).PaintLayerInfo.LayerAlpha, 0.65f);
    c->SetAlpha(0.33f);
    EXPECT_EQ(c->Slider()->value(), 7);
    EXPECT_FLOAT_EQ(c->Alpha(), 0.35f);
    EXPECT_FLOAT_EQ(L().Layer(0).PaintLayerInfo.LayerAlpha, 0.65f) << "writing Alpha reports nothing";
}

TEST_F(LayersPanel, StainSliderSetsTheSettledPaintSourceMultiplier)
{
    auto* stain = Panel()->findChild<QSlider*>("FrameImageSlider_Stain_fr_Bottom");
    ASSERT_TRUE(stain);
    for (auto [value, multiplier] : {std::pair{50, 0.75}, std::pair{100, 1.0}, std::pair{0, 0.5}}) {
        stain->setValue(value);
        EXPECT_DOUBLE_EQ(S().Settings().Value(TSettingId::sFrameSlider_Stain_Src_Multiplier), multiplier) << value;
    }
}

TEST_F(LayersPanel, BlendSlidersWriteTheArtworksBlend)
{
    auto* overall = Panel()->findChild<QSlider*>("FrameImageSlider_Layer_Overall_Blend");
    auto* gouache = Panel()->findChild<QSlider*>("FrameImageSlider_Layer_Pale_Transparency");
    ASSERT_TRUE(overall && gouache);
    overall->setValue(30);
    gouache->setValue(60);
    const auto& b = S().Paper().ArtworkInfo.LayerBlend;
    EXPECT_FLOAT_EQ(b[0], 0.3f);
    EXPECT_FLOAT_EQ(b[1], 0.6f);
    overall->setValue(100);
    EXPECT_FALSE(gouache->isEnabled()) << "gouache only while the overall blend is below 1";
    // Their rows keep what the sliders show, for the next start.
    TSettingsModel& m = S().Settings();
    EXPECT_EQ(m.Value(TSettingId::sFrameImageSlider_Layer_Overall_Blend), 1.0);
    EXPECT_EQ(m.Value(TSettingId::sFrameImageSlider_Layer_Pale_Transparency), 0.6);
    // A document's own blend comes into the sliders and the rows, as it is.
    S().Paper().ArtworkInfo.LayerBlend = {0.2f, 0.0f, 0.123f};
    Panel()->SyncFromLayers();
    EXPECT_EQ(overall->value(), 20);
    EXPECT_TRUE(gouache->isEnabled());
    EXPECT_EQ(m.Value(TSettingId::sFrameImageSlider_Layer_Overall_Blend), 0.2);
    EXPECT_FLOAT_EQ(b[2], 0.123f) << "the document's value is not rounded to the row's steps";
    // A value a restore brings reaches the painting and the slider.
    m.SetValue(TSettingId::sFrameImageSlider_Pale_Color_Fade_Thres, 0.75);
    EXPECT_FLOAT_EQ(b[2], 0.75f);
    EXPECT_EQ(Panel()->findChild<QSlider*>("FrameImageSlider_Pale_Color_Fade_Thres")->value(), 75);
}

TEST_F(LayersPanel, BaseColourTintsBarePaperTheEyeAndRevertUndoIt)
{
    Panel()->Section("scExPanel_Underlay")->SetRollUpState(false);
    const TBitmap32 plain = Render();
    const QImage plainGrab = Grab();
    const QColor tint(200, 150, 90);  // hue 30
    const TColor tintColor = TColor(tint.blue() << 16 | tint.green() << 8 | tint.red());
    Panel()->BaseColorButton()->SetSelectedColor(tintColor);
    EXPECT_TRUE(Panel()->RevertAction()->isVisible());
    EXPECT_EQ(S().Settings().IntValue(TSettingId::sFrLayers_FrColorButton_PaperBaseColor), tintColor) << "its row keeps it";
    const QColor bare = ToQColor(At(Render(), BareCentre()));
    EXPECT_NEAR(bare.hsvHue(), tint.hsvHue(), 10) << bare.name().toStdString();
    EXPECT_GT(MeanDifference(plainGrab, Grab()), 2.0);
    test::GrabToPng(*Form, "layers_base_colour");
    Panel()->BaseColorEye()->BtnToggle()->click();
    EXPECT_FALSE(Panel()->BaseColorEye()->EyeVisible());
    EXPECT_LE(MeanDifference(plainGrab, Grab()), 1.0);
    Panel()->BaseColorEye()->BtnToggle()->click();
    Panel()->RevertAction()->trigger();
    EXPECT_FALSE(Panel()->RevertAction()->isVisible());
    EXPECT_EQ(ToQColor(At(Render(), BareCentre())), ToQColor(At(plain, BareCentre())));
}

TEST_F(LayersPanel, SwapSecondButtonShowsWithThreeLayersOrMore)
{
    SetLayerCount(2);
    EXPECT_TRUE(ButtonNamed("Button_Layer_Swap2")->isHidden());
    SetLayerCount(3);
    EXPECT_FALSE(ButtonNamed("Button_Layer_Swap2")->isHidden());
}

TEST_F(LayersPanel, SwapButtonExchangesTheTopTwoLayersPaint)
{
    PaintFourLayers();
    const int steps = S().Undo().UndoCount();
    ButtonNamed("Button_Layer_Swap")->click();
    EXPECT_EQ(S().Undo().UndoCount(), steps + 1);
    // Layer 0 now holds the green band: hiding it leaves the red one.
    QTest::keyClick(Panel()->LayerControl(0)->Slider(), Qt::Key_Home);
    const TBitmap32 b = Render();
    EXPECT_TRUE(LooksBare(b, BandCentre(1)));
    EXPECT_FALSE(LooksBare(b, BandCentre(0)));
}

// The merge question: its buttons, its box, and what each answer leaves.
struct TMergeRow {
    const char* Name;
    bool Settle;           // "Settle paint on merge" before
    QString Answer;        // the button pressed
    bool Verify;           // "Don't ask again" ticked
    bool Merged;
    bool SettleAfter;
    bool ShowHintAfter;
};

class LayersMerge : public LayersPanel, public testing::WithParamInterface<TMergeRow> {};

TEST_P(LayersMerge, AnswerDecidesMergeSettleAndTheNextQuestion)
{
    const TMergeRow& r = GetParam();
    SetLayerCount(3);
    ClickRow(0);
    Panel()->SetSettleBeforeMerge(r.Settle);
    Answers = {r.Answer};
    auto* handler = &Asked;
    TModalAnswerer::SetHandler([this, handler, r](const TModalQuestion& q) {
        handler->push_back(q);
        // The box is ticked as the painter would, then the button pressed.
        if (r.Verify)
            if (auto* box = QApplication::activeModalWidget()->findChild<QCheckBox*>()) box->setChecked(true);
        return r.Answer;
    });
    const int steps = S().Undo().UndoCount();
    ButtonNamed("Button_Layer_Merge")->click();
    ASSERT_EQ(Asked.size(), 1u);
    const TModalQuestion& q = Asked[0];
    EXPECT_TRUE(q.Text.contains("Do you want to proceed?"));
    EXPECT_EQ(q.Buttons.contains("Settle and Merge"), !r.Settle);
    EXPECT_EQ(S().Undo().UndoCount(), steps + (r.Merged ? 1 : 0)) << "a merge is one step";
    EXPECT_EQ(Panel()->SettleBeforeMerge(), r.SettleAfter);
    EXPECT_EQ(ActionNamed("ShowHintForAction_LayerMerge")->isChecked(), r.ShowHintAfter);
    // The next merge asks again unless "Don't ask again" was ticked with a merge.
    ButtonNamed("Button_Layer_Merge")->click();
    EXPECT_EQ(Asked.size(), r.ShowHintAfter ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LayersMerge,
    testing::Values(TMergeRow{"SettledMerge", true, "Merge", false, true, true, true},
                    TMergeRow{"Cancelled", true, "Cancel", false, false, true, true},
                    TMergeRow{"CancelledWithBoxKeepsAsking", false, "Cancel", true, false, false, true},
                    TMergeRow{"SettleAndMergeKeepsTheChoice", false, "Settle and Merge", false, true, true, true},
                    TMergeRow{"DontAskAgain", true, "Merge", true, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// "Settle paint on merge" reaches the merge: with it both layers' wet paint is settled first, so
// the merged layer holds no water; without it the wet paint merges wet.
class LayersMergeSettle : public LayersPanel, public testing::WithParamInterface<bool> {
protected:
    static int DarkPixels(const TBitmap32& b)
    {
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (ToQColor(b.Pixel(x, y)).lightness() < 100) ++n;
        return n;
    }
};

TEST_P(LayersMergeSettle, TheMenuSwitchDecidesWhetherTheMergedLayerIsWet)
{
    const bool settle = GetParam();
    SetLayerCount(2);
    auto water = [&] {
        Form->Canvas()->makeCurrent();
        return S().TotalWater();
    };
    ClickRow(1);
    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-0.6f, 0.0f}, {-0.1f, 0.1f}, 10000));
    ClickRow(0);
    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-0.5f, -0.1f}, {0.0f, 0.0f}, 10000));
    ASSERT_GT(water(), 100 * TPaintingSession::DryWaterLimit) << "the strokes are wet";
    ASSERT_TRUE(RunFrames(3));
    const int before = DarkPixels(Render());
    ASSERT_GT(before, 20) << "the strokes show";
    // The painter sets the switch in the merge button's menu.
    QAction* item = ActionNamed("SettlePaintOnMerge");
    if (item->isChecked() != settle) item->trigger();
    EXPECT_EQ(S().Settings().Checked(TSettingId::sSettlePaintOnMerge), settle);
    Answers = {"Merge"};
    ButtonNamed("Button_Layer_Merge")->click();
    ASSERT_EQ(Asked.size(), 1u);
    ClickRow(1);
    ASSERT_EQ(L().ActiveLayerIndex(), 1);
    if (settle) EXPECT_LE(water(), TPaintingSession::DryWaterLimit);
    else EXPECT_GT(water(), 100 * TPaintingSession::DryWaterLimit);
    // Either way the merged layer shows both strokes' paint as before.
    ASSERT_TRUE(RunFrames(3));
    const int after = DarkPixels(Render());
    EXPECT_GT(after, before * 8 / 10) << "the merged paint shows";
}

INSTANTIATE_TEST_SUITE_P(Switch, LayersMergeSettle, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Settle" : "AsIs"); });

// The merge settles with the settle values the settling pass reads: the top layer's settled
// paint glazes over the lower layer's by the merge multipliers, and the lower paint is kept
// whole where the thresholds preserve it. Two overlapping washes, merged with the Merge button
// once with every value at its default and once per row, compared where they overlap and where
// the lower one lies alone.
TEST_F(LayersPanel, TheMergeGlazesWithTheSettleValues)
{
    using enum TSettingId;
    SetLayerCount(2);
    const TDim2D d = PaintDim();
    // Layer 1: a half-transparent red wash over the left half; layer 0: a thin blue one over the middle.
    const std::pair<int, QRgb> washes[] = {{1, qRgba(200, 40, 40, 160)}, {0, qRgba(40, 60, 200, 100)}};
    for (const auto& [layer, colour] : washes) {
        QImage picture(d.Width, d.Height, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        const int from = layer == 1 ? 0 : d.Width / 4, to = layer == 1 ? d.Width / 2 : 3 * d.Width / 4;
        for (int y = 0; y < d.Height; ++y)
            for (int x = from; x < to; ++x) picture.setPixel(x, y, colour);
        const QString path = Dir.filePath(QStringLiteral("wash%1.png").arg(layer));
        ASSERT_TRUE(picture.save(path));
        ClickRow(layer);
        ASSERT_EQ(L().ActiveLayerIndex(), layer);
        Answers = {"Settled Paint"};
        Form->Aids().ImportImageFileWithOptions(path.toStdString());
    }
    ClickRow(0);
    ASSERT_EQ(L().ActiveLayerIndex(), 0);
    ASSERT_TRUE(S().Settings().Checked(sSettlePaintOnMerge));
    Panel()->SetDontWarnLayerMerge(true);
    const double overlap = 0.375, lowerAlone = 0.125;
    // The merged picture, then the merge undone; the canvas kept as `shot` when named.
    const auto merged = [&](TBitmap32& picture, const char* shot) {
        const int steps = S().Undo().UndoCount();
        ButtonNamed("Button_Layer_Merge")->click();
        ASSERT_EQ(S().Undo().UndoCount(), steps + 1) << "merged";
        picture = Render();
        if (shot) Grab().save(QString::fromStdString(test::ScreenshotPath(shot) + ".png"));
        ASSERT_TRUE(Form->DoUserUndo());
        ClickRow(0);
    };
    const auto distance = [](TColor32 a, TColor32 b) {
        return std::abs(Channel(a, 16) - Channel(b, 16)) + std::abs(Channel(a, 8) - Channel(b, 8)) +
               std::abs(Channel(a, 0) - Channel(b, 0));
    };
    TBitmap32 reference;
    ASSERT_NO_FATAL_FAILURE(merged(reference, "merge-default"));
    ASSERT_GT(distance(At(reference, overlap), At(reference, lowerAlone)), 40) << "the washes overlap";
    struct TCase {
        const char* Name;
        std::vector<std::pair<TSettingId, double>> Values;
        bool Changes;      // the overlap differs from the default merge's
        const char* Shot;  // the canvas kept under this name
    };
    const TCase cases[] = {
        {"no preservation, merge multiplier 0.2", {{sCheckBox_SP_AlphaFix, 0}, {sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge, 0.2}}, true,
         "merge-unpreserved"},
        {"thin top paint preserved, merge multiplier 0.2", {{sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge, 0.2}}, false, nullptr},
        {"top paint not thin, merge multiplier 0.2",
         {{sFrBarSpinEdit_SP_SettleThre1, 0.1}, {sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge, 0.2}}, true, nullptr},
        {"top multiplier 0.3", {{sFrBarSpinEdit_FB_reduce_multiplier_top, 0.3}}, true, nullptr},
        {"default values", {}, false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& [id, v] : c.Values) S().Settings().SetValue(id, v);
        TBitmap32 picture;
        ASSERT_NO_FATAL_FAILURE(merged(picture, c.Shot));
        for (const auto& [id, v] : c.Values) S().Settings().SetValue(id, SettingInfo(id).Default);
        const int changed = distance(At(picture, overlap), At(reference, overlap));
        if (c.Changes) EXPECT_GT(changed, 12);
        else EXPECT_LE(changed, 3);
        EXPECT_LE(distance(At(picture, lowerAlone), At(reference, lowerAlone)), 3) << "the lower wash alone is as it was";
    }
}

TEST_F(LayersPanel, ShowHintBringsTheQuestionBack)
{
    SetLayerCount(4);
    ClickRow(0);
    Panel()->SetDontWarnLayerMerge(true);
    EXPECT_FALSE(ActionNamed("ShowHintForAction_LayerMerge")->isChecked());
    const int steps = S().Undo().UndoCount();
    ButtonNamed("Button_Layer_Merge")->click();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(S().Undo().UndoCount(), steps + 1);
    ActionNamed("ShowHintForAction_LayerMerge")->trigger();
    EXPECT_FALSE(Panel()->DontWarnLayerMerge());
    ButtonNamed("Button_Layer_Merge")->click();
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(S().Undo().UndoCount(), steps + 1) << "cancelled";
}

TEST_F(LayersPanel, SnapDownHintUsesTheLocalesThousandsSeparator)
{
    const TDim2D d = PaintDim();
    ASSERT_GE(d.Width * 6, 1000);
    const QLocale saved;
    for (const char* name : {"en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        Panel()->SetSnapDownScale(5);
        Panel()->SetSnapDownScale(6);
        const QString expected = QLocale().toString(d.Width * 6) + " x " + QLocale().toString(d.Height * 6);
        EXPECT_TRUE(Panel()->SnapDownHint().contains(expected)) << Panel()->SnapDownHint().toStdString();
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_TRUE(Panel()->SnapDownHint().contains(QString::number(d.Width * 6 / 1000) + ","));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_TRUE(Panel()->SnapDownHint().contains(QString::number(d.Width * 6 / 1000) + "."));
    QLocale::setDefault(saved);
    EXPECT_EQ(S().Settings().IntValue(TSettingId::sFrameSlider_Underlay_Scale), 6);
    ActionNamed("AllLayers1")->trigger();
    EXPECT_EQ(S().Settings().ItemIndex(TSettingId::sSnapDownMode), 1);
    ActionNamed("ShiftbyOne1")->trigger();
    EXPECT_EQ(S().Settings().ItemIndex(TSettingId::sSnapDownMode), 0);
}

// ` switches the overlay off and back; an overlay at full alpha comes back at full alpha.
struct TOverlayRow {
    const char* Name;
    float Start;
    float Off, Back;
};

class LayersOverlayToggle : public LayersPanel, public testing::WithParamInterface<TOverlayRow> {};

TEST_P(LayersOverlayToggle, KeyTwiceGivesZeroThenTheAlphaBack)
{
    const TOverlayRow& r = GetParam();
    Form->Aids().OverlayPanel()->SetAlpha(r.Start);
    Form->Commands().Action("Action_Overlay_Toggle")->trigger();
    EXPECT_FLOAT_EQ(Form->Aids().OverlayPanel()->Alpha(), r.Off);
    Form->Commands().Action("Action_Overlay_Toggle")->trigger();
    EXPECT_FLOAT_EQ(Form->Aids().OverlayPanel()->Alpha(), r.Back);
}

INSTANTIATE_TEST_SUITE_P(Rows, LayersOverlayToggle,
                         testing::Values(TOverlayRow{"Partial", 0.4f, 0.0f, 0.4f}, TOverlayRow{"Full", 1.0f, 0.0f, 1.0f},
                                         TOverlayRow{"OffComesOnAtFull", 0.0f, 1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the list

class LayersList : public LayersPanel {
protected:
    // A drop of the list's own rows (the selected one) at the row's upper or lower half.
    void DropSelectedAt(int row, bool lowerHalf)
    {
        TThumbLayers* list = Panel()->LayerList();
        const QModelIndexList rows{list->currentIndex()};
        std::unique_ptr<QMimeData> data(list->Model().mimeData(rows));
        const QRect r = list->visualRect(list->Model().index(row, TThumbLayers::ColName));
        const QPoint at(r.center().x(), lowerHalf ? r.bottom() - 2 : r.top() + 2);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &drop);
        Panel()->SyncFromLayers();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> n;
        for (int i = 0; i < L().Count(); ++i) n.push_back(L().Layer(i).PaintLayerInfo.LayerName);
        return n;
    }
};

TEST_F(LayersList, DropsMoveLayersAndNoOpDropsSaveNoUndoStep)
{
    PaintFourLayers();
    const std::vector<std::string> start = Names();
    // Row 3 (grey) after row 1: grey at index 2, its paint with it.
    ClickRow(3);
    const int steps = S().Undo().UndoCount();
    DropSelectedAt(1, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{start[0], start[1], start[3], start[2]}));
    EXPECT_EQ(Panel()->LayerList()->Model().item(2, TThumbLayers::ColName)->text().toStdString(), start[3]);
    EXPECT_EQ(S().Undo().UndoCount(), steps + 1);
    EXPECT_FALSE(LooksBare(Render(), BandCentre(3))) << "the paint moved with its layer";
    // Drops that leave the row where it is: on itself, right after the row before it, right
    // before the row after it.
    ClickRow(2);
    const std::vector<std::string> now = Names();
    for (auto [row, lower] : {std::pair{2, true}, std::pair{1, true}, std::pair{3, false}}) {
        DropSelectedAt(row, lower);
        EXPECT_EQ(Names(), now) << "row " << row;
        EXPECT_EQ(S().Undo().UndoCount(), steps + 1) << "row " << row;
    }
    // Row 0 before row 3: to index 2.
    ClickRow(0);
    DropSelectedAt(3, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{now[1], now[2], now[0], now[3]}));
}

TEST_F(LayersList, OneLayerDisablesTheButtons)
{
    SetLayerCount(1);
    for (const char* name : {"Button_Layer_Delete", "Button_Layer_MoveUp", "Button_Layer_MoveDown", "Button_Layer_Merge"})
        EXPECT_FALSE(ButtonNamed(name)->isEnabled()) << name;
    EXPECT_TRUE(ButtonNamed("Button_Layer_Add")->isEnabled());
    ButtonNamed("Button_Layer_Add")->click();
    Panel()->SyncFromLayers();
    EXPECT_EQ(L().Count(), 2);
    ClickRow(0);
    EXPECT_TRUE(ButtonNamed("Button_Layer_Delete")->isEnabled());
    EXPECT_TRUE(ButtonNamed("Button_Layer_MoveDown")->isEnabled());
    EXPECT_FALSE(ButtonNamed("Button_Layer_MoveUp")->isEnabled());
}

TEST_F(LayersList, RowsShowTheirLayersThumbnails)
{
    PaintFourLayers();
    Panel()->RefreshThumbnails();
    for (int i = 0; i < 4; ++i) {
        const QPixmap p = Panel()->LayerList()->Model().item(i, TThumbLayers::ColThumb)->data(Qt::DecorationRole).value<QPixmap>();
        ASSERT_FALSE(p.isNull()) << "row " << i;
        const QImage image = p.toImage();
        EXPECT_EQ(std::max(image.width(), image.height()), TThumbLayers::ThumbSide);
        // The layer's own band has its colour; the others' bands are bare paper.
        const QColor own = image.pixelColor(int(BandCentre(i) * image.width()), image.height() / 2);
        const QColor target = QColor(Colours[i]);
        EXPECT_LT(std::abs(own.hsvHue() - target.hsvHue()) % 360, i == 3 ? 360 : 25) << "row " << i << " " << own.name().toStdString();
        const QColor other = image.pixelColor(int(BandCentre((i + 1) % 4) * image.width()), image.height() / 2);
        const QColor bare = image.pixelColor(int(BareCentre() * image.width()), image.height() / 2);
        EXPECT_LT(std::abs(other.lightness() - bare.lightness()), 20) << "row " << i;
    }
    test::GrabToPng(*Form->Tools().LayersWindow(), "layers_window");
}

// Each layer's alpha slider sits beside its own row, also once the pictures make rows taller,
// and the list's toolbar stays in sight.
TEST_F(LayersList, SlidersSitBesideTheirRowsAndTheToolbarShows)
{
    PaintFourLayers();
    TThumbLayers* list = Panel()->LayerList();
    // As at start: the rows come before their pictures.
    for (int i = 0; i < list->Model().rowCount(); ++i)
        list->Model().item(i, TThumbLayers::ColThumb)->setData(QVariant(), Qt::DecorationRole);
    Panel()->SyncFromLayers();
    Panel()->RefreshThumbnails();
    ASSERT_TRUE(RunFrames(2));
    for (int i = 0; i < Panel()->LayerCount(); ++i) {
        const QRect row = list->visualRect(list->Model().index(i, TThumbLayers::ColName));
        const int rowTop = list->viewport()->mapToGlobal(row.topLeft()).y();
        const int rowBottom = list->viewport()->mapToGlobal(row.bottomLeft()).y();
        TUILayerCtrl* c = Panel()->LayerControl(i);
        const int centre = c->mapToGlobal(c->rect().center()).y();
        EXPECT_GE(centre, rowTop) << "slider " << i;
        EXPECT_LE(centre, rowBottom) << "slider " << i;
        EXPECT_GE(c->height(), row.height() - 2) << "slider " << i;
    }
    EXPECT_LE(list->minimumHeight(), 3 * list->sizeHintForRow(0) + 2 * list->frameWidth());
}

// ---- properties

TEST_F(LayersList, PropertiesVisibleActsAtOnceCancelRestoresOkSetsTheSlider)
{
    PaintFourLayers();
    const QImage shown = Grab();
    // Double-click on the name: the dialog with the whole name selected; "Visible" unticked
    // hides the layer at once; Cancel restores everything.
    bool checked = false;
    test::WhenModalShows([&](QDialog& d) {
        auto& dialog = static_cast<TDialogLayerProperties&>(d);
        EXPECT_EQ(dialog.NameEdit()->selectedText(), dialog.NameEdit()->text());
        EXPECT_FALSE(dialog.NameEdit()->text().isEmpty());
        dialog.NameEdit()->setText("Renamed");
        dialog.OpacityEdit()->setValue(0.2);
        dialog.VisibleBox()->click();
        EXPECT_FALSE(L().Layer(1).PaintLayerInfo.LayerVisible);
        EXPECT_TRUE(LooksBare(Render(), BandCentre(1)));
        checked = true;
        dialog.reject();
    });
    TModalAnswerer::SetHandler({});
    const std::string name = L().Layer(1).PaintLayerInfo.LayerName;
    TThumbLayers* list = Panel()->LayerList();
    const QRect r = list->visualRect(list->Model().index(1, TThumbLayers::ColName));
    ClickRow(1);  // a double-click's first press and release, then its second
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(checked);
    EXPECT_EQ(L().Layer(1).PaintLayerInfo.LayerName, name);
    EXPECT_TRUE(L().Layer(1).PaintLayerInfo.LayerVisible);
    EXPECT_FLOAT_EQ(L().Layer(1).PaintLayerInfo.LayerAlpha, 1.0f);
    EXPECT_LE(MeanDifference(shown, Grab()), 1.0);
    // OK at opacity 0.5: the layer, its slider (10) and its row agree.
    checked = false;
    test::WhenModalShows([&](QDialog& d) {
        auto& dialog = static_cast<TDialogLayerProperties&>(d);
        dialog.NameEdit()->setText("Half");
        dialog.OpacityEdit()->setValue(0.5);
        checked = true;
        dialog.accept();
    });
    ClickRow(1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(checked);
    EXPECT_FLOAT_EQ(L().Layer(1).PaintLayerInfo.LayerAlpha, 0.5f);
    EXPECT_EQ(Panel()->LayerControl(1)->Slider()->value(), 10);
    EXPECT_EQ(L().Layer(1).PaintLayerInfo.LayerName, "Half");
    EXPECT_EQ(list->Model().item(1, TThumbLayers::ColName)->text(), "Half");
    // The slider's next touch starts from there: a step down is 0.45, not a reset.
    QTest::keyClick(Panel()->LayerControl(1)->Slider(), Qt::Key_Down);
    EXPECT_FLOAT_EQ(L().Layer(1).PaintLayerInfo.LayerAlpha, 0.45f);
}

// A stroke remakes the row of the layer it painted; the other rows keep their pictures.
TEST_F(LayersList, AStrokeRemakesOnlyThePaintedLayersRow)
{
    PaintFourLayers();
    ClickRow(2);
    Panel()->SyncFromLayers();  // the new active row shown (every row made again)
    QStandardItemModel& model = Panel()->LayerList()->Model();
    const auto picture = [&](int row) { return model.item(row, TThumbLayers::ColThumb)->data(Qt::DecorationRole).value<QPixmap>(); };
    std::vector<qint64> keys;
    for (int i = 0; i < 4; ++i) keys.push_back(picture(i).cacheKey());
    const QImage before = picture(2).toImage();
    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-0.6f, -0.3f}, {0.6f, 0.3f}, 10000));
    ASSERT_TRUE(WaitUntil([&] { return picture(2).cacheKey() != keys[2]; }, 10000)) << "the painted row follows the stroke";
    ASSERT_TRUE(RunFrames(10));
    EXPECT_GT(MeanDifference(before, picture(2).toImage()), 0.05) << "the stroke shows in its row";
    for (int i : {0, 1, 3}) EXPECT_EQ(picture(i).cacheKey(), keys[std::size_t(i)]) << "row " << i << " left as it was";
}

// ---- the big reference picture

namespace {

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string BigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A PNG file of 1 KiB whose header claims w x h pixels.
std::string PngHeader(std::uint32_t w, std::uint32_t h)
{
    const std::string ihdr = "IHDR" + BigEndian(w) + BigEndian(h) + std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
    png.resize(1024, '\0');
    return png;
}

} // namespace

class LayersBigRef : public LayersPanel {
protected:
    TUIRefImage* Ref() { return Panel()->BigRefPanel(); }
    TBigReference& Info() { return S().Paper().ArtworkInfo.BigReference; }
    QString MakePicture(const QString& name)
    {
        // Orange, its top rows blue.
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(QColor(200, 60, 20));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x) picture.setPixelColor(x, y, QColor(20, 20, 220));
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }
    // "Load..." in the panel's menu, the file chosen in the open dialog.
    void LoadThroughMenu(const QString& path)
    {
        Form->Aids().ChoosePictureFile = [path](const std::string&) { return path.toStdString(); };
        Ref()->MenuAction(QStringLiteral("Load1"))->trigger();
    }
    void TypeInto(const char* name, const char* text)
    {
        QDoubleSpinBox* e = Panel()->BigRefEdit(name);
        ASSERT_TRUE(e) << name;
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void SaveDocument(const QString& path)
    {
        Form->Commands().ChooseSaveFileName = [path](const std::string&, const std::string&) { return path.toStdString(); };
        Form->Commands().Action("Action_Save_Artwork")->trigger();
        Form->Commands().WaitForSave();
        ASSERT_TRUE(QFile::exists(path));
    }
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Loaded through the panel's menu and placed with its edits, the big reference goes into the
// document; cleared, it is gone; the document opened again brings picture and place back.
TEST_F(LayersBigRef, LoadsThroughItsPanelAndComesBackWithTheDocument)
{
    ASSERT_TRUE(Ref());
    EXPECT_TRUE(Panel()->BigRefHost()->isAncestorOf(Ref()));
    const QString picture = MakePicture("reference.png");
    LoadThroughMenu(picture);
    ASSERT_TRUE(Ref()->ImageLoaded());
    EXPECT_EQ(Ref()->ImageWidth(), 300) << "taken whole";
    EXPECT_TRUE(Form->Aids().ExtraImages()->BigRefImage().Loaded);
    EXPECT_FALSE(Panel()->Section("scExPanel_BigRef")->RollUpState()) << "its section opens";
    EXPECT_EQ(Info().Filename, picture.toStdString());
    // The canvas shows it over the paper; its eye hides it.
    const auto shownAt = [&](glm::vec2 scene, QColor colour = QColor(200, 60, 20)) {
        const QImage grab = Grab();
        const QPoint at = Form->GetCursorPosFromScenePos(scene).toPoint();
        const QColor c = grab.pixelColor(at);
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60;
    };
    // (The brush's cursor sits in the middle of the view: the probes stay clear of it.)
    const glm::vec2 fitted = FitPictureToPlane({300, 200}, Form->Camera().PaperSize());
    const glm::vec2 probe{0.25f * fitted.x, 0.0f};
    EXPECT_TRUE(shownAt(probe));
    EXPECT_TRUE(shownAt({0.0f, -0.45f * fitted.y}, QColor(20, 20, 220))) << "its top at the top";
    Ref()->EyeButton()->click();
    EXPECT_FALSE(shownAt(probe)) << "eye closed";
    Ref()->EyeButton()->click();
    EXPECT_TRUE(shownAt(probe));
    // Scaled down and moved by tiles of 64 paint-map texels, right and up: it leaves the middle.
    ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Scale", "0.1"));
    const float tile = 64.0f / float(Form->Camera().PaintPixels().y) * Form->Camera().PaperSize().y;
    const float halfWidth = 0.5f * 0.1f * fitted.x;
    ASSERT_GT(tile, halfWidth * 1.2f) << "a tile's move takes it clear of the middle";
    const glm::vec2 small{-0.6f * halfWidth, 0.0f};
    EXPECT_TRUE(shownAt(small));
    EXPECT_FALSE(shownAt(probe)) << "scaled down";
    ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Pos_X", "1"));
    EXPECT_TRUE(shownAt({tile + small.x, 0.0f}));
    EXPECT_FALSE(shownAt(small));
    ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Pos_Y", "1"));
    const glm::vec2 upRight{tile + small.x, -tile};
    EXPECT_LT(Form->GetCursorPosFromScenePos(upRight).y(), Form->GetCursorPosFromScenePos({tile, 0.0f}).y()) << "up the view";
    EXPECT_TRUE(shownAt(upRight));
    EXPECT_FALSE(shownAt({tile + small.x, 0.0f}));
    test::GrabToPng(*Form->Canvas(), "canvas_big_reference");
    ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Pos_X", "2.5"));
    ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Scale", "3"));
    Ref()->AlphaSlider()->setValue(10);
    EXPECT_FLOAT_EQ(Info().Position.x, 2.5f);
    EXPECT_FLOAT_EQ(Info().Scale, 3.0f);
    EXPECT_FLOAT_EQ(Info().Alpha, 0.5f);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    const QString doc = Dir.filePath("WithReference.qaw");
    ASSERT_NO_FATAL_FAILURE(SaveDocument(doc));

    Ref()->MenuAction(QStringLiteral("Clear1"))->trigger();
    EXPECT_FALSE(Ref()->ImageLoaded());
    EXPECT_FALSE(Form->Aids().ExtraImages()->BigRefImage().Loaded);
    EXPECT_TRUE(Info().Filename.empty());
    Form->Commands().SetNeedPromptSave(false);

    const std::size_t asked = Asked.size();
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(doc.toStdString(), false, false));
    EXPECT_EQ(Asked.size(), asked) << "no message";
    ASSERT_TRUE(Ref()->ImageLoaded());
    EXPECT_TRUE(Form->Aids().ExtraImages()->BigRefImage().Loaded);
    EXPECT_EQ(Ref()->ImageFilename(), picture.toStdString());
    EXPECT_DOUBLE_EQ(Panel()->BigRefEdit("BMDSpinEdit_BigRef_Pos_X")->value(), 2.5);
    EXPECT_DOUBLE_EQ(Panel()->BigRefEdit("BMDSpinEdit_BigRef_Scale")->value(), 3.0);
    EXPECT_FLOAT_EQ(Ref()->Alpha(), 0.5f);
    test::GrabToPng(*Form->Tools().LayersWindow(), "layers_big_reference");
}

// What the canvas shows and what exports and copies carry of the big reference: turned by its
// angle edit (counter-clockwise: its blue top goes to the left at 90 degrees), in the export
// only while "Ref. Image (External)" is ticked, at the place the canvas shows it; never baked
// into the underlay by a snap-down.
TEST_F(LayersBigRef, TurnsByItsAngleAndGoesIntoExportsThatAskForIt)
{
    LoadThroughMenu(MakePicture("reference.png"));
    ASSERT_TRUE(Ref()->ImageLoaded());
    const QColor orange(200, 60, 20), blue(20, 20, 220);
    const auto near = [](QColor c, QColor want) {
        return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
    };
    const glm::vec2 paper = Form->Camera().PaperSize();
    const glm::vec2 fitted = FitPictureToPlane({300, 200}, paper);
    // Scene points of the paper (centred on 0, its top at -z) as parts of its width and height.
    const auto part = [&](glm::vec2 scene) { return glm::vec2(scene.x / paper.x + 0.5f, scene.y / paper.y + 0.5f); };
    // "Save..." in the export dialog as PNG, the reference box as asked; the picture written.
    int exports = 0;
    const auto exportPicture = [&](bool withReference) {
        const QString file = Dir.filePath(QStringLiteral("export%1.png").arg(++exports));
        bool ticked = false;
        QColor previewed;
        AnswerFirst = [&](const TModalQuestion& q) -> QString {
            QWidget* dialog = QApplication::activeModalWidget();
            if (q.Caption == "Snapshot Export" && dialog && dialog->findChild<QCheckBox*>("CheckBox_Include_BigRef")) {
                auto* saveAs = dialog->findChild<QComboBox*>("ComboBox_SaveAs");
                saveAs->setCurrentIndex(saveAs->findText("PNG"));
                auto* box = dialog->findChild<QCheckBox*>("CheckBox_Include_BigRef");
                box->setChecked(!withReference);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                ticked = box->isChecked();
                // The preview follows the box: its middle is the picture's orange or not.
                QApplication::processEvents();
                if (QWidget* thumb = dialog->findChild<QWidget*>("GLSceneViewer_Thumb")) {
                    const QImage preview = thumb->grab().toImage();
                    if (std::getenv("QUILLORA_TEST_GRABS"))
                        preview.save(QStringLiteral("/tmp/quillora_big_reference_preview_%1.png").arg(withReference));
                    previewed = preview.pixelColor(preview.width() / 2, preview.height() / 2 + preview.height() / 10);
                }
                return "Save...";
            }
            if (q.Caption == "Snapshot Export") return file;  // the file dialog
            return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default;
        };
        Form->Commands().Action("Action_Export_Snapshot")->trigger();
        AnswerFirst = nullptr;
        EXPECT_EQ(ticked, withReference);
        // (Upright, the picture covers the middle of the paper.)
        if (Panel()->BigRefEdit("BMDSpinEdit_BigRef_Angle")->value() == 0.0) {
            EXPECT_EQ(near(previewed, orange), withReference) << "preview " << previewed.name().toStdString();
        }
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    const auto exportedAt = [](const QImage& image, glm::vec2 p) {
        return image.pixelColor(std::clamp(int(p.x * float(image.width())), 0, image.width() - 1),
                                std::clamp(int(p.y * float(image.height())), 0, image.height() - 1));
    };
    const auto shownAt = [&](glm::vec2 scene) {
        const QImage grab = Grab();
        return grab.pixelColor(Form->GetCursorPosFromScenePos(scene).toPoint());
    };
    struct TCase {
        const char* Name;
        double Angle;
        glm::vec2 Blue, Orange;  // scene points where the picture shows these
    };
    const TCase cases[] = {
        {"upright", 0.0, {0.0f, -0.4f * fitted.y}, {0.25f * fitted.x, 0.1f * fitted.y}},
        // Turned a quarter counter-clockwise: the top band runs down its left side, and where it
        // was the picture's orange lies now.
        {"turned 90", 90.0, {-0.4f * fitted.y, 0.1f * fitted.x}, {0.0f, -0.4f * fitted.y}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(TypeInto("BMDSpinEdit_BigRef_Angle", QByteArray::number(c.Angle).constData()));
        EXPECT_DOUBLE_EQ(Panel()->BigRefEdit("BMDSpinEdit_BigRef_Angle")->value(), c.Angle);
        EXPECT_TRUE(near(shownAt(c.Blue), blue)) << "canvas " << shownAt(c.Blue).name().toStdString();
        EXPECT_TRUE(near(shownAt(c.Orange), orange)) << "canvas " << shownAt(c.Orange).name().toStdString();
        const QImage with = exportPicture(true);
        ASSERT_FALSE(with.isNull());
        EXPECT_TRUE(near(exportedAt(with, part(c.Blue)), blue)) << exportedAt(with, part(c.Blue)).name().toStdString();
        EXPECT_TRUE(near(exportedAt(with, part(c.Orange)), orange)) << exportedAt(with, part(c.Orange)).name().toStdString();
        if (std::getenv("QUILLORA_TEST_GRABS")) with.save(QStringLiteral("/tmp/quillora_big_reference_export_%1.png").arg(int(c.Angle)));
        const QImage without = exportPicture(false);
        ASSERT_FALSE(without.isNull());
        for (glm::vec2 p : {c.Blue, c.Orange}) {
            const QColor q = exportedAt(without, part(p));
            EXPECT_FALSE(near(q, blue) || near(q, orange)) << "left out " << q.name().toStdString();
        }
    }
    // A snap-down leaves it out of the underlay it makes.
    Form->Commands().Action("Action_SnapDown")->trigger();
    ASSERT_TRUE(S().Support().Underlay.Loaded);
    Form->Canvas()->makeCurrent();
    TBitmap32 underlay;
    TextureToBitmap32(&S().Support().Underlay.Texture, underlay);
    ASSERT_FALSE(underlay.Empty());
    for (glm::vec2 p : {cases[1].Blue, cases[1].Orange}) {
        const glm::vec2 at = part(p);
        const QColor q = ToQColor(underlay.Pixel(int(at.x * float(underlay.Width())), int(at.y * float(underlay.Height()))));
        EXPECT_FALSE(near(q, blue) || near(q, orange)) << "underlay " << q.name().toStdString();
    }
    test::GrabToPng(*Form->Canvas(), "canvas_big_reference_turned");
    // Its section's caption reads as written: its ampersand marks no shortcut key.
    TRollUpPanel* place = Panel()->Section("scExPanel_RefImage_PosScale");
    EXPECT_TRUE(place->CaptionButton()->shortcut().isEmpty()) << place->CaptionButton()->shortcut().toString().toStdString();
    test::GrabToPng(*place, "layers_big_reference_place");
}

// A hostile picture is refused from its header: well within this, however loaded the machine.
constexpr qint64 RefusedWithinMs = 15000;

// A document whose big reference is missing, damaged, huge, a device or a pipe opens with one
// message that names the file; the painting loads and the panel stays empty. The panel's own
// "Load..." refuses the same files at once and keeps the picture it shows.
TEST_F(LayersBigRef, HostileReferencesAreRefusedWithAMessageAndTheRestLoads)
{
    const QString good = MakePicture("good.png");
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    // The document links to ref.png, which each case replaces.
    const QString ref = Dir.filePath("ref.png");
    ASSERT_NO_FATAL_FAILURE(WriteFile(ref, goodBytes));
    LoadThroughMenu(ref);
    ASSERT_TRUE(Ref()->ImageLoaded());
    L().Layer(0).PaintLayerInfo.LayerName = "Kept";
    const QString doc = Dir.filePath("Hostile.qaw");
    ASSERT_NO_FATAL_FAILURE(SaveDocument(doc));

    const int overSide = MaxSimTextureSize() + 1;
    const struct {
        const char* Case;
        std::function<void()> Make;
    } cases[] = {
        {"missing", [&] { QFile::remove(ref); }},
        {"truncated", [&] { WriteFile(ref, goodBytes.left(goodBytes.size() / 3)); }},
        {"60000 x 60000 header in 1 KiB", [&] { WriteFile(ref, QByteArray::fromStdString(PngHeader(60000, 60000))); }},
        {"wider than the GPU's largest texture", [&] {
             QImage wide(overSide, 1, QImage::Format_RGB32);
             wide.fill(Qt::gray);
             QFile::remove(ref);
             ASSERT_TRUE(wide.save(ref, "PNG"));
         }},
        {"a device", [&] {
             QFile::remove(ref);
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ref));
         }},
        {"a pipe", [&] {
             QFile::remove(ref);
             ASSERT_EQ(::mkfifo(ref.toLocal8Bit().constData(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_NO_FATAL_FAILURE(c.Make());
        // The document's path.
        L().Layer(0).PaintLayerInfo.LayerName = "Changed";
        std::size_t before = Asked.size();
        ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(doc.toStdString(), false, false)) << "the painting loads";
        EXPECT_EQ(L().Layer(0).PaintLayerInfo.LayerName, "Kept");
        ASSERT_EQ(Asked.size(), before + 1) << "one message says why";
        EXPECT_TRUE(Asked.back().Text.contains(QStringLiteral("Error reading reference image ") + ref)) << Asked.back().Text.toStdString();
        EXPECT_FALSE(Ref()->ImageLoaded());
        EXPECT_FALSE(Form->Aids().ExtraImages()->BigRefImage().Loaded);
        EXPECT_EQ(Info().Filename, ref.toStdString()) << "the document keeps its link";
        // The same step alone, timed: refused without decoding (decoding a 60000 x 60000
        // picture would take minutes; the bound leaves room for a loaded machine).
        before = Asked.size();
        QElapsedTimer clock;
        clock.start();
        Form->Aids().LoadBigReference();
        EXPECT_LT(clock.elapsed(), RefusedWithinMs);
        EXPECT_EQ(Asked.size(), before + 1);

        // The panel's own "Load...".
        LoadThroughMenu(good);
        ASSERT_TRUE(Ref()->ImageLoaded());
        const QImage shown = Ref()->Picture();
        before = Asked.size();
        clock.restart();
        LoadThroughMenu(ref);
        EXPECT_LT(clock.elapsed(), RefusedWithinMs) << "refused at once";
        EXPECT_EQ(Asked.size(), before + 1) << "one message says why";
        EXPECT_TRUE(Ref()->Picture() == shown) << "the picture shown stays";
        EXPECT_TRUE(Form->Aids().ExtraImages()->BigRefImage().Loaded);
        Info().Filename = ref.toStdString();  // the document's link, for the next case
    }
}

} // namespace
} // namespace quillora
