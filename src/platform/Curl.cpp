#include "platform/Curl.h"

#include "foundation/Console.h"
#include "platform/Library.h"

#include <mutex>

namespace quillora {

const TCurl& Curl()
{
    static const TCurl curl = [] {
        TCurl l;
        // The library's binary interface has kept this name through every version of the 7 and
        // 8 series.
        void* library = OpenRuntimeLibrary("libcurl.so.4", l.Error);
        if (!library) return l;
#define QUILLORA_CURL_LOAD(name) BindLibraryFunction(library, "curl_" #name, l.name, l.Error);
        QUILLORA_CURL_FUNCTIONS(QUILLORA_CURL_LOAD)
#undef QUILLORA_CURL_LOAD
        return l;
    }();
    return curl;
}

CURL* NewCurlHandle()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!Curl().Error.empty()) ConsoleSay("Network transfers are not available: " + Curl().Error);
        else Curl().global_init(CURL_GLOBAL_DEFAULT);
    });
    return Curl().Error.empty() ? Curl().easy_init() : nullptr;
}

} // namespace quillora
