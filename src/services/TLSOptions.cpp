#include "services/TLSOptions.h"

#include "platform/Curl.h"

#include <algorithm>
#include <cctype>

namespace quillora {

void SetTLS12Options(CURL* curl, const std::string& caFile)
{
    CurlSetOption(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    CurlSetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    CurlSetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) CurlSetOption(curl, CURLOPT_CAINFO, caFile.c_str());
    CurlSetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    CurlSetOption(curl, CURLOPT_MAXREDIRS, 5L);
    CurlSetOption(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on worker threads
}

void SetHttpsOnlyOptions(CURL* curl, const std::string& caFile)
{
    SetTLS12Options(curl, caFile);
    CurlSetOption(curl, CURLOPT_PROTOCOLS_STR, "https");
    CurlSetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
}

bool IsHttpsURL(const std::string& url)
{
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#' && first != '@'
        && std::none_of(url.begin(), url.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace quillora
