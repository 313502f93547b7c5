#pragma once
// A tuft is one bundle of bristles: a skeleton, a surface mesh and an energy evaluator, a radius
// and an index, and its place around the main tuft. TTuftList holds the brush's tufts with their
// shared length, the active count and what the tufts read of their brush head.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "brush/BrushMesh.h"
#include "brush/BrushPhysics.h"
#include "brush/TuftSkeleton.h"
#include "brush/TuftSurface.h"

namespace quillora {

// Placement of a tuft around the main tuft: an angle from the brush's e2 and a share of the
// main tuft's radius at its root.
struct TBaseShift {
    float Angle = 0;
    float RadiusFactor = 0;
    void Assign(float angle, float radiusFactor)
    {
        Angle = angle;
        RadiusFactor = radiusFactor;
    }
    // Offset of the tuft's root from the brush base, from the main tuft's root cross-section.
    TVector3f GetBaseShiftVector(const T3DFrame& parentFrame, float minorRadius, float leftRadius, float rightRadius,
                                 float rootTurn) const;
};

// What the tufts read of their brush head; the head writes it before it moves the tufts.
struct TTuftHostState {
    TVector3f BaseOrigin{0, 0, 0};
    float DimRadiusScale = 1;
    float Pressure = 0;
    TMotionVector3f MotionVector;
    float GroundLevel = 0;          // the scaled collision ground level
    float Soakedness = 0;           // of the paint load
    TEffectorType EffectorType = TEffectorType::etDeformableTuft;
    bool SettingsInitialised = true;   // surfaces are rebuilt after each solve only once set
};

class TTuftList;

class TTuft : public TTuftBase {
public:
    // Creates the skeleton, the surface (on mainMesh and linkMesh, with the pen sensor's ellipse
    // nodes, which may be null) and the energy evaluator.
    TTuft(TTuftList& owner, int tuftIndex, int maxSegCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
          TLateralMode lateralMode, TEllipseNodes* ellipseNodes = nullptr);

    TVector3f GetRootPosition() const override;
    float GetRadius() const override { return FRadius; }
    float GetTuftLength() const override;
    bool GetStraightened() const override { return FStraightened; }
    float GetDimRadiusScale() const override;
    void NotifyTexCoordChange() override { Surface.NotifyTexCoordChange(); }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    float Radius() const { return FRadius; }
    // The spine's nodes take the new radius.
    void SetRadius(float value);
    bool Straightened() const { return FStraightened; }
    int TuftIndex() const { return FTuftIndex; }
    bool IsMainTuft() const { return FTuftIndex == 0; }
    const TBaseShift& BaseShift() const { return FBaseShift; }
    void SetBaseShift(float angle, float radiusFactor) { FBaseShift.Assign(angle, radiusFactor); }
    bool RootTurnLocked() const { return FRootTurnLocked; }
    void SetRootTurnLocked(bool v);

    // Straightens the skeleton with the small initial bend; rebuilds the mesh when asked.
    void Straighten(bool doUpdateMesh);
    void UpdateSurfaceMesh();
    // The objective of the tuft's solver problem: energy of shape x, constraints into g.
    float EvaluateEnergy(std::span<float> g, std::span<const float> x, bool isFirstFrame,
                         const TBrushPhysicsInput& input);
    // Applies the solved vector: chain, plastic rest shape, surface, touch proportions.
    void PostPhysicsUpdate(bool constraintActive);

    // Spread of the tip relative to the tuft radius, at most 1.
    float TipSpread() const;
    TVector3f RootPos() const { return Skeleton.Spine.FixNode().Pos; }
    TVector3f TipPos() const { return Skeleton.Spine.Tip().Pos; }
    const TSceneSpaceRect& FloatBoundingRect() const { return Surface.BoundingRect(); }
    // The footprint rectangle in texels of a mapWidth x mapHeight map, rounded half to even.
    TTexelRect GetBoundingRect(int mapWidth, int mapHeight, float paperWidth, float paperHeight) const;

private:
    TTuftList& FOwner;
    bool FEnabled = true;
    float FRadius;
    bool FStraightened = true;
    int FTuftIndex;
    TBaseShift FBaseShift;
    bool FRootTurnLocked = false;

public:
    TTuftSkeleton Skeleton;
    TTuftSurface Surface;
    TEnergyEvaluator EnergyEvaluator;
};

class TTuftList {
public:
    // Creates tuftCount tufts of maxSegCount segments; the first is the main tuft and is the only
    // one enabled. Allocates.
    TTuftList(int tuftCount, int maxSegCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
              TLateralMode lateralMode = TLateralMode::lmFull, TEllipseNodes* ellipseNodes = nullptr);
    TTuftList(const TTuftList&) = delete;
    TTuftList& operator=(const TTuftList&) = delete;

    int Count() const { return int(FItems.size()); }
    TTuft& operator[](int i) { return *FItems[std::size_t(i)]; }
    const TTuft& operator[](int i) const { return *FItems[std::size_t(i)]; }
    TTuft& MainTuft() { return *FItems.front(); }
    const TTuft& MainTuft() const { return *FItems.front(); }

    float TuftLength() const { return FTuftLength; }
    // On change: every spine's bone lengths (the next physics step shapes the tufts by them).
    void SetTuftLength(float value);
    int ActiveCount() const { return FActiveCount; }
    // Enables tufts 0..count-1. A count outside 1..Count() is refused: returns false, nothing changes.
    bool SetActiveCount(int count);
    void UpdateTuftSurfaces();

    TTuftHostState Host;
    TSkeletonSettings SkeletonSettings;

private:
    float FTuftLength = 1;
    int FActiveCount = 1;
    std::vector<std::unique_ptr<TTuft>> FItems;
};

} // namespace quillora
