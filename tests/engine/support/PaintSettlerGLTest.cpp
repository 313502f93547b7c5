// Settling and lifting on a small paper with a synthetic wash: wet pigment moves into the settled
// maps and back, nothing is lost, undo puts every map back, and the RGBA question is asked only
// when part of the wet paint would stay wet.
#include "SimTestFixture.h"

#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "brush/BrushHead.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quillora::test {
namespace {

constexpr int PaperSide = 64;
constexpr int DryRatio = 2;
constexpr int LatticeRatio = 2;

// Both copies of a map take the same texels.
void WriteBoth(TGLMatLibPingPong& set, std::string_view name, const std::vector<float>& texels)
{
    for (TGLTexture* t : {&set.Read(name), &set.Write(name)})
        WriteTextureRect(*t, {0, 0, t->Width(), t->Height()}, GL_FLOAT, std::as_bytes(std::span(texels)));
}

// A round wash of a w x h grid: inside radius 0.4 of the side, value(r, x, y) per texel.
template <class TValue>
std::vector<float> Wash(int w, int h, TValue value)
{
    std::vector<float> v(std::size_t(w) * std::size_t(h) * 4, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float r = std::hypot((x + 0.5f) / float(w) - 0.5f, (y + 0.5f) / float(h) - 0.5f) / 0.4f;
            if (r >= 1.0f) continue;
            const glm::vec4 c = value(r, x, y);
            for (int k = 0; k < 4; ++k) v[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(k)] = c[k];
        }
    return v;
}

// Premultiplied paint of one colour, the amount falling off towards the rim (so that the 8-bit
// settled maps round differently from texel to texel).
glm::vec4 PaintAt(float r, float amountAtCentre)
{
    const float a = amountAtCentre * (1.0f - 0.6f * r * r);
    return {0.2f * a, 0.45f * a, 0.7f * a, a};
}

std::array<double, 4> Totals(const std::vector<float>& texels, double scale = 1.0)
{
    std::array<double, 4> t{};
    for (std::size_t i = 0; i < texels.size(); ++i) t[i % 4] += double(texels[i]) * scale;
    return t;
}

std::array<double, 4> operator+(std::array<double, 4> a, const std::array<double, 4>& b)
{
    for (int k = 0; k < 4; ++k) a[std::size_t(k)] += b[std::size_t(k)];
    return a;
}

void ExpectRelativelyNear(const std::array<double, 4>& got, const std::array<double, 4>& want, double share,
                          const char* what)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[std::size_t(k)], want[std::size_t(k)], share * want[std::size_t(k)]) << what << " channel " << k;
}

class PaintSettling : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        InitSim(PaperSide, PaperSide, LatticeRatio, DryRatio);
    }
    TSimSupport& Support() { return Session->Support(); }
    TPaintSettler& Settler() { return Support().PaintSettler(); }
    TPaintLifter& Lifter() { return Support().PaintLifter(); }

    // A wash of wet paint with its water and wet mask, a little unreleased stroke pigment, and
    // nothing settled.
    void PaintWash()
    {
        const int P = PaperSide, L = PaperSide / LatticeRatio;
        WriteBoth(Sim->PaintMapSet(), "PaintMap", Wash(P, P, [](float r, int, int) { return PaintAt(r, 0.5f); }));
        WriteBoth(Sim->WetMaskSet(), "MaskMap", Wash(P, P, [](float, int, int) { return glm::vec4(1, 0.6f, 1, 0); }));
        WriteBoth(Sim->LBMSet(), "Dist0Map", Wash(L, L, [](float, int, int) { return glm::vec4(0.6f, 0, 0, 0); }));
        WriteBoth(Sim->LBMSet(), "AggreMap", Wash(L, L, [](float, int, int) { return glm::vec4(0.01f, 0, 0, 0); }));
        TGLTexture& sup = Sim->SupPaintMap();
        const auto s = Wash(P, P, [](float r, int, int) { return PaintAt(r, 0.2f); });
        WriteTextureRect(sup, {0, 0, P, P}, GL_FLOAT, std::as_bytes(std::span(s)));
        Session->Support().RebuildDistMaps();
    }
    // Pigment of the wet paint, in paint-map texel units. The stroke's supplement is no pigment
    // on the paper: only the level its water may still bring the paint up to.
    std::array<double, 4> WetPigment() { return Totals(ReadFloats(Sim->PaintMapSet().Read("PaintMap"))); }
    std::array<double, 4> Supplement() { return Totals(ReadFloats(Sim->SupPaintMap())); }
    std::array<double, 4> SettledPigment()
    {
        return Totals(ReadFloats(Sim->DryPaintSet().Read("DryPaintMap")), 1.0 / double(DryRatio * DryRatio));
    }
    // The maps by name.
    std::map<std::string, std::vector<float>> Maps()
    {
        std::map<std::string, std::vector<float>> m;
        for (TMapDump& d : Session->ReadMaps()) m[d.Name] = std::move(d.Texels);
        return m;
    }
    bool AllZero(const std::vector<float>& v) { return std::all_of(v.begin(), v.end(), [](float f) { return f == 0.0f; }); }
    int Asked() { return int(std::count_if(Host.Calls.begin(), Host.Calls.end(), [](const std::string& c) { return c.starts_with("ask rgba"); })); }
};

TEST(SettleLiftProportion, FollowsTheTwoSlopes)
{
    EXPECT_FLOAT_EQ(SettleLiftProportion(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SettleLiftProportion(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(SettleLiftProportion(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(SettleLiftProportion(0.75f), 5.505f);
    EXPECT_FLOAT_EQ(SettleLiftProportion(1.0f), 10.01f);
}

// Degree 1 empties the wet maps and puts all the wet paint's pigment, amount and colour, into the
// settled paint, texel for texel once the dry-mask grid is reduced to the paint grid, and nothing
// of the stroke's supplement on top (a translucent wash stays as translucent); nothing is asked.
TEST_F(PaintSettling, SettlingAllMovesEveryWetPigmentIntoTheSettledPaint)
{
    PaintWash();
    const auto wet = WetPigment();
    auto before = Maps();
    ASSERT_GT(wet[3], 100.0);
    ASSERT_TRUE(Settler().SettlePaint(1.0f, false, false));
    auto after = Maps();
    for (const char* name : {"PaintMap", "MaskMap", "AggreMap", "SupPaintMap"}) EXPECT_TRUE(AllZero(after[name])) << name;
    ExpectRelativelyNear(SettledPigment(), wet, 0.02, "settled pigment");
    // Per paint-map texel: the mean of its dry-mask texels holds what it held wet.
    const std::vector<float>& dp = after["DryPaintMap"];
    double worst = 0.0;
    for (int y = 0; y < PaperSide; ++y)
        for (int x = 0; x < PaperSide; ++x)
            for (int k = 0; k < 4; ++k) {
                double mean = 0.0;
                for (int j = 0; j < DryRatio; ++j)
                    for (int i = 0; i < DryRatio; ++i)
                        mean += dp[((std::size_t(y) * DryRatio + j) * PaperSide * DryRatio + std::size_t(x) * DryRatio + i) * 4 + k];
                mean /= DryRatio * DryRatio;
                const std::size_t at = (std::size_t(y) * PaperSide + std::size_t(x)) * 4 + std::size_t(k);
                worst = std::max(worst, std::abs(mean - double(before["PaintMap"][at])));
            }
    EXPECT_LE(worst, 1.5 / 255.0);
    EXPECT_EQ(Asked(), 0);
}

// Half a wash settled, then lifted by the same degree: the wet pigment comes back within 5 %
// and the settled maps are as empty as before within two 8-bit steps.
TEST_F(PaintSettling, SettlingAndLiftingByHalfAreInverse)
{
    PaintWash();
    const auto wet = WetPigment();
    const auto supplement = Supplement();
    const auto before = Maps();
    ASSERT_TRUE(Settler().SettlePaint(0.5f, false, false));
    // Nothing is lost; the split is half and half up to the 8-bit rounding of the settled paint.
    ExpectRelativelyNear(WetPigment() + SettledPigment(), wet, 0.005, "wet and settled after settling");
    ExpectRelativelyNear(SettledPigment(), {wet[0] / 2, wet[1] / 2, wet[2] / 2, wet[3] / 2}, 0.03, "settled");
    // The supplement's level falls with the paint, so the release does not make the share up
    // (within the 8-bit rounding of its faint colour channels).
    ExpectRelativelyNear(Supplement(), {supplement[0] / 2, supplement[1] / 2, supplement[2] / 2, supplement[3] / 2}, 0.1,
                         "supplement");
    Lifter().Rewet(true, 0.5f, false);
    ExpectRelativelyNear(WetPigment(), wet, 0.05, "wet after lifting");
    const auto after = Maps();
    for (const char* name : {"DryPaintMap", "DryAttribMap"}) {
        const auto& a = after.at(name);
        const auto& b = before.at(name);
        float worst = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        EXPECT_LE(worst, 2.0f / 255.0f) << name;
    }
    EXPECT_EQ(after.at("MaskMap"), before.at("MaskMap"));
    EXPECT_EQ(after.at("Dist0Map"), before.at("Dist0Map"));
}

// Updating the settled paint alone renders only the settle-into-dry pass, leaves every wet map
// bit for bit, and asks nothing, also where a partial settle would (alpha from RGB): a global
// lift, which does this first, moves no wet paint.
TEST_F(PaintSettling, SettledOnlySettlingLeavesTheWetMapsAndAsksNothing)
{
    PaintWash();
    Sim->Env.ArtworkAlphaMode = 0;
    const auto before = Maps();
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Lifter().FBMaskOutSettledPaint(false);
    Sim->SetPassTrace(nullptr);
    EXPECT_FALSE(Lifter().MaskSettledOnly);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].Pass, "PaintSettler_FBORendererToDM");
    const auto after = Maps();
    for (const char* name : {"PaintMap", "MaskMap", "AggreMap", "Dist0Map", "Dist1Map", "Dist2Map", "SupPaintMap"})
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    EXPECT_EQ(Asked(), 0);
    Lifter().Rewet(true, 0.5f, false);
    EXPECT_EQ(Asked(), 0);
}

// A partial settle with alpha taken from RGB asks first; a refusal changes nothing and saves no
// step, consent goes on.
TEST_F(PaintSettling, DeclinedRGBAQuestionChangesNothing)
{
    PaintWash();
    Sim->Env.ArtworkAlphaMode = 0;
    const auto before = Maps();
    const int steps = Session->Undo().UndoCount();
    EXPECT_FALSE(Settler().SettlePaint(0.5f, true, false));
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(Host.Calls.back(), "ask rgba: partial paint settling");
    EXPECT_EQ(Maps(), before);
    EXPECT_EQ(Session->Undo().UndoCount(), steps);
    Host.AnswerRGBA = true;
    EXPECT_TRUE(Settler().SettlePaint(0.5f, true, false));
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
}

// Undo puts every map it keeps back bit for bit, after a settle and after a global lift; redo of
// the lift lifts again. (Undo never keeps the stroke supplement: it clears it after every
// restore, so the wash here has none.)
TEST_F(PaintSettling, UndoRestoresEveryMapBitForBit)
{
    PaintWash();
    Session->Sim().TextureOp().ClearTexture(Sim->SupPaintMap());
    const auto painted = Maps();
    ASSERT_TRUE(Settler().SettlePaint(0.5f, true, false));
    const auto settled = Maps();
    ASSERT_NE(settled, painted);
    Lifter().Rewet(true, 0.25f, true);
    ASSERT_NE(Maps(), settled);
    const auto lifted = Maps();
    ASSERT_TRUE(Session->Undo().UserUndo());
    EXPECT_EQ(Maps(), settled);
    ASSERT_TRUE(Session->Undo().UserRedo());
    EXPECT_EQ(Maps(), lifted);
    ASSERT_TRUE(Session->Undo().UserUndo());
    ASSERT_TRUE(Session->Undo().UserUndo());
    EXPECT_EQ(Maps(), painted);
}

// The interactive lift runs on the simulation step while the brush rewets: with an interval of
// 10 steps on steps 0, 10 and 20 only; levels outside 0..4 switch it off.
TEST_F(PaintSettling, InteractiveLiftFiresOnMultiplesOfTheInterval)
{
    std::vector<int> fired;
    Lifter().OnBeforeLiftPaint = [&](TPaintLifter& l, float degree, bool saveUndo) {
        EXPECT_FALSE(l.IsGlobalOp());
        EXPECT_FLOAT_EQ(degree, l.LiftDegree / 1000.0f);
        EXPECT_FALSE(saveUndo);
        fired.push_back(Sim->Stepper().StepCount);
    };
    Lifter().SetLiftInterval(1);
    ASSERT_EQ(Lifter().LiftInterval(), 10);
    Session->Head().SetRewetting(true);
    for (int i = 0; i < 25; ++i) Session->Step();
    EXPECT_EQ(fired, (std::vector<int>{0, 10, 20}));
    for (int level : {5, -1}) {
        Lifter().SetLiftInterval(level);
        EXPECT_EQ(Lifter().LiftInterval(), 0) << level;
    }
    Session->Head().SetRewetting(false);
    Lifter().SetLiftInterval(0);
    fired.clear();
    for (int i = 0; i < 10; ++i) Session->Step();
    EXPECT_TRUE(fired.empty());
}

// Regional mode: mode 1 right after a settle, 2 once a step ran, 0 when switched off whatever the
// flag holds.
TEST_F(PaintSettling, RegionalModeParameterFollowsSettleAndStep)
{
    PaintWash();
    ASSERT_TRUE(Settler().SettlePaint(0.5f, false, false));
    EXPECT_EQ(Settler().GetAutoRegionalModeParam(), 1);
    Settler().AutoRegional = false;
    EXPECT_EQ(Settler().GetAutoRegionalModeParam(), 0);
    Settler().AutoRegional = true;
    Session->Step();
    EXPECT_EQ(Settler().GetAutoRegionalModeParam(), 2);
}

// A regional settle dries the settled wash up: the steps after it drain its water, far more than
// after a settle with regional mode off, and the more the more of its flag a cell keeps per step
// (the settings' fall-off); the dry-up ends by itself once the flags have fallen off, and at once
// when the settle is undone. The water of a wash the settle left alone stays as it was.
TEST_F(PaintSettling, ARegionalSettleDriesTheWashUp)
{
    const auto water = [&] {
        const auto t = Totals(ReadFloats(Sim->LBMSet().Read("Dist0Map")));
        return t[0] + t[2];
    };
    const auto after = [&](bool regional, double fallOff, int steps) {
        PaintWash();
        Model->SetChecked(TSettingId::sCheckBox_Settle_Auto_Regional, regional);
        Model->SetValue(TSettingId::sFrBarSpinEdit_DryUpFlagFallOff, fallOff);
        EXPECT_TRUE(Settler().SettlePaint(0.5f, true, false));
        for (int i = 0; i < steps; ++i) Session->Step();
        return water();
    };
    PaintWash();
    const double painted = water();
    ASSERT_GT(painted, 100.0);
    const double plain = after(false, 0.96, 40);
    EXPECT_EQ(Sim->DryUpLevel(), 0.0f);
    const double once = after(true, 0.0, 40), factory = after(true, 0.96, 40), kept = after(true, 1.0, 40);
    EXPECT_GT(plain, 0.8 * painted) << "without regional mode the wash keeps its water";
    EXPECT_LT(once, plain) << "fall-off 0: one step of draining";
    EXPECT_GT(once, 0.85 * plain);
    EXPECT_LT(factory, 0.5 * plain) << "fall-off 0.96";
    EXPECT_LT(kept, factory) << "fall-off 1: the flags never fall off";
    EXPECT_FLOAT_EQ(Sim->DryUpLevel(), 1.0f);

    // 0.96 per step falls below 1/256 within 136 steps: the dry-up is over, the plain water
    // program runs again.
    after(true, 0.96, 140);
    EXPECT_EQ(Sim->DryUpLevel(), 0.0f);
    // An undo puts the water back and ends the dry-up.
    after(true, 1.0, 5);
    ASSERT_GT(Sim->DryUpLevel(), 0.0f);
    ASSERT_TRUE(Session->Undo().UserUndo());
    EXPECT_EQ(Sim->DryUpLevel(), 0.0f);
    const double undone = water();
    Session->Step();
    EXPECT_GT(water(), 0.95 * undone);
}

// A stroke painted across the drying wash keeps its water where it laid paint above the masking
// threshold: there the flags are gone for good, so the band it painted stays far wetter than with
// a threshold above what it lays. The wash around it dries up either way.
TEST_F(PaintSettling, AStrokeAcrossTheDryingWashKeepsItsWater)
{
    const int L = PaperSide / LatticeRatio;
    const auto band = [&](double threshold) {
        PaintWash();
        Sim->TextureOp().ClearTexture(Sim->SupPaintMap());
        Model->SetValue(TSettingId::sFrBarSpinEdit_DryUpStrokeMaskingThress, threshold);
        EXPECT_TRUE(Settler().SettlePaint(0.5f, false, false));
        Session->Step();
        Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
        Session->StrokeDown();
        for (int f = 0; f < 20; ++f) {
            Session->SetBrushPose({{-1.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
            Session->Step();
        }
        Session->SetBrushPose({{1.0f, 0.0f, 1.0f}, 0, 0, 0, 0.0f}, true);
        Session->StrokeUp();
        for (int i = 0; i < 30; ++i) Session->Step();
        const std::vector<float> d0 = ReadFloats(Sim->LBMSet().Read("Dist0Map"));
        // Mean water of a cell in the band and around it, over the wash's middle columns.
        double inBand = 0.0, outside = 0.0;
        int bandCells = 0, outsideCells = 0;
        for (int y = 0; y < L; ++y)
            for (int x = L / 4; x < 3 * L / 4; ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(L) + std::size_t(x)) * 4;
                const bool in = std::abs(y - L / 2) <= 2;
                (in ? inBand : outside) += double(d0[i]) + double(d0[i + 2]);
                ++(in ? bandCells : outsideCells);
            }
        return std::pair{inBand / bandCells, outside / outsideCells};
    };
    const auto [masked, around] = band(0.0);
    const auto [unmasked, aroundUnmasked] = band(1.0);
    EXPECT_GT(masked, 1.5 * unmasked);
    EXPECT_LT(around, 0.5 * masked);
    EXPECT_LT(aroundUnmasked, 0.5 * masked);
}

// What the lift programs see: a global lift binds local lift 0, the brush's lift 1, each with
// the lift proportion of its degree; the wetness thresholds come from the settings.
TEST_F(PaintSettling, LiftBindsItsScopeAndProportion)
{
    const std::vector<std::pair<std::string, std::string>> decls = {
        {"sampler2D", "tDp"}, {"sampler2D", "tWp"}, {"sampler2D", "tAg"}, {"sampler2D", "tMk"},
        {"float", "uLift"},   {"float", "uLocalLift"}, {"vec4", "uLiftThres"}, {"float", "uAlphaMode"}};
    Model->SetValue(TSettingId::sFrBarSpinEdit_InteractiveLift_Thres_Wetness1, 0.5);
    struct TCase {
        bool Global;
        float Degree;
    };
    for (const TCase c : {TCase{true, 0.75f}, TCase{false, 0.01f}}) {
        Lifter().Rewet(c.Global, c.Degree, false);
        TBindingProbe probe;
        probe.Bind(Sim->Shader("ShPaintLiftTo"), decls);
        EXPECT_FLOAT_EQ(probe.Uniform("uLocalLift").x, c.Global ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(probe.Uniform("uLift").x, SettleLiftProportion(c.Degree));
        EXPECT_FLOAT_EQ(probe.Uniform("uLiftThres").y, 0.5f);
    }
}

// ---- where the settled pigment goes

// An even wash of premultiplied paint of amount `amount` over the whole paper, nothing unreleased,
// the wet mask at `wet` everywhere.
void EvenWash(TModPaintSim& sim, float amount, float wet)
{
    const int P = PaperSide;
    const auto even = [&](int w, int h, const glm::vec4& v) {
        std::vector<float> t(std::size_t(w) * std::size_t(h) * 4);
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = v[int(i % 4)];
        return t;
    };
    WriteBoth(sim.PaintMapSet(), "PaintMap", even(P, P, {0.2f * amount, 0.45f * amount, 0.7f * amount, amount}));
    WriteBoth(sim.WetMaskSet(), "MaskMap", even(P, P, {wet, wet, 0, 0}));
    sim.TextureOp().ClearTexture(sim.SupPaintMap());
}

// With the coverage remap on, a block's pigment settles where the dry brush covered it (here one
// texel of each 2 x 2 block, which takes all four shares), on paper no wetter than the remap's wet
// threshold (a tenth of its setting); off, or on wetter paper, it settles evenly. The total is the
// same either way.
TEST_F(PaintSettling, CoverageRemapSettlesWhereTheDryBrushPassed)
{
    struct TCase {
        const char* Name;
        bool Remap;
        float Wet;        // wet mask state
        double WetThres;  // the remap's wet threshold setting
        bool Covered;     // the pigment follows the dry brush
    };
    const TCase cases[] = {
        {"remap on dry paper", true, 0.0f, 1.0, true},
        {"even", false, 0.0f, 1.0, false},
        {"remap on damp paper under the threshold", true, 0.05f, 1.0, true},
        {"remap on damp paper over the threshold", true, 0.05f, 0.2, false},
        {"remap in the wet area", true, 1.0f, 1.0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InitSim(PaperSide, PaperSide, LatticeRatio, DryRatio);
        Model->SetChecked(TSettingId::sCheckBox_SP_FB_Remap, c.Remap);
        Model->SetValue(TSettingId::sFrBarSpinEdit_SP_FB_Remap0, 0.25);
        Model->SetValue(TSettingId::sFrBarSpinEdit_SP_FB_Remap1, 0.5);
        Model->SetValue(TSettingId::sFrBarSpinEdit_SP_SettleThre2, c.WetThres);
        EvenWash(*Sim, 0.2f, c.Wet);
        FillWith(Sim->DryPaintSet().Read("DryMaskMap"), [](int x, int y) {
            return glm::vec4(0.5f, x % 2 == 0 && y % 2 == 0 ? 1.0f : 0.0f, 0.0f, 1.0f);
        });
        const auto before = WetPigment();
        ASSERT_TRUE(Settler().SettlePaint(1.0f, false, false));
        const std::vector<float> dp = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
        const int D = PaperSide * DryRatio;
        auto amount = [&](int x, int y) { return dp[(std::size_t(y) * std::size_t(D) + std::size_t(x)) * 4 + 3]; };
        EXPECT_NEAR(amount(10, 20), c.Covered ? 0.8f : 0.2f, 1.0f / 255.0f) << "covered";
        EXPECT_NEAR(amount(11, 20), c.Covered ? 0.0f : 0.2f, 1.0f / 255.0f) << "not covered";
        EXPECT_NEAR(amount(10, 21), c.Covered ? 0.0f : 0.2f, 1.0f / 255.0f) << "not covered";
        ExpectRelativelyNear(SettledPigment(), before, 0.02, "settled total");
    }
}

struct TGlazeCase {
    const char* Name;
    float Settled;           // amount already settled
    float Wet;               // wet mask state (the distance field is made from it)
    float Bottom, Top;       // reduce multipliers
    float Expected;          // settled amount afterwards; the wash adds 0.2
};
std::ostream& operator<<(std::ostream& os, const TGlazeCase& c) { return os << c.Name; }
class SettleGlazing : public TSimSuiteWithParam<TGlazeCase> {};

TEST_P(SettleGlazing, NewPigmentGlazesOverSettledPaintInsideTheWetArea)
{
    const TGlazeCase& c = GetParam();
    InitSim(PaperSide, PaperSide, LatticeRatio, DryRatio);
    Model->SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_bottom, c.Bottom);
    Model->SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_top, c.Top);
    EvenWash(*Sim, 0.2f, c.Wet);
    FillWith(Sim->DryPaintSet().Read("DryPaintMap"), [&](int, int) {
        return glm::vec4(0.2f * c.Settled, 0.45f * c.Settled, 0.7f * c.Settled, c.Settled);
    });
    ASSERT_TRUE(Session->Support().PaintSettler().SettlePaint(1.0f, false, false));
    const std::vector<float> dp = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
    const int D = PaperSide * DryRatio;
    const std::size_t centre = (std::size_t(D / 2) * std::size_t(D) + std::size_t(D / 2)) * 4;
    EXPECT_NEAR(dp[centre + 3], c.Expected, 1.5f / 255.0f);
    EXPECT_NEAR(dp[centre + 1] / dp[centre + 3], 0.45f, 0.02f) << "the hue stays";
}
const TGlazeCase GlazeCases[] = {
    {"WetOverSettled", 0.4f, 1.0f, 0.95f, 0.93f, 0.4f * 0.95f + 0.2f * 0.93f},
    {"DryPaperStacks", 0.4f, 0.0f, 0.95f, 0.93f, 0.6f},
    {"BarePaperStacks", 0.0f, 1.0f, 0.95f, 0.93f, 0.2f},
    {"UnitMultipliersStack", 0.4f, 1.0f, 1.0f, 1.0f, 0.6f},
    {"StrongerMultipliers", 0.4f, 1.0f, 0.5f, 0.75f, 0.2f + 0.15f},
};
INSTANTIATE_TEST_SUITE_P(Settle, SettleGlazing, ::testing::ValuesIn(GlazeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// How wet the paper must be for new pigment to glaze over a settled patch (the wet threshold and
// range), and which settled paint the glaze keeps whole: with "Preserve FB" the paint on paper
// at most as wet as the dry threshold, and with "Only on thin" that only beneath new paint no
// thicker than the source threshold. A patch of 0.4 and a wash of 0.2 at the default multipliers
// 0.95 beneath and 0.93 on top: a glaze reducing both leaves 0.566, a preserved one 0.586, a
// stack 0.6.
struct TSettleGroupCase {
    const char* Name;
    float Wet;  // wet mask state
    double WetThres, WetRange;
    bool Preserve, ThinOnly;
    double DryThres, SourceThres;
    float Expected;
};
std::ostream& operator<<(std::ostream& os, const TSettleGroupCase& c) { return os << c.Name; }
class SettleGroups : public TSimSuiteWithParam<TSettleGroupCase> {};

TEST_P(SettleGroups, DecideWhereNewPigmentGlazesAndWhatItKeeps)
{
    const TSettleGroupCase& c = GetParam();
    InitSim(PaperSide, PaperSide, LatticeRatio, DryRatio);
    Model->SetValue(TSettingId::sFrBarSpinEdit_SP_WetThres, c.WetThres);
    Model->SetValue(TSettingId::sFrBarSpinEdit_SP_WetRange, c.WetRange);
    Model->SetChecked(TSettingId::sCheckBox_SP_AlphaFix, c.Preserve);
    Model->SetChecked(TSettingId::sCheckBox_SP_AlphaFix_thinOnly, c.ThinOnly);
    Model->SetValue(TSettingId::sFrBarSpinEdit_SP_SettleThre0, c.DryThres);
    Model->SetValue(TSettingId::sFrBarSpinEdit_SP_SettleThre1, c.SourceThres);
    EvenWash(*Sim, 0.2f, c.Wet);
    FillWith(Sim->DryPaintSet().Read("DryPaintMap"), [](int, int) { return glm::vec4(0.08f, 0.18f, 0.28f, 0.4f); });
    ASSERT_TRUE(Session->Support().PaintSettler().SettlePaint(1.0f, false, false));
    const std::vector<float> dp = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
    const int D = PaperSide * DryRatio;
    const std::size_t centre = (std::size_t(D / 2) * std::size_t(D) + std::size_t(D / 2)) * 4;
    EXPECT_NEAR(dp[centre + 3], c.Expected, 1.5f / 255.0f);
}
constexpr float Glazed = 0.4f * 0.95f + 0.2f * 0.93f, Kept = 0.4f + 0.2f * 0.93f, Stacked = 0.6f;
const TSettleGroupCase SettleGroupCases[] = {
    // name                      wet    thres range preserve thin  dry   source expected
    {"UnderTheWetThreshold",     0.6f,  0.9,  0.0,  true,    true, 0.3,  0.5,   Stacked},
    {"OverTheWetThreshold",      0.6f,  0.5,  0.0,  true,    true, 0.3,  0.5,   Glazed},
    {"HalfWayUpTheWetRange",     0.6f,  0.4,  0.4,  false,   true, 0.3,  0.5,   0.4f * 0.975f + 0.2f * 0.965f},
    {"DryEnoughIsKept",          0.2f,  0.0,  0.0,  true,    true, 0.3,  0.5,   Kept},
    {"WithoutPreserveReduced",   0.2f,  0.0,  0.0,  false,   true, 0.3,  0.5,   Glazed},
    {"TooWetToKeep",             0.2f,  0.0,  0.0,  true,    true, 0.1,  0.5,   Glazed},
    {"ThickNewPaintReducesThin", 0.2f,  0.0,  0.0,  true,    true, 0.3,  0.1,   Glazed},
    {"ThickNewPaintKeepsAll",    0.2f,  0.0,  0.0,  true,    false, 0.3, 0.1,   Kept},
};
INSTANTIATE_TEST_SUITE_P(Settle, SettleGroups, ::testing::ValuesIn(SettleGroupCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora::test
