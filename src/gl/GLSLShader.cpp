/*
 * Compiles a component's shader texts into GL programs, one for each define list asked for, and
 * writes uniform values into them. SetSources and SetDefines just record state; CurrentVariant
 * does the compiling when Build, Apply or a setter first needs the program, and stores the result
 * in FVariants under the sorted define key. FCurrent is a shortcut into that map, so code that
 * changes the key or empties the map must reset it too. The glUniform calls write to whichever
 * program is current, so values are set between Apply and UnApply.
 */
#include "gl/GLSLShader.h"

#include "gl/GLTexture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>

namespace quillora {

namespace {

// QUILLORA_FAULTY_SHADER names a component whose programs fail to build as a driver's refusal
// would: the start-up's handling of a broken driver can be tried on any machine.
bool FaultInjected(const std::string& component)
{
    // The environment is read once, on the first call; changing the variable later in the same
    // process has no effect.
    static const std::string faulty = [] {
        const char* v = std::getenv("QUILLORA_FAULTY_SHADER");
        return std::string(v ? v : "");
    }();
    // With the variable unset, a component that has no name would otherwise compare equal and be
    // refused.
    return !faulty.empty() && faulty == component;
}

#ifdef NDEBUG
bool StrictNames = false;
#else
// One switch for the whole process, shared by every component; Lookup reads it at each set, so a
// change takes effect at once.
bool StrictNames = true;
#endif

// isalnum is undefined for negative values, which a plain char can hold for non-ASCII bytes, hence
// the cast.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether `name` occurs in `source` as a whole identifier.
bool ContainsIdentifier(std::string_view source, std::string_view name)
{
    if (name.empty()) return false;
    // A hit inside a longer word is passed over and the search goes on one character later.
    // Looking for "uC" in "uCC uC", the hit at 0 fails because another C follows, and the hit at 4
    // succeeds.
    for (std::size_t pos = source.find(name); pos != std::string_view::npos; pos = source.find(name, pos + 1)) {
        bool startOk = pos == 0 || !IsIdentChar(source[pos - 1]);
        std::size_t end = pos + name.size();
        bool endOk = end >= source.size() || !IsIdentChar(source[end]);
        if (startOk && endOk) return true;
    }
    return false;
}

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero and is 0 when there is no log; at least one
    // byte keeps the buffer valid for the call.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    // Cuts the string at the first zero, so the terminator does not end up inside the exception
    // text.
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

const char* TypeName(GLenum type)
{
    switch (type) {
    case GL_FLOAT: return "float";
    case GL_FLOAT_VEC2: return "vec2";
    case GL_FLOAT_VEC3: return "vec3";
    case GL_FLOAT_VEC4: return "vec4";
    case GL_INT: return "int";
    case GL_INT_VEC2: return "ivec2";
    case GL_INT_VEC4: return "ivec4";
    case GL_BOOL: return "bool";
    case GL_FLOAT_MAT4: return "mat4";
    case GL_SAMPLER_2D: return "sampler2D";
    default: return "another type";
    }
}

} // namespace

bool StrictUniformNames() { return StrictNames; }
void SetStrictUniformNames(bool on) { StrictNames = on; }

std::string InsertDefines(std::string_view source, const std::vector<std::string>& defines)
{
    if (defines.empty()) return std::string(source);
    std::string block;
    for (const auto& d : defines) block += "#define " + d + "\n";
    // The #version directive must be the first thing but comments and blank lines.
    std::size_t lineStart = 0;
    // Walks line by line to the first one that starts with #version after spaces or tabs, and
    // splices the block in behind it. For "#version 120\nvoid main..." and the define A, the
    // result is "#version 120\n#define A\nvoid main...".
    while (lineStart < source.size()) {
        std::size_t lineEnd = source.find('\n', lineStart);
        std::size_t next = lineEnd == std::string_view::npos ? source.size() : lineEnd + 1;
        std::string_view line = source.substr(lineStart, next - lineStart);
        std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line.substr(first).starts_with("#version")) {
            std::string out(source.substr(0, next));
            // If #version is the last line and has no line break, the first #define would
            // otherwise be glued onto it.
            if (lineEnd == std::string_view::npos) out += '\n';
            out += block;
            out += source.substr(next);
            return out;
        }
        lineStart = next;
    }
    return block + std::string(source);
}

TGLSLShader::TGLSLShader(std::string name) : FName(std::move(name)) {}

TGLSLShader::~TGLSLShader() = default;

void TGLSLShader::SetSources(std::string vertexText, std::string fragmentText, std::string vertexName,
                             std::string fragmentName)
{
    FVertexText = std::move(vertexText);
    FFragmentText = std::move(fragmentText);
    FVertexName = std::move(vertexName);
    FFragmentName = std::move(fragmentName);
    // The programs go with their variants, so a GL context must be current here once something has
    // been built. FCurrent points into this map and has to be cleared with it; the chosen defines
    // stay in force.
    FVariants.clear();
    FCurrent = nullptr;
}

void TGLSLShader::SetDefines(std::vector<std::string> defines)
{
    // unique only drops equal neighbours, so sorting must come first. {"B", "A", "B"} becomes
    // {"A", "B"} with the key "A\nB\n", the same key that {"A", "B"} gives, so both orders share
    // one compiled variant. The line break keeps {"AB"} apart from {"A", "B"}.
    std::sort(defines.begin(), defines.end());
    defines.erase(std::unique(defines.begin(), defines.end()), defines.end());
    std::string key;
    for (const auto& d : defines) key += d + '\n';
    FDefines = std::move(defines);
    // Compared before the new key is moved into place; setting the same defines again keeps the
    // shortcut.
    if (key != FVariantKey) FCurrent = nullptr;
    FVariantKey = std::move(key);
}

// The lookup behind the const queries: it never compiles and returns null for a variant not built
// yet, which the callers turn into 0, -1 or false.
const TGLSLShader::TVariant* TGLSLShader::FindCurrent() const
{
    if (FCurrent) return FCurrent;
    auto it = FVariants.find(FVariantKey);
    return it == FVariants.end() ? nullptr : it->second.get();
}

bool TGLSLShader::IsBuilt() const { return FindCurrent() != nullptr; }

GLuint TGLSLShader::ProgramId() const
{
    const TVariant* v = FindCurrent();
    return v ? v->Program.Id() : 0;
}

void TGLSLShader::Build() { CurrentVariant(); }

// Tries the shortcut, then the map, then builds. The map and FCurrent are touched only after a
// successful link, so a throw on the way leaves no half-made variant behind and the next call
// tries the build again.
TGLSLShader::TVariant& TGLSLShader::CurrentVariant()
{
    if (FCurrent) return *FCurrent;
    if (auto it = FVariants.find(FVariantKey); it != FVariants.end()) {
        FCurrent = it->second.get();
        return *FCurrent;
    }
    if (!HasProgram()) throw EShaderBuildError(FName + ": no program text loaded");
    if (FaultInjected(FName)) throw EShaderBuildError(FName + ": fragment compile failed: refused on request");

    auto variant = std::make_unique<TVariant>();
    TGLProgramName program(glCreateProgram());
    std::vector<TGLShaderName> stages;
    // Compiles one stage and attaches it. An empty text is skipped, which is how a program with a
    // single stage comes about.
    auto compile = [&](GLenum stage, const std::string& text, const std::string& fileName) {
        if (text.empty()) return;
        std::string source = InsertDefines(text, FDefines);
        TGLShaderName shader(glCreateShader(stage));
        const char* ptr = source.c_str();
        glShaderSource(shader.Id(), 1, &ptr, nullptr);
        glCompileShader(shader.Id());
        GLint ok = GL_FALSE;
        glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            std::string what = !fileName.empty() ? fileName
                               : stage == GL_VERTEX_SHADER ? std::string("vertex program")
                                                           : std::string("fragment program");
            throw EShaderBuildError(FName + ": " + what + " compile failed: " + ShaderLog(shader.Id()));
        }
        glAttachShader(program.Id(), shader.Id());
        variant->Source += source;
        // Keeps the last word of the vertex text from joining the first word of the fragment text,
        // which would mislead the whole-identifier search in Lookup.
        variant->Source += '\n';
        // Keeps the shader name for the detach after linking.
        stages.push_back(std::move(shader));
    };
    compile(GL_VERTEX_SHADER, FVertexText, FVertexName);
    compile(GL_FRAGMENT_SHADER, FFragmentText, FFragmentName);
    glLinkProgram(program.Id());
    GLint linked = GL_FALSE;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) throw EShaderBuildError(FName + ": link failed: " + ProgramLog(program.Id()));
    // A linked program no longer needs its shader objects; while attached, they would live on
    // until the program itself was deleted.
    for (auto& s : stages) glDetachShader(program.Id(), s.Id());

    // Locations are read once, from what the linker kept.
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program.Id(), GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program.Id(), GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::string buffer(std::size_t(std::max(maxLength, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program.Id(), GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
        // The buffer is reused for every uniform and may still hold the tail of a longer name, so
        // the returned length decides where this one ends.
        std::string name(buffer.data(), std::size_t(length));
        GLint location = glGetUniformLocation(program.Id(), name.c_str());
        if (location < 0) continue;  // a member of a uniform block
        variant->Uniforms[name] = {location, type, size};
        // GL reports an array under its first element. "uK[0]" is stored as "uK" too (5 - 3 = 2
        // characters), so the span setters can be given the plain name.
        if (name.ends_with("[0]")) variant->Uniforms[name.substr(0, name.size() - 3)] = {location, type, size};
    }
    LabelGLObject(GL_PROGRAM, program.Id(), FName);
    variant->Program = std::move(program);

    // The variant lives on the heap, so this pointer stays good after the unique_ptr moves into
    // the map and while other variants are added.
    TVariant* made = variant.get();
    FVariants[FVariantKey] = std::move(variant);
    // Registered before OnInitialize runs, so a name lookup made by the handler finds this variant
    // instead of starting a second build.
    FCurrent = made;
    if (OnInitialize) OnInitialize(*this);
    return *made;
}

bool TGLSLShader::Apply()
{
    // Checked before the build, so a disabled component neither compiles nor throws.
    if (!FEnabled) return false;
    TVariant& v = CurrentVariant();
    glUseProgram(v.Program.Id());
    // Reset before the handler, whose SetSampler calls then count from unit 0.
    FNextUnit = 0;
    if (OnApply) OnApply(*this);
    return true;
}

void TGLSLShader::UnApply()
{
    // The handler runs while the program is still current, so it can still set uniforms.
    if (OnUnApply) OnUnApply(*this);
    glUseProgram(0);
}

bool TGLSLShader::HasUniform(std::string_view name) const
{
    const TVariant* v = FindCurrent();
    return v && v->Uniforms.contains(name);
}

GLint TGLSLShader::UniformLocation(std::string_view name) const
{
    const TVariant* v = FindCurrent();
    if (v == nullptr) return -1;
    auto it = v->Uniforms.find(name);
    return it == v->Uniforms.end() ? -1 : it->second.Location;
}

// Finds the location in the current variant, building it if needed. A name missing from the active
// uniforms gives -1; in strict mode it throws instead if the source does not contain the word
// either. With strict mode off, a typo also gives -1 and the type is not checked.
GLint TGLSLShader::Lookup(std::string_view name, std::initializer_list<GLenum> types)
{
    TVariant& v = CurrentVariant();
    assert(v.Program.Id() != 0);
    auto it = v.Uniforms.find(name);
    if (it == v.Uniforms.end()) {
        if (StrictNames && !ContainsIdentifier(v.Source, name))
            throw EShaderUniformError(FName + ": the program has no uniform '" + std::string(name) + "'");
        return -1;  // declared, but optimised away: nothing to set
    }
    // The list must not be empty, as its first type is the one named in the message.
    if (StrictNames && std::find(types.begin(), types.end(), it->second.Type) == types.end())
        throw EShaderUniformError(FName + ": uniform '" + std::string(name) + "' is " +
                                  TypeName(it->second.Type) + ", set as " + TypeName(*types.begin()));
    return it->second.Location;
}

void TGLSLShader::SetUniform(std::string_view name, float v)
{
    if (GLint loc = Lookup(name, {GL_FLOAT}); loc >= 0) glUniform1f(loc, v);
}

void TGLSLShader::SetUniform(std::string_view name, int v)
{
    // Bool uniforms are set through the int call as well. A sampler is not in the list, so strict
    // mode refuses it here and it has to go through SetSampler.
    if (GLint loc = Lookup(name, {GL_INT, GL_BOOL}); loc >= 0) glUniform1i(loc, v);
}

void TGLSLShader::SetUniform(std::string_view name, const glm::vec2& v)
{
    if (GLint loc = Lookup(name, {GL_FLOAT_VEC2}); loc >= 0) glUniform2fv(loc, 1, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, const glm::vec3& v)
{
    if (GLint loc = Lookup(name, {GL_FLOAT_VEC3}); loc >= 0) glUniform3fv(loc, 1, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, const glm::vec4& v)
{
    if (GLint loc = Lookup(name, {GL_FLOAT_VEC4}); loc >= 0) glUniform4fv(loc, 1, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, const glm::ivec2& v)
{
    if (GLint loc = Lookup(name, {GL_INT_VEC2}); loc >= 0) glUniform2iv(loc, 1, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, const glm::ivec4& v)
{
    if (GLint loc = Lookup(name, {GL_INT_VEC4}); loc >= 0) glUniform4iv(loc, 1, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, const glm::mat4& v)
{
    // glm stores matrices column by column, as GL expects, so no transpose is asked for.
    if (GLint loc = Lookup(name, {GL_FLOAT_MAT4}); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(v));
}

void TGLSLShader::SetUniform(std::string_view name, std::span<const float> v)
{
    // The lookup comes first, so a wrong name is reported even for an empty span; the empty span
    // then sets nothing.
    if (GLint loc = Lookup(name, {GL_FLOAT}); loc >= 0 && !v.empty()) glUniform1fv(loc, GLsizei(v.size()), v.data());
}

void TGLSLShader::SetUniform(std::string_view name, std::span<const glm::vec4> v)
{
    // The vectors lie one after another in memory, so the address of the first serves for all; the
    // count is in vectors, not floats.
    if (GLint loc = Lookup(name, {GL_FLOAT_VEC4}); loc >= 0 && !v.empty())
        glUniform4fv(loc, GLsizei(v.size()), glm::value_ptr(v.front()));
}

TTextureUnit TGLSLShader::SetSampler(std::string_view name, TGLTexture& texture)
{
    // The unit is taken before the lookup, so a sampler that was optimised away still uses up a
    // number. If the first of two is skipped, the second still gets unit 1, and the skipped
    // texture is not bound.
    TTextureUnit unit{FNextUnit++};
    GLint loc = Lookup(name, {GL_SAMPLER_2D});
    if (loc < 0) return unit;
    texture.Bind(unit);
    glUniform1i(loc, unit.Index);
    return unit;
}

} // namespace quillora
