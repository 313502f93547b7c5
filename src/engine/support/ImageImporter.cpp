/*
 * Plans where a picture lands on the paper, runs it through the import shader and puts the result
 * into the three settled maps. Plan fixes size and margins before any map is touched; Run then
 * takes one of two routes. A full import without growth draws straight into the settled maps'
 * write copies, its undo step saved just before. Growth or a single stage works on the scratch
 * arrays a and b, after which Apply saves the undo step, grows the paper if planned and copies the
 * result in. The shader reads its inputs from the simulation's shared Effects, which Run fills and
 * empties again.
 */
#include "engine/support/ImageImporter.h"

#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Finally.h"
#include "params/EngineHost.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillora {

namespace {

// Serves both as the stage list of a full import and as the pattern IsFullImport compares against,
// so the contents of the list select the single-pass route.
constexpr int FullImportStages[] = {0, 1, 1, 1, 2, 2, 2, 3, 4};
constexpr const char* ExpandQuestion = "Expand paper to accommodate import image?";

// Rounds up for positive operands: 3001 texels at ratio 2 give (3001 + 1) / 2 = 1501, where plain
// division would lose the last texel.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

} // namespace

TImageImporter::TImageImporter(TSimSupport& support) : FSupport(support) {}

TImportPlan TImageImporter::Plan(int pictureWidth, int pictureHeight, int expandFlag)
{
    if (pictureWidth < 1 || pictureHeight < 1) throw EImportError("The picture is empty");
    TModPaintSim& sim = FSupport.Sim();
    TImportPlan plan;
    plan.Dims = sim.Dimensons();
    const TDim2D D = plan.Dims.GetDryMaskDim();
    if (pictureWidth > D.Width || pictureHeight > D.Height) {
        // The host is asked only when the picture is larger in at least one direction; a picture
        // that fits never grows the paper, even with expandFlag above 0.
        plan.Expand = expandFlag < 0 ? sim.Engine().Host().AskExpandPaperForImport(ExpandQuestion) : expandFlag > 0;
    }
    if (!plan.Expand) return plan;
    // The new paint map holds the picture at one picture texel per dry-mask texel.
    const int ratio = plan.Dims.DryMaskRatio;
    const TDim2D P = plan.Dims.GetPaintMapDim();
    // Taking the larger of picture and dry mask per side means growth never shrinks the other
    // side. With a 2048 x 1536 dry mask at ratio 2, a 3001 x 1000 picture gives 1501 x 768
    // paint-map texels.
    const int width = CeilDiv(std::max(pictureWidth, D.Width), ratio);
    const int height = CeilDiv(std::max(pictureHeight, D.Height), ratio);
    const int largest = MaxPaperSide(ratio);
    if (width > largest || height > largest)
        throw EImportError("The picture (" + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
                           ") needs a paper of " + std::to_string(width) + " x " + std::to_string(height) +
                           ", larger than this graphics card takes (" + std::to_string(largest) + " a side)");
    const int dW = width - P.Width, dH = height - P.Height;
    // The second margin of each direction takes the odd texel, so the two add up to exactly the
    // growth: 1501 - 1024 = 477 splits into 238 and 239.
    plan.Margins = {dW / 2, dH / 2, dW - dW / 2, dH - dH / 2};
    plan.Dims.Assign(width, height, plan.Dims.LBMRatio, ratio, plan.Dims.OutputScale);
    return plan;
}

bool TImageImporter::ImportImage(TGLTexture& picture, int expandFlag, bool saveUndo)
{
    return Run(picture, expandFlag, saveUndo, FullImportStages);
}

bool TImageImporter::ImportImage(TGLTexture& picture, int expandFlag, bool saveUndo, int stage)
{
    const int stages[] = {stage};
    return Run(picture, expandFlag, saveUndo, stages);
}

namespace {

// The full import's nine stages in one pass (ImportDryPaint.fp, stage 5).
constexpr float FullImportPass = 5.0f;
// The import program's own stages are 0 to 4; any other leaves every texel as it is.
constexpr int LastImportStage = 4;
constexpr float NoImportStage = -1.0f;

// The dry-mask texels the picture lands on, with a texel to spare on each side, within the map.
TMyRect PictureRect(TDim2D d, glm::vec2 offset, int width, int height)
{
    // Centring can put the picture on half texels, hence floor and ceil. An 801 wide picture on a
    // 1000 wide mask starts at 99.5, giving 98 to 902. A larger picture that does not grow the
    // paper has a negative offset, and the intersection cuts it to the map.
    TMyRect r{int(std::floor(offset.x)) - 1, int(std::floor(offset.y)) - 1, int(std::ceil(offset.x + float(width))) + 1,
              int(std::ceil(offset.y + float(height))) + 1};
    r.Intersect(TMyRect{0, 0, d.Width, d.Height});
    return r;
}

bool IsFullImport(std::span<const int> stages)
{
    return std::equal(stages.begin(), stages.end(), std::begin(FullImportStages), std::end(FullImportStages));
}

} // namespace

bool TImageImporter::Run(TGLTexture& picture, int expandFlag, bool saveUndo, std::span<const int> stages)
{
    TModPaintSim& sim = FSupport.Sim();
    FLastError.clear();
    // Planned outside the try block, so a refused picture reaches the caller as EImportError
    // instead of being turned into a false return.
    const TImportPlan plan = Plan(picture.Width(), picture.Height(), expandFlag);
    const TDim2D D = plan.Dims.GetDryMaskDim();
    TGLMatLibPingPong& dry = sim.DryPaintSet();
    TTextureOp& op = sim.TextureOp();
    static constexpr std::array<const char*, 3> Names{"DryPaintMap", "DryMaskMap", "DryAttribMap"};

    // Scratch maps of the new size. Without growth the first pass reads the settled maps
    // themselves; with it, copies grown as the paper would grow them.
    std::array<TGLTexture, 3> a, b;
    TSimEffectInputs& fx = sim.Effects;
    // These inputs point at the local scratch maps and the caller's picture. Being declared after
    // a and b, this guard runs before they are destroyed, so no pointer to them outlives the call.
    TFinally reset{[&fx] {
        fx.ImportSources = {};
        fx.ImportImage = nullptr;
    }};
    const bool full = IsFullImport(stages);
    bool committed = false;
    try {
        const glm::vec4 apart{sim.DefaultApartValue(), 0.0f, 0.0f, 0.0f};
        const glm::vec4 border[3] = {sim.GetPaintMapClearColor(), apart, apart};
        std::array<TGLTexture*, 3> source{&dry.Read(Names[0]), &dry.Read(Names[1]), &dry.Read(Names[2])};
        // Single stages need copies even without growth, because the loop below swaps a and b
        // after its pass. Only the full import without growth can read the settled maps directly.
        if (plan.Expand || !full) {
            for (std::size_t i = 0; i < 3; ++i) {
                op.CloneTex(a[i], dry.Read(Names[i]));
                if (plan.Expand) op.CropExpand(a[i], plan.Margins.Scaled(plan.Dims.DryMaskRatio), border[i]);
                source[i] = &a[i];
            }
        }
        for (std::size_t i = 0; i < 3; ++i) b[i].InitFormatSize(D.Width, D.Height, source[i]->Format());
        // Dry-mask texel centres to picture coordinates: the picture centred, texel for texel.
        const glm::vec2 offset = (glm::vec2(D.Width, D.Height) - glm::vec2(picture.Width(), picture.Height())) * 0.5f;
        // The translation applies first, then the scaling to 0..1. For an 800 wide picture on a
        // 1000 wide mask the offset is 100, so the mask's centre 500 becomes 400 / 800 = 0.5.
        fx.ImportPlaneMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / float(picture.Width()), 1.0f / float(picture.Height()), 1.0f)) *
                               glm::translate(glm::mat4(1.0f), glm::vec3(-offset, 0.0f));
        fx.ImportImage = &picture;
        fx.ImportMode = ImportMode == TImportMode::imReplace ? 1.0f : 0.0f;
        TGLSLShader& sh = sim.Shader("ShImportDryPaint");
        if (full) {
            // No drawing happens in this loop: it only announces the stages that the one pass
            // below covers. A throw from the observer comes before the undo step and before any
            // settled map is written.
            for (int stage : FullImportStages) {
                FProcessStage = stage;
                if (OnBeforeStage) OnBeforeStage(stage);
            }
            fx.ImportStage = FullImportPass;
            fx.ImportSources = source;
            if (!plan.Expand) {
                // Without growth the pass writes the settled maps' write copies under the
                // picture (texels beside it pass unchanged), after the undo step; a fault there
                // drops the step and the write copies take the read copies back, so nothing
                // changed. On success the read copies take the rectangle.
                const TMyRect rect = PictureRect(D, offset, picture.Width(), picture.Height());
                SaveUndoStep(plan, saveUndo);
                TGLTexture* targets[3] = {&dry.Write(Names[0]), &dry.Write(Names[1]), &dry.Write(Names[2])};
                try {
                    op.SetScissorBox({rect.Left, rect.Top, rect.GetWidth(), rect.GetHeight()});
                    op.ProcessTexture(targets, sh);
                } catch (...) {
                    // The scissor box limited the pass to rect, so restoring rect is enough. The
                    // undo step is cancelled only if this call saved one, otherwise an earlier
                    // action's step would be dropped. Rethrowing leaves the reporting to the outer
                    // handler.
                    for (const char* name : Names) dry.CopyPingToPong(dry.IndexOf(name), rect);
                    if (saveUndo) FSupport.UndoManager().CancelLastSaveUndo();
                    throw;
                }
                for (const char* name : Names) dry.CopyPongToPing(dry.IndexOf(name), rect);
                committed = true;
            } else {
                TGLTexture* targets[3] = {&b[0], &b[1], &b[2]};
                op.ProcessTexture(targets, sh);
                std::swap(a, b);
            }
        } else {
            for (int stage : stages) {
                FProcessStage = stage;
                // A stage number outside 0 to 4 must not reach the shader as it is: 5 would select
                // the full import's combined pass. It is drawn as -1 instead, while ProcessStage
                // still reports the number asked for.
                fx.ImportStage = stage >= 0 && stage <= LastImportStage ? float(stage) : NoImportStage;
                if (OnBeforeStage) OnBeforeStage(stage);
                fx.ImportSources = {&a[0], &a[1], &a[2]};
                TGLTexture* targets[3] = {&b[0], &b[1], &b[2]};
                op.ProcessTexture(targets, sh);
                // The swap exchanges the textures, not the array slots, so a holds the newest
                // result, which is what Apply is given.
                std::swap(a, b);
            }
        }
    } catch (const EQuilloraError& e) {
        FLastError = std::string("The picture could not be imported: ") + e.what();
        if (sim.OnConsole) sim.OnConsole(FLastError);
        sim.Engine().Host().ShowNotification("Import", FLastError);
        return false;
    }
    // The maps and the undo step are already in place here; going on to Apply would save a second
    // step for the same import.
    if (committed) {
        if (FSupport.Paper()) FSupport.Paper()->SetHasContent(true);
        return true;
    }
    TGLTexture* result[3] = {&a[0], &a[1], &a[2]};
    Apply(plan, saveUndo, result);
    return true;
}

void TImageImporter::SaveUndoStep(const TImportPlan& plan, bool saveUndo)
{
    if (!saveUndo) return;
    TUndoOperation op = NewUndoOperation(plan.Expand ? TUndoAction::uaCropExpand : TUndoAction::uaSettledPaintOnly,
                                         WholeTextureRect, true, TQuarter::qtUndefined, 0);
    op.Delta = plan.Margins;
    FSupport.UndoManager().SaveToUndo(true, op, true);
}

void TImageImporter::Apply(const TImportPlan& plan, bool saveUndo, TGLTexture* result[3])
{
    TModPaintSim& sim = FSupport.Sim();
    TPaper* paper = FSupport.Paper();
    // The step has to be saved while the simulation still has its old size and old settled paint,
    // both of which are replaced below.
    SaveUndoStep(plan, saveUndo);
    if (plan.Expand) {
        const bool changed = plan.Dims.IsDifferent(sim.Dimensons());
        if (!sim.InitTextures(plan.Dims, changed, false, TCropExpandOp{true, plan.Margins}))
            throw EImportError("The paper could not grow to hold the picture");
        if (paper) {
            paper->PaintSimDimensons.Assign(plan.Dims);
            paper->UpdateSizeFactors();
            paper->LayerManager.CropExpand(plan.Margins, plan.Dims.DryMaskRatio, plan.Dims.LBMRatio);
        }
        const TDim2D D = plan.Dims.GetDryMaskDim();
        if (sim.OnConsole) sim.OnConsole("Changing paper dim to " + std::to_string(D.Width) + " x " + std::to_string(D.Height));
    }
    TGLMatLibPingPong& dry = sim.DryPaintSet();
    static constexpr std::array<const char*, 3> Names{"DryPaintMap", "DryMaskMap", "DryAttribMap"};
    // The read copies are looked up only after InitTextures, when they have the planned size.
    // Copying each on to its write copy leaves both holding the same paint.
    for (std::size_t i = 0; i < 3; ++i) {
        sim.TextureOp().CopyTexture(dry.Read(Names[i]), *result[i]);
        dry.CopyPingToPong(dry.IndexOf(Names[i]));
    }
    if (paper) paper->SetHasContent(true);
}

void TImageImporter::FlattenSettledPaint()
{
    TModPaintSim& sim = FSupport.Sim();
    sim.ProcessSetMap(sim.DryPaintSet(), "DryPaintMap", sim.Shader("ShPaintSettleFlatten"), false, false);
}

} // namespace quillora
