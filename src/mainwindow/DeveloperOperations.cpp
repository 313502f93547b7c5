#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/DeveloperOperations.h"

#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/support/ApartGenerator.h"
#include "engine/support/FlowMaskGenerator.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"

#include <functional>
#include <map>
#include <sstream>

namespace quillora {

namespace {

int IntArg(const TDeveloperCall& call, std::size_t i, int fallback)
{
    return i < call.Arguments.size() ? int(call.Arguments[i]) : fallback;
}

using TOperation = std::function<void(TPaintingSession&, const TDeveloperCall&)>;

const std::map<std::string, TOperation>& Operations()
{
    static const std::map<std::string, TOperation> ops = {
        {"FixMaskMapShiftedValues", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixMaskMapShiftedValues(); }},
        {"RectifyDryMaskAfterLoad", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().RectifyDryMaskAfterLoad(); }},
        {"ClearDryMaskZWChannels", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().ClearDryMaskZWChannels(); }},
        {"ClearSupPaintMap", [](TPaintingSession& s, const TDeveloperCall&) { s.Paper().ClearSupPaintMap(); }},
        {"AssignDryMaskFromMaskMapTch", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().AssignDryMaskFromMaskMapTch(); }},
        {"FixLastDab", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixLastDab(); }},
        {"SmoothenAggreMap", [](TPaintingSession& s, const TDeveloperCall& c) { s.Sim().SmoothenAggreMap(IntArg(c, 0, 3)); }},
        {"RunDampPaintExchange", [](TPaintingSession& s, const TDeveloperCall&) { s.Sim().RunDampPaintExchange(); }},
        {"GenerateAllPasses", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().ApartGenerator().GenerateAllPasses(); }},
        {"ClearFlowMask", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FlowMaskGenerator().ClearFlowMask(); }},
        {"GenerateLICPattern", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FlowMaskGenerator().GenerateLICPattern(); }},
        {"PadFlowMask", [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().FlowMaskGenerator().PadFlowMask(IntArg(c, 0, 5)); }},
        {"ClearPickup", [](TPaintingSession& s, const TDeveloperCall&) { s.Sim().PigmentBlender().ClearPickup(); }},
        {"UpdateDryMaskMapMipmap", [](TPaintingSession& s, const TDeveloperCall&) { s.Paper().UpdateDryMaskMapMipmap(true); }},
        {"RemoveLaidPureWater", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().RemoveLaidPureWater(); }},
        {"FixMaskMap_mx_rho", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixMaskMap_mx_rho(); }},
        {"ConvertToUseDryAttribMap",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertToUseDryAttribMap(); }},
        {"ConvertFormatToUseDefaultApart",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertFormatToUseDefaultApart(); }},
        {"ConvertDryAttribMapMergeSP_WetIntoSP_FB_All",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertDryAttribMapMergeSP_WetIntoSP_FB_All(); }},
    };
    return ops;
}

} // namespace

bool RunDeveloperOperation(TFormMain& window, const TDeveloperCall& call)
{
    TPaintingSession* session = window.Session();
    const auto op = Operations().find(call.Operation);
    std::ostringstream line;
    line << "Developer: " << call.Operation;
    for (double a : call.Arguments) line << ' ' << a;
    window.Commands().Log(line.str());
    if (!session || op == Operations().end() || !window.CanUndoRedoNow()) return false;
    window.Canvas()->makeCurrent();
    if (call.SavesUndo) {
        TMyRect whole;
        whole.Left = -1;
        whole.Top = whole.Right = whole.Bottom = 0;
        session->Undo().SaveToUndo(true, NewUndoOperation(TUndoAction::uaActiveLayer, whole, true, TQuarter::qtUndefined, 0), true);
    }
    op->second(*session, call);
    window.Commands().NoteChange();
    window.Commands().ShowPaintChanged();
    return true;
}

} // namespace quillora
