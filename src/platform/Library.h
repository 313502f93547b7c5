#pragma once
// Loading the optional device and runtime libraries, with one clear notice when a library is
// missing or broken. A handle is null when nothing was loaded; callers bind entry points only
// with a non-null handle.

#include <string>

namespace quillora {

using TLibraryHandle = void*;

// True when the file exists; otherwise the "not found" warning and false.
bool CheckRequiredFile(const std::string& fileName);
// dlopen with the floating-point environment (rounding mode, exception masks) restored after the
// library's initialisers ran; on failure the warning "Cannot load DLL (<file>) Error: <dlerror
// text>" and null.
TLibraryHandle LoadLibraryWithMessage(const std::string& fileName);
// CheckRequiredFile, then LoadLibraryWithMessage; null without trying when the file is missing.
TLibraryHandle LoadDLL(const std::string& fileName);
void FreeDLL(TLibraryHandle handle);

} // namespace quillora
