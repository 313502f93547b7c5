/*
 * Drives the two GPU programs that build the flow mask and hands them their settings. Simulation
 * steps enter through Progress and settings through ApplySetting; the values wait in the public
 * fields until PushInputs copies them into the simulation's Effects, which has to happen before a
 * pass draws. A generation round runs the spFlowMask pass and then ShFlowMask2, while a pad round
 * runs the second program alone.
 */
#include "engine/support/FlowMaskGenerator.h"

#include "engine/sim/ModPaintSim.h"
#include "foundation/Finally.h"

#include <array>

namespace quillora {

using enum TSettingId;

TFlowMaskGenerator::TFlowMaskGenerator(TModPaintSim& sim) : FSim(sim) {}

void TFlowMaskGenerator::SetPatternLevel(int level)
{
    static constexpr std::array<int, 5> Frames{3, 5, 10, 15, 20};
    PatternFrames = level >= 0 && level < int(Frames.size()) ? Frames[std::size_t(level)] : 0;
}

void TFlowMaskGenerator::Progress(int step)
{
    // Level 2 gives a period of 10, so steps 0, 10 and 20 each run PassCount rounds.
    if (Enabled && IsStepDue(step)) GenerateFlowPattern(PassCount);
}

// The programs read the generator's values through the simulation's effect inputs.
void TFlowMaskGenerator::PushInputs()
{
    TSimEffectInputs& fx = FSim.Effects;
    fx.FlowMaskVelMul = {VelMul0, VelMul1};
    fx.FlowMask2Params = {Thres, PadFlag, Extra0, Extra1};
    fx.FlowPatternUNormalized = PatternUNormalized;
}

void TFlowMaskGenerator::RunSecondProgram()
{
    PushInputs();
    FSim.ProcessSetMap(FSim.FlowMaskSet(), "FlowMaskVelMap", FSim.Shader("ShFlowMask2"), false, false);
}

void TFlowMaskGenerator::GenerateFlowPattern(int count)
{
    // The maps are asked for second, so a count of 0 or less does not create them.
    if (count <= 0 || !FSim.MakeFlowMaskMaps()) return;
    for (int i = 0; i < count; ++i) {
        PushInputs();
        FSim.RenderPass(TSimPass::spFlowMask);  // FlowMaskMap, flipped
        RunSecondProgram();
    }
}

void TFlowMaskGenerator::PadFlowMask(int count)
{
    if (count <= 0 || !FSim.MakeFlowMaskMaps()) return;
    PadFlag = 1.0f;
    // FlowMask2Params.y is the pushed copy of PadFlag, so both are reset; clearing the field alone
    // would leave the effect input at 1 until the next push.
    TFinally reset{[this] {
        PadFlag = 0.0f;
        FSim.Effects.FlowMask2Params.y = 0.0f;
    }};
    for (int i = 0; i < count; ++i) RunSecondProgram();
}

void TFlowMaskGenerator::GenerateLICPattern()
{
    PushInputs();
    FSim.ProcessSetMap(FSim.DryPaintSet(), "DryAttribMap", FSim.Shader("ShFlowPattern"), false, true);
}

void TFlowMaskGenerator::ClearFlowMask() { FSim.ReleaseFlowMaskMaps(); }

void TFlowMaskGenerator::ApplySetting(const TSettingsModel& m, TSettingId id)
{
    switch (id) {
    case sComboBox_GenFlowPattern: SetPatternLevel(m.ItemIndex(id)); break;
    case sFrBarSpinEdit_FlowMask_passcount: PassCount = m.IntValue(id); break;
    case sFrBarSpinEdit_FlowMaskVelMul0: VelMul0 = m.ValueF(id); break;
    case sFrBarSpinEdit_FlowMaskVelMul1: VelMul1 = m.ValueF(id); break;
    case sCheckBox_FlowMask_Enabled: Enabled = m.Checked(id); break;
    case sFrBarSpinEdit_FlowMask_Thres: Thres = m.ValueF(id); break;
    case sFrBarSpinEdit_FlowPattern_u_Normalized: PatternUNormalized = m.ValueF(id); break;
    // Settings this generator does not follow may be passed in and change nothing.
    default: break;
    }
}

void TFlowMaskGenerator::ReadSettings(const TSettingsModel& settings)
{
    for (TSettingId id : {sComboBox_GenFlowPattern, sFrBarSpinEdit_FlowMask_passcount, sFrBarSpinEdit_FlowMaskVelMul0,
                          sFrBarSpinEdit_FlowMaskVelMul1, sCheckBox_FlowMask_Enabled, sFrBarSpinEdit_FlowMask_Thres})
        ApplySetting(settings, id);
}

} // namespace quillora
