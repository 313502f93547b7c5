#pragma once
// Joins the brush to the simulation each frame: the brush head's frame state becomes the
// simulation's brush input, its meshes go up as GL meshes (the brush meshes replace any stand-in
// the simulation drew before), the paint load's ramp becomes the loading texture, and the
// deposition passes choose which of the meshes they draw. While the 2-D stamp effector is on, the
// passes draw the stamp's square (placed by the effector matrix, shaped by its height field)
// instead of the tuft meshes.

#include "brush/BrushFrameState.h"
#include "engine/brushlink/BrushMeshUpload.h"
#include "engine/sim/SimBrushInput.h"

namespace quillora {

class TModPaintSim;

// Copies every value of the frame state into the simulation's brush input (hooks included).
void ApplyBrushFrameState(const TBrushFrameState& s, TSimBrushInput& b);

class TBrushSimLink {
public:
    // Takes the simulation's brush meshes over and installs the mesh-selection hook.
    explicit TBrushSimLink(TModPaintSim& sim);
    TBrushSimLink(const TBrushSimLink&) = delete;
    TBrushSimLink& operator=(const TBrushSimLink&) = delete;

    // After the brush head's update, before the step: uploads both meshes (tubes clipped at the
    // state's ground level) and the loading ramp, and fills the simulation's brush input. Needs
    // the context current for the texture. meshesAtPose false: the brush was moved without being
    // updated (a jump to where a stroke begins), so its meshes still lie where it was; the frame's
    // passes draw none of them.
    void Frame(const TBrushFrameState& state, const TBrushMesh& mainMesh, const TBrushMesh& linkMesh,
               const TBrushLoading& loading, bool meshesAtPose = true);
    // The meshes a deposition pass draws for its surfaces and stripe use; the tubes only while
    // the brush dabs. With the stamp on, its square alone, for the front surfaces.
    void SelectMeshes(TMeshInUse meshInUse, TStripeUse stripeUse);
    const TBrushMeshSelection& Selection() const { return FSelection; }
    // The stamp's square: a unit square in the paper plane around the origin (picture coordinate
    // u along x, v from z = +0.5 to -0.5, so the picture stands upright on the artwork).
    TGLMesh& StampMesh() { return FStampMesh; }

    // Whether the deposition passes draw the tufts' tubes before their links (else after).
    bool MainBeforeLinkMesh() const { return FMainBeforeLinkMesh; }
    void SetMainBeforeLinkMesh(bool on);

    TBrushMeshUpload& MainUpload() { return FMain; }
    TBrushMeshUpload& LinkUpload() { return FLink; }
    TLoadingTexture& LoadingTexture() { return FLoading; }

private:
    void Register();

    TModPaintSim& FSim;
    TBrushMeshUpload FMain, FLink;
    TLoadingTexture FLoading;
    TBrushMeshSelection FSelection;
    TGLMesh FStampMesh{std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}}};
    bool FStamp = false;
    bool FMeshesAtPose = true;
    bool FMainMeshDab = false;
    bool FRegistered = false;
    bool FMainBeforeLinkMesh = true;
};

} // namespace quillora
