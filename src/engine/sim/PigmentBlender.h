#pragma once
// TPigmentBlender: the brush picks up settled paint from the paper into a small pickup map
// pair ("PickupMap" of MLPickup), from which the smudge stamp and the brush's loading read; its
// 2-D stroke record TStroke2D carries the segment the smudge drags the paint along.
// The pickup map holds paint in the artwork's alpha-mode encoding, as the settled paint does.
//
// GL thread only; the map operations need the context current.

#include "brush/BrushGeometry.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "foundation/Dim2D.h"

#include <glm/mat4x4.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quillora {

class TModPaintSim;
class TStamp2D;
class TGLSLShader;

struct TStroke2DNode {
    TVector2f Pos{0.0f, 0.0f};  // paper-plane position (scene x, z)
    float Pressure = 0.0f;
    // The paper lies in the scene's x-z plane.
    void AssignPosPressure(const TVector3f& pos, float pressure)
    {
        Pos = {pos.x, pos.z};
        Pressure = pressure;
    }
};

struct TStroke2D {
    TStroke2DNode FrNode, ToNode;  // the segment's start and end
    int StepSizeInTexel = 0;
    float StepInSceneSpace = 0.0f;
    TDim2D CurrentPaperDim;
    std::function<void(const std::string&)> OnDebugLine;

    TVector2f vDelta() const { return ToNode.Pos - FrNode.Pos; }
    float Length() const;
    // Nothing when unchanged; else stored, and with a paper of some height the step in scene
    // units becomes a / height x 10 (the paper's longer side is 10 scene units).
    void SetStepSizeInTexel(int a);
};

class TPigmentBlender {
public:
    // The pickup set over sim.MLPickup(); its program is the simulation's "ShPickup".
    explicit TPigmentBlender(TModPaintSim& sim);
    TPigmentBlender(const TPigmentBlender&) = delete;
    TPigmentBlender& operator=(const TPigmentBlender&) = delete;

    // Every pickup texture becomes width x height, RGBA 8 bits per channel, cleared.
    void SetDimensions(int width, int height);
    void SetDimensions(TDim2D d) { SetDimensions(d.Width, d.Height); }
    TDim2D Dimensions() { return {MLPPPickup.Width(), MLPPPickup.Height()}; }
    // The write copy ("pong") for writing, the read copy ("ping") for reading.
    TGLTexture& GetPickupMap(bool forWrite) { return forWrite ? MLPPPickup.Write(0) : MLPPPickup.Read(0); }
    // The brush takes up the settled paint under its 2-D stamp: the stamp goes into brush target
    // mode, its cover on the dry-mask grid becomes the pickup size (also off the paper; at most
    // the largest "Pickup size"), and the pickup program renders into the write copy, which then
    // becomes the read copy. The pickup reads under the stamp's own matrix (where it stands, at
    // its brush-mode size), whichever effector the brush uses.
    void PickupPaint(TStamp2D& stamp);
    // The stamp's matrix of the last pickup (the pickup program's effector matrix).
    const glm::mat4& PickupMatrix() const { return FPickupMatrix; }
    void ClearPickup();
    // The active layer's wet paint (flowPaint) or its settled paint, as the pickup reads it.
    TGLTexture& SrcPaintMap(bool flowPaint);

    TGLMatLibPingPong MLPPPickup;
    TStroke2D Stroke2D;

private:
    TModPaintSim& FSim;
    glm::mat4 FPickupMatrix{1.0f};
};

} // namespace quillora
