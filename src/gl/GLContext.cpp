#include "gl/GLContext.h"

#include <epoxy/egl.h>

namespace quillora {

namespace {

std::string GLString(GLenum name)
{
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? std::string(s) : std::string();
}

std::string EGLErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    return std::string("headless GL context: ") + what + " (EGL error " + code + ")";
}

} // namespace

std::string TGLContext::Vendor() const { return GLString(GL_VENDOR); }
std::string TGLContext::Renderer() const { return GLString(GL_RENDERER); }
std::string TGLContext::Version() const { return GLString(GL_VERSION); }

void RequireGL33()
{
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0)
        throw EGLError("OpenGL 3.3 core is required, the driver offers " +
                       GLString(GL_VERSION));
}

TEGLHeadlessContext::TEGLHeadlessContext()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr ||
        !epoxy_extension_in_string(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !epoxy_extension_in_string(clientExtensions, "EGL_EXT_platform_base"))
        throw EGLError("headless GL context: EGL_MESA_platform_surfaceless is not available");

    // The EXT entry point, not EGL 1.5's eglGetPlatformDisplay: libepoxy resolves core EGL 1.5
    // functions only after a display reports 1.5, which needs this very call first.
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) throw EGLError(EGLErrorText("no surfaceless display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) throw EGLError(EGLErrorText("eglInitialize failed"));
    FDisplay = display;

    auto fail = [&](const char* what) {
        std::string msg = EGLErrorText(what);
        eglTerminate(display);
        FDisplay = nullptr;
        throw EGLError(msg);
    };
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
        fail("EGL_KHR_surfaceless_context is not available");
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") &&
        !epoxy_has_egl_extension(display, "EGL_MESA_configless_context"))
        fail("configless contexts are not available");
    if (!eglBindAPI(EGL_OPENGL_API)) fail("the OpenGL API is not available");

    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) fail("no OpenGL 3.3 core context");
    FContext = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        FContext = nullptr;
        fail("eglMakeCurrent without a surface failed");
    }
    try {
        RequireGL33();
    } catch (...) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        FContext = FDisplay = nullptr;
        throw;
    }
    InstallGLDebugCallback();
}

TEGLHeadlessContext::~TEGLHeadlessContext()
{
    if (FDisplay == nullptr) return;
    eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FContext != nullptr) eglDestroyContext(FDisplay, FContext);
    eglTerminate(FDisplay);
}

void TEGLHeadlessContext::MakeCurrent()
{
    if (IsCurrent()) return;
    if (!eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, FContext))
        throw EGLError(EGLErrorText("eglMakeCurrent failed"));
}

void TEGLHeadlessContext::DoneCurrent()
{
    if (IsCurrent()) eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool TEGLHeadlessContext::IsCurrent() const { return eglGetCurrentContext() == FContext; }

GLuint TEGLHeadlessContext::DisplayFramebuffer() const
{
    throw EGLError("headless GL context: there is no screen to draw to");
}

void TExternalGLContext::MakeCurrent()
{
    if (OnMakeCurrent) OnMakeCurrent();
    FCurrent = true;
}

void TExternalGLContext::DoneCurrent()
{
    if (OnDoneCurrent) OnDoneCurrent();
    FCurrent = false;
}

bool TExternalGLContext::IsCurrent() const { return FCurrent; }

GLuint TExternalGLContext::DisplayFramebuffer() const
{
    if (!OnDisplayFramebuffer) throw EGLError("window GL context: no display framebuffer supplied");
    return OnDisplayFramebuffer();
}

} // namespace quillora
