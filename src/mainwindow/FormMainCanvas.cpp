// The canvas's frozen buffer: while the painting is rebuilt (layers deleted or merged, an export
// rendering at another size) the canvas keeps showing its last picture instead of drawing a
// painting in between states. The engine asks for it through the window's engine host.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "gl/GLFBORenderer.h"
#include "gl/GLTexture.h"
#include "params/EngineHost.h"
#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// The window as the engine's host: only what the window does differently from a headless run.
class TMainEngineHost final : public TEngineHost {
public:
    explicit TMainEngineHost(TFormMain& main) : FMain(main) {}
    void FreezeViewer() override { FMain.FreezeViewBuffer(); }
    void MeltViewer() override { FMain.MeltViewBuffer(); }

private:
    TFormMain& FMain;
};

// Copies the colour of framebuffer `from` into `to`, texel for texel, size w x h from the origin.
void BlitFramebuffer(GLuint from, GLuint to, int w, int h)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);  // a blit obeys the scissor box
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// A framebuffer over the texture for the length of one copy.
class TTextureFramebuffer {
public:
    explicit TTextureFramebuffer(TGLTexture& texture)
    {
        GLuint id = 0;
        glGenFramebuffers(1, &id);
        FName.Reset(id);
        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Handle(), 0);
        FComplete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous));
    }
    GLuint Id() const { return FName.Id(); }
    bool Complete() const { return FComplete; }

private:
    TGLFramebufferName FName;
    bool FComplete = false;
};

} // namespace

TGLSceneViewer::~TGLSceneViewer()
{
    if (FFrozenPicture && FFrozenPicture->IsAllocated() && context()) {
        makeCurrent();
        FFrozenPicture.reset();
        doneCurrent();
    }
}

void TGLSceneViewer::Freeze()
{
    if (FFreezeDepth++ > 0 || !FContextGood || !context()) return;
    // The widget's framebuffer still holds the last picture: it is only discarded when the next
    // paint begins, so it is kept now.
    makeCurrent();
    // Asked in the middle of the painting's own passes: their framebuffer and scissor stay.
    const TFramebufferRestore keep;
    const int w = int(std::lround(width() * devicePixelRatioF())), h = int(std::lround(height() * devicePixelRatioF()));
    if (!FFrozenPicture) FFrozenPicture = std::make_unique<TGLTexture>();
    FFrozenPicture->SetLabel("FrozenCanvas");
    FFrozenPicture->InitFormatSize(std::max(w, 1), std::max(h, 1), TGLTextureFormat::tfRGBA);
    TTextureFramebuffer target(*FFrozenPicture);
    if (target.Complete() && w > 0 && h > 0) {
        BlitFramebuffer(defaultFramebufferObject(), target.Id(), w, h);
        FFrozenPicture->NoteContentChanged();
    } else {
        FFrozenPicture->Release();
    }
}

void TGLSceneViewer::Melt()
{
    if (FFreezeDepth == 0) return;  // unbalanced: nothing was frozen
    if (--FFreezeDepth > 0) return;
    if (FFrozenPicture && FFrozenPicture->IsAllocated() && context()) {
        makeCurrent();
        FFrozenPicture->Release();
    }
    update();
}

bool TGLSceneViewer::PaintFrozen()
{
    // Nothing kept, or the canvas has another size now: the kept picture cannot fill it, so the
    // canvas is drawn as usual.
    const int w = int(std::lround(width() * devicePixelRatioF())), h = int(std::lround(height() * devicePixelRatioF()));
    if (!FFrozenPicture || !FFrozenPicture->IsAllocated() || FFrozenPicture->Width() != w ||
        FFrozenPicture->Height() != h)
        return false;
    TTextureFramebuffer source(*FFrozenPicture);
    if (!source.Complete()) return false;
    BlitFramebuffer(source.Id(), defaultFramebufferObject(), w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    return true;
}

// ---- frozen view buffer

void TFormMain::CreateEngineHost()
{
    FEngineHost = std::make_unique<TMainEngineHost>(*this);
    if (FOptions.Host == nullptr) FOptions.Host = FEngineHost.get();
}

void TFormMain::FreezeViewBuffer() { FCanvas->Freeze(); }

void TFormMain::MeltViewBuffer() { FCanvas->Melt(); }

} // namespace quillora
