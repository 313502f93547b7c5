// The brush panel on a private X server: every control reached through its bound widget with
// keyboard and mouse events and read back from the brush head, the mode buttons and the pusher
// dialog, the recorder commands, presets with their thumbnails and damaged sets, the size drag,
// the energy display, and a picture of the whole panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>

#include "UiTestSupport.h"
#include "brush/BrushPresets.h"
#include "foundation/Formatting.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/StrokeRecorder.h"
#include "panels/BrushPanelKit.h"
#include "panels/FrBrush.h"
#include "panels/RollUpPanel.h"
#include "panels/TuftShapeGraph.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/WidgetBinder.h"

namespace quillora {
namespace {

using enum TSettingId;

// The window around the panel, as far as the tests look: the hints it was asked to show.
struct TTestBrushHost final : TBrushPanelHost {
    bool MainWindowInitialized() const override { return true; }
    void BrushParamChanged() override {}
    void Interacted() override {}
    void ShowToolSwitchHint(const QString& text) override { Hints << text; }
    void ShowSizeChangeHint(int size) override { Sizes.push_back(size); }
    void RewetStrokes() override { ++Rewets; }
    void SetStylusShift(float) override {}
    void SetMinPressureThres(float) override {}
    void SetPressureAdjustmentSimple(float) override {}
    void ShowPressureCurve() override {}
    void NotifyAutoSettleChanged(bool) override {}
    void ToggleHUDSettlePaintUI(bool) override {}
    void SetBrushRingColor(const QColor&) override {}
    void UpdateDepositColor() override {}
    double MasterWetness() const override { return 0.5; }
    TStrokeRecorder* Recorder() override { return RecorderOf; }
    TStrokeRecorder* RecorderOf = nullptr;
    QStringList Hints;
    std::vector<int> Sizes;
    int Rewets = 0;
};

struct TPanelRig {
    TBrushMesh MainMesh, LinkMesh;
    TBrushHead Head{5, 6, MainMesh, LinkMesh};
    TSettingsModel Model;
    TProfileSet Set{BrushProfileKind};
    TStrokeRecorder Recorder;
    TTestBrushHost Host;
    std::unique_ptr<TFrBrush> Panel;
    QStringList& Hints = Host.Hints;
    explicit TPanelRig(int beta = 3)
    {
        Head.ApplySettings(Model);
        Host.RecorderOf = &Recorder;
        Panel = std::make_unique<TFrBrush>(Model, Head, Set, Host);
        Panel->Init(beta);
        Panel->resize(360, 900);
    }
    template <class T> T* Control(const char* name) { return Panel->findChild<T*>(name); }
    TTuft& Tuft(int i) { return (*Head.Tufts)[i]; }
};

// ---- input through the widgets

// Moves the track bar of a slider or image slider with keys: Home, End, or n steps to the right.
void KeyBar(QWidget* control, Qt::Key key, int rightSteps = 0)
{
    QSlider* bar = nullptr;
    if (auto* s = dynamic_cast<TFrameSlider*>(control)) bar = s->GaugeBar();
    if (auto* s = dynamic_cast<TFrameImageSlider*>(control)) bar = s->BarSpinEdit()->GaugeBar();
    ASSERT_NE(bar, nullptr) << control->objectName().toStdString();
    QTest::keyClick(bar, key);
    for (int i = 0; i < rightSteps; ++i) QTest::keyClick(bar, Qt::Key_Right);
}

void TypeInto(QSpinBox* box, int value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Enter);
}

struct TWidgetCase {
    const char* Name;
    const char* Control;
    std::function<void(TPanelRig&)> Act;   // through the widget
    std::function<double(TPanelRig&)> Field;
    double Expected;
};
std::ostream& operator<<(std::ostream& os, const TWidgetCase& c) { return os << c.Name; }

auto End(const char* name) { return [name](TPanelRig& r) { KeyBar(r.Panel->findChild<QWidget*>(name), Qt::Key_End); }; }
auto Home(const char* name) { return [name](TPanelRig& r) { KeyBar(r.Panel->findChild<QWidget*>(name), Qt::Key_Home); }; }

const TWidgetCase WidgetCases[] = {
    {"SideBend20", "FrameSlider_SideBendWT", End("FrameSlider_SideBendWT"),
     [](TPanelRig& r) { return r.Tuft(4).EnergyEvaluator.LateralEnergyWeights.SideBendWT; }, 2},
    {"RootTurn5", "FrameSlider_RootDeltaTurnWT", End("FrameSlider_RootDeltaTurnWT"),
     [](TPanelRig& r) { return r.Tuft(0).EnergyEvaluator.TurningEnergyWeights.RootDeltaTurnWT; }, 500},
    {"LatStretch10", "FrameSlider_LatStretchWT", End("FrameSlider_LatStretchWT"),
     [](TPanelRig& r) { return r.Tuft(2).EnergyEvaluator.LateralEnergyWeights.StretchWT; }, 100},
    {"EffAngle180", "FrameSlider_TipConstraint_AngleUpperLimit", End("FrameSlider_TipConstraint_AngleUpperLimit"),
     [](TPanelRig& r) { return r.Head.TipConstraintAngleUpLimit; }, std::numbers::pi},
    {"Adhesion1", "FrameSlider_Adhesion", End("FrameSlider_Adhesion"),
     [](TPanelRig& r) { return r.Tuft(1).EnergyEvaluator.AdhesionFactor; }, 0.01},
    {"Buckle1", "FrameSlider_Buckle_Factor", End("FrameSlider_Buckle_Factor"),
     [](TPanelRig& r) { return r.Tuft(3).Skeleton.Spine.BendSpreadFactor(); }, 3},
    {"Tufts3", "JvSpinEdit_Tuft_Count", [](TPanelRig& r) { TypeInto(r.Control<QSpinBox>("JvSpinEdit_Tuft_Count"), 3); },
     [](TPanelRig& r) { return r.Head.ActiveTuftCount(); }, 3},
    {"Nodes3SideTufts", "JvSpinEdit_ActriveNodeCount",
     [](TPanelRig& r) { TypeInto(r.Control<QSpinBox>("JvSpinEdit_ActriveNodeCount"), 3); },
     [](TPanelRig& r) { return r.Tuft(2).Skeleton.ActSegCount(); }, 3},
    {"SpreadOpenManual", "FrameImageSlider_Brush_Spread_Easy", End("FrameImageSlider_Brush_Spread_Easy"),
     [](TPanelRig& r) { return r.Tuft(0).Skeleton.Flatness(); }, 0.7},
    {"SpreadClosedSqueeze", "FrameImageSlider_Brush_Spread_Easy", Home("FrameImageSlider_Brush_Spread_Easy"),
     [](TPanelRig& r) { return r.Tuft(0).Skeleton.Spine.SqueezeFactor(); }, 0},
    {"SpreadMiddleSqueeze", "FrameImageSlider_Brush_Spread_Easy",
     [](TPanelRig& r) {
         KeyBar(r.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Spread_Easy"), Qt::Key_End);
         KeyBar(r.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Spread_Easy"), Qt::Key_Home, 1);
     },
     [](TPanelRig& r) { return r.Model.Value(sFrameSlider_Squeeze); }, 0.15},
    {"StiffnessFlexiblePlasticity1", "FrameImageSlider_Brush_Stiffness", Home("FrameImageSlider_Brush_Stiffness"),
     [](TPanelRig& r) { return r.Tuft(0).Skeleton.Plasticity(); }, 1},
    {"StiffnessRigidTuft", "FrameImageSlider_Brush_Stiffness", End("FrameImageSlider_Brush_Stiffness"),
     [](TPanelRig& r) { return double(r.Head.EffectorType()); }, double(TEffectorType::etFixedTuft)},
    {"ScratchinessFeibai", "FrameImageSlider_Feibai_Easy", End("FrameImageSlider_Feibai_Easy"),
     [](TPanelRig& r) { return r.Head.Feibai.FeiBaiValue; }, 0.55},
    {"StreakinessSide", "FrameImageSlider_Brush_Streak_Easy", End("FrameImageSlider_Brush_Streak_Easy"),
     [](TPanelRig& r) { return r.Head.Feibai.SideStrokeStreakiness; }, 0.75},
    {"AspectLength", "ComboBoxEx_BrushAspect",
     [](TPanelRig& r) { QTest::keyClick(r.Control<QComboBox>("ComboBoxEx_BrushAspect"), Qt::Key_End); },
     [](TPanelRig& r) { return r.Head.BaseLength(); }, 1.5 / 0.2 * 0.2},
    {"SprayerDispersion", "FrameImageSlider_Sprayer_Dispersion", End("FrameImageSlider_Sprayer_Dispersion"),
     [](TPanelRig& r) { return r.Head.Sprayer.Dispersion(); }, 1},
    {"SprayerEmissionInterval", "FrameImageSlider_Sprayer_Emission", End("FrameImageSlider_Sprayer_Emission"),
     [](TPanelRig& r) { return r.Head.Sprayer.PFXMan().Source.ParticleIntervalSec; }, 1.0 / 550.0},
    {"SprayerSizeVariation", "FrameImageSlider_Sprayer_Size_Variation", Home("FrameImageSlider_Sprayer_Size_Variation"),
     [](TPanelRig& r) { return r.Head.Sprayer.SizeVariation(); }, 0},
    {"SprayerButtonMode", "SpeedButton_Sprayer",
     [](TPanelRig& r) { QTest::mouseClick(r.Panel->ModeButton(sSpeedButton_Sprayer), Qt::LeftButton); },
     [](TPanelRig& r) { return double(r.Head.IsInSprayerMode()); }, 1},
    {"EraserStrength", "FrameSlider_Eraser_Strength", Home("FrameSlider_Eraser_Strength"),
     [](TPanelRig& r) { return r.Head.Eraser.Strength; }, 0},
    {"SpeedModFeibaiSpeed", "FrameSlider_WetnessMod_via_Speed", End("FrameSlider_WetnessMod_via_Speed"),
     [](TPanelRig& r) { return r.Head.Feibai.SpeedVarDeg; }, 1},
    {"BendSwell", "FrameSlider_Bend_Swell", Home("FrameSlider_Bend_Swell"),
     [](TPanelRig& r) { return r.Tuft(1).Surface.BendSwell(); }, 0},
};
class BrushPanelWidget : public ::testing::TestWithParam<TWidgetCase> {};

TEST_P(BrushPanelWidget, ReachesTheBrushHead)
{
    const TWidgetCase& c = GetParam();
    TPanelRig rig;
    ASSERT_NE(rig.Panel->Binder().WidgetOf(*FindSetting("FrBrush", c.Control)), nullptr) << "bound";
    c.Act(rig);
    EXPECT_NEAR(c.Field(rig), c.Expected, 1e-5 * std::max(1.0, std::fabs(c.Expected)));
}
INSTANTIATE_TEST_SUITE_P(Controls, BrushPanelWidget, ::testing::ValuesIn(WidgetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushPanel, NodesLeaveTheFirstTuft)
{
    TPanelRig rig;
    const int first = rig.Head.MainTuft().Skeleton.ActSegCount();
    TypeInto(rig.Panel->findChild<QSpinBox*>("JvSpinEdit_ActriveNodeCount"), 3);
    EXPECT_EQ(rig.Head.MainTuft().Skeleton.ActSegCount(), first);
}

TEST(BrushPanel, StiffnessRigidKeepsAStickAndMediumForcesTheTuft)
{
    TPanelRig rig;
    QTest::keyClick(rig.Control<QComboBox>("ComboBox_Effector_Type"), Qt::Key_Down);
    QTest::keyClick(rig.Control<QComboBox>("ComboBox_Effector_Type"), Qt::Key_Down);
    ASSERT_EQ(rig.Head.EffectorType(), TEffectorType::etFixedStick);
    KeyBar(rig.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Stiffness"), Qt::Key_End);
    EXPECT_EQ(rig.Head.EffectorType(), TEffectorType::etFixedStick);
    EXPECT_EQ(KitHint(rig.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Stiffness")), "Stiffness: Rigid");
    KeyBar(rig.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Stiffness"), Qt::Key_Home, 1);
    EXPECT_EQ(rig.Head.EffectorType(), TEffectorType::etDeformableTuft);
    EXPECT_FLOAT_EQ(rig.Tuft(0).Skeleton.Plasticity(), 0);
    QTest::keyClick(rig.Control<QComboBox>("ComboBox_Effector_Type"), Qt::Key_End);
    EXPECT_EQ(rig.Head.EffectorType(), TEffectorType::etSimpleBendTuft) << "the list reaches 3D SimpleBend";
}

// ---- mode buttons

TEST(BrushPanel, ModeButtonsExcludeEachOtherYetAllMayBeUp)
{
    TPanelRig rig;
    rig.Panel->DontShowPusherHelpInfo = true;
    QToolButton* eraser = rig.Panel->ModeButton(sSpeedButton_Eraser);
    QToolButton* sprayer = rig.Panel->ModeButton(sSpeedButton_Sprayer);
    QToolButton* tip = rig.Panel->ModeButton(sSpeedButton_Brush_Tip_Only);
    QTest::mouseClick(eraser, Qt::LeftButton);
    EXPECT_TRUE(rig.Head.Eraser.IsErasing());
    EXPECT_TRUE(rig.Panel->UISPApplyTargetVisible());
    QTest::mouseClick(sprayer, Qt::LeftButton);
    EXPECT_FALSE(eraser->isChecked());
    EXPECT_FALSE(rig.Head.Eraser.IsOn());
    EXPECT_TRUE(rig.Head.IsInSprayerMode());
    EXPECT_EQ(rig.Control<QComboBox>("ComboBoxEx_DepositionMode")->currentIndex(), 1) << "the mode list follows";
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_TRUE(sprayer->isChecked()) << "tip only is no member of the group";
    EXPECT_FLOAT_EQ(rig.Head.PressRange.RangeLo, 0.25f);
    QTest::mouseClick(sprayer, Qt::LeftButton);
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_FALSE(rig.Head.IsInSprayerMode());
    EXPECT_FLOAT_EQ(rig.Head.PressRange.RangeLo, 0.5f);
    for (const auto id : {sSpeedButton_Eraser, sSpeedButton_Sprayer, sSpeedButton_Pusher, sSpeedButton_Brush_Tip_Only})
        EXPECT_FALSE(rig.Panel->ModeButton(id)->isChecked());
    rig.Panel->ToggleSprayer();
    EXPECT_TRUE(sprayer->isChecked());
    rig.Model.SetChecked(sSpeedButton_Eraser, true);
    rig.Panel->ResetFromEraser();
    EXPECT_FALSE(eraser->isChecked());
    EXPECT_FALSE(rig.Head.Eraser.IsOn());
}

struct TPusherCase {
    const char* Name;
    const char* Answer;
    bool On;
    int Rewets;
};
std::ostream& operator<<(std::ostream& os, const TPusherCase& c) { return os << c.Name; }
const TPusherCase PusherCases[] = {{"Rewet", "Yes, please rewet", true, 1}, {"NoThanks", "No, thanks", true, 0}, {"Cancel", "Cancel", false, 0}};
class PusherDialog : public ::testing::TestWithParam<TPusherCase> {};

TEST_P(PusherDialog, AnswersSetPusherAndButton)
{
    const TPusherCase& c = GetParam();
    TPanelRig rig;
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked = q.Buttons;
        return QString(c.Answer);
    });
    QTest::mouseClick(rig.Panel->ModeButton(sSpeedButton_Pusher), Qt::LeftButton);
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(asked, QStringList({"Yes, please rewet", "No, thanks", "Cancel"}));
    EXPECT_EQ(rig.Head.PusherMode(), c.On);
    EXPECT_EQ(rig.Panel->ModeButton(sSpeedButton_Pusher)->isChecked(), c.On) << "a cancelled pusher releases its button";
    EXPECT_EQ(rig.Host.Rewets, c.Rewets);
    EXPECT_EQ(rig.Hints.back(), c.On ? "Pusher" : "Paint");
    // The next application of all modes keeps the outcome.
    rig.Panel->UpdateModeButtonStatus();
    EXPECT_EQ(rig.Head.PusherMode(), c.On);
}
INSTANTIATE_TEST_SUITE_P(Answers, PusherDialog, ::testing::ValuesIn(PusherCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- recorder, size

TEST(BrushPanel, RecordsSizeStiffnessAndPresetWhileRecording)
{
    TPanelRig rig;
    rig.Panel->BrushProfileManager().AddCurrentAs("One");
    rig.Panel->SetBrushSize(2);   // not recording: nothing written
    rig.Recorder.StartRecording();
    rig.Panel->SetBrushSize(6);
    KeyBar(rig.Panel->findChild<QWidget*>("FrameImageSlider_Brush_Stiffness"), Qt::Key_End);
    rig.Panel->UserSetBrushProfile(0);
    std::string letters;
    std::vector<float> values;
    for (const TStrokeFrame& f : rig.Recorder.StrokeFrameList()) {
        letters += f.Command;
        values.push_back(f.Params[0]);
    }
    ASSERT_EQ(letters, "BfT");
    EXPECT_EQ(values, (std::vector<float>{6, 1, 0}));
}

TEST(BrushPanel, SizeDragStepsPerTenthOfVerticalTravel)
{
    TPanelRig rig;
    rig.Panel->SetDPIScale(1);
    rig.Panel->SetBrushSize(3);
    rig.Panel->SizeDragBegin(500);
    rig.Panel->SizeDragMove(486);   // 14 px: 0.093, no step yet
    EXPECT_EQ(rig.Head.Size(), 3);
    rig.Panel->SizeDragMove(470);   // 30 px: 0.2, two steps up
    EXPECT_EQ(rig.Head.Size(), 5);
    rig.Panel->SizeDragMove(530);   // back down 60 px: four steps
    EXPECT_EQ(rig.Head.Size(), 1);
    rig.Panel->SizeDragEnd();
    rig.Panel->SizeDragMove(0);
    EXPECT_EQ(rig.Head.Size(), 1) << "no drag after the release";
    EXPECT_EQ(rig.Panel->SizeLabel()->text(), "1");
}

TEST(BrushPanel, EnergyBarsShowPartsOfTheirWhole)
{
    EXPECT_EQ(EnergyBarOf(0, 2.5).Position, 0);
    EXPECT_EQ(EnergyBarOf(0, 2.5).Hint, "~0 / 2.50000");
    EXPECT_EQ(EnergyBarOf(0.5, 2).Position, 25);
    EXPECT_EQ(EnergyBarOf(0.5, 2).Hint, "0.50000 / 2.00000");
    EXPECT_EQ(EnergyBarOf(1e-3, 0).Position, 0);
    TPanelRig rig;
    TEnergyEvaluator e;
    e.TotalEnergy = 4;
    e.FrictEn = 1;
    e.BendEn = 0;
    rig.Panel->UpdateEnergyProportionsGUI(e);
    EXPECT_EQ(rig.Panel->EnergyBar(0)->value(), 25);
    EXPECT_EQ(rig.Panel->EnergyBar(1)->value(), 0);
    EXPECT_EQ(rig.Panel->EnergyBar(1)->toolTip(), "~0 / 4.00000");
    EXPECT_EQ(rig.Panel->findChild<QWidget*>("FrameSlider_BendWT")->toolTip(), "~0 / 4.00000");
}

// ---- presets

std::string TempFile(const std::string& name) { return ::testing::TempDir() + "/" + name; }

// The tuft-shape graph is the curve editor control, y flipped: dragging a node up widens its
// spine node, the node keeps its place along the tuft, and the arrow keys stop at 1.
TEST(BrushPanel, TheTuftGraphIsACurveEditorDraggedUpForAWiderNode)
{
    TPanelRig rig;
    TTuftShapeGraph* g = rig.Panel->TuftGraph();
    ASSERT_NE(dynamic_cast<TEditGraph32*>(g), nullptr);
    g->resize(200, 100);
    g->SetNodeY(3, 0.5);
    const TGraphPoint before = g->Nodes()[3];
    const QPointF at = g->NodePos(3), to = at - QPointF(0, 20);
    auto send = [g](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, g->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(g, &e);
    };
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(g->Nodes()[3].X, before.X, 1e-6);
    EXPECT_NEAR(g->Nodes()[3].Y, 0.5 + 20.0 / 100, 1e-3);
    const TSpine& spine = rig.Tuft(0).Skeleton.Spine;
    EXPECT_NEAR(spine.Nodes[std::size_t(spine.NodeCount() - 1 - 3)].RadiusFactor, g->Nodes()[3].Y, 1e-6);
    for (int i = 0; i < 60; ++i) QTest::keyClick(g, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(g->Nodes()[3].Y, 1.0);
    test::GrabToPng(*g, "brush_tuft_graph");
}

TEST(BrushPanel, TwoBrushesGoIntoBrushCfgAndANewPanelReadsThemBack)
{
    const std::string file = TempFile("PanelBrush.cfg");
    std::vector<TGraphPoint> shapes[2] = {{{0, 1}, {0.1, 1}, {0.3, 0.7}, {0.5, 0.6}, {0.7, 0.4}, {0.9, 0.2}},
                                          {{0, 1}, {0.1, 1}, {0.3, 0.95}, {0.5, 0.9}, {0.7, 0.8}, {0.9, 0.6}}};
    {
        TPanelRig rig;
        for (int k = 0; k < 2; ++k) {
            rig.Panel->SetBrushSize(k == 0 ? 2 : 6);
            rig.Model.SetItemIndex(sComboBoxEx_BrushAspect, k == 0 ? 0 : 3);
            rig.Model.SetValue(sFrameColorButton_Brush_Tag_Color, k == 0 ? 0x0000FF : 0x00FF00);
            rig.Model.SetValue(sFrameImageSlider_Brush_Stiffness, k == 0 ? 0 : 1);
            TTuftShapeGraph* graph = rig.Panel->TuftGraph();
            for (int i = 0; i < 6; ++i) graph->SetNodeY(i, shapes[k][std::size_t(i)].Y);
            rig.Panel->BrushProfileManager().AddCurrentAs(k == 0 ? "Fine" : "Broad");
        }
        ASSERT_TRUE(rig.Panel->BrushProfileManager().SaveToFile(file));
    }
    TPanelRig fresh;
    ASSERT_TRUE(fresh.Panel->BrushProfileManager().LoadFromFile(file)) << fresh.Panel->BrushProfileManager().LastError();
    fresh.Panel->MyOnAfterShow();
    ASSERT_EQ(fresh.Panel->QuickAccess()->topLevelItemCount(), 2);
    for (int k = 0; k < 2; ++k) {
        QTest::mouseClick(fresh.Panel->QuickAccess()->viewport(), Qt::LeftButton, {},
                          fresh.Panel->QuickAccess()->visualItemRect(fresh.Panel->QuickAccess()->topLevelItem(k)).center());
        EXPECT_EQ(fresh.Set.CurrentProfile(), k);
        EXPECT_EQ(fresh.Head.Size(), k == 0 ? 2 : 6);
        EXPECT_EQ(fresh.Control<QComboBox>("ComboBoxEx_BrushAspect")->currentIndex(), k == 0 ? 0 : 3);
        EXPECT_EQ(fresh.Model.Value(sFrameColorButton_Brush_Tag_Color), k == 0 ? 0x0000FF : 0x00FF00);
        EXPECT_EQ(fresh.Head.EffectorType(), k == 0 ? TEffectorType::etDeformableTuft : TEffectorType::etFixedTuft);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(fresh.Panel->TuftGraph()->Nodes()[std::size_t(i)].Y, shapes[k][std::size_t(i)].Y, 1e-6) << k << " " << i;
        EXPECT_EQ(fresh.Hints.back(), k == 0 ? "Fine" : "Broad");
        // The thumbnail: a tag bar in the profile's colour at the right edge.
        const QImage thumb = fresh.Panel->Thumbnail(k);
        EXPECT_EQ(thumb.pixelColor(thumb.width() - 2, thumb.height() / 2), k == 0 ? QColor(255, 0, 0) : QColor(0, 255, 0));
    }
}

struct TDamagedCase {
    const char* Name;
    std::function<std::string()> Text;
};
std::ostream& operator<<(std::ostream& os, const TDamagedCase& c) { return os << c.Name; }

std::string SetText(const std::string& count, const std::string& extra)
{
    return "[Main]\r\nProfile Count=" + count + "\r\n[Profile 0]\r\nName=Bad\r\n" + extra;
}
std::string Graph(const std::string& nodeCount, const std::string& y2)
{
    std::string s = "NodeCount=" + nodeCount + "\r\n";
    for (int i = 0; i < 6; ++i)
        s += "X" + std::to_string(i) + "=" + std::to_string(0.1 * i + 0.05) + "\r\nY" + std::to_string(i) + "=" +
             (i == 2 ? y2 : std::string("0.5")) + "\r\n";
    return s;
}
const TDamagedCase DamagedCases[] = {
    {"CountNegative", [] { return SetText("-1", ""); }},
    {"CountBillion", [] { return SetText("1000000000", ""); }},
    {"GraphNodeCount7", [] { return SetText("1", Graph("7", "0.5")); }},
    {"GraphNodeCountBillion", [] { return SetText("1", Graph("1000000000", "0.5")); }},
    {"GraphNaN", [] { return SetText("1", Graph("6", "NaN")); }},
    {"TwentyMiB", [] { return SetText("1", "; " + std::string(20u << 20, 'x') + "\r\n"); }},
};
class DamagedBrushCfg : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedBrushCfg, IsRefusedAndChangesNothing)
{
    const TDamagedCase& c = GetParam();
    const std::string file = TempFile(std::string("Damaged") + c.Name + ".cfg");
    const std::string text = c.Text();
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    TPanelRig rig;
    rig.Panel->BrushProfileManager().AddCurrentAs("Mine");
    rig.Panel->SetBrushSize(5);
    const auto shape = TuftShapeOf(rig.Head.MainTuft());
    EXPECT_FALSE(rig.Panel->BrushProfileManager().LoadFromFile(file));
    const std::string error = rig.Panel->BrushProfileManager().LastError();
    EXPECT_NE(error.find(file), std::string::npos) << error;
    if (std::string(c.Name).starts_with("Graph")) {
        EXPECT_NE(error.find("\"Bad\""), std::string::npos) << error;
    }
    EXPECT_EQ(rig.Set.ProfileCount(), 1);
    EXPECT_EQ(rig.Set.ProfileName(0), "Mine");
    EXPECT_EQ(rig.Head.Size(), 5);
    EXPECT_EQ(TuftShapeOf(rig.Head.MainTuft()), shape);
    EXPECT_EQ(std::filesystem::file_size(file), text.size()) << "the file is left as it was";
}
INSTANTIATE_TEST_SUITE_P(Files, DamagedBrushCfg, ::testing::ValuesIn(DamagedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushPanel, ASingleBadValueIsSkippedAndReportedWhileTheRestApplies)
{
    TPanelRig rig;
    TProfileSet& set = rig.Set;
    rig.Panel->SetBrushSize(6);
    rig.Panel->BrushProfileManager().AddCurrentAs("Odd");
    TMemIniFile& ini = set.EditStorage();
    ini.WriteString("Profile 0", "BrushType", "99");
    ini.WriteString("Profile 0", EncryptString("FrameSlider_Adhesion_Value", ProfileKeyScrambleKey), "lots");
    ini.WriteString("Profile 0", EncryptString("FrameSlider_NoSuchThing_Value", ProfileKeyScrambleKey), "1");
    rig.Panel->SetBrushSize(2);
    QString shown;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        shown = q.Text;
        return QString("OK");
    });
    rig.Panel->UserSetBrushProfile(0);
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(rig.Head.Size(), 6) << "the rest applies";
    std::vector<std::string> keys;
    for (const TRestoreProblem& p : rig.Panel->BrushProfileManager().LastReport().Skipped) keys.push_back(p.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"FrameSlider_Adhesion_Value", "FrameSlider_NoSuchThing_Value", "BrushType"}));
    EXPECT_TRUE(shown.contains("\"Odd\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("BrushType")) << shown.toStdString();
}

// ---- look

TEST(BrushPanel, GrabsThePanel)
{
    TPanelRig rig;
    rig.Panel->BrushProfileManager().AddCurrentAs("Round");
    rig.Panel->SetBrushSize(6);
    rig.Model.SetValue(sFrameColorButton_Brush_Tag_Color, 0x3C14DC);
    rig.Panel->BrushProfileManager().AddCurrentAs("Big red");
    for (const char* s : {"scExPanel_Controls", "scExPanel_Brush_Deformation_Adv", "scExPanel_Structure_Adv"})
        rig.Panel->Section(s)->SetRollUpState(false);
    rig.Panel->MyOnAfterShow();
    rig.Panel->resize(380, 2600);
    rig.Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.Panel.get()));
    auto* scroll = rig.Panel->findChild<QScrollArea*>("scScrollBox_Brush");
    ASSERT_NE(scroll, nullptr);
    scroll->widget()->adjustSize();
    scroll->widget()->resize(360, scroll->widget()->sizeHint().height());
    QPixmap all = scroll->widget()->grab();
    EXPECT_FALSE(all.isNull());
    all.save(QString::fromStdString(test::ScreenshotPath("BrushPanelAll") + ".png"));
    test::GrabToPng(*rig.Panel, "BrushPanel");
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

TEST(FormBrush, ClosingRejoinsThePageAndTheFirstShowRestoresThePresets)
{
    TBrushMesh m, l;
    TBrushHead head(5, 6, m, l);
    TSettingsModel model;
    TProfileSet set(BrushProfileKind);
    TTestBrushHost host;
    auto* panel = new TFrBrush(model, head, set, host);
    panel->Init(0);
    panel->BrushProfileManager().AddCurrentAs("One");
    TFormBrush form(*panel);
    int rejoins = 0;
    form.OnRejoin = [&] { ++rejoins; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(panel->QuickAccess()->topLevelItemCount(), 1) << "the first show lists the presets";
    form.close();
    EXPECT_EQ(rejoins, 1);
    EXPECT_TRUE(form.isVisible()) << "closing is refused";
    EXPECT_EQ(form.Caption(), "Brush");
}

} // namespace
} // namespace quillora
