/*
 * Moves a brush profile between a stored profile set and the live brush. Applying goes from the
 * stored text through the settings model and its rules to the brush head, and ends with the node
 * radii on the tufts. Whatever can refuse the profile runs before the first write, so a refusal
 * has nothing to undo. Saving goes the other way, from the model and the main tuft into the
 * profile's section.
 */
#include "brush/BrushPresets.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "brush/BrushHead.h"
#include "params/BrushRules.h"

namespace quillora {

using enum TSettingId;

std::vector<TGraphPoint> TuftShapeOf(const TTuft& tuft, int count)
{
    const TSpine& spine = tuft.Skeleton.Spine;
    const int n = spine.NodeCount();
    assert(count <= n && "TuftShapeOf: the spine has fewer nodes than the graph");
    // The floor keeps the division below defined for a tuft of zero length.
    const double length = std::max(double(tuft.GetTuftLength()), 1e-6);
    std::vector<TGraphPoint> nodes(static_cast<std::size_t>(count));
    double along = 0;
    for (int i = 0; i < count; ++i) {
        const TSpineNode& node = spine.Nodes[std::size_t(n - 1 - i)];
        // The node's own bone is added before the node is placed, so graph node 0 sits one bone
        // length along the tuft, not at 0.
        along += node.BoneLength;
        // Room for the nodes still to come keeps every one of them inside 0..1.
        const double top = 1 - (count - 1 - i) * MinTuftShapeSeparation;
        // Each node stays at least one separation above its predecessor, even where bones have
        // zero length. The predecessor was held one separation below its own limit, so low does
        // not pass top as long as all the separations fit into 0..1.
        const double low = i == 0 ? 0.0 : nodes[std::size_t(i - 1)].X + MinTuftShapeSeparation;
        nodes[std::size_t(i)] = {std::clamp(along / length, low, top), std::clamp(double(node.RadiusFactor), 0.0, 1.0)};
    }
    return nodes;
}

void ApplyTuftShape(TTuftList& tufts, std::span<const TGraphPoint> nodes)
{
    assert(!TuftShapeProblem(nodes, int(nodes.size())) && "ApplyTuftShape: unchecked graph");
    for (int t = 0; t < tufts.Count(); ++t) {
        TTuft& tuft = tufts[t];
        TSpine& spine = tuft.Skeleton.Spine;
        const int n = spine.NodeCount();
        assert(int(nodes.size()) <= n && "ApplyTuftShape: the spine has fewer nodes than the graph");
        // The second condition keeps the index in range where asserts are compiled out.
        for (std::size_t i = 0; i < nodes.size() && int(i) < n; ++i)
            spine.Nodes[std::size_t(n - 1) - i].SetRadiusFactor(float(nodes[i].Y), tuft.Radius());
    }
}

TBrushProfileOutcome ApplyBrushProfile(const TProfileSet& set, int index, TSettingsModel& model, TBrushHead& head)
{
    TBrushProfileOutcome out;
    const std::string what = "profile \"" + set.ProfileName(index) + "\"";
    if (index < 0 || index >= set.ProfileCount()) {
        out.Refusal = "no brush profile " + std::to_string(index);
        return out;
    }
    const std::string section = TProfileSet::SectionName(index);
    const TMemIniFile& ini = set.Storage();
    std::optional<std::vector<TGraphPoint>> shape;
    // The shape is read before the model is touched, so a throw here can simply return.
    try {
        shape = ReadTuftShape(ini, section, TuftShapeOf(head.MainTuft()));
    } catch (const EProfileSetError& e) {
        out.Refusal = what + ": " + e.what() + "; the brush is kept as it was";
        return out;
    }

    // This assignment replaces the whole report, so it must come before the named values append to
    // it.
    out.Report = ApplyProfileToModel(set, index, model);
    // An absent key returns false without a report entry. A value out of range is skipped, not
    // clamped: a stored stiffness of 1.5 leaves the model's value alone.
    auto named = [&](std::string_view key, double lo, double hi, TSettingId id) -> bool {
        if (!ini.ValueExists(section, key)) return false;
        const std::string text = ini.ReadString(section, key, "");
        double v = 0;
        if (!ParseSettingText(text, v)) {
            out.Report.Skipped.push_back({std::string(key), text, "not a number"});
            return false;
        }
        if (v < lo || v > hi) {
            out.Report.Skipped.push_back({std::string(key), text, "outside " + TMemIniFile::FormatFloat(lo) + ".." +
                                                                      TMemIniFile::FormatFloat(hi)});
            return false;
        }
        model.SetValue(id, v);
        out.Report.Applied.push_back(id);
        return true;
    };
    named(BrushEffectorTypeKey, 0, 1, sFrameImageSlider_Brush_Stiffness);
    // Restoring the aspect selects its item and runs its change, also when it was selected.
    if (named(BrushTypeKey, 0, 3, sComboBoxEx_BrushAspect)) ApplyAspectRule(model, model.ItemIndex(sComboBoxEx_BrushAspect));
    // A value that did not change told no observer: the rules run once more, in this order.
    ApplySpreadRule(model, model.Value(sFrameImageSlider_Brush_Spread_Easy));
    ApplyStiffnessRule(model, model.Value(sFrameImageSlider_Brush_Stiffness));
    ApplySpeedModulationRule(model, model.Value(sFrameSlider_WetnessMod_via_Speed));
    // The head takes its values from the model, so it follows the last rule.
    head.ApplySettings(model);
    head.ApplyPressRange(model);
    // The node radii are shares of the tuft radius: the shape goes on once the brush has the
    // preset's size, or a first application would size the nodes from the brush it replaces.
    if (shape) ApplyTuftShape(*head.Tufts, *shape);
    out.Applied = true;
    return out;
}

void SaveBrushProfile(TProfileSet& set, int index, const TSettingsModel& model, const TBrushHead& head)
{
    SaveModelToProfile(set, index, model);
    const std::string section = TProfileSet::SectionName(index);
    TMemIniFile& ini = set.EditStorage();
    ini.WriteFloat(section, BrushEffectorTypeKey, model.Value(sFrameImageSlider_Brush_Stiffness));
    ini.WriteInteger(section, BrushTypeKey, model.ItemIndex(sComboBoxEx_BrushAspect));
    // Only the main tuft's shape is stored, and applying the profile later gives it to every tuft.
    WriteTuftShape(ini, section, TuftShapeOf(head.MainTuft()));
}

} // namespace quillora
