// The factory paper pictures: every file decodes to its size, and damaged or missing files are
// refused with an error naming them.
#include "engine/artwork/FactoryPaper.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/GlobalPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quillora {
namespace {

// Reads a whole file into memory. A file that can't be opened raises no error: the stream yields
// nothing and the vector comes back empty, so a caller that depends on real bytes has to check the
// size.
std::vector<std::uint8_t> Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators take the bytes raw; formatted extraction would skip those that look
    // like whitespace.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TPictureCase {
    const char* Name;
    // A plain function pointer, so the table's lambdas can't capture anything. The folder is
    // passed in when the test runs, which keeps the data folder lookup out of static
    // initialization.
    std::string (*Path)(const std::string& folder);
    // Picks the decoder, and also turns on the grey and height range checks.
    bool Jpeg;
    int Width, Height;
};
// GoogleTest prints a failing parameter through this operator, so reports show the case name.
std::ostream& operator<<(std::ostream& os, const TPictureCase& c) { return os << c.Name; }

const TPictureCase PictureCases[] = {
    {"PaperData1", [](const std::string& f) { return FactoryPaperFile(f, 1); }, true, 256, 256},
    {"PaperData2", [](const std::string& f) { return FactoryPaperFile(f, 2); }, true, 256, 256},
    {"PaperData3", [](const std::string& f) { return FactoryPaperFile(f, 3); }, true, 256, 256},
    {"DisorderMap", [](const std::string& f) { return FactoryDisorderFile(f); }, false, 256, 256},
    {"NoiseMap", [](const std::string& f) { return FactoryNoiseFile(f, false); }, false, 256, 256},
    {"SmoothNoiseMap", [](const std::string& f) { return FactoryNoiseFile(f, true); }, false, 160, 160},
};

class FactoryPicture : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(FactoryPicture, DecodesToItsSize)
{
    const TPictureCase& c = GetParam();
    const std::string folder = FindDefaultDataFolder();
    ASSERT_FALSE(folder.empty()) << "no factory data folder";
    const TRGBAImage image = c.Jpeg ? LoadJPEGFile(c.Path(folder), MaxSimTextureSize()) : LoadPNGFile(c.Path(folder), MaxSimTextureSize());
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    // Fatal on a mismatch, because the loop below indexes by pixel. Four bytes a pixel: 256 x 256
    // gives 262144.
    ASSERT_EQ(image.Pixels.size(), std::size_t(c.Width) * std::size_t(c.Height) * 4);
    if (c.Jpeg) {
        // Height fields are grey: the three channels agree, and the heights use the 8-bit range.
        int lo = 255, hi = 0;
        // Steps one pixel at a time; the fourth byte is not checked.
        for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
            ASSERT_EQ(image.Pixels[i], image.Pixels[i + 1]);
            ASSERT_EQ(image.Pixels[i], image.Pixels[i + 2]);
            lo = std::min<int>(lo, image.Pixels[i]);
            hi = std::max<int>(hi, image.Pixels[i]);
        }
        // Strictly greater: heights from 40 to 191 pass with a spread of 151, while 40 to 190
        // fail.
        EXPECT_GT(hi - lo, 150);
    }
}
// The case name becomes part of the test name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Files, FactoryPicture, ::testing::ValuesIn(PictureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TDamageCase {
    const char* Name;
    // Receives the bytes of an intact JPEG; a case may cut them down or ignore them and return its
    // own.
    std::vector<std::uint8_t> (*Make)(const std::vector<std::uint8_t>& good);
};
std::ostream& operator<<(std::ostream& os, const TDamageCase& c) { return os << c.Name; }

const TDamageCase DamageCases[] = {
    {"Empty", [](const std::vector<std::uint8_t>&) { return std::vector<std::uint8_t>{}; }},
    {"HeaderOnly", [](const std::vector<std::uint8_t>& g) { return std::vector<std::uint8_t>(g.begin(), g.begin() + 20); }},
    {"NotAJpeg", [](const std::vector<std::uint8_t>&) { return std::vector<std::uint8_t>(4096, 0x42); }},
    {"PngBytes", [](const std::vector<std::uint8_t>&) { return Bytes(FactoryNoiseFile(FindDefaultDataFolder(), true)); }},
};

class DamagedPaperFile : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedPaperFile, IsRefusedNamingTheFile)
{
    const std::vector<std::uint8_t> good = Bytes(FactoryPaperFile(FindDefaultDataFolder(), 1));
    // HeaderOnly copies the first 20 bytes, which would run past the end of a shorter or unread
    // file.
    ASSERT_GT(good.size(), 100u);
    const std::vector<std::uint8_t> bad = GetParam().Make(good);
    try {
        // The name is only a label here, as the bytes come from memory; the error has to repeat
        // it.
        DecodeJPEG(bad, "Damaged.qim", MaxSimTextureSize());
        FAIL() << "decoded";
    } catch (const EPaperFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Damaged.qim"), std::string::npos) << e.what();
    }
}
INSTANTIATE_TEST_SUITE_P(Files, DamagedPaperFile, ::testing::ValuesIn(DamageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Pictures follow the one rule of every picture reader: a side beyond what the caller's GPU
// takes is refused from the header, before the pixels are decoded.
TEST(FactoryPaper, APictureLargerThanTheCallersGPUTakesIsRefused)
{
    const std::string folder = FindDefaultDataFolder();
    ASSERT_FALSE(folder.empty()) << "no factory data folder";
    for (const bool jpeg : {true, false}) {
        try {
            // A limit of 16 is below both pictures' sides, 256 and 160, so each reader must throw.
            jpeg ? LoadJPEGFile(FactoryPaperFile(folder, 1), 16) : LoadPNGFile(FactoryNoiseFile(folder, true), 16);
            // Non-fatal, so the PNG reader is still tried when the JPEG one fails to refuse.
            ADD_FAILURE() << "decoded";
        } catch (const EPaperFileError& e) {
            EXPECT_NE(std::string(e.what()).find("16 pixels a side"), std::string::npos) << e.what();
        }
    }
}

TEST(FactoryPaper, MissingFilesAndFoldersAreReported)
{
    EXPECT_THROW(LoadJPEGFile("/nonexistent/PaperData1.qim", MaxSimTextureSize()), EPaperFileError);
    EXPECT_THROW(LoadPNGFile("/nonexistent/DisorderMap.png", MaxSimTextureSize()), EPaperFileError);
    // A folder without the paper leaves the inputs alone (no context needed to find that out).
    TGLMaterialLibrary inputs("MLInput");
    // Unlike the two loaders above, a missing folder is reported by the return value, not by an
    // exception.
    EXPECT_FALSE(LoadFactoryInputs(inputs, ""));
    EXPECT_FALSE(LoadFactoryInputs(inputs, "/nonexistent/"));
}

} // namespace
} // namespace quillora
