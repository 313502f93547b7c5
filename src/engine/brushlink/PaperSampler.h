#pragma once
// Reads the value of a texture at one paper position back to the CPU (the eye-dropper's probe).

#include "engine/gpu/TextureOp.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace quillora {

// Samples with ShTexSampler into a 1 x 1 single-float output and reads that texel back, so the
// value arrives exactly as the sampler filtered it, in any map format.
class TPaperSampler {
public:
    // The program comes from the operator's shader set (loaded when still empty).
    explicit TPaperSampler(TTextureOp& textureOp);

    // Value of texMap at the scene position (x, y) of a paper of paperSize scene units centred on
    // the origin: texture coordinate (x / width + 0.5, 0.5 - y / height). nullptr gives
    // (0, 0, 0, 0) without touching the GPU. Needs the context current.
    glm::vec4 Sample(TGLTexture* texMap, const glm::vec2& scenePos, const glm::vec2& paperSize);
    // Sample position in texture coordinates of the last Sample.
    const glm::vec2& SamplePos() const { return FSamplePos; }

private:
    TTextureOp& FTextureOp;
    TGLSLShader& FShader;
    TGLTexture FOutput{1, 1, TGLTextureFormat::tfRGBAFloat32};
    glm::vec2 FSamplePos{0.5f, 0.5f};
};

} // namespace quillora
