#pragma once
// The painting's paper as the brush reads it (IBrushPaper): its scale against the maps the brush
// paints on, its pore model and its absorbency, read at each call, so a change of the paper's
// values reaches the brush at its next frame.

#include "brush/BrushPhysics.h"

namespace quillora {

class TModPaintSim;
class TPaper;

class TBrushPaper final : public IBrushPaper {
public:
    // Both must outlive this object.
    TBrushPaper(const TPaper& paper, const TModPaintSim& sim) : FPaper(paper), FSim(sim) {}

    // The simulation's paint map decides: it is what the brush paints on, also in the moment of
    // a size change before the paper's own record follows.
    float RelativeScale() const override;
    TBrushPoreParameters PoreParameters() const override;
    float Absorbance() const override;

private:
    const TPaper& FPaper;
    const TModPaintSim& FSim;
};

} // namespace quillora
