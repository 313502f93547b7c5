#pragma once
// Single ownership of OpenGL object names.
//
// Each GL object has exactly one owner that deletes it; a raw GLuint never outlives a call.
// Owners are move-only, have an empty state that needs no context, and must die on the GL
// thread while the context that made them is current.

#include <epoxy/gl.h>

#include <utility>

namespace quillora {

// libepoxy exposes GL entry points as pointer variables, not functions,
// so deletion goes through a small kind type, not a template argument.
struct TTextureKind      { static void Delete(GLuint id) { glDeleteTextures(1, &id); } };
struct TFramebufferKind  { static void Delete(GLuint id) { glDeleteFramebuffers(1, &id); } };
struct TRenderbufferKind { static void Delete(GLuint id) { glDeleteRenderbuffers(1, &id); } };
struct TBufferKind       { static void Delete(GLuint id) { glDeleteBuffers(1, &id); } };
struct TVertexArrayKind  { static void Delete(GLuint id) { glDeleteVertexArrays(1, &id); } };
struct TProgramKind      { static void Delete(GLuint id) { glDeleteProgram(id); } };
struct TShaderKind       { static void Delete(GLuint id) { glDeleteShader(id); } };

template <class TKind>
class TGLName {
public:
    TGLName() = default;  // empty: needs no context
    explicit TGLName(GLuint id) : FId(id) {}
    TGLName(TGLName&& other) noexcept : FId(std::exchange(other.FId, 0)) {}
    TGLName& operator=(TGLName&& other) noexcept
    {
        if (this != &other) Reset(std::exchange(other.FId, 0));
        return *this;
    }
    TGLName(const TGLName&) = delete;
    TGLName& operator=(const TGLName&) = delete;
    ~TGLName() { Reset(); }

    GLuint Id() const { return FId; }
    bool IsEmpty() const { return FId == 0; }
    explicit operator bool() const { return FId != 0; }
    // Gives the name up without deleting it: for an object of a context that can no longer be
    // made current, whose own end deletes it.
    void Abandon() { FId = 0; }
    // Deletes the owned object (needs the context current when not empty) and takes id.
    void Reset(GLuint id = 0)
    {
        if (FId != 0) TKind::Delete(FId);
        FId = id;
    }

private:
    GLuint FId = 0;
};

using TGLTextureName      = TGLName<TTextureKind>;
using TGLFramebufferName  = TGLName<TFramebufferKind>;
using TGLRenderbufferName = TGLName<TRenderbufferKind>;
using TGLBufferName       = TGLName<TBufferKind>;
using TGLVertexArrayName  = TGLName<TVertexArrayKind>;
using TGLProgramName      = TGLName<TProgramKind>;
using TGLShaderName       = TGLName<TShaderKind>;

// New named objects, owned from the start (need a current context).
inline TGLVertexArrayName GenVertexArray()
{
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return TGLVertexArrayName(id);
}
inline TGLBufferName GenBuffer()
{
    GLuint id = 0;
    glGenBuffers(1, &id);
    return TGLBufferName(id);
}
inline TGLFramebufferName GenFramebuffer()
{
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return TGLFramebufferName(id);
}

// Small strong types where mixing ints is a bug.
struct TColorTarget { int Index = 0; };
struct TTextureUnit { int Index = 0; };

} // namespace quillora
