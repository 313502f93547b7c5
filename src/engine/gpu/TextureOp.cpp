/*
 * Copies, clears, resizes, flips and combines textures by drawing a quad with a shader. Most
 * operations hand Run a callback that sets the uniforms; Run calls Draw, which renders through the
 * shared framebuffer FFBO. When a program reads its own target, the drawing goes to the scratch
 * texture FMemViewer and is copied back. FTCShiftScale, FUseScissor and FTexSimpleParams carry
 * settings from one method to the next, so they must be set just before the draw they are meant
 * for and put back after it.
 */
#include "engine/gpu/TextureOp.h"

#include "engine/artwork/ArtworkInfo.h"

#include "foundation/Console.h"
#include "foundation/Finally.h"
#include "gl/GLError.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace quillora {

namespace {

int RoundHalfEven(double v) { return int(std::nearbyint(v)); }  // default rounding: to nearest, ties to even

// Fetches a component and gives it its program at first use. One that already has a program is
// left alone, so a variant chosen elsewhere is kept.
TGLSLShader& Loaded(TShaderSet& shaders, std::string_view name)
{
    TGLSLShader& sh = shaders.Component(name);
    if (!sh.HasProgram()) shaders.Load(name);
    return sh;
}

// A new texture with tex's description (format, filters, wrap, border, label) and a new size.
TGLTexture DescribedLike(const TGLTexture& tex, int width, int height)
{
    TGLTexture t(width, height, tex.Format());
    t.SetMinFilter(tex.MinFilter());
    t.SetMagFilter(tex.MagFilter());
    t.SetWrap(tex.Wrap());
    t.SetBorderColor(tex.BorderColor());
    t.SetLabel(tex.Label());
    return t;
}

// Common part of two boxes: {0,0,10,10} and {6,4,10,10} give {6,4,4,6}.
TScissorBox Intersect(const TScissorBox& a, const TScissorBox& b)
{
    int x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    int x1 = std::min(a.X + a.Width, b.X + b.Width), y1 = std::min(a.Y + a.Height, b.Y + b.Height);
    // For boxes that do not meet, the differences are negative; glScissor rejects negative sizes,
    // so they become 0 and nothing is drawn.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

TScissorBox BoxOf(const TMyRect& r) { return {r.Left, r.Top, r.GetWidth(), r.GetHeight()}; }


} // namespace

void TMargin4i::Add(const TMargin4i& d)
{
    Left += d.Left;
    Top += d.Top;
    Right += d.Right;
    Bottom += d.Bottom;
}

// Ties go to the even neighbour: at scale 0.5 a margin of 5 gives 2.5 and becomes 2, while 7 gives
// 3.5 and becomes 4.
TMargin4i TMargin4i::Scaled(double scaleH, double scaleV) const
{
    return {RoundHalfEven(Left * scaleH), RoundHalfEven(Top * scaleV), RoundHalfEven(Right * scaleH),
            RoundHalfEven(Bottom * scaleV)};
}

// Clears the settings of a single draw. TexMap0 and BorderColor are kept: RenderTexSimpleInPlace
// sets TexMap0 itself, and a border colour from TranslateTexture stays for later draws.
void TTexSimpleParams::Reset()
{
    TexMap1 = TexMap2 = nullptr;
    Flip = false;
    Trans = glm::vec2(0.0f);
    Negate = false;
    ApplyAlpha = false;
}

// Uses up the parameters: `p` is reset at the end, so a second call with the same object does not
// repeat the extra maps, flip or shift.
void ApplyTexSimpleParams(TGLSLShader& sh, TTexSimpleParams& p)
{
    if (p.TexMap0) sh.SetSampler("TexMap0", *p.TexMap0);
    // The switch numbers run one below the map numbers: s0 announces TexMap1 and s1 TexMap2. They
    // are set even without a map, since a program keeps uniform values between draws.
    sh.SetUniform("s0", p.TexMap1 != nullptr);
    sh.SetUniform("s1", p.TexMap2 != nullptr);
    if (p.TexMap1) sh.SetSampler("TexMap1", *p.TexMap1);
    if (p.TexMap2) sh.SetSampler("TexMap2", *p.TexMap2);
    sh.SetUniform("uBC", p.BorderColor);
    sh.SetUniform("uNegate", p.Negate ? 1.0f : 0.0f);
    sh.SetUniform("uApplyAlpha", p.ApplyAlpha);
    sh.SetUniform("uFlip", p.Flip);
    sh.SetUniform("uTrans", p.Trans);
    p.Reset();
}

// Shrinks but does not enlarge: 4 gives 0.25, while 0.5 gives 1. Zero and negative values also
// give 1, so there is no division by zero.
float DownscaleFactor(float x) { return x > 1.0f ? 1.0f / x : 1.0f; }

TTextureOp::TTextureOp(TShaderSet& shaders)
    : FShaders(shaders),
      FShCopy(Loaded(shaders, "ShOpCopyTexture")),
      FShClear(Loaded(shaders, "ShTexClear")),
      FShMulAlpha(Loaded(shaders, "ShOpMulAlpha")),
      FShTexSimple(Loaded(shaders, "ShTexSimple"))
{
    FMemViewer.SetLabel("MemViewerTexOp");
}

// The common draw step: attaches the targets, installs two hooks for this draw and renders.
// `region` places the quad in part of the target; `useScissor` cuts off what falls outside
// FScissorBox.
void TTextureOp::Draw(std::span<TGLTexture* const> targets, TGLSLShader& shader, const TBind& bind, bool useScissor,
                      const TScissorBox* region)
{
    assert(!targets.empty() && targets.size() <= std::size_t(TGLFBORenderer::MaxColorTargets) &&
           "TTextureOp::Draw: 1 to 3 targets");
    FFBO.ClearColorTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) FFBO.SetColorTarget(TColorTarget{int(i)}, *targets[i]);
    FFBO.BeforeRender = [&](TGLFBORenderer&) {
        std::optional<TScissorBox> box;
        if (region) {
            // The viewport squeezes the full quad into the region, so the whole source lands there
            // instead of being cropped.
            glViewport(region->X, region->Y, region->Width, region->Height);
            box = *region;
        }
        if (useScissor) box = box ? Intersect(*box, FScissorBox) : FScissorBox;
        if (box) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(box->X, box->Y, box->Width, box->Height);
        }
    };
    FFBO.OnDraw = [&](TGLFBORenderer&) {
        // When the program cannot be applied, nothing is drawn and no uniforms are bound.
        if (!shader.Apply()) return;
        if (bind) bind(shader);
        FQuad.Render();
        shader.UnApply();
    };
    // The hooks capture parameters of this call by reference. They must be gone when it ends, even
    // by an exception, or a later Render would use dead references.
    TFinally clear{[this] {
        FFBO.BeforeRender = nullptr;
        FFBO.OnDraw = nullptr;
        FFBO.ClearColorTargets();
    }};
    FFBO.Render();
}

// Draws directly unless `readWrite` is set. Sampling a texture while rendering into it is
// undefined in OpenGL, so a program that reads its target needs `readWrite`.
void TTextureOp::Run(TGLTexture& target, TGLSLShader& shader, const TBind& bind, bool readWrite)
{
    TGLTexture* targets[1] = {&target};
    if (!readWrite) {
        Draw(targets, shader, bind, FUseScissor);
        return;
    }
    // The program reads its own target: draw off-screen, then copy the result in.
    target.Handle();
    FMemViewer.InitFormatSize(target.Width(), target.Height(), target.Format());
    TGLTexture* offscreen[1] = {&FMemViewer};
    Draw(offscreen, shader, bind, FUseScissor);
    TScissorBox box{0, 0, target.Width(), target.Height()};
    // Copies back just what was drawn; the rest of the scratch texture would overwrite good
    // texels. For a 100 x 80 target and scissor {90,70,20,20} the box is {90,70,10,10}.
    if (FUseScissor) box = Intersect(box, FScissorBox);
    CopyTextureRect(FMemViewer, {box.X, box.Y, box.Width, box.Height}, target, box.X, box.Y);
}

void TTextureOp::ProcessTexture(TGLTexture& target, TGLSLShader& shader, bool readWrite)
{
    Run(target, shader, nullptr, readWrite);
}

// Draws straight into the targets with no scratch texture between, so the program must not sample
// any of them. The scissor is switched off afterwards.
void TTextureOp::ProcessTexture(std::span<TGLTexture* const> targets, TGLSLShader& shader)
{
    if (targets.empty()) return;
    TFinally clear{[this] { FUseScissor = false; }};
    Draw(targets, shader, nullptr, FUseScissor);
}

void TTextureOp::ProcessTexturePartOf(TGLTexture& target, TGLSLShader& shader, const TMyRect& rect)
{
    if (rect.IsEmpty()) return;
    FMemViewer.InitFormatSize(rect.GetWidth(), rect.GetHeight(), target.Format());
    TGLTexture* offscreen[1] = {&FMemViewer};
    // The scratch texture has the size of `rect` and starts at 0,0. The scissor box is in target
    // coordinates and would not fit, hence false.
    Draw(offscreen, shader, nullptr, false);
    CopyMemViewerToTextureSmallToBig(target, rect);
    FreeMemViewerMemory();
}

void TTextureOp::RenderPass(TGLFBORenderer& fbo) { fbo.Render(); }

void TTextureOp::RenderPass(TGLFBORenderer& fbo, const TScissorBox& box)
{
    auto saved = fbo.BeforeRender;
    // The renderer's own hook runs first and the scissor is set after it, so this box has the last
    // word.
    fbo.BeforeRender = [&](TGLFBORenderer& r) {
        if (saved) saved(r);
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.X, box.Y, box.Width, box.Height);
    };
    TFinally restore{[&] { fbo.BeforeRender = saved; }};
    fbo.Render();
}

void TTextureOp::RenderPass(TGLFBORenderer& fbo, std::span<TGLTexture* const> targets)
{
    assert(!targets.empty() && targets.size() <= std::size_t(TGLFBORenderer::MaxColorTargets) &&
           "TTextureOp::RenderPass: 1 to 3 targets");
    auto saved = fbo.SetTextureTargets;
    // Replaces the renderer's own choice of targets for one pass instead of adding to it; the old
    // hook returns even if Render throws.
    fbo.SetTextureTargets = [&](TGLFBORenderer& r) {
        r.ClearColorTargets();
        for (std::size_t i = 0; i < targets.size(); ++i) r.SetColorTarget(TColorTarget{int(i)}, *targets[i]);
    };
    TFinally restore{[&] { fbo.SetTextureTargets = saved; }};
    fbo.Render();
}

void TTextureOp::Copy(TGLTexture& dst, TGLTexture& src, TSrcCopyTextureNegated negation, bool readWrite)
{
    Run(dst, FShCopy,
        [&](TGLSLShader& sh) {
            sh.SetSampler("TexMap", src);
            sh.SetUniform("uNegate", float(negation));
            sh.SetUniform("uTCSS", FTCShiftScale);
        },
        readWrite || &dst == &src);
}

void TTextureOp::CopyTexture(TGLTexture& dst, TGLTexture& src, bool readWrite)
{
    Copy(dst, src, TSrcCopyTextureNegated::tnNoNegation, readWrite);
}

// The sizes decide what `rect` means: with equal sizes it is the same area in both textures, with
// a smaller target an area of the source, otherwise an area of the target.
void TTextureOp::CopyTexture(TGLTexture& dst, TGLTexture& src, const TMyRect& rect)
{
    if (rect == WholeTextureRect) {
        CopyTexture(dst, src);
        return;
    }
    if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
        if (rect.IsEmpty()) return;
        TFinally clear{[this] { FUseScissor = false; }};
        SetScissorBox(BoxOf(rect));
        CopyTexture(dst, src);
    } else if (dst.Width() < src.Width() || dst.Height() < src.Height()) {
        CopyTextureToSub(dst, src, rect, glm::vec4(0.0f));
    } else {
        CopyTextureFromSub(dst, src, rect);
    }
}

// Stretches `rect` of the source over the whole target. `rect` may reach beyond the source; texels
// out there take `borderColor`.
void TTextureOp::CopyTextureToSub(TGLTexture& dst, TGLTexture& src, const TMyRect& rect, const glm::vec4& borderColor)
{
    if (rect.IsEmpty()) throw ETextureOpError("CopyTextureToSub: empty source rectangle");
    src.Handle();
    const TGLTextureWrap wrap = src.Wrap();
    const glm::vec4 border = src.BorderColor();
    // Copy reads FTCShiftScale for each copy, so it must return to no shift and scale 1, or later
    // copies would be displaced. The source also gets its wrap and border back, even after an
    // exception.
    TFinally restore{[&] {
        FTCShiftScale = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
        src.SetWrap(wrap);
        src.SetBorderColor(border);
    }};
    src.SetWrap(TGLTextureWrap::twClampToBorder);
    src.SetBorderColor(borderColor);
    const float w = float(src.AllocatedWidth()), h = float(src.AllocatedHeight());
    // Shift and scale as fractions of the allocated size: for 200 x 100, left 50, top 25, width
    // 100 and height 50 give (0.25, 0.25, 0.5, 0.5).
    FTCShiftScale = {float(rect.Left) / w, float(rect.Top) / h, float(rect.GetWidth()) / w, float(rect.GetHeight()) / h};
    CopyTexture(dst, src);
}

// Draws the whole source, scaled to fit, into `rect` of the target. It draws directly, so the two
// textures must differ.
void TTextureOp::CopyTextureFromSub(TGLTexture& dst, TGLTexture& src, const TMyRect& rect)
{
    assert(&dst != &src && "TTextureOp::CopyTextureFromSub: source and target are the same texture");
    if (rect.IsEmpty()) return;
    TFinally clear{[this] { FUseScissor = false; }};
    const TScissorBox region = BoxOf(rect);
    TGLTexture* targets[1] = {&dst};
    Draw(targets, FShCopy,
         [&](TGLSLShader& sh) {
             sh.SetSampler("TexMap", src);
             sh.SetUniform("uNegate", 0.0f);
             sh.SetUniform("uTCSS", glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
         },
         false, &region);
}

void TTextureOp::CopyTextureResize(TGLTexture& dst, TGLTexture& src, int width, int height)
{
    dst.InitFormatSize(width, height, src.Format());
    CopyTexture(dst, src);
}

void TTextureOp::CloneTex(TGLTexture& dst, TGLTexture& src)
{
    dst.InitFormatSize(src.Width(), src.Height(), src.Format());
    CopyTexture(dst, src);
}

// Positive margins add texels, negative ones remove them. With 100 x 80, left 10, right -20 and
// bottom 5 give 90 x 85.
void TTextureOp::CropExpand(TGLTexture& tex, const TMargin4i& d, const glm::vec4& borderColor)
{
    if (FIsBusy) throw ETextureOpError("CropExpand of " + tex.Label() + ": another crop or expand is running");
    FIsBusy = true;
    // Set up after the busy check, so a refused nested call does not clear the flag of the running
    // one.
    TFinally idle{[this] { FIsBusy = false; }};
    const int width = tex.Width(), height = tex.Height();
    const int newWidth = width + d.Left + d.Right, newHeight = height + d.Top + d.Bottom;
    if (newWidth <= 0 || newHeight <= 0)
        throw ETextureOpError("CropExpand of " + tex.Label() + ": " + std::to_string(width) + " x " +
                              std::to_string(height) + " would become " + std::to_string(newWidth) + " x " +
                              std::to_string(newHeight));
    // Build the result beside the texture and move it in: a failure leaves tex as it was.
    TGLTexture fresh = DescribedLike(tex, newWidth, newHeight);
    // The rectangle has exactly the new size, so texels keep their scale. In the example above it
    // starts at -10, and the first ten columns take the border colour.
    CopyTextureToSub(fresh, tex, TMyRect{-d.Left, -d.Top, width + d.Right, height + d.Bottom}, borderColor);
    tex = std::move(fresh);
}

// Clears through the framebuffer without a draw hook. glClear obeys the scissor test, so a box
// limits it.
void TTextureOp::Fill(TGLTexture& tex, const glm::vec4& color)
{
    FFBO.ClearColorTargets();
    FFBO.SetColorTarget(TColorTarget{0}, tex);
    FFBO.ClearColor = color;
    TFinally reset{[this] {
        FFBO.ClearColor.reset();
        FFBO.ClearColorTargets();
    }};
    if (FUseScissor) {
        RenderPass(FFBO, FScissorBox);
    } else {
        FFBO.Render();
        // Recorded just for a full clear; after a scissored one the texture need not be of one
        // colour.
        tex.NoteCleared(color);
    }
}

void TTextureOp::ClearTexture(TGLTexture& tex, const glm::vec4& color, const glm::vec4& mask, TGLTexture* source)
{
    // A mask counts only together with a source to take the kept values from; without one, all
    // channels are cleared whatever the mask says.
    const bool useMask = source != nullptr && mask != glm::vec4(1.0f);
    // Every channel takes the colour: the framebuffer's own clear, without running a program
    // over every texel.
    if (!useMask) {
        Fill(tex, color);
        return;
    }
    Run(tex, FShClear,
        [&](TGLSLShader& sh) {
            sh.SetUniform("uMa", useMask ? 1 : 0);
            if (useMask) {
                sh.SetSampler("TexMap", *source);
                sh.SetUniform("uCM", mask);
            }
            sh.SetUniform("uCC", color);
        },
        useMask && source == &tex);
}

void TTextureOp::ClearTexture(TGLTexture& tex, const glm::vec4& color)
{
    ClearTexture(tex, color, glm::vec4(1.0f), nullptr);
}

void TTextureOp::Negate(TGLTexture& tex, TSrcCopyTextureNegated negation) { Copy(tex, tex, negation, true); }

void TTextureOp::MultiplyAlpha(TGLTexture& src, TGLTexture& dst, TMultiplyAlphaMode mode)
{
    Run(dst, FShMulAlpha,
        [&](TGLSLShader& sh) {
            sh.SetSampler("tMap", src);
            sh.SetUniform("uMode", float(mode));
        },
        &src == &dst);
}

void TTextureOp::MultiplyAlpha(TGLTexture& tex, TMultiplyAlphaMode mode) { MultiplyAlpha(tex, tex, mode); }

// All four corner vectors need non-zero x and z. Otherwise the image is copied unchanged, or left
// alone when source and target are the same.
void TTextureOp::RemapToQuarter(TGLTexture& dst, TGLTexture& src, const TQuarterParam& param)
{
    const auto scaled = [](const TVector4f& v) { return v.x != 0.0f && v.z != 0.0f; };
    if (!scaled(param.TL) || !scaled(param.TR) || !scaled(param.BL) || !scaled(param.BR)) {
        if (&dst != &src) CopyTexture(dst, src);
        return;
    }
    Run(dst, Loaded(FShaders, "ShOpQuarter"),
        [&](TGLSLShader& sh) {
            sh.SetSampler("tMap", src);
            sh.SetUniform("uTCSS", FTCShiftScale);
            sh.SetUniform("TL", param.TL);
            sh.SetUniform("TR", param.TR);
            sh.SetUniform("BL", param.BL);
            sh.SetUniform("BR", param.BR);
            sh.SetUniform("LS", param.LS);
            sh.SetUniform("Transpose", param.Transpose);
        },
        &dst == &src);
}

void TTextureOp::RenderTexSimple(TGLTexture& dst, TTexSimpleParams params)
{
    // Worked out before the draw, because ApplyTexSimpleParams clears TexMap1 and TexMap2 in
    // `params`.
    const bool readsTarget = params.TexMap0 == &dst || params.TexMap1 == &dst || params.TexMap2 == &dst;
    TFinally reset{[this] { FTexSimpleParams.Reset(); }};
    Run(dst, FShTexSimple, [&](TGLSLShader& sh) { ApplyTexSimpleParams(sh, params); }, readsTarget);
}

void TTextureOp::RenderTexSimpleInPlace(TGLTexture& target)
{
    // Works on a copy of the member settings, which RenderTexSimple then resets, so a flip or
    // shift lasts for one draw.
    TTexSimpleParams params = FTexSimpleParams;
    params.TexMap0 = &target;
    RenderTexSimple(target, params);
}

void TTextureOp::TranslateTexture(TGLTexture& tex, const glm::vec2& delta, const glm::vec4& clearColor)
{
    FTexSimpleParams.Trans = delta;
    FTexSimpleParams.BorderColor = clearColor;
    RenderTexSimpleInPlace(tex);
}

void TTextureOp::FlipTextureHorizontally(TGLTexture& tex)
{
    FTexSimpleParams.Flip = true;
    RenderTexSimpleInPlace(tex);
}

// First half of a two-step copy; either CopyMemViewerToTexture method is the second. Nothing that
// draws through the scratch texture may come between them.
void TTextureOp::CopyTextureToMemViewer(TGLTexture& src)
{
    src.Handle();
    FMemViewer.InitFormatSize(src.Width(), src.Height(), src.Format());
    CopyTextureRect(src, {0, 0, src.Width(), src.Height()}, FMemViewer, 0, 0);
}

// Takes `rect` out of the scratch texture into a target of exactly that size; a mismatch is
// reported and thrown before the empty check.
void TTextureOp::CopyMemViewerToTextureBigToSmall(TGLTexture& dst, const TMyRect& rect)
{
    if (dst.Width() != rect.GetWidth() || dst.Height() != rect.GetHeight()) {
        const std::string text = "Big2Small() Dst Tex " + std::to_string(dst.Width()) + " x " + std::to_string(dst.Height()) +
                                 " SrcRect " + std::to_string(rect.GetWidth()) + " x " + std::to_string(rect.GetHeight());
        if (TConsole* console = Console()) console->Display(text);
        throw ETextureOpError(text);
    }
    if (rect.IsEmpty()) return;
    CopyTextureRect(FMemViewer, {rect.Left, rect.Top, rect.GetWidth(), rect.GetHeight()}, dst, 0, 0);
}

// Puts the top-left part of the scratch texture at the position of `rect`. Sizes are not checked
// here, so the scratch texture must be at least as large as `rect`.
void TTextureOp::CopyMemViewerToTextureSmallToBig(TGLTexture& dst, const TMyRect& rect)
{
    if (rect.IsEmpty()) return;
    CopyTextureRect(FMemViewer, {0, 0, rect.GetWidth(), rect.GetHeight()}, dst, rect.Left, rect.Top);
}

void SetTextureWrapAround(TGLTexture& tex, bool wrapAround)
{
    tex.SetWrap(wrapAround ? TGLTextureWrap::twRepeat : TGLTextureWrap::twClampToEdge);
}

void SetMatLibWrapAround(TGLMaterialLibrary& lib, bool wrapAround)
{
    for (int i = 0; i < lib.Count(); ++i) SetTextureWrapAround(lib.At(i).Texture(), wrapAround);
}

void ClearMatLibTextures(TGLMaterialLibrary& lib, TTextureOp& op)
{
    for (int i = 0; i < lib.Count(); ++i) op.ClearTexture(lib.At(i).Texture());
}

void CropExpandMatLib(TGLMaterialLibrary& lib, TTextureOp& op, const TMargin4i& delta)
{
    // The same margins go to each texture whatever its size. If one throws, those before it are
    // already changed.
    for (int i = 0; i < lib.Count(); ++i) op.CropExpand(lib.At(i).Texture(), delta);
}

void SetTextureSizeFormat(TGLTexture& tex, int width, int height, TGLTextureFormat format)
{
    tex.SetFormat(format);
    tex.SetSize(width, height);
    tex.SetDisabled(false);
}

void FlipMatLibHorizontally(TGLMaterialLibrary& lib, TTextureOp& op)
{
    for (int i = 0; i < lib.Count(); ++i) op.FlipTextureHorizontally(lib.At(i).Texture());
}

} // namespace quillora
