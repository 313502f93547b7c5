#include "platform/Library.h"

#include "foundation/Language.h"
#include "platform/Prompts.h"

#include <dlfcn.h>

#include <cfenv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillora {

namespace {

// dlopen with the floating-point environment as it was before the library's initialisers ran;
// on failure null and dlerror's text (null when it has none).
void* OpenKeepingFloatEnvironment(const std::string& fileName, const char*& error)
{
    std::fenv_t saved;
    std::fegetenv(&saved);
    ::dlerror();
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    error = handle ? nullptr : ::dlerror();
    std::fesetenv(&saved);
    return handle;
}

} // namespace

bool CheckRequiredFile(const std::string& fileName)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) return true;
    char msg[2048];
    std::snprintf(msg, sizeof msg,
                  Translate("File %s not found. Program may not function properly. Please reinstall this app to fix "
                            "the issue.").c_str(),
                  fileName.c_str());
    ShowWarningMessage(msg);
    return false;
}

TLibraryHandle LoadLibraryWithMessage(const std::string& fileName)
{
    const char* error = nullptr;
    void* handle = OpenKeepingFloatEnvironment(fileName, error);
    if (!handle) {
        ShowWarningMessage("Cannot load DLL (" + fileName + ") Error: " + (error ? error : "unknown"));
        return nullptr;
    }
    return handle;
}

TLibraryHandle LoadDLL(const std::string& fileName)
{
    if (!CheckRequiredFile(fileName)) return nullptr;
    return LoadLibraryWithMessage(fileName);
}

void FreeDLL(TLibraryHandle handle)
{
    if (handle) ::dlclose(handle);
}

TLibraryHandle OpenRuntimeLibrary(const std::string& fileName, std::string& error)
{
    const char* why = nullptr;
    void* handle = OpenKeepingFloatEnvironment(fileName, why);
    if (!handle)
        error = fileName + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
    return handle;
}

void* FindLibraryFunction(TLibraryHandle library, const char* name, std::string& error)
{
    void* entry = library ? ::dlsym(library, name) : nullptr;
    if (!entry && error.empty()) error = std::string("no function ") + name;
    return entry;
}

} // namespace quillora
