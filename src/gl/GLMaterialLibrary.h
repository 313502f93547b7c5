#pragma once
// Named materials (each owning one texture) in named libraries; lookup by name.

#include "gl/GLTexture.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

class TGLSLShader;
class TGLMaterialLibrary;

// One material of a library: a name, its texture, the program that draws with it and its colours.
class TGLLibMaterial {
public:
    TGLLibMaterial(TGLMaterialLibrary& library, std::string name);
    TGLLibMaterial(const TGLLibMaterial&) = delete;
    TGLLibMaterial& operator=(const TGLLibMaterial&) = delete;

    const std::string& Name() const { return FName; }
    TGLMaterialLibrary& Library() const { return *FLibrary; }
    TGLTexture& Texture() { return FTexture; }
    const TGLTexture& Texture() const { return FTexture; }
    // The program a scene object with this material applies (nullptr: draw without one).
    TGLSLShader* Shader() const { return FShader; }
    void SetShader(TGLSLShader* shader) { FShader = shader; }
    const glm::vec4& FrontDiffuse() const { return FFrontDiffuse; }
    void SetFrontDiffuse(const glm::vec4& c) { FFrontDiffuse = c; }
    const glm::vec4& FrontEmission() const { return FFrontEmission; }
    void SetFrontEmission(const glm::vec4& c) { FFrontEmission = c; }

private:
    TGLMaterialLibrary* FLibrary;
    std::string FName;
    TGLTexture FTexture;
    TGLSLShader* FShader = nullptr;
    glm::vec4 FFrontDiffuse{0.8f, 0.8f, 0.8f, 1.0f};
    glm::vec4 FFrontEmission{0.0f, 0.0f, 0.0f, 1.0f};
};

// A named, ordered list of materials. Names are matched case-insensitively and are unique.
// Materials keep their address for the life of the library.
class TGLMaterialLibrary {
public:
    explicit TGLMaterialLibrary(std::string name = {});
    TGLMaterialLibrary(const TGLMaterialLibrary&) = delete;
    TGLMaterialLibrary& operator=(const TGLMaterialLibrary&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    // Appends a material; its texture is labelled "<library>.<material>". Asserts a unique name.
    TGLLibMaterial& Add(std::string name);
    // Appends a material with the other's name, shader, colours and texture description (size,
    // format, filters, wrap), without texel contents.
    TGLLibMaterial& AddCopyOf(const TGLLibMaterial& other);
    int Count() const { return int(FMaterials.size()); }
    TGLLibMaterial& At(int index) const;
    // Position of the material of that name; -1 when there is none.
    int IndexOf(std::string_view name) const;
    // The material of that name; nullptr when there is none.
    TGLLibMaterial* ByName(std::string_view name) const;
    void Clear() { FMaterials.clear(); }

    // Sum of the textures' level-0 bytes, counted in 64 bits.
    std::int64_t MemoryBytes() const;

private:
    std::string FName;
    std::vector<std::unique_ptr<TGLLibMaterial>> FMaterials;
};

// Case-insensitive (ASCII) equality, as resource and material names are matched.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The texture of the library's material of that name; nullptr when there is none.
TGLTexture* GetMaterialTextureByName(const TGLMaterialLibrary& library, std::string_view name);
// Whole MiB of the library's textures, rounded down after summing; 0 for nullptr.
std::int64_t GetMaterialLibraryMemoryMB(const TGLMaterialLibrary* library);
// Minification linear-mipmap-linear when on, linear otherwise.
void SetTextureMipmapping(TGLTexture& texture, bool on);
void SetMatLibMipmapping(TGLMaterialLibrary& library, bool on);
// Texture coordinate of a point of a w x h plane centred on the origin: (px/w + 0.5, -py/h + 0.5).
glm::vec2 SceneToTexCoord(const glm::vec2& point, const glm::vec2& size);

} // namespace quillora
