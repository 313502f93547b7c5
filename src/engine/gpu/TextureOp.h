#pragma once
// Whole-texture work outside the simulation step: copies, clones, resizes, crops and expands,
// clears (optionally per channel), negation, alpha multiplication, sub-rectangle copies and
// running any program over one texture or several at once. Plus TRenderPass, through which the
// step fires its named passes, and the margins of every crop and expand.

#include "engine/gpu/ShaderCatalogue.h"
#include "foundation/MyRect.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLScene.h"
#include "gl/GLTexture.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <span>
#include <vector>

namespace quillora {

struct TQuarterParam;

// A texture operation that cannot run: re-entry, an empty result size, a wrong rectangle.
class ETextureOpError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// How far each side of a texture moves outwards, in texels: positive expands, negative crops.
struct TMargin4i {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    void Add(const TMargin4i& delta);
    void Assign(int left, int top, int right, int bottom) { *this = {left, top, right, bottom}; }
    void Clear() { *this = {}; }
    bool IsAllZeros() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    void Reverse() { *this = Reversed(); }
    TMargin4i Reversed() const { return {-Left, -Top, -Right, -Bottom}; }
    // Each side times the scale, rounded to nearest with halves to even.
    TMargin4i Scaled(double scale) const { return Scaled(scale, scale); }
    TMargin4i Scaled(double scaleH, double scaleV) const;
    bool operator==(const TMargin4i&) const = default;
};

// Whether a size change keeps the contents (crop or expand by Delta) or makes textures anew.
struct TCropExpandOp {
    bool ResizeFlag = false;
    TMargin4i Delta;
    void Clear() { *this = {}; }
};

enum class TSrcCopyTextureNegated : std::uint8_t { tnNoNegation, tnNegateRGBOnly, tnNegateRGBA };
enum class TMultiplyAlphaMode : std::uint8_t { maMultiplyAlpha, maInverveMultiplyAlpha };

// Inputs of ShTexSimple; Reset clears everything but TexMap0 and BorderColor, and every
// application resets, so callers set them right before the pass they mean them for.
struct TTexSimpleParams {
    TGLTexture* TexMap0 = nullptr;
    TGLTexture* TexMap1 = nullptr;
    TGLTexture* TexMap2 = nullptr;
    bool Flip = false;
    glm::vec2 Trans{0.0f};        // texture coordinates
    glm::vec4 BorderColor{0.0f};
    bool Negate = false;
    bool ApplyAlpha = false;
    void Reset();
};

// Binds the ShTexSimple uniforms from the record, then resets it.
void ApplyTexSimpleParams(TGLSLShader& shader, TTexSimpleParams& params);

// The rectangle that stands for a whole texture.
inline constexpr TMyRect WholeTextureRect{-1, 0, 0, 0};

// 1 / x when x > 1, else 1.
float DownscaleFactor(float x);

// The texture operator. Owns its pass (quad, framebuffer, "FBOTexOp") and an off-screen buffer
// ("MemViewerTexOp") for passes that must read their own target. Programs come from the shader
// set given at construction (loaded there when still empty). Every call needs the context
// current; all run on the GL thread. Each operation binds its own parameters, so any operator
// gives the same results.
class TTextureOp {
public:
    explicit TTextureOp(TShaderSet& shaders);
    TTextureOp(const TTextureOp&) = delete;
    TTextureOp& operator=(const TTextureOp&) = delete;

    // The general single-target pass: shader (its OnApply binds its inputs) drawn over target.
    // readWrite: the shader may read target (drawn off-screen, then copied in).
    void ProcessTexture(TGLTexture& target, TGLSLShader& shader, bool readWrite);
    // One pass writing all targets (1 to 3) at once; nothing for none. Clears the scissor box.
    void ProcessTexture(std::span<TGLTexture* const> targets, TGLSLShader& shader);
    // Runs shader over an image the size of rect and writes it into rect of target.
    void ProcessTexturePartOf(TGLTexture& target, TGLSLShader& shader, const TMyRect& rect);
    // Renders another pass; with a box, limits that pass to it.
    void RenderPass(TGLFBORenderer& fbo);
    void RenderPass(TGLFBORenderer& fbo, const TScissorBox& box);
    // Renders another pass into these targets (1 to 3) instead of its own.
    void RenderPass(TGLFBORenderer& fbo, std::span<TGLTexture* const> targets);

    // Copies src over dst; a different size scales (the filter of src applies).
    void CopyTexture(TGLTexture& dst, TGLTexture& src, bool readWrite = false);
    // Rectangle copy: whole for WholeTextureRect; same sizes: only rect of dst changes, texel for
    // texel; dst smaller: CopyTextureToSub; else CopyTextureFromSub.
    void CopyTexture(TGLTexture& dst, TGLTexture& src, const TMyRect& rect);
    // rect of src stretched over all of dst; parts of rect outside src take borderColor.
    void CopyTextureToSub(TGLTexture& dst, TGLTexture& src, const TMyRect& rect, const glm::vec4& borderColor);
    // All of src drawn into rect of dst; the rest of dst stays.
    void CopyTextureFromSub(TGLTexture& dst, TGLTexture& src, const TMyRect& rect);
    // dst becomes width x height in src's format, then receives src scaled.
    void CopyTextureResize(TGLTexture& dst, TGLTexture& src, int width, int height);
    // dst becomes src's size and format, then a copy of it.
    void CloneTex(TGLTexture& dst, TGLTexture& src);
    // Moves each side outwards by its delta; the old content lands at (dLeft, dTop), new margins
    // take borderColor. The texture is replaced only when all of it worked. Throws
    // ETextureOpError on re-entry (a nested call could never finish) and for an empty result.
    void CropExpand(TGLTexture& tex, const TMargin4i& delta, const glm::vec4& borderColor = glm::vec4(0.0f));
    void CropExpand(TGLTexture& tex, int dLeft, int dTop, int dRight, int dBottom,
                    const glm::vec4& borderColor = glm::vec4(0.0f))
    {
        CropExpand(tex, TMargin4i{dLeft, dTop, dRight, dBottom}, borderColor);
    }
    bool IsBusy() const { return FIsBusy; }

    // Channels of mask 1 take color, channels of mask 0 keep source's values; without a source
    // or with mask (1, 1, 1, 1) the whole texel becomes color. source may be tex itself.
    void ClearTexture(TGLTexture& tex, const glm::vec4& color, const glm::vec4& mask, TGLTexture* source);
    void ClearTexture(TGLTexture& tex, const glm::vec4& color = glm::vec4(0.0f));
    // Colour inversion in place: 1 - c of the colour channels (tnNegateRGBOnly) or of all four
    // (tnNegateRGBA), in every format; applied twice it restores the texture (half floats to
    // their precision).
    void Negate(TGLTexture& tex, TSrcCopyTextureNegated negation);
    void MultiplyAlpha(TGLTexture& src, TGLTexture& dst, TMultiplyAlphaMode mode);
    void MultiplyAlpha(TGLTexture& tex, TMultiplyAlphaMode mode);
    // Quarter mode: dst becomes src with the painted quarter repeated into the other quarters as
    // param (TQuarterModeMan::GetParam) mirrors or rotates it; dst keeps its size and may be src.
    // A record that names no quarter (a corner without scale, as for qtUndefined) copies src
    // unchanged rather than smearing one texel over the map.
    void RemapToQuarter(TGLTexture& dst, TGLTexture& src, const TQuarterParam& param);

    // ShTexSimple with TexSimpleParams() over target, reading target itself as TexMap0.
    void RenderTexSimpleInPlace(TGLTexture& target);
    // ShTexSimple from src into dst (src and dst differ) with the given record.
    void RenderTexSimple(TGLTexture& dst, TTexSimpleParams params);
    void TranslateTexture(TGLTexture& tex, const glm::vec2& delta, const glm::vec4& clearColor);
    void FlipTextureHorizontally(TGLTexture& tex);
    TTexSimpleParams& TexSimpleParams() { return FTexSimpleParams; }

    // Off-screen buffer: draws src into it (its size and format).
    void CopyTextureToMemViewer(TGLTexture& src);
    // rect of the off-screen image into dst, whose size must equal rect's (else ETextureOpError).
    void CopyMemViewerToTextureBigToSmall(TGLTexture& dst, const TMyRect& rect);
    // The off-screen image from its origin, rect's size, into dst at (rect.Left, rect.Top).
    void CopyMemViewerToTextureSmallToBig(TGLTexture& dst, const TMyRect& rect);
    void FreeMemViewerMemory() { FMemViewer.Release(); FMemViewer.SetSize(0, 0); }
    TGLTexture& MemViewer() { return FMemViewer; }

    // A box limits the next passes of this operator to it (x, y, width, height in texels).
    void SetScissorBox(const TScissorBox& box) { FScissorBox = box; FUseScissor = true; }
    const TScissorBox& ScissorBox() const { return FScissorBox; }
    bool UseScissor() const { return FUseScissor; }
    void ClearScissor() { FUseScissor = false; }

    // Coordinate transform of the copy program: xy shift, zw scale (identity but inside
    // CopyTextureToSub).
    const glm::vec4& TCShiftScale() const { return FTCShiftScale; }
    TShaderSet& Shaders() { return FShaders; }

private:
    using TBind = std::function<void(TGLSLShader&)>;
    // Draws shader (OnApply, then bind) into the targets; viewport = the whole first target, or
    // `region` of it. Applies the scissor box when set.
    void Draw(std::span<TGLTexture* const> targets, TGLSLShader& shader, const TBind& bind, bool useScissor,
              const TScissorBox* region = nullptr);
    // Sets every texel of tex (inside the scissor box when set) to color with the framebuffer's
    // clear.
    void Fill(TGLTexture& tex, const glm::vec4& color);
    // One target, direct or through the off-screen buffer.
    void Run(TGLTexture& target, TGLSLShader& shader, const TBind& bind, bool readWrite);
    void Copy(TGLTexture& dst, TGLTexture& src, TSrcCopyTextureNegated negation, bool readWrite);

    TShaderSet& FShaders;
    TGLSLShader& FShCopy;
    TGLSLShader& FShClear;
    TGLSLShader& FShMulAlpha;
    TGLSLShader& FShTexSimple;
    TGLPaperQuad FQuad;
    TGLFBORenderer FFBO{"FBOTexOp"};
    TGLTexture FMemViewer;
    bool FUseScissor = false;
    TScissorBox FScissorBox;
    bool FIsBusy = false;
    glm::vec4 FTCShiftScale{0.0f, 0.0f, 1.0f, 1.0f};
    TTexSimpleParams FTexSimpleParams;
};

// The operator through which the simulation step fires its named passes.
class TRenderPass {
public:
    explicit TRenderPass(TShaderSet& shaders) : FTextureOp(shaders) {}
    void Render(TGLFBORenderer& fbo) { FTextureOp.RenderPass(fbo); }
    void Render(TGLFBORenderer& fbo, const TScissorBox& box) { FTextureOp.RenderPass(fbo, box); }
    // Frees the operator's off-screen memory.
    void Reset() { FTextureOp.FreeMemViewerMemory(); }
    TTextureOp& TextureOp() { return FTextureOp; }

private:
    TTextureOp FTextureOp;
};

// Wrap on: repeat in both directions; off: clamp to edge.
void SetTextureWrapAround(TGLTexture& tex, bool wrapAround);
void SetMatLibWrapAround(TGLMaterialLibrary& lib, bool wrapAround);
void ClearMatLibTextures(TGLMaterialLibrary& lib, TTextureOp& op);
void CropExpandMatLib(TGLMaterialLibrary& lib, TTextureOp& op, const TMargin4i& delta);
// The texture becomes a blank width x height texture of that format, enabled.
void SetTextureSizeFormat(TGLTexture& tex, int width, int height, TGLTextureFormat format);
void FlipMatLibHorizontally(TGLMaterialLibrary& lib, TTextureOp& op);

} // namespace quillora
