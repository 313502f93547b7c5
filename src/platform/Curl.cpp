#include "platform/Curl.h"

#include "foundation/Console.h"
#include "platform/Library.h"

#include <mutex>

namespace quillora {

const TCurl& Curl()
{
    // The library's binary interface has kept this name through every version of the 7 and 8 series.
    static const TCurl curl = LoadRuntimeLibrary<TCurl>("libcurl.so.4", [](TLibraryHandle library, TCurl& l) {
#define QUILLORA_CURL_LOAD(name) BindLibraryFunction(library, "curl_" #name, l.name, l.Error);
        QUILLORA_CURL_FUNCTIONS(QUILLORA_CURL_LOAD)
#undef QUILLORA_CURL_LOAD
    });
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
