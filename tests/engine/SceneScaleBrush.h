#pragma once
// A brush sized against the scene as on the default paper, whatever the test paper's size. The
// program's brush keeps its width in paint texels, so on a small paper it is wide against the
// scene; tests that lay their strokes out in scene units on small papers (to keep their run time
// low) give the session this paper for its brushes: scale 1, the default pore model and
// absorbency.

#include "brush/BrushPhysics.h"
#include "engine/session/PaintingSession.h"

namespace quillora::test {

struct TSceneScalePaper final : IBrushPaper {
    float RelativeScale() const override { return 1; }
    TBrushPoreParameters PoreParameters() const override { return {}; }
    float Absorbance() const override { return 0.5f; }
};

// The options with the scene-scale paper for the session's brushes.
inline TPaintingSessionOptions WithSceneScaleBrush(TPaintingSessionOptions options)
{
    static const TSceneScalePaper paper;  // outlives every session
    options.BrushPaper = &paper;
    return options;
}

} // namespace quillora::test
