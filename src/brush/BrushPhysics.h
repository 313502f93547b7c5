#pragma once
// The brush physics step: every enabled tuft finds the shape of least deformation energy that
// keeps its bristles out of the paper. TEnergyEvaluator turns a tuft shape into bending, turning,
// lateral and friction energy; TBrushPhysics hands each tuft's objective and constraints to the
// SQP solver, applies the solved shapes and keeps the brush's touch state.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "brush/SQPSolver.h"
#include "brush/TuftSkeleton.h"
#include "brush/TuftSurface.h"

namespace quillora {

class TSettingsModel;
class TTuftList;

enum class TEffectorType : std::uint8_t { etDeformableTuft, etFixedTuft, etFixedStick, etStamp2D, etSimpleBendTuft };

// What the brush reads of the paper. The paper module implements it; tests use a fake.
class IBrushPaper {
public:
    virtual ~IBrushPaper() = default;
    // How many times more paint texels a scene unit holds than on the default paper: the brush's
    // sizes in scene units are divided by it, so it keeps its width in texels.
    virtual float RelativeScale() const = 0;
    virtual TBrushPoreParameters PoreParameters() const = 0;
    virtual float Absorbance() const = 0;
};

struct TMainEnergyWeights {
    float FrictWTRaw = 8, FrictWTMod = 1;
    float BendWT = 0.04f, TurnWT = 0.27f, LatWT = 0.12f, FrictWT = 8;

    void SetFrictWT(float value);
    void SetFrictWTMod(float value);
    // Larger brushes slide more easily: full friction up to scale 1, none from scale 5.
    void UpdateFrictWTMod(float brushScale);
    bool operator==(const TMainEnergyWeights&) const = default;
};

struct TTurningEnergyWeights {
    float AbsTurnWT = 0.02f, DeltaTurnWT = 0.41f, RootDeltaTurnWT = 250;
    bool operator==(const TTurningEnergyWeights&) const = default;
};

struct TLateralEnergyWeights {
    float TwistWT = 0.53f, StretchWT = 6, SideBendWT = 0.11f;
    bool operator==(const TLateralEnergyWeights&) const = default;
};

// Root delta-turn weight while the root turn is locked.
inline constexpr float LockedRootDeltaTurnWT = 1000;

// The deformation energy of one tuft; the last terms stay readable for the brush panel's bars.
class TEnergyEvaluator {
public:
    // Computes and stores every term and returns the total. Updates the nodes' squeeze-spread
    // fields. Allocates nothing.
    float GetTotalEnergy(TTuftSkeleton& skeleton, const TBaseTuftSurface& surface, float brushScale,
                         float brushWidthScale, float frictModulation);

    bool RootTurnLocked() const { return FRootTurnLocked; }
    // Locking saves the root delta-turn weight and uses LockedRootDeltaTurnWT; unlocking restores it.
    void SetRootTurnLocked(bool v);
    bool UseSpreading() const { return FUseSpreading; }
    void SetUseSpreading(bool v) { FUseSpreading = v; }

    float TotalEnergy = 0;
    float BendEn = 0, TurnEn = 0, LatEn = 0, FrictEn = 0;
    float RawBendEn = 0, RawTurnEn = 0, RawLatEn = 0, RawFrictEn = 0;
    float DeltaTurnEn = 0, RootDeltaTurnEn = 0, AbsTurnEn = 0;
    float RawDeltaTurnEn = 0, RawRootDeltaTurnEn = 0, RawAbsTurnEn = 0;
    float LatTwistEn = 0, StretchEn = 0, SideBendEn = 0;
    TMainEnergyWeights MainEnergyWeights;
    TTurningEnergyWeights TurningEnergyWeights;
    TLateralEnergyWeights LateralEnergyWeights;
    float AdhesionFactor = 0;   // adds to the normal force of touching nodes

private:
    bool FUseSpreading = false;
    bool FRootTurnLocked = false;
    float FSavedRootTurnWeight = 0;
};

// Scales of the brush relative to the paper that the energy reads.
struct TBrushScales {
    float DimLengthScale = 1;   // AbsoluteLength x RelativeScale / 0.75
    float DimRadiusScale = 1;   // AbsoluteRadius x RelativeScale / 0.1
    float MaxDimScale = 1;
    float FrictModulation = 1;  // (1 - SlantedAngle / 2) / MaxDimScale

    static TBrushScales From(float absoluteLength, float absoluteRadius, float relativeScale, float slantedAngleRad);
};

// What the brush head hands the physics step each frame.
struct TBrushPhysicsInput {
    bool SkipDeform = false;
    bool Freezed = false;            // the brush keeps its shape
    bool SimEnabled = true;          // false applies the current variables without solving
    bool UseTipConstraint = false;   // second constraint: the tip may not lead the motion
    TEffectorType EffectorType = TEffectorType::etDeformableTuft;
    float RigidScaleFactor = 0;
    float DimLengthScale = 1;
    float FrictModulation = 1;
    TBrushPoreParameters Pore;

    // Scales and pores from the brush size, its slant and the paper.
    void SetFromPaper(float absoluteLength, float absoluteRadius, float slantedAngleRad, const IBrushPaper& paper);
};

// The per-frame physics of the tufts of one brush, with the solver problem of each tuft.
class TBrushPhysics {
public:
    // Binds every problem's objective to its tuft and sizes the problems from the tufts'
    // active segment counts. The tufts and the solver must outlive this object.
    TBrushPhysics(TTuftList& tufts, TSQPSolver& solver);
    TBrushPhysics(const TBrushPhysics&) = delete;
    TBrushPhysics& operator=(const TBrushPhysics&) = delete;

    // Rebinds the objectives after the solver recreated its problems.
    void OnRecreateSQPProblems();
    // Sizes problem tuftIndex for segCount active segments.
    void OnSetActNodeCount(int tuftIndex, int segCount);

    // One frame: solves every enabled tuft (or only rebuilds the surfaces when the brush is
    // rigid, frozen or asked to skip), applies the shapes and updates the touch state. Allocates
    // nothing once the surfaces have been built.
    void PhysicsUpdate(const TBrushPhysicsInput& input);

    // Touching now and not touching in the frame before.
    bool IsFirstFrameOfStroke() const { return FIsTouching && !FWasTouching; }
    bool IsTouching() const { return FIsTouching; }
    bool WasTouching() const { return FWasTouching; }
    // True once a solve of the last step had an active constraint.
    bool ConstraintWasActive() const { return FConstraintWasActive; }
    // Solver attempts of each tuft in the last step (0 when not solved).
    int LastAttempts(int tuftIndex) const { return FLastAttempts[std::size_t(tuftIndex)]; }
    const TBrushPhysicsInput& Input() const { return FInput; }

    TTouchRecord TouchRecord;   // the tufts' touch records merged
    // Diagnostic lines; only valid during the call.
    std::function<void(std::string_view)> OnLog;

private:
    void Log(std::string_view line) const;

    TTuftList& FTufts;
    TSQPSolver& FSolver;
    TBrushPhysicsInput FInput;
    bool FIsTouching = false, FWasTouching = false;
    bool FConstraintWasActive = false;
    std::vector<int> FLastAttempts;
};

// Writes the brush panel's and the settings window's brush values into every tuft (energy
// weights, spine shape, plasticity, skeleton switches, mesh resolution) and the physics switches
// into input.
void ApplyBrushSettings(const TSettingsModel& model, TTuftList& tufts, TBrushPhysicsInput& input);
// Writes the settings window's solver tolerances, iteration limit and Hessian switch into solver.
void ApplySolverSettings(const TSettingsModel& model, TSQPSolver& solver);

} // namespace quillora
