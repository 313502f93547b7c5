#pragma once
// The skeleton of a tuft: a chain of spine nodes from the tip (node 0) to the ferrule, each with a
// frame, a position, a cross-section and the few angles the optimiser may change. The skeleton
// places the fixed root nodes at the brush pose, packs the free angles into the solver's vector and
// back, rebuilds positions and cross-sections from them, computes the forces on the paper and the
// two constraints of the physics step, and turns a solved shape into a partly plastic rest shape.
//
// Node indices with N nodes (N = MaxSegCount + 2):
//   0          tip node
//   0..N-3     free nodes, one per segment; the bone of node i joins node i+1 to node i
//   R          last free node in use (ActSegCount - 1); the optimiser works on nodes 0..R
//   N-2        fixed node at the tuft's base origin
//   N-1        top node above the fixed node
//
// Scene space: y up, paper at y = 0, lengths in scene units (tuft length 1 by default), angles in
// radians. Values are single floats; formulas are evaluated in double and rounded when stored.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "brush/BrushGeometry.h"
#include "brush/SQPSolver.h"

namespace quillora {

// The five variables of one free node, in the order they are packed.
struct TNodeOptVariables {
    float BendAngle = 0;
    float TurnAngle = 0;
    float LatLineAngle = 0;   // angle of the cross-section line around the bone
    float LtLatDelta = 0;     // extra widening of the left side; enters squared
    float RtLatDelta = 0;     // extra widening of the right side; enters squared

    void SetAll(float value) { BendAngle = TurnAngle = LatLineAngle = LtLatDelta = RtLatDelta = value; }
    // Wraps the three angles into -pi..pi.
    void NormalizeAngles();
    bool operator==(const TNodeOptVariables&) const = default;
};

// Wraps a into -pi..pi: a - trunc(a / 2pi) 2pi, then one more turn where still outside.
float NormalizeAngle(float a);

struct TManagedNodeOptVariables {
    TNodeOptVariables Current;   // the shape being solved
    TNodeOptVariables Plastic;   // the rest shape the energy measures against
    TNodeOptVariables Last;      // the shape of the previous frame

    void Assign(const TNodeOptVariables& v) { Current = Plastic = Last = v; }
    void Clear() { Current = Plastic = TNodeOptVariables{}; }
    void CopyCurrentToLast() { Last = Current; }
    void Revert() { Current = Last; }
    // Plastic := Current clamped to the limits; bend and lateral-line limits scale with radiusFactor.
    void UpdatePlasticValues(const TNodeOptVariables& plasticity, float radiusFactor);
    bool operator==(const TManagedNodeOptVariables&) const = default;
};

struct TSpineNodeSpringCoefficient {
    float BendCoef = 0, TurnCoef = 0, TurnAbsCoef = 0, TurnRootCoef = 0, DelTurnCoef = 0;
    bool operator==(const TSpineNodeSpringCoefficient&) const = default;
};

struct TLateralNode {
    float SideSlope = 0;            // change of DistFrSpine per unit bone length
    TVector3f LatPos{0, 0, 0};      // the side point
    TVector3f LastLatPos{0, 0, 0};
    float DistFrSpine = 0;          // distance of the side point from the node centre
    TVector3f RestPos{0, 0, 0};     // side point without the LtLatDelta/RtLatDelta widening
    TVector3f PlasPos{0, 0, 0};     // side point with the plastic widening
    TVector3f LastDir{0, 0, 0};
    void SaveLastPos() { LastLatPos = LatPos; }
    bool operator==(const TLateralNode&) const = default;
};

struct TLateralNodes {
    TLateralNode Left, Right;
    TVector3f LateralVector{0, 0, 1};   // unit direction from the centre to the left point

    // sin(angle) e0 + cos(angle) e2 of frame.
    static TVector3f GetLateralVector(float lateralLineAngle, const T3DFrame& frame);
    float TotalDeltaPosDiff() const { return Left.DistFrSpine + Right.DistFrSpine; }
    bool operator==(const TLateralNodes&) const = default;
};

enum class TTouchNode : std::uint8_t { tnSpine, tnLeft, tnRight, tnAny };

// Proportions of a node's cross-section touching the paper (written from the tuft surface).
struct TTouchProp {
    std::array<float, 4> Nodes{0, 0, 0, 0};   // indexed by TTouchNode
    float& operator[](TTouchNode k) { return Nodes[std::size_t(k)]; }
    float operator[](TTouchNode k) const { return Nodes[std::size_t(k)]; }
    float Any() const { return Nodes[3]; }
    bool operator==(const TTouchProp&) const = default;
};

struct TSpineNode {
    float BoneLength = 0;          // towards the root-side neighbour
    float BoneLengthInv = 1;       // 1 / bone length, 1 for a zero bone
    float BoneRatio = 1;           // bone length / tuft length
    TVector3f LastPos{0, 0, 0};
    float EffRadius = 0;           // collision radius = EffRadFactor x InitRadius
    float RadiusFactor = 1;        // node radius relative to the tuft radius
    float EffRadFactor = 0.2f;
    float WeakenFactor = 1;        // bending weakening from spread, 1 at rest
    float InitRadius = 0;          // rest radius = tuft radius x RadiusFactor
    float NormalForce = 0;         // force pressing this node onto the paper
    float VerticalForce = 0;
    float SqueezeWeight = 0;
    float Plasticity_ = 0;
    float Spread = 0;              // spread from touching
    float Squeeze = 0;             // spread from bending
    float LastSqueezeSpread = 0;
    TVector3f Pos{0, 0, 0};
    T3DFrame Frame;                // e1 along the bone towards the tip
    TVector3f Orientation{0, 0, 0};
    float OriAngle = 0;
    TManagedNodeOptVariables OptData;
    TLateralNodes LateralNodes;
    TSpineNodeSpringCoefficient SpringCoeff;
    float BendCoefF = 1, TurnCoefF = 1, DelTurnCoefF = 1, LatLineCoefF = 1;
    TNodeOptVariables Plasticity{0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    TTouchProp TouchProps;
    float MinorRadius = 0;         // thickness of the elliptical cross-section
    float LatManShift = 0;         // manual widening of both sides

    void SetBoneLength(float boneLength, float totalLength);
    // The node's share of the tuft radius (the brush panel's tuft-structure graph); radii follow.
    void SetRadiusFactor(float factor, float tuftRadius)
    {
        RadiusFactor = factor;
        UpdateOnRadiusChange(tuftRadius);
    }
    // Radii from the tuft radius and RadiusFactor; a negative radius is a caller's bug.
    void UpdateOnRadiusChange(float tuftRadius);
    void UpdateWeakenFactor(float bendWeakening);
    // max(EffRadius - y, -left y, -right y): how deep the collision sphere or a side point lies
    // below the paper.
    float GetEffectiveDistFromGround() const;
    // Horizontal direction of e1 and its angle (for the tip angle); see TSpine::PostPhysicsUpdate.
    float UpdateOrientation();
    bool IsTouching() const { return TouchProps.Any() > 0; }
    bool NodeTouching(TTouchNode k) const { return TouchProps[k] > 0; }
};

// The one lateral mode the brush builds (lmFull) and the plain chain without cross-section
// variables (lmNone). The whole-tuft spread mode of older brushes is not built.
enum class TLateralMode : std::uint8_t { lmNone, lmFull };

// Variables per free node in a lateral mode.
int VariablesPerNode(TLateralMode mode);
inline int VariableCount(TLateralMode mode, int segCount) { return VariablesPerNode(mode) * segCount; }

// The program-wide skeleton switches (settings window and canvas view).
struct TSkeletonSettings {
    bool NormalizeAngles = true;      // wrap the angles at stroke end
    bool JumpCheck = true;            // revert a frame whose sides jumped apart
    float JumpThreshold = 5.0f;       // side spread / tuft radius counted as a jump
    bool AvoidSpreadFluctuate = true; // the tube keeps the rest radius as depth (tuft surface)
    bool TailLock = true;             // stored only
    float ViewRotateAngle = 0;        // canvas rotation, radians
    bool operator==(const TSkeletonSettings&) const = default;
};

// The paper's pore model as the brush reads it (the paper keeps its own record; whoever
// implements IBrushPaper copies the fields): how far the tip may lead the motion.
struct TBrushPoreParameters {
    float EffIncidAngleUpLimit = 1.884956f;    // 108 degrees
    float EffIncidAngleLowLimit = 0.5235988f;  // 30 degrees
    float KineticMargin = 0.2f;
    float Curvature = 0.5f;
    float StaticLead = 0;
    float NegPresure = 1e-5f;
    float Inclination = 0;
    float LiftLead = 3.0f;
    bool operator==(const TBrushPoreParameters&) const = default;
};

enum class TTipConsStatus : std::uint8_t { tcInactive = 1, tcOffAngle = 2, tcOffHeight = 4, tcOffPressure = 8 };
struct TTipConsStatusSet {
    std::uint8_t Bits = 0;
    bool Has(TTipConsStatus s) const { return (Bits & std::uint8_t(s)) != 0; }
    void Include(TTipConsStatus s) { Bits = std::uint8_t(Bits | std::uint8_t(s)); }
    bool operator==(const TTipConsStatusSet&) const = default;
};

struct TTipConsRecord {
    TVector3f Pos{0, 0, 0};   // the constraint point
    TVector3f e0{0, 0, 0};    // horizontal, across the tip direction
    TVector3f e2{0, 0, 0};    // horizontal, along the tip direction
    TTipConsStatusSet Status;
};

// Six nodes' variables: what the stroke recorder stores and playback restores.
struct TSpineConfig {
    static constexpr int NodeCount = 6;
    std::array<TNodeOptVariables, NodeCount> Data{};
    bool operator==(const TSpineConfig&) const = default;
};
static_assert(sizeof(TSpineConfig) == 120, "the recorder stores the configuration as 120 bytes");

// What the skeleton needs of its tuft.
class TTuftBase {
public:
    virtual ~TTuftBase() = default;
    virtual TVector3f GetRootPosition() const = 0;
    virtual float GetRadius() const = 0;
    virtual float GetTuftLength() const = 0;
    virtual bool GetStraightened() const = 0;
    virtual float GetDimRadiusScale() const = 0;
    virtual void NotifyTexCoordChange() = 0;
    float TipAngle = 0;   // horizontal angle of the tip orientation, written after each physics step
};

// The chain of nodes and the parameters that shape it. Copyable: its nodes are the changing
// state of a tuft that undo and replay save and restore whole.
class TSpine {
public:
    TSpine() = default;

    int NodeCount() const { return int(Nodes.size()); }
    // Sizes the nodes (allocates), initialises every node for tuftRadius.
    void SetNodeCount(int count, float tuftRadius);
    int ActRootIndex() const { return FActRootIndex; }
    void SetActRootIndex(int index) { FActRootIndex = index; }
    int FixNodeIndex() const { return NodeCount() - 2; }
    int LastFreeIndex() const { return NodeCount() - 3; }

    float BoneLengthRatio() const { return FBoneLengthRatio; }
    void SetBoneLengthRatio(float ratio, float tuftLength);
    float BendSpreadFactor() const { return FBendSpreadFactor; }
    void SetBendSpreadFactor(float v, float tuftRadius);
    float SqueezeFactor() const { return FSqueezeFactor; }
    void SetSqueezeFactor(float v) { FSqueezeFactor = v; }
    float RootStiffnessBoost() const { return FRootStiffnessBoost; }
    void SetRootStiffnessBoost(float v) { FRootStiffnessBoost = v; UpdateSpringCoeff(); }
    float WeakerTowardsTip() const { return FWeakerTowardsTip; }
    void SetWeakerTowardsTip(float v) { FWeakerTowardsTip = v; UpdateSpringCoeff(); }
    bool DeformationLocked() const { return FDeformationLocked; }
    void SetDeformationLocked(bool v) { FDeformationLocked = v; }
    // -1 when no free node touches, else the touching free node nearest the root.
    int FirstTouching() const { return FFirstTouching; }
    bool IsTouching() const { return FFirstTouching != -1; }

    // Turn angle of the last free node (the root turn).
    float RootTurn() const { return Nodes[std::size_t(LastFreeIndex())].OptData.Current.TurnAngle; }
    // Sets Current and Plastic turn of nodes N-3, N-2 and N-1.
    void SetRootTurn(float value);

    void UpdateBoneLengths(float tuftLength);
    void UpdateSpringCoeff();
    void UpdateFixedNodesFramePos(const T3DFrame& frame, const TVector3f& pos);
    void UpdateNodes();
    void UpdateLateralNodesFull(float tuftRadius);
    void UpdateNormalForces(int maxSegCount);
    void UpdateWeakenFactors();
    void UpdatePlastic();
    float SqueezeSpread(int i, float tuftRadius);
    // Index of the first node whose side spread / tuftRadius exceeds threshold, else -1.
    int DetectJump(float threshold, float tuftRadius) const;
    void Revert();
    void NormalizeAngles();
    void Straighten(bool useInitialSmallDelta);
    void AdjustRootTurnWhenStraight(const T3DFrame& baseFrame, float viewRotateAngle);
    void SetConfiguration(const TSpineConfig& config);
    // Row k: node k's current variables, for the first six nodes (zeros past the last node).
    TSpineConfig Configuration() const;
    void NotifyNodesPreCalChanges(float tuftRadius);

    const TSpineNode& Tip() const { return Nodes.front(); }
    const TSpineNode& FixNode() const { return Nodes[std::size_t(FixNodeIndex())]; }
    const TSpineNode& FixNode2() const { return Nodes.back(); }
    float TipSpread() const { return Tip().LateralNodes.TotalDeltaPosDiff(); }

    std::vector<TSpineNode> Nodes;
    float WidthScale = 1;           // tuft radius / 0.025
    float MaxBendSpreadRatio = 1;   // squeeze spread is at most this x the node radius
    float BendWeakening = 8.6f;

private:
    int FActRootIndex = 0;
    float FRootStiffnessBoost = 0;   // stored; the spring coefficients do not use it
    float FWeakerTowardsTip = 0;     // stored; the spring coefficients do not use it
    float FBoneLengthRatio = 6.5f;
    int FFirstTouching = -1;
    float FBendSpreadFactor = 1;
    float FSqueezeFactor = 0;
    bool FDeformationLocked = false;
};

// Owns a tuft's spine and moves it between the pose, the solver vector and the rest shape.
class TTuftSkeleton {
public:
    // Allocates the nodes and the solver vector once; straightens the spine.
    TTuftSkeleton(TTuftBase& owner, int maxSegCount, TLateralMode lateralMode, int tuftIndex,
                  const TSkeletonSettings& settings);
    TTuftSkeleton(const TTuftSkeleton&) = delete;
    TTuftSkeleton& operator=(const TTuftSkeleton&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    int TuftIndex() const { return FTuftIndex; }
    TLateralMode LateralMode() const { return FLateralMode; }
    int MaxSegCount() const { return FMaxSegCount; }
    // Resizes the spine (allocates) and recomputes the bone lengths.
    void SetMaxSegCount(int value);
    int ActSegCount() const { return FActSegCount; }
    // Clamped to 1..MaxSegCount; fires OnSetActNodeCount.
    void SetActSegCount(int value);
    const T3DFrame& BaseFrame() const { return FBaseFrame; }
    // Places the root from the pose: origin, root turn of a straight tuft, fixed nodes.
    void SetBaseFrame(const T3DFrame& frame);
    const TVector3f& BaseOrigin() const { return FBaseOrigin; }
    float Flatness() const { return FFlatness; }
    void SetFlatness(float f);
    bool IsRigid() const { return FIsRigid; }
    void SetIsRigid(bool v) { FIsRigid = v; }
    float PitchAngle() const { return FPitchAngle; }
    void SetPitchAngle(float v) { FPitchAngle = v; }
    float Plasticity() const { return FPlasticity; }
    void SetPlasticity(float value);
    void UpdatePlastic() { Spine.UpdatePlastic(); }
    // Recomputes bone lengths and springs; the tuft's texture coordinates follow the bones.
    void SetBoneLengthRatio(float ratio)
    {
        Spine.SetBoneLengthRatio(ratio, TuftLength());
        FOwner.NotifyTexCoordChange();
    }
    float TuftLength() const { return FOwner.GetTuftLength(); }
    float TuftRadius() const { return FOwner.GetRadius(); }
    bool DeformationLocked() const { return Spine.DeformationLocked(); }
    const TSkeletonSettings& Settings() const { return FSettings; }
    int VariableCount() const { return quillora::VariableCount(FLateralMode, FActSegCount); }

    // Packs nodes 0..R into SQPDataArray.
    void UpdateSQPDataArray();
    // Unpacks x into nodes 0..R, then rebuilds the chain (normal forces when isFirstFrame).
    void Update(std::span<const float> x, bool isFirstFrame);
    // Rebuilds frames, positions and cross-sections; normal forces only when asked.
    void Update(bool evaluateNormalForce);
    // After a solve: jump check and revert, plastic rest shape, weakening, tip angle, last positions.
    void PostPhysicsUpdate();
    void Straighten(bool useInitialSmallDelta);

    // Deepest penetration of nodes 0..R below the paper; satisfied when <= 0.
    float GetMaxDistFromPaper() const;
    // How far the tip runs ahead of its allowed lead; satisfied when <= 0. Writes TipCons.
    float GetTipConstraintLead(const TBrushPoreParameters& pore);
    void GetRadii(int i, float& minor, float& leftMajor, float& rightMajor) const;
    // Sum of |bend| over all nodes.
    float GetCurvature() const;
    TSpineConfig GetConfiguration() const;

    TSpine Spine;
    TSQPDataVector SQPDataArray;   // packed variables, sized for MaxSegCount
    TTipConsRecord TipCons;
    std::function<void(int tuftIndex, int segCount)> OnSetActNodeCount;
    // Diagnostic lines (jump detected, optimisation data); only valid during the call.
    std::function<void(std::string_view)> OnLog;

private:
    void PlaceFixedNodes();
    void LogOptData();

    TTuftBase& FOwner;
    const TSkeletonSettings& FSettings;
    int FTuftIndex;
    bool FEnabled = true;
    T3DFrame FBaseFrame;
    TVector3f FBaseOrigin{0, 0, 0};
    int FMaxSegCount = 0;
    int FActSegCount = 0;
    TVector3f FOriginShift{0, 0, 0};
    TLateralMode FLateralMode;
    float FFlatness = 0;
    bool FIsRigid = false;
    float FPitchAngle = 0;
    float FPlasticity = 0;
};

} // namespace quillora
