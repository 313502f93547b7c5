// The brush head's stroke host answered by the simulation's support objects. (This file cannot
// use the simulation test fixture: the brush's and the GL transfer's TTexelRect collide.)
#include "engine/brushlink/SimStrokeHost.h"
#include "engine/support/SimSupport.h"
#include "SimTestFixture.h"
#include "gl/GLTestContext.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class StrokeHostGL : public test::TSimSuite {
protected:
    TSimSupport* Support = nullptr;
    TSimStrokeHost* Host = nullptr;

    void SetUp() override
    {
        TSimSuite::SetUp();
        if (IsSkipped()) return;
        InitSim(128, 96);
        Support = &Session->Support();
        Host = &Session->StrokeHost();
    }
};

TEST_F(StrokeHostGL, StrokeStepsOfEachBrushActionInTwoPhases)
{
    const std::pair<TBrushUndoAction, TUndoAction> actions[] = {
        {TBrushUndoAction::uaActiveLayer, TUndoAction::uaActiveLayer},
        {TBrushUndoAction::uaLift, TUndoAction::uaLift},
        {TBrushUndoAction::uaSettle, TUndoAction::uaSettle},
        {TBrushUndoAction::uaActiveLayerSanSP, TUndoAction::uaActiveLayerSanSP},
    };
    TUndoManager& undo = Support->UndoManager();
    EXPECT_EQ(Host->DryMaskDim(), (TDim2D{128, 96}));
    EXPECT_FALSE(Host->FlagSaveUndoOnStrokeUp());
    Sim->Brush.WetnessOrStrength = Sim->Brush.MasterWetnessOrStrength = 1.0f;  // a wet brush
    for (auto [brush, expected] : actions) {
        SCOPED_TRACE(std::string(UndoActionName(expected)));
        Host->SaveToUndo(brush, brush == TBrushUndoAction::uaSettle);
        EXPECT_TRUE(undo.StrokeInProgress()) << "the step waits for its rectangle";
        Host->SaveToUndoPart2(TTexelRect{100, 80, 110, 90});
        EXPECT_FALSE(undo.StrokeInProgress());
        const TUndoOperation& op = undo.UndoStack().Peek()->Operation();
        EXPECT_EQ(op.ActionType, expected);
        EXPECT_EQ(op.WholeDryMask, brush == TBrushUndoAction::uaSettle);
        EXPECT_EQ(op.DryMaskRect, (TMyRect{52, 20, 128, 96}));  // 76 x 76, kept inside the map
    }
    EXPECT_EQ(undo.UndoCount(), 4);
    // A dry brush lays settled paint: a plain stroke's step keeps the settled paint too, and the
    // dry-mask pass may write it. A brush running dry in a step that leaves it out may not.
    for (float wetness : {0.0f, 1.0f}) {
        Sim->Brush.WetnessOrStrength = Sim->Brush.MasterWetnessOrStrength = wetness;
        Host->SaveToUndo(TBrushUndoAction::uaActiveLayerSanSP, false);
        Host->SaveToUndoPart2(TTexelRect{100, 80, 110, 90});
        const bool dry = wetness == 0.0f;
        EXPECT_EQ(undo.UndoStack().Peek()->Operation().ActionType, dry ? TUndoAction::uaActiveLayer : TUndoAction::uaActiveLayerSanSP);
        EXPECT_EQ(Sim->StrokeUndoKeepsSettledPaint, dry);
    }
    Sim->Brush.WetnessOrStrength = 0.0f;
    EXPECT_FALSE(Sim->LaysDryBrushPaint()) << "the brush ran dry in a stroke whose step leaves settled paint out";
    // A rectangle reaching beyond the map is clipped, not refused.
    EXPECT_NO_THROW(Host->CopyDryMaskPingToPong(TTexelRect{-20, -20, 400, 400}));
    EXPECT_NO_THROW(Host->ClearSurfaceWetness());
}

} // namespace
} // namespace quillora
