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

// The driver's strings from a context on an offscreen surface: 3.3 core asked for first, else
// whatever the driver gives by default, so the version can be read and reported.
bool ReadDriver(const QSurfaceFormat& format, TGLDriverStrings& d)
{
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) return false;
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

// The driver's strings from a context on an offscreen surface: 3.3 core asked for first, else
// whatever the driver gives by default, so that its version can be read and reported.
TGLDriverStrings ProbeDriver()
{
    TGLDriverStrings d;
    QSurfaceFormat core;
    core.setVersion(RequiredGLMajor, RequiredGLMinor);
    core.setProfile(QSurfaceFormat::CoreProfile);
    if (!ReadDriver(core, d)) ReadDriver(QSurfaceFormat(), d);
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
