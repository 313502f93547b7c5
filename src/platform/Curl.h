#pragma once
// libcurl, found when the first transfer is made: linked with the program, it and the libraries
// it pulls in (TLS, Kerberos, LDAP, SSH, HTTP/2: about twenty) would cost every start-up for
// transfers most runs make late or never. Its functions are called through Curl() once a handle
// exists; NewCurlHandle is the one way to a handle.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace quillora {

#define QUILLORA_CURL_FUNCTIONS(X)                                                                       \
    X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_strerror)          \
    X(easy_escape) X(free) X(global_init) X(slist_append) X(slist_free_all) X(mime_init) X(mime_free)    \
    X(mime_addpart) X(mime_data) X(mime_filedata) X(mime_type) X(mime_encoder)

struct TCurl {
#define QUILLORA_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    QUILLORA_CURL_FUNCTIONS(QUILLORA_CURL_MEMBER)
#undef QUILLORA_CURL_MEMBER
    std::string Error;  // why the functions are not there; empty when they are
};

// The library, loaded by the first call and kept; any thread.
const TCurl& Curl();

// A new easy handle, the library set up once a process before the first: null when the library
// is missing (the console says why, once) or gives no handle. Any thread.
CURL* NewCurlHandle();

// curl_easy_setopt with its value's type checked, as curl's own macros check it on a linked call:
// a long, a curl_off_t or a pointer (data, text, a function), never an int or a bool, which the
// variadic call would hand over as half a long.
template <typename TValue>
CURLcode CurlSetOption(CURL* curl, CURLoption option, TValue value)
{
    static_assert(std::is_same_v<TValue, long> || std::is_same_v<TValue, curl_off_t> || std::is_pointer_v<TValue>,
                  "an option's value is a long, a curl_off_t or a pointer");
    return Curl().easy_setopt(curl, option, value);
}

struct TCurlDeleter {
    void operator()(CURL* c) const { Curl().easy_cleanup(c); }  // a handle was made: the library is there
};
using TCurlPtr = std::unique_ptr<CURL, TCurlDeleter>;

} // namespace quillora
