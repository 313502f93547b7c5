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
        {"Button_FixAggre", "Soften Aggre", "scExPanel_Debug_Paint_Sim", "SmoothenAggreMap", {sSpinEdit_FixAggrePassCount}, true},
        {"Button_ToDamp", "To Damp", "scExPanel_Debug_Paint_Sim", "RunDampPaintExchange", {}},
        {"Button_GenApartAllPasses", "Run all passes", "scExPanel_GenApart", "GenerateAllPasses", {}},
        {"Button_FlowMaskClear", "Clear", "scExPanel_FlowMask", "ClearFlowMask", {}},
        {"Button_FlowMask_Generate_LIC", "Gen LIC", "scExPanel_FlowMask", "GenerateLICPattern", {}},
        {"Button_FlowMask_Pad", "Pad", "scExPanel_FlowMask", "PadFlowMask", {sFrBarSpinEdit_FlowMask_PadCount}},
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
    };
    return buttons;
}

} // namespace quillora
