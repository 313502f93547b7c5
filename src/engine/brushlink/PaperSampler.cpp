#include "engine/brushlink/PaperSampler.h"

#include "gl/GLTextureTransfer.h"

#include <array>

namespace quillora {

namespace {

TGLSLShader& SamplerProgram(TShaderSet& shaders)
{
    TGLSLShader& sh = shaders.Component("ShTexSampler");
    if (!sh.HasProgram()) shaders.Load("ShTexSampler");
    return sh;
}

} // namespace

TPaperSampler::TPaperSampler(TTextureOp& textureOp)
    : FTextureOp(textureOp), FShader(SamplerProgram(textureOp.Shaders()))
{
    FOutput.SetLabel("PaperSamplerOutput");
}

glm::vec4 TPaperSampler::Sample(TGLTexture* texMap, const glm::vec2& scenePos, const glm::vec2& paperSize)
{
    if (texMap == nullptr) return glm::vec4(0.0f);
    FSamplePos = {scenePos.x / paperSize.x + 0.5f, 0.5f - scenePos.y / paperSize.y};
    auto previous = FShader.OnApply;
    FShader.OnApply = [&](TGLSLShader& sh) {
        sh.SetSampler("TexMap", *texMap);
        sh.SetUniform("uSp", FSamplePos);
    };
    struct TRestore {
        TGLSLShader& Sh;
        TGLSLShader::THandler Saved;
        ~TRestore() { Sh.OnApply = std::move(Saved); }
    } restore{FShader, std::move(previous)};
    // The operator's scissor box (if any) must not cut the 1 x 1 output.
    const bool scissor = FTextureOp.UseScissor();
    FTextureOp.ClearScissor();
    FTextureOp.ProcessTexture(FOutput, FShader, false);
    if (scissor) FTextureOp.SetScissorBox(FTextureOp.ScissorBox());
    std::array<float, 4> texel{};
    ReadTexture(FOutput, GL_FLOAT, std::as_writable_bytes(std::span(texel)));
    return {texel[0], texel[1], texel[2], texel[3]};
}

} // namespace quillora
