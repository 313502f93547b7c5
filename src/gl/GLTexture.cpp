/*
 * Keeps a texture's description on the CPU apart from its GL object and brings the two together
 * when the handle is asked for. The setters store values and drop a validity flag where needed;
 * Handle() then allocates if storage and description differ, and applies filters, wrap and border
 * if those are stale. One counter shared by all textures numbers storage and contents alike. Notes
 * about a cleared colour or written mipmaps count as long as the content serial they recorded is
 * still the present one.
 */
#include "gl/GLTexture.h"

#include "gl/GLError.h"

#include <glm/gtc/type_ptr.hpp>

#include <cassert>

namespace quillora {

namespace {
// Raised before each use, so the first serial given out is 1 and 0 stays free to mean none.
std::uint64_t NextStorageSerial = 0;  // GL thread only
}

GLenum GLInternalFormat(TGLTextureFormat format)
{
    switch (format) {
    case TGLTextureFormat::tfRGBA: return GL_RGBA8;
    case TGLTextureFormat::tfRGBAFloat16: return GL_RGBA16F;
    case TGLTextureFormat::tfRGBAFloat32: return GL_RGBA32F;
    }
    return GL_RGBA8;
}

GLenum GLPixelType(TGLTextureFormat format)
{
    switch (format) {
    case TGLTextureFormat::tfRGBA: return GL_UNSIGNED_BYTE;
    case TGLTextureFormat::tfRGBAFloat16: return GL_HALF_FLOAT;
    case TGLTextureFormat::tfRGBAFloat32: return GL_FLOAT;
    }
    return GL_UNSIGNED_BYTE;
}

int BytesPerChannel(TGLTextureFormat format)
{
    switch (format) {
    case TGLTextureFormat::tfRGBA: return 1;
    case TGLTextureFormat::tfRGBAFloat16: return 2;
    case TGLTextureFormat::tfRGBAFloat32: return 4;
    }
    return 1;
}

const char* TextureFormatName(TGLTextureFormat format)
{
    switch (format) {
    case TGLTextureFormat::tfRGBA: return "RGBA8";
    case TGLTextureFormat::tfRGBAFloat16: return "RGBA16F";
    case TGLTextureFormat::tfRGBAFloat32: return "RGBA32F";
    }
    return "?";
}

TGLTexture::TGLTexture(int width, int height, TGLTextureFormat format)
    : FWidth(width), FHeight(height), FFormat(format)
{
    assert(width >= 0 && height >= 0 && "TGLTexture: negative size");
}

void TGLTexture::SetSize(int width, int height)
{
    assert(width >= 0 && height >= 0 && "TGLTexture::SetSize: negative size");
    FWidth = width;
    FHeight = height;
}

void TGLTexture::SetFormat(TGLTextureFormat format)
{
    FFormat = format;
}

// Magnification filter, wrap, border colour and label stay as they were. No texel is cleared here:
// valid storage of this size and format is kept with its contents.
void TGLTexture::InitFormatSize(int width, int height, TGLTextureFormat format)
{
    SetFormat(format);
    SetMinFilter(TGLMinFilter::miLinear);
    SetSize(width, height);
    FDisabled = false;
}

void TGLTexture::SetMinFilter(TGLMinFilter f)
{
    // An equal value leaves the flag alone, which spares setting the parameters again and, with a
    // mipmapped filter, a rebuild of the chain.
    if (f != FMinFilter) FSamplingValid = false;
    FMinFilter = f;
}

void TGLTexture::SetMagFilter(TGLMagFilter f)
{
    if (f != FMagFilter) FSamplingValid = false;
    FMagFilter = f;
}

void TGLTexture::SetWrap(TGLTextureWrap w)
{
    if (w != FWrap) FSamplingValid = false;
    FWrap = w;
}

void TGLTexture::SetBorderColor(const glm::vec4& c)
{
    if (c != FBorderColor) FSamplingValid = false;
    FBorderColor = c;
}

void TGLTexture::SetLabel(std::string label)
{
    FLabel = std::move(label);
    if (!FName.IsEmpty()) LabelGLObject(GL_TEXTURE, FName.Id(), FLabel);
}

bool TGLTexture::NeedsStorage() const
{
    // Compares with what was really allocated, so going from 256 to 512 and back before the next
    // Handle() keeps the old storage. The flag covers Invalidate(), where size and format still
    // match.
    return !FStorageValid || FName.IsEmpty() || FAllocatedWidth != FWidth || FAllocatedHeight != FHeight ||
           FAllocatedFormat != FFormat;
}

GLuint TGLTexture::Handle()
{
    // Storage comes first because Allocate() clears FSamplingValid: a new GL object starts with
    // GL's default parameters.
    if (NeedsStorage()) Allocate();
    if (!FSamplingValid) ApplySamplingState();
    return FName.Id();
}

void TGLTexture::Allocate()
{
    TakeGLError();  // errors of earlier calls must not be blamed on this allocation
    GLuint id = 0;
    glGenTextures(1, &id);
    // Holds the new name until the allocation is known to have worked; the throw below leaves
    // FName, the recorded size and the serials untouched.
    TGLTextureName fresh(id);
    glBindTexture(GL_TEXTURE_2D, id);
    // A 0 x 0 texture is legal and keeps a name, so a texture that exists always has a handle.
    glTexImage2D(GL_TEXTURE_2D, 0, GLenum(GLInternalFormat(FFormat)), FWidth, FHeight, 0, GL_RGBA,
                 GLPixelType(FFormat), nullptr);
    GLenum e = TakeGLError();
    if (e != GL_NO_ERROR)
        throw EGLError("texture " + (FLabel.empty() ? std::string("(unnamed)") : FLabel) + ": cannot allocate " +
                       std::to_string(FWidth) + " x " + std::to_string(FHeight) + " " +
                       TextureFormatName(FFormat) + ": " + GLErrorName(e));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    FName = std::move(fresh);  // the old storage is freed here, after the new one exists
    FAllocatedWidth = FWidth;
    FAllocatedHeight = FHeight;
    FAllocatedFormat = FFormat;
    FStorageSerial = ++NextStorageSerial;
    // Both serials take the same new number, so notes made for earlier contents no longer match.
    FContentSerial = FStorageSerial;
    FStorageValid = true;
    FSamplingValid = false;
    if (!FLabel.empty()) LabelGLObject(GL_TEXTURE, id, FLabel);
}

void TGLTexture::ApplySamplingState()
{
    glBindTexture(GL_TEXTURE_2D, FName.Id());
    GLint minFilter = FMinFilter == TGLMinFilter::miNearest  ? GL_NEAREST
                      : FMinFilter == TGLMinFilter::miLinear ? GL_LINEAR
                                                             : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FMagFilter == TGLMagFilter::maNearest ? GL_NEAREST : GL_LINEAR);
    GLint wrap = FWrap == TGLTextureWrap::twRepeat         ? GL_REPEAT
                 : FWrap == TGLTextureWrap::twClampToBorder ? GL_CLAMP_TO_BORDER
                                                            : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(FBorderColor));
    // A mipmapped filter without levels samples as incomplete (black); build them now, unless
    // the levels written for this very level 0 are there.
    const bool levelsWritten = FMipmapsOfContent != 0 && FMipmapsOfContent == FContentSerial;
    if (FMinFilter == TGLMinFilter::miLinearMipmapLinear && FWidth > 0 && FHeight > 0 && !levelsWritten)
        glGenerateMipmap(GL_TEXTURE_2D);
    FSamplingValid = true;
}

void TGLTexture::Bind(TTextureUnit unit)
{
    GLuint id = Handle();
    glActiveTexture(GLenum(GL_TEXTURE0 + unit.Index));
    glBindTexture(GL_TEXTURE_2D, id);
}

void TGLTexture::GenerateMipmaps()
{
    // Handle() builds the chain from the present level 0 when it applies a mipmapped filter;
    // building it a second time from the same texels would only cost time.
    FMipmapsOfContent = 0;  // asked for: built from level 0 whatever was written before
    // Has to be worked out before Handle() runs, since that call makes storage and sampling valid
    // and the answer would come out false.
    const bool builtByHandle = (NeedsStorage() || !FSamplingValid) && FMinFilter == TGLMinFilter::miLinearMipmapLinear;
    glBindTexture(GL_TEXTURE_2D, Handle());
    if (!builtByHandle && FWidth > 0 && FHeight > 0) glGenerateMipmap(GL_TEXTURE_2D);
}

std::int64_t TGLTexture::MemoryBytes() const
{
    // Widened before multiplying: 16384 x 16384 in RGBA32F comes to 4294967296 bytes, past the
    // range of 32 bits.
    return std::int64_t(FWidth) * FHeight * 4 * BytesPerChannel(FFormat);
}

void TGLTexture::NoteContentChanged() { FContentSerial = ++NextStorageSerial; }

void TGLTexture::NoteCleared(const glm::vec4& color)
{
    FClearedContent = FStorageSerial != 0 ? FContentSerial : 0;
    FClearedColor = color;
}

std::optional<glm::vec4> TGLTexture::ClearedColor() const
{
    // NeedsStorage() withholds the colour while a resize, format change or Invalidate() is
    // pending, as the next Handle() would replace the cleared texels.
    if (FClearedContent == 0 || FClearedContent != FContentSerial || FStorageSerial == 0 || NeedsStorage()) return std::nullopt;
    return FClearedColor;
}

void TGLTexture::Release()
{
    FName.Reset();
    FAllocatedWidth = FAllocatedHeight = 0;
    // The content serial is left standing; a storage serial of 0 is enough for ClearedColor() to
    // give nothing.
    FStorageSerial = 0;
    FStorageValid = false;
}

bool TGLTexture::AdoptStorage(TGLTexture& from)
{
    // Looks at what the source has allocated, not at what it describes, since its description may
    // already have moved on. An invalidated source, or this texture itself, is refused before
    // anything changes.
    if (&from == this || from.FName.IsEmpty() || !from.FStorageValid || from.FAllocatedWidth != FWidth ||
        from.FAllocatedHeight != FHeight || from.FAllocatedFormat != FFormat)
        return false;
    FName = std::move(from.FName);
    FAllocatedWidth = FWidth;
    FAllocatedHeight = FHeight;
    FAllocatedFormat = FFormat;
    // Storage new to this texture: framebuffers attach it again, nothing of its content is known.
    FStorageSerial = ++NextStorageSerial;
    FContentSerial = FStorageSerial;
    FClearedContent = FMipmapsOfContent = 0;
    FStorageValid = true;
    // The GL object brings the source's filters and wrap with it, so this texture's own must be
    // applied at the next Handle().
    FSamplingValid = false;
    if (!FLabel.empty()) LabelGLObject(GL_TEXTURE, FName.Id(), FLabel);
    from.Release();
    return true;
}

} // namespace quillora
