#pragma once
// TFerruleScaler: the metal collar (ferrule) of the brush handle drawn over the canvas, fitted
// to the brush's radius, and whether the handle is drawn at all. The ferrule is a solid of
// revolution; its profile nodes give radius and height (scene units). A hidden template of the
// same shape holds the ferrule at the reference radius 0.1.

#include <vector>

namespace quillora {

struct TProfileNode {
    float Radius = 0, Height = 0;
    bool operator==(const TProfileNode&) const = default;
};

// The profile of a solid of revolution, from its axis end outwards.
using TRevolutionProfile = std::vector<TProfileNode>;

class TFerruleScaler {
public:
    // The reference brush radius the template is shaped for.
    static constexpr float TemplateRadius = 0.1f;
    // How much wider than the template the ferrule may grow.
    static constexpr float MaxWidening = 1.2f;

    void SetHandleVisible(bool visible) { FHandleVisible = visible; }
    bool HandleVisible() const { return FHandleVisible; }

    // Reshapes ferrule nodes 1..3 for brush radius r (radius := c + (template - c) x f, with c
    // node 0's radius of the template and f = (r' - c) / (0.1 - c), at most 1.2; r' = r + 0.01
    // below 0.1). keep gives the template's shape. Node 0 and every height stay. A brush thinner
    // than the collar would give negative radii and turn the solid inside out: radii stay >= 0.
    // Both profiles need at least four nodes, and the template's c must not be 0.1 (asserted).
    static void ScaleFerrule(float r, TRevolutionProfile& ferrule, const TRevolutionProfile& templ, bool keep);

private:
    bool FHandleVisible = true;
};

} // namespace quillora
