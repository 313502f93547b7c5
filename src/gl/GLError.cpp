/*
 * Collects GL trouble in two places and reports it as one exception. The driver's callback appends
 * messages to a string guarded by a mutex, while GL keeps its own error flags. CheckGLErrors
 * empties both and throws EGLError when either held something. With checking off it returns before
 * touching them, so what is pending waits for a later check.
 */
#include "gl/GLError.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <mutex>

namespace quillora {

namespace {

#ifdef NDEBUG
bool ErrorCheckingOn = false;
#else
bool ErrorCheckingOn = true;
#endif

// Messages of the driver's debug callback waiting for the next CheckGLErrors. The callback may
// run on a driver thread, hence the lock.
std::mutex DebugMessagesLock;
std::string DebugMessages;

void GLAPIENTRY OnGLDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                                 const GLchar* message, const void*)
{
    // Errors pass at whatever severity; other types pass only when high, so a medium performance
    // hint is dropped.
    if (severity != GL_DEBUG_SEVERITY_HIGH && type != GL_DEBUG_TYPE_ERROR) return;
    std::lock_guard lock(DebugMessagesLock);
    if (!DebugMessages.empty()) DebugMessages += "; ";
    DebugMessages.append(message, length >= 0 ? std::size_t(length) : std::char_traits<char>::length(message));
}

} // namespace

bool GLErrorChecking() { return ErrorCheckingOn; }
void SetGLErrorChecking(bool on) { ErrorCheckingOn = on; }

std::string GLErrorName(GLenum error)
{
    switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    // Padded to four hex digits: 0x507 becomes "GL error 0x0507".
    default: return "GL error 0x" + [&] { char b[16]; std::snprintf(b, sizeof b, "%04X", error); return std::string(b); }();
    }
}

GLenum TakeGLError()
{
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < 32; ++i) {  // bounded: a lost context can report errors forever
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        // Later errors are read only to clear them, since they often follow from the first.
        if (first == GL_NO_ERROR) first = e;
    }
    return first;
}

void CheckGLErrors(std::string_view where)
{
    if (!ErrorCheckingOn) return;
    GLenum e = TakeGLError();
    std::string debug;
    {
        std::lock_guard lock(DebugMessagesLock);
        // Swapping empties the shared string while the lock is held briefly; the message is then
        // built without blocking the callback.
        debug.swap(DebugMessages);
    }
    if (e == GL_NO_ERROR && debug.empty()) return;
    std::string msg = std::string(where) + ": ";
    msg += e != GL_NO_ERROR ? GLErrorName(e) : std::string("driver error");
    if (!debug.empty()) msg += " (" + debug + ")";
    throw EGLError(msg);
}

void InstallGLDebugCallback()
{
    if (!epoxy_has_gl_extension("GL_KHR_debug") && epoxy_gl_version() < 43) return;
    glDebugMessageCallback(OnGLDebugMessage, nullptr);
}

void LabelGLObject(GLenum identifier, GLuint name, std::string_view label)
{
    if (name == 0 || label.empty()) return;
    // Evaluated once, on the first call that gets this far, so a context must be current by then;
    // the answer then holds for the whole run.
    static const bool hasDebug = epoxy_has_gl_extension("GL_KHR_debug") || epoxy_gl_version() >= 43;
    if (!hasDebug) return;
    // The length is passed because a string_view need not end in a null character.
    glObjectLabel(identifier, name, GLsizei(label.size()), label.data());
}

} // namespace quillora
