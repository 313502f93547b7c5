#include "engine/brushlink/BrushSimLink.h"

#include "engine/sim/ModPaintSim.h"
#include "params/SettingsModel.h"

namespace quillora {

void ApplyBrushFrameState(const TBrushFrameState& s, TSimBrushInput& b)
{
    b.Stroking = s.Stroking;
    b.TouchesPaper = s.TouchesPaper;
    b.SprayerMode = s.SprayerMode;
    b.DripperMode = s.DripperMode;
    b.PusherMode = s.PusherMode;
    b.PigmentAdjusterMode = s.PigmentAdjusterMode;
    b.AdjusterDarken = s.AdjusterDarken;
    b.BlenderMode = s.BlenderMode;
    b.EraserControl = s.EraserControl <= 2 ? TEraserControl(s.EraserControl) : TEraserControl::ecOff;
    b.WetnessOrStrength = s.WetnessOrStrength;
    b.MasterWetnessOrStrength = s.MasterWetnessOrStrength;
    b.LoadWetness = s.LoadWetness;
    b.Pressure = s.Pressure;
    b.MotionVector = s.MotionVector;
    b.MotionAlpha = s.MotionAlpha;
    b.DepositRect = s.DepositRect;
    b.StrokeRect = s.StrokeRect;
    b.EffectorMatrix = s.EffectorMatrix;
    b.Inking = s.Inking;
    b.RenderStripe = s.RenderStripe;
    b.UseStripe = s.UseStripe;
    b.Stripe = s.Stripe;
    b.DepositColorPM = s.DepositColorPM;
    b.TipColor = s.TipColor;
    b.LowestPtColorIndex = s.LowestPtColorIndex;
    b.ColorAt = s.ColorAt;
    b.SideStrokeDegree = s.SideStrokeDegree;
    b.TipSpread = s.TipSpread;
    b.FeibaiNow = s.FeibaiNow;
    b.FeibaiBefore = s.FeibaiBefore;
    b.FirstTuftRoot = s.FirstTuftRoot;
    b.FirstFrameOfStroke = s.FirstFrameOfStroke;
    b.WithinInitialDab = s.WithinInitialDab;
    b.FineSplitTCMultipler = s.FineSplitTCMultipler;
    b.SpeedModFactor = s.SpeedModFactor;
    b.Rewetting = s.Rewetting;
    b.TempNoColor = s.TempNoColor;
    b.MaxDimScale = s.MaxDimScale;
    b.OnStrokeProgress = s.OnStrokeProgress;
    b.TickExpression = s.TickExpression;
}

TBrushSimLink::TBrushSimLink(TModPaintSim& sim) : FSim(sim)
{
    FSim.ClearBrushMeshes();
    // (x, y, z, u, v): the paper at y = 0, so the whole square presses at full strength and the
    // height field alone shapes the deposit.
    FStampMesh.SetVertices({-0.5f, 0, -0.5f, 0, 1, 0.5f, 0, -0.5f, 1, 1, 0.5f, 0, 0.5f, 1, 0,
                            -0.5f, 0, -0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0, -0.5f, 0, 0.5f, 0, 0});
    FStampMesh.SetVisible(false);
}

void TBrushSimLink::Register()
{
    FSim.ClearBrushMeshes();
    // Where a tube and a link cover the same texel, the one drawn last wins.
    TBrushMeshUpload& first = FMainBeforeLinkMesh ? FMain : FLink;
    TBrushMeshUpload& second = FMainBeforeLinkMesh ? FLink : FMain;
    // The links (and the tip stripe) lie flat on the paper: only the tubes are depth tested.
    first.RegisterWith(FSim, &first == &FMain);
    second.RegisterWith(FSim, &second == &FMain);
    FSim.AddBrushMesh(FStampMesh);
    FRegistered = true;
}

void TBrushSimLink::SetMainBeforeLinkMesh(bool on)
{
    if (on == FMainBeforeLinkMesh) return;
    FMainBeforeLinkMesh = on;
    if (FRegistered) Register();
}

void TBrushSimLink::Frame(const TBrushFrameState& state, const TBrushMesh& mainMesh, const TBrushMesh& linkMesh,
                          const TBrushLoading& loading, bool meshesAtPose)
{
    FMeshesAtPose = meshesAtPose;
    FMain.Sync(mainMesh, state.GroundLevel);
    FLink.Sync(linkMesh, state.GroundLevel);
    if (!FRegistered || FMain.StructureChanged() || FLink.StructureChanged()) Register();
    FLoading.Update(loading);
    ApplyBrushFrameState(state, FSim.Brush);
    FSim.Stamp2DEnabled = FStamp = state.Stamp2DEnabled;
    FMainMeshDab = state.MainMeshDab;
    FSim.Brush.SelectMeshes = [this](TMeshInUse m, TStripeUse s) { SelectMeshes(m, s); };
    SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
}

void TBrushSimLink::SelectMeshes(TMeshInUse meshInUse, TStripeUse stripeUse)
{
    FSelection.MainMesh = FMainMeshDab;
    FSelection.Front = meshInUse == TMeshInUse::uhFront || meshInUse == TMeshInUse::uhBackAndFront;
    FSelection.Back = meshInUse == TMeshInUse::uhBack || meshInUse == TMeshInUse::uhBackAndFront;
    // With a wet brush's dab, the footprint's own hull too: it is built only while the brush
    // lands, and covers the inside of the tube's tip ring, which neither the clipped tube nor the
    // links reach. A dry brush's marks follow its bristles, which the hull's plain face would
    // cross with streaks of its own.
    FSelection.Self = meshInUse == TMeshInUse::uhSelf || (FMainMeshDab && FSelection.Front && !FSim.BrushIsDry());
    FSelection.Stripe = stripeUse == TStripeUse::usNormal;
    FSelection.StripeWide = stripeUse == TStripeUse::usAA;
    // The stamp has one face, drawn with the front surfaces; the tuft meshes stay out meanwhile.
    // Meshes left where the brush was before it jumped would lay a dab there.
    const TBrushMeshSelection none{false, false, false, false, false, false};
    const bool tufts = !FStamp && FMeshesAtPose;
    // The developer's "Tuft Mesh" and "Link Mesh" boxes keep the tube or the links (the tip
    // stripe with them) out of every deposition pass, to see what each lays alone.
    const TSettingsModel& m = FSim.Settings();
    TBrushMeshSelection drawn = FSelection;
    drawn.MainMesh = drawn.MainMesh && m.Checked(TSettingId::sCheckBox_Tuft_Mesh);
    if (!m.Checked(TSettingId::sCheckBox_Link_Mesh)) drawn.Front = drawn.Back = drawn.Self = drawn.Stripe = drawn.StripeWide = false;
    FMain.Select(tufts ? drawn : none);
    FLink.Select(tufts ? drawn : none);
    FStampMesh.SetVisible(FStamp && (FSelection.Front || FSelection.Self));
}

} // namespace quillora
