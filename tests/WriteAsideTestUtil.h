#pragma once
// Checks shared by the tests of every writer that goes through a temporary file: a write that
// fails part-way (the file-size limit stops it as a full disk would) leaves the target byte for
// byte as it was and no temporary file, and links planted at the temporary names older writers
// used are never followed.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace quillora {

// While alive, no file of this process may grow beyond Bytes: a write past it fails with EFBIG.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lower = FOld;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

inline std::string FileBytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::set<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// target holds oldBytes; write (expected to write more than limitBytes) must throw an
// exception of type E and leave target and its folder exactly as they were.
template <class E>
void ExpectFailedWriteLeavesTarget(const std::filesystem::path& target, const std::string& oldBytes,
                                   const std::function<void()>& write, rlim_t limitBytes = 64)
{
    { std::ofstream(target, std::ios::binary) << oldBytes; }
    const std::set<std::string> before = FolderNames(target.parent_path());
    {
        TFileSizeLimit limit(limitBytes);
        EXPECT_THROW(write(), E);
    }
    EXPECT_EQ(FileBytes(target), oldBytes);
    EXPECT_EQ(FolderNames(target.parent_path()), before);
}

// Plants links at the fixed temporary names of target (target + ".tmp", ".part", ".new") that
// point at a victim file, runs write, and checks that the victim and the links are untouched.
inline void ExpectPlantedLinksUntouched(const std::filesystem::path& target, const std::function<void()>& write)
{
    namespace fs = std::filesystem;
    const fs::path victim = target.parent_path() / "victim.txt";
    { std::ofstream(victim, std::ios::binary) << "precious"; }
    const char* suffixes[] = {".tmp", ".part", ".new"};
    for (const char* s : suffixes) fs::create_symlink(victim, fs::path(target.string() + s));
    write();
    EXPECT_EQ(FileBytes(victim), "precious");
    for (const char* s : suffixes) {
        const fs::path link(target.string() + s);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
        EXPECT_EQ(fs::read_symlink(link), victim);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
}

} // namespace quillora
