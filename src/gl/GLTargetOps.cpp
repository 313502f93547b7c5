/*
 * Small helpers over raw framebuffer names: binding, clearing, copying, reading back and querying,
 * plus switching driver debug messages. They work on the context that is current.
 * ReadFramebufferBGR and the TTextureFramebuffer constructor put back the framebuffer binding they
 * change; the bind, clear and blit helpers and FramebufferColorTexture leave theirs changed, so
 * callers bind their own target afterwards.
 */
#include "gl/GLTargetOps.h"

#include "gl/GLTexture.h"

namespace quillora {

void BindFramebuffer(GLuint fbo) { glBindFramebuffer(GL_FRAMEBUFFER, fbo); }

void BindFramebufferViewport(GLuint fbo, int w, int h)
{
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
}

void SetViewportSize(int w, int h) { glViewport(0, 0, w, h); }

void ClearFramebuffer(GLuint fbo, int w, int h, float r, float g, float b, float a)
{
    BindFramebufferViewport(fbo, w, h);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void BlitFramebufferColor(GLuint from, GLuint to, int w, int h)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // The scissor box would clip the copy; the test stays off after the call.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

GLuint FramebufferColorTexture(GLuint fbo)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    // The attached object may be a renderbuffer, whose name must not be taken for a texture's, so
    // the type is asked first and 0 means no texture.
    if (type != GL_TEXTURE) return 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return GLuint(name);
}

void BlitTextureColor(GLuint reader, GLuint texture, GLuint to, int w, int h)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    // The reader framebuffer is just a holder: the texture is hung on it for the length of this
    // copy.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Let go at once: the texture may be made again, under the same name, by its own context.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void ReadFramebufferBGR(GLuint fbo, int x, int y, int w, int h, int rowLengthPx, std::uint8_t* dst)
{
    GLint readBinding = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows in dst are rowLengthPx pixels apart, rounded up to 4 bytes: 5 pixels are 15 bytes, so
    // the next row starts at 16. A value of 0 means w.
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLengthPx);
    glReadPixels(x, y, w, h, GL_BGR, GL_UNSIGNED_BYTE, dst);
    // This setting is context state and would skew the row spacing of later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
}

int MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

TTextureFramebuffer::TTextureFramebuffer(TGLTexture& texture) : FName(GenFramebuffer())
{
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FName.Id());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Handle(), 0);
    // An incomplete framebuffer is recorded here, not thrown, so the flag has to be looked at
    // before drawing.
    FComplete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous));
}

// Debug output became core in GL 4.3, which epoxy reports as 43; older contexts may have it as an
// extension.
bool DebugOutputOffered() { return epoxy_has_gl_extension("GL_KHR_debug") || epoxy_gl_version() >= 43; }

void SetDebugOutput(TGLDebugHandler handler, const void* user)
{
    if (handler) {
        glEnable(GL_DEBUG_OUTPUT);
        // Messages then arrive on the calling thread, inside the GL call that caused them, so a
        // stack trace shows the culprit.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(reinterpret_cast<GLDEBUGPROC>(handler), user);
        // Low-severity messages are off by default; this turns on every source, type and severity.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    } else {
        glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
    }
}

} // namespace quillora
