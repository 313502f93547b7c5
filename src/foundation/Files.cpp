#include "foundation/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "foundation/ErrorDialog.h"
#include "foundation/Language.h"
#include "foundation/QuilloraError.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {

std::mutex GTempLock;
std::string GCustomTempFolder;

std::string EnvOr(const char* name, std::string_view fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

std::string HomeFolder() { return EnvOr("HOME", "/"); }

// The documents folder named in the desktop's user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Docs"),
// or ~/Documents.
std::string UserDirsDocuments()
{
    const std::string home = HomeFolder();
    std::ifstream f(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
    std::string line;
    constexpr std::string_view Key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(f, line)) {
        if (!line.starts_with(Key) || line.back() != '"') continue;
        std::string value = line.substr(Key.size(), line.size() - Key.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        if (!value.empty()) return value;
    }
    return home + "/Documents";
}

std::string StripTrailingDelimiter(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Windows masks match names without a dot with "*.*"; so does ours.
bool MatchMask(std::string_view name, std::string_view mask)
{
    const std::string m = mask == "*.*" ? std::string("*") : std::string(mask);
    return ::fnmatch(m.c_str(), std::string(name).c_str(), FNM_CASEFOLD) == 0;
}

std::vector<fs::directory_entry> SortedEntries(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

bool IsFolder(const fs::directory_entry& e)
{
    std::error_code ec;
    return e.is_directory(ec) && !e.is_symlink(ec);
}

void CopyTree(const fs::path& src, const fs::path& dst)
{
    fs::create_directories(dst);
    for (const auto& e : SortedEntries(src)) {
        if (IsFolder(e)) CopyTree(e.path(), dst / e.path().filename());
        else CopyFileByStream(e.path().string(), (dst / e.path().filename()).string());
    }
}

} // namespace

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string p(path);
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

std::string ExtractFilePath(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileExt(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
    return std::string(path.substr(dot));
}

std::string ProgramFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return IncludeTrailingPathDelimiter(fs::current_path(ec).string());
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

std::string CustomTempFolder()
{
    std::lock_guard lock(GTempLock);
    return GCustomTempFolder;
}

void SetCustomTempFolder(std::string_view folder)
{
    std::lock_guard lock(GTempLock);
    GCustomTempFolder = std::string(folder);
}

std::string GetSpecialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_LOCAL_APPDATA:
        return StripTrailingDelimiter(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"));
    case CSIDL_PERSONAL: {
        const std::string docs = EnvOr("XDG_DOCUMENTS_DIR", UserDirsDocuments());
        std::error_code ec;
        return StripTrailingDelimiter(fs::is_directory(docs, ec) ? docs : HomeFolder());
    }
    default:
        return "";
    }
}

std::string GetLocalAppDataFolder() { return GetSpecialFolder(CSIDL_LOCAL_APPDATA); }
std::string GetMyDocumentsFolder() { return GetSpecialFolder(CSIDL_PERSONAL); }
std::string GetLocalAppDataSubPath(std::string_view name) { return IncludeTrailingPathDelimiter(GetLocalAppDataFolder()) + std::string(name); }
std::string GetLocalAppDataSubFolder(std::string_view name) { return IncludeTrailingPathDelimiter(GetLocalAppDataSubPath(name)); }

std::string AppDataPath(std::string_view company, std::string_view app)
{
    std::string p = GetLocalAppDataFolder();
    if (!company.empty()) p += "/" + std::string(company);
    return p + "/" + std::string(app);
}

std::string GetAppDataSubFolder(std::string_view company, std::string_view app)
{
    return IncludeTrailingPathDelimiter(AppDataPath(company, app));
}

std::string GetSystemTempPath() { return IncludeTrailingPathDelimiter(EnvOr("TMPDIR", "/tmp")); }

std::string GetTempFolder()
{
    const std::string custom = CustomTempFolder();
    std::error_code ec;
    if (!custom.empty() && fs::is_directory(custom, ec)) return IncludeTrailingPathDelimiter(custom);
    return GetSystemTempPath();
}

bool CheckAndCreateFolder(const std::string& path, bool raiseOnFail)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        fs::create_directories(path, ec);
    }
    if (fs::is_directory(path, ec)) return true;
    if (raiseOnFail) throw EQuilloraError("Cannot create folder " + path);
    ShowErrorDialog("Failed: CheckAndCreateFolder " + path, Translate("Error Notice"));
    return false;
}

bool DeleteFolder(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return false;
    fs::remove_all(path, ec);
    return !fs::exists(path, ec);
}

bool CopyFolder(const std::string& src, const std::string& dst, std::string_view mask)
{
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        ShowErrorCode("CopyFolder", -1, "Source folder does not exist: " + src);
        return false;
    }
    try {
        fs::create_directories(dst);
        for (const auto& e : SortedEntries(src)) {
            if (!MatchMask(e.path().filename().string(), mask)) continue;
            if (IsFolder(e)) CopyTree(e.path(), fs::path(dst) / e.path().filename());
            else CopyFileByStream(e.path().string(), (fs::path(dst) / e.path().filename()).string());
        }
    } catch (const std::exception& e) {
        ShowErrorCode("CopyFolder", -1, e.what());
        return false;
    }
    return true;
}

bool MoveFolderContents(const std::string& src, const std::string& dst)
{
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        ShowErrorCode("MoveFolderContents", -1, "Source folder does not exist: " + src);
        return false;
    }
    try {
        fs::create_directories(dst);
        for (const auto& e : SortedEntries(src)) {
            const fs::path target = fs::path(dst) / e.path().filename();
            std::error_code ec;
            fs::rename(e.path(), target, ec);
            if (ec == std::errc::cross_device_link) {  // another file system: copy, then delete
                if (IsFolder(e)) CopyTree(e.path(), target);
                else CopyFileByStream(e.path().string(), target.string());
                fs::remove_all(e.path());
            } else if (ec) {
                throw fs::filesystem_error("move", e.path(), target, ec);
            }
        }
    } catch (const std::exception& e) {
        ShowErrorCode("MoveFolderContents", -1, e.what());
        return false;
    }
    return true;
}

int CountFilesInFolder(const std::string& folder, bool recursive)
{
    int count = 0;
    for (const auto& e : SortedEntries(folder)) {
        if (IsFolder(e)) {
            if (recursive) count += CountFilesInFolder(e.path().string(), true);
        } else {
            ++count;
        }
    }
    return count;
}

int DeleteOldFiles(const std::string& folder, int days, std::string_view mask)
{
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24) * days;
    int deleted = 0;
    for (const auto& e : SortedEntries(folder)) {
        if (IsFolder(e) || !MatchMask(e.path().filename().string(), mask)) continue;
        std::error_code ec;
        const auto modified = fs::last_write_time(e.path(), ec);
        if (ec) continue;
        if (days == 0 || modified < limit)
            if (fs::remove(e.path(), ec) && !ec) ++deleted;
    }
    return deleted;
}

bool CopyFileChecked(const std::string& src, const std::string& dst)
{
    std::string problems;
    std::error_code ec;
    const std::string srcFolder = ExtractFilePath(src);
    if (!srcFolder.empty() && !fs::is_directory(srcFolder, ec)) problems = "Src folder does not exist: " + srcFolder;
    else if (!fs::is_regular_file(src, ec)) problems = "Src file does not exist: " + src;
    const std::string dstFolder = ExtractFilePath(dst);
    if (!dstFolder.empty() && !fs::is_directory(dstFolder, ec)) {
        fs::create_directories(dstFolder, ec);
        if (!fs::is_directory(dstFolder, ec)) problems += "\r\nUnable to create folder: " + dstFolder;
    }
    if (problems.empty()) {
        try {
            CopyFileByStream(src, dst);
            return true;
        } catch (const EQuilloraError& e) {
            problems = e.what();
        }
    }
    ShowErrorDialog(problems, Translate("Error Notice"));
    return false;
}

void CopyFileByStream(const std::string& src, const std::string& dst)
{
    std::error_code ec;
    if (fs::equivalent(src, dst, ec))
        throw EQuilloraError("Cannot copy " + src + " onto itself");
    std::ifstream in(src, std::ios::binary);
    struct stat st;
    if (!in || ::stat(src.c_str(), &st) != 0) throw EQuilloraError("Cannot open " + src + ": " + std::strerror(errno));
    try {
        TFileAside out(dst);
        out.SetMode(st.st_mode & 0777);
        char buf[65536];
        while (in) {
            in.read(buf, sizeof buf);
            out.Write(std::string_view(buf, std::size_t(in.gcount())));
        }
        if (in.bad()) throw EQuilloraError("Cannot read " + src);
        out.Commit();
    } catch (const EQuilloraError& e) {
        throw EQuilloraError("Cannot copy " + src + " to " + dst + ": " + e.what());
    }
}

std::function<int(TFaultPoint)>& TFileFaultSeam::Hook()
{
    static std::function<int(TFaultPoint)> hook;
    return hook;
}

namespace {

// A TFileAside's temporary of the target: "." + its name + ".aside-" + the six letters or digits
// mkstemp chose, a regular file in the same folder. The marker keeps a user's own hidden file
// (".doc.qaw.backup") from ever passing for one.
bool IsTemporaryOf(const fs::directory_entry& entry, std::string_view prefix)
{
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular;
}

std::string TemporaryPrefix(const std::string& fileName) { return "." + ExtractFileNameAnySlash(fileName) + ".aside-"; }

std::string FolderOrDot(const std::string& fileName)
{
    const std::string folder = ExtractFilePath(fileName);
    return folder.empty() ? std::string(".") : folder;
}

// The file a write of fileName replaces. A symbolic link is followed to the file it names (links
// to links too): the new content is written beside that file and renamed over it, as editors do,
// so the link stays a link and every other name of the file sees the new content. Renaming over
// the link itself would turn it into a private copy and leave the file it pointed to as it was.
std::string WriteTarget(const std::string& fileName)
{
    std::string target = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)) || ec) return target;
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) return target;
        target = (link.is_absolute() ? link : fs::path(FolderOrDot(target)) / link).lexically_normal().string();
    }
    return target;  // a loop of links: the rename fails with the system's reason
}

} // namespace

int TFileAside::CountTemporaries(const std::string& fileName)
{
    const std::string target = WriteTarget(fileName);
    const std::string prefix = TemporaryPrefix(target);
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(FolderOrDot(target), ec))
        if (IsTemporaryOf(e, prefix)) ++n;
    return n;
}

TFileAside::TFileAside(std::string fileName, TAsideOptions options)
    : FFileName(std::move(fileName)), FDurable(options.Durable)
{
    const std::string name = ExtractFileNameAnySlash(FFileName);
    if (name.empty() || name == "." || name == ".." || name.back() == '/')
        throw EFileWriteError("Cannot write " + FFileName + ": not a file name");
    FTargetName = WriteTarget(FFileName);
    const std::string folder = ExtractFilePath(FTargetName);
    if (options.RemoveLeftovers) {
        // An earlier write killed before its rename left its temporary: it is never the file.
        const std::string prefix = TemporaryPrefix(FTargetName);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(FolderOrDot(FTargetName), ec))
            if (IsTemporaryOf(e, prefix)) fs::remove(e.path(), ec);
    }
    // A hidden name beside the target: a crash leaves no file that looks like the real one.
    FTempName = folder + TemporaryPrefix(FTargetName) + "XXXXXX";
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    if (FFd < 0) {
        const int err = errno;
        FTempName.clear();
        throw EFileWriteError("Cannot write " + FFileName + ": " + std::strerror(err));
    }
}

TFileAside::~TFileAside()
{
    if (FFd >= 0) ::close(FFd);
    if (!FCommitted && !FTempName.empty()) ::unlink(FTempName.c_str());
}

void TFileAside::Fail(int errnoValue)
{
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    ::unlink(FTempName.c_str());
    FTempName.clear();
    throw EFileWriteError("Cannot write " + FFileName + ": " + std::strerror(errnoValue ? errnoValue : EIO));
}

void TFileAside::Put(const void* data, std::size_t size, std::int64_t offset)
{
    if (FFd < 0) throw EFileWriteError("Cannot write " + FFileName + ": the file is closed");
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        int err = TFileFaultSeam::Check(TFaultPoint::fpWrite);
        const ssize_t w = err ? -1 : offset < 0 ? ::write(FFd, p, size) : ::pwrite(FFd, p, size, off_t(offset));
        if (w < 0 && !err) err = errno;
        if (w < 0 && err == EINTR) continue;
        if (w <= 0) Fail(w < 0 ? err : ENOSPC);
        p += w;
        size -= std::size_t(w);
        if (offset < 0)
            FSize += std::uint64_t(w);
        else
            offset += w;
    }
}

void TFileAside::Commit()
{
    if (FTempName.empty() || FCommitted) throw EFileWriteError("Cannot write " + FFileName + ": the file is closed");
    mode_t mode;
    struct stat st;
    if (FMode) {
        mode = *FMode;
    } else if (::stat(FTargetName.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The file at the temporary name is synced and given its mode through a descriptor of its
    // own: a writer that took the path may have replaced the file we made.
    const int fd = ::open(FTempName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) Fail(errno);
    int err = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (err == 0 && FDurable) {
        err = TFileFaultSeam::Check(TFaultPoint::fpFsync);
        if (err == 0 && ::fsync(fd) != 0) err = errno;
    }
    ::close(fd);
    if (err) Fail(err);
    if (::close(FFd) != 0) {
        FFd = -1;
        Fail(errno);
    }
    FFd = -1;
    err = TFileFaultSeam::Check(TFaultPoint::fpRename);
    // Over the file a link names, not over the link (see WriteTarget).
    if (err == 0 && ::rename(FTempName.c_str(), FTargetName.c_str()) != 0) err = errno;
    if (err) Fail(err);
    FCommitted = true;
    // The rename itself reaches the disk with the folder.
    if (!FDurable || TFileFaultSeam::Check(TFaultPoint::fpFsync) != 0) return;
    const int dir = ::open(FolderOrDot(FTargetName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

namespace {

std::string SizeText(std::uint64_t bytes)
{
    if (bytes >= (std::uint64_t(1) << 30)) return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t(1) << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (std::uint64_t(1) << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::uint64_t CheckRegularFile(const std::string& path, std::uint64_t maxBytes, std::string_view what)
{
    const std::string name = std::string(what) + " " + path;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) throw EQuilloraError("Cannot read " + name + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EQuilloraError(name + " is a folder, not a file.");
    if (!S_ISREG(st.st_mode)) throw EQuilloraError(name + " is not a regular file (a pipe, device or socket); it is not read.");
    if (std::uint64_t(st.st_size) > maxBytes)
        throw EQuilloraError(name + " is too large (" + SizeText(std::uint64_t(st.st_size)) + "; at most " + SizeText(maxBytes) +
                             " is read).");
    return std::uint64_t(st.st_size);
}

std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::string_view what)
{
    const std::string name = std::string(what) + " " + path;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw EQuilloraError("Cannot read " + name + ": " + std::strerror(errno));
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0) throw EQuilloraError("Cannot read " + name + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EQuilloraError(name + " is a folder, not a file.");
    if (!S_ISREG(st.st_mode)) throw EQuilloraError(name + " is not a regular file (a pipe, device or socket); it is not read.");
    if (std::uint64_t(st.st_size) > maxBytes)
        throw EQuilloraError(name + " is too large (" + SizeText(std::uint64_t(st.st_size)) + "; at most " + SizeText(maxBytes) +
                             " is read).");
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The file may have grown since its size was read: one byte more tells.
            if (bytes.size() > maxBytes) throw EQuilloraError(name + " grew past " + SizeText(maxBytes) + " while being read.");
            bytes.resize(std::min<std::uint64_t>(maxBytes + 1, std::uint64_t(bytes.size()) + 65536));
            if (done == bytes.size()) break;
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EQuilloraError("Cannot read " + name + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        done += std::size_t(n);
    }
    if (done > maxBytes) throw EQuilloraError(name + " grew past " + SizeText(maxBytes) + " while being read.");
    bytes.resize(done);
    return bytes;
}

void WriteFileAside(const std::string& fileName, std::string_view bytes, TAsideOptions options)
{
    TFileAside file(fileName, options);
    file.Write(bytes);
    file.Commit();
}

void ShowErrorCode(std::string_view functionName, int code, std::string_view detail)
{
    std::string msg = std::string(functionName) + "() error code: " + std::to_string(code);
    if (!detail.empty()) msg += "\r\n" + std::string(detail);
    ShowErrorDialog(msg, Translate("Error Notice"));
}

std::int64_t GetFileSizeByName(const std::string& pathOrMask)
{
    std::error_code ec;
    const std::string name = ExtractFileNameAnySlash(pathOrMask);
    if (name.find_first_of("*?") == std::string::npos) {
        const auto size = fs::file_size(pathOrMask, ec);
        return ec ? 0 : std::int64_t(size);
    }
    const std::string folder = ExtractFilePath(pathOrMask);
    for (const auto& e : SortedEntries(folder.empty() ? "." : folder)) {
        if (IsFolder(e) || !MatchMask(e.path().filename().string(), name)) continue;
        const auto size = fs::file_size(e.path(), ec);
        return ec ? 0 : std::int64_t(size);
    }
    return 0;
}

std::int64_t GetDiskFreeSpaceMB(const std::string& path)
{
    struct statvfs sv;
    if (::statvfs(path.c_str(), &sv) != 0) return -1;
    return std::int64_t(sv.f_bavail) * std::int64_t(sv.f_frsize) / 1048576;
}

std::string ExtractFileNameAnySlash(std::string_view path)
{
    if (path.empty()) return "";
    std::size_t start = path.size() - 1;  // the final character always belongs to the name
    while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
    return std::string(path.substr(start));
}

bool MatchesAnyMask(std::string_view fileName, std::string_view masks)
{
    const std::string name = ExtractFileNameAnySlash(fileName);
    std::size_t pos = 0;
    while (pos <= masks.size()) {
        const std::size_t end = std::min(masks.find(';', pos), masks.size());
        const std::string_view mask = masks.substr(pos, end - pos);
        if (!mask.empty() && MatchMask(name, mask)) return true;
        pos = end + 1;
    }
    return false;
}

std::string TimeStampString()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M", &tm);
    return buf;
}

std::string RandomString(int length)
{
    static constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Seeded once per thread from the system's entropy, never from the clock: two calls in the
    // same instant still differ.
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    std::string out;
    for (int i = 0; i < length; ++i) out += Letters[pick(engine)];
    return out;
}

namespace {

constexpr const char* OwnerLockName = ".owner";

// GetTempFolder() + "quillora-<uid>/", made private to the user. In a shared folder such as /tmp
// another user could have planted the name: it must be our own folder, not a link.
std::string ProgramTempRoot(bool create)
{
    const std::string root = GetTempFolder() + "quillora-" + std::to_string(::getuid()) + "/";
    if (create && ::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        throw EQuilloraError("Cannot create the temporary folder " + root + ": " + std::strerror(errno));
    struct stat st{};
    if (::lstat(root.c_str(), &st) != 0) {
        if (!create) return {};
        throw EQuilloraError("Cannot use the temporary folder " + root + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        if (!create) return {};
        throw EQuilloraError("Cannot use the temporary folder " + root + ": it is not a private folder of this user");
    }
    return root;
}

// The run folders made in this process, by the temporary folder they were made in (tests
// change it); their locks stay held until the process ends.
std::mutex GRunFoldersLock;
std::map<std::string, std::string>& RunFolders()
{
    static auto* folders = new std::map<std::string, std::string>;  // never destroyed: threads may still use it
    return *folders;
}

} // namespace

std::string ProgramTempFolder()
{
    const std::string base = GetTempFolder();
    std::lock_guard lock(GRunFoldersLock);
    auto& folders = RunFolders();
    if (const auto it = folders.find(base); it != folders.end()) {
        std::error_code ec;
        if (fs::is_directory(it->second, ec)) return it->second;
    }
    const std::string root = ProgramTempRoot(true);
    std::string templ = root + "run-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw EQuilloraError("Cannot create a temporary folder in " + root + ": " + std::strerror(errno));
    const std::string folder = templ + "/";
    // The lock on the owner file says the folder is in use; the system drops it when this process
    // ends, however it ends, so a later start knows the folder is stale. The descriptor is kept
    // open for the whole run (and not handed to child programs).
    const int fd = ::open((folder + OwnerLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove_all(templ, ec);
        throw EQuilloraError("Cannot lock the temporary folder " + folder + ": " + std::strerror(err));
    }
    if (folders.empty()) {
        // A run that ends normally leaves nothing behind; a killed one leaves its folder to the
        // next start (RemoveStaleTempFolders).
        std::atexit([] {
            std::lock_guard exitLock(GRunFoldersLock);
            std::error_code ec;
            for (const auto& [b, f] : RunFolders()) fs::remove_all(f, ec);
        });
    }
    folders[base] = folder;
    return folder;
}

int RemoveStaleTempFolders()
{
    const std::string root = ProgramTempRoot(false);
    if (root.empty()) return 0;
    std::set<std::string> own;
    {
        std::lock_guard lock(GRunFoldersLock);
        for (const auto& [base, folder] : RunFolders()) own.insert(folder);
    }
    int removed = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("run-") || !e.is_directory(ec) || e.is_symlink(ec)) continue;
        const std::string folder = e.path().string() + "/";
        if (own.count(folder)) continue;
        // A folder whose owner lock we can take has no running owner. A folder without its owner
        // file is one whose process was killed between making it and locking it, unless it was
        // made a moment ago by a process starting now.
        const int fd = ::open((folder + OwnerLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        struct stat st{};
        if (fd < 0 && (::lstat(folder.c_str(), &st) != 0 || std::time(nullptr) - st.st_mtime < 60)) continue;
        std::error_code rec;
        fs::remove_all(e.path(), rec);
        if (fd >= 0) ::close(fd);
        if (!rec) ++removed;
    }
    return removed;
}

std::string CreateTempFolder(std::string_view prefix)
{
    const std::string parent = ProgramTempFolder();
    std::string templ = parent + std::string(prefix) + "XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw EQuilloraError("Cannot create a temporary folder in " + parent + ": " + std::strerror(errno));
    return IncludeTrailingPathDelimiter(templ);
}

void SplitNumberedFileName(std::string_view fileName, std::string& name, std::string& ext, int& number)
{
    ext = ExtractFileExt(fileName);
    std::string base = ExtractFileNameAnySlash(fileName.substr(0, fileName.size() - ext.size()));
    if (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.clear();
    name = base;
    number = 0;
    const std::size_t us = name.find_last_of('_');
    if (us == std::string::npos) return;
    const std::string digits = name.substr(us + 1);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    number = std::stoi(digits);
    name = name.substr(0, us);
}

std::string NextNumberedFileName(std::string_view fileName)
{
    std::string name, ext;
    int number;
    SplitNumberedFileName(fileName, name, ext, number);
    std::string n = std::to_string(number + 1);
    if (n.size() < 2) n = "0" + n;
    return ExtractFilePath(fileName) + name + "_" + n + ext;
}

void MakeUniqueFileName(std::string& fileName)
{
    std::error_code ec;
    while (fs::exists(fileName, ec)) fileName = NextNumberedFileName(fileName);
}

void ZipFilesAside(const std::string& zipFileName, const std::vector<TZipEntry>& entries, TZipCompression compression,
                   TAsideOptions options)
{
    TFileAside out(zipFileName, options);
    if (entries.empty()) {
        // libzip removes an archive left without entries; an empty archive is its end record alone.
        static const char EmptyZip[22] = {'P', 'K', 5, 6};
        out.Write(std::string_view(EmptyZip, sizeof EmptyZip));
        out.Commit();
        return;
    }
    // libzip builds the archive at the aside file's name (replacing the file there); Commit then
    // flushes it and renames it over ZipFileName: the old archive stays until the new one is whole.
    int err = 0;
    zip_t* za = zip_open(out.TempName().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw EQuilloraError("Cannot create archive " + zipFileName + ": " + msg);
    }
    auto fail = [&](const std::string& what) {
        const std::string msg = what + ": " + zip_strerror(za);
        zip_discard(za);
        throw EQuilloraError("Cannot write archive " + zipFileName + ": " + msg);
    };
    const zip_int32_t method = compression == TZipCompression::zcDeflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    for (const TZipEntry& entry : entries) {
        zip_source_t* src = zip_source_file(za, entry.Path.c_str(), 0, -1);
        if (!src) fail(entry.NameInZip);
        const zip_int64_t index = zip_file_add(za, entry.NameInZip.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            fail(entry.NameInZip);
        }
        if (zip_set_file_compression(za, zip_uint64_t(index), method, 0) != 0) fail(entry.NameInZip);
    }
    if (zip_close(za) != 0) fail("close");
    out.Commit();
}

void ZipFolder(const std::string& zipFileName, const std::string& folder, std::string_view mask,
               std::string_view rootInZip, TZipCompression compression)
{
    std::string root(rootInZip);
    std::replace(root.begin(), root.end(), '\\', '/');
    if (!root.empty() && root.back() != '/') root += '/';
    std::vector<TZipEntry> entries;
    for (const auto& e : SortedEntries(folder))
        if (!IsFolder(e) && MatchMask(e.path().filename().string(), mask))
            entries.push_back({e.path().string(), root + e.path().filename().string()});
    ZipFilesAside(zipFileName, entries, compression);
}


namespace {

std::string FolderAsidePrefix(const fs::path& target) { return "." + target.filename().string() + ".aside-"; }

[[noreturn]] void FailFolder(const fs::path& target, int err)
{
    throw EFileWriteError("Cannot write " + target.string() + ": " + std::strerror(err));
}

void SyncPath(const fs::path& path, bool folder)
{
    if (const int err = TFileFaultSeam::Check(TFaultPoint::fpFsync); err != 0) throw std::system_error(err, std::generic_category());
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw std::system_error(err, std::generic_category());
}

// Copies the tree src into the existing folder dst, each file flushed, then each folder.
void CopyTreeDurably(const fs::path& src, const fs::path& dst)
{
    for (const auto& e : SortedEntries(src)) {
        const fs::path to = dst / e.path().filename();
        if (IsFolder(e)) {
            fs::create_directory(to);
            CopyTreeDurably(e.path(), to);
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category());
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) throw std::system_error(errno, std::generic_category());
        struct TClose { int Fd; ~TClose() { ::close(Fd); } } closer{fd};
        std::vector<char> buf(1 << 20);
        while (in) {
            in.read(buf.data(), std::streamsize(buf.size()));
            std::size_t n = std::size_t(in.gcount());
            if (in.bad()) throw std::system_error(EIO, std::generic_category());
            for (const char* p = buf.data(); n > 0;) {
                if (const int err = TFileFaultSeam::Check(TFaultPoint::fpWrite); err != 0)
                    throw std::system_error(err, std::generic_category());
                const ssize_t w = ::write(fd, p, n);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) throw std::system_error(errno, std::generic_category());
                p += w;
                n -= std::size_t(w);
            }
        }
        SyncPath(to, false);
    }
    SyncPath(dst, true);
}

// Moves the entries of from that the artwork does not own into to, where to lacks them.
void HandOverUserEntries(const fs::path& from, const fs::path& to, const std::function<bool(const std::string&)>& owned)
{
    for (const auto& e : SortedEntries(from)) {
        const std::string name = e.path().filename().string();
        std::error_code ec;
        if (!owned(name) && !fs::exists(fs::symlink_status(to / name, ec))) fs::rename(e.path(), to / name);
    }
}

// What a replacement killed midway left: after its swap the hidden folder holds the old folder,
// whose user files go back; before it, a partial copy. Either way the hidden folder goes. With
// no target at all, nothing is removed.
void ClearFolderLeftovers(const fs::path& target, const std::function<bool(const std::string&)>& owned)
{
    std::error_code ec;
    if (!fs::is_directory(target, ec)) return;
    const std::string prefix = FolderAsidePrefix(target);
    for (const auto& e : SortedEntries(target.parent_path().empty() ? fs::path(".") : target.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !IsFolder(e)) continue;
        HandOverUserEntries(e.path(), target, owned);
        fs::remove_all(e.path(), ec);
    }
}

} // namespace

void ReplaceFolderAside(const std::string& source, const std::string& targetValue,
                        const std::function<bool(const std::string& name)>& owned)
{
    const fs::path target = fs::path(StripTrailingDelimiter(targetValue));
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string aside;
    try {
        ClearFolderLeftovers(target, owned);
        std::string templ = (parent / (FolderAsidePrefix(target) + "XXXXXX")).string();
        if (!::mkdtemp(templ.data())) throw std::system_error(errno, std::generic_category());
        aside = templ;
        CopyTreeDurably(source, aside);
        std::error_code ec;
        const bool exists = fs::exists(fs::symlink_status(target, ec));
        if (exists && !fs::is_directory(fs::symlink_status(target, ec))) throw std::system_error(ENOTDIR, std::generic_category());
        if (const int err = TFileFaultSeam::Check(TFaultPoint::fpRename); err != 0) throw std::system_error(err, std::generic_category());
        if (exists) {
            if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
                throw std::system_error(errno, std::generic_category());
        } else if (::rename(aside.c_str(), target.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& e) {  // filesystem_error too
        std::error_code ec;
        if (!aside.empty()) fs::remove_all(aside, ec);
        FailFolder(target, e.code().value());
    }
    // The new folder is the target now; the old one, under the hidden name, gives back the
    // user's files and goes. Failures here leave a leftover the next replacement clears.
    std::error_code ec;
    try {
        if (fs::exists(aside, ec)) HandOverUserEntries(aside, target, owned);
        fs::remove_all(aside, ec);
        SyncPath(parent, true);
    } catch (const std::exception&) {
    }
}

int CountFolderTemporaries(const std::string& targetValue)
{
    const fs::path target = fs::path(StripTrailingDelimiter(targetValue));
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec))
        if (e.path().filename().string().rfind(FolderAsidePrefix(target), 0) == 0) ++n;
    return n;
}

} // namespace quillora
