#pragma once
// How the brush meets the paper: as the simulated 3-D brush (its tuft meshes go into the
// deposition passes) or as a flat 2-D stamp, a textured square whose height field is stamped onto
// the paper. TEffectorManager switches between the two and gives the deposition passes the model
// matrix of the active effector; TStamp2D keeps the stamp's scale, position and height field.
// The scene objects and textures belong to the window and the engine: they read the switches.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "brush/BrushGeometry.h"
#include "brush/BrushPhysics.h"
#include "foundation/Dim2D.h"

namespace quillora {

enum class TStamp2DTargetMode : std::uint8_t { stPaper, stBrush };

// A 2-D stamp: a unit square in the paper plane, moved to ScenePos and scaled by Scale (a tenth
// of it in brush mode, where the stamp stands for a brush tip).
class TStamp2D {
public:
    // The stamp's height fields (names of the materials the engine keeps them in).
    static constexpr const char* GaussianName = "Gaussian";
    static constexpr const char* HeightFieldName = "Brush2DHF";

    bool Initialized() const { return FInitialized; }
    // Marks the stamp placed in a scene; the engine then fills both height fields with a Gaussian
    // of 128 x 128 (GaussianHeightField).
    void Init() { FInitialized = true; ApplyScale(); }

    float Scale() const { return FScale; }
    void SetScale(float value) { if (value != FScale) { FScale = value; ApplyScale(); } }
    TStamp2DTargetMode TargetMode() const { return FTargetMode; }
    void SetTargetMode(TStamp2DTargetMode m) { FTargetMode = m; ApplyScale(); }
    // The stamp plane's x and z scaling.
    float PlaneScaling() const { return FPlaneScaling; }
    TDim2D Dim() const { return FDim; }
    void SetDim(TDim2D d) { FDim = d; }
    // Height of the window's simulation paper plane in scene units (GetCoverDim divides by it).
    float PaperPlaneHeight = 10;

    TVector2f ScenePos() const { return FScenePos; }
    void SetScenePos(TVector2f p) { FScenePos = p; }
    void UpdatePos(TVector2f p) { SetScenePos(p); }
    // n x n texels of a paper texture of the given size that the stamp covers (n rounded half to
    // even); 0 x 0 while the paper plane has no height.
    TDim2D GetCoverDim(TDim2D paperTextureDim);
    TDim2D GetCoverDim() const { return CoverDimOf(FPaperTextureDim); }
    // The scene rectangle the stamp covers: Scale x Scale around its position.
    const TSceneSpaceRect& GetFloatBoundingRect();
    // The stamp plane's model matrix; the identity before Init.
    glm::mat4 GetEffectorModelMatrix() const;
    // A size x size Gaussian height field, 1 at the centre, row by row.
    static std::vector<float> GaussianHeightField(int size);

    std::function<void(const std::string&)> OnDebugLine;

private:
    void ApplyScale();
    TDim2D CoverDimOf(TDim2D paperTextureDim) const;

    bool FInitialized = false;
    TDim2D FDim;
    TDim2D FPaperTextureDim;
    float FScale = 1;
    float FPlaneScaling = 1;
    TStamp2DTargetMode FTargetMode = TStamp2DTargetMode::stPaper;
    TVector2f FScenePos{0, 0};
    TSceneSpaceRect BoundingRect;
};

class TEffectorManager {
public:
    // Effector type etDeformableTuft; from now on a repeated type is ignored.
    void Init();
    bool Initialized() const { return FInited; }

    TEffectorType EffectorType() const { return FEffectorType; }
    // Enables the stamp for etStamp2D and the 3-D brush for every other type; ignored when the
    // type is unchanged and one has been set since Init.
    void SetEffectorType(TEffectorType t);
    // The handler the brush head's effector-type event is bound to.
    void OnEffectorTypeChange(TEffectorType t) { SetEffectorType(t); }
    bool Brush3DEnabled() const { return FBrush3DEnabled; }
    void SetBrush3DEnabled(bool v);
    bool Stamp2DEnabled() const { return FStamp2DEnabled; }
    void SetStamp2DEnabled(bool v);
    // The stamp's matrix for etStamp2D, else the identity (tuft meshes come in scene space).
    glm::mat4 GetEffectorModelMatrix() const;

    TStamp2D Stamp2D;
    // A switch of type: the brush over the canvas reads Brush3DEnabled and Stamp2DEnabled as it
    // draws (the tufts and handle, or the stamp's square); this wakes its frames.
    std::function<void()> OnSetEffectorType;
    std::function<void(const std::string&)> OnDebugLine;

private:
    bool FStamp2DEnabled = false;
    bool FBrush3DEnabled = true;
    TEffectorType FEffectorType = TEffectorType::etDeformableTuft;
    bool FSetEffectorTypeOnce = false;
    bool FInited = false;
};

} // namespace quillora
