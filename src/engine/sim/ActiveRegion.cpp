#include "engine/sim/ActiveRegion.h"

#include "engine/gpu/ShaderCatalogue.h"
#include "engine/gpu/TextureOp.h"

#include <algorithm>

namespace quillora {

void TActiveRegion::Reset(int width, int height)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    Invalidate();
}

void TActiveRegion::Invalidate()
{
    FKnown = false;
    FBox = Whole();
    FPending.reset();
}

TMyRect TActiveRegion::Box() const { return FKnown ? FBox : Whole(); }

TMyRect TActiveRegion::Grown(TMyRect r, int texels) const
{
    if (r.IsEmpty()) return {};
    r.Inflate(texels, texels);
    r.Intersect(Whole());
    return r.IsEmpty() ? TMyRect{} : r;
}

// What a pass writes may start activity there and, by the margin, next to it.
void TActiveRegion::AddWritten(const TMyRect& rect)
{
    if (rect.IsEmpty()) return;
    if (FKnown) FBox.Union(Grown(rect, 1));
    if (FPending) FPending->Added.Union(Grown(rect, 1));
}

void TActiveRegion::Grow(int texels)
{
    if (texels <= 0) return;
    if (FKnown) FBox = Grown(FBox, texels);
    if (FPending) {
        FPending->Grown += texels;
        FPending->Added = Grown(FPending->Added, texels);
    }
}

int TActiveRegion::ProbeIssued()
{
    FPending = TPending{FNextProbe++, {}, 0};
    return FPending->Id;
}

// The probe saw the active texels; every texel a pass could change is within one texel of them,
// plus what they spread and what was written since.
void TActiveRegion::ProbeAnswered(int id, const TMyRect& active)
{
    if (!FPending || FPending->Id != id) return;
    TMyRect box = Grown(active, 1 + FPending->Grown);
    box.Union(FPending->Added);
    FBox = box;
    FKnown = true;
    FPending.reset();
}

// ---- TGLFence -------------------------------------------------------------------------------

void TGLFence::Place()
{
    Reset();
    FSync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the fence must reach the GPU, or polling it would never see it pass
}

bool TGLFence::Passed()
{
    if (!FSync) return false;
    const GLenum r = glClientWaitSync(FSync, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

bool TGLFence::Wait()
{
    if (!FSync) return false;
    for (;;) {
        const GLenum r = glClientWaitSync(FSync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);  // ns
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return true;
        if (r == GL_WAIT_FAILED) return false;
    }
}

void TGLFence::Reset()
{
    if (FSync) glDeleteSync(FSync);
    FSync = nullptr;
}

// ---- TActiveProbe ---------------------------------------------------------------------------

void TActiveProbe::Issue(TTextureOp& op, TGLTexture& mask, TGLTexture& dist0, TGLTexture& supPaint, const TMyRect& box)
{
    FFence.Reset();
    FPaintWidth = mask.Width();
    FPaintHeight = mask.Height();
    const int tw = (FPaintWidth + TileTexels - 1) / TileTexels, th = (FPaintHeight + TileTexels - 1) / TileTexels;
    if (box.IsEmpty() || tw <= 0 || th <= 0) {
        FTileRect = {};
        return;
    }
    if (!FProgram.HasProgram()) LoadGLSLShader(FProgram, "TexSimple.vp", "ActiveTiles.fp");
    if (FTiles.Width() != tw || FTiles.Height() != th) {
        FTiles.InitFormatSize(tw, th, TGLTextureFormat::tfRGBA);
        FTiles.SetLabel("ActiveTiles");
    }
    FTileRect = {box.Left / TileTexels, box.Top / TileTexels, (box.Right + TileTexels - 1) / TileTexels,
                 (box.Bottom + TileTexels - 1) / TileTexels};
    FTileRect.Intersect(TMyRect::Create(0, 0, tw, th));
    FProgram.OnApply = [&](TGLSLShader& sh) {
        sh.SetSampler("tMk", mask);
        sh.SetSampler("tD0", dist0);
        sh.SetSampler("tSup", supPaint);
        sh.SetUniform("uTile", TileTexels);
    };
    op.SetScissorBox({FTileRect.Left, FTileRect.Top, FTileRect.GetWidth(), FTileRect.GetHeight()});
    TGLTexture* target[1] = {&FTiles};
    op.ProcessTexture(target, FProgram);
    FProgram.OnApply = nullptr;

    // Into the pixel buffer, behind a fence: the answer is picked up once the GPU is past it.
    if (FBuffer.Id() == 0) {
        GLuint id = 0;
        glGenBuffers(1, &id);
        FBuffer.Reset(id);
        glGenFramebuffers(1, &id);
        FReadFbo.Reset(id);
    }
    const GLsizeiptr bytes = GLsizeiptr(FTileRect.GetWidth()) * FTileRect.GetHeight() * 4;
    GLint previousRead = 0, previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FReadFbo.Id());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTiles.Handle(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, FBuffer.Id());
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(FTileRect.Left, FTileRect.Top, FTileRect.GetWidth(), FTileRect.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    FFence.Place();
}

std::optional<TMyRect> TActiveProbe::Answer(bool wait)
{
    if (FTileRect.IsEmpty() && !FFence.Placed()) return TMyRect{};
    if (!(wait ? FFence.Wait() : FFence.Passed())) return std::nullopt;
    FFence.Reset();
    const int w = FTileRect.GetWidth(), h = FTileRect.GetHeight();
    FBytes.resize(std::size_t(w) * std::size_t(h) * 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, FBuffer.Id());
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(FBytes.size()), FBytes.data());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    TMyRect tiles;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (FBytes[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4] != 0)
                tiles.Union(TMyRect::Create(x, y, x + 1, y + 1));
    if (tiles.IsEmpty()) return TMyRect{};
    TMyRect texels{(FTileRect.Left + tiles.Left) * TileTexels, (FTileRect.Top + tiles.Top) * TileTexels,
                   (FTileRect.Left + tiles.Right) * TileTexels, (FTileRect.Top + tiles.Bottom) * TileTexels};
    texels.Intersect(TMyRect::Create(0, 0, FPaintWidth, FPaintHeight));
    return texels;
}

} // namespace quillora
