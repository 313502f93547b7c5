/*
 * Routes texture setup through a chain of small calls that ends in SetBlankTextureSize, so a blank
 * target is made in one way whatever form its size comes in. The plain getters report the
 * described size, while GetTextureRect and TextureToBitmap32 call Handle first and then use the
 * allocated one. The two bitmap copies mirror each other in row order and channel order. The glow
 * and blink helpers keep no state; each call moves the colour found in the material one step on.
 */
#include "gl/GLTextureUtils.h"

#include "gl/GLTextureTransfer.h"

#include <bit>
#include <cassert>
#include <vector>

namespace quillora {

void SetBlankTextureSize(TGLTexture& texture, int width, int height)
{
    texture.SetSize(width, height);
    texture.Invalidate();
    texture.SetDisabled(false);
}

void SetBlankTextureDim(TGLTexture& texture, const TDim2D& dim) { SetBlankTextureSize(texture, dim.Width, dim.Height); }

void PrepareBlankTexture(TGLTexture& texture, int width, int height)
{
    texture.SetMinFilter(TGLMinFilter::miLinear);
    SetBlankTextureSize(texture, width, height);
}

void PrepareBlankTextureDim(TGLTexture& texture, const TDim2D& dim) { PrepareBlankTexture(texture, dim.Width, dim.Height); }

void InitTextureFormatSize(TGLTexture& texture, int width, int height, TGLTextureFormat format)
{
    texture.SetFormat(format);
    PrepareBlankTexture(texture, width, height);
}

void InitTextureFormatDim(TGLTexture& texture, const TDim2D& dim, TGLTextureFormat format)
{
    InitTextureFormatSize(texture, dim.Width, dim.Height, format);
}

int GetTextureWidth(const TGLTexture* texture) { return texture ? texture->Width() : 0; }
int GetTextureHeight(const TGLTexture* texture) { return texture ? texture->Height() : 0; }
TDim2D GetTextureDim(const TGLTexture& texture) { return {texture.Width(), texture.Height()}; }
TDim2D GetTextureDimOrZero(const TGLTexture* texture) { return texture ? GetTextureDim(*texture) : TDim2D{}; }
float GetTextureAspect(const TGLTexture& texture) { return float(texture.Width()) / float(texture.Height()); }

TMyRect GetTextureRect(TGLTexture& texture)
{
    // Called for its allocation, not its result, and so before the two sizes are read.
    texture.Handle();
    return {0, 0, texture.AllocatedWidth(), texture.AllocatedHeight()};
}

void SetFBORendererSize(TGLFBORenderer* renderer, int width, int height)
{
    if (renderer) renderer->SetSize(width, height);
}

void SetFBORendererDim(TGLFBORenderer* renderer, const TDim2D& dim) { SetFBORendererSize(renderer, dim.Width, dim.Height); }

void SetTextureMinLinear(TGLTexture& texture, bool on)
{
    texture.SetMinFilter(on ? TGLMinFilter::miLinear : TGLMinFilter::miNearest);
}

void SetTextureMagLinear(TGLTexture& texture, bool on)
{
    texture.SetMagFilter(on ? TGLMagFilter::maLinear : TGLMagFilter::maNearest);
}

void ToggleTextureMipmapping(TGLTexture& texture)
{
    SetTextureMipmapping(texture, false);
    SetTextureMipmapping(texture, true);
}

void RefreshMatLibMipmapping(TGLMaterialLibrary& library)
{
    for (int i = 0; i < library.Count(); ++i) ToggleTextureMipmapping(library.At(i).Texture());
}

void RegenerateTextureMipmaps(TGLTexture& texture, TGLContext& context)
{
    context.MakeCurrent();
    // Takes an error left by earlier calls, so that the check below does not blame it on the
    // mipmaps.
    TakeGLError();
    texture.GenerateMipmaps();
    if (GLenum e = TakeGLError(); e != GL_NO_ERROR)
        throw EGLError("mipmaps of " + texture.Label() + ": " + GLErrorName(e));
}

void SetLibMaterialColor(TGLLibMaterial& material, TColor color)
{
    glm::vec4 c = ColorToVector4f(ColorToRGB(color));
    c.a = material.FrontDiffuse().a;
    material.SetFrontDiffuse(c);
}

namespace {

// Closes a share of the remaining gap, so the change slows near the target. Steps of 0.1 s take
// 0.2 of the gap: 0 toward 1 gives 0.2, then 0.36. A step of 0.5 s lands on the target and is the
// longest that does not pass it.
glm::vec4 EaseToward(const glm::vec4& current, const glm::vec4& target, float deltaTimeSec)
{
    return current + (target - current) * (2.0f * deltaTimeSec);
}

} // namespace

void GlowObjectColor(TGLSceneObject& object, float deltaTimeSec, bool on, const glm::vec4& target)
{
    TGLLibMaterial* m = object.Material();
    if (m == nullptr) return;
    // Progress lives in the material, so objects that share one ease it further with each call.
    m->SetFrontEmission(EaseToward(m->FrontEmission(), on ? target : glm::vec4(0, 0, 0, 1), deltaTimeSec));
}

void BlinkObjectColor(TGLSceneObject& object, float deltaTimeSec, float timeSec, float periodSec,
                      const glm::vec4& colorA, const glm::vec4& colorB)
{
    TGLLibMaterial* m = object.Material();
    if (m == nullptr) return;
    // With a period of 2 s, time 3.5 leaves 1.5, past the half, and picks colorA; 2.5 leaves 0.5
    // and picks colorB, as does exactly half.
    const glm::vec4& target = FloatMod(timeSec, periodSec) > periodSec / 2.0f ? colorA : colorB;
    m->SetFrontDiffuse(EaseToward(m->FrontDiffuse(), target, deltaTimeSec));
}

void SetTextureFromBitmap32(TGLTexture* texture, const TBitmap32& bitmap)
{
    if (texture == nullptr) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    texture->SetFormat(TGLTextureFormat::tfRGBA);
    texture->SetSize(w, h);
    texture->SetDisabled(false);
    // Widened before multiplying: 32768 x 32768 x 4 is 2^32, more than an int holds.
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        auto row = bitmap.Row(h - 1 - y);  // GL rows grow upwards
        for (int x = 0; x < w; ++x) {
            TColor32 c = row[std::size_t(x)];
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            // Shifts pick the channels out whatever the machine's byte order: 0x80FF4020 is stored
            // as FF 40 20 80.
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
            p[3] = std::uint8_t(c >> 24);
        }
    }
    WriteTextureRect(*texture, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(rgba)));
}

void TextureToBitmap32(TGLTexture* texture, TBitmap32& bitmap)
{
    if (texture == nullptr) return;
    texture->Handle();
    const int w = texture->AllocatedWidth(), h = texture->AllocatedHeight();
    // The texels land in the bitmap's own memory and are turned round there: a second picture-
    // sized buffer costs more in fresh pages than the whole copy.
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.SetSize(w, h);
    try {
        ReadTexture(*texture, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(bitmap.Pixels())));
    } catch (...) {
        bitmap = TBitmap32();  // never half a picture
        throw;
    }
    // Alpha and green stay in place while red and blue change ends: 0x802040FF becomes 0x80FF4020.
    const auto toColor = [](TColor32 texel) {
        // RGBA bytes as read, little-endian: 0xAABBGGRR; a TColor32 is 0xAARRGGBB.
        return (texel & 0xFF00FF00u) | (texel >> 16 & 0xFFu) | (texel & 0xFFu) << 16;
    };
    static_assert(std::endian::native == std::endian::little, "texels are read as little-endian words");
    // Rows are swapped in pairs from the outside in: a height of 5 gives (0, 4), (1, 3) and the
    // middle row (2, 2). A height of 0 does nothing.
    for (int y = 0, z = h - 1; y <= z; ++y, --z) {  // GL rows grow upwards
        auto top = bitmap.Row(y), bottom = bitmap.Row(z);
        for (std::size_t x = 0; x < top.size(); ++x) {
            const TColor32 a = top[x];
            top[x] = toColor(bottom[x]);
            // In the middle row of an odd height both names mean the same pixel, which the line
            // above has already converted.
            if (y != z) bottom[x] = toColor(a);
        }
    }
}

} // namespace quillora
