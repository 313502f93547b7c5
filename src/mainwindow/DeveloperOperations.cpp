/*
 * Carries out a maintenance action given by name and number arguments on the open painting. A
 * table built once maps names to small functions that call into the simulation, the paper and the
 * support objects. The dispatcher at the end logs the call, then picks one of three routes: the
 * two map-file operations with their file dialog, the image stage import, or the table. On the
 * table route it refuses first, then takes the canvas's context, saves an undo step if asked, runs
 * the operation and reports the change. Keeping that order means a refused call leaves no undo
 * step behind.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/DeveloperOperations.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/ApartGenerator.h"
#include "engine/support/FlowMaskGenerator.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/FileIOManager.h"
#include "files/ui/DialogSnapshotReady.h"
#include "foundation/Console.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"

#include <QFileDialog>

#include <functional>
#include <map>
#include <sstream>

namespace quillora {

namespace {

// Reads argument i as a whole number, or gives the fallback when the call has too few arguments.
// The cast drops the fraction, so 2.9 becomes 2; values must fit an int.
int IntArg(const TDeveloperCall& call, std::size_t i, int fallback)
{
    return i < call.Arguments.size() ? int(call.Arguments[i]) : fallback;
}

using TOperation = std::function<void(TPaintingSession&, const TDeveloperCall&)>;

// The table is built at the first call and stays unchanged afterwards, so iterators into it remain
// valid. Its functions capture nothing and get the painting at each call, which lets the table
// outlast any one painting. Names must match exactly, including case, and a name entered twice
// would silently keep a single entry.
const std::map<std::string, TOperation>& Operations()
{
    static const std::map<std::string, TOperation> ops = {
        {"FixMaskMapShiftedValues", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixMaskMapShiftedValues(); }},
        {"RectifyDryMaskAfterLoad", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().RectifyDryMaskAfterLoad(); }},
        {"ClearDryMaskZWChannels", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().ClearDryMaskZWChannels(); }},
        {"ClearSupPaintMap", [](TPaintingSession& s, const TDeveloperCall&) { s.Paper().ClearSupPaintMap(); }},
        // The active layer's dry mask to its empty value (the default apart value), and its
        // settled paint to the paint map's: both textures of the pair.
        {"ClearDryMask",
         [](TPaintingSession& s, const TDeveloperCall&) {
             // The texture is looked up by name within the dry set. Only the first channel takes
             // the default apart value; the other three become zero.
             TGLMatLibPingPong& dry = s.Sim().DryPaintSet();
             dry.ClearTexture(dry.IndexOf("DryMaskMap"), glm::vec4(s.Sim().DefaultApartValue(), 0.0f, 0.0f, 0.0f));
         }},
        {"ClearDryPaintMap",
         [](TPaintingSession& s, const TDeveloperCall&) {
             TGLMatLibPingPong& dry = s.Sim().DryPaintSet();
             dry.ClearTexture(dry.IndexOf("DryPaintMap"), s.Sim().GetPaintMapClearColor());
         }},
        {"NegateColor",
         [](TPaintingSession& s, const TDeveloperCall&) {
             // The layer's five texture sets are handed over as addresses of the simulation's own
             // objects, so the negation works on the live maps and not on copies.
             TModPaintSim& sim = s.Sim();
             s.Paper().NegateColor(sim.TextureOp(), TActiveLayerMLPPSet{&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(),
                                                                         &sim.DryPaintSet(), &sim.FlowMaskSet()});
         }},
        {"CleanColorMaskedByFB", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().CleanColorMaskedByFB(true); }},
        {"AssignDryMaskFromMaskMapTch", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().AssignDryMaskFromMaskMapTch(); }},
        {"FixLastDab", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixLastDab(); }},
        {"SmoothenAggreMap", [](TPaintingSession& s, const TDeveloperCall& c) { s.Sim().SmoothenAggreMap(IntArg(c, 0, 3)); }},
        {"RunDampPaintExchange", [](TPaintingSession& s, const TDeveloperCall&) { s.Sim().RunDampPaintExchange(); }},
        {"GenerateAllPasses", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().ApartGenerator().GenerateAllPasses(); }},
        {"ClearFlowMask", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FlowMaskGenerator().ClearFlowMask(); }},
        {"GenerateLICPattern", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FlowMaskGenerator().GenerateLICPattern(); }},
        {"PadFlowMask", [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().FlowMaskGenerator().PadFlowMask(IntArg(c, 0, 5)); }},
        {"ClearPickup", [](TPaintingSession& s, const TDeveloperCall&) { s.Sim().PigmentBlender().ClearPickup(); }},
        // Under the stamp of the program's effector manager, which follows the brush's tip.
        {"PickupPaint",
         [](TPaintingSession& s, const TDeveloperCall&) {
             // Asked for at each call because the stamp depends on the current brush; null means
             // there is nothing to pick up under.
             TEffectorManager* effectors = s.Head().EffectorManager();
             if (!effectors) {
                 ConsoleSay("Pickup: the brush has no stamp");
                 return;
             }
             s.Sim().PigmentBlender().PickupPaint(effectors->Stamp2D);
         }},
        {"UpdateDryMaskMapMipmap", [](TPaintingSession& s, const TDeveloperCall&) { s.Paper().UpdateDryMaskMapMipmap(true); }},
        {"RemoveLaidPureWater", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().RemoveLaidPureWater(); }},
        {"FixMaskMap_mx_rho", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixMaskMap_mx_rho(); }},
        {"ConvertToUseDryAttribMap",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertToUseDryAttribMap(); }},
        {"ConvertFormatToUseDefaultApart",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertFormatToUseDefaultApart(); }},
        {"ConvertDryAttribMapMergeSP_WetIntoSP_FB_All",
         [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FormatConverter().ConvertDryAttribMapMergeSP_WetIntoSP_FB_All(); }},
        {"ConvertToRGBAMode",
         [](TPaintingSession& s, const TDeveloperCall& c) {
             // The argument stays fractional here, which is why IntArg is not used: it would turn
             // 0.5 into 0.
             s.Support().AlphaModeMan().ConvertToRGBAMode(c.Arguments.empty() ? 0.0f : float(c.Arguments[0]));
         }},
        {"ConvertFormatToRGB",
         [](TPaintingSession& s, const TDeveloperCall&) {
             // The paint is converted first and the mode set after it. From then on the mode test
             // in RunDeveloperOperation refuses the operations meant for RGBA paint.
             s.Support().FormatConverter().ConvertFormatToRGB();
             s.Support().AlphaModeMan().SetMode(TArtworkAlphaMode::laAlphaFromRGB);
         }},
        {"RunPass", [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().ApartGenerator().RunPass(IntArg(c, 0, 1), true); }},
        // Pass 4 over its own mask ranges ("Run P1") or over those of pass 2 ("Run P2").
        {"RunPass4", [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().ApartGenerator().RunPass4(IntArg(c, 0, 1) != 2); }},
        {"GenerateFlowPattern",
         [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().FlowMaskGenerator().GenerateFlowPattern(IntArg(c, 0, 1)); }},
        {"FixDryPaintMapMipmap", [](TPaintingSession& s, const TDeveloperCall&) { s.Support().FixDryPaintMapMipmap(); }},
        // The blur mode's item 1 ("2-Pass") runs the two-pass blur; the second argument the edge pass.
        {"Generate",
         [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().ApartGenerator().Generate(IntArg(c, 0, 1) == 1, IntArg(c, 1, 1) != 0); }},
        {"GenerateGaussian", [](TPaintingSession& s, const TDeveloperCall& c) { s.Support().Stamp2DTextures().GenerateGaussian(IntArg(c, 0, 128)); }},
        {"GenerateLayerSDF",
         [](TPaintingSession& s, const TDeveloperCall& c) {
             // Each argument is one layer number, handled in the order given: arguments 0 and 2
             // make two calls. With no arguments nothing is generated.
             for (double layer : c.Arguments) s.Support().GenerateLayerSDF(int(layer));
         }},
        {"ExpandSDF",
         [](TPaintingSession& s, const TDeveloperCall& c) { s.Display().SDFGenerator().ExpandSDF(IntArg(c, 0, 1), IntArg(c, 1, 0) != 0); }},
    };
    return ops;
}

// Operations on premultiplied paint only: artwork in the RGB mode is refused with a message.
bool RGBAOnly(const std::string& operation) { return operation == "RemoveLaidPureWater"; }

// The active layer's dry-stroke map (argument 0: 0) or settled-paint map (1) to a picture file
// or back from one, through a file dialog; before a map is read, unsaved work may be saved. A
// trial (argument 1: 1) asks the same and stops there. A written map is announced as a
// "Texture map"; a failure names its cause.
bool RunMapFileOperation(TFormMain& window, const TDeveloperCall& call)
{
    // The caller lets just two names through, so whatever is not the save is taken as the load.
    const bool save = call.Operation == "SaveDryMaskMapToFile";
    const bool settled = IntArg(call, 0, 0) != 0;
    const bool trial = IntArg(call, 1, 0) != 0;
    const QString caption = save ? (settled ? Tr("Export Settled Paint Map") : Tr("Export DryStokeMap"))
                                 : (settled ? Tr("Import Settled Paint Map") : Tr("Import DryStokeMap"));
    QFileDialog dialog(&window, caption, QString(), Tr("Image files") + " (*.png *.bmp *.jpg *.jpeg)");
    // Set before the other properties, because the choice between Qt's own dialog and the
    // platform's decides which dialog those properties apply to.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while loading accepts an existing file
    // only.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an extension gets one, so "map" is saved as "map.png"; a typed
    // extension is kept.
    if (save) dialog.setDefaultSuffix("png");
    // The pause is lifted straight after the dialog and before any return, so a cancelled dialog
    // cannot leave the painting paused.
    window.SetPauseForDialogInteraction(true);
    const int answer = TModalAnswerer::Exec(dialog, caption);
    window.SetPauseForDialogInteraction(false);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // Qt converts to UTF-8 here, and the error message below converts back the same way, so names
    // with accents survive the round trip.
    const std::string file = dialog.selectedFiles().first().toStdString();
    // A map read in changes the painting: unsaved work may be saved first (Cancel stops here).
    if (!save && !window.Commands().PromptSaveArtwork(TPromptType::ptLoadNew, file)) return false;
    // Returning false tells the caller that nothing was done, so a trial neither notes a change
    // nor redraws, and no map is read or written.
    if (trial) return false;
    TFileIOManager& io = *window.Commands().IO();
    // Taken after the dialogs and not before: a modal dialog runs its own event loop, in which
    // other drawing may make a different context current.
    window.Canvas()->makeCurrent();
    const bool done = save ? io.UserSaveDryMaskMapToFile(file, settled) : io.LoadDryMaskMapFromFile(file, settled);
    if (!done) {
        // The message shows the file on its first line and the cause from the file manager on the
        // second.
        ShowErrorDialog(Tr("Error"), QString::fromStdString(file + "\n" + io.LastErrorMsg), false);
        return false;
    }
    // Only an export is announced; after an import the caller's refresh shows the result on the
    // canvas.
    if (save) {
        TDialogSnapshotReady ready(&window);
        ready.ShowModalWithSec("Texture map", file, true, 0);
    }
    return true;
}

// These two names are not in the table and would otherwise be refused as unknown. A name added
// here also needs handling in RunMapFileOperation, which tells the two apart by the save's name
// alone.
bool IsMapFileOperation(const std::string& operation)
{
    return operation == "SaveDryMaskMapToFile" || operation == "LoadDryMaskMapFromFile";
}

} // namespace

// Besides a busy painting or an unknown name, false also means that there is no painting, that the
// artwork's mode was refused, or that a file operation was cancelled, failed or was a trial. True
// on the table route means the operation was run, as the table's functions report no result of
// their own.
bool RunDeveloperOperation(TFormMain& window, const TDeveloperCall& call)
{
    TPaintingSession* session = window.Session();
    const auto op = Operations().find(call.Operation);
    // Logged ahead of every test, so refused and unknown calls appear in the log too. RunPass with
    // the argument 2 gives "Developer: RunPass 2".
    std::ostringstream line;
    line << "Developer: " << call.Operation;
    for (double a : call.Arguments) line << ' ' << a;
    window.Commands().Log(line.str());
    // This route does not look at the call's undo flags; the operation asks its own questions
    // through dialogs instead.
    if (session && IsMapFileOperation(call.Operation) && window.CanUndoRedoNow()) {
        const bool done = RunMapFileOperation(window, call);
        if (done) {
            window.Commands().NoteChange();
            window.Commands().ShowPaintChanged();
        }
        return done;
    }
    if (session && call.Operation == "ImportImageStage" && window.CanUndoRedoNow()) {
        // A missing argument counts as 0. The change is noted only when the import reports
        // success.
        const bool done = window.Aids().ImportImageStage(IntArg(call, 0, 0));
        if (done) window.Commands().NoteChange();
        return done;
    }
    // While the painting is busy the map-file and import calls skip their own branches and arrive
    // here, where the same test turns them away.
    if (!session || op == Operations().end() || !window.CanUndoRedoNow()) return false;
    // Tested before the undo step is saved, so that a refusal does not add a step that changes
    // nothing.
    if (RGBAOnly(call.Operation) && session->Support().AlphaModeMan().Mode() == TArtworkAlphaMode::laAlphaFromRGB) {
        ShowInfoDialog(Tr("Information"), Tr("This op is for RGBA mode only."), false);
        return false;
    }
    // Made current ahead of both the undo step and the operation, so that the two run in the
    // canvas's context.
    window.Canvas()->makeCurrent();
    if (call.SavesUndo) {
        // The rectangle is not a measured area: Left is -1 and the other three sides are 0. All
        // four are set here, so none depends on the type's defaults.
        TMyRect whole;
        whole.Left = -1;
        whole.Top = whole.Right = whole.Bottom = 0;
        // The scope must cover what the operation changes: one that writes to further layers needs
        // UndoAllLayers set in its call, as the active layer's scope would not bring those back.
        const TUndoAction scope = call.UndoAllLayers ? TUndoAction::uaAllLayersSanRef : TUndoAction::uaActiveLayer;
        // Has to come before the operation, since the step must hold the paint as it was.
        session->Undo().SaveToUndo(true, NewUndoOperation(scope, whole, true, TQuarter::qtUndefined, 0), true);
    }
    op->second(*session, call);
    // Noting the change and refreshing the view follow every operation from the table, so a new
    // entry need not do either itself.
    window.Commands().NoteChange();
    window.Commands().ShowPaintChanged();
    return true;
}

} // namespace quillora
