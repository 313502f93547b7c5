// The paper sampler reads back what the map holds at a paper position.
#include "EngineTestUtil.h"

#include "engine/brushlink/PaperSampler.h"

namespace quillora {
namespace {

class PaperSampler : public test::TTextureOpSuite {};

struct TSampleCase {
    const char* Name;
    glm::vec2 ScenePos;
    glm::vec4 Expected;
    float Tolerance;  // the scene position of a texel centre is not exact in single precision
};
std::ostream& operator<<(std::ostream& os, const TSampleCase& c) { return os << c.Name; }

// A 64 x 32 map whose red grows by 1 per texel column and green by 1 per row: linear filtering
// of a linear gradient returns it exactly at any position, and texel centres need no filtering.
class PaperSampling : public test::TTextureOpSuiteWithParam<TSampleCase> {};

TEST_P(PaperSampling, ReadsTheMapAtThePaperPosition)
{
    const TSampleCase& c = GetParam();
    for (TGLTextureFormat f : {TGLTextureFormat::tfRGBAFloat16, TGLTextureFormat::tfRGBAFloat32}) {
        TGLTexture map(64, 32, f);
        test::FillExact(map, [](int x, int y) { return glm::vec4(float(x), float(y), 0.5f, 1.0f); });
        TPaperSampler sampler(*Op);
        glm::vec4 v = sampler.Sample(&map, c.ScenePos, {20.0f, 10.0f});  // paper of 20 x 10 scene units
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(v[ch], c.Expected[ch], c.Tolerance) << TextureFormatName(f) << " " << ch;
    }
}

const TSampleCase SampleCases[] = {
    // centre: texture coordinate (0.5, 0.5), between texels 31/32 and 15/16
    {"Centre", {0.0f, 0.0f}, {31.5f, 15.5f, 0.5f, 1.0f}, 0.0f},
    // scene x = -10 + 20 * (10.5 / 64) is the centre of column 10; scene y up is texel row down
    {"TexelCentre", {-10.0f + 20.0f * 10.5f / 64.0f, 5.0f - 10.0f * 3.5f / 32.0f}, {10.0f, 3.0f, 0.5f, 1.0f}, 1e-3f},
};
INSTANTIATE_TEST_SUITE_P(Positions, PaperSampling, ::testing::ValuesIn(SampleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PaperSampler, NoTextureGivesZeroWithoutGPUWork)
{
    TPaperSampler sampler(*Op);
    EXPECT_EQ(sampler.Sample(nullptr, {0, 0}, {1, 1}), glm::vec4(0.0f));
}

TEST_F(PaperSampler, KeepsTheOperatorsScissorBox)
{
    TGLTexture map(4, 4, TGLTextureFormat::tfRGBAFloat32);
    test::FillExact(map, [](int, int) { return glm::vec4(2.0f); });
    Op->SetScissorBox({3, 3, 1, 1});
    TPaperSampler sampler(*Op);
    EXPECT_EQ(sampler.Sample(&map, {0, 0}, {1, 1}), glm::vec4(2.0f));
    EXPECT_TRUE(Op->UseScissor());
    EXPECT_EQ(Op->ScissorBox(), (TScissorBox{3, 3, 1, 1}));
}

} // namespace
} // namespace quillora
