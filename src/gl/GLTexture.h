#pragma once
// A 2-D texture with its size, format, filters and wrap, allocated lazily on the GPU.

#include "gl/GLName.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quillora {

// Internal formats the simulation uses: 8-bit normalised, half and single float, four channels.
enum class TGLTextureFormat : std::uint8_t { tfRGBA, tfRGBAFloat16, tfRGBAFloat32 };
enum class TGLMinFilter : std::uint8_t { miNearest, miLinear, miLinearMipmapLinear };
enum class TGLMagFilter : std::uint8_t { maNearest, maLinear };
enum class TGLTextureWrap : std::uint8_t { twClampToEdge, twRepeat, twClampToBorder };

GLenum GLInternalFormat(TGLTextureFormat format);  // GL_RGBA8, GL_RGBA16F, GL_RGBA32F
GLenum GLPixelType(TGLTextureFormat format);       // GL_UNSIGNED_BYTE, GL_HALF_FLOAT, GL_FLOAT
int BytesPerChannel(TGLTextureFormat format);      // 1, 2, 4
const char* TextureFormatName(TGLTextureFormat format);

// A texture is described on the CPU (size, format, filters) and allocated on first use of
// Handle(). A description change that needs new storage only marks the texture; the next
// Handle() builds the new texture first and then frees the old one, so a failed allocation
// leaves the old texture as it was. Contents of newly allocated storage are undefined.
class TGLTexture {
public:
    TGLTexture() = default;  // 0 x 0 RGBA8, needs no context
    TGLTexture(int width, int height, TGLTextureFormat format = TGLTextureFormat::tfRGBA);
    TGLTexture(TGLTexture&&) noexcept = default;
    TGLTexture& operator=(TGLTexture&&) noexcept = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TGLTextureFormat Format() const { return FFormat; }
    // Size of the storage on the GPU; 0 x 0 until the first Handle().
    int AllocatedWidth() const { return FAllocatedWidth; }
    int AllocatedHeight() const { return FAllocatedHeight; }
    TGLTextureFormat AllocatedFormat() const { return FAllocatedFormat; }
    bool IsAllocated() const { return !FName.IsEmpty(); }

    // Sets the size; new storage is allocated on the next Handle() when it differs.
    void SetSize(int width, int height);
    void SetFormat(TGLTextureFormat format);
    // A blank render target of this size and format with linear minification; always enables
    // the texture.
    void InitFormatSize(int width, int height, TGLTextureFormat format);
    // Marks the storage for re-allocation even when size and format are unchanged (the
    // contents become undefined). A size or format change needs no call: Handle() compares.
    void Invalidate() { FStorageValid = false; }

    TGLMinFilter MinFilter() const { return FMinFilter; }
    TGLMagFilter MagFilter() const { return FMagFilter; }
    void SetMinFilter(TGLMinFilter f);
    void SetMagFilter(TGLMagFilter f);
    TGLTextureWrap Wrap() const { return FWrap; }
    void SetWrap(TGLTextureWrap w);
    const glm::vec4& BorderColor() const { return FBorderColor; }
    void SetBorderColor(const glm::vec4& c);

    bool Disabled() const { return FDisabled; }
    void SetDisabled(bool d) { FDisabled = d; }

    // Debug label of the GL object ("MLPaintMap.PaintMap").
    const std::string& Label() const { return FLabel; }
    void SetLabel(std::string label);

    // The GL name, allocating storage first when needed. Needs a current context; throws EGLError
    // when the driver cannot allocate (the previous storage then stays).
    GLuint Handle();
    // Binds to GL_TEXTURE_2D of the given unit (allocating first when needed).
    void Bind(TTextureUnit unit);
    // Rebuilds the mipmap chain from level 0 (binds the texture).
    void GenerateMipmaps();
    // The levels above 0 were written for the present level 0 by the caller (WriteMipmapChain):
    // a mipmapped filter applied later uses them as they are instead of building them again.
    void NoteMipmapsWritten() { FMipmapsOfContent = FContentSerial; }
    // Changes with every allocation, across all textures: a GL name can be reused after a
    // delete, a serial never is (framebuffers compare serials to know when to re-attach).
    std::uint64_t StorageSerial() const { return FStorageSerial; }
    // Changes with every write of level 0 through the GL layer (allocation, a render into it,
    // an upload or a copy into it), drawn from the same ever-growing count as the storage
    // serial: the highest content serial of a group of textures tells whether any of them was
    // written since it was last looked at.
    std::uint64_t ContentSerial() const { return FContentSerial; }
    void NoteContentChanged();
    // The colour a clear of the whole of level 0 wrote, as long as nothing wrote the texture
    // since and its storage stays; nullopt else. The colour as the clear was asked for: a format
    // of fewer bits holds the nearest value it has. NoteCleared comes right after such a clear.
    std::optional<glm::vec4> ClearedColor() const;
    void NoteCleared(const glm::vec4& color);
    // Bytes of level 0 as allocated or as it will be allocated.
    std::int64_t MemoryBytes() const;
    // Frees the GPU storage; the description stays.
    void Release();
    // Takes over the storage of `from` when it has storage of the size and format this texture
    // is described with (new storage would be allocated for it otherwise); `from` is left without
    // storage. The contents are what `from` held: undefined, as fresh storage's are. False, and
    // nothing changes, when the storage does not fit.
    bool AdoptStorage(TGLTexture& from);

private:
    bool NeedsStorage() const;
    void Allocate();
    void ApplySamplingState();

    TGLTextureName FName;
    int FWidth = 0, FHeight = 0;
    int FAllocatedWidth = 0, FAllocatedHeight = 0;
    TGLTextureFormat FFormat = TGLTextureFormat::tfRGBA;
    TGLTextureFormat FAllocatedFormat = TGLTextureFormat::tfRGBA;
    TGLMinFilter FMinFilter = TGLMinFilter::miLinear;
    TGLMagFilter FMagFilter = TGLMagFilter::maLinear;
    TGLTextureWrap FWrap = TGLTextureWrap::twClampToEdge;
    glm::vec4 FBorderColor{0.0f};
    std::uint64_t FStorageSerial = 0;
    std::uint64_t FContentSerial = 0;
    std::uint64_t FClearedContent = 0;  // the content serial the last whole clear left; 0 none
    std::uint64_t FMipmapsOfContent = 0;  // the content serial the written levels were made from; 0 none
    glm::vec4 FClearedColor{0.0f};
    bool FStorageValid = false;
    bool FSamplingValid = false;
    bool FDisabled = false;
    std::string FLabel;
};

} // namespace quillora
