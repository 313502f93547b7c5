#include "settings/DeveloperButtons.h"

namespace quillora {

const std::vector<TDeveloperButton>& DeveloperButtons()
{
    using enum TSettingId;
    static const std::vector<TDeveloperButton> buttons = {
        {"Button_Fix1over255Mask", "Fix 1/255 mask", "scExPanel_Debug", "FixMaskMapShiftedValues", {}},
        {"Button_FixDryMaskValues", "Fix 1/255 DryMask", "scExPanel_Debug", "RectifyDryMaskAfterLoad", {}},
        {"Button_ClearDryMaskzw", "Clear DryMask.zw", "scExPanel_Debug", "ClearDryMaskZWChannels", {}},
        {"Button_ClearDryMask", "Clear DryMask", "scExPanel_Debug", "ClearDryMask", {}},
        {"Button_ClearDryPaintMap", "Clear DryPaintMap", "scExPanel_Debug", "ClearDryPaintMap", {}},
        {"Button_ClearSupPaint", "Clear SupPaint", "scExPanel_Debug", "ClearSupPaintMap", {}},
        {"ButtonFixDryMaskMap", "Mask max tch > DryMask.y", "scExPanel_Debug", "AssignDryMaskFromMaskMapTch", {}},
        {"Button_CopyPing2Pong", "CopyPing2Pong", "scExPanel_Debug", "FixLastDab", {}},
        // The colour hidden under settled paint taken out of the wet paint (saves its own step).
        {"Button_CleanFBHiddenColor", "Clean FB Hidden Color", "scExPanel_Debug", "CleanColorMaskedByFB", {}},
        {"Button_FixAggre", "Soften Aggre", "scExPanel_Debug_Paint_Sim", "SmoothenAggreMap", {sSpinEdit_FixAggrePassCount}, true},
        {"Button_ToDamp", "To Damp", "scExPanel_Debug_Paint_Sim", "RunDampPaintExchange", {}},
        {"Button_GenApartAllPasses", "Run all passes", "scExPanel_GenApart", "GenerateAllPasses", {}},
        {"Button_FlowMaskClear", "Clear", "scExPanel_FlowMask", "ClearFlowMask", {}},
        {"Button_FlowMask_Generate_LIC", "Gen LIC", "scExPanel_FlowMask", "GenerateLICPattern", {}},
        {"Button_FlowMask_Pad", "Pad", "scExPanel_FlowMask", "PadFlowMask", {sFrBarSpinEdit_FlowMask_PadCount}},
        // The pigment blender's pickup maps: the paint under the brush's stamp taken up, or cleared.
        {"Button10", "Pickup", "scExPanel_Stamp2D", "PickupPaint", {}},
        {"Button11", "Clear", "scExPanel_Stamp2D", "ClearPickup", {}},
        {"Button_UpdateDryMaskMipmap", "Upd DryMask Mipmap", "scExPanel_Debug", "UpdateDryMaskMapMipmap", {}},
        {"Button_RemoveLaidPureWater", "Remove Laid PureWater", "scExPanel_Debug", "RemoveLaidPureWater", {}},
        {"Button_Fix_mx_Rho", "Fix mx_rho", "scExPanel_Debug", "FixMaskMap_mx_rho", {}, true},
        {"Button8", "ConvertToUseAttribMap", "scExPanel_Debug_Paint_Sim", "ConvertToUseDryAttribMap", {}},
        {"Button_Convert_Apart", "Set Apart", "scExPanel_Debug_Paint_Sim", "ConvertFormatToUseDefaultApart", {}},
        {"Button_NegateColor", "Negate Color", "scExPanel_Debug_Paint_Sim", "NegateColor", {}},
        {"Button_Merge_SP_Wet", "Merge SP_wet into SP_FB", "scExPanel_Debug_Paint_Sim",
         "ConvertDryAttribMapMergeSP_WetIntoSP_FB_All", {}},
        {"ButtonConvertToRGBA", "Convert to RGBA", "scExPanel_Debug_Paint_Sim", "ConvertToRGBAMode",
         {sFrBarSpinEdit_ConvertRGBA_Opaque}},
        {"ButtonConvertToRGB", "Convert to RGB", "scExPanel_Debug_Paint_Sim", "ConvertFormatToRGB", {}, true, true},
        // The apart generator step by step: a pass of its own number, or of the button's.
        {"Button_GenerateApart", "Gen Apart", "scExPanel_GenApart", "RunPass", {sFrBarSpinEdit_GenApartPass}},
        {"Button22", "Set Wet Stroke Apart", "scExPanel_GenApart", "RunPass", {}, false, false, {10}},
        {"Button16", "Clean up", "scExPanel_GenApart", "RunPass", {}, false, false, {1}},
        {"Button21", "Copy Back", "scExPanel_GenApart", "RunPass", {}, false, false, {9}},
        {"Button19", "src <- result", "scExPanel_GenApart", "RunPass", {}, false, false, {8}},
        {"Button_GenApart_RunPass4", "Run P1", "scExPanel_GenApart", "RunPass4", {}, false, false, {1}},
        {"Button20", "Run P2", "scExPanel_GenApart", "RunPass4", {}, false, false, {2}},
        {"Button_GenFlowPattern", "Gen. Flow Pattern", "scExPanel_FlowMask", "GenerateFlowPattern",
         {sFrBarSpinEdit_FlowMask_passcount}},
        {"Button_FixMipmap", "Fix Mipmap", "scExPanel_Debug", "FixDryPaintMapMipmap", {}},
        // The apart blur: the two-pass blur for item 1 of the mode list, then the edge pass when
        // "Update Edge" is ticked.
        {"Button18", "Run", "scExPanel_GenApart", "Generate", {sComboBox_GenApart_Blur_Mode, sCheckBox_GenApart_Blur_AutoUpdate_Edge},
         false, false, {}, false, "", "Blur"},
        {"Button_GenGuassian", "Gen. Gaussian", "scExPanel_Stamp2D", "GenerateGaussian", {}, false, false, {128}},
        // The last picture imported as settled paint, again, at the stage of the spin edit
        // beside it alone (the import saves its own undo step).
        {"Button_ImportRunStage", "Run", "scExPanel_Import", "ImportImageStage", {sFrBarSpinEdit_Import_Stage}},
        // The distance fields of layers 1 and 2; one expansion pass of the simulation's own field.
        {"Button_SDFGen", "SDFGen", "scExPanel_Debug", "GenerateLayerSDF", {}, false, false, {1, 2}},
        {"Button6", "SDF Expand", "scExPanel_Debug", "ExpandSDF", {}, false, false, {1, 0}},
        // The active layer's dry-stroke map (0) or settled-paint map (1) to a picture file and
        // back; the dry-stroke map only with Shift held, a trial run otherwise.
        {"Button_Export_DryStokeMap", "Export \u25B6", "scExPanel_Debug", "SaveDryMaskMapToFile", {}, false, false, {0}, true,
         "Export DryStokeMap", "DryStokeMap"},
        {"Button_Import_DryStokeMap", "\u25C0 Import", "scExPanel_Debug", "LoadDryMaskMapFromFile", {}, false, false, {0}, true,
         "Import DryStokeMap", "DryStokeMap"},
        {"Button_Export_SettledPaintMap", "Export \u25B6", "scExPanel_Debug", "SaveDryMaskMapToFile", {}, false, false, {1, 0}, false,
         "Export Settled Paint Map", "Settled Paint Map"},
        {"Button_Import_SettledPaintMap", "\u25C0 Import", "scExPanel_Debug", "LoadDryMaskMapFromFile", {}, false, false, {1, 0},
         false, "Import Settled Paint Map", "Settled Paint Map"},
    };
    return buttons;
}

} // namespace quillora
