#include "brush/TuftSkeleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quillora {

namespace {

// p + s v, each component evaluated in double and rounded once.
TVector3f AddScaled(const TVector3f& p, double s, const TVector3f& v)
{
    return {float(double(p.x) + s * double(v.x)), float(double(p.y) + s * double(v.y)),
            float(double(p.z) + s * double(v.z))};
}

double Sq(double v) { return v * v; }

double Length(const TVector3f& v) { return std::sqrt(Sq(v.x) + Sq(v.y) + Sq(v.z)); }

float ClampAbs(float v, float limit)
{
    // A negative limit (a negative radius factor) pins the value at zero rather than inverting.
    const float l = std::max(limit, 0.0f);
    return std::clamp(v, -l, l);
}

} // namespace

// ---------------------------------------------------------------- variables

float NormalizeAngle(float a)
{
    double v = a;
    v -= std::trunc(v / (2 * std::numbers::pi)) * (2 * std::numbers::pi);
    if (v > std::numbers::pi) v -= 2 * std::numbers::pi;
    if (v < -std::numbers::pi) v += 2 * std::numbers::pi;
    return float(v);
}

void TNodeOptVariables::NormalizeAngles()
{
    BendAngle = NormalizeAngle(BendAngle);
    TurnAngle = NormalizeAngle(TurnAngle);
    LatLineAngle = NormalizeAngle(LatLineAngle);
}

void TManagedNodeOptVariables::UpdatePlasticValues(const TNodeOptVariables& plasticity, float radiusFactor)
{
    Plastic.BendAngle = ClampAbs(Current.BendAngle, float(double(plasticity.BendAngle) * radiusFactor));
    Plastic.TurnAngle = Current.TurnAngle;
    Plastic.LatLineAngle = ClampAbs(Current.LatLineAngle, float(double(plasticity.LatLineAngle) * radiusFactor));
    Plastic.LtLatDelta = ClampAbs(Current.LtLatDelta, plasticity.LtLatDelta);
    Plastic.RtLatDelta = ClampAbs(Current.RtLatDelta, plasticity.RtLatDelta);
}

TVector3f TLateralNodes::GetLateralVector(float lateralLineAngle, const T3DFrame& frame)
{
    const double s = std::sin(double(lateralLineAngle)), c = std::cos(double(lateralLineAngle));
    return {float(s * frame.e0.x + c * frame.e2.x), float(s * frame.e0.y + c * frame.e2.y),
            float(s * frame.e0.z + c * frame.e2.z)};
}

int VariablesPerNode(TLateralMode mode) { return mode == TLateralMode::lmFull ? 5 : 3; }

// ---------------------------------------------------------------- node

void TSpineNode::SetBoneLength(float boneLength, float totalLength)
{
    BoneLength = boneLength;
    BoneRatio = totalLength <= 0 ? 1.0f : float(double(boneLength) / totalLength);
    BoneLengthInv = boneLength <= 0 ? 1.0f : float(1.0 / boneLength);
}

void TSpineNode::UpdateOnRadiusChange(float tuftRadius)
{
    InitRadius = float(double(tuftRadius) * RadiusFactor);
    assert(InitRadius >= 0 && "TSpineNode::UpdateOnRadiusChange: negative radius");
    EffRadius = float(double(EffRadFactor) * InitRadius);
    MinorRadius = InitRadius;
    LateralNodes.Left.DistFrSpine = InitRadius;
    LateralNodes.Right.DistFrSpine = InitRadius;
}

void TSpineNode::UpdateWeakenFactor(float bendWeakening)
{
    assert(InitRadius >= 0 && SqueezeWeight >= 0 && "TSpineNode::UpdateWeakenFactor: negative radius or weight");
    const double a = (double(LateralNodes.Left.DistFrSpine) + LateralNodes.Right.DistFrSpine) / 2 - InitRadius;
    WeakenFactor = float(std::pow(1.0 / (std::max(a, 0.0) + 1), double(bendWeakening)));
}

float TSpineNode::GetEffectiveDistFromGround() const
{
    const float sphere = float(double(EffRadius) - Pos.y);
    return std::max({sphere, -LateralNodes.Left.LatPos.y, -LateralNodes.Right.LatPos.y});
}

float TSpineNode::UpdateOrientation()
{
    Orientation = {Frame.e1.x, 0, Frame.e1.z};
    if (Length(Orientation) < 1e-40) Orientation.x = 1e-40f;
    const double len = Length(Orientation);
    Orientation = {float(Orientation.x / len), 0, float(Orientation.z / len)};
    const float angle = FastArcTan2(Orientation.z, -Orientation.x);
    if (std::isfinite(angle)) OriAngle = angle;
    return OriAngle;
}

// ---------------------------------------------------------------- spine

void TSpine::SetNodeCount(int count, float tuftRadius)
{
    assert(count >= 3 && "TSpine::SetNodeCount: a spine needs a free, a fixed and a top node");
    Nodes.assign(std::size_t(count), TSpineNode{});
    for (TSpineNode& n : Nodes) n.UpdateOnRadiusChange(tuftRadius);
    Nodes.back().RadiusFactor = 0.001f;
    Nodes.back().UpdateOnRadiusChange(tuftRadius);
    FActRootIndex = std::min(FActRootIndex, LastFreeIndex());
}

void TSpine::SetBoneLengthRatio(float ratio, float tuftLength)
{
    FBoneLengthRatio = ratio;
    UpdateBoneLengths(tuftLength);
}

void TSpine::SetBendSpreadFactor(float v, float tuftRadius)
{
    FBendSpreadFactor = v;
    NotifyNodesPreCalChanges(tuftRadius);
}

void TSpine::SetRootTurn(float value)
{
    for (int i = LastFreeIndex(); i < NodeCount(); ++i) {
        TManagedNodeOptVariables& d = Nodes[std::size_t(i)].OptData;
        d.Current.TurnAngle = value;
        d.Plastic.TurnAngle = value;
    }
}

void TSpine::UpdateBoneLengths(float tuftLength)
{
    const int n = NodeCount();
    const int freeCount = n - 2;
    // Weights of the free bones from the root side: each ratio times its neighbour's.
    std::vector<double> w(static_cast<std::size_t>(freeCount));
    double sum = 0;
    for (int k = 0; k < freeCount; ++k) {
        w[std::size_t(k)] = k == 0 ? 1.0 : double(float(w[std::size_t(k - 1)] * FBoneLengthRatio));
        sum += w[std::size_t(k)];
    }
    for (int i = 0; i < freeCount; ++i) {
        const float length = sum > 0 ? float(double(tuftLength) * w[std::size_t(freeCount - 1 - i)] / sum) : 0.0f;
        Nodes[std::size_t(i)].SetBoneLength(length, tuftLength);
    }
    Nodes[std::size_t(n - 2)].SetBoneLength(float(0.1 * tuftLength), tuftLength);
    Nodes[std::size_t(n - 1)].SetBoneLength(0, tuftLength);
    UpdateSpringCoeff();

    // Squeeze weights: nodes near the tip take more of the squeeze.
    double running = 0, weightSum = 0;
    for (int i = 0; i < freeCount; ++i) {
        running += Nodes[std::size_t(i)].BoneLength;
        const double d = double(tuftLength) / 5 + running;
        Nodes[std::size_t(i)].SqueezeWeight = float(d > 0 ? 1.0 / d : 1.0);
        weightSum += Nodes[std::size_t(i)].SqueezeWeight;
    }
    for (int i = 0; i < freeCount; ++i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        node.SqueezeWeight = float(weightSum > 0 ? node.SqueezeWeight / weightSum : 0.0);
        assert(node.SqueezeWeight >= 0 && "TSpine::UpdateBoneLengths: negative squeeze weight");
    }
}

void TSpine::UpdateSpringCoeff()
{
    for (int i = 0; i <= LastFreeIndex(); ++i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        // The two nodes next to the ferrule hold the bristles' glued roots: much stiffer.
        node.BendCoefF = i == 4 ? 16.0f : i == 5 ? 32.0f : 1.0f;
        node.TurnCoefF = i == 4 ? 6.0f : i == 5 ? 8.0f : 1.0f;
        const double r = node.BoneRatio;
        TSpineNodeSpringCoefficient& c = node.SpringCoeff;
        c.TurnCoef = float(r * node.TurnCoefF);
        c.TurnAbsCoef = float(100.0 * c.TurnCoef);
        c.TurnRootCoef = c.TurnAbsCoef;
        c.BendCoef = float(r * node.BendCoefF);
        c.DelTurnCoef = float(r);
    }
}

void TSpine::UpdateFixedNodesFramePos(const T3DFrame& frame, const TVector3f& pos)
{
    const int n = NodeCount();
    const int fix = n - 2;
    for (int i = n - 1; i > FActRootIndex; --i) Nodes[std::size_t(i)].Frame = frame;
    TSpineNode& fixNode = Nodes[std::size_t(fix)];
    TSpineNode& top = Nodes[std::size_t(n - 1)];
    fixNode.Pos = pos;
    top.Pos = AddScaled(pos, -double(fixNode.BoneLength), frame.e1);
    const TNodeOptVariables& rootVars = Nodes[std::size_t(n - 3)].OptData.Current;
    const float latLine = float(double(rootVars.LatLineAngle) - rootVars.TurnAngle);
    fixNode.OptData.Current.LatLineAngle = latLine;
    top.OptData.Current.LatLineAngle = latLine;
    for (int i = n - 1; i > FActRootIndex; --i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        TLateralNodes& lat = node.LateralNodes;
        lat.LateralVector = TLateralNodes::GetLateralVector(node.OptData.Current.LatLineAngle, node.Frame);
        lat.Left.LatPos = AddScaled(node.Pos, node.InitRadius, lat.LateralVector);
        lat.Right.LatPos = AddScaled(node.Pos, -double(node.InitRadius), lat.LateralVector);
    }
}

void TSpine::UpdateNodes()
{
    for (int i = LastFreeIndex(); i >= 0; --i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        const TSpineNode& parent = Nodes[std::size_t(i + 1)];
        node.Frame = parent.Frame.DeriveNextFrame(node.OptData.Current.TurnAngle, node.OptData.Current.BendAngle);
        node.Pos = AddScaled(parent.Pos, node.BoneLength, node.Frame.e1);
    }
}

float TSpine::SqueezeSpread(int i, float tuftRadius)
{
    TSpineNode& node = Nodes[std::size_t(i)];
    const double bend = node.OptData.Current.BendAngle;
    node.Squeeze = float(double(node.InitRadius) * bend * bend * FBendSpreadFactor);
    node.Spread = float(double(tuftRadius) * node.TouchProps.Any() * FSqueezeFactor);
    node.LastSqueezeSpread = float(std::min(double(node.Squeeze) + node.Spread,
                                             double(node.InitRadius) * MaxBendSpreadRatio));
    return node.LastSqueezeSpread;
}

void TSpine::UpdateLateralNodesFull(float tuftRadius)
{
    const int last = LastFreeIndex();
    for (int i = last; i >= 0; --i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        const TNodeOptVariables& v = node.OptData.Current;
        const TNodeOptVariables& p = node.OptData.Plastic;
        TLateralNodes& lat = node.LateralNodes;
        lat.LateralVector = TLateralNodes::GetLateralVector(v.LatLineAngle, node.Frame);

        const double gl = double(node.InitRadius) + SqueezeSpread(i, tuftRadius) + node.LatManShift;
        lat.Left.DistFrSpine = float(gl + Sq(v.LtLatDelta));
        lat.Left.LatPos = AddScaled(node.Pos, lat.Left.DistFrSpine, lat.LateralVector);
        lat.Left.RestPos = AddScaled(node.Pos, gl, lat.LateralVector);
        lat.Left.PlasPos = AddScaled(node.Pos, gl + Sq(p.LtLatDelta), lat.LateralVector);

        const double gr = double(node.InitRadius) + SqueezeSpread(i, tuftRadius) + node.LatManShift;
        lat.Right.DistFrSpine = float(gr + Sq(v.RtLatDelta));
        lat.Right.LatPos = AddScaled(node.Pos, -double(lat.Right.DistFrSpine), lat.LateralVector);
        lat.Right.RestPos = AddScaled(node.Pos, -gr, lat.LateralVector);
        lat.Right.PlasPos = AddScaled(node.Pos, -(gr + Sq(p.RtLatDelta)), lat.LateralVector);

        const double mean = (double(lat.Left.DistFrSpine) + lat.Right.DistFrSpine) / 2;
        node.MinorRadius = mean == 0 ? node.InitRadius : float(Sq(node.InitRadius) / mean);

        const double inv = node.BoneLengthInv;
        if (i == last) {
            const double fixRadius = Nodes[std::size_t(i + 1)].InitRadius;
            lat.Left.SideSlope = float((double(lat.Left.DistFrSpine) - fixRadius) * inv);
            lat.Right.SideSlope = float((double(lat.Right.DistFrSpine) - fixRadius) * inv);
        } else {
            const TLateralNodes& up = Nodes[std::size_t(i + 1)].LateralNodes;
            lat.Left.SideSlope = float((double(lat.Left.DistFrSpine) - up.Left.DistFrSpine) * inv);
            lat.Right.SideSlope = float((double(lat.Right.DistFrSpine) - up.Right.DistFrSpine) * inv);
        }
    }
}

void TSpine::UpdateNormalForces(int maxSegCount)
{
    const int last = LastFreeIndex();
    FFirstTouching = -1;
    for (int i = 0; i <= last; ++i) {
        Nodes[std::size_t(i)].NormalForce = 0;
        if (Nodes[std::size_t(i)].TouchProps.Any() > 0) FFirstTouching = i;
    }
    if (FFirstTouching == -1) return;
    for (int i = 0; i <= last; ++i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        const TNodeOptVariables& v = node.OptData.Current;
        node.VerticalForce = float(std::fabs(double(node.Frame.e0.y) *
                                              std::fabs(double(v.BendAngle) - node.OptData.Plastic.BendAngle) *
                                              node.SpringCoeff.BendCoef));
    }
    // The first touching node carries the bending moment of everything above it; the nodes
    // below it press with their own.
    double sum = 0;
    for (int i = FFirstTouching; i <= last; ++i) sum += Nodes[std::size_t(i)].VerticalForce;
    TSpineNode& first = Nodes[std::size_t(FFirstTouching)];
    first.NormalForce = float(sum);
    for (int i = 0; i < FFirstTouching; ++i) Nodes[std::size_t(i)].NormalForce = Nodes[std::size_t(i)].VerticalForce;
    if (FFirstTouching + 1 < maxSegCount) {
        const double moved = double(first.NormalForce) * first.TouchProps.Any();
        first.NormalForce = float(double(first.NormalForce) - moved);
        TSpineNode& next = Nodes[std::size_t(FFirstTouching + 1)];
        next.NormalForce = float(double(next.NormalForce) + moved);
    }
}

void TSpine::UpdateWeakenFactors()
{
    for (int i = LastFreeIndex(); i >= 0; --i) Nodes[std::size_t(i)].UpdateWeakenFactor(BendWeakening);
}

void TSpine::UpdatePlastic()
{
    for (int i = 0; i <= FActRootIndex; ++i) {
        TSpineNode& node = Nodes[std::size_t(i)];
        node.OptData.UpdatePlasticValues(node.Plasticity, node.RadiusFactor);
    }
}

int TSpine::DetectJump(float threshold, float tuftRadius) const
{
    if (!(tuftRadius > 0)) return -1;
    for (int i = 0; i <= FActRootIndex; ++i) {
        const double ratio = double(Nodes[std::size_t(i)].LateralNodes.TotalDeltaPosDiff()) / tuftRadius;
        if (ratio > threshold) return i;
    }
    return -1;
}

void TSpine::Revert()
{
    for (TSpineNode& node : Nodes) node.OptData.Revert();
}

void TSpine::NormalizeAngles()
{
    for (int i = 0; i <= FActRootIndex; ++i) {
        TManagedNodeOptVariables& d = Nodes[std::size_t(i)].OptData;
        d.Current.NormalizeAngles();
        d.Plastic.NormalizeAngles();
        d.Last.NormalizeAngles();
    }
}

void TSpine::Straighten(bool useInitialSmallDelta)
{
    for (TSpineNode& node : Nodes) node.OptData.Clear();
    if (useInitialSmallDelta) {
        // A perfectly straight chain is a saddle of the energy: the solver's first differences
        // cannot tell which way to bend. A small bend picks the direction.
        Nodes[std::size_t(FActRootIndex)].OptData.Current.BendAngle = 0.01f;
        Nodes[0].OptData.Current.BendAngle = 0.01f;
    }
}

void TSpine::AdjustRootTurnWhenStraight(const T3DFrame& baseFrame, float viewRotateAngle)
{
    const TVector3f v{baseFrame.e1.x, 0, baseFrame.e1.z};
    if (Length(v) < 1e-7) return;
    const float a = FastArcTan2(v.z, -v.x);
    if (std::isnan(a)) return;
    SetRootTurn(float(double(viewRotateAngle) - a));
}

void TSpine::SetConfiguration(const TSpineConfig& config)
{
    const int count = std::min(TSpineConfig::NodeCount, NodeCount());
    for (int k = 0; k < count; ++k) Nodes[std::size_t(k)].OptData.Assign(config.Data[std::size_t(k)]);
}

TSpineConfig TSpine::Configuration() const
{
    TSpineConfig config;
    const int count = std::min(TSpineConfig::NodeCount, NodeCount());
    for (int k = 0; k < count; ++k) config.Data[std::size_t(k)] = Nodes[std::size_t(k)].OptData.Current;
    return config;
}

void TSpine::NotifyNodesPreCalChanges(float tuftRadius)
{
    for (TSpineNode& node : Nodes) node.UpdateOnRadiusChange(tuftRadius);
}

// ---------------------------------------------------------------- skeleton

TTuftSkeleton::TTuftSkeleton(TTuftBase& owner, int maxSegCount, TLateralMode lateralMode, int tuftIndex,
                             const TSkeletonSettings& settings)
    : FOwner(owner), FSettings(settings), FTuftIndex(tuftIndex), FLateralMode(lateralMode)
{
    SetMaxSegCount(maxSegCount);
    SetActSegCount(maxSegCount);
    SetFlatness(0);
    Straighten(true);
}

void TTuftSkeleton::SetMaxSegCount(int value)
{
    assert(value >= 1 && "TTuftSkeleton::SetMaxSegCount: at least one segment");
    FMaxSegCount = value;
    SQPDataArray.assign(std::size_t(quillora::VariableCount(FLateralMode, value)), 0.0f);
    Spine.SetNodeCount(value + 2, FOwner.GetRadius());
    Spine.UpdateBoneLengths(FOwner.GetTuftLength());
    if (FActSegCount > value) SetActSegCount(value);
}

void TTuftSkeleton::SetActSegCount(int value)
{
    value = std::clamp(value, 1, FMaxSegCount);
    FActSegCount = value;
    Spine.SetActRootIndex(value - 1);
    if (OnSetActNodeCount) OnSetActNodeCount(FTuftIndex, value);
}

void TTuftSkeleton::SetBaseFrame(const T3DFrame& frame)
{
    FBaseFrame = frame;
    const TVector3f root = FOwner.GetRootPosition();
    for (int k = 0; k < 3; ++k)
        FBaseOrigin[k] = float(double(FOriginShift.x) * frame.e0[k] + double(FOriginShift.z) * frame.e2[k] + root[k]);
    if (!FIsRigid && FOwner.GetStraightened()) Spine.AdjustRootTurnWhenStraight(FBaseFrame, FSettings.ViewRotateAngle);
    PlaceFixedNodes();
}

void TTuftSkeleton::PlaceFixedNodes() { Spine.UpdateFixedNodesFramePos(FBaseFrame, FBaseOrigin); }

void TTuftSkeleton::SetFlatness(float f)
{
    FFlatness = f;
    const double radius = FOwner.GetRadius();
    double s = 0;
    for (int i = Spine.LastFreeIndex(); i >= 0; --i) {
        TSpineNode& node = Spine.Nodes[std::size_t(i)];
        s += node.BoneRatio;
        node.LatManShift = float(double(f) * s * radius);
    }
}

void TTuftSkeleton::SetPlasticity(float value)
{
    FPlasticity = value;
    const float lateral = float(double(value) * FOwner.GetDimRadiusScale());
    for (TSpineNode& node : Spine.Nodes) {
        node.Plasticity_ = value;
        node.Plasticity.BendAngle = float(0.1 * value);
        node.Plasticity.LatLineAngle = node.Plasticity.BendAngle;
        node.Plasticity.LtLatDelta = lateral;
        node.Plasticity.RtLatDelta = lateral;
    }
    UpdatePlastic();
}

void TTuftSkeleton::UpdateSQPDataArray()
{
    const int per = VariablesPerNode(FLateralMode);
    for (int i = 0; i <= Spine.ActRootIndex(); ++i) {
        const TNodeOptVariables& v = Spine.Nodes[std::size_t(i)].OptData.Current;
        float* out = SQPDataArray.data() + std::size_t(i * per);
        out[0] = v.BendAngle;
        out[1] = v.TurnAngle;
        out[2] = v.LatLineAngle;
        if (per == 5) {
            out[3] = v.LtLatDelta;
            out[4] = v.RtLatDelta;
        }
    }
}

void TTuftSkeleton::Update(std::span<const float> x, bool isFirstFrame)
{
    const int per = VariablesPerNode(FLateralMode);
    const int nodes = std::min(Spine.ActRootIndex() + 1, int(x.size()) / per);
    for (int i = 0; i < nodes; ++i) {
        TNodeOptVariables& v = Spine.Nodes[std::size_t(i)].OptData.Current;
        const float* in = x.data() + std::size_t(i * per);
        v.BendAngle = in[0];
        v.TurnAngle = in[1];
        v.LatLineAngle = in[2];
        if (per == 5) {
            v.LtLatDelta = in[3];
            v.RtLatDelta = in[4];
        }
    }
    Update(isFirstFrame);
}

void TTuftSkeleton::Update(bool evaluateNormalForce)
{
    Spine.UpdateNodes();
    // Without lateral variables the deltas stay zero and the sides sit at the rest radius.
    Spine.UpdateLateralNodesFull(FOwner.GetRadius());
    if (evaluateNormalForce) Spine.UpdateNormalForces(FMaxSegCount);
}

void TTuftSkeleton::PostPhysicsUpdate()
{
    if (Spine.IsTouching() && FSettings.JumpCheck) {
        const int jump = Spine.DetectJump(FSettings.JumpThreshold, FOwner.GetRadius());
        if (jump >= 0) {
            if (OnLog) {
                const double ratio =
                    double(Spine.Nodes[std::size_t(jump)].LateralNodes.TotalDeltaPosDiff()) / FOwner.GetRadius();
                std::array<char, 64> line{};
                const int n = std::snprintf(line.data(), line.size(), "Detected Jump at %d (%f)", jump, ratio);
                OnLog(std::string_view(line.data(), std::size_t(std::clamp(n, 0, int(line.size()) - 1))));
                LogOptData();
            }
            // The sides flew apart: this frame's solution is not a shape, keep the last one.
            Spine.Revert();
            Update(true);
        }
    }
    Spine.UpdatePlastic();
    Spine.UpdateWeakenFactors();
    TSpineNode tip = Spine.Tip();
    FOwner.TipAngle = tip.UpdateOrientation();
    for (int i = 0; i <= Spine.LastFreeIndex(); ++i) {
        TSpineNode& node = Spine.Nodes[std::size_t(i)];
        node.LastPos = node.Pos;
        node.LateralNodes.Left.SaveLastPos();
        node.LateralNodes.Right.SaveLastPos();
    }
    for (TSpineNode& node : Spine.Nodes) node.OptData.CopyCurrentToLast();
}

void TTuftSkeleton::LogOptData()
{
    if (!OnLog) return;
    std::array<char, 128> line{};
    for (int i = 0; i <= Spine.ActRootIndex(); ++i) {
        const TNodeOptVariables& v = Spine.Nodes[std::size_t(i)].OptData.Current;
        const int n = std::snprintf(line.data(), line.size(), "%d: bend %.4f turn %.4f lat %.4f lt %.4f rt %.4f", i,
                                    double(v.BendAngle), double(v.TurnAngle), double(v.LatLineAngle),
                                    double(v.LtLatDelta), double(v.RtLatDelta));
        OnLog(std::string_view(line.data(), std::size_t(std::clamp(n, 0, int(line.size()) - 1))));
    }
}

void TTuftSkeleton::Straighten(bool useInitialSmallDelta)
{
    Spine.Straighten(useInitialSmallDelta);
    UpdateSQPDataArray();
    if (!FIsRigid && FOwner.GetStraightened()) Spine.AdjustRootTurnWhenStraight(FBaseFrame, FSettings.ViewRotateAngle);
    PlaceFixedNodes();
}

float TTuftSkeleton::GetMaxDistFromPaper() const
{
    float result = -1000;
    for (int i = 0; i <= Spine.ActRootIndex(); ++i)
        result = std::max(result, Spine.Nodes[std::size_t(i)].GetEffectiveDistFromGround());
    return result;
}

float TTuftSkeleton::GetTipConstraintLead(const TBrushPoreParameters& pore)
{
    TTipConsStatusSet status;
    const TSpineNode& tip = Spine.Tip();
    TVector3f e2 = tip.Frame.e1;
    double angle = std::acos(-double(e2.y));
    if (std::isnan(angle)) angle = 0;

    e2.y = 0;
    if (Length(e2) < 1e-8) e2.x = -1e-8f;
    const double len = Length(e2);
    e2 = {float(e2.x / len), 0, float(e2.z / len)};
    const TVector3f e0{e2.z, 0, -e2.x};

    double lead = 0;
    if (angle > pore.EffIncidAngleUpLimit) {
        lead = Sq(angle - pore.EffIncidAngleUpLimit);
        status.Include(TTipConsStatus::tcOffAngle);
    }
    if (angle < pore.EffIncidAngleLowLimit) {
        lead = Sq(double(pore.EffIncidAngleLowLimit) - angle);
        status.Include(TTipConsStatus::tcOffAngle);
    }
    lead += pore.StaticLead;
    if (pore.KineticMargin > 0) {
        const TVector3f moved = tip.Pos - tip.LastPos;
        lead += double(pore.KineticMargin) * Length(moved);
    }
    if (pore.StaticLead > 0) lead += pore.StaticLead;
    if (pore.NegPresure > 0) {
        const double over = double(tip.NormalForce) - pore.NegPresure;
        if (over > 0) lead += double(pore.LiftLead) * over * over;
    }
    lead += double(pore.Inclination) * tip.Pos.y;
    lead = double(float(lead));

    const TVector3f pos = AddScaled(tip.LastPos, lead, e2);
    // The frame is orthonormal, so the components are plain dot products; this also holds for a
    // tip pointing exactly along x, where solving for them by division would blow up.
    const double dx = double(tip.Pos.x) - pos.x, dz = double(tip.Pos.z) - pos.z;
    const double across = dx * e0.x + dz * e0.z;
    const double along = dx * e2.x + dz * e2.z;
    double value = along;
    if (pore.Curvature > 0) value += double(pore.Curvature) * 100 * across * across;
    if (value < 0) status = TTipConsStatusSet{std::uint8_t(TTipConsStatus::tcInactive)};
    if (tip.LastPos.y > 0.005f) {
        // The tip was off the paper: nothing to lead, the constraint stays satisfied.
        status.Include(TTipConsStatus::tcOffHeight);
        value = -0.0001;
    }
    TipCons.Pos = pos;
    TipCons.e0 = e0;
    TipCons.e2 = e2;
    TipCons.Status = status;
    return float(value);
}

void TTuftSkeleton::GetRadii(int i, float& minor, float& leftMajor, float& rightMajor) const
{
    const TSpineNode& node = Spine.Nodes[std::size_t(i)];
    leftMajor = node.LateralNodes.Left.DistFrSpine;
    rightMajor = node.LateralNodes.Right.DistFrSpine;
    const double sum = double(leftMajor) + rightMajor;
    minor = sum == 0 ? 0.0f : float(Sq(node.InitRadius) / (sum / 2));
}

float TTuftSkeleton::GetCurvature() const
{
    double sum = 0;
    for (const TSpineNode& node : Spine.Nodes) sum += std::fabs(double(node.OptData.Current.BendAngle));
    return float(sum);
}

TSpineConfig TTuftSkeleton::GetConfiguration() const
{
    TSpineConfig config;
    const int count = std::min(TSpineConfig::NodeCount, Spine.NodeCount());
    for (int k = 0; k < count; ++k) config.Data[std::size_t(k)] = Spine.Nodes[std::size_t(k)].OptData.Current;
    return config;
}

} // namespace quillora
