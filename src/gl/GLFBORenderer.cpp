/*
 * Runs one render-to-texture pass over a framebuffer that is created on first use. Render picks
 * the colour targets, from a handler or by looking up a material's texture, has Attach bring the
 * framebuffer in line with them, then sets state, clears and draws. Attach remembers the storage
 * serials and size it last attached, so unchanged targets cost no new attachment or completeness
 * check. The targets are plain pointers kept between renders, so their textures must outlive their
 * use here.
 */
#include "gl/GLFBORenderer.h"

#include "gl/GLError.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLScene.h"
#include "gl/GLTexture.h"

#include <algorithm>
#include <cassert>

namespace quillora {

namespace {

const char* FramebufferStatusName(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "no attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "incomplete draw buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "unsupported combination of formats";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "incomplete multisample";
    default: return "incomplete";
    }
}

// Restores the framebuffer, viewport and scissor the caller had, also when the pass throws, so
// a pass run from inside another pass's handler leaves the outer one as it was.

} // namespace

TGLFBORenderer::TGLFBORenderer(std::string name) : FName(std::move(name)) {}

void TGLFBORenderer::SetColorTarget(TColorTarget target, TGLTexture& texture)
{
    assert(target.Index >= 0 && target.Index < MaxColorTargets && "TGLFBORenderer::SetColorTarget: index");
    FTargets[std::size_t(target.Index)] = &texture;
}

void TGLFBORenderer::ClearColorTargets() { FTargets.fill(nullptr); }

int TGLFBORenderer::ColorTargetCount() const
{
    // Counts up to the first empty slot: with targets 0 and 2 set and 1 empty the result is 1, and
    // only target 0 is drawn to.
    int n = 0;
    while (n < MaxColorTargets && FTargets[std::size_t(n)] != nullptr) ++n;
    return n;
}

void TGLFBORenderer::SetSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
}

void TGLFBORenderer::Attach()
{
    std::array<GLuint, MaxColorTargets> ids{};
    std::array<std::uint64_t, MaxColorTargets> serials{};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = FTargets[i] ? FTargets[i]->Handle() : 0;
        serials[i] = FTargets[i] ? FTargets[i]->StorageSerial() : 0;
    }
    TGLTexture* first = FTargets[0];
    int width = first ? first->AllocatedWidth() : 0, height = first ? first->AllocatedHeight() : 0;
    bool sizeChanged = width != FAttachedWidth || height != FAttachedHeight;
    // A changed size matters only with depth/stencil, whose renderbuffer must be made again to
    // match target 0; otherwise equal serials are enough.
    if (FAttachedValid && serials == FAttached && !(FUseDepthStencil && sizeChanged)) return;

    // Empty slots are attached as 0, which detaches a texture left there by an earlier set of
    // targets.
    for (std::size_t i = 0; i < ids.size(); ++i)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, ids[i], 0);
    if (FUseDepthStencil) {
        if (FDepthStencil.IsEmpty() || sizeChanged) {
            GLuint rb = 0;
            glGenRenderbuffers(1, &rb);
            FDepthStencil.Reset(rb);
            glBindRenderbuffer(GL_RENDERBUFFER, rb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, std::max(width, 1), std::max(height, 1));
        }
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FDepthStencil.Id());
    } else {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    const GLenum buffers[MaxColorTargets] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    glDrawBuffers(ColorTargetCount(), buffers);
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Forgets the recorded state, so the next Render attaches and checks again instead of
        // taking the early return.
        FAttachedValid = false;
        throw EGLError(FName + ": framebuffer " + FramebufferStatusName(status));
    }
    FAttached = serials;
    FAttachedWidth = width;
    FAttachedHeight = height;
    FAttachedValid = true;
}

void TGLFBORenderer::Render()
{
    // Declared first, so its destructor puts the caller's state back on every way out, including
    // the throws below.
    TFramebufferRestore restore;
    if (FFramebuffer.IsEmpty()) {
        GLuint id = 0;
        glGenFramebuffers(1, &id);
        FFramebuffer.Reset(id);
        // A generated name becomes a framebuffer object only when first bound, and labelling needs
        // an existing object.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id);
        LabelGLObject(GL_FRAMEBUFFER, id, FName);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FFramebuffer.Id());

    if (SetTextureTargets) {
        // Targets from the previous render are still set here; a handler that sets only target 0
        // keeps the old 1 and 2 unless it calls ClearColorTargets.
        SetTextureTargets(*this);
    } else if (FMaterialLibrary != nullptr && !FColorTextureName.empty()) {
        TGLTexture* t = GetMaterialTextureByName(*FMaterialLibrary, FColorTextureName);
        if (t == nullptr)
            throw EGLError(FName + ": library " + FMaterialLibrary->Name() + " has no texture " + FColorTextureName);
        ClearColorTargets();
        SetColorTarget(TColorTarget{0}, *t);
    }
    if (ColorTargetCount() == 0) throw EGLError(FName + ": no colour target");
    Attach();

    // Each side falls back on its own: SetSize(512, 0) with a 1024 x 256 target gives a 512 x 256
    // viewport.
    FViewportWidth = FWidth > 0 ? FWidth : FTargets[0]->AllocatedWidth();
    FViewportHeight = FHeight > 0 ? FHeight : FTargets[0]->AllocatedHeight();
    glViewport(0, 0, FViewportWidth, FViewportHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (BeforeRender) BeforeRender(*this);
    // Clearing comes after BeforeRender, and glClear obeys the scissor, so a scissor box set in
    // that handler limits the clear as well.
    if (ClearColor) {
        glClearColor(ClearColor->r, ClearColor->g, ClearColor->b, ClearColor->a);
        glClear(GL_COLOR_BUFFER_BIT | (FUseDepthStencil ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    }
    if (OnDraw)
        OnDraw(*this);
    else if (FRootObject)
        FRootObject->Render();
    // Must come before AfterRender, which may change the targets; the textures just drawn to are
    // the ones to notify.
    for (TGLTexture* t : FTargets)
        if (t) t->NoteContentChanged();
    if (AfterRender) AfterRender(*this);
    // Runs after AfterRender, so GL errors raised in that handler are also reported under this
    // pass's name.
    CheckGLErrors(FName);
}

} // namespace quillora
