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

// A system library whose functions are found on first use instead of being linked (its file name
// with the major version, e.g. "libSDL2-2.0.so.0"), loaded as LoadLibraryWithMessage does. Null,
// with why in error, when it cannot be loaded; no notice is shown (the caller says what is
// missing).
TLibraryHandle OpenRuntimeLibrary(const std::string& fileName, std::string& error);
// Binds entry to the function name of library; when it is missing and error is still empty,
// error says so.
void* FindLibraryFunction(TLibraryHandle library, const char* name, std::string& error);
template <typename TFunction>
void BindLibraryFunction(TLibraryHandle library, const char* name, TFunction& entry, std::string& error)
{
    entry = reinterpret_cast<TFunction>(FindLibraryFunction(library, name, error));
}
// A table of one runtime library's functions (a struct with a string Error): the library opened,
// then bind(library, table) binds its functions with BindLibraryFunction. The table's Error says
// why they are not all there; empty when they are.
template <typename TTable, typename TBind>
TTable LoadRuntimeLibrary(const std::string& fileName, TBind bind)
{
    TTable table;
    if (TLibraryHandle library = OpenRuntimeLibrary(fileName, table.Error)) bind(library, table);
    return table;
}

} // namespace quillora
