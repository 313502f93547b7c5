#pragma once
// TFlowMaskGenerator builds the active layer's flow mask, a direction and velocity field
// ("FlowMaskMap", "FlowMaskVelMap", four times the paint map along each side) that steers the
// floating-ink display's flow into patterns. It runs in rounds of two programs, by hand or every
// few simulation steps, and writes a line-integral pattern of the water's flow into the settled
// paint's attributes. Channel rules: docs/physics-pigment.md.
//
// GL thread only; the generation needs the context current.

#include "params/SettingsModel.h"

namespace quillora {

class TModPaintSim;

class TFlowMaskGenerator {
public:
    explicit TFlowMaskGenerator(TModPaintSim& sim);

    int PatternFrames = 0;    // rounds of a manual generation, and period of the automatic update
    int PassCount = 1;        // rounds of one automatic update
    float VelMul0 = 0.0f, VelMul1 = 0.5f;
    bool Enabled = false;     // the automatic update
    float Thres = 0.0f;
    float PadFlag = 0.0f;     // 1 while padding, else 0
    float Extra0 = 0.0f, Extra1 = 0.0f;
    float PatternUNormalized = 0.0f;

    void Init() { PatternUNormalized = 0.5f; }
    // Levels 0..4 -> 3, 5, 10, 15, 20 steps; any other level 0 (no automatic update, and a
    // manual generation of no round).
    void SetPatternLevel(int level);
    bool IsStepDue(int step) const { return PatternFrames > 0 && step % PatternFrames == 0; }
    // Every full-mode step with its counter: PassCount rounds when enabled and due.
    void Progress(int step);
    // count rounds of the two programs (each flips the map it wrote). Both give the flow-mask
    // maps their full size first, and do nothing when the GPU cannot make it.
    void GenerateFlowPattern(int count);
    // count pad rounds of the second program. PadFlag is 0 again afterwards also when a round
    // failed, so that no later round pads by mistake.
    void PadFlowMask(int count);
    // The flow pattern into DryAttribMap (both copies agree afterwards).
    void GenerateLICPattern();
    // Every texture of the active flow-mask set cleared, both copies, and its memory given back.
    void ClearFlowMask();

    // The settings this generator follows: the pattern level, the pass count, the two
    // multipliers, the switch and the threshold (ReadSettings), and on change also the pattern
    // value (which Init sets to 0.5 until then).
    void ReadSettings(const TSettingsModel& m);
    void ApplySetting(const TSettingsModel& m, TSettingId id);

private:
    void PushInputs();
    void RunSecondProgram();

    TModPaintSim& FSim;
};

} // namespace quillora
