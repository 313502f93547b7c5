// The simulation step: the order of its passes, the flips between them, its periods and economy
// frames, complete targets at every grid ratio, and its recovery from a failing pass.
#include "SimTestFixture.h"
#include "engine/artwork/FactoryPaper.h"

#include "params/EngineSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>

namespace quillora {
namespace {

using test::TSimSuite;
using test::TSimSuiteWithParam;
using enum TSettingId;

std::string MapOf(const std::string& label) { return label.substr(label.find('.') + 1); }
std::string BaseOf(const std::string& pass) { return pass.substr(0, pass.find('#')); }

std::vector<std::string> PassNames(const TPassTrace& t)
{
    std::vector<std::string> names;
    for (const auto& e : t) names.push_back(e.Pass);
    return names;
}

std::string Joined(const std::vector<std::string>& v)
{
    std::ostringstream os;
    for (const auto& s : v) os << s << " ";
    return os.str();
}

enum class TMode { Full, Lite };

struct TOrderCase {
    const char* Name;
    TMode Mode;
    bool Stroke;
    int Scheme;
    std::vector<std::string> Step0, Step1;  // pass names of the first two steps
    float Wetness = 1.0f;                     // the stroking brush's
    bool Marked = false;                      // dry-brush marks on the paper before the stroke
};
std::ostream& operator<<(std::ostream& os, const TOrderCase& c) { return os << c.Name; }

// On blank paper the water passes have nothing to render over (see ActiveRegion.h); the tests of
// the pass order make them cover the whole paper, so that every pass of a step shows.
void WholePaperPasses(TModPaintSim& sim) { sim.Stepper().LimitToActiveRegion = false; }

class SimStepOrder : public TSimSuiteWithParam<TOrderCase> {
protected:
    void WholePaperPasses() { quillora::WholePaperPasses(*Sim); }
    void Configure(const TOrderCase& c)
    {
        InitSim(96, 64, 1, 1, [&] {
            if (c.Mode == TMode::Lite) {
                Engine->SetSystemMode(TSystemMode::smLite);
                ApplySystemModeToSettings(*Model, TSystemMode::smLite);
            }
            Model->SetChecked(sCheckBox_MultiPass_FB, false);
            Model->SetItemIndex(sComboBoxEx_Advection_Scheme, c.Scheme);
        });
        Sim->Stepper().ReadSettings();
        WholePaperPasses();
        if (c.Marked)
            test::FillWith(Sim->DryPaintSet().Read("DryMaskMap"),
                           [](int x, int) { return glm::vec4(0.5f, x % 2 == 0 ? 0.4f : 0.0f, 0.0f, 0.0f); });
        if (c.Stroke) {
            StartStroke();
            Sim->Brush.WetnessOrStrength = c.Wetness;
        }
    }
};

// The trace is also checked for what every pass reads: a map written by an earlier pass of the
// step is read in the copy that pass left current, and no pass samples a texture it renders into.
void ExpectFlipsRight(TModPaintSim& sim, const TPassTrace& trace, std::map<std::string, std::string>& current)
{
    for (std::size_t i = 0; i < trace.size();) {
        std::size_t end = i;
        while (end < trace.size() && BaseOf(trace[end].Pass) == BaseOf(trace[i].Pass)) ++end;
        for (std::size_t k = i; k < end; ++k) {
            const TPassTraceEntry& e = trace[k];
            for (const std::string& in : e.Inputs) {
                const std::string label = in.substr(in.find('=') + 1);
                if (current.contains(MapOf(label))) {
                    EXPECT_EQ(label, current[MapOf(label)]) << e.Pass << " reads " << in;
                }
                EXPECT_EQ(std::count(e.Targets.begin(), e.Targets.end(), label), 0) << e.Pass << " samples its target " << label;
            }
        }
        for (std::size_t k = i; k < end; ++k)
            for (const std::string& map : trace[k].Flips)
                for (const std::string& t : trace[k].Targets)
                    if (MapOf(t) == map) current[map] = t;
        i = end;
    }
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i) EXPECT_EQ(current[MapOf(set->Read(i).Label())], set->Read(i).Label());
}

std::map<std::string, std::string> CurrentLabels(TModPaintSim& sim)
{
    std::map<std::string, std::string> current;
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i) current[MapOf(set->Read(i).Label())] = set->Read(i).Label();
    return current;
}

TEST_P(SimStepOrder, PassesRunInStepOrderAndReadWhatTheLastWriterLeft)
{
    const TOrderCase& c = GetParam();
    Configure(c);
    auto current = CurrentLabels(*Sim);
    for (int step = 0; step < 2; ++step) {
        TPassTrace trace;
        Sim->SetPassTrace(&trace);
        Sim->Stepper().Step(1.0 / 60.0, false);
        Sim->SetPassTrace(nullptr);
        EXPECT_EQ(Joined(PassNames(trace)), Joined(step == 0 ? c.Step0 : c.Step1)) << "step " << step;
        ExpectFlipsRight(*Sim, trace, current);
    }
}

const std::vector<std::string> FullWater1 = {"FBOWetMaskUpdate", "FBOAdvectPass1", "FBOAdvectPass2", "FBOLBMUpdate"};
const std::vector<std::string> FullWater1Aggre = {"FBOWetMaskUpdate", "FBOAdvectPass1", "FBOAdvectPass2",
                                                  "FBOLBMUpdate#1", "FBOLBMUpdate#2"};
const std::vector<std::string> FullWater0 = {"FBOWetMaskUpdate", "FBOColorUpdate", "FBOLBMUpdate"};
const std::vector<std::string> FullWater0Aggre = {"FBOWetMaskUpdate", "FBOColorUpdate", "FBOLBMUpdate#1",
                                                  "FBOLBMUpdate#2"};
// The dry-mask pass runs before the footprint: a dry brush lays its streaks there, the lite
// modes their ink, and a wet brush fills the coverage of dry-brush marks it passes over; a wet
// brush on paper no dry brush marked (a new paper) leaves it out.
std::vector<std::string> Deposit(std::vector<std::string> water)
{
    water.insert(water.begin(), "FBOFootprintUpdate");
    return water;
}
std::vector<std::string> MarkingDeposit(std::vector<std::string> water)
{
    water = Deposit(std::move(water));
    water.insert(water.begin(), "FBODryMaskUpdate");
    return water;
}
constexpr float DryWetness = 0.1f;  // below the dry-brush wetness at the default surface capacity

const TOrderCase OrderCases[] = {
    {"FullIdleSecondOrder", TMode::Full, false, 1, FullWater1Aggre, FullWater1},
    {"FullIdleFirstOrder", TMode::Full, false, 0, FullWater0Aggre, FullWater0},
    {"FullIdleNoAdvection", TMode::Full, false, 2, FullWater0Aggre, FullWater0},
    {"FullStrokeSecondOrder", TMode::Full, true, 1, Deposit(FullWater1Aggre), Deposit(FullWater1)},
    {"FullStrokeFirstOrder", TMode::Full, true, 0, Deposit(FullWater0Aggre), Deposit(FullWater0)},
    {"FullStrokeNoAdvection", TMode::Full, true, 2, Deposit(FullWater0Aggre), Deposit(FullWater0)},
    {"FullDryStrokeSecondOrder", TMode::Full, true, 1, MarkingDeposit(FullWater1Aggre), MarkingDeposit(FullWater1), DryWetness},
    {"FullWetStrokeOverMarks", TMode::Full, true, 1, MarkingDeposit(FullWater1Aggre), MarkingDeposit(FullWater1), 1.0f, true},
    // Lite: no water flow or advection; the wet mask evolves only while the brush carries water.
    {"LiteIdle", TMode::Lite, false, 1, {}, {}},
    {"LiteStroke", TMode::Lite, true, 1, MarkingDeposit({"FBOWetMaskUpdate"}), MarkingDeposit({"FBOWetMaskUpdate"})},
};
INSTANTIATE_TEST_SUITE_P(Modes, SimStepOrder, ::testing::ValuesIn(OrderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class SimStepperGL : public TSimSuite {
protected:
    // Runs `steps` steps and returns each step's pass names.
    std::vector<std::vector<std::string>> Run(int steps)
    {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < steps; ++i) {
            TPassTrace trace;
            Sim->SetPassTrace(&trace);
            Sim->Stepper().Step(1.0 / 60.0, false);
            Sim->SetPassTrace(nullptr);
            out.push_back(PassNames(trace));
        }
        return out;
    }
    static int Count(const std::vector<std::string>& names, const std::string& base)
    {
        return int(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return BaseOf(n) == base; }));
    }
    const TPassTraceEntry* Find(const TPassTrace& t, const std::string& pass)
    {
        for (const auto& e : t)
            if (e.Pass == pass) return &e;
        return nullptr;
    }
};

TEST_F(SimStepperGL, ProgramsFollowTheStepState)
{
    InitSim();
    WholePaperPasses(*Sim);
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Sim->Stepper().Step(0.0, false);  // step 0 synchronises the wet mask: the extended program
    Sim->Stepper().Step(0.0, false);
    Sim->SetPassTrace(nullptr);
    std::vector<std::string> wet;
    for (const auto& e : trace)
        if (e.Pass == "FBOWetMaskUpdate") wet.push_back(e.Program);
    EXPECT_EQ(wet, (std::vector<std::string>{"ShMaskEvolveEx", "ShMaskEvolve"}));

    StartStroke();
    Sim->Brush.EraserControl = TEraserControl::ecErase;
    Model->SetChecked(sSwitch_Brush_ApplyTo_SettledPaint, true);
    Sim->Env.NewStrokeMode = true;
    trace.clear();
    Sim->SetPassTrace(&trace);
    Sim->Stepper().Step(0.0, false);
    Sim->SetPassTrace(nullptr);
    const TPassTraceEntry* dry = Find(trace, "FBODryMaskUpdate");
    ASSERT_NE(dry, nullptr);
    EXPECT_EQ(dry->Program, "/ShDryMaskEx");
    EXPECT_EQ(dry->Targets.size(), 3u);
    const TPassTraceEntry* fp = Find(trace, "FBOFootprintUpdate");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->Program, "/ShFootprintEx");
    EXPECT_EQ(fp->Targets.size(), 3u);  // Dist0Map, PaintMap, MaskMap: one size at ratio 1
    EXPECT_EQ(Find(trace, "FBOLBMUpdate")->Program, "ShLBMFlowEx");
    EXPECT_EQ(Find(trace, "FBOAdvectPass2")->Program, "ShColorFlow2Ex");
}

// With the lattice at half size, a pass over both grids renders once per grid.
TEST_F(SimStepperGL, PassesOverTwoGridsSplitAtLBMRatio2)
{
    InitSim(96, 64, 2, 1, [&] { Model->SetChecked(sCheckBox_MultiPass_FB, false); });
    StartStroke();
    TPassTrace trace;
    Sim->SetPassTrace(&trace);
    Sim->Stepper().Step(0.0, false);
    Sim->SetPassTrace(nullptr);
    const std::vector<std::string> names = PassNames(trace);
    EXPECT_EQ(Joined(names), Joined({"FBOFootprintUpdate#1", "FBOFootprintUpdate#2",
                                     "FBOWetMaskUpdate#1", "FBOWetMaskUpdate#2", "FBOAdvectPass1", "FBOAdvectPass2",
                                     "FBOLBMUpdate#1", "FBOLBMUpdate#2"}));
    EXPECT_EQ(Find(trace, "FBOFootprintUpdate#1")->Targets, (std::vector<std::string>{"MLLBM_.Dist0Map"}));
    EXPECT_EQ(Find(trace, "FBOFootprintUpdate#2")->Targets, (std::vector<std::string>{"MLPaintMap2.SupPaintMap_"}));
    EXPECT_EQ(Find(trace, "FBOWetMaskUpdate#2")->Targets, (std::vector<std::string>{"MLWetMask2.SeepMap"}));
}

TEST_F(SimStepperGL, FlowSimPeriodRunsTheWaterPassesEveryThirdStep)
{
    InitSim();
    WholePaperPasses(*Sim);
    Model->SetValue(sFrameSlider_FlowSimFreq, 3);  // the stepper follows the settings panel
    const auto steps = Run(7);
    std::vector<int> lbm;
    for (const auto& s : steps) lbm.push_back(Count(s, "FBOLBMUpdate") > 0 ? 1 : 0);
    EXPECT_EQ(lbm, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    for (const auto& s : steps) EXPECT_EQ(Count(s, "FBOWetMaskUpdate"), Count(s, "FBOAdvectPass1"));
}

TEST_F(SimStepperGL, EconomyFramesSkipWaterAndExtras)
{
    InitSim();
    StartStroke();
    Sim->Brush.WetnessOrStrength = DryWetness;
    Sim->Env.QuickStrokeMode = true;
    Sim->Stepper().BlurKernel.Mode = 2;
    Sim->Stepper().BlurKernel.RemainingPasses = 5;
    const auto economy = Run(1);
    // A dry brush lays its dry mask in two passes (back, then front surfaces).
    EXPECT_EQ(Joined(economy[0]), Joined({"FBODryMaskUpdate", "FBODryMaskUpdate", "FBOFootprintUpdate"}));
    // A frame the brush's speed smoothing marks is not an economy frame.
    Sim->Stepper().SetSpeedModulus(true);
    const auto full = Run(1);
    EXPECT_EQ(Count(full[0], "FBOLBMUpdate"), 1);
}

TEST_F(SimStepperGL, PeriodicBlurRunsOnItsPeriodWhilePassesRemain)
{
    InitSim();
    TBlurKernel& k = Sim->Stepper().BlurKernel;
    k.Mode = 2;
    k.Period = 3;
    k.RemainingPasses = 2;
    Sim->Brush.StrokeRect = {-1.0f, -1.0f, 1.0f, 1.0f};  // the periodic blur covers the last stroke
    const auto steps = Run(8);
    std::vector<int> blur;
    for (const auto& s : steps) blur.push_back(Count(s, "FBOColorBlur"));
    EXPECT_EQ(blur, (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(SimStepperGL, BlurOnUpRunsItsPassesAtStrokeEndUnlessTheBrushIsTooWet)
{
    InitSim();
    TBlurKernel& k = Sim->Stepper().BlurKernel;
    k.Mode = 1;
    k.SetPassCount(3);
    StartStroke();
    Sim->Brush.LoadWetness = 0.0f;
    Run(1);
    Sim->Brush.Stroking = false;
    EXPECT_EQ(Count(Run(1)[0], "FBOColorBlur"), 3);
    StartStroke();
    Sim->Brush.LoadWetness = 1.0f;  // above the threshold: no blur
    Run(1);
    Sim->Brush.Stroking = false;
    EXPECT_EQ(Count(Run(1)[0], "FBOColorBlur"), 0);
}

TEST_F(SimStepperGL, BusyPaperAndSkipFramesStepNothing)
{
    InitSim();
    bool busy = true;
    Sim->Stepper().IsPaperBusy = [&] { return busy; };
    EXPECT_TRUE(Run(1)[0].empty());
    busy = false;
    Sim->Stepper().SkipFrames = 2;
    const auto steps = Run(3);
    EXPECT_TRUE(steps[0].empty() && steps[1].empty());
    EXPECT_FALSE(steps[2].empty());
    EXPECT_EQ(Sim->Stepper().StepCount, 1);
}

TEST_F(SimStepperGL, WetAreaLockOffDriesThePaper)
{
    InitSim();
    int dried = 0;
    Sim->Stepper().OnDryCompletely = [&] { ++dried; };
    Sim->Stepper().SetWetAreaLock(1);
    EXPECT_EQ(dried, 0);
    Sim->Stepper().SetWetAreaLock(2);
    Sim->Stepper().SetWetAreaLock(0);
    EXPECT_EQ(dried, 1);
}

// A pass that throws leaves the step flag clear, is reported, and the next tick steps again.
class TThrowingMesh final : public TGLSceneObject {
public:
    bool Throw = true;

protected:
    void DoDraw() override
    {
        if (Throw) throw EGLError("brush mesh failed");
    }
};

TEST_F(SimStepperGL, FailingPassClearsStepInProgressAndTheNextTickSteps)
{
    InitSim();
    StartStroke();
    TThrowingMesh mesh;
    Sim->ClearBrushMeshes();
    Sim->AddBrushMesh(mesh);
    EXPECT_THROW(Sim->Stepper().Step(0.0, false), EGLError);
    EXPECT_FALSE(Sim->Stepper().StepInProgress);
    std::vector<std::string> reported;
    Sim->Stepper().OnGPUException = [&](const std::string& m) { reported.push_back(m); };
    Sim->Stepper().Progress(0.0, false);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("brush mesh failed"), std::string::npos);
    EXPECT_FALSE(Sim->Stepper().StepInProgress);
    mesh.Throw = false;
    const int before = Sim->Stepper().StepCount;
    Sim->Stepper().Progress(0.0, false);
    EXPECT_EQ(Sim->Stepper().StepCount, before + 1);
    EXPECT_EQ(reported.size(), 1u);
}

// ---- complete targets: every write copy starts as garbage, and none of it may surface ----

struct TCompleteCase {
    const char* Name;
    int W, H, LBM, DryMask;
    bool Stroke, Eraser, ScissorFlow, Scissoring;
    int Scheme;
    bool Lite = false;
    bool Adjuster = false;
};
std::ostream& operator<<(std::ostream& os, const TCompleteCase& c) { return os << c.Name; }
class SimStepComplete : public TSimSuiteWithParam<TCompleteCase> {};

const glm::vec4 FloatGarbage{-777.0f};
const glm::vec4 ByteGarbage{1.0f};

bool IsGarbage(const float* t, bool bytes)
{
    if (bytes) return t[0] == 1.0f && t[1] == 1.0f && t[2] == 1.0f && t[3] == 1.0f;
    return t[0] < -700.0f || t[1] < -700.0f || t[2] < -700.0f || t[3] < -700.0f;
}

TEST_P(SimStepComplete, NoStaleOrUnwrittenTexelSurfaces)
{
    const TCompleteCase& c = GetParam();
    InitSim(c.W, c.H, c.LBM, c.DryMask, [&] {
        Model->SetChecked(sCheckBox_ScissorFlow, c.ScissorFlow);
        Model->SetChecked(sCheckBox_Scissoring, c.Scissoring);
        Model->SetChecked(sSwitch_Brush_ApplyTo_SettledPaint, true);
        Model->SetItemIndex(sComboBoxEx_Advection_Scheme, c.Scheme);
        if (c.Lite) Engine->SetSystemMode(TSystemMode::smLite);
    });
    Sim->Stepper().ReadSettings();
    Sim->Env.NewStrokeMode = true;
    // Even paper: far from the brush, uniform paint on uniformly wet paper has nowhere to go.
    {
        TRGBAImage flat{4, 4, std::vector<std::uint8_t>(64, 128)};
        UploadImage(Sim->InputTexture("PaperHeightField"), flat, true, true);
        UploadImage(Sim->InputTexture("DisorderMap"), flat, true, false);
        Sim->PrepPaperTextureMap();
    }
    if (c.Stroke) StartStroke(1.5f);
    if (c.Eraser) Sim->Brush.EraserControl = TEraserControl::ecErase;
    Sim->Brush.PigmentAdjusterMode = c.Adjuster;
    // Current state: known values; the other copies: garbage a correct step never reads.
    const glm::vec4 paint{0.25f, 0.5f, 0.75f, 1.0f};
    test::FillValue(Sim->PaintMapSet().Read("PaintMap"), paint);
    test::FillValue(Sim->LBMSet().Read("Dist0Map"), {0.25f, 0.0f, 0.125f, 0.0f});
    for (TGLMatLibPingPong* set : {&Sim->PaintMapSet(), &Sim->LBMSet(), &Sim->WetMaskSet(), &Sim->DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i)
            test::FillValue(set->Write(i), set == &Sim->DryPaintSet() ? ByteGarbage : FloatGarbage);
    Sim->Stepper().BlurKernel.Mode = 2;
    Sim->Stepper().BlurKernel.Period = 1;
    Sim->Stepper().BlurKernel.RemainingPasses = 1;
    for (int step = 0; step < 3; ++step) {
        Sim->Stepper().Step(1.0 / 60.0, false);
        for (TGLMatLibPingPong* set : {&Sim->PaintMapSet(), &Sim->LBMSet(), &Sim->WetMaskSet(), &Sim->DryPaintSet()})
            for (int i = 0; i < set->TextureCount(); ++i) {
                TGLTexture& t = set->Read(i);
                const std::vector<float> v = test::ReadFloats(t);
                int bad = 0;
                for (std::size_t k = 0; k < v.size(); k += 4) bad += IsGarbage(&v[k], set == &Sim->DryPaintSet());
                EXPECT_EQ(bad, 0) << t.Label() << " after step " << step;
            }
    }
    // Paint outside the brush went through the whole colour chain unchanged.
    const std::vector<float> p = test::ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(p[std::size_t(ch)], paint[ch]) << "corner channel " << ch;
}
const TCompleteCase CompleteCases[] = {
    {"IdleSecondOrder", 96, 64, 1, 1, false, false, false, true, 1},
    {"StrokeFirstOrder", 96, 64, 1, 1, true, false, false, true, 0},
    {"StrokeLbm2Dry4", 96, 64, 2, 4, true, false, false, true, 1},
    {"StrokeScissorFlow", 96, 64, 2, 2, true, false, true, true, 1},
    {"EraserSettledNewStroke", 96, 64, 2, 2, true, true, true, true, 1},
    {"StrokeWithoutScissoring", 96, 64, 2, 1, true, false, false, false, 2},
    {"Paper768x512Lbm2", 768, 512, 2, 1, true, false, false, true, 1},
    {"LiteStroke", 96, 64, 1, 2, true, false, true, true, 1, true},
    // The adjuster's stamp program is not written yet: its pass must still leave every map whole.
    {"PigmentAdjusterStamp", 96, 64, 2, 2, true, false, false, true, 1, false, true},
};
INSTANTIATE_TEST_SUITE_P(Configurations, SimStepComplete, ::testing::ValuesIn(CompleteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Limiting the brush passes to the brush's rectangle changes nothing they lay down.
struct TScissorCase { const char* Name; int LBM, DryMask; };
std::ostream& operator<<(std::ostream& os, const TScissorCase& c) { return os << c.Name; }
class ScissoredDeposit : public TSimSuiteWithParam<TScissorCase> {};
TEST_P(ScissoredDeposit, SameMapsAsWithoutScissoring)
{
    const TScissorCase& c = GetParam();
    std::vector<std::vector<float>> maps[2];
    for (int scissoring = 0; scissoring < 2; ++scissoring) {
        InitSim(96, 64, c.LBM, c.DryMask, [&] { Model->SetChecked(sCheckBox_Scissoring, scissoring == 1); });
        StartStroke(1.3f);
        Disc = test::MakeDisc(0.7f, -0.4f, 1.3f, 7);  // off-centre and coarse: edges cross texels
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*Disc);
        Sim->Brush.DepositRect = {0.7f - 1.3f, -0.4f - 1.3f, 0.7f + 1.3f, -0.4f + 1.3f};
        Sim->Stepper().Step(0.0, false);
        for (TGLTexture* t : {&Sim->LBMSet().Read("Dist0Map"), &Sim->SupPaintMap(), &Sim->DryPaintSet().Read("DryMaskMap")})
            maps[scissoring].push_back(test::ReadFloats(*t));
    }
    for (std::size_t m = 0; m < maps[0].size(); ++m) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < maps[0][m].size(); ++i) differing += maps[0][m][i] != maps[1][m][i];
        EXPECT_EQ(differing, 0u) << "map " << m;
    }
}
const TScissorCase ScissorCases[] = {{"Lbm1Dry1", 1, 1}, {"Lbm2Dry4", 2, 4}};
INSTANTIATE_TEST_SUITE_P(Grids, ScissoredDeposit, ::testing::ValuesIn(ScissorCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The footprint lays water and pigment under the disc and nowhere else, on both grids.
TEST_F(SimStepperGL, StrokeDepositsInsideTheFootprintOnly)
{
    InitSim(96, 64, 2, 1);
    StartStroke(1.0f);
    Sim->Stepper().Step(0.0, false);
    TGLTexture& water = Sim->LBMSet().Read("Dist0Map");
    const std::vector<float> w = test::ReadFloats(water);
    const int lw = water.Width(), lh = water.Height();
    auto at = [&](const std::vector<float>& v, int width, int x, int y, int ch) {
        return v[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(ch)];
    };
    EXPECT_GT(at(w, lw, lw / 2, lh / 2, 0) + at(w, lw, lw / 2, lh / 2, 2), 0.0f);
    EXPECT_EQ(at(w, lw, 1, 1, 0) + at(w, lw, 1, 1, 2), 0.0f);
    const std::vector<float> s = test::ReadFloats(Sim->SupPaintMap());
    EXPECT_GT(at(s, 96, 48, 32, 3), 0.5f);  // the amount of pigment
    EXPECT_EQ(at(s, 96, 2, 2, 3), 0.0f);
}

} // namespace
} // namespace quillora
