#pragma once
// TGLSLShader: one named GLSL program component (vertex + fragment text) with its variants.
//
// API in one paragraph. Make a component with a name (`TGLSLShader sh("ShTexClear")`), give it
// its two program texts with SetSources(vertexText, fragmentText, "TexSimple.vp",
// "OpClearTexture.fp") (the file names only appear in error messages), optionally choose a
// variant with SetDefines({"GLSL120"}) (each define becomes a "#define" line inserted right after
// the #version line; variants are cached by their sorted define list), and set OnApply to the
// handler that binds the uniforms. With a GL context current, Apply() compiles and links the
// current variant on first use (throwing EShaderBuildError "<Name>: <file> compile failed:
// <driver log>" or "<Name>: link failed: <driver log>"), makes the program current, restarts the
// texture-unit count and calls OnApply(*this); it returns false, and does nothing, for a
// disabled component. Inside OnApply (or after Apply) set values by name: SetUniform("uCC",
// glm::vec4{...}), SetUniform("uMa", 1), SetSampler("TexMap", texture) (units are chosen in call
// order). Uniform locations come from the program's active uniforms, read once after link; a
// name that the program text does not contain at all is a typo and throws EShaderUniformError
// when StrictUniformNames() is on (builds with assertions, tests), as does a value of the wrong
// GL type; a declared name the compiler optimised away is ignored quietly. Build() compiles and
// links without applying (used to preload and to test every program). Needs a current context
// for Build/Apply/SetUniform/SetSampler; construction and SetSources need none. Not copyable;
// GL objects die with the component (context current).

#include "gl/GLError.h"
#include "gl/GLName.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillora {

class TGLTexture;

// Whether unknown uniform names and wrongly typed values throw (default: on when assertions are).
bool StrictUniformNames();
void SetStrictUniformNames(bool on);

// The source text with one "#define X" line per define inserted after its #version line (at the
// top when it has none). Drivers reject anything but comments before #version.
std::string InsertDefines(std::string_view source, const std::vector<std::string>& defines);

class TGLSLShader {
public:
    using THandler = std::function<void(TGLSLShader&)>;

    explicit TGLSLShader(std::string name = {});
    ~TGLSLShader();
    TGLSLShader(const TGLSLShader&) = delete;
    TGLSLShader& operator=(const TGLSLShader&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    // Replaces both program texts (an empty vertex text builds a fragment-only program); drops
    // every compiled variant, so the next Apply recompiles.
    void SetSources(std::string vertexText, std::string fragmentText, std::string vertexName = {},
                    std::string fragmentName = {});
    const std::string& VertexText() const { return FVertexText; }
    const std::string& FragmentText() const { return FFragmentText; }
    const std::string& VertexName() const { return FVertexName; }
    const std::string& FragmentName() const { return FFragmentName; }
    bool HasProgram() const { return !FFragmentText.empty() || !FVertexText.empty(); }

    // Selects the variant: sorted, duplicates dropped. Cheap: compiled variants stay cached.
    void SetDefines(std::vector<std::string> defines);
    const std::vector<std::string>& Defines() const { return FDefines; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    // 1 marks an extended variant whose handler sets extra uniforms.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    THandler OnApply;       // binds uniforms and samplers, just before drawing
    THandler OnUnApply;     // after drawing
    THandler OnInitialize;  // optional: once per variant, right after its first successful link

    // Compiles and links the current variant unless it already is. Throws EShaderBuildError.
    void Build();
    bool IsBuilt() const;
    // Build, make current, restart unit counting, OnApply. False (nothing done) when disabled.
    bool Apply();
    // OnUnApply, then no program current.
    void UnApply();
    // The linked program of the current variant (0 before Build).
    GLuint ProgramId() const;

    // True when the linked program has this active uniform.
    bool HasUniform(std::string_view name) const;
    // Location of an active uniform of the current variant; -1 when it has none (lets tests read
    // values back with glGetUniform*).
    GLint UniformLocation(std::string_view name) const;

    void SetUniform(std::string_view name, float v);
    void SetUniform(std::string_view name, int v);
    void SetUniform(std::string_view name, bool v) { SetUniform(name, v ? 1 : 0); }
    void SetUniform(std::string_view name, const glm::vec2& v);
    void SetUniform(std::string_view name, const glm::vec3& v);
    void SetUniform(std::string_view name, const glm::vec4& v);
    void SetUniform(std::string_view name, const glm::ivec2& v);
    void SetUniform(std::string_view name, const glm::ivec4& v);
    void SetUniform(std::string_view name, const glm::mat4& v);
    void SetUniform(std::string_view name, std::span<const float> v);
    void SetUniform(std::string_view name, std::span<const glm::vec4> v);
    // Binds the texture (allocating it when needed) to the next free unit and points the sampler
    // at it. Units are taken in call order from 0 after each Apply.
    TTextureUnit SetSampler(std::string_view name, TGLTexture& texture);

private:
    struct TUniformInfo { GLint Location; GLenum Type; GLint Size; };
    // Looked up by string_view without building a string per SetUniform.
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct TVariant {
        TGLProgramName Program;
        std::unordered_map<std::string, TUniformInfo, TNameHash, std::equal_to<>> Uniforms;
        std::string Source;  // both texts after define insertion, for the declared-name check
    };

    TVariant& CurrentVariant();
    const TVariant* FindCurrent() const;
    // Location for a set of the given GL types; -1 when the uniform is to be skipped quietly.
    GLint Lookup(std::string_view name, std::initializer_list<GLenum> types);

    std::string FName;
    std::string FVertexText, FFragmentText, FVertexName, FFragmentName;
    std::vector<std::string> FDefines;
    std::string FVariantKey;
    std::map<std::string, std::unique_ptr<TVariant>> FVariants;
    TVariant* FCurrent = nullptr;  // cache of FVariants[FVariantKey]
    bool FEnabled = true;
    int FTag = 0;
    int FNextUnit = 0;
};

} // namespace quillora
