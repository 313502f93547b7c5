/*
 * Answers the brush's paper queries from live objects: the scale from the simulation's paint map
 * size, the rest from the paper's fields.
 */
#include "engine/brushlink/BrushPaper.h"

#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"

namespace quillora {

float TBrushPaper::RelativeScale() const { return TPaper::RelativeScaleOf(FSim.Dimensons().GetPaintMapDim()); }

TBrushPoreParameters TBrushPaper::PoreParameters() const
{
    const TPoreParameters& p = FPaper.PoreParameters;
    // The values are passed by position, so their order must match TBrushPoreParameters.
    return {p.EffIncidAngleUpLimit, p.EffIncidAngleLowLimit, p.KineticMargin, p.Curvature,
            p.StaticLead,           p.NegPresure,            p.Inclination,   p.LiftLead};
}

float TBrushPaper::Absorbance() const { return FPaper.Absorbance; }

} // namespace quillora
