#pragma once
// TArtworkRenderer: the artwork as a picture, without a window. It renders the layers with the
// view cache's programs into stacks of its own (the layers below the active one, the active layer,
// the layers above) and composes them over the paper (base colour, tint, relief) at the paint-map
// size. Tests, benchmarks and the render tool use it.

#include "engine/display/PaintDisplay.h"
#include "engine/display/CasePrograms.h"
#include "foundation/Bitmap32.h"
#include "gl/GLTexture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

// The part of the paper a snapshot covers: the whole paper or one of its quarters.
enum class TSnapPartMode : std::uint8_t { smWhole, smTopLeft, smTopRight, smBottomLeft, smBottomRight };

struct TPixelRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TPixelRect&) const = default;
};

// The pixels of an output of width x height that a part covers (row 0 at the top). The left
// quarters are width div 2 wide and the right ones width - width div 2 (heights alike), so the
// four join to exactly the whole output whatever its parity.
TPixelRect SnapPartRect(int width, int height, TSnapPartMode part);

struct TArtworkRenderOptions {
    // false: as the screen shows it (wet paper darker, opaque); true: as a picture file (no
    // wetness, alpha by the artwork's render mode, straight colour).
    bool Export = false;
    // The whole output's size; 0 means the paint-map size.
    int OutputWidth = 0, OutputHeight = 0;
    // The part of that output RenderBitmap delivers.
    TSnapPartMode Part = TSnapPartMode::smWhole;
};

// The pixels of `part` of the picture scaled to width x height. Each output pixel samples the
// picture bilinearly at its centre, weighting colours by alpha, in integer arithmetic: a part is
// bit for bit the same pixels as the whole output holds there, and an output of the picture's own
// size is the picture itself.
TBitmap32 ResamplePicturePart(const TBitmap32& picture, int width, int height, TSnapPartMode part);

class TArtworkRenderer {
public:
    TArtworkRenderer(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display);
    TArtworkRenderer(const TArtworkRenderer&) = delete;
    TArtworkRenderer& operator=(const TArtworkRenderer&) = delete;

    // Renders into target, which takes the paint-map size (its format is kept: RGBA8 for pictures,
    // float to measure). Needs the context; allocates five half-float stacks of the paint-map
    // size on first use and keeps them.
    void Render(TGLTexture& target, const TArtworkRenderOptions& options = {});
    // Renders into an RGBA8 picture as the canvas shows the paper: row 0 at the top, which is
    // the paper's -z edge (scene x runs to the right, z down the picture). With an output size
    // the paint-map picture is scaled to it (ResamplePicturePart) and the part asked for is
    // returned.
    TBitmap32 RenderBitmap(const TArtworkRenderOptions& options = {});
    // The same into picture, whose memory is reused when it already has the size read back (an
    // exporter keeps one between pictures: fresh pages cost more than rendering them).
    void RenderBitmap(const TArtworkRenderOptions& options, TBitmap32& picture);
    // Renders and writes a PNG (EQuilloraError naming the file when it cannot be written; an
    // existing file is then left as it was).
    void RenderToPNG(const std::string& fileName, const TArtworkRenderOptions& options = {});

    // Whole-picture passes draw with their programs compiled for the case at hand (the same
    // pixels as the general programs, fewer operations per pixel); false draws with the general
    // programs, to compare.
    bool FixedCasePrograms = true;
    // Passes of the last Render drawn with a program fixed to its case.
    int FixedCasePasses() const { return FCases.FixedPasses(); }

private:
    TGLTexture* ComposeLayers(int fromIndex, int toIndex, TGLTexture (&pair)[2]);
    // Draws program over target, compiled for its case (see TCasePrograms).
    void DrawPass(TGLTexture& target, TGLSLShader& program, TCaseOf caseOf, TGLTexture* wetMap = nullptr);

    TModPaintSim& FSim;
    TPaper& FPaper;
    TPaintDisplay& FDisplay;
    TGLTexture FBelow[2], FAbove[2], FActive, FPicture;
    TCasePrograms FCases;
};

// Writes the picture as an 8-bit RGBA PNG through a temporary file renamed over fileName, so a
// failed write never leaves a damaged file. Throws EQuilloraError naming the file.
void SaveBitmap32ToPNG(const TBitmap32& bitmap, const std::string& fileName);

} // namespace quillora
