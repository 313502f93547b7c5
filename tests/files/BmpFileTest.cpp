// The 32-bit BMP form: lossless for 8-bit maps, and a damaged header is refused, never read
// past its end or shifted by a mask that names no byte.
#include "files/BmpFile.h"

#include "engine/gpu/GPUTextureBuffer.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

std::string Bmp()
{
    std::vector<std::uint8_t> rgba(6 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 37);
    return EncodeBmp32(6, 4, rgba);
}

TEST(Bmp32, RoundTripKeepsEveryByte)
{
    std::vector<std::uint8_t> rgba(6 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 37);
    int w = 0, h = 0;
    EXPECT_EQ(DecodeBmp32(EncodeBmp32(6, 4, rgba), w, h), rgba);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
}

struct TBadBmpCase {
    const char* Name;
    std::size_t At;      // byte to overwrite (or the length to cut to, with Cut)
    std::uint32_t Value;
    bool Cut;
};
std::ostream& operator<<(std::ostream& os, const TBadBmpCase& c) { return os << c.Name; }
class BadBmp32 : public ::testing::TestWithParam<TBadBmpCase> {};

TEST_P(BadBmp32, IsRefused)
{
    const TBadBmpCase& c = GetParam();
    std::string b = Bmp();
    if (c.Cut)
        b.resize(c.At);
    else
        for (int i = 0; i < 4; ++i) b[c.At + std::size_t(i)] = char((c.Value >> (8 * i)) & 0xFF);
    int w = 0, h = 0;
    EXPECT_THROW(DecodeBmp32(b, w, h), EBadDumpError);
}
const TBadBmpCase BadBmpCases[] = {
    {"ZeroRedMask", 54, 0, false},        // found by the fuzzer: a shift by 32
    {"ZeroAlphaMask", 66, 0, false},
    {"MaskAcrossBytes", 58, 0x0FF0u, false},
    {"HugeWidth", 18, 100000, false},
    {"ZeroHeight", 22, 0, false},
    {"PixelsCut", 100, 0, true},
    {"HeaderCut", 30, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Files, BadBmp32, ::testing::ValuesIn(BadBmpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
