#pragma once
// An easy handle of libcurl that cleans itself up.

#include <curl/curl.h>

#include <memory>

namespace quillora {

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using TCurlPtr = std::unique_ptr<CURL, TCurlDeleter>;

} // namespace quillora
