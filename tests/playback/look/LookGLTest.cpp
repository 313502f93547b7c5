// The look of ink and watercolour, measured on pictures the headless renderer writes of the look
// gallery's scenes, played on the factory paper and left to dry: ink dries near-black and even,
// diluted ink an even grey, no dots of another tone inside paint, anti-aliased edges, washes keep
// their colour inside with a moderately darker rim, a held drop dries dark with a fringe, wet ink
// feathers into the paper (less when drier), clear water blooms in a damp wash, blank paper stays
// quiet, one wet pass dries to the colour chosen, and a yellow band over a dried blue one glazes
// to green. QUILLORA_TEST_PICTURES=<folder> keeps the pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "LookPicture.h"
#include "gl/GLTestContext.h"
#include "params/PaperMaterial.h"
#include "params/SettingsModel.h"

namespace quillora::test {
namespace {

// The measured figures, printed for the record of what the pictures look like.
void Figure(const std::string& what, double value) { std::printf("    look: %s = %.3f\n", what.c_str(), value); }

class LookGL : public TGLSuite {
protected:
    // Each scene is played once for the whole suite; the pictures are plain memory.
    static const TLookPicture& Scene(const std::string& name)
    {
        static std::map<std::string, TLookPicture> played;
        auto it = played.find(name);
        if (it != played.end()) return it->second;
        for (const look::TScene& s : look::Scenes())
            if (name == s.Name) return played.emplace(name, PlayLookScene(s)).first->second;
        throw std::invalid_argument("no scene " + name);
    }
    // One wet pass of a chosen colour, played once for the whole suite.
    static const TLookPicture& Pass(const look::TChosenColour& c)
    {
        static std::map<std::string, TLookPicture> played;
        auto it = played.find(c.Name);
        if (it != played.end()) return it->second;
        return played.emplace(c.Name, PlayLookRecording(std::string("pass-") + c.Name, look::ColourPassText(c))).first->second;
    }
    // The scene's mark: the largest patch darker than the paper by more than 0.1.
    static TMask Paint(const TLookPicture& p) { return Mark(DarkerThan(p.L, p.Paper, 0.1f)); }
    // The body of the mark: its part on the brush's footprint, without the fringe the fibres
    // wicked beyond it.
    static TMask Body(const TLookPicture& p) { return Mark(Minus(DarkerThan(p.L, p.Paper, 0.1f), Minus(Paint(p), p.Footprint))); }
};

// Ink lines: full strength dries to a deep even near-black, diluted to an even mid grey; inside
// the line (three pixels in from the edge of its body) no pixel stands apart from its neighbours.
struct TLineCase {
    const char* Scene;
    double MinMedian, MaxMedian;
};
std::ostream& operator<<(std::ostream& os, const TLineCase& c) { return os << c.Scene; }

class LookLineGL : public LookGL, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(LookLineGL, DriesToAnEvenToneWithoutDots)
{
    const TLineCase& c = GetParam();
    const TLookPicture& p = Scene(c.Scene);
    const TMask inside = Erode(Body(p), 3);
    const std::vector<float> l = Values(p.L, inside);
    ASSERT_GT(l.size(), 400u) << "the line left too little paint to measure";
    const double median = Median(l), cv = StdDev(l) / Mean(l), speckle = SpeckleShare(p.L, inside, 0.25f);
    Figure(std::string(c.Scene) + " median luminance", median);
    Figure(std::string(c.Scene) + " luminance CV", cv);
    Figure(std::string(c.Scene) + " speckle share", speckle);
    EXPECT_GE(median, c.MinMedian);
    EXPECT_LE(median, c.MaxMedian);
    EXPECT_LE(cv, 0.2) << "uneven tone (median " << median << ")";
    EXPECT_LT(speckle, 0.005);
}

const TLineCase LineCases[] = {
    {"ink", 0.0, 0.2},
    {"diluted", 0.35, 0.8},
};
INSTANTIATE_TEST_SUITE_P(Lines, LookLineGL, ::testing::ValuesIn(LineCases),
                         [](const ::testing::TestParamInfo<TLineCase>& i) { return std::string(i.param.Scene); });

// One wet pass at full wetness dries to the colour the painter chose: the body of the band
// (three pixels in from its edge) within CIE76 10 of the chosen colour, black near-black.
class LookColourPassGL : public LookGL, public ::testing::WithParamInterface<look::TChosenColour> {};

TEST_P(LookColourPassGL, OneWetPassDriesToTheChosenColour)
{
    const look::TChosenColour& c = GetParam();
    const TLookPicture& p = Pass(c);
    const TMask inside = Erode(Body(p), 3);
    ASSERT_GT(Count(inside), 1000.0) << "the pass left too little paint to measure";
    const TLab chosen = SRGBToLab(c.RGB[0] / 255.0, c.RGB[1] / 255.0, c.RGB[2] / 255.0), dried = MedianLab(p, inside);
    const double median = Median(Values(p.L, inside));
    Figure(std::string(c.Name) + " pass: colour difference from the chosen", DeltaE(dried, chosen));
    Figure(std::string(c.Name) + " pass: median luminance", median);
    if (c.RGB[0] + c.RGB[1] + c.RGB[2] == 0) {
        // Full-strength ink: near-black, and even inside (no relief of paper lines in the black).
        const std::vector<float> l = Values(p.L, inside);
        Figure("black pass: luminance CV", StdDev(l) / Mean(l));
        EXPECT_LE(median, 0.2) << "black ink is not near-black";
        EXPECT_LE(StdDev(l) / Mean(l), 0.2) << "uneven black";
    } else
        EXPECT_LE(DeltaE(dried, chosen), 10.0) << "dried to L* " << dried.L << ", chosen " << chosen.L;
}

INSTANTIATE_TEST_SUITE_P(Colours, LookColourPassGL, ::testing::ValuesIn(look::ChosenColours),
                         [](const ::testing::TestParamInfo<look::TChosenColour>& i) { return std::string(i.param.Name); });

// A flat wash laid in one wet pass dries with a visibly darker rim: the water evaporating at its
// edge draws the water inside outwards, and the pigment it carries settles in a band along the
// edge as the edge dries last. Measured past the hairs (on the body of the band): the darkness of
// the band three to eight pixels in from its edge over that of its inside, which keeps its colour.
TEST_F(LookGL, FlatWashDriesWithADarkerRimBand)
{
    const TLookPicture& p = Pass(look::ChosenColours[2]);
    const TMask body = Body(p), inside = Erode(body, 8), band = Minus(Erode(body, 2), inside);
    ASSERT_GT(Count(inside), 1000.0) << "the pass left too little paint to measure";
    std::vector<float> bandDark = Values(p.L, band), insideDark = Values(p.L, inside);
    for (float& v : bandDark) v = p.Paper - v;
    for (float& v : insideDark) v = p.Paper - v;
    const double ratio = Mean(bandDark) / Median(insideDark);
    Figure("flat wash rim band (3-8 px in) / inside darkness", ratio);
    EXPECT_GE(ratio, 1.2) << "band darkness " << Mean(bandDark) << ", inside " << Median(insideDark);
    EXPECT_LE(ratio, 3.0);
}

// A yellow band across a dried blue one glazes: where they cross the blue's light and the
// yellow's absorb together, so the crossing is green, darker than the yellow alone and far less
// blue than the blue alone (not lighter than either, as a mix would be).
TEST_F(LookGL, YellowOverDriedBlueGlazesToGreen)
{
    const TLookPicture& p = Scene("glaze");
    // The yellow band's column and the blue band's row: where each colour is found most.
    auto yellow = [&](int x, int y) { return p.R.At(x, y) > 0.6f && p.B.At(x, y) < 0.5f; };
    auto blue = [&](int x, int y) { return p.B.At(x, y) > p.R.At(x, y) + 0.2f; };
    int column = 0, row = 0, most = 0;
    for (int x = 0; x < p.L.W; ++x) {
        int n = 0;
        for (int y = 0; y < p.L.H; ++y) n += yellow(x, y) ? 1 : 0;
        if (n > most) most = n, column = x;
    }
    most = 0;
    for (int y = 0; y < p.L.H; ++y) {
        int n = 0;
        for (int x = 0; x < p.L.W; ++x) n += blue(x, y) ? 1 : 0;
        if (n > most) most = n, row = y;
    }
    ASSERT_GT(most, 50) << "no blue band";
    auto around = [&](const TImageF& f, int x0, int y0) {
        std::vector<float> v;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) v.push_back(f.At(std::clamp(x0 + dx, 0, f.W - 1), std::clamp(y0 + dy, 0, f.H - 1)));
        return Median(v);
    };
    const int yellowOnly = row > p.L.H / 2 ? row - 40 : row + 40, blueOnly = column > p.L.W / 2 ? column - 60 : column + 60;
    const double crossL = around(p.L, column, row), yellowL = around(p.L, column, yellowOnly);
    const double crossB = around(p.B, column, row), blueB = around(p.B, blueOnly, row);
    Figure("glaze crossing luminance", crossL);
    Figure("glaze yellow luminance", yellowL);
    Figure("glaze crossing blue / blue band's blue", crossB / blueB);
    EXPECT_LT(crossL, yellowL - 0.05) << "the crossing is not darker than the yellow";
    EXPECT_LT(crossB, 0.6 * blueB) << "the yellow did not take the blue's blue light away";
    EXPECT_GT(around(p.G, column, row), around(p.B, column, row) + 0.15) << "the crossing is not green";
}

// A second pass of the same colour over its own dry first pass glazes it: where the two bands
// cross the blue is darker than either band alone, and keeps its hue (a glaze, not a grey).
TEST_F(LookGL, SecondPassOfTheSameColourDarkensItsDryFirstPass)
{
    const TLookPicture& p = Scene("glaze-same");
    // The second band's column and the first band's row: where paint is found most.
    const TMask paint = DarkerThan(p.L, p.Paper, 0.1f);
    int column = 0, row = 0;
    double most = 0;
    for (int x = 0; x < p.L.W; ++x) {
        double n = 0;
        for (int y = 0; y < p.L.H; ++y) n += paint.At(x, y);
        if (n > most) most = n, column = x;
    }
    most = 0;
    for (int y = 0; y < p.L.H; ++y) {
        double n = 0;
        for (int x = 0; x < p.L.W; ++x) n += paint.At(x, y);
        if (n > most) most = n, row = y;
    }
    // Squares of 5 x 5 pixels: the crossing, the first band alone, the second band alone.
    auto square = [&](int x0, int y0) {
        TMask m{p.L.W, p.L.H, std::vector<float>(p.L.V.size(), 0.0f)};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) m.At(std::clamp(x0 + dx, 0, m.W - 1), std::clamp(y0 + dy, 0, m.H - 1)) = 1.0f;
        return m;
    };
    const TLab cross = MedianLab(p, square(column, row)), first = MedianLab(p, square(column > p.L.W / 2 ? column - 60 : column + 60, row)),
               second = MedianLab(p, square(column, row > p.L.H / 2 ? row - 40 : row + 40));
    const TLab chosen = SRGBToLab(look::WashRGB[0] / 255.0, look::WashRGB[1] / 255.0, look::WashRGB[2] / 255.0);
    Figure("same-colour glaze: first pass L* - chosen L*", first.L - chosen.L);
    Figure("same-colour glaze: second pass L* - chosen L*", second.L - chosen.L);
    Figure("same-colour glaze: crossing L* - first pass L*", cross.L - first.L);
    EXPECT_LE(std::abs(first.L - chosen.L), 10.0) << "one pass strays from the chosen colour";
    EXPECT_LE(std::abs(second.L - chosen.L), 10.0) << "one pass strays from the chosen colour";
    EXPECT_LT(cross.L, std::min(first.L, second.L) - 5.0) << "the second pass did not darken the first";
    // Two layers' worth, not more: the brush does not keep pumping pigment in where it glazes.
    EXPECT_GT(cross.L, chosen.L - 30.0) << "the crossing is darker than two passes";
    // Still the same blue: its hue angle within 15 degrees of the single pass's.
    const double hueCross = std::atan2(cross.B, cross.A), hueFirst = std::atan2(first.B, first.A);
    EXPECT_LT(std::abs(hueCross - hueFirst) * 180.0 / std::numbers::pi, 15.0);
}

// A diagonal line's edge at 1:1: an anti-aliased edge passes through intermediate tones where it
// crosses a pixel; a staircase jumps from paper to paint. Along each row the line crosses, the
// edge pixels (between paper and paint tone) are counted.
TEST_F(LookGL, DiagonalEdgesAreAntiAliased)
{
    const TLookPicture& p = Scene("diagonal");
    const TMask paint = Paint(p);
    const std::vector<float> body = Values(p.L, Erode(paint, 2));
    ASSERT_GT(body.size(), 200u);
    const float dark = float(Median(body)), contrast = p.Paper - dark;
    ASSERT_GT(contrast, 0.3f);
    int rows = 0, smooth = 0;
    for (int y = 0; y < p.L.H; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < p.L.W; ++x)
            if (p.L.At(x, y) < p.Paper - 0.5f * contrast) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 2 || last > p.L.W - 3 || last - first < 4) continue;
        // Both edges of the row: the pixels just outside and inside the half-tone crossing.
        for (int x : {first - 1, first, last, last + 1}) {
            const float t = (p.Paper - p.L.At(x, y)) / contrast;
            rows += 1;
            smooth += t > 0.15f && t < 0.85f ? 1 : 0;
        }
    }
    ASSERT_GT(rows, 100);
    Figure("diagonal edge pixels in between", double(smooth) / rows);
    EXPECT_GT(double(smooth) / rows, 0.4) << smooth << " of " << rows << " edge pixels in between";
}

// A single wet wash keeps its colour inside after drying, with a rim darker than its inside by a
// moderate ratio (the rim of its body; the feathered fringe beyond is lighter).
TEST_F(LookGL, WashKeepsItsColourInsideAndDriesWithAModerateRim)
{
    const TLookPicture& p = Scene("wash");
    const TMask outline = Body(p);
    const TMask inside = Erode(outline, 8);
    // The rim: a band one to four pixels in from the outline (the outermost pixel is the
    // anti-aliased edge, part paper).
    const TMask rim = Minus(Erode(outline, 1), Erode(outline, 4));
    ASSERT_GT(Count(inside), 2000.0);
    const TMask coloured = DarkerThan(p.L, p.Paper, 0.05f);
    double n = 0, kept = 0;
    for (std::size_t i = 0; i < inside.V.size(); ++i)
        if (inside.V[i] > 0.5f) n += 1, kept += coloured.V[i] > 0.5f ? 1 : 0;
    Figure("wash inside coloured", kept / n);
    EXPECT_GE(kept / n, 0.95) << "the inside lost its colour";
    // Its rows overlap while wet, which may darken it a little, not far beyond the chosen colour.
    const TLab chosen = SRGBToLab(look::WashRGB[0] / 255.0, look::WashRGB[1] / 255.0, look::WashRGB[2] / 255.0);
    const double lightness = MedianLab(p, inside).L;
    Figure("wash inside L* - chosen L*", lightness - chosen.L);
    EXPECT_LE(std::abs(lightness - chosen.L), 15.0);
    std::vector<float> rimDark = Values(p.L, rim), insideDark = Values(p.L, inside);
    for (float& v : rimDark) v = p.Paper - v;
    for (float& v : insideDark) v = p.Paper - v;
    const double ratio = Mean(rimDark) / Median(insideDark);
    Figure("wash rim/inside darkness", ratio);
    EXPECT_GE(ratio, 1.1) << "rim darkness " << Mean(rimDark) << ", inside " << Median(insideDark);
    EXPECT_LE(ratio, 3.0);
    EXPECT_LT(SpeckleShare(p.L, inside, 0.25f), 0.005);
}

// The dried mark of a held drop: its middle (a few pixels around its centroid) and the part of it
// beyond the brush's footprint.
struct TDropMark {
    TMask Mark, Fringe;
    double Centre = 0;
};
TDropMark DropMark(const TLookPicture& p, const TMask& mark)
{
    TDropMark d{mark, Minus(mark, Dilate(p.Footprint, 1))};
    double area = 0, cx = 0, cy = 0;
    for (int y = 0; y < mark.H; ++y)
        for (int x = 0; x < mark.W; ++x)
            if (mark.At(x, y) > 0.5f) area += 1, cx += x, cy += y;
    if (area == 0) return d;
    cx /= area, cy /= area;
    std::vector<float> centre;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) centre.push_back(p.L.At(int(cx) + dx, int(cy) + dy));
    d.Centre = Median(centre);
    return d;
}

// A drop of ink held on one spot dries dark at its centre (at least as dark as the diluted line;
// it used to dry white there) and reaches beyond the brush's footprint.
TEST_F(LookGL, HeldDropDriesDarkAndReachesBeyondTheFootprint)
{
    const TLookPicture& p = Scene("drop");
    const TDropMark d = DropMark(p, Paint(p));
    ASSERT_GT(Count(d.Mark), 50.0);
    const TLookPicture& diluted = Scene("diluted");
    const double dilutedGrey = Median(Values(diluted.L, Erode(Paint(diluted), 3)));
    Figure("drop centre luminance", d.Centre);
    Figure("drop mark beyond the footprint / footprint area", Count(d.Fringe) / std::max(1.0, Count(p.Footprint)));
    EXPECT_LE(d.Centre, dilutedGrey) << "the drop's centre is paler than the diluted ink";
    EXPECT_GT(Count(d.Fringe), 0.1 * Count(p.Footprint)) << "the mark stays within the footprint";
}

// Beyond the footprint the held drop's mark is a fringe lighter than its body: the fresh fibres
// the water runs into hold back much of the pigment.
TEST_F(LookGL, HeldDropHasALighterFringe)
{
    const TLookPicture& p = Scene("drop");
    const TDropMark d = DropMark(p, Paint(p));
    ASSERT_GT(Count(d.Fringe), 0.0);
    const double fringe = Median(Values(p.L, d.Fringe)), body = Median(Values(p.L, Erode(d.Mark, 2)));
    Figure("drop fringe luminance", fringe);
    Figure("drop body luminance", body);
    EXPECT_GT(fringe, body) << "the fringe is not lighter than the body";
}

// The fringe a stroke leaves beyond its footprint follows the water: a line at wetness 0.2 (a
// dry brush) has less than half the fringe of a wet one.
TEST_F(LookGL, DrierInkFeathersLess)
{
    auto fringeWidth = [](const TLookPicture& p) {
        return Count(Minus(Paint(p), p.Footprint)) / std::max(1.0, 0.5 * Perimeter(p.Footprint));
    };
    const double wetFringe = fringeWidth(Scene("ink")), dryFringe = fringeWidth(Scene("half-dry"));
    Figure("fringe width, wet line (px)", wetFringe);
    Figure("fringe width, wetness 0.2 (px)", dryFringe);
    EXPECT_GT(wetFringe, 1.0) << "the wet line does not reach beyond its footprint";
    EXPECT_LT(dryFringe, 0.5 * wetFringe);
}

// Wet ink on the absorbent factory paper feathers along the fibres: its dried outline is ragged,
// at least 1.3 x a smoothed outline of the same area.
TEST_F(LookGL, WetInkOutlineFeathersAlongTheFibres)
{
    const TMask mark = Paint(Scene("ink"));
    const double ragged = Perimeter(mark) / Perimeter(Smoothed(mark, 3.0f));
    Figure("ink outline/smoothed outline", ragged);
    EXPECT_GE(ragged, 1.3);
}

// The paper's absorbency decides how far wet ink feathers: sized paper (absorbency 0) holds its
// fibres' wicking back, so the line keeps a nearly clean edge, and the more absorbent the paper,
// the wider the feathered rim its fibres draw out of the wet line. The rim is the ink's pigment
// (the mark at a faint darkness) beyond the line's body (the mark's opening: eroded and grown
// back by two pixels, so the hairs are not body), per pixel of the footprint's length. The
// absorbency is set as the paper panel's slider sets it, through the paper's material rules;
// the factory paper as it starts (the slider untouched) lies between 0.8 and 1.
TEST_F(LookGL, AbsorbentPaperFeathersMoreThanSizedPaper)
{
    struct TCase {
        const char* Name;
        std::optional<double> Absorbency;  // none: the slider untouched
    };
    const TCase cases[] = {{"sized", 0.0}, {"absorbency-0.6", 0.6}, {"factory", std::nullopt}, {"absorbent", 1.0}};
    const auto ink = std::find_if(look::Scenes().begin(), look::Scenes().end(), [](const look::TScene& s) { return std::string(s.Name) == "ink"; });
    ASSERT_NE(ink, look::Scenes().end());
    std::vector<double> rims;
    for (const TCase& c : cases) {
        TSettingsModel settings;
        const TPaperMaterialRules rules(settings);
        if (c.Absorbency) settings.SetValue(TSettingId::sFrameImageSlider_Absorbance, *c.Absorbency);
        THeadlessPlayerOptions options;
        options.Settings = &settings;
        const std::string name = std::string("ink-") + c.Name;
        const TLookPicture p = PlayLookRecording(name, look::SceneText(*ink), options);
        const TMask mark = Paint(p), body = Dilate(Erode(mark, 2), 2), pigment = Mark(DarkerThan(p.L, p.Paper, 0.03f));
        const double length = std::max(1.0, 0.5 * Perimeter(p.Footprint));
        rims.push_back(Count(Minus(pigment, body)) / length);
        Figure("feathered rim beyond the body (px per px of line), " + name, rims.back());
        Figure("mark beyond the footprint (px per px of line), " + name, Count(Minus(mark, p.Footprint)) / length);
    }
    for (std::size_t i = 1; i < rims.size(); ++i)
        EXPECT_GT(rims[i], rims[i - 1]) << cases[i].Name << " paper feathers no more than " << cases[i - 1].Name;
    EXPECT_GE(rims.back(), 2.5 * rims.front()) << "absorbent paper hardly feathers more than sized paper";
}

// Clear water dropped into a damp wash leaves a paler centre ringed by a boundary darker than the
// wash, branched rather than round.
TEST_F(LookGL, ClearWaterInADampWashBloomsWithABranchedDarkBoundary)
{
    const TLookPicture& p = Scene("bloom");
    const TMask wash = Paint(p);
    const double washTone = Median(Values(p.L, Erode(wash, 6)));
    // Where the water went in: the middle of the dab, in picture pixels.
    const int x0 = int(std::lround((0.0 / 10.0 + 0.5) * LookWidth)), y0 = int(std::lround(0.2 / 10.0 * LookWidth + 0.5 * LookHeight));
    TMask pale{p.L.W, p.L.H, std::vector<float>(p.L.V.size())};
    for (std::size_t i = 0; i < pale.V.size(); ++i) pale.V[i] = p.L.V[i] > washTone + 0.03 ? 1.0f : 0.0f;
    int bx = x0, by = y0;
    for (int r = 0; r < 12 && !(pale.At(bx, by) > 0.5f); ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (pale.Inside(x0 + dx, y0 + dy) && pale.At(x0 + dx, y0 + dy) > 0.5f && !(pale.At(bx, by) > 0.5f)) bx = x0 + dx, by = y0 + dy;
    ASSERT_GT(pale.At(bx, by), 0.5f) << "no paler centre where the water went in";
    const TMask centre = FillHoles(Component(pale, bx, by));
    const double area = Count(centre);
    ASSERT_GT(area, 30.0);
    EXPECT_LT(area, 0.6 * Count(wash)) << "the pale centre ran into the paper";
    const double boundaryTone = Mean(Values(p.L, Minus(Dilate(centre, 3), centre)));
    EXPECT_LT(boundaryTone, washTone) << "the boundary is not darker than the wash";
    const double perimeter = Perimeter(centre);
    Figure("bloom boundary - wash luminance", boundaryTone - washTone);
    Figure("bloom pale centre - wash luminance", Median(Values(p.L, centre)) - washTone);
    Figure("bloom outline roughness (perimeter^2 / 4 pi area)", perimeter * perimeter / (4 * std::numbers::pi * area));
    EXPECT_GT(perimeter * perimeter / (4 * std::numbers::pi * area), 2.0) << "the boundary is round, not branched";
}

// A dry brush runs out of paint bristle by bristle: its streaks start, stop, merge and thin along
// the stroke instead of running as straight parallel lines from start to end. Rows follow the
// brush's track (a fixed offset from the middle of its footprint, column by column, from a tenth
// to four fifths of the stroke, past its landing and lifting); each row is read as ink or paper
// over a few pixels at a time (so the paper's grain within a streak does not break it), and a row
// that stays one or the other over nine tenths of its length is unbroken.
class LookDryBrushGL : public LookGL, public ::testing::WithParamInterface<const char*> {};

TEST_P(LookDryBrushGL, StreaksBreakAlongThePath)
{
    const TLookPicture& p = Scene(GetParam());
    auto px = [](float x) { return int(std::lround((x / 10.0f + 0.5f) * float(LookWidth))); };
    const int x0 = px(-3.0f + 6.0f * 0.1f), x1 = px(-3.0f + 6.0f * 0.8f);
    std::vector<double> middle;
    for (int x = x0; x <= x1; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < p.L.H; ++y)
            if (p.Footprint.At(x, y) > 0.5f) last = y, first = first < 0 ? y : first;
        ASSERT_GE(first, 0) << "the dry brush missed column " << x;
        middle.push_back(0.5 * (first + last));
    }
    constexpr int Window = 9;  // pixels read together along a row
    int rows = 0, unbroken = 0;
    double inkShare = 0;
    for (int offset = -16; offset <= 16; ++offset) {
        std::vector<float> ink;
        int onTrack = 0;
        for (int x = x0; x <= x1; ++x) {
            const int y = int(std::lround(middle[std::size_t(x - x0)])) + offset;
            const bool inside = p.L.Inside(x, y);
            onTrack += inside && p.Footprint.At(x, y) > 0.5f ? 1 : 0;
            ink.push_back(inside && p.L.At(x, y) < p.Paper - 0.15f ? 1.0f : 0.0f);
        }
        if (onTrack < 0.8 * double(ink.size())) continue;  // beside the brush's track
        int inked = 0;
        for (std::size_t i = 0; i < ink.size(); ++i) {
            const std::size_t a = i >= Window / 2 ? i - Window / 2 : 0, b = std::min(ink.size(), i + Window / 2 + 1);
            float sum = 0;
            for (std::size_t k = a; k < b; ++k) sum += ink[k];
            inked += sum >= 0.5f * float(b - a) ? 1 : 0;
        }
        const double share = double(inked) / double(ink.size());
        rows += 1;
        inkShare += share;
        unbroken += share >= 0.9 || share <= 0.1 ? 1 : 0;
    }
    ASSERT_GE(rows, 8) << "the dry brush's track is too narrow to measure";
    Figure(std::string(GetParam()) + ": rows along the track all ink or all paper", double(unbroken) / rows);
    Figure(std::string(GetParam()) + ": ink share of the track", inkShare / rows);
    EXPECT_LE(double(unbroken) / rows, 0.3) << unbroken << " of " << rows << " rows unbroken";
    // Still a dry-brush mark: neither nearly blank nor nearly solid.
    EXPECT_GT(inkShare / rows, 0.2);
    EXPECT_LT(inkShare / rows, 0.9);
}

// A straight sweep and the gallery's curved one.
INSTANTIATE_TEST_SUITE_P(DryBrush, LookDryBrushGL, ::testing::Values("dry-straight", "dry-brush"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string name = i.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Blank paper: its relief is a quiet texture, not a pattern of strong light and dark.
TEST_F(LookGL, BlankPaperStaysQuiet)
{
    const TLookPicture& p = Scene("ink");
    std::vector<float> paper;
    for (int y = 0; y < p.L.H; ++y)
        for (int x = 0; x < p.L.W; ++x)
            if (y < p.L.H / 4 || y >= 3 * p.L.H / 4) paper.push_back(p.L.At(x, y));
    Figure("blank paper luminance std", StdDev(paper));
    EXPECT_LE(StdDev(paper), 0.04);
}

} // namespace
} // namespace quillora::test
