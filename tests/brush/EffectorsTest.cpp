// Effector switching and the 2-D stamp's scale, cover size, rectangle and matrix.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/Effectors.h"

namespace quillora {
namespace {

TEST(EffectorManager, RepeatedTypeAfterInitSwitchesOnceButAlwaysBefore)
{
    TEffectorManager m;
    int stampChanges = 0;
    // The comparison adds 1 for the matching line and 0 for others, so lines about other effectors
    // do not disturb the count.
    m.OnDebugLine = [&](const std::string& line) { stampChanges += line == "etStamp2D ON"; };
    m.SetEffectorType(TEffectorType::etStamp2D);
    m.SetEffectorType(TEffectorType::etStamp2D);
    EXPECT_EQ(stampChanges, 2) << "before Init every call applies";
    m.Init();
    // Init leaves the deformable tuft selected. The next stamp call is therefore a real change and
    // only the one after it a repeat.
    EXPECT_EQ(m.EffectorType(), TEffectorType::etDeformableTuft);
    stampChanges = 0;
    m.SetEffectorType(TEffectorType::etStamp2D);
    m.SetEffectorType(TEffectorType::etStamp2D);
    EXPECT_EQ(stampChanges, 1);
    EXPECT_TRUE(m.Stamp2DEnabled());
    EXPECT_FALSE(m.Brush3DEnabled());
}

class EffectorMatrix : public ::testing::TestWithParam<TEffectorType> {};

TEST_P(EffectorMatrix, IdentityExceptForTheStamp)
{
    TEffectorManager m;
    m.Init();
    // Scale and position are set for each type, which shows that the other effectors ignore them.
    // For the stamp, the corner at 0.5 goes to 0.5 * 2 + 1 = 2 in x and 0.5 * 2 - 3 = -2 in z.
    m.Stamp2D.SetScale(2);
    m.Stamp2D.SetScenePos({1, -3});
    m.SetEffectorType(GetParam());
    const glm::mat4 mm = m.GetEffectorModelMatrix();
    if (GetParam() != TEffectorType::etStamp2D) {
        EXPECT_EQ(mm, glm::mat4(1.0f));
        return;
    }
    const glm::vec4 corner = mm * glm::vec4(0.5f, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(corner.x, 2);
    EXPECT_FLOAT_EQ(corner.z, -2);
}
INSTANTIATE_TEST_SUITE_P(Types, EffectorMatrix,
                         ::testing::Values(TEffectorType::etDeformableTuft, TEffectorType::etFixedTuft, TEffectorType::etFixedStick,
                                           TEffectorType::etStamp2D, TEffectorType::etSimpleBendTuft));

TEST(Stamp2D, ScaleCoverSizeAndRectangle)
{
    TStamp2D s;
    std::vector<std::string> lines;
    s.OnDebugLine = [&](const std::string& l) { lines.push_back(l); };
    s.Init();
    // Has to come before SetScale, which receives no paper size itself, yet the debug line reports
    // 100 x 100.
    s.GetCoverDim({100, 100});
    s.SetTargetMode(TStamp2DTargetMode::stBrush);
    s.SetScale(10);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Stamp2D.Scale = 10.0 (100 x 100)");
    EXPECT_FLOAT_EQ(s.PlaneScaling(), 1) << "brush mode: a tenth";
    s.SetTargetMode(TStamp2DTargetMode::stPaper);
    EXPECT_FLOAT_EQ(s.PlaneScaling(), 10);
    s.SetScale(2.5f);
    EXPECT_EQ(s.GetCoverDim({512, 512}), (TDim2D{128, 128}));   // 2.5 / 10 x 512
    // The second dimension sets the size of both sides: 2.5 / 10 x 10 = 2.5, which becomes 2.
    EXPECT_EQ(s.GetCoverDim({512, 10}), (TDim2D{2, 2}));        // 2.5 rounds to even
    // A paper plane without height gives an empty cover size instead of a division by zero.
    s.PaperPlaneHeight = 0;
    EXPECT_EQ(s.GetCoverDim({512, 512}), (TDim2D{0, 0}));
    s.SetScenePos({1, 1});
    const TSceneSpaceRect& r = s.GetFloatBoundingRect();
    // The stamp is centred on its position, so half of 2.5 goes to each side: 1 - 1.25 = -0.25 and
    // 1 + 1.25 = 2.25. Top is the larger value.
    EXPECT_FLOAT_EQ(r.Left, -0.25f);
    EXPECT_FLOAT_EQ(r.Top, 2.25f);
}

TEST(Stamp2D, GaussianPeaksAtTheCentreAndIsSymmetric)
{
    const std::vector<float> hf = TStamp2D::GaussianHeightField(9);
    ASSERT_EQ(hf.size(), 81u);
    EXPECT_FLOAT_EQ(hf[4 * 9 + 4], 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Compares each sample with its mirror image through the centre and, on the next line,
            // with its transposed one.
            EXPECT_FLOAT_EQ(hf[std::size_t(y * 9 + x)], hf[std::size_t((8 - y) * 9 + (8 - x))]);
            EXPECT_FLOAT_EQ(hf[std::size_t(y * 9 + x)], hf[std::size_t(x * 9 + y)]);
        }
    EXPECT_LT(hf[0], 0.01f);
}

} // namespace
} // namespace quillora
