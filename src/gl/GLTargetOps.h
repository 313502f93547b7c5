#pragma once
// Small routines over framebuffers for the window's drawing: binding the widget's framebuffer
// with its viewport, clearing it, copying pictures between framebuffers, reading rows back, the
// driver's texture limit and its debug output. All need the context current.

#include "gl/GLName.h"

#include <cstdint>

namespace quillora {

class TGLTexture;

// Binds fbo for drawing and reading (GL_FRAMEBUFFER).
void BindFramebuffer(GLuint fbo);

// Binds fbo and sets the viewport to w x h from the origin.
void BindFramebufferViewport(GLuint fbo, int w, int h);

// Sets the viewport to w x h from the origin; the binding stays.
void SetViewportSize(int w, int h);

// Binds fbo, sets the viewport to w x h and clears its colour to (r, g, b, a).
void ClearFramebuffer(GLuint fbo, int w, int h, float r, float g, float b, float a);

// Copies the colour of framebuffer `from` into `to`, texel for texel, size w x h from the
// origin. Leaves the scissor test off (a blit obeys the scissor box) and both bound.
void BlitFramebufferColor(GLuint from, GLuint to, int w, int h);

// The texture attached as colour 0 of fbo; 0 when a renderbuffer or nothing is. Leaves fbo bound
// for reading.
GLuint FramebufferColorTexture(GLuint fbo);

// Copies the first level of `texture`, w x h from the origin, into framebuffer `to` through
// `reader`, a framebuffer of the current context that holds the texture for the copy only (a
// texture of another context of the share group may be copied so). Leaves the scissor test off.
void BlitTextureColor(GLuint reader, GLuint texture, GLuint to, int w, int h);

// Reads w x h pixels from (x, y) of fbo as 3-byte BGR rows, rows padded to 4 bytes and
// rowLengthPx pixels apart, into dst. The read binding bound before is put back.
void ReadFramebufferBGR(GLuint fbo, int x, int y, int w, int h, int rowLengthPx, std::uint8_t* dst);

// The largest texture side the driver takes (asks the driver each call).
int MaxTextureSize();

// A framebuffer over the texture's first level for the length of one copy (allocates the
// texture's storage if it has none). The draw binding before is put back.
class TTextureFramebuffer {
public:
    explicit TTextureFramebuffer(TGLTexture& texture);
    GLuint Id() const { return FName.Id(); }
    bool Complete() const { return FComplete; }

private:
    TGLFramebufferName FName;
    bool FComplete = false;
};

// The driver's debug messages, as the window receives them.
using TGLDebugHandler = void (*)(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                                 const char* message, const void* user);

// Whether the context offers debug output (KHR_debug or GL 4.3).
bool DebugOutputOffered();

// Turns synchronous debug output on with handler for every message (user is passed back), or
// off with a null handler. Only on a context that offers it.
void SetDebugOutput(TGLDebugHandler handler, const void* user);

} // namespace quillora
