// The settings table and model: keys, rounding, clamping, notification, restore.
#include "params/SettingsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillora {
namespace {

using enum TSettingId;

// Every control the engine, the brush model and the panels name. Stored files and
// the widgets' objectNames use these exact keys, so a renamed row must fail here.
struct TNamedControl { const char* Form; const char* Control; };
const TNamedControl NamedControls[] = {
    {"FrBrush", "CheckBox_ConstrainTip"},
    {"FrBrush", "CheckBox_Splitting_Auto"},
    {"FrBrush", "CheckBox_Tip_Split_Manual"},
    {"FrBrush", "ComboBox_Effector_Type"},
    {"FrBrush", "FrameSlider_AbsTurnWT"},
    {"FrBrush", "FrameSlider_Adhesion"},
    {"FrBrush", "FrameSlider_Bend_Weakening"},
    {"FrBrush", "FrameSlider_BendWT"},
    {"FrBrush", "FrameSlider_BoneProportion"},
    {"FrBrush", "FrameSlider_BrushLength"},
    {"FrBrush", "FrameSlider_BrushWidth"},
    {"FrBrush", "FrameSlider_Brush_Size"},
    {"FrBrush", "FrameSlider_Buckle_Factor"},
    {"FrBrush", "FrameSlider_DeltaTurnWT"},
    {"FrBrush", "FrameSlider_Deposition_Wet_Mask_Thres2"},
    {"FrBrush", "FrameSlider_Deposition_Wet_Mask_Thres"},
    {"FrBrush", "FrameSlider_Dry_TC_Scale2_Multiplier"},
    {"FrBrush", "FrameSlider_Dry_TC_Scale2"},
    {"FrBrush", "FrameSlider_Dry_TC_Scale_Multiplier"},
    {"FrBrush", "FrameSlider_Dry_TC_Scale"},
    {"FrBrush", "FrameSlider_Eraser_Strength"},
    {"FrBrush", "FrameSlider_Feibai"},
    {"FrBrush", "FrameSlider_Feibai_Pressure"},
    {"FrBrush", "FrameSlider_Feibai_Speed"},
    {"FrBrush", "FrameSlider_Feibai_SideStroke_Streak"},
    {"FrBrush", "FrameSlider_FeiBai_Streakiness"},
    {"FrBrush", "FrameSlider_FrictWT"},
    {"FrBrush", "FrameSlider_GroundLevel"},
    {"FrBrush", "FrameSlider_GroundLevelInking"},
    {"FrBrush", "FrameSlider_HairMap_Scale"},
    {"FrBrush", "FrameSlider_HideTip_Thres_Angle"},
    {"FrBrush", "FrameSlider_HideTip_Thres_Feibai"},
    {"FrBrush", "FrameSlider_LatStretchWT"},
    {"FrBrush", "FrameSlider_LatTwistWT"},
    {"FrBrush", "FrameSlider_LatWT"},
    {"FrBrush", "FrameSlider_Manual_Spread"},
    {"FrBrush", "FrameSlider_Press_Range"},
    {"FrBrush", "FrameSlider_Press_Range_High"},
    {"FrBrush", "FrameSlider_Press_Range_LowPt"},
    {"FrBrush", "FrameSlider_Rigid_Scaling"},
    {"FrBrush", "FrameSlider_RootDeltaTurnWT"},
    {"FrBrush", "FrameSlider_Root_Stiff"},
    {"FrBrush", "FrameSlider_WeakerTowardsTip"},
    {"FrBrush", "FrameSlider_SideBendWT"},
    {"FrBrush", "FrameSlider_Squeeze"},
    {"FrBrush", "FrameSlider_Tip_Split_Manual"},
    {"FrBrush", "FrameSlider_Tip_Split_Width"},
    {"FrBrush", "FrameSlider_TurnWT"},
    {"FrBrush", "FrameSlider_WetnessMod_via_Speed"},
    {"FrBrush", "FrBarSpinEdit_FootprintScale"},
    {"FrBrush", "JvSpinEdit_ActriveNodeCount"},
    {"FrBrush", "JvSpinEdit_Tuft_Count"},
    {"FrBrush", "scGPComboBox_Footprint"},
    {"FrBrush", "Switch_Brush_ApplyTo_ActivePaint"},
    {"FrBrush", "Switch_Brush_ApplyTo_SettledPaint"},
    {"FrColors", "CheckBox_CurrentGlazeSeparateBlend"},
    {"FrOilPaint", "ComboBox_RidgeMode"},
    {"FrOilPaint", "FrBarSpinEdit_FootprintScale_x"},
    {"FrOilPaint", "FrBarSpinEdit_FootprintScale_y"},
    {"FrOilPaint", "scGPToggleSwitch_BrushTexScale"},
    {"FrLayers", "FrameImageSlider_Stain_fr_Bottom"},
    {"FrPaperMat", "CheckBox_boundaryTrimming"},
    {"FrPaperMat", "CheckBox_Edge_Rougher"},
    {"FrPaperMat", "CheckBox_Fibrous_Edge"},
    {"FrPaperMat", "CheckBox_GSampleDelta_Diagonal"},
    {"FrPaperMat", "CheckBox_MaskmrhoRemap"},
    {"FrPaperMat", "CheckBox_Render_Enhance_Auto_Dither"},
    {"FrPaperMat", "CheckBox_Render_Enhance_Auto_Feather"},
    {"FrPaperMat", "CheckBox_SDF_Soak_New"},
    {"FrPaperMat", "CheckBox_Trim_Wet"},
    {"FrPaperMat", "ComboBox_Streak_Mode"},
    {"FrPaperMat", "FrameImageSlider_Pigment_Hindrance"},
    {"FrPaperMat", "FrameSlider_AdvectMod"},
    {"FrPaperMat", "FrameSlider_BacktraceDryThres"},
    {"FrPaperMat", "FrameSlider_Boundary_Softness"},
    {"FrPaperMat", "FrameSlider_Boundary_Threshold"},
    {"FrPaperMat", "FrameSlider_DisorderMap_Scale"},
    {"FrPaperMat", "FrameSlider_Dry_Thin_Focus"},
    {"FrPaperMat", "FrameSlider_EvaporBoundary"},
    {"FrPaperMat", "FrameSlider_evapor_Surf"},
    {"FrPaperMat", "FrameSlider_FeiBai_Mask_Thres"},
    {"FrPaperMat", "FrameSlider_FeiBai_Wet_Dry_Transit"},
    {"FrPaperMat", "FrameSlider_FeiBai_Wet_Mod_Dry"},
    {"FrPaperMat", "FrameSlider_Fibrous_Min_Cut"},
    {"FrPaperMat", "FrameSlider_Graininess"},
    {"FrPaperMat", "FrameSlider_Hightlight_Threshold"},
    {"FrPaperMat", "FrameSlider_Hindrance_Disorder"},
    {"FrPaperMat", "FrameSlider_Hindrance_Pigment"},
    {"FrPaperMat", "FrameSlider_Hindrance_Upper_Limit"},
    {"FrPaperMat", "FrameSlider_Imprint_Fill"},
    {"FrPaperMat", "FrameSlider_Omega"},
    {"FrPaperMat", "FrameSlider_PaperTexShiftX"},
    {"FrPaperMat", "FrameSlider_PaperTexShiftY"},
    {"FrPaperMat", "FrameSlider_PinningTextureScale"},
    {"FrPaperMat", "FrameSlider_Rougher_Bias"},
    {"FrPaperMat", "FrameSlider_Rougher_Degree"},
    {"FrPaperMat", "FrameSlider_Rougher_Scale"},
    {"FrPaperMat", "FrameSlider_SDF_Gen_sample_delta"},
    {"FrPaperMat", "FrameSlider_Softness"},
    {"FrPaperMat", "FrameSlider_Surf_Capacity"},
    {"FrPaperMat", "FrBarSpinEdit_DrySampleRemap0"},
    {"FrPaperMat", "FrBarSpinEdit_DrySampleRemap1"},
    {"FrPaperMat", "FrBarSpinEdit_EdgeDarken_Thres0"},
    {"FrPaperMat", "FrBarSpinEdit_EdgeDarken_Thres1"},
    {"FrPaperMat", "FrBarSpinEdit_Mask_MaxRho_Remap0"},
    {"FrPaperMat", "FrBarSpinEdit_Mask_MaxRho_Remap1"},
    {"FrPaperOp", "scGPTrackBar_LiftDegree"},
    {"FrPaperOp", "SpdBtn_Apply_All_Layers"},
    {"FrPaperOp", "SpdBtn_Hold_Tilt_Flow"},
    {"FrPaperOp", "SpdBtn_WetArea_Lock"},
    {"FrPaperOp", "SpdBtn_WetArea_Show"},
    {"FrSFX", "CheckBox_Suminagashi_AutoWetPaper"},
    {"DialogSystemSettings", "CheckBox_BrushSimEnabled"},
    {"DialogSystemSettings", "CheckBox_Hint_Drying"},
    {"DialogSystemSettings", "CheckBox_OptForSpeedWhePanningOrZooming"},
    {"DialogSystemSettings", "CheckBox_Show_Hint_Eraser_Residue"},
    {"DialogSystemSettings", "SpinEdit_uMax"},
    {"FormSettings", "BMDSpinEdit_Fix_mx_rho_Max"},
    {"FormSettings", "BMDSpinEdit_Fix_mx_rho_thres"},
    {"FormSettings", "CheckBoxAlwaysUpdateDryMask"},
    {"FormSettings", "CheckBox_ApplyPaperTex"},
    {"FormSettings", "CheckBox_BarrelButton_AdjustBrushTilt"},
    {"FormSettings", "CheckBox_BlurPassEnabled"},
    {"FormSettings", "CheckBox_Brush_Avoid_Spread_Fluctuate"},
    {"FormSettings", "CheckBox_Brush_Vis_Checker"},
    {"FormSettings", "CheckBox_Brush_Vis_Tex"},
    {"FormSettings", "CheckBox_Cache_Use_EmbeddedRendering"},
    {"FormSettings", "CheckBox_Cache_User_Timer"},
    {"FormSettings", "CheckBox_CheckerBoard_Shifting"},
    {"FormSettings", "CheckBox_CleanColorDebug"},
    {"FormSettings", "CheckBox_ClearFBOnSettlingWetPaint"},
    {"FormSettings", "CheckBox_Color_Advection_Enabled"},
    {"FormSettings", "CheckBox_ContHessianUpdate"},
    {"FormSettings", "CheckBox_DebugUndoBuffer"},
    {"FormSettings", "CheckBox_Dry_Mask_Evolution_Enabled"},
    {"FormSettings", "CheckBox_Fix_Cross_Chain"},
    {"FormSettings", "CheckBox_FlowMask_Enabled"},
    {"FormSettings", "CheckBox_FlowVector_Normalized"},
    {"FormSettings", "CheckBox_FPS_Acc_Mod"},
    {"FormSettings", "CheckBox_FullPageGranulation"},
    {"FormSettings", "CheckBox_GenApart_Blur_AutoUpdate_Edge"},
    {"FormSettings", "CheckBox_GenApart_Remap"},
    {"FormSettings", "CheckBox_Mask_Evolution_Enabled"},
    {"FormSettings", "CheckBox_MultiPass_FB"},
    {"FormSettings", "CheckBox_MultiPass_Footprint"},
    {"FormSettings", "CheckBox_NormalizeAngles"},
    {"FormSettings", "CheckBox_OneMoreBacking"},
    {"FormSettings", "CheckBox_onSettling_DryMaskFill"},
    {"FormSettings", "CheckBox_PatchEdgeColor"},
    {"FormSettings", "CheckBox_PusherUpdatesAggre"},
    {"FormSettings", "CheckBox_RootTurn_Lock"},
    {"FormSettings", "CheckBox_SaveUndo_StrokeUp"},
    {"FormSettings", "CheckBox_ScissorFlow"},
    {"FormSettings", "CheckBox_Scissoring"},
    {"FormSettings", "CheckBox_singleFrameProgress"},
    {"FormSettings", "CheckBox_SP_AlphaFix"},
    {"FormSettings", "CheckBox_SP_AlphaFix_thinOnly"},
    {"FormSettings", "CheckBox_SP_FB_Remap"},
    {"FormSettings", "CheckBox_Tail_Lock"},
    {"FormSettings", "CheckBox_UndoSubCopy"},
    {"FormSettings", "CheckBox_useBiasScale"},
    {"FormSettings", "CheckBox_UseGeneratedApart"},
    {"FormSettings", "CheckBox_UseSpecialVis"},
    {"FormSettings", "CheckBox_UseSpecialVis_Negate"},
    {"FormSettings", "CheckBox_Vexel_B"},
    {"FormSettings", "CheckBox_Vexel_DiamondSampling"},
    {"FormSettings", "CheckBox_Vexel_L"},
    {"FormSettings", "CheckBox_Vexel_O"},
    {"FormSettings", "CheckBox_Vexel_R"},
    {"FormSettings", "CheckBox_Vexel_T"},
    {"FormSettings", "CheckBox_Vexel_V4_5_BlendEnabled"},
    {"FormSettings", "CheckBox_Vis_Tex_Interpolate"},
    {"FormSettings", "CheckBox_WaterFlow_LBM_Enabled"},
    {"FormSettings", "CheckBox_WetAreaVis_combine"},
    {"FormSettings", "CheckBox_ws_override"},
    {"FormSettings", "ComboBox_Blur_Mode"},
    {"FormSettings", "ComboBox_BrushPenMeshMode"},
    {"FormSettings", "ComboBox_Debug_Granulation"},
    {"FormSettings", "ComboBox_Debug_Paper_Vis"},
    {"FormSettings", "ComboBoxEx_Advection_Scheme"},
    {"FormSettings", "ComboBox_FlowMaskVelocityMode"},
    {"FormSettings", "ComboBox_GenApart_Blur_Mode"},
    {"FormSettings", "ComboBox_GenApart_Edge_Mode"},
    {"FormSettings", "ComboBox_GenFlowPattern"},
    {"FormSettings", "ComboBox_Granulation_AlphaMode"},
    {"FormSettings", "ComboBox_SettledPaintRenderMode2"},
    {"FormSettings", "ComboBox_SettledPaintRenderMode"},
    {"FormSettings", "ComboBox_UndoLevel"},
    {"FormSettings", "FrameSlider_Aggre_Update_Frequency"},
    {"FormSettings", "FrameSlider_AlphaMask_Modulation"},
    {"FormSettings", "FrameSlider_Blur_Wetness_Thres"},
    {"FormSettings", "FrameSlider_ConsumeRate"},
    {"FormSettings", "FrameSlider_Depth_Max_Delta"},
    {"FormSettings", "FrameSlider_Dotted_Line"},
    {"FormSettings", "CheckBox_Dotted_Line"},
    {"FormSettings", "FrameSlider_Fill_Thres2"},
    {"FormSettings", "FrameSlider_Fill_Thres"},
    {"FormSettings", "FrameSlider_Flash"},
    {"FormSettings", "FrameSlider_FlowSimFreq"},
    {"FormSettings", "FrameSlider_FPSMod_PressMod"},
    {"FormSettings", "FrameSlider_FPSMod"},
    {"FormSettings", "FrameSlider_Graininess"},
    {"FormSettings", "FrameSlider_Jump_Threshold"},
    {"FormSettings", "FrameSlider_Motion_Vector_Lerp_Feibai_Speed"},
    {"FormSettings", "FrameSlider_Motion_Vector_Lerp"},
    {"FormSettings", "FrameSlider_NewRender_ColorDiffThres"},
    {"FormSettings", "FrameSlider_Pusher_Deg"},
    {"FormSettings", "FrameSlider_Rubber_Degree"},
    {"FormSettings", "FrameSlider_Rubber_Lerp"},
    {"FormSettings", "FrameSlider_rubber_Sync_Freq"},
    {"FormSettings", "FrameSlider_Softness"},
    {"FormSettings", "FrameSlider_Stain_DryMask_Thres"},
    {"FormSettings", "FrameSlider_Stain_Src_Multiplier"},
    {"FormSettings", "FrameSlider_Stripe_Mul"},
    {"FormSettings", "FrameSlider_Stripe_Rect_Thres_MainMesh"},
    {"FormSettings", "FrameSlider_Stripe_Rect_Thres"},
    {"FormSettings", "FrameSlider_Stripe_Thres_Low"},
    {"FormSettings", "FrameSlider_Stripe_Thres_Up"},
    {"FormSettings", "FrameSlider_VeryEasyWetness"},
    {"FormSettings", "FrameSlider_wetDarkening"},
    {"FormSettings", "FrameSlider_WetMask_Sync_F0_Multiplier"},
    {"FormSettings", "FrameSlider_WetMask_Sync_Interval"},
    {"FormSettings", "FrameSlider_WetMask_Sync_Thres"},
    {"FormSettings", "FrameSlider_WetVisThres"},
    {"FormSettings", "FrameSlider_WetVisWeight"},
    {"FormSettings", "FrameSlider_ws_Override"},
    {"FormSettings", "FrBarSpinEdit_AggreSoften_Thres"},
    {"FormSettings", "FrBarSpinEdit_alpha"},
    {"FormSettings", "FrBarSpinEdit_ApartDefaultValue0"},
    {"FormSettings", "FrBarSpinEdit_ApartDefaultValue1"},
    {"FormSettings", "FrBarSpinEdit_Apart_Scale_forStripe"},
    {"FormSettings", "FrBarSpinEdit_Apart_Scale"},
    {"FormSettings", "FrBarSpinEdit_CleanFBApart"},
    {"FormSettings", "FrBarSpinEdit_CleanFBHiddenColorT0"},
    {"FormSettings", "FrBarSpinEdit_CleanFBHiddenColorT1"},
    {"FormSettings", "FrBarSpinEdit_CleanFBHiddenColorWetThres"},
    {"FormSettings", "FrBarSpinEdit_CleanFBLOD"},
    {"FormSettings", "FrBarSpinEdit_ClearFB_onsettlingWetPaint_Thres"},
    {"FormSettings", "FrBarSpinEdit_DryUpFlagFallOff"},
    {"FormSettings", "FrBarSpinEdit_DryUpStrokeMaskingThress"},
    {"FormSettings", "FrBarSpinEdit_FallOffP0"},
    {"FormSettings", "FrBarSpinEdit_FallOffP1"},
    {"FormSettings", "FrBarSpinEdit_FB_reduce_multiplier_bottom"},
    {"FormSettings", "FrBarSpinEdit_FB_reduce_multiplier_LayerMerge"},
    {"FormSettings", "FrBarSpinEdit_FB_reduce_multiplier_top"},
    {"FormSettings", "FrBarSpinEdit_FllodFillSrcThres"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskDiffuseMul"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskDissipateRate"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_PadCount"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_passcount"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_SrcStrength"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_Thres"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskVelDeltaMul"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_VelMapRemapScaleX"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_VelMapRemapScaleY"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_VelMapRemapShiftX"},
    {"FormSettings", "FrBarSpinEdit_FlowMask_VelMapRemapShiftY"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskVelMapTCScale"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskVelMul0"},
    {"FormSettings", "FrBarSpinEdit_FlowMaskVelMul1"},
    {"FormSettings", "FrBarSpinEdit_FlowPattern_u_Normalized"},
    {"FormSettings", "FrBarSpinEdit_GenApart_BlurClamp"},
    {"FormSettings", "FrBarSpinEdit_GenApart_BlurDirCount"},
    {"FormSettings", "FrBarSpinEdit_GenApart_BlurQual"},
    {"FormSettings", "FrBarSpinEdit_GenApart_BlurSize"},
    {"FormSettings", "FrBarSpinEdit_GenApart_laplace_mul"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Mask_Range0_p2"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Mask_Range0"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Mask_Range1_p2"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Mask_Range1"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Remap0"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Remap1"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Thres0"},
    {"FormSettings", "FrBarSpinEdit_GenApart_Thres1"},
    {"FormSettings", "FrBarSpinEdit_Granulation_Debug_ClampThres"},
    {"FormSettings", "FrBarSpinEdit_Granulation_Mode"},
    {"FormSettings", "FrBarSpinEdit_InteractiveLift_Thres_Wetness0"},
    {"FormSettings", "FrBarSpinEdit_InteractiveLift_Thres_Wetness1"},
    {"FormSettings", "FrBarSpinEdit_PickupSize"},
    {"FormSettings", "FrBarSpinEdit_RemoveLaidPureWaterSpread"},
    {"FormSettings", "FrBarSpinEditSettleKnob0"},
    {"FormSettings", "FrBarSpinEditSettleKnob1"},
    {"FormSettings", "FrBarSpinEditSettleKnob1_vexel5"},
    {"FormSettings", "FrBarSpinEditSettleKnob2"},
    {"FormSettings", "FrBarSpinEditSettleKnob2_Vexel5"},
    {"FormSettings", "FrBarSpinEditSettleKnob3"},
    {"FormSettings", "FrBarSpinEdit_SP_Apart"},
    {"FormSettings", "FrBarSpinEdit_SP_FB_Remap0"},
    {"FormSettings", "FrBarSpinEdit_SP_FB_Remap1"},
    {"FormSettings", "FrBarSpinEdit_SP_Patch_Remap0"},
    {"FormSettings", "FrBarSpinEdit_SP_Patch_Remap1"},
    {"FormSettings", "FrBarSpinEdit_SP_SettleThre0"},
    {"FormSettings", "FrBarSpinEdit_SP_SettleThre1"},
    {"FormSettings", "FrBarSpinEdit_SP_SettleThre2"},
    {"FormSettings", "FrBarSpinEdit_SP_wetDryTransit"},
    {"FormSettings", "FrBarSpinEdit_SP_WetRange"},
    {"FormSettings", "FrBarSpinEdit_SP_WetThres"},
    {"FormSettings", "FrBarSpinEdit_ToDampDeg"},
    {"FormSettings", "FrBarSpinEdit_ToDampWetThres"},
    {"FormSettings", "FrBarSpinEdit_Vexel45_Blend"},
    {"FormSettings", "FrBarSpinEdit_Vexel_central_mask"},
    {"FormSettings", "FrBSE_InteractiveLift_Thres_SDF0"},
    {"FormSettings", "FrBSE_InteractiveLift_Thres_SDF1"},
    {"FormSettings", "SpinEdit_Blur_Pass_Count"},
    {"FormSettings", "SpinEdit_PatchIndex"},
    {"FormSettings", "SpinEdit_SQPTol"},
    {"FormSettings", "SpinEdit_SQP_FD_Tol"},
    {"FormSettings", "SpinEdit_SQP_Mach_EPS"},
    {"FormSettings", "SpinEdit_vis_bias"},
    {"FormSettings", "SpinEdit_vis_scale"},
    {"FormSettings", "ComboBox_Texture_Precision"},
    {"FormSettings", "ComboBox_CachedRendering"},
    {"FormSettings", "CheckBox_Brush_Easy_Wetness_Levels"},
    {"DialogSystemSettings", "CheckBox_ShowQuarterModeGridLines"},
    {"FrBrush", "FrameSlider_Brush_Plasticity"},
    {"FrLayers", "FrameImageSlider_Layer_Overall_Blend"},
    {"FrLayers", "FrameImageSlider_Layer_Pale_Transparency"},
    {"FrLayers", "FrameImageSlider_Pale_Color_Fade_Thres"},
};

TEST(SettingsTable, EveryNamedControlHasARow)
{
    std::vector<std::string> missing;
    for (const TNamedControl& c : NamedControls)
        if (!FindSetting(c.Form, c.Control)) missing.push_back(std::string(c.Form) + "/" + c.Control);
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing.front());
}

TEST(SettingsTable, KeyRoundTripsThroughLookup)
{
    for (const TSettingInfo& row : SettingsTable) {
        const auto found = FindSettingByKey(SettingKey(row.Id));
        ASSERT_TRUE(found) << SettingKey(row.Id);
        EXPECT_EQ(*found, row.Id);
    }
    EXPECT_FALSE(FindSetting("FrPaperMat", "FrameSlider_omega")) << "object names are case-sensitive";
    EXPECT_FALSE(FindSettingByKey("FrameSlider_Omega")) << "a key needs its form";
}

// One control name on two forms with different ranges and defaults: keyed by both.
struct TSharedNameCase { const char* Name; const char* Form; const char* Control; double Min, Default, Max; };
std::ostream& operator<<(std::ostream& os, const TSharedNameCase& c) { return os << c.Name; }
const TSharedNameCase SharedNameCases[] = {
    {"SettingsGraininess", "FormSettings", "FrameSlider_Graininess", 0, 1.0, 1},
    {"PaperGraininess", "FrPaperMat", "FrameSlider_Graininess", 0, 0.7, 1},
    {"SettingsSoftness", "FormSettings", "FrameSlider_Softness", 0, 0.0, 1},
    {"PaperSoftness", "FrPaperMat", "FrameSlider_Softness", 0, 0.2, 0.5},
    {"SettingsBaseColor", "FormSettings", "FrColorButton_PaperBaseColor", 0, 0xFFFFFF, 0xFFFFFF},
    {"LayersBaseColor", "FrLayers", "FrColorButton_PaperBaseColor", 0, 0xFFFFFF, 0xFFFFFF},
};
class SettingsSharedName : public ::testing::TestWithParam<TSharedNameCase> {};
TEST_P(SettingsSharedName, KeyedByFormAndControl)
{
    const TSharedNameCase& c = GetParam();
    const auto id = FindSetting(c.Form, c.Control);
    ASSERT_TRUE(id);
    const TSettingsModel m;
    EXPECT_EQ(m.Value(*id), c.Default);
    EXPECT_EQ(SettingInfo(*id).Min, c.Min);
    EXPECT_EQ(SettingInfo(*id).Max, c.Max);
}
INSTANTIATE_TEST_SUITE_P(Rows, SettingsSharedName, ::testing::ValuesIn(SharedNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRoundCase { const char* Name; double Value; int Decimals; double Expected; };
std::ostream& operator<<(std::ostream& os, const TRoundCase& c) { return os << c.Name; }
const TRoundCase RoundCases[] = {
    {"HalfDownToEven", 0.125, 2, 0.12},
    {"HalfUpToEven", 0.135, 2, 0.14},
    {"HalfUpToEvenAgain", 0.375, 2, 0.38},
    {"NegativeHalf", -0.125, 2, -0.12},
    {"WholeHalfDown", 2.5, 0, 2.0},
    {"WholeHalfUp", 3.5, 0, 4.0},
    {"OneDecimalHalf", 1.05, 1, 1.0},
    {"NotAHalf", 0.1251, 2, 0.13},
    {"FourDecimals", 0.00015, 4, 0.0002},
    {"NegativeZero", -0.001, 2, 0.0},
};
class SettingsRounding : public ::testing::TestWithParam<TRoundCase> {};
TEST_P(SettingsRounding, HalvesGoToEven)
{
    const TRoundCase& c = GetParam();
    const double r = RoundHalfEven(c.Value, c.Decimals);
    EXPECT_EQ(r, c.Expected);
    EXPECT_FALSE(std::signbit(r) && r == 0.0) << "no negative zero";
}
INSTANTIATE_TEST_SUITE_P(Values, SettingsRounding, ::testing::ValuesIn(RoundCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TWriteCase { const char* Name; TSettingId Id; double Written; double Stored; bool Changes; };
std::ostream& operator<<(std::ostream& os, const TWriteCase& c) { return os << c.Name; }
const TWriteCase WriteCases[] = {
    {"InRange", sFrameSlider_Omega, 0.7, 0.7, true},
    {"AboveMaxClamps", sFrameSlider_Omega, 1.9, 1.0, true},
    {"BelowMinClamps", sFrameSlider_Rougher_Scale, 1.0, 2.5, true},
    {"RoundsToTwoDecimals", sFrameSlider_Omega, 0.625, 0.62, true},
    {"RoundsToSameValue", sFrameSlider_Omega, 0.501, 0.5, false},
    {"SameValue", sFrameSlider_Omega, 0.5, 0.5, false},
    {"OneDecimalRow", sFrameSlider_Feibai_Pressure, 0.25, 0.2, true},
    {"FourDecimalRow", sFrameSlider_Hindrance_Pigment, 0.01234, 0.0123, true},
    {"ListItemClamps", sComboBox_Blur_Mode, 99, 7, true},
    {"NegativeItemClamps", sComboBox_Blur_Mode, -1, 0, true},
    {"CheckBoxClamps", sCheckBox_Scissoring, 5, 1, false},
    {"IntegerRowRounds", sSpinEdit_Blur_Pass_Count, 4.5, 4, true},
    {"NaNIgnored", sFrameSlider_Omega, std::numeric_limits<double>::quiet_NaN(), 0.5, false},
    {"InfinityIgnored", sFrameSlider_Omega, std::numeric_limits<double>::infinity(), 0.5, false},
};
class SettingsWrite : public ::testing::TestWithParam<TWriteCase> {};
TEST_P(SettingsWrite, ClampsRoundsAndReportsChange)
{
    const TWriteCase& c = GetParam();
    TSettingsModel m;
    EXPECT_EQ(m.SetValue(c.Id, c.Written), c.Changes);
    EXPECT_EQ(m.Value(c.Id), c.Stored);
}
INSTANTIATE_TEST_SUITE_P(Rows, SettingsWrite, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A row shown by a slider that keeps exact values is clamped but never rounded, in writes and
// in restores alike; other rows still round.
TEST(SettingsWrite, ExactRowClampsWithoutRounding)
{
    TSettingsModel m;
    m.SetKeepsExact(sFrameSlider_Omega, true);
    EXPECT_TRUE(m.SetValue(sFrameSlider_Omega, 0.625));
    EXPECT_EQ(m.Value(sFrameSlider_Omega), 0.625);
    EXPECT_TRUE(m.SetValue(sFrameSlider_Omega, 7.0));
    EXPECT_EQ(m.Value(sFrameSlider_Omega), 1.0);
    const std::pair<std::string, std::string> pairs[] = {{SettingKey(sFrameSlider_Omega), "0.333"}};
    m.RestoreFromPairs(pairs);
    EXPECT_EQ(m.Value(sFrameSlider_Omega), 0.333);
    m.SetKeepsExact(sFrameSlider_Omega, false);
    m.SetValue(sFrameSlider_Omega, 0.625);
    EXPECT_EQ(m.Value(sFrameSlider_Omega), 0.62);
}

struct TRecord { TSettingId Id; double Value; bool operator==(const TRecord&) const = default; };
std::ostream& operator<<(std::ostream& os, const TRecord& r) { return os << SettingKey(r.Id) << "=" << r.Value; }

class SettingsNotify : public ::testing::Test {
protected:
    void SetUp() override
    {
        Token = Model.Subscribe([this](TSettingId id, double v) { Pushed.push_back({id, v}); });
        Model.Subscribe([this](TSettingId id, double v) { All.push_back({id, v}); }, true);
    }
    TSettingsModel Model;
    TSettingsModel::TObserverToken Token = 0;
    std::vector<TRecord> Pushed, All;
};

TEST_F(SettingsNotify, PushedSettingReachesObserverOncePerChange)
{
    // A pushed setting written several times, twice with what it already holds.
    Model.SetValue(sComboBox_Blur_Mode, 2);
    Model.SetValue(sComboBox_Blur_Mode, 2);
    Model.SetValue(sComboBox_Blur_Mode, 2.2);  // rounds to the stored item
    Model.SetValue(sComboBox_Blur_Mode, 5);
    const std::vector<TRecord> expected{{sComboBox_Blur_Mode, 2}, {sComboBox_Blur_Mode, 5}};
    EXPECT_EQ(Pushed, expected);
    EXPECT_EQ(All, expected);
}

TEST_F(SettingsNotify, ReadEachUseSettingReachesOnlyAllSettingsObservers)
{
    ASSERT_EQ(SettingInfo(sFrameSlider_Omega).Use, TSettingUse::suReadEachUse);
    Model.SetValue(sFrameSlider_Omega, 0.8);
    EXPECT_TRUE(Pushed.empty());
    EXPECT_EQ(All, (std::vector<TRecord>{{sFrameSlider_Omega, 0.8}}));
}

TEST_F(SettingsNotify, UnsubscribedObserverHearsNothing)
{
    Model.Unsubscribe(Token);
    Model.SetValue(sComboBox_Blur_Mode, 3);
    EXPECT_TRUE(Pushed.empty());
    EXPECT_EQ(All.size(), 1u);
}

TEST_F(SettingsNotify, ObserverMayWriteOtherSettingsAndUnsubscribeItself)
{
    TSettingsModel::TObserverToken self = 0;
    self = Model.Subscribe([&](TSettingId id, double) {
        if (id == sComboBox_Blur_Mode) {
            Model.SetValue(sSpinEdit_Blur_Pass_Count, 7);
            Model.Unsubscribe(self);
        }
    });
    Model.SetValue(sComboBox_Blur_Mode, 3);
    Model.SetValue(sComboBox_Blur_Mode, 4);
    EXPECT_EQ(Model.Value(sSpinEdit_Blur_Pass_Count), 7);
    const std::vector<TRecord> expected{{sComboBox_Blur_Mode, 3}, {sSpinEdit_Blur_Pass_Count, 7}, {sComboBox_Blur_Mode, 4}};
    EXPECT_EQ(Pushed, expected);
}

// The read log notes every typed read between its start and stop, once each, in table order;
// nothing before or after, and a new start forgets the last run.
TEST(SettingsReadLog, NotesTheReadsBetweenStartAndStop)
{
    TSettingsModel m;
    EXPECT_TRUE(m.StopReadLog().empty()) << "never started";
    (void)m.Value(sComboBox_Blur_Mode);
    m.StartReadLog();
    (void)m.ItemIndex(sSpinEdit_Blur_Pass_Count);
    (void)m.Checked(sComboBox_Blur_Mode);
    (void)m.ValueF(sSpinEdit_Blur_Pass_Count);
    m.SetValue(sComboBox_Blur_Mode, 2);  // a write is no read
    std::vector<TSettingId> expected{sComboBox_Blur_Mode, sSpinEdit_Blur_Pass_Count};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m.StopReadLog(), expected);
    (void)m.Value(sComboBox_Blur_Mode);
    m.StartReadLog();
    EXPECT_TRUE(m.StopReadLog().empty());
}

TEST_F(SettingsNotify, ResetToDefaultsNotifiesOnlyWhatChanged)
{
    Model.SetValue(sComboBox_Blur_Mode, 2);
    Pushed.clear();
    Model.ResetToDefaults();
    EXPECT_EQ(Pushed, (std::vector<TRecord>{{sComboBox_Blur_Mode, 4}}));
}

TEST_F(SettingsNotify, ReplayHandsPushedValuesOverInTheGivenOrder)
{
    const std::vector<TSettingId> order{sSpinEdit_Blur_Pass_Count, sFrameSlider_Omega, sComboBoxEx_Advection_Scheme};
    Model.ReplayPushed(order);
    // Omega is read on use: nobody keeps a copy of it, so nothing is replayed for it.
    const std::vector<TRecord> expected{{sSpinEdit_Blur_Pass_Count, 3}, {sComboBoxEx_Advection_Scheme, 1}};
    EXPECT_EQ(Pushed, expected);
}

TEST(SettingsParse, Texts)
{
    struct { const char* Text; bool Ok; double Value; } cases[] = {
        {"0.5", true, 0.5}, {" 0.25 ", true, 0.25}, {"-3", true, -3}, {"+2", true, 2}, {"1e-4", true, 0.0001},
        {"0,5", true, 0.5}, {"True", true, 1}, {"false", true, 0},
        {"", false, 0}, {"abc", false, 0}, {"1.5.2", false, 0}, {"1,000,5", false, 0}, {"nan", false, 0},
        {"inf", false, 0}, {"0.5x", false, 0}, {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        double v = -42;
        EXPECT_EQ(ParseSettingText(c.Text, v), c.Ok) << '"' << c.Text << '"';
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << '"' << c.Text << '"';
        }
    }
}

double Percent(double v) { return v / 100.0; }

TEST(SettingsRestore, BadEntriesAreSkippedAndTheRestApplies)
{
    TSettingsModel m;
    std::vector<TRecord> heard;
    m.Subscribe([&](TSettingId id, double v) { heard.push_back({id, v}); }, true);
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"FrPaperMat/FrameSlider_Omega", "0.8"},
        {"FormSettings/ComboBox_Blur_Mode", "seven"},        // not a number
        {"FormSettings/FrameSlider_NoSuchControl", "1"},     // unknown key
        {"FormSettings/SpinEdit_Blur_Pass_Count", "6"},
        {"FrPaperMat/FrameSlider_AdvectMod", "nan"},         // not a number either
        {"FrPaperMat/FrameSlider_Rougher_Scale", "9"},       // out of range: kept, not clamped into use
        {"FormSettings/ComboBox_UndoLevel", "1e39"},         // out of range as well
        {"OldForm/Slider_Omega_Percent", "30"},              // renamed, scale changed
    };
    const TRenamedSetting renames[] = {{"OldForm/Slider_Omega_Percent", sFrameSlider_AdvectMod, &Percent}};
    const TRestoreReport report = m.RestoreFromPairs(pairs, renames);

    EXPECT_EQ(m.Value(sFrameSlider_Omega), 0.8);
    EXPECT_EQ(m.Value(sSpinEdit_Blur_Pass_Count), 6);
    EXPECT_EQ(m.Value(sFrameSlider_Rougher_Scale), SettingInfo(sFrameSlider_Rougher_Scale).Default);
    EXPECT_EQ(m.Value(sComboBox_UndoLevel), SettingInfo(sComboBox_UndoLevel).Default);
    EXPECT_EQ(m.Value(sFrameSlider_AdvectMod), 0.3);
    EXPECT_EQ(m.Value(sComboBox_Blur_Mode), 4) << "an unconvertible value leaves the setting as it was";
    const std::vector<TSettingId> applied{sFrameSlider_Omega, sSpinEdit_Blur_Pass_Count, sFrameSlider_AdvectMod};
    EXPECT_EQ(report.Applied, applied);
    const std::vector<TRestoreProblem> skipped{
        {"FormSettings/ComboBox_Blur_Mode", "seven", "not a number"},
        {"FormSettings/FrameSlider_NoSuchControl", "1", "unknown setting"},
        {"FrPaperMat/FrameSlider_AdvectMod", "nan", "not a number"},
        {"FrPaperMat/FrameSlider_Rougher_Scale", "9", "out of range"},
        {"FormSettings/ComboBox_UndoLevel", "1e39", "out of range"},
    };
    EXPECT_EQ(report.Skipped, skipped);
    EXPECT_TRUE(heard.empty()) << "a restore is quiet; the load replays pushed values afterwards";
}

TEST(SettingsRestore, SavedPairsReadBackTheSameValues)
{
    TSettingsModel saved;
    saved.SetValue(sFrameSlider_Omega, 0.93);
    saved.SetValue(sFrameSlider_wetDarkening, 0.35);
    saved.SetValue(sSpinEdit_vis_bias, -1.25);
    saved.SetValue(sComboBox_UndoLevel, 5);
    saved.SetValue(sFrameSlider_BoundaryDarkening, 0.0375);
    for (TSettingStorage storage : {TSettingStorage::ssMain, TSettingStorage::ssCasual, TSettingStorage::ssPreset}) {
        TSettingsModel loaded;
        const auto pairs = saved.SaveToPairs(storage);
        EXPECT_FALSE(pairs.empty());
        const TRestoreReport report = loaded.RestoreFromPairs(pairs);
        EXPECT_TRUE(report.Skipped.empty());
        for (const TSettingInfo& row : SettingsTable)
            if (row.Storage == storage) {
                EXPECT_EQ(loaded.Value(row.Id), saved.Value(row.Id)) << SettingKey(row.Id);
            }
    }
}

} // namespace
} // namespace quillora
