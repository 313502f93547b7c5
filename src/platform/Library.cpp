#include "platform/Library.h"

#include "foundation/Language.h"
#include "platform/Prompts.h"

#include <dlfcn.h>

#include <cfenv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillora {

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
    std::fenv_t saved;
    std::fegetenv(&saved);
    ::dlerror();
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = handle ? nullptr : ::dlerror();
    std::fesetenv(&saved);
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

} // namespace quillora
