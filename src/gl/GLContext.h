#pragma once
// Rendering contexts: the headless EGL one and a hook for a context owned by a window.

#include "gl/GLError.h"

#include <epoxy/gl.h>

#include <functional>
#include <string>

namespace quillora {

// A GL 3.3 core context the GL layer can make current. Everything above this class is agnostic
// of where the context comes from.
class TGLContext {
public:
    virtual ~TGLContext() = default;
    // Makes the context current on the calling thread (cheap when it already is).
    virtual void MakeCurrent() = 0;
    // Releases the context from the calling thread.
    virtual void DoneCurrent() = 0;
    virtual bool IsCurrent() const = 0;
    // The framebuffer that shows on screen: the window's own framebuffer, never assumed to be 0.
    // Throws EGLError for a context that has no screen (the headless one).
    virtual GLuint DisplayFramebuffer() const = 0;

    // Driver strings, read once the context is current.
    std::string Vendor() const;
    std::string Renderer() const;
    std::string Version() const;
};

// EGL surfaceless context on the Mesa platform: tests, batch and headless runs. No window, no
// display server. The constructor makes the context current; throws EGLError naming the missing
// piece when the platform, the OpenGL API or a 3.3 core context is not available.
class TEGLHeadlessContext final : public TGLContext {
public:
    TEGLHeadlessContext();
    ~TEGLHeadlessContext() override;
    TEGLHeadlessContext(const TEGLHeadlessContext&) = delete;
    TEGLHeadlessContext& operator=(const TEGLHeadlessContext&) = delete;

    void MakeCurrent() override;
    void DoneCurrent() override;
    bool IsCurrent() const override;
    GLuint DisplayFramebuffer() const override;

private:
    void* FDisplay = nullptr;  // EGLDisplay
    void* FContext = nullptr;  // EGLContext
};

// A context owned by someone else (the Qt widget of the main window). The owner supplies the
// three calls; core code never sees the window toolkit.
class TExternalGLContext final : public TGLContext {
public:
    std::function<void()> OnMakeCurrent;
    std::function<void()> OnDoneCurrent;
    std::function<GLuint()> OnDisplayFramebuffer;  // the widget's defaultFramebufferObject()

    void MakeCurrent() override;
    void DoneCurrent() override;
    bool IsCurrent() const override;
    GLuint DisplayFramebuffer() const override;

private:
    bool FCurrent = false;
};

// Throws EGLError unless the current context offers GL 3.3 or newer.
void RequireGL33();

} // namespace quillora
