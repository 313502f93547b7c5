#include "services/CloudFTP.h"

#include "foundation/Files.h"
#include "platform/Curl.h"
#include "services/TLSOptions.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace quillora {

namespace {

constexpr std::size_t FtpMaxListingBytes = 4 * 1024 * 1024;

// Why an FTP step failed, in words of the user's: never the server's name or the account.
std::string FtpReason(CURLcode code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED: return "The server offers no secure connection; nothing was sent to it.";
    case CURLE_LOGIN_DENIED: return "The server refused the login.";
    case CURLE_REMOTE_ACCESS_DENIED: return "The remote folder or file is not there, or not allowed.";
    case CURLE_REMOTE_FILE_NOT_FOUND: return "The remote file is not there.";
    case CURLE_PEER_FAILED_VERIFICATION: return "The server's certificate could not be verified.";
    case CURLE_SSL_CONNECT_ERROR: return "No secure connection could be made.";
    case CURLE_OPERATION_TIMEDOUT: return "The server did not answer in time.";
    case CURLE_COULDNT_RESOLVE_HOST: return "The server's name is unknown.";
    case CURLE_COULDNT_CONNECT: return "No connection to the server.";
    case CURLE_ABORTED_BY_CALLBACK: return "The transfer was stopped.";
    case CURLE_PARTIAL_FILE: return "The transfer was cut short.";
    case CURLE_WRITE_ERROR: return "The file could not be written.";
    case CURLE_FILESIZE_EXCEEDED: return "The listing is too long.";
    default: return std::string("The transfer failed: ") + Curl().easy_strerror(code);
    }
}

struct TFtpCall {
    TCloudFTP* Client = nullptr;
    std::string* Memory = nullptr;  // a listing
    int File = -1;                  // a download
    std::FILE* Source = nullptr;    // an upload
    int FilesDone = 0, FileCount = 0;
    bool Uploading = false;
    bool TooLong = false;
};

size_t FtpWrite(char* data, size_t size, size_t count, void* user)
{
    auto& call = *static_cast<TFtpCall*>(user);
    const size_t n = size * count;
    if (call.Memory) {
        if (call.Memory->size() + n > FtpMaxListingBytes) {
            call.TooLong = true;
            return 0;
        }
        call.Memory->append(data, n);
        return n;
    }
    for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(call.File, data + done, n - done);
        if (w <= 0) return 0;
        done += size_t(w);
    }
    return n;
}

size_t FtpRead(char* data, size_t size, size_t count, void* user)
{
    auto& call = *static_cast<TFtpCall*>(user);
    const size_t n = std::fread(data, 1, size * count, call.Source);
    if (n == 0 && std::ferror(call.Source)) return CURL_READFUNC_ABORT;
    return n;
}

int FtpProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto& call = *static_cast<TFtpCall*>(user);
    TCloudFTP& client = *call.Client;
    if (client.Abort) return 1;
    (void)dltotal;
    if (call.Uploading) {
        if (client.OnUploadProgress && ultotal > 0) client.OnUploadProgress(std::int64_t(ulnow), std::int64_t(ultotal));
    } else if (call.File >= 0 && client.OnDownloadProgress) {
        client.OnDownloadProgress(std::int64_t(dlnow), call.FilesDone, call.FileCount);
    }
    return 0;
}

// One connection for one operation: TLS on control and data, verified, passive, binary, IPv4.
TCurlPtr FtpHandle(const TCloudAccount& account, TFtpCall& call)
{
    TCurlPtr curl(NewCurlHandle());
    if (!curl) return curl;
    CURL* c = curl.get();
    SetTLS12Options(c, account.CAFile);
    CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "ftp");
    CurlSetOption(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    CurlSetOption(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    CurlSetOption(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    CurlSetOption(c, CURLOPT_CONNECTTIMEOUT, 10L);
    CurlSetOption(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 15L);
    CurlSetOption(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    CurlSetOption(c, CURLOPT_LOW_SPEED_TIME, 30L);
    CurlSetOption(c, CURLOPT_TRANSFERTEXT, 0L);
    CurlSetOption(c, CURLOPT_NOPROXY, "*");
    CurlSetOption(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    CurlSetOption(c, CURLOPT_USERNAME, account.User.c_str());
    CurlSetOption(c, CURLOPT_PASSWORD, account.Password.c_str());
    CurlSetOption(c, CURLOPT_WRITEFUNCTION, FtpWrite);
    CurlSetOption(c, CURLOPT_WRITEDATA, &call);
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, FtpProgress);
    CurlSetOption(c, CURLOPT_XFERINFODATA, &call);
    return curl;
}

// Without the library (no transfer can be made then) the part as it is.
std::string FtpEscaped(CURL* c, const std::string& part)
{
    if (!Curl().Error.empty()) return part;
    char* e = Curl().easy_escape(c, part.c_str(), int(part.size()));
    std::string out = e ? e : "";
    Curl().free(e);
    return out;
}

} // namespace

std::string CloudFolderURL(const TCloudAccount& account, const std::string& folder)
{
    std::string url = "ftp://" + account.Host + ":" + std::to_string(account.Port) + "/";
    std::string path = folder;
    if (path == "~") path.clear();
    else if (path.rfind("~/", 0) == 0) path.erase(0, 2);
    else if (!path.empty() && path[0] == '/') url += "%2F", path.erase(0, 1);
    TCurlPtr c(NewCurlHandle());
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty()) url += FtpEscaped(c.get(), part) + "/";
    return url;
}

TCloudListing TCloudFTP::List(const std::string& folder, const std::string& masks)
{
    TCloudListing r;
    if (!FAccount.Usable()) {
        r.Error = "No cloud account configured";
        return r;
    }
    std::string text;
    TFtpCall call{this, &text};
    TCurlPtr curl = FtpHandle(FAccount, call);
    if (!curl) {
        r.Error = "The transfer could not be set up.";
        return r;
    }
    CURL* c = curl.get();
    const std::string url = CloudFolderURL(FAccount, folder);
    CurlSetOption(c, CURLOPT_URL, url.c_str());
    CurlSetOption(c, CURLOPT_CUSTOMREQUEST, "MLSD");
    const CURLcode code = Curl().easy_perform(c);
    if (code != CURLE_OK) {
        r.Error = call.TooLong ? FtpReason(CURLE_FILESIZE_EXCEEDED) : FtpReason(code);
        return r;
    }
    TCloudListing parsed = ParseMLSDListing(text, masks);
    r.Files = std::move(parsed.Files);
    r.Skipped = std::move(parsed.Skipped);
    r.Ok = true;
    return r;
}

TCloudResult TCloudFTP::Upload(const std::string& folder, const std::string& localFile)
{
    TCloudResult r;
    if (!FAccount.Usable()) {
        r.Error = "No cloud account configured";
        return r;
    }
    const std::string name = ExtractFileNameAnySlash(localFile);
    if (!IsPlainRemoteName(name)) {
        r.Error = "The file's name cannot be stored on the server.";
        return r;
    }
    std::FILE* source = std::fopen(localFile.c_str(), "rb");
    if (!source) {
        r.Error = "The file could not be read.";
        return r;
    }
    struct TCloser {
        std::FILE* F;
        ~TCloser() { std::fclose(F); }
    } closer{source};
    struct stat st {};
    if (::fstat(::fileno(source), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.Error = "The file could not be read.";
        return r;
    }
    TFtpCall call{this};
    call.Source = source;
    call.Uploading = true;
    TCurlPtr curl = FtpHandle(FAccount, call);
    if (!curl) {
        r.Error = "The transfer could not be set up.";
        return r;
    }
    CURL* c = curl.get();
    const std::string url = CloudFolderURL(FAccount, folder) + FtpEscaped(c, name);
    CurlSetOption(c, CURLOPT_URL, url.c_str());
    CurlSetOption(c, CURLOPT_UPLOAD, 1L);
    CurlSetOption(c, CURLOPT_READFUNCTION, FtpRead);
    CurlSetOption(c, CURLOPT_READDATA, &call);
    CurlSetOption(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(st.st_size));
    CURLcode code = Curl().easy_perform(c);
    if (code != CURLE_OK) {
        r.Error = FtpReason(code);
        return r;
    }
    // The server's size of what it stored (SIZE), on the same connection.
    call.Uploading = false;
    std::string ignored;
    call.Memory = &ignored;
    CurlSetOption(c, CURLOPT_UPLOAD, 0L);
    CurlSetOption(c, CURLOPT_NOBODY, 1L);
    code = Curl().easy_perform(c);
    curl_off_t size = -1;
    if (code == CURLE_OK) Curl().easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    r.Size = std::int64_t(size);
    r.Ok = true;
    return r;
}

TCloudResult TCloudFTP::Download(const std::string& folder, const std::vector<std::string>& names, const std::string& cacheFolder)
{
    TCloudResult r;
    if (!FAccount.Usable()) {
        r.Error = "No cloud account configured";
        return r;
    }
    TFtpCall call{this};
    call.FileCount = int(names.size());
    TCurlPtr curl = FtpHandle(FAccount, call);
    if (!curl) {
        r.Error = "The transfer could not be set up.";
        return r;
    }
    CURL* c = curl.get();
    const std::string base = CloudFolderURL(FAccount, folder);
    for (const std::string& name : names) {
        if (!IsPlainRemoteName(name)) {
            r.Error = "A listed name is not a plain file name; it was not fetched.";
            return r;
        }
        // Into a temporary file of the cache, renamed over the name once whole.
        std::string temp = cacheFolder + ".fetch-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            r.Error = "The file could not be written.";
            return r;
        }
        call.File = fd;
        const std::string url = base + FtpEscaped(c, name);
        CurlSetOption(c, CURLOPT_URL, url.c_str());
        const CURLcode code = Curl().easy_perform(c);
        const bool closed = ::close(fd) == 0;
        call.File = -1;
        if (code != CURLE_OK || !closed || std::rename(temp.c_str(), (cacheFolder + name).c_str()) != 0) {
            ::unlink(temp.c_str());
            r.Error = code != CURLE_OK ? FtpReason(code) : "The file could not be written.";
            return r;
        }
        ++call.FilesDone;
        r.Done = call.FilesDone;
    }
    r.Ok = true;
    return r;
}

} // namespace quillora
