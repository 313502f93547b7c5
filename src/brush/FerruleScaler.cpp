#include "brush/FerruleScaler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillora {

void TFerruleScaler::ScaleFerrule(float r, TRevolutionProfile& ferrule, const TRevolutionProfile& templ, bool keep)
{
    assert(ferrule.size() >= 4 && templ.size() >= 4 && "TFerruleScaler::ScaleFerrule: profiles of four nodes");
    const float rr = r < TemplateRadius ? r + 0.01f : r;
    const float c = templ[0].Radius;
    assert(c != TemplateRadius && "TFerruleScaler::ScaleFerrule: a collar of the reference radius scales nothing");
    const float f = keep ? 1.0f : std::min(MaxWidening, (rr - c) / (TemplateRadius - c));
    for (std::size_t i = 1; i <= 3; ++i)
        ferrule[i].Radius = keep ? templ[i].Radius : std::max(0.0f, c + (templ[i].Radius - c) * f);
}

} // namespace quillora
