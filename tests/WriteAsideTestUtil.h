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
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lower = FOld;
        lower.rlim_cur = Bytes;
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

// Target holds OldBytes; Write (expected to write more than LimitBytes) must throw an
// exception of type E and leave Target and its folder exactly as they were.
template <class E>
void ExpectFailedWriteLeavesTarget(const std::filesystem::path& Target, const std::string& OldBytes,
                                   const std::function<void()>& Write, rlim_t LimitBytes = 64)
{
    { std::ofstream(Target, std::ios::binary) << OldBytes; }
    const std::set<std::string> before = FolderNames(Target.parent_path());
    {
        TFileSizeLimit limit(LimitBytes);
        EXPECT_THROW(Write(), E);
    }
    EXPECT_EQ(FileBytes(Target), OldBytes);
    EXPECT_EQ(FolderNames(Target.parent_path()), before);
}

// Plants links at the fixed temporary names of Target (Target + ".tmp", ".part", ".new") that
// point at a victim file, runs Write, and checks that the victim and the links are untouched.
inline void ExpectPlantedLinksUntouched(const std::filesystem::path& Target, const std::function<void()>& Write)
{
    namespace fs = std::filesystem;
    const fs::path victim = Target.parent_path() / "victim.txt";
    { std::ofstream(victim, std::ios::binary) << "precious"; }
    const char* suffixes[] = {".tmp", ".part", ".new"};
    for (const char* s : suffixes) fs::create_symlink(victim, fs::path(Target.string() + s));
    Write();
    EXPECT_EQ(FileBytes(victim), "precious");
    for (const char* s : suffixes) {
        const fs::path link(Target.string() + s);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
        EXPECT_EQ(fs::read_symlink(link), victim);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target)));
}

} // namespace quillora
