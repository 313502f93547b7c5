#pragma once
// A folder whose entries nobody may add, remove or rename for the life of the object, for
// tests of what the program does when it cannot change a folder. An ordinary user gets mode
// 0555; root, whom modes do not stop, gets the immutable attribute. Where neither holds (root
// without that attribute's right, or a file system without it), Active() is false and Why()
// says so: the test then skips. The folder gets its state back in the destructor.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quillora::test {

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::string path) : FPath(std::move(path))
    {
        struct stat st {};
        if (::stat(FPath.c_str(), &st) != 0) {
            FWhy = FPath + ": " + std::strerror(errno);
            return;
        }
        FMode = st.st_mode & 07777;
        if (::geteuid() != 0) {
            FChmodded = ::chmod(FPath.c_str(), 0555) == 0;
            if (!FChmodded) FWhy = "chmod " + FPath + ": " + std::strerror(errno);
            return;
        }
        const int fd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            FWhy = "the immutable attribute cannot be read on " + FPath + ": " + std::strerror(errno);
        } else {
            flags |= FS_IMMUTABLE_FL;
            FImmutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            if (!FImmutable) FWhy = "the immutable attribute cannot be set on " + FPath + ": " + std::strerror(errno);
        }
        if (fd >= 0) ::close(fd);
    }
    ~TReadOnlyFolder() { Release(); }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    bool Active() const { return FChmodded || FImmutable; }
    const std::string& Why() const { return FWhy; }

    // The folder as it was (also done by the destructor).
    void Release()
    {
        if (FChmodded) ::chmod(FPath.c_str(), FMode);
        FChmodded = false;
        if (!FImmutable) return;
        const int fd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) ::close(fd);
        FImmutable = false;
    }

private:
    std::string FPath, FWhy;
    mode_t FMode = 0755;
    bool FChmodded = false, FImmutable = false;
};

} // namespace quillora::test
