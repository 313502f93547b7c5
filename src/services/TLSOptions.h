#pragma once
// The one TLS setup of every connection the program makes (mail, update checks, downloads):
// TLS 1.2 or later, the server's certificate chain and host name verified, against the
// configured certificate authorities (the services file's CA file) or the system's store.

#include <curl/curl.h>

#include <string>

namespace quillora {

// TLS >= 1.2, peer and host verified, caFile (when not empty) as the trusted authorities;
// redirects, where the caller follows them, only to https and at most 5.
void SetTLS12Options(CURL* curl, const std::string& caFile);
// SetTLS12Options, plus: the address must be https (nothing else is fetched), redirects followed.
void SetHttpsOnlyOptions(CURL* curl, const std::string& caFile);
// True for an address that starts with "https://" (any case) and names a host.
bool IsHttpsURL(const std::string& url);

} // namespace quillora
