// A paper preset's data folder: which file stands for a picture, how a chosen picture is stored
// (checked whole, then renamed into place), and what "Default" may remove (only the presets'
// own pictures, in a folder of their own, never through a link).
#include "engine/artwork/PaperFolder.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/GlobalPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillora {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class PaperFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = fs::temp_directory_path() / ("paperfolder-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root / "Paper");
        Factory = FindDefaultDataFolder();
        ASSERT_FALSE(Factory.empty());
        Jpeg = Bytes(FactoryPaperFile(Factory, 2));
        ASSERT_GT(Jpeg.size(), 100u);
    }
    void TearDown() override { fs::remove_all(Root); }
    std::string PaperRoot() const { return (Root / "Paper").string() + "/"; }
    fs::path Root;
    std::string Factory, Jpeg;
};

TEST_F(PaperFolder, PresetFolderIsOnlyAPlainName)
{
    EXPECT_EQ(PaperPresetFolder("/p/", "Xuan"), "/p/Xuan/");
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a\\b"}) EXPECT_EQ(PaperPresetFolder("/p/", bad), "") << bad;
    EXPECT_EQ(PaperPresetFolder("/p/", std::string("a\0b", 3)), "");
}

TEST_F(PaperFolder, SourceSearchOrderAndOldTextureName)
{
    const fs::path f = Root / "Paper" / "A";
    const std::string folder = f.string() + "/";
    EXPECT_EQ(FindPaperSource(folder, "PaperData1"), "") << "an empty folder falls back to the factory picture";
    // An older texture name becomes PaperData1.qim.
    Write(f / "PaperTexture_1024.jpg", Jpeg);
    EXPECT_EQ(FindPaperSource(folder, "DisorderMap"), "") << "the rename runs on every search";
    EXPECT_TRUE(fs::exists(f / "PaperData1.qim"));
    EXPECT_FALSE(fs::exists(f / "PaperTexture_1024.jpg"));
    // .qim wins over .jpg; .jpg, .jpeg, .jpe in that order; other extensions are not found.
    Write(f / "PaperData2.jpe", Jpeg);
    EXPECT_EQ(FindPaperSource(folder, "PaperData2"), (f / "PaperData2.jpe").string());
    Write(f / "PaperData2.jpg", Jpeg);
    EXPECT_EQ(FindPaperSource(folder, "PaperData2"), (f / "PaperData2.jpg").string());
    Write(f / "PaperData2.qim", Jpeg);
    EXPECT_EQ(FindPaperSource(folder, "PaperData2"), (f / "PaperData2.qim").string());
    Write(f / "DisorderMap.png", Jpeg);
    EXPECT_EQ(FindPaperSource(folder, "DisorderMap"), "");
    // A folder named like a picture is no source.
    fs::create_directories(f / "PaperData3.qim");
    EXPECT_EQ(FindPaperSource(folder, "PaperData3"), "");
}

// Pictures that must never replace a preset's paper: each is refused naming the file, and the
// stored picture stays byte for byte.
TEST_F(PaperFolder, HostilePicturesAreRefusedAndTheStoredOneStays)
{
    const fs::path f = Root / "Paper" / "A";
    const std::string folder = f.string() + "/";
    StorePaperPicture(FactoryPaperFile(Factory, 1), folder, "PaperData1", MaxSimTextureSize());
    const std::string before = Bytes(f / "PaperData1.qim");
    ASSERT_TRUE(before == Bytes(FactoryPaperFile(Factory, 1)));
    // A JPEG header claiming 65535 x 65535 pixels, in 1 KiB.
    std::string huge = Jpeg.substr(0, 1024);
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (std::uint8_t(huge[i]) == 0xFF && (std::uint8_t(huge[i + 1]) == 0xC0 || std::uint8_t(huge[i + 1]) == 0xC2)) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = char(0xFF);
            break;
        }
    struct TCase {
        const char* Name;
        std::string Content;
        bool Folder;
    } cases[] = {
        {"truncated.jpg", Jpeg.substr(0, Jpeg.size() / 2), false},
        {"picture.png", Bytes(FactoryDisorderFile(Factory)), false},
        {"huge.jpg", huge, false},
        {"empty.qim", "", false},
        {"folder.jpg", "", true},
    };
    for (const TCase& c : cases) {
        const fs::path p = Root / c.Name;
        if (c.Folder) fs::create_directories(p);
        else Write(p, c.Content);
        try {
            StorePaperPicture(p.string(), folder, "PaperData1", MaxSimTextureSize());
            ADD_FAILURE() << c.Name << " was stored";
        } catch (const EPaperFileError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << c.Name << ": " << e.what();
        }
        EXPECT_TRUE(Bytes(f / "PaperData1.qim") == before) << c.Name;
        for (const auto& entry : fs::directory_iterator(f))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    }
    // A good picture replaces it, byte for byte (never re-encoded).
    Write(Root / "good.jpg", Jpeg);
    StorePaperPicture((Root / "good.jpg").string(), folder, "PaperData1", MaxSimTextureSize());
    EXPECT_TRUE(Bytes(f / "PaperData1.qim") == Jpeg);
}

TEST_F(PaperFolder, DefaultRemovesOnlyThePresetsOwnPictures)
{
    const fs::path f = Root / "Paper" / "A";
    for (const char* n : {"PaperData1.qim", "PaperData2.jpg", "DisorderMap.jpe", "PaperTexture_1024.jpg"}) Write(f / n, Jpeg);
    Write(f / "notes.txt", "mine");
    Write(Root / "Paper" / "other.qim", Jpeg);
    ASSERT_TRUE(RemovePaperPresetPictures(PaperRoot(), "A"));
    EXPECT_FALSE(fs::exists(f / "PaperData1.qim"));
    EXPECT_FALSE(fs::exists(f / "PaperData2.jpg"));
    EXPECT_FALSE(fs::exists(f / "DisorderMap.jpe"));
    EXPECT_FALSE(fs::exists(f / "PaperTexture_1024.jpg"));
    EXPECT_EQ(Bytes(f / "notes.txt"), "mine") << "a file of the painter's stays, and so does the folder";
    // A folder left empty goes.
    Write(Root / "Paper" / "B" / "PaperData1.qim", Jpeg);
    ASSERT_TRUE(RemovePaperPresetPictures(PaperRoot(), "B"));
    EXPECT_FALSE(fs::exists(Root / "Paper" / "B"));
    // Names that are no folder of their own remove nothing.
    for (const char* bad : {"", "..", "."}) EXPECT_FALSE(RemovePaperPresetPictures(PaperRoot(), bad)) << bad;
    EXPECT_TRUE(fs::exists(Root / "Paper" / "other.qim"));
    // A linked preset folder is not followed; a linked picture goes as a link, its target stays.
    fs::create_directories(Root / "Outside");
    Write(Root / "Outside" / "PaperData1.qim", Jpeg);
    fs::create_directory_symlink(Root / "Outside", Root / "Paper" / "Linked");
    EXPECT_FALSE(RemovePaperPresetPictures(PaperRoot(), "Linked"));
    EXPECT_TRUE(fs::exists(Root / "Outside" / "PaperData1.qim"));
    fs::create_directories(Root / "Paper" / "C");
    fs::create_symlink(Root / "Outside" / "PaperData1.qim", Root / "Paper" / "C" / "PaperData1.qim");
    ASSERT_TRUE(RemovePaperPresetPictures(PaperRoot(), "C"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "Paper" / "C" / "PaperData1.qim")));
    EXPECT_TRUE(Bytes(Root / "Outside" / "PaperData1.qim") == Jpeg);
}

} // namespace
} // namespace quillora
