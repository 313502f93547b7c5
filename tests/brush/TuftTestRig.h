#pragma once
// Test rigs for the tuft code: a stand-alone tuft view for skeleton and surface tests, a fake paper,
// and a scripted pressed stroke that drives a brush of five tufts the way the brush head does.
// The benchmark includes this header too.

#include <cmath>
#include <memory>
#include <vector>

#include "brush/BrushPhysics.h"
#include "brush/SQPSolver.h"
#include "brush/Tuft.h"
#include "brush/TuftSkeleton.h"
#include "brush/TuftSurface.h"
#include "params/SettingsModel.h"

namespace quillora::tufttest {

// A tuft seen only through what the skeleton asks of it.
struct TFakeTuft : TTuftBase {
    float Radius = 0.1f;
    float Length = 1.0f;
    bool Straightened = true;
    float DimRadiusScale = 1;
    TVector3f Root{0, 1, 0};
    int TexCoordChanges = 0;

    TVector3f GetRootPosition() const override { return Root; }
    float GetRadius() const override { return Radius; }
    float GetTuftLength() const override { return Length; }
    bool GetStraightened() const override { return Straightened; }
    float GetDimRadiusScale() const override { return DimRadiusScale; }
    void NotifyTexCoordChange() override { ++TexCoordChanges; }
};

// The brush hanging straight down: e1 (towards the tip) points to -y.
inline T3DFrame DownFrame() { return T3DFrame{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}; }

struct TFakePaper : IBrushPaper {
    float Scale = 1;
    TBrushPoreParameters Pores;
    float RelativeScale() const override { return Scale; }
    TBrushPoreParameters PoreParameters() const override { return Pores; }
    float Absorbance() const override { return 0.5f; }
};

// One frame of the scripted stroke: where the brush base is and how hard it is pressed.
struct TStrokeFrame {
    float X;          // base position along the stroke
    float Pressure;   // 0..1
};

// 200 frames: 10 above the paper, 50 pressing down on the spot, 120 moving along +x at full
// pressure, 20 lifting while still moving.
inline std::vector<TStrokeFrame> PressedStroke()
{
    std::vector<TStrokeFrame> frames;
    float x = 0;
    for (int f = 0; f < 200; ++f) {
        float p = 0;
        if (f >= 10 && f < 60) p = 0.8f * float(f - 9) / 50.0f;
        else if (f >= 60 && f < 180) p = 0.8f;
        else if (f >= 180) p = 0.8f * float(199 - f) / 20.0f;
        if (f >= 60) x += 0.004f;
        frames.push_back({x, p});
    }
    return frames;
}

// A brush of five tufts of six segments with the panel's default settings, driven frame by frame
// as the brush head drives it: move the roots, rebuild the chains, run the physics step.
struct TScriptedBrush {
    static constexpr float Length = 0.75f;   // the panel's default brush length
    static constexpr float Width = 0.2f;     // and width

    explicit TScriptedBrush(int activeTufts)
        : Tufts(5, 6, MainMesh, LinkMesh), Solver(VariableCount(TLateralMode::lmFull, 6), 0, 1, 5),
          Physics(Tufts, Solver)
    {
        ApplyBrushSettings(Settings, Tufts, Input);
        Tufts.SetTuftLength(Length);
        const float angles[] = {0, Pi, 0, Pi};
        const float factors[] = {0.85f, 0.85f, 0.5f, 0.5f};
        for (int i = 0; i < Tufts.Count(); ++i) {
            TTuft& t = Tufts[i];
            t.SetRadius(i == 0 ? Width / 2 : 0.33f * Width / 2);
            if (i > 0) t.SetBaseShift(angles[i - 1], factors[i - 1]);
            t.Surface.OnGetColorAt = [](float s) { return TVector4f{s, 0.5f, 1 - s, 1}; };
            t.Skeleton.SetPlasticity(Settings.ValueF(TSettingId::sFrameSlider_Brush_Plasticity));
            t.Straighten(false);
        }
        Tufts.SetActiveCount(activeTufts);
        Tufts.Host.Soakedness = 0.5f;
        Input.SetFromPaper(Length, Width / 2, 0, Paper);
    }

    // The base height for a pressure: the tip hangs a little above the paper at zero pressure and
    // sinks by up to 0.3 of the length at full pressure.
    static float BaseHeight(float pressure) { return Length + 0.05f - 0.3f * Length * pressure; }

    void Frame(const TStrokeFrame& f)
    {
        const TVector3f base{f.X, BaseHeight(f.Pressure), 0};
        TTuftHostState& host = Tufts.Host;
        host.MotionVector.Update(base - host.BaseOrigin);
        host.BaseOrigin = base;
        host.Pressure = f.Pressure;
        for (int i = 0; i < Tufts.Count(); ++i) {
            TTuft& t = Tufts[i];
            if (!t.Enabled()) continue;
            t.Skeleton.SetBaseFrame(DownFrame());
            t.Skeleton.Update(true);
        }
        Physics.PhysicsUpdate(Input);
    }

    TSettingsModel Settings;
    TBrushMesh MainMesh, LinkMesh;
    TTuftList Tufts;
    TSQPSolver Solver;
    TBrushPhysics Physics;
    TFakePaper Paper;
    TBrushPhysicsInput Input;
};

} // namespace quillora::tufttest
