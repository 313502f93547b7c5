// The user folder tree on real folders under a private XDG_DATA_HOME.
#include "app/StartupFolders.h"

#include "foundation/ErrorDialog.h"
#include "foundation/GlobalPaths.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using TTree = std::map<std::string, std::string>;  // relative path -> contents

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below folder with its contents (the contents stand for a checksum).
TTree Snapshot(const fs::path& folder)
{
    TTree tree;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) tree[fs::relative(e.path(), folder).string()] = Read(e.path());
    return tree;
}

// Empty when every file of expected is in actual with the same contents; else the first that is not.
std::string Missing(const TTree& expected, const TTree& actual)
{
    for (const auto& [path, contents] : expected) {
        auto it = actual.find(path);
        if (it == actual.end()) return path + " is missing";
        if (it->second != contents) return path + " changed";
    }
    return {};
}

class StartupFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) SavedDataHome = old;
        ::setenv("XDG_DATA_HOME", Home.Path().c_str(), 1);
        SetErrorDialogHandler([this](const std::string& msg, const std::string&) { Errors.push_back(msg); });
    }
    void TearDown() override
    {
        SetErrorDialogHandler({});
        MigrationRename() = Rename;
        if (SavedDataHome.empty()) ::unsetenv("XDG_DATA_HOME");
        else ::setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
    }
    fs::path Product() const { return fs::path(Home.Path()) / "Quillora"; }
    fs::path User() const { return Product() / "Quillora x64"; }
    void MakeOldLayout()
    {
        Write(Product() / "Usage.log", "log");
        Write(Product() / "Config" / "Norvik.cfg", "[Main]\nA=1\n");
        Write(Product() / "Config" / "Data" / "Paper" / "Xuan" / "PaperData1.qim", std::string(100, 'p'));
        Write(Product() / "RecentFiles.txt", "/a.qaw\n");
        Write(Product() / "AutoSave" / "one.qaw", "artwork");
    }

    TTempDir Home;
    std::string SavedDataHome;
    std::vector<std::string> Errors;
    TRenameFunction Rename = MigrationRename();
};

TEST_F(StartupFolders, FirstStartLaysOutTheTreeAndCopiesFactoryPaper)
{
    TStartupFolders f = PrepareUserFolders();
    EXPECT_FALSE(f.OldLayout);
    EXPECT_FALSE(f.SettingsExisted);
    EXPECT_EQ(f.UserFolder, User().string() + "/");
    EXPECT_TRUE(fs::is_directory(User() / "Config"));
    EXPECT_EQ(GlobalPaths().INIFileCustomPath, User().string() + "/Config/");
    ASSERT_FALSE(GlobalPaths().DefaultPath.empty());
    EXPECT_TRUE(Snapshot(User() / "Config" / "Data" / "Paper") == Snapshot(GlobalPaths().DefaultPath + "Data/Paper"));
    EXPECT_TRUE(Errors.empty());
    Write(User() / "Config" / "Norvik.cfg", "");
    EXPECT_TRUE(PrepareUserFolders().SettingsExisted);
}

TEST_F(StartupFolders, OlderLayoutMovesIntoTheUserFolder)
{
    MakeOldLayout();
    const TTree before = Snapshot(Product());
    TStartupFolders f = PrepareUserFolders();
    EXPECT_TRUE(f.OldLayout);
    EXPECT_TRUE(f.Migrated);
    EXPECT_EQ(Missing(before, Snapshot(User())), "");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Product())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Quillora x64"});
}

TEST_F(StartupFolders, WithBothLayoutsNothingMoves)
{
    MakeOldLayout();
    Write(User() / "Config" / "Norvik.cfg", "new");
    const TTree before = Snapshot(Product());
    TStartupFolders f = PrepareUserFolders();
    EXPECT_FALSE(f.Migrated);
    EXPECT_EQ(Missing(before, Snapshot(Product())), "");
}

TEST_F(StartupFolders, AFailedRenameAtAnyPointLeavesEveryFileWhereItWas)
{
    MakeOldLayout();
    const TTree before = Snapshot(Product());
    // Four entries moved into the temporary folder and the one rename of it: five chances.
    for (int failAt = 0; failAt < 5; ++failAt) {
        int count = 0;
        MigrationRename() = [&, failAt](const fs::path& from, const fs::path& to) {
            if (count++ == failAt) return false;
            return Rename(from, to);
        };
        std::string problem;
        EXPECT_FALSE(MigrateOldLayout(Product().string() + "/", User().string() + "/", problem)) << failAt;
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(Missing(before, Snapshot(Product())), "") << "failure at rename " << failAt;
        EXPECT_EQ(Snapshot(Product()).size(), before.size());
        EXPECT_FALSE(fs::exists(User()));
        int entries = 0;
        for (const auto& e : fs::directory_iterator(Product())) entries += e.path().filename().string()[0] != '.';
        EXPECT_EQ(entries, 4);
        EXPECT_EQ(std::distance(fs::directory_iterator(Product()), fs::directory_iterator()), 4)
            << "temporary folder left behind";
    }
    // Start-up reports it and goes on with a fresh user folder; the old files stay.
    int count = 0;
    MigrationRename() = [&](const fs::path& from, const fs::path& to) { return count++ == 2 ? false : Rename(from, to); };
    TStartupFolders f = PrepareUserFolders();
    EXPECT_FALSE(f.Migrated);
    EXPECT_FALSE(f.MigrationProblem.empty());
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Read(Product() / "Usage.log"), "log");
}

class PaperRefresh : public StartupFolders, public ::testing::WithParamInterface<std::pair<std::uintmax_t, bool>> {};

TEST_P(PaperRefresh, ReplacesOnlyTheOutdatedSize)
{
    const fs::path paper = User() / "Config" / "Data" / "Paper" / "Xuan" / "PaperData1.qim";
    const std::string mine(GetParam().first, 'u');
    Write(paper, mine);
    PrepareUserFolders();
    const std::string factory = Read(GlobalPaths().DefaultPath + "Data/Paper/Xuan/PaperData1.qim");
    EXPECT_EQ(Read(paper) == factory, GetParam().second);
    EXPECT_EQ(Read(paper) == mine, !GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaperRefresh,
    ::testing::Values(std::pair<std::uintmax_t, bool>{OutdatedPaperFileSize, true},
                      std::pair<std::uintmax_t, bool>{OutdatedPaperFileSize + 1, false},
                      std::pair<std::uintmax_t, bool>{OutdatedPaperFileSize - 1, false}));

} // namespace
} // namespace quillora
