#pragma once
// Faults of the GL layer and the collection of GL errors at pass boundaries.

#include "foundation/QuilloraError.h"

#include <epoxy/gl.h>

#include <string>
#include <string_view>

namespace quillora {

// A GL call failed, a context could not be made, or a framebuffer is incomplete.
class EGLError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// A program failed to compile or link; the message names the component and holds the driver's log.
class EShaderBuildError : public EGLError {
public:
    using EGLError::EGLError;
};

// A uniform name the program source does not declare, or a value of the wrong type for it.
class EShaderUniformError : public EGLError {
public:
    using EGLError::EGLError;
};

// Whether GL errors are polled at pass boundaries. On in builds with assertions (and so in
// tests), off in release builds, where polling after every pass would stall the pipeline.
bool GLErrorChecking();
void SetGLErrorChecking(bool on);

// Collects pending GL errors (and messages of severity high from the driver's debug callback)
// and throws EGLError naming `where` when there were any. Does nothing when checking is off.
void CheckGLErrors(std::string_view where);

// Drains pending GL errors without throwing; returns the first one (GL_NO_ERROR when none).
GLenum TakeGLError();

// "GL_INVALID_OPERATION" and friends.
std::string GLErrorName(GLenum error);

// Installs the driver's debug callback when the context offers KHR_debug; high-severity messages
// are kept and thrown by the next CheckGLErrors. Needs a current context.
void InstallGLDebugCallback();

// Labels a GL object after its owner ("MLPaintMap.1") where the driver has KHR_debug.
void LabelGLObject(GLenum identifier, GLuint name, std::string_view label);

} // namespace quillora
