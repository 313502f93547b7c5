#pragma once
// Brush profiles applied to and taken from the brush: the settings rows, the two named values
// (stiffness and aspect) and the tuft-shape graph. The brush panel and a recording played
// without a window apply a profile through ApplyBrushProfile, so both paint the same brush.

#include <span>
#include <string>
#include <vector>

#include "params/BrushProfiles.h"
#include "params/ProfileSet.h"
#include "params/SettingsModel.h"

namespace quillora {

class TBrushHead;
class TTuft;
class TTuftList;

// The graph of the tuft's shape: node i at the length of spine nodes n - 1 .. n - 1 - i along
// the tuft (kept in 0..1 and rising by MinTuftShapeSeparation, as the graph editor keeps its
// nodes) and the radius factor of spine node n - 1 - i.
std::vector<TGraphPoint> TuftShapeOf(const TTuft& tuft, int count = TuftShapeNodeCount);

// Every tuft, enabled or not: spine node n - 1 - i takes the radius factor Y of graph node i.
// The nodes must pass TuftShapeProblem (asserted), and a spine shorter than the graph is a
// caller's bug.
void ApplyTuftShape(TTuftList& tufts, std::span<const TGraphPoint> nodes);

struct TBrushProfileOutcome {
    bool Applied = false;
    std::string Refusal;    // why nothing was applied (names the profile), when not applied
    TRestoreReport Report;  // rows and named values applied, and single values skipped
};

// Applies profile index of a brush set: the stored rows (the easy controls' rules run on the
// model's observers), "EffectorType" (stiffness) and "BrushType" (aspect), the tuft shape, then
// the spread, stiffness and speed-modulation rules once more and TBrushHead::ApplySettings. A
// damaged tuft shape refuses the profile whole: model and brush stay as they were. A single bad
// value is skipped and reported while the rest applies.
TBrushProfileOutcome ApplyBrushProfile(const TProfileSet& set, int index, TSettingsModel& model, TBrushHead& head);

// Writes the model's preset rows, the named values and the main tuft's shape into profile index.
void SaveBrushProfile(TProfileSet& set, int index, const TSettingsModel& model, const TBrushHead& head);

} // namespace quillora
