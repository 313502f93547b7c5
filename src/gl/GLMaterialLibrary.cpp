/*
 * Keeps named materials in order and finds them by a linear, case-insensitive search. Add is the
 * one place where materials are created; AddCopyOf goes through it and then copies settings. The
 * free functions build on lookup and iteration to reach textures, total their memory and switch
 * mipmapping.
 */
#include "gl/GLMaterialLibrary.h"

#include <cassert>
#include <cctype>

namespace quillora {

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 may have.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

TGLLibMaterial::TGLLibMaterial(TGLMaterialLibrary& library, std::string name)
    : FLibrary(&library), FName(std::move(name))
{
    // The label is fixed here; a later SetName on the library leaves it as it was.
    FTexture.SetLabel(library.Name() + "." + FName);
}

TGLMaterialLibrary::TGLMaterialLibrary(std::string name) : FName(std::move(name)) {}

TGLLibMaterial& TGLMaterialLibrary::Add(std::string name)
{
    assert(IndexOf(name) < 0 && "TGLMaterialLibrary::Add: duplicate material name");
    // The vector holds pointers, so growing it moves those and not the materials; references
    // handed out stay valid until Clear or the library's end.
    FMaterials.push_back(std::make_unique<TGLLibMaterial>(*this, std::move(name)));
    return *FMaterials.back();
}

TGLLibMaterial& TGLMaterialLibrary::AddCopyOf(const TGLLibMaterial& other)
{
    // The copy keeps the name, so the source normally belongs to another library; within the same
    // one the assert in Add fires.
    TGLLibMaterial& m = Add(other.Name());
    // Both materials then point to the same shader object.
    m.SetShader(other.Shader());
    m.SetFrontDiffuse(other.FrontDiffuse());
    m.SetFrontEmission(other.FrontEmission());
    const TGLTexture& src = other.Texture();
    TGLTexture& dst = m.Texture();
    dst.SetFormat(src.Format());
    dst.SetSize(src.Width(), src.Height());
    dst.SetMinFilter(src.MinFilter());
    dst.SetMagFilter(src.MagFilter());
    dst.SetWrap(src.Wrap());
    dst.SetBorderColor(src.BorderColor());
    dst.SetDisabled(src.Disabled());
    return m;
}

TGLLibMaterial& TGLMaterialLibrary::At(int index) const
{
    assert(index >= 0 && index < Count() && "TGLMaterialLibrary::At: index out of range");
    return *FMaterials[std::size_t(index)];
}

int TGLMaterialLibrary::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < FMaterials.size(); ++i)
        if (SameNameIgnoringCase(FMaterials[i]->Name(), name)) return int(i);
    return -1;
}

TGLLibMaterial* TGLMaterialLibrary::ByName(std::string_view name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : FMaterials[std::size_t(i)].get();
}

std::int64_t TGLMaterialLibrary::MemoryBytes() const
{
    std::int64_t sum = 0;
    for (const auto& m : FMaterials) sum += m->Texture().MemoryBytes();
    return sum;
}

TGLTexture* GetMaterialTextureByName(const TGLMaterialLibrary& library, std::string_view name)
{
    TGLLibMaterial* m = library.ByName(name);
    return m ? &m->Texture() : nullptr;
}

std::int64_t GetMaterialLibraryMemoryMB(const TGLMaterialLibrary* library)
{
    // Dividing the total keeps the fractions: three textures of 0.5 MiB give 1, where rounding
    // each first would give 0.
    return library ? library->MemoryBytes() / 1048576 : 0;
}

void SetTextureMipmapping(TGLTexture& texture, bool on)
{
    texture.SetMinFilter(on ? TGLMinFilter::miLinearMipmapLinear : TGLMinFilter::miLinear);
}

void SetMatLibMipmapping(TGLMaterialLibrary& library, bool on)
{
    // Reaches only materials present now; ones added later keep their own filter.
    for (int i = 0; i < library.Count(); ++i) SetTextureMipmapping(library.At(i).Texture(), on);
}

glm::vec2 SceneToTexCoord(const glm::vec2& point, const glm::vec2& size)
{
    // For a 200 x 100 plane, point (50, 25) gives (0.75, 0.25); y is negated, so the upper edge
    // maps to 0. Neither side of size may be zero.
    return {point.x / size.x + 0.5f, -point.y / size.y + 0.5f};
}

} // namespace quillora
