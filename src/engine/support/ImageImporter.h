#pragma once
// TImageImporter turns a picture into settled paint of the active layer: the picture (a texture
// the caller loaded) is drawn at dry-mask resolution, one picture texel to a dry-mask texel and
// centred, through the import program's stages 0 to 4 (docs/physics-import.md), laid over the
// settled paint or replacing it; the paper first grows to hold the picture when asked to.
//
// Nothing changes until every stage has worked: the stages run on scratch maps of the new size,
// and only their result is copied into the settled paint, after the undo step and the paper's
// growth (without growth, the full import's last pass writes the settled maps' write copies
// after the undo step, and they take over only when it worked). A failed stage leaves paint,
// paper size and undo history as they were and reports it; a picture whose paper would be
// larger than the GPU's largest texture or the largest paper is refused before anything changes.
//
// GL thread only; needs the context current.

#include "engine/gpu/TextureOp.h"
#include "engine/sim/PaintSimDimensions.h"

#include <functional>
#include <span>
#include <string>

namespace quillora {

class TSimSupport;

enum class TImportMode : std::uint8_t { imOver, imReplace };

class EImportError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// How an import places a picture: whether the paper grows, its new size and its margins
// (paint-map texels, as a crop-expand takes them).
struct TImportPlan {
    bool Expand = false;
    TPaintSimDimensons Dims;
    TMargin4i Margins;
};

class TImageImporter {
public:
    explicit TImageImporter(TSimSupport& support);

    TImportMode ImportMode = TImportMode::imReplace;
    // The stage a single-stage import runs at (the settings window's "Run"); the full import
    // sets it to each of its stages as it runs them.
    int ProcessStage() const { return FProcessStage; }
    void SetProcessStage(int stage) { FProcessStage = stage; }

    // The full import: stages 0, 1, 1, 1, 2, 2, 2, 3, 4. expandFlag < 0 asks the host when the
    // picture is larger than the dry mask, 0 never expands, > 0 expands unasked. With saveUndo
    // the import is one undo step (a crop-expand step when the paper grows). False, with
    // LastError and the host told, when a stage failed; throws EImportError for a picture that
    // is refused (nothing changed either way).
    bool ImportImage(TGLTexture& picture, int expandFlag, bool saveUndo);
    // One stage alone, on the settled paint as it is; a stage the import program does not have
    // (above 4) changes nothing but still makes its undo step.
    bool ImportImage(TGLTexture& picture, int expandFlag, bool saveUndo, int stage);
    // The plan of an import of a picture of that size (asks the host when expandFlag < 0 and
    // the picture is larger than the dry mask); throws EImportError for a refused size.
    TImportPlan Plan(int pictureWidth, int pictureHeight, int expandFlag);
    const std::string& LastError() const { return FLastError; }
    // The settled paint evened by the flatten program (docs/physics-pigment.md) into the write
    // copy of DryPaintMap, which then becomes the read copy.
    void FlattenSettledPaint();

    // Observer (a test seam): runs before each stage's pass; a throw there is a fault of that pass.
    std::function<void(int stage)> OnBeforeStage;

private:
    bool Run(TGLTexture& picture, int expandFlag, bool saveUndo, std::span<const int> stages);
    void Apply(const TImportPlan& plan, bool saveUndo, TGLTexture* result[3]);
    void SaveUndoStep(const TImportPlan& plan, bool saveUndo);

    TSimSupport& FSupport;
    int FProcessStage = 0;
    std::string FLastError;
};

} // namespace quillora
