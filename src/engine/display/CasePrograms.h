#pragma once
// Display programs compiled for the case at hand. A software rasteriser evaluates both sides of
// every branch, so a whole-picture pass costs what all its branches cost together. The display
// programs take the case's conditions at compile time when QUILLORA_CASE is defined; the case is
// read from the values the program's handler sets (the general variant applied without drawing),
// so both variants take the same branches and draw the same pixels, up to the last bits of a
// float where the compiler folds a known constant into the arithmetic (far below an 8-bit step).
// The artwork renderer and the canvas's view caches draw their layer passes and composites
// through it.

#include "gl/GLSLShader.h"
#include "gl/GLTexture.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

// White paper with nothing on it: what an empty layer stack (and an empty paint map in the
// alpha-from-colour mode) holds.
inline constexpr glm::vec4 EmptyStack{1.0f, 1.0f, 1.0f, 0.0f};

// The values of a program's uniforms as its handler set them; nullopt for one it does not have.
class TUniformValues {
public:
    explicit TUniformValues(TGLSLShader& program) : FProgram(program) {}
    std::optional<glm::vec4> Value(std::string_view name) const;

private:
    TGLSLShader& FProgram;
};

using TCaseDefines = std::optional<std::vector<std::string>>;
using TCaseOf = TCaseDefines (*)(const TUniformValues&);

// The layer program: underlay, the shifted settled paint, the layer in range, wet and settled
// paint shown, and which value an empty paint map holds.
TCaseDefines LayerCase(const TUniformValues& u);
// What a pass of the layer program writes, read from the values its handler set: lpEmpty, the
// empty stack on every pixel; lpBelow, the stack it reads ("tUnderlay") as it is; lpDrawn,
// anything else (the pass must be drawn). blankPaint: the value the layer's paint copies hold
// everywhere when they are known to hold nothing else (TCustomPaintLayer::BlankPaint), nullopt
// for a layer that may hold paint; activeSettled: the same for the active layer's settled paint
// (the value its map holds everywhere since a clear), which a layer pass may draw too. A layer
// adds nothing to the stack where it lies beyond the layers or its blank value passes all light,
// and the active layer's settled paint drawn in its pass does not or passes all light too.
enum class TLayerPassOutcome : std::uint8_t { lpDrawn, lpEmpty, lpBelow };
TLayerPassOutcome LayerPassOutcome(const TUniformValues& u, const std::optional<glm::vec4>& blankPaint,
                                   const std::optional<glm::vec4>& activeSettled);

// Whether the streak group ("uEm", "uEo") feathers, dithers or visualises anything; the display
// programs' StreakShown (shaders/lib/PaintDisplay.glsl) keeps the same rule.
bool StreakShown(const glm::vec4& streak, const glm::vec4& on);
// How far (texels of a paint map whose larger side has `texels`) the feathering streaks move a
// read of the paint where water flows: 0 when no streaks show, nullopt when a visualising mode
// shows the water itself everywhere (PaintDisplay.glsl, StreakOffset and StreakVisual).
std::optional<int> StreakWaterReach(const glm::vec4& streak, const glm::vec4& on, int texels);
// The active layer's programs: wet and settled paint shown, the wet paint's streaks, and the empty
// paint map's value.
TCaseDefines ActiveLayerCase(const TUniformValues& u);
// The export composite: the stacks present, transparent paper, paper shade, reference pictures,
// relief and the render mode's alpha mode.
TCaseDefines ExportCompositeCase(const TUniformValues& u);
// The composite on screen: the stacks present, transparent paper, reference pictures, relief,
// wet darkening and the render mode's alpha mode.
TCaseDefines ScreenCompositeCase(const TUniformValues& u);

class TCasePrograms {
public:
    // false: every pass is drawn, with the general program (to compare).
    bool Enabled = true;

    // Runs draw with program compiled for its case; caseOf gives the defines of the case from
    // the values its handler sets (nullptr, or nullopt from it: the general program). wetMap: the
    // paint map the program reads as wet paint, when known; a map holding nothing takes the case
    // without wet paint. The program's own defines are put back afterwards.
    // settledOnly: wetMap is read back only once its content has stayed the same since the last
    // draw (a map rewritten every frame while painting is never read back; it takes the case
    // with wet paint, which is always right). fixedExtras: defines added to a fixed case only.
    void Draw(TGLSLShader& program, TCaseOf caseOf, TGLTexture* wetMap, const std::function<void()>& draw,
              bool settledOnly = false, const std::vector<std::string>& fixedExtras = {});

    // What a pass of the layer program (its handler applied here) would write; always lpDrawn
    // while not Enabled, so that every pass is drawn then.
    TLayerPassOutcome LayerOutcome(TGLSLShader& layerProgram, const std::optional<glm::vec4>& blankPaint,
                                   const std::optional<glm::vec4>& activeSettled);

    // The next Draw begins another pass. A pass drawn in parts (a refresh limited to several
    // boxes draws once per box) asks its settled-only map once: the parts after the first take
    // the first's answer, since nothing between them rewrites the map.
    void NextPass() { ++FPass; }

    // Passes drawn with a program fixed to its case since the last ResetCount.
    int FixedPasses() const { return FFixedPasses; }
    void ResetCount() { FFixedPasses = 0; }

private:
    // Whether every texel of map is `empty` exactly, remembered per map while its content serial
    // stays (a dry layer's map is read back once, not on every picture).
    bool HoldsOnly(TGLTexture& map, const glm::vec4& empty);

    int FFixedPasses = 0;
    struct TEmptyMemo {
        const TGLTexture* Map = nullptr;
        std::uint64_t Storage = 0, Content = 0;
        glm::vec4 Empty{0.0f};
        bool Holds = false;
    };
    std::vector<TEmptyMemo> FEmptyMemos;
    // The content each settled-only map had at the last pass that drew it, and the answer that
    // pass took.
    struct TSeen {
        const TGLTexture* Map = nullptr;
        std::uint64_t Storage = 0, Content = 0;
        std::uint64_t Pass = 0;
        bool Answer = false;
    };
    std::uint64_t FPass = 0;
    std::vector<TSeen> FSeen;
    bool Settled(const TGLTexture& map);
};

} // namespace quillora
