// The shader catalogue as data, the embedded resources and the margin record: no GL needed.
#include "engine/gpu/ShaderCatalogue.h"
#include "engine/gpu/ShaderResources.h"
#include "engine/gpu/TextureOp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillora {
namespace {

// Checks the shader catalogue, the embedded resource texts and a few small value types as plain
// data, so it runs without a GL context. The catalogue tests walk the rows and compare them with
// the resource table and the pending list. The loader tests then put resource texts into a
// TGLSLShader and look at its stored sources, defines and enabled state without building it.
// Margin arithmetic and the downscale factor close the file.
TEST(ShaderCatalogueData, NamesAreUniqueAndFollowTheConvention)
{
    std::set<std::string_view> names;
    for (const auto& row : ShaderCatalogue) {
        // The second member of insert's result is false for a name already present, which is how
        // duplicates are found.
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        EXPECT_TRUE(row.Name.starts_with("Sh")) << row.Name;
    }
    // Ties the separate constant to the real number of rows; adding a component means changing
    // both.
    EXPECT_EQ(names.size(), ShaderComponentCount);
}

TEST(ShaderCatalogueData, ExtendedVariantsCarryTag1)
{
    std::set<std::string_view> tagged;
    for (const auto& row : ShaderCatalogue)
        if (row.Tag == 1) tagged.insert(row.Name);
    // Sets are compared, so row order does not matter, but a tag missing or one too many fails.
    EXPECT_EQ(tagged, (std::set<std::string_view>{"ShMaskEvolveEx", "ShLBMFlowEx", "ShFootprintEx", "ShDryMaskEx",
                                                  "ShFootprintExS"}));
}

TEST(ShaderCatalogueData, InertComponentsHaveNoProgramAndLoadedOnesHaveAFragment)
{
    int inert = 0;
    for (const auto& row : ShaderCatalogue) {
        if (row.Load == TShaderLoad::slNone) {
            ++inert;
            // Embedded components fall into neither branch, so their resource names are left
            // unchecked.
            EXPECT_TRUE(row.Vertex.empty() && row.Fragment.empty()) << row.Name;
        } else if (row.Load != TShaderLoad::slEmbedded) {
            EXPECT_FALSE(row.Fragment.empty()) << row.Name;
            EXPECT_FALSE(row.Vertex.empty()) << row.Name;
        }
    }
    EXPECT_EQ(inert, 11);
}

// The pending list is the one place that says which programs are still to be written: each
// resource a loadable component names must exist or be listed, and a listed one must not exist.
TEST(ShaderCatalogueData, PendingListMatchesTheEmbeddedResources)
{
    // Holds each resource name once, however many components share it. Empty names, as in inert
    // rows, are left out.
    std::set<std::string> named;
    for (const auto& row : ShaderCatalogue)
        for (std::string_view r : {row.Vertex, row.Fragment, row.AltFragment})
            if (!r.empty()) named.insert(std::string(r));
    for (const std::string& r : named)
        EXPECT_TRUE(ShaderResourceExists(r) || IsPendingShaderResource(r)) << r << " is neither embedded nor pending";
    // Now the other direction: an entry must be absent from the resources, wanted by some
    // component and listed once. Embedding a shader therefore means taking it off the list in the
    // same change.
    std::set<std::string_view> seen;
    for (std::string_view p : PendingShaderResources) {
        EXPECT_FALSE(ShaderResourceExists(p)) << p << " exists now: remove it from the pending list";
        EXPECT_TRUE(named.contains(std::string(p))) << p << " is named by no component";
        EXPECT_TRUE(seen.insert(p).second) << p << " listed twice";
    }
}

TEST(ShaderResources, LookupIgnoresCase)
{
    // Must stop the test on null, because the pointer is dereferenced below.
    ASSERT_NE(FindShaderResource("TexSimple.vp"), nullptr);
    // Pointers are compared, so both spellings must find the very same entry and not just equal
    // text.
    EXPECT_EQ(FindShaderResource("texsimple.VP"), FindShaderResource("TexSimple.vp"));
    EXPECT_TRUE(FindShaderResource("TexSimple.vp")->Text.starts_with("#version 330 core"));
    EXPECT_EQ(FindShaderResource("Nothing.fp"), nullptr);
}

TEST(ShaderResources, EveryEmbeddedProgramIsCore330)
{
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_FALSE(EmbeddedShaderResources().empty());
    for (const auto& r : EmbeddedShaderResources()) {
        EXPECT_TRUE(r.Text.starts_with("#version 330 core\n")) << r.Name;
        // The embedder resolved every shared piece: the GL compiler sees no include.
        EXPECT_EQ(r.Text.find("#include"), std::string_view::npos) << r.Name;
    }
}

// Shared code is taken once per program even when a piece of the library includes it again.
TEST(ShaderResources, SharedCodeIsIncludedOncePerProgram)
{
    for (std::string_view name : {"ColorFlow2.fp", "ColorFlow1Ex.fp", "LBMFlow.fp", "DryMask.fp"}) {
        const std::string_view text = ShaderResourceText(name);
        const std::size_t first = text.find("vec4 Finite(vec4 v)");
        // The second search starts at first + 1. For npos that would wrap round to 0, so a missing
        // function has to end the test here.
        ASSERT_NE(first, std::string_view::npos) << name;
        EXPECT_EQ(text.find("vec4 Finite(vec4 v)", first + 1), std::string_view::npos) << name;
    }
}

// A variant is its base program with one define after the #version line, or the base itself.
TEST(ShaderResources, VariantsAreTheirBaseWithADefine)
{
    struct TCase {
        std::string_view Variant, Base, Define;
    };
    for (const TCase& c : {TCase{"LBMFlowEx.fp", "LBMFlow.fp", "QUILLORA_LBM_EX"},
                           TCase{"MaskEvolveEx.fp", "MaskEvolve.fp", "QUILLORA_MASK_EX"},
                           TCase{"FootprintErase.fp", "FootprintEx.fp", "QUILLORA_QUICK_STROKE"}, TCase{"DryMask.vp", "Footprint.vp", ""}}) {
        const std::string base(ShaderResourceText(c.Base));
        std::string expected = base;
        // The define goes right behind the first line break: "#version 330 core" takes 17
        // characters, the break sits at 17 and the text is inserted at 18. GLSL wants #version
        // ahead of it. An empty define, as for DryMask.vp, means the two texts must be equal.
        if (!c.Define.empty())
            expected.insert(base.find('\n') + 1, "#define " + std::string(c.Define) + "\n");
        EXPECT_EQ(std::string(ShaderResourceText(c.Variant)), expected) << c.Variant;
    }
}

TEST(LoadGLSLShader, MissingResourceNamesComponentAndLeavesItAsItWas)
{
    TGLSLShader sh("ShTexClear");
    sh.SetSources("old vertex", "old fragment", "Old.vp", "Old.fp");
    sh.SetEnabled(false);
    try {
        // The vertex resource exists and only the fragment is missing, so a loader that stored the
        // first text before looking up the second would be caught by the checks below.
        LoadGLSLShader(sh, "TexSimple.vp", "Missing.fp");
        FAIL() << "loaded";
    } catch (const EShaderResourceMissing& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("ShTexClear"), std::string::npos) << msg;
        EXPECT_NE(msg.find("Missing.fp"), std::string::npos) << msg;
    }
    EXPECT_EQ(sh.VertexText(), "old vertex");
    // The shader was disabled beforehand; a failed load must not switch it on.
    EXPECT_FALSE(sh.Enabled());
}

struct TLoadCase { const char* Name; const char* Define; std::vector<std::string> Defines; };
std::ostream& operator<<(std::ostream& os, const TLoadCase& c) { return os << c.Name; }
class LoadGLSLShaderDefines : public ::testing::TestWithParam<TLoadCase> {};
TEST_P(LoadGLSLShaderDefines, SelectTheVariantAndEnable)
{
    TGLSLShader sh("ShTexClear");
    // Starts disabled so that the later check proves the load itself enabled it.
    sh.SetEnabled(false);
    LoadGLSLShader(sh, "TexSimple.vp", "OpClearTexture.fp", GetParam().Define);
    EXPECT_TRUE(sh.Enabled());
    // An empty define must give an empty list, not a list with one empty string.
    EXPECT_EQ(sh.Defines(), GetParam().Defines);
    EXPECT_EQ(sh.FragmentText(), ShaderResourceText("OpClearTexture.fp"));  // texts stay exactly as stored
}
const TLoadCase LoadCases[] = {{"NoDefine", "", {}}, {"GLSL120", "GLSL120", {"GLSL120"}}};
INSTANTIATE_TEST_SUITE_P(Defines, LoadGLSLShaderDefines, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TMarginCase { const char* Name; TMargin4i In; double H, V; TMargin4i Out; };
std::ostream& operator<<(std::ostream& os, const TMarginCase& c) { return os << c.Name; }
class MarginScaling : public ::testing::TestWithParam<TMarginCase> {};
TEST_P(MarginScaling, RoundsHalvesToEven) { EXPECT_EQ(GetParam().In.Scaled(GetParam().H, GetParam().V), GetParam().Out); }
// The first and third members scale by H, the second and fourth by V. In SeparateAxes, 3 * 1.5 =
// 4.5 goes to 4 and 3 * 0.5 = 1.5 goes to 2, while plain rounding up of halves would give 5 for
// the first. HalfScale shows the same on both sides of zero: 2.5 gives 2 and -1.5 gives -2.
const TMarginCase MarginCases[] = {
    {"HalfScale", {3, 5, -3, 1}, 0.5, 0.5, {2, 2, -2, 0}},
    {"SeparateAxes", {2, 2, 3, 3}, 1.5, 0.5, {3, 1, 4, 2}},
    {"Identity", {7, -7, 0, 1}, 1.0, 1.0, {7, -7, 0, 1}},
};
INSTANTIATE_TEST_SUITE_P(Margins, MarginScaling, ::testing::ValuesIn(MarginCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Margin4i, AddReverseAndZero)
{
    TMargin4i m{1, 2, 3, 4};
    m.Add({1, 1, -3, 0});
    EXPECT_EQ(m, (TMargin4i{2, 3, 0, 4}));
    // Reversed returns a negated copy and leaves m alone; Reverse below changes m itself, so
    // adding the old values back brings each member to zero.
    EXPECT_EQ(m.Reversed(), (TMargin4i{-2, -3, 0, -4}));
    m.Reverse();
    m.Add({2, 3, 0, 4});
    EXPECT_TRUE(m.IsAllZeros());
    TCropExpandOp op{true, {1, 0, 0, 0}};
    // Clear must reset both the flag and the margins, so both start out set.
    op.Clear();
    EXPECT_FALSE(op.ResizeFlag);
    EXPECT_TRUE(op.Delta.IsAllZeros());
}

TEST(TextureOpHelpers, DownscaleFactor)
{
    // Above 1 the factor is the reciprocal, so 2 gives 0.5. At 1 or below it stays 1, which means
    // a scale of 0.5 never turns into an enlargement by 2.
    EXPECT_FLOAT_EQ(DownscaleFactor(2.0f), 0.5f);
    EXPECT_FLOAT_EQ(DownscaleFactor(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(DownscaleFactor(1.0f), 1.0f);
}

} // namespace
} // namespace quillora
