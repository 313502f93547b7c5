/*
 * Moves texels of level 0 between textures and main memory, copies them between textures, builds
 * mipmap levels on the CPU and converts between half and single floats. The rectangle transfers
 * first call Handle() so that storage exists, then check rectangles and buffer sizes, drop stale
 * GL errors and turn an error of their own into an EGLError. Reads and copies attach the textures
 * to temporary framebuffers and put the caller's bindings back before they report a failure.
 * Uploads and copies give the target a new content serial. All but the number conversions and size
 * helpers need a current context.
 */
#include "gl/GLTextureTransfer.h"

#include "gl/GLError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>
#include <cstring>
#include <string>

namespace quillora {

namespace {

// Measures against the allocated size, so the caller must have called Handle() first. In a texture
// 64 wide, X 60 with width 5 is refused, while X 64 with width 0 passes as an empty rectangle at
// the edge.
void CheckRect(const TGLTexture& texture, const TGLTexelRect& rect, const char* what)
{
    if (rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0 ||
        rect.X + rect.Width > texture.AllocatedWidth() || rect.Y + rect.Height > texture.AllocatedHeight())
        throw EGLError(std::string(what) + " " + texture.Label() + ": rectangle " + std::to_string(rect.X) + "," +
                       std::to_string(rect.Y) + " " + std::to_string(rect.Width) + " x " + std::to_string(rect.Height) +
                       " is outside the texture of " + std::to_string(texture.AllocatedWidth()) + " x " +
                       std::to_string(texture.AllocatedHeight()));
}

void CheckError(const TGLTexture& texture, const char* what)
{
    GLenum e = TakeGLError();
    if (e != GL_NO_ERROR) throw EGLError(std::string(what) + " " + texture.Label() + ": " + GLErrorName(e));
}

// One level from its parent: each texel the parent filtered linearly at the texel's centre
// (clamped at the edges). Halving even sides averages the pairs of each row, then the two rows,
// each rounded half up, as the GL's linear filter of 8-bit texels does.
void HalveRGBA8(const std::uint8_t* src, int w, int h, std::vector<std::uint8_t>& dst, int nw, int nh)
{
    dst.resize(std::size_t(nw) * std::size_t(nh) * 4);
    // One output position along an axis: the two parent texels it lies between and the weight of
    // the second.
    struct TTap {
        int I0, I1;
        float F;
    };
    auto taps = [](int from, int to) {
        std::vector<TTap> t(static_cast<std::size_t>(to));
        for (int x = 0; x < to; ++x) {
            // Going from 5 texels to 2, position 0 gives u = 0.75, so texels 0 and 1 with weight
            // 0.75; position 1 gives u = 3.25, so texels 3 and 4 with weight 0.25.
            const float u = (float(x) + 0.5f) * float(from) / float(to) - 0.5f;
            const int i = int(std::floor(u));
            t[std::size_t(x)] = {std::clamp(i, 0, from - 1), std::clamp(i + 1, 0, from - 1), u - float(i)};
        }
        return t;
    };
    const std::size_t stride = std::size_t(w) * 4;
    // Integer path for sides that both halve exactly. A side already at 1 stays 1, so 8 x 1 to 4 x
    // 1 takes the weighted path below.
    if (w == nw * 2 && h == nh * 2) {
        for (int y = 0; y < nh; ++y) {
            const std::uint8_t* a = src + std::size_t(2 * y) * stride;
            const std::uint8_t* b = a + stride;
            std::uint8_t* out = dst.data() + std::size_t(y) * std::size_t(nw) * 4;
            for (int x = 0; x < nw * 4; ++x) {
                // x counts bytes: x = 5 is channel 1 of output texel 1 and gives c = 9, channel 1
                // of parent texel 2, with its right neighbour at c + 4.
                const int c = (x / 4) * 8 + x % 4;
                // The rounding in steps shows in the result: a row of 0 and 1 over a row of 0 and
                // 0 gives 1 and 0, then 1, although the plain mean is 0.25.
                out[x] = std::uint8_t((((a[c] + a[c + 4] + 1) >> 1) + ((b[c] + b[c + 4] + 1) >> 1) + 1) >> 1);
            }
        }
        return;
    }
    const std::vector<TTap> tx = taps(w, nw), ty = taps(h, nh);
    for (int y = 0; y < nh; ++y) {
        const TTap& r = ty[std::size_t(y)];
        const std::uint8_t* a = src + std::size_t(r.I0) * stride;
        const std::uint8_t* b = src + std::size_t(r.I1) * stride;
        std::uint8_t* out = dst.data() + std::size_t(y) * std::size_t(nw) * 4;
        for (int x = 0; x < nw; ++x) {
            const TTap& c = tx[std::size_t(x)];
            for (int k = 0; k < 4; ++k) {
                const float top = float(a[c.I0 * 4 + k]) + (float(a[c.I1 * 4 + k]) - float(a[c.I0 * 4 + k])) * c.F;
                const float bottom = float(b[c.I0 * 4 + k]) + (float(b[c.I1 * 4 + k]) - float(b[c.I0 * 4 + k])) * c.F;
                // Rounds once, after both directions are blended; the clamp keeps a float
                // overshoot from wrapping in the byte.
                out[x * 4 + k] = std::uint8_t(std::lround(std::clamp(top + (bottom - top) * r.F, 0.0f, 255.0f)));
            }
        }
    }
}

} // namespace

int GLPixelTypeBytes(GLenum pixelType)
{
    switch (pixelType) {
    case GL_HALF_FLOAT: return 2;
    case GL_FLOAT: return 4;
    // One byte covers GL_UNSIGNED_BYTE and GL_BYTE. The buffer checks rest on this through
    // RGBABytes, so another type with wider channels needs its own case first.
    default: return 1;
    }
}

const char* GLPixelTypeName(GLenum pixelType)
{
    switch (pixelType) {
    case GL_HALF_FLOAT: return "GL_HALF_FLOAT";
    case GL_FLOAT: return "GL_FLOAT";
    case GL_UNSIGNED_BYTE: return "GL_UNSIGNED_BYTE";
    case GL_BYTE: return "GL_BYTE";
    default: return "GL pixel type";
    }
}

std::int64_t RGBABytes(int width, int height, GLenum pixelType)
{
    return std::int64_t(width) * height * 4 * GLPixelTypeBytes(pixelType);
}

namespace {
thread_local std::uint64_t ReadBackWaitCount = 0;  // GL work lives on one thread
} // namespace

void FinishBeforeReadBack()
{
    ++ReadBackWaitCount;
    glFinish();
}

std::uint64_t ReadBackWaits() { return ReadBackWaitCount; }

void ReadTextureRect(TGLTexture& texture, const TGLTexelRect& rect, GLenum pixelType, std::span<std::byte> dst)
{
    GLuint id = texture.Handle();
    CheckRect(texture, rect, "read-back of");
    if (std::int64_t(dst.size()) < RGBABytes(rect.Width, rect.Height, pixelType))
        throw EGLError("read-back of " + texture.Label() + ": buffer too small");
    if (rect.Width == 0 || rect.Height == 0) return;
    TakeGLError();
    FinishBeforeReadBack();
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    TGLFramebufferName owner(fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    GLenum status = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // Rows go tightly packed into dst, as RGBABytes counts them. These pack settings belong to
        // the context and stay set after the call.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(rect.X, rect.Y, rect.Width, rect.Height, GL_RGBA, pixelType, dst.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw EGLError("read-back of " + texture.Label() + ": texture cannot be read as a framebuffer");
    CheckError(texture, "read-back of");
}

void ReadTexture(TGLTexture& texture, GLenum pixelType, std::span<std::byte> dst)
{
    // Before the first allocation the recorded size is 0 x 0, and the rectangle built from it
    // would read nothing.
    texture.Handle();
    ReadTextureRect(texture, {0, 0, texture.AllocatedWidth(), texture.AllocatedHeight()}, pixelType, dst);
}

void WriteTextureRect(TGLTexture& texture, const TGLTexelRect& rect, GLenum pixelType, std::span<const std::byte> src)
{
    GLuint id = texture.Handle();
    CheckRect(texture, rect, "upload into");
    if (std::int64_t(src.size()) < RGBABytes(rect.Width, rect.Height, pixelType))
        throw EGLError("upload into " + texture.Label() + ": not enough data");
    if (rect.Width == 0 || rect.Height == 0) return;
    TakeGLError();
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.X, rect.Y, rect.Width, rect.Height, GL_RGBA, pixelType, src.data());
    // Comes before the error check, so a failed upload also drops the notes of a cleared colour or
    // written mipmaps. Levels above 0 are not rebuilt here.
    texture.NoteContentChanged();
    CheckError(texture, "upload into");
}

namespace {

// Blits each rectangle of src into dst at its place (dstX, dstY) through one pair of framebuffers.
struct TCopyPlace {
    TGLTexelRect From;
    // Lower-left corner in the target; the size is From's, so a copy never scales.
    int ToX = 0, ToY = 0;
};

void BlitPlaces(TGLTexture& src, std::span<const TCopyPlace> places, TGLTexture& dst)
{
    GLuint srcId = src.Handle();
    GLuint dstId = dst.Handle();
    // Every place is checked before the first blit, so one bad rectangle stops the whole copy. If
    // all are empty, no framebuffer is made and no content change is noted.
    bool any = false;
    for (const TCopyPlace& c : places) {
        CheckRect(src, c.From, "copy from");
        CheckRect(dst, {c.ToX, c.ToY, c.From.Width, c.From.Height}, "copy into");
        any = any || (c.From.Width != 0 && c.From.Height != 0);
    }
    if (!any) return;
    TakeGLError();
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLuint ids[2] = {};
    glGenFramebuffers(2, ids);
    TGLFramebufferName readFbo(ids[0]), drawFbo(ids[1]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ids[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, srcId, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ids[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dstId, 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                    glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glDisable(GL_SCISSOR_TEST);  // a blit obeys the scissor box
        for (const TCopyPlace& c : places) {
            if (c.From.Width == 0 || c.From.Height == 0) continue;
            glBlitFramebuffer(c.From.X, c.From.Y, c.From.X + c.From.Width, c.From.Y + c.From.Height, c.ToX, c.ToY,
                              c.ToX + c.From.Width, c.ToY + c.From.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    if (!complete) throw EGLError("copy from " + src.Label() + " into " + dst.Label() + ": framebuffer incomplete");
    dst.NoteContentChanged();
    CheckError(dst, "copy into");
}

} // namespace

void CopyTextureRect(TGLTexture& src, const TGLTexelRect& srcRect, TGLTexture& dst, int dstX, int dstY)
{
    const TCopyPlace place{srcRect, dstX, dstY};
    BlitPlaces(src, std::span(&place, 1), dst);
}

void CopyTextureRects(TGLTexture& src, std::span<const TGLTexelRect> rects, TGLTexture& dst)
{
    std::vector<TCopyPlace> places;
    places.reserve(rects.size());
    for (const TGLTexelRect& r : rects) places.push_back({r, r.X, r.Y});
    BlitPlaces(src, places, dst);
}

std::uint16_t FloatToHalf(float f)
{
    std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    std::uint32_t sign = (x >> 16) & 0x8000u;
    std::uint32_t mantissa = x & 0x007FFFFFu;
    int exponent = int((x >> 23) & 0xFF);
    if (exponent == 0xFF)  // inf or NaN (keep NaN quiet and non-zero)
        return std::uint16_t(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    // Moves the exponent from bias 127 to bias 15: 1.0 has 127, gives e = 15 and ends as 0x3C00.
    int e = exponent - 127 + 15;
    if (e >= 0x1F) return std::uint16_t(sign | 0x7C00u);  // overflow to infinity
    if (e <= 0) {                                          // subnormal half or zero
        // Below 2^-25 the value is less than half of the smallest subnormal, 2^-24, so it becomes
        // a zero that keeps its sign.
        if (e < -10) return std::uint16_t(sign);
        mantissa |= 0x00800000u;
        // The leading 1 is explicit now and the shift brings it to units of 2^-24: for 2^-24
        // itself e is -9, the shift 23 and half 1. Rounding up from 0x3FF gives 0x400, the
        // smallest normal half.
        int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return std::uint16_t(sign | half);
    }
    std::uint32_t half = (std::uint32_t(e) << 10) | (mantissa >> 13);
    std::uint32_t rest = mantissa & 0x1FFFu;
    // 65520 lies halfway above the largest finite half, 0x7BFF; that is odd, so it becomes 0x7C00,
    // infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent: correct
    return std::uint16_t(sign | half);
}

float HalfToFloat(std::uint16_t h)
{
    std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // Bit 10 is clear at the start, so at least one shift is needed. For h = 1 ten shifts
            // leave e = 9 and an exponent of 103, which is 2^-24.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (std::uint32_t(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
}

void WriteMipmapChain(TGLTexture& texture, std::span<const std::byte> level0)
{
    texture.Handle();  // storage first: an allocation would start a new level 0
    const int w0 = texture.AllocatedWidth(), h0 = texture.AllocatedHeight();
    if (texture.Format() != TGLTextureFormat::tfRGBA)
        throw EGLError("mipmaps of " + texture.Label() + ": written only for 8-bit textures");
    if (std::int64_t(level0.size()) < RGBABytes(w0, h0, GL_UNSIGNED_BYTE))
        throw EGLError("mipmaps of " + texture.Label() + ": not enough data");
    texture.SetMinFilter(TGLMinFilter::miLinearMipmapLinear);
    // Recorded before Handle(), so that applying the new filter finds the levels accounted for and
    // skips glGenerateMipmap. The loop below then has to fill them.
    texture.NoteMipmapsWritten();
    const GLuint id = texture.Handle();  // the filter applied; the levels come from here
    if (w0 == 0 || h0 == 0) return;
    TakeGLError();
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // A copy, because parent and child trade buffers at each level. Level 0 itself is not
    // uploaded: level0 must match what the texture already holds.
    std::vector<std::uint8_t> parent(reinterpret_cast<const std::uint8_t*>(level0.data()),
                                     reinterpret_cast<const std::uint8_t*>(level0.data()) + std::size_t(w0) * std::size_t(h0) * 4);
    std::vector<std::uint8_t> child;
    int w = w0, h = h0;
    // Runs until both sides are 1, a side that gets there first staying at 1: 5 x 3 gives 2 x 1,
    // then 1 x 1.
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        HalveRGBA8(parent.data(), w, h, child, nw, nh);
        // Allocate() defines level 0 alone, so each further level gets its storage here along with
        // its texels.
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, child.data());
        parent.swap(child);
        w = nw;
        h = nh;
    }
    CheckError(texture, "mipmaps of");
}

} // namespace quillora
