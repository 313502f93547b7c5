// The brush panel's rows as the brush head reads them: one row per control (value written to
// the model, rules bound, ApplySettings run, brush field read back), the mode buttons, brush
// profiles with their tuft shape, and the ferrule fitted to the brush radius.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "brush/BrushHead.h"
#include "brush/BrushPresets.h"
#include "brush/FerruleScaler.h"
#include "params/BrushRules.h"
#include "params/SettingsModel.h"

namespace quillora {
namespace {

using enum TSettingId;

// Declaration order is part of the setup: Head is built from the two meshes and Rules from Model,
// so those must exist first, and they outlive their users on destruction. The constant 0.5 handed
// to the rules keeps their results the same on every run, and the constructor's ApplySettings
// starts the brush from the model's defaults.
struct TPanelBrush {
    TBrushMesh MainMesh, LinkMesh;
    TBrushHead Head{5, 6, MainMesh, LinkMesh};
    TSettingsModel Model;
    TBrushRuleBinding Rules{Model, [] { return 0.5; }};
    TPanelBrush() { Head.ApplySettings(Model); }
    // The value goes into the model first because both apply calls read it from there. Rules bound
    // to the model may move other rows in that same step, so the head sees the value together with
    // its side effects.
    void Set(TSettingId id, double v)
    {
        Model.SetValue(id, v);
        Head.ApplySettings(Model);
        Head.ApplyPressRange(Model);
    }
};

// Field returns double whatever the brush stores, so one comparison serves floats, flags, counts
// and enumerators alike. Expected is in the brush's units, which often differ from the panel's.
struct TControlCase {
    const char* Name;
    TSettingId Control;
    double Value;
    std::function<double(TBrushHead&)> Field;
    double Expected;
    double From = -1;   // written first when >= 0: a rule runs only when its control changes
};
// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct as raw bytes.
std::ostream& operator<<(std::ostream& os, const TControlCase& c) { return os << c.Name; }

// The head is built with five tufts, so i runs from 0 (the main tuft) to 4.
TTuft& Tuft(TBrushHead& h, int i) { return (*h.Tufts)[i]; }

// Many rows pin a unit conversion: a side-bend slider at 20 must arrive as 2, a root turn at 5 as
// 500, 180 degrees as pi. Rows for per-tuft settings read different tufts on purpose, so a value
// that reached only the first one would be noticed. The "Easy" sliders have no field of the same
// name here; their rows read a field they move indirectly, such as a flatness of 0.7 for spread at
// 1.
const TControlCase ControlCases[] = {
    {"SideBend20", sFrameSlider_SideBendWT, 20, [](TBrushHead& h) { return Tuft(h, 3).EnergyEvaluator.LateralEnergyWeights.SideBendWT; }, 2},
    {"RootTurn5", sFrameSlider_RootDeltaTurnWT, 5, [](TBrushHead& h) { return Tuft(h, 0).EnergyEvaluator.TurningEnergyWeights.RootDeltaTurnWT; }, 500},
    {"LatStretch10", sFrameSlider_LatStretchWT, 10, [](TBrushHead& h) { return Tuft(h, 4).EnergyEvaluator.LateralEnergyWeights.StretchWT; }, 100},
    {"EffAngle180", sFrameSlider_TipConstraint_AngleUpperLimit, 180, [](TBrushHead& h) { return h.TipConstraintAngleUpLimit; }, std::numbers::pi},
    {"KineticLead", sFrameSlider_TipConstraint_KineticLead, 0.7, [](TBrushHead& h) { return h.TipConstraintKineticLead; }, 0.7},
    {"Adhesion1", sFrameSlider_Adhesion, 1, [](TBrushHead& h) { return Tuft(h, 2).EnergyEvaluator.AdhesionFactor; }, 0.01},
    {"Buckle1", sFrameSlider_Buckle_Factor, 1, [](TBrushHead& h) { return Tuft(h, 1).Skeleton.Spine.BendSpreadFactor(); }, 3},
    {"Tufts3", sJvSpinEdit_Tuft_Count, 3, [](TBrushHead& h) { return h.ActiveTuftCount(); }, 3},
    {"BendSwell", sFrameSlider_Bend_Swell, 0.4, [](TBrushHead& h) { return Tuft(h, 4).Surface.BendSwell(); }, 0.4},
    {"SprayerDispersion", sFrameImageSlider_Sprayer_Dispersion, 0.8, [](TBrushHead& h) { return h.Sprayer.Dispersion(); }, 0.8},
    {"SprayerEmission", sFrameImageSlider_Sprayer_Emission, 0.3, [](TBrushHead& h) { return h.Sprayer.Emission(); }, 0.3},
    {"SprayerSizeVariation", sFrameImageSlider_Sprayer_Size_Variation, 0.9, [](TBrushHead& h) { return h.Sprayer.SizeVariation(); }, 0.9},
    {"SprayerGaussian", sSpdBtn_Sprayer_Gaussian, 1, [](TBrushHead& h) { return double(h.Sprayer.Gaussian()); }, 1},
    {"RigidScaling", sFrameSlider_Rigid_Scaling, 0.4, [](TBrushHead& h) { return h.RigidScaleFactor(); }, 0.4},
    {"RangeHi", sFrameSlider_Press_Range_High, 0.7, [](TBrushHead& h) { return h.PressRange.RangeHi; }, 0.7},
    {"TransitPt", sFrameSlider_Press_Range_LowPt, 0.6, [](TBrushHead& h) { return h.PressRange.LoPt; }, 0.6},
    {"GroundInking", sFrameSlider_GroundLevelInking, 2, [](TBrushHead& h) { return h.GroundLevel.Inking; }, 0.1},
    {"HideTipAngle", sFrameSlider_HideTip_Thres_Angle, 1.5, [](TBrushHead& h) { return h.TipStripeManager.ThresSlantAngle; }, 1.5},
    {"SimpleBend", sComboBox_Effector_Type, 4, [](TBrushHead& h) { return double(h.EffectorType()); }, double(TEffectorType::etSimpleBendTuft)},
    {"SpreadOpenManual", sFrameImageSlider_Brush_Spread_Easy, 1, [](TBrushHead& h) { return Tuft(h, 0).Skeleton.Flatness(); }, 0.7},
    {"SpreadMiddleSqueeze", sFrameImageSlider_Brush_Spread_Easy, 0.5, [](TBrushHead& h) { return Tuft(h, 0).Skeleton.Spine.SqueezeFactor(); }, 0.15, 1},
    {"StreakinessSide", sFrameImageSlider_Brush_Streak_Easy, 1, [](TBrushHead& h) { return h.Feibai.SideStrokeStreakiness; }, 0.75},
    {"SpeedModFeibaiSpeed", sFrameSlider_WetnessMod_via_Speed, 0.9, [](TBrushHead& h) { return h.Feibai.SpeedVarDeg; }, 0.9},
    {"AspectLength", sComboBoxEx_BrushAspect, 3, [](TBrushHead& h) { return h.BaseLength(); }, 1.5},
};
class BrushPanelControl : public ::testing::TestWithParam<TControlCase> {};

// Each row gets its own brush, so no row can see values or rule effects left by another.
TEST_P(BrushPanelControl, ReachesTheBrushField)
{
    const TControlCase& c = GetParam();
    TPanelBrush b;
    // Moves the control away from its final position, so that the write after it counts as a
    // change. SpreadMiddleSqueeze, for example, goes to 1 and then to 0.5.
    if (c.From >= 0) b.Set(c.Control, c.From);
    b.Set(c.Control, c.Value);
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for an expected
    // 0.01, but 5e-3 for an expected 500, where float rounding is coarser.
    EXPECT_NEAR(c.Field(b.Head), c.Expected, 1e-5 * std::max(1.0, std::fabs(c.Expected)));
}
// The row's Name becomes the end of the test name, so names must be unique and made of letters and
// digits without spaces.
INSTANTIATE_TEST_SUITE_P(Rows, BrushPanelControl, ::testing::ValuesIn(ControlCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The steps build on each other, because the result of stiffness 1 depends on the effector in
// force at that moment. Starting from a stick, 1 leaves the stick; 0 and 0.5 switch to the
// deformable tuft with plasticity 1 and 0.
TEST(BrushPanelSettings, StiffnessChoosesTheEffectorAndPlasticity)
{
    TPanelBrush b;
    b.Set(sComboBox_Effector_Type, 2);  // a stick
    b.Set(sFrameImageSlider_Brush_Stiffness, 1);
    EXPECT_EQ(b.Head.EffectorType(), TEffectorType::etFixedStick) << "Rigid keeps a non-deformable effector";
    b.Set(sFrameImageSlider_Brush_Stiffness, 0);
    EXPECT_EQ(b.Head.EffectorType(), TEffectorType::etDeformableTuft);
    EXPECT_FLOAT_EQ(Tuft(b.Head, 0).Skeleton.Plasticity(), 1);
    b.Set(sFrameImageSlider_Brush_Stiffness, 0.5);
    EXPECT_EQ(b.Head.EffectorType(), TEffectorType::etDeformableTuft);
    EXPECT_FLOAT_EQ(Tuft(b.Head, 0).Skeleton.Plasticity(), 0);
    // The same value as in the first step now gives a fixed tuft, since the effector it starts
    // from is a tuft and no longer a stick.
    b.Set(sFrameImageSlider_Brush_Stiffness, 1);
    EXPECT_EQ(b.Head.EffectorType(), TEffectorType::etFixedTuft);
}

// The main tuft's count is remembered rather than written as a number, so the check holds for
// whatever count the head starts with. The loop begins at 1 to cover the side tufts only.
TEST(BrushPanelSettings, NodesLeaveTheFirstTuftAsItWas)
{
    TPanelBrush b;
    const int first = Tuft(b.Head, 0).Skeleton.ActSegCount();
    b.Head.SetSideTuftsActSegCount(3);
    EXPECT_EQ(Tuft(b.Head, 0).Skeleton.ActSegCount(), first);
    for (int i = 1; i < b.Head.Tufts->Count(); ++i) EXPECT_EQ(Tuft(b.Head, i).Skeleton.ActSegCount(), 3) << i;
}

// One model is carried through all steps, and ApplyModeButtons must follow each change to bring
// the buttons' state to the head. Later steps therefore also show which mode wins when several are
// set.
TEST(BrushPanelSettings, ModeButtonsSetEraserSprayerPusherAndPressRange)
{
    TPanelBrush b;
    b.Model.SetChecked(sSpeedButton_Eraser, true);
    b.Head.ApplyModeButtons(b.Model);
    EXPECT_TRUE(b.Head.Eraser.IsErasing());
    b.Model.SetChecked(sSpeedButton_Eraser, false);
    // With the eraser button released, the lighten mode of the pigment adjuster alone turns the
    // eraser control to rubbing.
    b.Head.SetPigmentAdjusterMode(TPigmentAdjusterMode::paLighten);
    b.Head.ApplyModeButtons(b.Model);
    EXPECT_EQ(b.Head.Eraser.Control, TEraserControl::ecRub);
    // The adjuster is still in lighten mode here, so an eraser that is off shows that the sprayer
    // takes precedence over it.
    b.Model.SetChecked(sSpeedButton_Sprayer, true);
    b.Head.ApplyModeButtons(b.Model);
    EXPECT_FALSE(b.Head.Eraser.IsOn()) << "the sprayer keeps the adjuster from rubbing";
    EXPECT_TRUE(b.Head.IsInSprayerMode());
    b.Model.SetChecked(sSpeedButton_Brush_Tip_Only, true);
    b.Model.SetChecked(sSpeedButton_Pusher, true);
    b.Head.ApplyModeButtons(b.Model);
    EXPECT_FLOAT_EQ(b.Head.PressRange.RangeLo, 0.25f);
    EXPECT_TRUE(b.Head.PusherMode());
}

// ---- profiles

std::vector<TGraphPoint> Shape(double bend)
{
    // Only the three middle points after the first two drop with bend; both ends stay put.
    // Shape(0.2) gives the heights 1, 1, 0.7, 0.6, 0.4, 0.3.
    return {{0, 1}, {0.1, 1}, {0.3, 0.9 - bend}, {0.5, 0.8 - bend}, {0.7, 0.6 - bend}, {0.9, 0.3}};
}

TEST(BrushProfile, TwoBrushesRoundTripThroughAFile)
{
    const std::string file = ::testing::TempDir() + "/BrushRoundTrip.cfg";
    struct TStored { int Size, Aspect; double Tag, Stiffness; std::vector<TGraphPoint> Shape; };
    // The two brushes differ in every stored value, so a value carried over from one profile to
    // the other cannot pass unnoticed.
    const TStored brushes[] = {{2, 0, 0x2040F0, 0, Shape(0.2)}, {6, 3, 0x10A010, 1, Shape(0.05)}};
    {
        // The writing brush and its profile set live only in this block, so the checks below can
        // draw on nothing but the file.
        TPanelBrush b;
        TProfileSet set(BrushProfileKind);
        for (const TStored& s : brushes) {
            b.Model.SetValue(sFrameSlider_Brush_Size, s.Size);
            b.Model.SetItemIndex(sComboBoxEx_BrushAspect, s.Aspect);
            b.Model.SetValue(sFrameColorButton_Brush_Tag_Color, s.Tag);
            b.Model.SetValue(sFrameImageSlider_Brush_Stiffness, s.Stiffness);
            // The shape is written straight to the tufts while the other values go to the model,
            // which is why SaveBrushProfile needs both.
            ApplyTuftShape(*b.Head.Tufts, s.Shape);
            SaveBrushProfile(set, set.AddProfile("B" + std::to_string(s.Size)), b.Model, b.Head);
        }
        set.SaveToFile(file);
    }
    TPanelBrush fresh;
    TProfileSet set(BrushProfileKind);
    set.LoadFromFile(file);
    CheckBrushProfileSet(set, file);
    ASSERT_EQ(set.ProfileCount(), 2);
    // Both profiles go onto the same brush in turn, so the second must replace everything the
    // first one set.
    for (int n = 0; n < 2; ++n) {
        const TStored& s = brushes[n];
        const TBrushProfileOutcome o = ApplyBrushProfile(set, n, fresh.Model, fresh.Head);
        ASSERT_TRUE(o.Applied) << o.Refusal;
        EXPECT_TRUE(o.Report.Skipped.empty());
        EXPECT_EQ(fresh.Head.Size(), s.Size);
        EXPECT_EQ(fresh.Model.ItemIndex(sComboBoxEx_BrushAspect), s.Aspect);
        EXPECT_EQ(fresh.Model.Value(sFrameColorButton_Brush_Tag_Color), s.Tag);
        EXPECT_EQ(fresh.Model.Value(sFrameImageSlider_Brush_Stiffness), s.Stiffness);
        EXPECT_EQ(fresh.Head.EffectorType(), s.Stiffness == 1 ? TEffectorType::etFixedTuft : TEffectorType::etDeformableTuft);
        // A side tuft is read here, to show that the restored shape reaches more than the main
        // one.
        const TSpine& spine = Tuft(fresh.Head, 2).Skeleton.Spine;
        // Graph and spine run in opposite directions: point 0, with height 1, lands on the last
        // node, and the final point, 0.3, on node 0 at the tip.
        for (int i = 0; i < TuftShapeNodeCount; ++i)
            EXPECT_FLOAT_EQ(spine.Nodes[std::size_t(spine.NodeCount() - 1 - i)].RadiusFactor, float(s.Shape[std::size_t(i)].Y)) << i;
    }
}

// Walks the settings table instead of a fixed list, so a preset row added to the panel later is
// covered without touching this test. Flags are flipped and other rows set 37 percent into their
// range; a row from 0 to 10 would be written as 3.7.
TEST(BrushProfile, EveryStoredRowReadsBack)
{
    TPanelBrush a;
    TProfileSet set(BrushProfileKind);
    // Off-default values for every preset row of the panel, each within its range.
    for (const TSettingInfo& row : SettingsTable)
        if (row.Form == "FrBrush" && row.Storage == TSettingStorage::ssPreset)
            a.Model.SetValue(row.Id, row.Kind == TSettingKind::skBool ? 1 - row.Default : row.Min + 0.37 * (row.Max - row.Min));
    // The rules have moved some rows meanwhile; what is stored is what the model holds now. A
    // profile's aspect sets the length when it is restored, as the aspect list does.
    ApplyAspectRule(a.Model, a.Model.ItemIndex(sComboBoxEx_BrushAspect));
    SaveBrushProfile(set, set.AddProfile("All"), a.Model, a.Head);
    // This brush starts from the defaults, so a row that was not stored or not restored shows up
    // as a difference.
    TPanelBrush b;
    ASSERT_TRUE(ApplyBrushProfile(set, 0, b.Model, b.Head).Applied);
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Form == "FrBrush" && row.Storage == TSettingStorage::ssPreset) {
            // Compares with what the first model holds and not with the number written to it, so a
            // rule that moved a row does not matter. Equality is exact: storing must not lose
            // digits.
            EXPECT_EQ(b.Model.Value(row.Id), a.Model.Value(row.Id)) << row.Control;
        }
    }
}

// Key and Text overwrite one stored entry. Skipped is read only when Refused is false; it is left
// empty in the other rows.
struct TBadProfileCase {
    const char* Name;
    const char* Key;
    const char* Text;
    bool Refused;        // the whole profile is refused
    const char* Skipped; // else the single key reported as skipped
};
std::ostream& operator<<(std::ostream& os, const TBadProfileCase& c) { return os << c.Name; }
// Two kinds of damage are told apart. A broken shape graph, by node count or by a height that is
// not a number, refuses the whole profile, while one unusable setting costs only that setting.
const TBadProfileCase BadProfiles[] = {
    {"GraphNodeCount7", "NodeCount", "7", true, ""},
    {"GraphNodeCountBillion", "NodeCount", "1000000000", true, ""},
    {"GraphNaN", "Y1", "nan", true, ""},
    {"AspectOutOfRange", "BrushType", "99", false, "BrushType"},
    {"StiffnessNotANumber", "EffectorType", "stiff", false, "EffectorType"},
};
class BadBrushProfile : public ::testing::TestWithParam<TBadProfileCase> {};

TEST_P(BadBrushProfile, IsRefusedOrSkipsTheValue)
{
    const TBadProfileCase& c = GetParam();
    TPanelBrush src;
    src.Model.SetValue(sFrameSlider_Brush_Size, 6);
    TProfileSet set(BrushProfileKind);
    SaveBrushProfile(set, set.AddProfile("Damaged"), src.Model, src.Head);
    // Overwrites a single entry of a profile that was saved whole, so the outcome can be put down
    // to that entry. "Profile 0" is the section of the first profile added.
    set.EditStorage().WriteString("Profile 0", c.Key, c.Text);

    TPanelBrush b;
    const std::vector<TGraphPoint> shape = Shape(0.1);
    // Gives the target brush a shape of its own before loading, so that a refused profile can be
    // shown to leave it alone.
    ApplyTuftShape(*b.Head.Tufts, shape);
    const TBrushProfileOutcome o = ApplyBrushProfile(set, 0, b.Model, b.Head);
    EXPECT_EQ(o.Applied, !c.Refused);
    if (c.Refused) {
        EXPECT_NE(o.Refusal.find("\"Damaged\""), std::string::npos) << o.Refusal;
        // 4 is the size an untouched brush has, against 6 in the profile. The height checked next
        // is likewise the brush's own: point 3 of Shape(0.1) is 0.7.
        EXPECT_EQ(b.Head.Size(), 4) << "nothing of a refused profile applies";
        EXPECT_FLOAT_EQ(float(TuftShapeOf(b.Head.MainTuft())[3].Y), float(shape[3].Y));
    } else {
        EXPECT_EQ(b.Head.Size(), 6) << "the rest applies";
        // An assertion that ends the test, because the next line indexes the first element.
        ASSERT_EQ(o.Report.Skipped.size(), 1u);
        EXPECT_EQ(o.Report.Skipped[0].Key, c.Skipped);
    }
}
INSTANTIATE_TEST_SUITE_P(Profiles, BadBrushProfile, ::testing::ValuesIn(BadProfiles),
                         [](const auto& info) { return std::string(info.param.Name); });

// The graph is derived from the tuft, so it changes with the bone proportion. TuftShapeProblem
// gives something that counts as true when a graph is unsound; both ends of the ratio's range are
// tried.
TEST(BrushProfile, TheShownShapeIsAlwaysASoundGraph)
{
    TPanelBrush b;
    for (double ratio : {0.0, 0.05, 0.65, 1.0}) {
        b.Set(sFrameSlider_BoneProportion, ratio);
        EXPECT_FALSE(TuftShapeProblem(TuftShapeOf(b.Head.MainTuft()))) << ratio;
    }
}

// ---- ferrule

const TRevolutionProfile FerruleTemplate = {{0.05f, 0}, {0.12f, 0.02f}, {0.13f, 0.2f}, {0.09f, 0.3f}};

// With the last argument true, the radius has no effect. With it false, each radius is stretched
// away from the collar at point 0 by a factor that stops at 1.2, while heights stay.
TEST(FerruleScaler, KeepGivesTheTemplateAndWideningStopsAt1_2)
{
    TRevolutionProfile f = FerruleTemplate;
    for (float r : {0.0f, 0.05f, 0.3f, 2.0f}) {
        TFerruleScaler::ScaleFerrule(r, f, FerruleTemplate, true);
        EXPECT_EQ(f, FerruleTemplate) << r;
    }
    // Far beyond the cap: unlimited, the factor would be (5 - 0.05) / (0.1 - 0.05) = 99. At 1.2,
    // point 1 goes from 0.12 to 0.05 + 0.07 * 1.2 = 0.134.
    TFerruleScaler::ScaleFerrule(5.0f, f, FerruleTemplate, false);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(f[i].Radius, 0.05f + (FerruleTemplate[i].Radius - 0.05f) * 1.2f) << i;
        EXPECT_EQ(f[i].Height, FerruleTemplate[i].Height);
    }
    EXPECT_EQ(f[0], FerruleTemplate[0]);
    TFerruleScaler scaler;
    scaler.SetHandleVisible(false);
    EXPECT_FALSE(scaler.HandleVisible());
}

// Recomputes the expected radii independently for every size from 0 to MaxSize, with a narrow and
// a wide collar.
TEST(FerruleScaler, OverEveryBrushSizeFollowsTheFormulaAndNeverTurnsInsideOut)
{
    TPanelBrush b;
    // A collar wider than the thinnest brushes: the plain formula goes negative there.
    const TRevolutionProfile wide = {{0.08f, 0}, {0.02f, 0.02f}, {0.13f, 0.2f}, {0.09f, 0.3f}};
    bool sawClamp = false;
    for (int size = 0; size <= b.Head.MaxSize; ++size) {
        b.Set(sFrameSlider_Brush_Size, size);
        const float r = b.Head.AbsoluteRadius();
        // Radii below 0.1 are raised by 0.01 before the ratio is taken, so 0.03 counts as 0.04,
        // while 0.1 and above are used as they are.
        const float rr = r < 0.1f ? r + 0.01f : r;
        for (const TRevolutionProfile* templ : {&FerruleTemplate, &wide}) {
            TRevolutionProfile f = *templ;
            TFerruleScaler::ScaleFerrule(r, f, *templ, false);
            const float c = (*templ)[0].Radius;
            for (std::size_t i = 1; i <= 3; ++i) {
                // The factor is 1 at rr = 0.1 and turns negative once rr drops below the collar c.
                // For the wide template at rr = 0.04 it is -0.04 / 0.02 = -2, which puts point 2
                // at 0.08 - 0.1 = -0.02; the ferrule must hold 0 there.
                const float formula = c + ((*templ)[i].Radius - c) * std::min(1.2f, (rr - c) / (0.1f - c));
                EXPECT_FLOAT_EQ(f[i].Radius, std::max(0.0f, formula)) << size << " " << i;
                EXPECT_GE(f[i].Radius, 0) << size << " " << i;
                sawClamp = sawClamp || formula < 0;
            }
        }
    }
    // Without this, a change of brush sizes could keep the formula positive throughout, and the
    // clamp would go untested while the loop still passed.
    EXPECT_TRUE(sawClamp) << "the table should reach a brush thinner than the collar";
}

} // namespace
} // namespace quillora
