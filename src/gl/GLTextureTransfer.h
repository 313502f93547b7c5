#pragma once
// Moving texels between a texture and main memory: whole level 0 or a rectangle, in the
// texture's own pixel type or as 32-bit floats; plus half-float conversion for CPU-side work.

#include "gl/GLTexture.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillora {

// Texel rectangle: x, y of the lower-left texel (row 0 at the bottom), width, height.
struct TGLTexelRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TGLTexelRect&) const = default;
};

// Bytes of a w x h RGBA block of the given GL pixel type.
std::int64_t RGBABytes(int width, int height, GLenum pixelType);

// Waits until the GPU has done every command given so far. Every read-back into memory calls it
// first: llvmpipe (Mesa 22) can hand back a texture's or framebuffer's old contents while a draw
// into it is still queued behind another, which under load showed as an undo that restored a
// map but read back the map as it was before.
void FinishBeforeReadBack();
// The waits FinishBeforeReadBack made on this thread so far: each drained the GPU's pipeline,
// which a painting frame never needs to do.
std::uint64_t ReadBackWaits();
int GLPixelTypeBytes(GLenum pixelType);  // 1, 2 or 4
const char* GLPixelTypeName(GLenum pixelType);  // "GL_UNSIGNED_BYTE", "GL_HALF_FLOAT", "GL_FLOAT"

// Reads `rect` of level 0 as GL_RGBA of `pixelType` into dst (rows bottom first, tightly
// packed). Binds a read framebuffer of its own for the call. Throws EGLError on a GL error or
// when rect lies outside the texture or dst is too small. Needs a current context.
void ReadTextureRect(TGLTexture& texture, const TGLTexelRect& rect, GLenum pixelType, std::span<std::byte> dst);
// The whole level 0.
void ReadTexture(TGLTexture& texture, GLenum pixelType, std::span<std::byte> dst);
// Uploads src (GL_RGBA of `pixelType`) into `rect` of level 0; the texture keeps its size.
// Throws EGLError on a GL error, a rect outside the texture or a too small src.
void WriteTextureRect(TGLTexture& texture, const TGLTexelRect& rect, GLenum pixelType, std::span<const std::byte> src);

// Writes the mipmap levels above 0 of an RGBA8 texture from level0, the texels its level 0
// holds (rows bottom first, tightly packed), and gives it the mipmapped filter. Each texel of a
// level is its parent level filtered linearly at the texel's centre, as the GL's own generation
// does; made here in main memory, no GPU program has to be built for it (a software rasteriser
// compiles one on its first generation in every run). Throws EGLError on a GL error or too
// little data.
void WriteMipmapChain(TGLTexture& texture, std::span<const std::byte> level0);

// Copies srcRect of src into dst at (dstX, dstY), texel for texel (a framebuffer blit with
// nearest filtering: exact when both have the same format). Throws EGLError for rectangles
// outside either texture or a GL error. Restores the caller's framebuffer bindings.
void CopyTextureRect(TGLTexture& src, const TGLTexelRect& srcRect, TGLTexture& dst, int dstX, int dstY);
// The rectangles of src into the same places of dst (one framebuffer set-up for all of them).
void CopyTextureRects(TGLTexture& src, std::span<const TGLTexelRect> rects, TGLTexture& dst);

// IEEE half <-> single, round to nearest even (as the GL converts on upload).
std::uint16_t FloatToHalf(float f);
float HalfToFloat(std::uint16_t h);

} // namespace quillora
