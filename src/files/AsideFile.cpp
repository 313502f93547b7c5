/*
 * Saves a file in two phases: the constructor opens a temporary beside the target and the writes
 * go there, then Commit flushes, closes and renames it. Each object owns one descriptor and one
 * temporary name until Commit succeeds. The destructor of an uncommitted object releases both, so
 * an exception on the way needs no clean-up by the caller. Writes, flushes and renames first ask
 * the fault seam, whose nonzero answer stands in for the system's errno.
 */
#include "files/AsideFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TempSuffix = ".part";

std::string FolderOf(const std::string& target)
{
    const fs::path folder = fs::path(target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// ".<name>." + six characters + ".part": the pattern mkstemps fills in.
std::string TempPrefix(const std::string& target) { return "." + fs::path(target).filename().string() + "."; }

std::string SystemReason(int err) { return std::strerror(err); }

// Makes the rename itself durable. Best effort: the rename has happened and the new file is the
// target, so a failure here cannot take the save back.
bool SyncFolder(const std::string& folder)
{
    // A durable Commit asks the seam about fpFsync twice, first for the file and then here for the
    // folder, so a hook meant to fail only this flush must let the first one through.
    if (TFileFaultSeam::Check(TFaultPoint::fpFsync)) return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int rc = ::fsync(fd);
    ::close(fd);
    return rc == 0;
}

} // namespace

std::function<int(TFaultPoint)>& TFileFaultSeam::Hook()
{
    static std::function<int(TFaultPoint)> hook;
    return hook;
}

int TAsideFile::CountTemporaries(const std::string& target)
{
    const std::string prefix = TempPrefix(target);
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(FolderOf(target), ec)) {
        const std::string name = e.path().filename().string();
        // The exact length keeps similar targets apart. For target "a" the prefix ".a." also
        // begins ".a.png.XXXXXX.part", a temporary of "a.png", but that name has 18 characters
        // instead of 3 + 6 + 5 = 14.
        if (name.size() == prefix.size() + 6 + TempSuffix.size() && name.starts_with(prefix) && name.ends_with(TempSuffix))
            ++n;
    }
    return n;
}

TAsideFile::TAsideFile(std::string target, bool durable) : FTarget(std::move(target)), FDurable(durable)
{
    const std::string folder = FolderOf(FTarget);
    const std::string prefix = TempPrefix(FTarget);
    // An earlier save killed before its rename left its temporary: it is never the document.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == prefix.size() + 6 + TempSuffix.size() && name.starts_with(prefix) && name.ends_with(TempSuffix))
            fs::remove(e.path(), ec);
    }
    std::string pattern = (fs::path(folder) / (prefix + "XXXXXX" + std::string(TempSuffix))).string();
    // mkstemps writes the chosen characters into pattern itself, which then holds the real name.
    // It creates the file for its owner alone, hence the wider mode set next.
    FFd = ::mkstemps(pattern.data(), int(TempSuffix.size()));
    if (FFd < 0) throw EFileWriteError("Cannot create a file in " + folder + ": " + SystemReason(errno));
    ::fchmod(FFd, 0644);
    FTemp = pattern;
}

TAsideFile::~TAsideFile()
{
    if (!FCommitted) Abandon();
}

void TAsideFile::Abandon()
{
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
}

void TAsideFile::Put(const void* data, std::size_t size, std::int64_t offset)
{
    const char* p = static_cast<const char*>(data);
    // A write may take fewer bytes than asked: of 10 it may accept 4, and the loop goes on with
    // the other 6. pwrite leaves the file position alone, so appends after a WriteAt still land at
    // the end.
    while (size > 0) {
        int err = TFileFaultSeam::Check(TFaultPoint::fpWrite);
        const ssize_t n = err ? -1 : offset < 0 ? ::write(FFd, p, size) : ::pwrite(FFd, p, size, off_t(offset));
        if (n < 0) {
            if (!err) err = errno;
            if (err == EINTR) continue;
            throw EFileWriteError("Cannot write " + FTarget + ": " + SystemReason(err));
        }
        p += n;
        size -= std::size_t(n);
        if (offset < 0)
            FSize += std::uint64_t(n);
        else
            offset += n;
    }
}

void TAsideFile::Commit()
{
    if (FDurable) {
        int err = TFileFaultSeam::Check(TFaultPoint::fpFsync);
        if (err == 0 && ::fsync(FFd) != 0) err = errno;
        if (err) throw EFileWriteError("Cannot flush " + FTarget + ": " + SystemReason(err));
    }
    const int fd = FFd;
    // Cleared before the close so that Abandon, run by the destructor if this step throws, does
    // not close the same number again.
    FFd = -1;
    if (::close(fd) != 0) throw EFileWriteError("Cannot close " + FTarget + ": " + SystemReason(errno));
    if (FDurable) {
        RenameOverAndSync(FTemp, FTarget);
    } else {
        int err = TFileFaultSeam::Check(TFaultPoint::fpRename);
        if (err == 0 && ::rename(FTemp.c_str(), FTarget.c_str()) != 0) err = errno;
        if (err) throw EFileWriteError("Cannot rename " + FTemp + " to " + FTarget + ": " + SystemReason(err));
    }
    // Reached only once the rename has happened; a throw before this leaves the flag false and the
    // destructor unlinks the temporary.
    FCommitted = true;
}

void RenameOverAndSync(const std::string& from, const std::string& target)
{
    int err = TFileFaultSeam::Check(TFaultPoint::fpRename);
    if (err == 0 && ::rename(from.c_str(), target.c_str()) != 0) err = errno;
    if (err) throw EFileWriteError("Cannot rename " + from + " to " + target + ": " + SystemReason(err));
    SyncFolder(FolderOf(target));
}

void WriteFileAsideAndRename(const std::string& target, std::string_view bytes)
{
    TAsideFile f(target);
    f.Write(bytes);
    f.Commit();
}

} // namespace quillora
