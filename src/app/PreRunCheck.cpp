#include "app/PreRunCheck.h"

#include "app/LanguageChoice.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "platform/SystemInfo.h"

#include <QInputDevice>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointingDevice>

#include <algorithm>
#include <filesystem>

namespace quillora {

namespace {

std::string GLText(QOpenGLFunctions* f, GLenum name)
{
    const GLubyte* s = f->glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

// The driver's strings from a made context, current on an offscreen surface of its format.
bool ReadDriver(QOpenGLContext& context, TGLDriverStrings& d)
{
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return false;
    QOpenGLFunctions* f = context.functions();
    d.Vendor = GLText(f, GL_VENDOR);
    d.Renderer = GLText(f, GL_RENDERER);
    d.Version = GLText(f, GL_VERSION);
    d.GLSLVersion = GLText(f, GL_SHADING_LANGUAGE_VERSION);
    GLint size = 0;
    f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    d.MaxTextureSize = size;
    context.doneCurrent();
    return true;
}

bool ReadDriver(const QSurfaceFormat& format, TGLDriverStrings& d)
{
    QOpenGLContext context;
    context.setFormat(format);
    return context.create() && ReadDriver(context, d);
}

// The driver's strings: from the application's shared context when it has one of the 3.3 core
// profile the program asks for (it was made with the application), else from a context of that
// profile made here, else from whatever context the driver gives by default, so that its
// version can be read and reported.
TGLDriverStrings ProbeDriver()
{
    TGLDriverStrings d;
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    const QSurfaceFormat made = shared ? shared->format() : QSurfaceFormat();
    const bool core = made.profile() == QSurfaceFormat::CoreProfile &&
                      made.version() >= qMakePair(RequiredGLMajor, RequiredGLMinor);
    if (shared && shared->isValid() && core && ReadDriver(*shared, d)) return d;
    QSurfaceFormat coreFormat;
    coreFormat.setVersion(RequiredGLMajor, RequiredGLMinor);
    coreFormat.setProfile(QSurfaceFormat::CoreProfile);
    if (!ReadDriver(coreFormat, d)) ReadDriver(QSurfaceFormat(), d);
    return d;
}

} // namespace

int MaxTouchCount()
{
    int most = 0;
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            if (auto* pointing = qobject_cast<const QPointingDevice*>(device))
                most = std::max(most, pointing->maximumPoints());
    return most;
}

bool RunPreRunCheck(std::string& openGLVersion)
{
    TSystemInfo& info = SystemInfo();
    info.UpdateMachine(MaxTouchCount());
    info.GPUInfo.UpdateFromStrings(ProbeDriver());
    info.InfoReady = true;
    openGLVersion = info.GPUInfo.OpenGLVersion;

    std::error_code ec;
    if (!std::filesystem::exists(GetConfigFilePath(), ec) && !GlobalPaths().DefaultPath.empty())
        CopyFileChecked(GlobalPaths().DefaultPath + GetConfigFileName(), GetConfigFilePath());
    SetUILanguageIndex(std::max(0, ReadConfigLanguage(GetConfigFilePath())));

    info.GPUInfo.CheckRequirement(openGLVersion, RequiredGLMajor, RequiredGLMinor);
    const bool goOn = info.CheckRequirementAndPromptQuit(RequiredGLMajor, RequiredGLMinor);
    info.CheckIfOpenGLVersionLow(info.GPUInfo.Renderer, openGLVersion, RequiredGLMajor, RequiredGLMinor);
    return goOn;
}

} // namespace quillora
