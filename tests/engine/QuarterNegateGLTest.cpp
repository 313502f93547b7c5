// Quarter mode remapping and colour negation, texel for texel on the headless context.
#include "EngineTestUtil.h"

#include "engine/ArtworkInfo.h"

namespace quillora {
namespace {

using enum TGLTextureFormat;
using enum TQuarter;

// Quarter mode on an 8 x 8 map whose texels are all different. Row 0 is the bottom of the paper,
// so the top quarters are rows 4 to 7.
constexpr int N = 8;
glm::vec4 Distinct(int x, int y) { return {float(x), float(y), float(x + N * y), 1.0f}; }

bool IsRight(TQuarter q) { return q == qtTopRight || q == qtBottomRight; }
bool IsTop(TQuarter q) { return q == qtTopRight || q == qtTopLeft; }
TQuarter QuarterOf(int x, int y)
{
    if (y >= N / 2) return x >= N / 2 ? qtTopRight : qtTopLeft;
    return x >= N / 2 ? qtBottomRight : qtBottomLeft;
}
// Position of a quarter counter-clockwise from the top right.
int Turns(TQuarter q)
{
    switch (q) {
    case qtTopRight: return 0;
    case qtTopLeft: return 1;
    case qtBottomLeft: return 2;
    default: return 3;
    }
}
// Texel p turned a quarter clockwise about the map's centre.
glm::ivec2 Clockwise(glm::ivec2 p) { return {p.y, N - 1 - p.x}; }

// Which texel of the painted quarter a target texel shows: the flips mirror across the centre
// lines; the rotations turn the painted quarter about the centre into place; rotate-and-flip
// first flips the painted quarter about its own centre line (left to right for the top-right and
// bottom-left quarters, top to bottom for the other two), in the quarters it is turned into.
glm::ivec2 ExpectedSource(TQuarter painted, TQuarterMode mode, int x, int y)
{
    const TQuarter q = QuarterOf(x, y);
    if (mode == TQuarterMode::qmFlips)
        return {IsRight(q) == IsRight(painted) ? x : N - 1 - x, IsTop(q) == IsTop(painted) ? y : N - 1 - y};
    glm::ivec2 p{x, y};
    const int turns = (Turns(q) - Turns(painted) + 4) % 4;
    for (int i = 0; i < turns; ++i) p = Clockwise(p);
    if (mode == TQuarterMode::qmRotate90Flips && turns % 2 == 1) {
        const int h = N / 2;
        if (painted == qtTopRight || painted == qtBottomLeft)
            p.x = p.x < h ? h - 1 - p.x : N + h - 1 - p.x;
        else
            p.y = p.y < h ? h - 1 - p.y : N + h - 1 - p.y;
    }
    return p;
}

struct TQuarterCase {
    const char* Name;
    TQuarter Painted;
    TQuarterMode Mode;
};
std::ostream& operator<<(std::ostream& os, const TQuarterCase& c) { return os << c.Name; }

class QuarterRemap : public test::TTextureOpSuiteWithParam<TQuarterCase> {};

TEST_P(QuarterRemap, EveryQuarterShowsThePaintedOneInPlace)
{
    const TQuarterCase& c = GetParam();
    TQuarterModeMan man;
    man.SetQuarterMode(c.Mode);
    TQuarterParam param;
    man.GetParam(c.Painted, param);

    TGLTexture src(N, N, tfRGBAFloat32), dst(N, N, tfRGBAFloat32);
    test::FillExact(src, Distinct);
    Op->RemapToQuarter(dst, src, param);
    // In place (the quarter input is the target itself) gives the same result.
    TGLTexture inPlace(N, N, tfRGBAFloat16);
    test::FillExact(inPlace, Distinct);
    Op->RemapToQuarter(inPlace, inPlace, param);

    auto got = test::ReadFloats(dst), gotInPlace = test::ReadFloats(inPlace);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const glm::ivec2 s = ExpectedSource(c.Painted, c.Mode, x, y);
            ASSERT_EQ(QuarterOf(s.x, s.y), c.Painted) << "the expectation leaves the painted quarter";
            ASSERT_EQ(test::TexelAt(got, N, x, y), Distinct(s.x, s.y)) << "texel " << x << "," << y;
            ASSERT_EQ(test::TexelAt(gotInPlace, N, x, y), Distinct(s.x, s.y)) << "in place, texel " << x << "," << y;
        }
}

constexpr TQuarterCase QuarterCases[] = {
    {"FlipsTopRight", qtTopRight, TQuarterMode::qmFlips},
    {"FlipsBottomRight", qtBottomRight, TQuarterMode::qmFlips},
    {"FlipsTopLeft", qtTopLeft, TQuarterMode::qmFlips},
    {"FlipsBottomLeft", qtBottomLeft, TQuarterMode::qmFlips},
    {"Rotate90TopRight", qtTopRight, TQuarterMode::qmRotate90},
    {"Rotate90BottomRight", qtBottomRight, TQuarterMode::qmRotate90},
    {"Rotate90TopLeft", qtTopLeft, TQuarterMode::qmRotate90},
    {"Rotate90BottomLeft", qtBottomLeft, TQuarterMode::qmRotate90},
    {"Rotate90FlipTopRight", qtTopRight, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipBottomRight", qtBottomRight, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipTopLeft", qtTopLeft, TQuarterMode::qmRotate90Flips},
    {"Rotate90FlipBottomLeft", qtBottomLeft, TQuarterMode::qmRotate90Flips},
};
INSTANTIATE_TEST_SUITE_P(Modes, QuarterRemap, ::testing::ValuesIn(QuarterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Before the brush has chosen a quarter the record names none: the map is kept, not collapsed
// onto one texel.
TEST_F(QuarterRemap, NoQuarterChosenKeepsTheMap)
{
    TQuarterModeMan man;
    const TQuarterParam none = man.GetParam();  // qtUndefined in qmFlips: zero vectors
    TGLTexture src(N, N, tfRGBA), dst(N, N, tfRGBA), inPlace(N, N, tfRGBA);
    test::FillExact(src, test::Pattern);
    test::FillExact(inPlace, test::Pattern);
    test::FillExact(dst, [](int, int) { return glm::vec4(0.0f); });
    Op->RemapToQuarter(dst, src, none);
    Op->RemapToQuarter(inPlace, inPlace, none);
    EXPECT_EQ(test::ReadRaw(dst), test::ReadRaw(src));
    EXPECT_EQ(test::ReadRaw(inPlace), test::ReadRaw(src));
}

} // namespace
} // namespace quillora
