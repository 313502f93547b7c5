// Artwork information: the record's rules and its file, byte for byte against golden files.

#include "engine/artwork/Paper.h"
#include "FakeLayerContent.h"
#include "foundation/Console.h"
#include "foundation/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillora {
namespace {

// The source folder comes from the build as a macro, so the golden files are found whatever folder
// the test runs in. The name is relative to engine/data.
std::string DataPath(const std::string& name) { return std::string(QUILLORA_TEST_SOURCE_DIR) + "/engine/data/" + name; }

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps carriage returns as they stand, which the byte comparisons depend on. A
    // file that cannot be opened gives an empty string, so a missing golden file shows up as a
    // mismatch and not as an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The record ------------------------------------------------------------------------------

struct TDegreeCase {
    const char* Name;
    // Set goes into SetTextureDegree and Degree is what must come out. Nominal is the highlight
    // before scaling and Highlight the one derived from it.
    float Set, Degree, Nominal, Highlight;
};
std::ostream& operator<<(std::ostream& os, const TDegreeCase& c) { return os << c.Name; }

// Inputs above 1 are old levels, a quarter of a degree apart: 2 gives 0.55, 3 gives 0.8 and 4
// gives 1.05. Halves round to the even level, so 2.5 goes down to 2 and 3.5 up to 4. A level too
// big for an int must end at the top value, 1.05. Below a degree of 0.5 the highlight shrinks in
// proportion: 0.25 gives 0.8 * 0.25 / 0.5 = 0.4.
const TDegreeCase DegreeCases[] = {
    {"LegacyLevel2_5RoundsToTwo", 2.5f, 0.55f, 0.8f, 0.8f},
    {"LegacyLevel3_5RoundsToFour", 3.5f, 1.05f, 0.8f, 0.8f},
    {"LegacyLevel3", 3.0f, 0.8f, 0.8f, 0.8f},
    {"LevelBeyondTheIntRange", 3e9f, 1.05f, 0.8f, 0.8f},
    {"OneIsADegree", 1.0f, 1.0f, 0.8f, 0.8f},
    {"LowDegreeScalesHighlight", 0.25f, 0.25f, 0.8f, 0.4f},
    {"HalfKeepsNominal", 0.5f, 0.5f, 0.8f, 0.8f},
};

class ArtworkTextureDegree : public ::testing::TestWithParam<TDegreeCase> {};

TEST_P(ArtworkTextureDegree, MapsLegacyLevelsAndDerivesTheHighlight)
{
    const TDegreeCase& c = GetParam();
    TArtworkInfo a;
    a.SetNominalHighlightDegree(c.Nominal);
    int fired = 0;
    // Attached after the nominal highlight is set, so the count covers only the calls to
    // SetTextureDegree below.
    a.OnTextureDegreeChange = [&] { ++fired; };
    a.SetTextureDegree(c.Set);
    EXPECT_FLOAT_EQ(a.TextureDegree(), c.Degree);
    EXPECT_FLOAT_EQ(a.RawTextureDegree, c.Degree);
    EXPECT_FLOAT_EQ(a.TextureHighLightMod, c.Highlight);
    EXPECT_EQ(fired, 1);
    // Two rows end at 1.05, which lies above 1, where inputs are read as levels. Handing that
    // degree back must still count as no change.
    a.SetTextureDegree(a.TextureDegree());  // unchanged: no event
    EXPECT_EQ(fired, 1);
}
INSTANTIATE_TEST_SUITE_P(Table, ArtworkTextureDegree, ::testing::ValuesIn(DegreeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ArtworkInfoRecord, GranulationPaleModifierAndToggles)
{
    TGranulationParam g;
    // The pale modifier falls as granulation rises, but it is not simply one minus the user value:
    // 0.9 gives 0.1, while 0.2 gives 0.495 and not 0.8.
    for (auto [user, pale] : {std::pair{0.2f, 0.495f}, {0.9f, 0.1f}, {1.0f, 0.0f}}) {
        g.SetUserGranulation(user);
        EXPECT_NEAR(g.Pale_Mod, pale, 1e-6f) << user;
    }
    // A blank modifier of zero is raised to a tiny positive value, so code that reads it after
    // this setter does not meet zero.
    g.SetBlank_Mod(0.0f);
    EXPECT_FLOAT_EQ(g.Blank_Mod, 1e-6f);

    TArtworkInfo a;
    a.GranulationParam.SetUserGranulation(0.7f);
    // The mode hides the user's granulation without overwriting it: the mark degree reads 0 here,
    // and the 0.7 is back as soon as the mode shows marks again.
    a.SetPaperTexMode(TPaperTexMode::ptNoPaperTex);
    EXPECT_EQ(a.GranulationParam.GetMarkTexDeg(), 0.0f);
    a.SetPaperTexMode(TPaperTexMode::ptMarkOnly);
    EXPECT_FLOAT_EQ(a.GranulationParam.AsVector().x, 0.7f);
    EXPECT_EQ(a.TextureDegreeWithToggle(), 0.0f);  // only full paper texture shows the degree
}

TEST(ArtworkInfoRecord, TintAndBaseColourShowOnlyWhereTheModeSaysSo)
{
    TArtworkInfo a;
    // Written to the stored field directly. PaperTint() is the view filtered by the render mode,
    // so the two can differ: after the mode change below it returns white.
    a.PaperTint_ = 0x3366CC;
    EXPECT_EQ(a.PaperTint(), 0x3366CC);
    a.SetRenderMode(MakeRenderMode(TAlphaMode::amBlend, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcBaseColorOnly));
    EXPECT_EQ(a.PaperTint(), ColorWhite);
    // Colours are packed with red in the lowest byte, so 0x0000FF is red and not blue.
    a.BaseColor.SetBaseColor(0x0000FF);  // red
    EXPECT_EQ(a.BaseColor.GetBaseColor(), 0x0000FF);
    // Switching the base colour off makes GetBaseColor answer white, while UserColor keeps the red
    // for when it is switched on again.
    a.BaseColor.SetBaseColorEnabled(false);
    EXPECT_EQ(a.BaseColor.GetBaseColor(), ColorWhite);
    EXPECT_EQ(a.BaseColor.UserColor(), 0x0000FF);
    EXPECT_EQ(a.BaseColor.GetBaseColorForFinalComp(true), TVector4f(1, 1, 1, 0));   // export with alpha
    EXPECT_EQ(a.BaseColor.GetBaseColorForFinalComp(false), TVector4f(1, 1, 1, 1));
    // A base colour that is switched on but white still counts as visually blank, so the switch
    // alone does not decide it.
    a.BaseColor.SetBaseColorEnabled(true);
    a.BaseColor.SetBaseColor(ColorWhite);
    EXPECT_TRUE(a.BaseColor.VisuallyBlank());

    // The temporary mode must leave the earlier one recoverable: the colour mode reads pcNoColor
    // until RestoreRenderMode brings back pcBaseColorOnly.
    a.TempApplyRenderMode(MakeOutputRenderMode(TAlphaMode::amNoAlpha, true));
    EXPECT_EQ(a.RenderMode().PaperColorMode, TPaperColorMode::pcNoColor);
    a.RestoreRenderMode();
    EXPECT_EQ(a.RenderMode().PaperColorMode, TPaperColorMode::pcBaseColorOnly);
}

struct TQuarterCase {
    const char* Name;
    TQuarterMode Mode;
    TQuarter Quarter;
    // The three vectors expected from GetParam, each compared as a whole.
    TVector4f TL, Transpose, LS;
};
std::ostream& operator<<(std::ostream& os, const TQuarterCase& c) { return os << c.Name; }

// QE and QF repeat QC and QB with a single 1 raised to 1.5. They serve only the rotate-and-flip
// rows, whose last vector is not zero.
const TVector4f QA{1, 0, 1, 0}, QB{-1, 1, 1, 0}, QC{1, 0, -1, 1}, QD{-1, 1, -1, 1}, QE{1, 0, -1, 1.5f}, QF{-1, 1.5f, 1, 0};
// Transpose is zero for plain flips, holds ones for the rotation and twos for rotate-and-flip. The
// top-right and bottom-left rows fill its first and last components, the bottom-right row and the
// rotate-and-flip top-left row the middle two.
const TQuarterCase QuarterCases[] = {
    {"FlipsTopLeft", TQuarterMode::qmFlips, TQuarter::qtTopLeft, QA, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"Rotate90TopRight", TQuarterMode::qmRotate90, TQuarter::qtTopRight, QB, {1, 0, 0, 1}, {0, 0, 0, 0}},
    {"Rotate90BottomRight", TQuarterMode::qmRotate90, TQuarter::qtBottomRight, QD, {0, 1, 1, 0}, {0, 0, 0, 0}},
    {"Rotate90FlipsBottomLeft", TQuarterMode::qmRotate90Flips, TQuarter::qtBottomLeft, QC, {2, 0, 0, 2}, QF},
    {"Rotate90FlipsTopLeft", TQuarterMode::qmRotate90Flips, TQuarter::qtTopLeft, QA, {0, 2, 2, 0}, QE},
};

class QuarterParams : public ::testing::TestWithParam<TQuarterCase> {};

TEST_P(QuarterParams, CornersTransposeAndShift)
{
    const TQuarterCase& c = GetParam();
    TQuarterModeMan q;
    q.SetQuarterMode(c.Mode);
    TQuarterParam p;
    q.GetParam(c.Quarter, p);
    // Exact comparison is sound here because 0, 1, 1.5 and 2 have exact float forms.
    EXPECT_EQ(p.TL, c.TL);
    EXPECT_EQ(p.Transpose, c.Transpose);
    EXPECT_EQ(p.LS, c.LS);
}
INSTANTIATE_TEST_SUITE_P(Table, QuarterParams, ::testing::ValuesIn(QuarterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QuarterMode, AsksForASquarePaperOnlyOnAModeChange)
{
    // The raw flag decides the units of the question. The longer side, 1024, becomes the square's
    // side; it is quoted as it is when raw and as 1024 / 64 = 16 otherwise.
    for (bool raw : {false, true}) {
        TQuarterModeMan q;
        std::string asked;
        q.OnGetPaperSize = [raw](int& w, int& h, bool& r) { w = 1024; h = 768; r = raw; };
        // Records the question and declines it. Returning false also shows that a refusal does not
        // lose the current quarter, which is read back further down.
        q.OnConfirmSquarePaper = [&](const std::string& text) { asked = text; return false; };
        q.SetEnabled(true);
        // Switching quarter mode on asks nothing by itself; the question comes with SetQuarterMode
        // below.
        EXPECT_TRUE(asked.empty());
        q.SetCurrentQuarter(TQuarter::qtTopLeft);
        q.SetQuarterMode(TQuarterMode::qmRotate90);
        EXPECT_EQ(asked, raw ? "The Quarter Mode Rotate 90 requires square paper. Do you want to make paper 1024 x 1024?"
                             : "The Quarter Mode Rotate 90 requires square paper. Do you want to make paper 16 x 16?");
        // The undo quarter follows the current quarter only while quarter mode is enabled. Once it
        // is off, undo must see no quarter, whatever was chosen before.
        EXPECT_EQ(q.GetUndoQuarter(), TQuarter::qtTopLeft);
        q.SetEnabled(false);
        EXPECT_EQ(q.GetUndoQuarter(), TQuarter::qtUndefined);
    }
}

// ---- The file --------------------------------------------------------------------------------

// A known artwork: every key holds a value other than its default.
TArtworkInfoContent KnownArtwork()
{
    TArtworkInfoContent c;
    c.Dimensions.Assign(1000, 600, 2, 2, 1.5f);
    TArtworkInfo& a = c.Info;
    a.SystemMode = SystemModeLitePlus;
    a.LayerBlend = {0.2f, 0.35f, 0.05f};
    a.BaseColor.SetBaseColor(0x2040C0);
    a.BaseColor.SetBaseColorEnabled(false);  // the user's colour is kept while switched off
    a.SetRenderMode(MakeRenderMode(TAlphaMode::amNoAlpha, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcNoColor));
    a.GranulationParam.SetUserGranulation(0.7f);
    a.GranulationParam.SetTexBias(0.3f);
    a.GranulationParam.SetPerLayer(true);
    a.EdgeDarkening = 0.25f;
    a.EdgeRoughness = 0.75f;
    // 0.9 is not above 1, so it is stored as a degree and not converted from an old level.
    a.SetTextureDegree(0.9f);
    a.PaperTint_ = 0x80C0E0;  // hidden by the colour mode, kept all the same
    a.DataFormat = 1;
    a.PaperProfileName = "Xuan (raw)";
    a.BigReference = {"/home/ink/ref.png", {0.25f, -0.5f}, 1.25f, 0.6f, 3.0f};
    a.SetPaperDryTouchRemap(0.8f);
    a.ArtworkAlphaMode = 2;
    // Filled by position, so reordering the members of this record would silently move these
    // values to other keys and upset the golden files.
    a.ReferenceImages = {0.4f, 2, 3, false, 0.7f, false, false};
    a.QuarterModeMan.SetQuarterMode(TQuarterMode::qmRotate90Flips);
    a.QuarterModeMan.SetEnabled(true);
    // The names exercise the encodings: é exists in code page 1252, 墨 does not, and UTF-8 holds
    // both. The flags differ between layers so that a mix-up of layers shows.
    c.Layers = {{"Ink wash", 0x101010, 1.0f, true, true, true},
                {"Fond grisé", 0x3050A0, 0.6f, false, false, true},
                {"墨 layer", 0, 0.2f, true, true, false}};
    c.ActiveLayerIndex = 1;
    return c;
}

TEST(ArtworkInfoFile, KnownArtworkWritesTheGoldenFiles)
{
    const TArtworkInfoContent c = KnownArtwork();
    // One record is written in two formats and compared byte for byte, so a change of key order,
    // number format, line end or encoding fails here. Version 28 is UTF-8, version 11 code page
    // 1252.
    EXPECT_EQ(WriteArtworkInfoText(c, 28), ReadBytes(DataPath("artwork/ArtworkInfoUTF8_v28.ini")));
    EXPECT_EQ(WriteArtworkInfoText(c, 11), ReadBytes(DataPath("artwork/ArtworkInfo_v11.ini")));
}

TEST(ArtworkInfoFile, Version28ReadsBackToTheSameFile)
{
    const std::string golden = ReadBytes(DataPath("artwork/ArtworkInfoUTF8_v28.ini"));
    TArtworkInfoContent current;
    current.Dimensions.SetDefaultDim();
    current.Layers.resize(3);
    current.ActiveLayerIndex = 1;  // the file's "Act" flags are the active layer's
    const TArtworkInfoContent read = ReadArtworkInfoText(golden, current);
    // Writing the result again and comparing with the input covers every key the writer emits. A
    // value lost or altered in reading would change the bytes, unless the writer hid the
    // difference; the checks below look at single values directly.
    EXPECT_EQ(WriteArtworkInfoText(read, 28), golden);
    EXPECT_EQ(read.Info.ArtworkFileVersion, 28);
    EXPECT_FLOAT_EQ(read.Dimensions.OutputScale, 1.5f);  // a fraction, not the integer fallback
    EXPECT_EQ(read.Info.BaseColor.UserColor(), 0x2040C0);
    EXPECT_FALSE(read.Info.BaseColor.BaseColorEnabled);
    EXPECT_EQ(read.Info.PaperTint_, 0x80C0E0);
    EXPECT_EQ(read.Layers[2].Name, "墨 layer");
    EXPECT_TRUE(read.Info.QuarterModeMan.AutoSetSquarePaper);
    EXPECT_FALSE(read.Info.SystemModeKept) << "a file of before saves recorded the mode";
}

// A save records the mode the painting was painted in and says so; a file without that word
// holds the lite mode for every painting, so its mode is not taken for the painting's.
TEST(ArtworkInfoFile, TheNewestFilesSayTheirModeIsThePaintings)
{
    TArtworkInfoContent c = KnownArtwork();
    c.Info.SystemMode = SystemModeLitePlus;
    const std::string text = WriteArtworkInfoText(c, ArtworkInfoNewestVersion);
    // An assertion and not an expectation, because the erase below would throw if the key were not
    // found.
    ASSERT_NE(text.find("ModeKept=1"), std::string::npos);
    TArtworkInfoContent current;
    current.Dimensions.SetDefaultDim();
    current.Layers.resize(3);
    const TArtworkInfoContent read = ReadArtworkInfoText(text, current);
    EXPECT_EQ(read.Info.SystemMode, SystemModeLitePlus);
    EXPECT_TRUE(read.Info.SystemModeKept);
    std::string older = text;
    // The key goes together with its CR LF, which leaves the neighbouring lines intact and no
    // blank line behind.
    older.erase(older.find("ModeKept=1"), std::string("ModeKept=1\r\n").size());
    const TArtworkInfoContent readOlder = ReadArtworkInfoText(older, current);
    // The mode itself is still read from the older text; only the claim that it belongs to the
    // painting is gone.
    EXPECT_EQ(readOlder.Info.SystemMode, SystemModeLitePlus);
    EXPECT_FALSE(readOlder.Info.SystemModeKept);
}

TEST(ArtworkInfoFile, ReadingShowsTheOverlayLightBoxLevelInDebugMode)
{
    TConsole console;
    console.SetInDebugMode(true);
    // The global console now points at a local object, so it is taken away again right after the
    // read, before the checks and before the object is destroyed.
    SetConsole(&console);
    TArtworkInfoContent current;
    current.Dimensions.SetDefaultDim();
    current.Layers.resize(3);
    const TArtworkInfoContent read = ReadArtworkInfoText(ReadBytes(DataPath("artwork/ArtworkInfoUTF8_v28.ini")), current);
    SetConsole(nullptr);
    const std::string expected = "Read OverlayLightBoxLevel = " + std::to_string(read.Info.ReferenceImages.OverlayLightBoxLevel);
    // Counts matches and checks their colour in one number: a line in colour 7 adds 1, one in
    // another colour adds 100. Only exactly one line in colour 7 gives 1; a repeat gives 2.
    int found = 0;
    for (const TConsoleLine& line : console.Lines())
        if (line.Text == expected) found += line.ColorCode == 7 ? 1 : 100;
    EXPECT_EQ(found, 1);
}

TEST(ArtworkInfoFile, Version11IgnoresNewerKeysAndGivesOlderDefaults)
{
    const std::string golden = ReadBytes(DataPath("artwork/ArtworkInfo_v11.ini"));
    // The old format carries no UTF-8 byte order mark.
    EXPECT_NE(golden.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(golden.find("Fond gris\xE9"), std::string::npos);  // code page 1252
    EXPECT_NE(golden.find("? layer"), std::string::npos);        // no such character there

    TArtworkInfoContent current = KnownArtwork();
    // These values differ from the ones the golden file was made from, for example 0.33 against
    // 0.8. Finding them after the read shows that the version 11 file did not supply them.
    current.Info.SetPaperDryTouchRemap(0.33f);
    current.Info.GranulationParam.SetPerLayer(false);
    current.Info.ReferenceImages.OverlayAlpha = 0.9f;
    current.Info.ReferenceImages.OverlayLightBoxLevel = 7;
    const TArtworkInfoContent read = ReadArtworkInfoText(golden, current);
    EXPECT_EQ(read.Info.ArtworkFileVersion, 11);
    EXPECT_FLOAT_EQ(read.Info.PaperDryTouchRemap, 0.33f);        // 16 and later: kept
    EXPECT_FALSE(read.Info.GranulationParam.PerLayer);
    EXPECT_FALSE(read.PerLayerGranulationSwitch);
    EXPECT_FLOAT_EQ(read.Info.ReferenceImages.OverlayAlpha, 0.9f);
    EXPECT_EQ(read.Info.ReferenceImages.OverlayLightBoxLevel, 7);
    EXPECT_EQ(read.Info.ArtworkAlphaMode, ArtworkAlphaFromRGB);
    EXPECT_TRUE(read.ColoursNeedOldRGBConversion);
    // Neither the 0.3 of the current artwork nor the 0.5 default of version 23 and later: older
    // files get a fixed bias of 0.2.
    EXPECT_FLOAT_EQ(read.Info.GranulationParam.TexBias, 0.2f);
    EXPECT_EQ(read.Layers.size(), 3u);                              // below 14: three layers
    EXPECT_EQ(read.Layers[1].Name, "Fond grisé");
    EXPECT_EQ(read.Info.BigReference.Filename, "/home/ink/ref.png");
}

// Files written by hand, one rule each: the text after "[Main]".
struct TReadCase {
    const char* Name;
    // Appended to the "[Main]" line; a row that gives no FileVersion is read as version 0.
    const char* Keys;
    std::function<void(const TArtworkInfoContent&)> Check;
};
std::ostream& operator<<(std::ostream& os, const TReadCase& c) { return os << c.Name; }

// The artwork read into has five layers, which tells the layer rules apart: five means the current
// count was kept, three that the old fixed count applied, two that the file's own count was used.
const TReadCase ReadCases[] = {
    {"EmptyVersion0GivesDefaults", "",
     [](const TArtworkInfoContent& c) {
         EXPECT_EQ(c.Dimensions, (TPaintSimDimensons{{256, 256}, 1, 4, 4.0f}));
         EXPECT_EQ(c.Layers.size(), 3u);
         EXPECT_FLOAT_EQ(c.Info.LayerBlend[0], 0.5f);
         EXPECT_EQ(c.Info.SystemMode, SystemModeFull);
         EXPECT_EQ(c.Layers[2].Name, "Layer 3");
     }},
    {"OutputScaleFraction", "FileVersion=20\nOutputScale=1.5\n",
     [](const TArtworkInfoContent& c) { EXPECT_FLOAT_EQ(c.Dimensions.OutputScale, 1.5f); }},
    {"OutputScaleWhole", "FileVersion=20\nOutputScale=2\n",
     [](const TArtworkInfoContent& c) { EXPECT_FLOAT_EQ(c.Dimensions.OutputScale, 2.0f); }},
    {"Version14WithoutCountKeepsCurrent", "FileVersion=14\n",
     [](const TArtworkInfoContent& c) { EXPECT_EQ(c.Layers.size(), 5u); }},
    {"Version14Count2", "FileVersion=14\nLayerCount=2\n",
     [](const TArtworkInfoContent& c) { EXPECT_EQ(c.Layers.size(), 2u); }},
    {"Version13AlwaysThree", "FileVersion=13\nLayerCount=6\n",
     [](const TArtworkInfoContent& c) { EXPECT_EQ(c.Layers.size(), 3u); }},
    {"ModeMinusOneTakesLiteFlag", "FileVersion=4\nMode=-1\nLiteMode=1\n",
     [](const TArtworkInfoContent& c) { EXPECT_EQ(c.Info.SystemMode, SystemModeLite); }},
    {"ModeMissingWithoutLiteFlagIsFull", "FileVersion=4\n",
     [](const TArtworkInfoContent& c) { EXPECT_EQ(c.Info.SystemMode, SystemModeFull); }},
    {"Version3DepositColour", "FileVersion=3\nDepositColor=255\nLayerColor0=7\nMode=0\n",
     [](const TArtworkInfoContent& c) {
         // In a version 3 file DepositColor gives the first layer's colour, so 255 wins over the 7
         // in LayerColor0.
         EXPECT_EQ(c.Layers[0].Color, 255);
         EXPECT_EQ(c.Info.SystemMode, SystemModeFull);  // below 4 only LiteMode counts
     }},
    {"LegacyTextureLevel", "FileVersion=6\nTextureDegree=3\n",
     [](const TArtworkInfoContent& c) { EXPECT_FLOAT_EQ(c.Info.TextureDegree(), 0.8f); }},
    {"LayerFlagsWinOverActiveFlags", "FileVersion=20\nActWet=0\nLy0Wet=1\nLy1Dry=0\n",
     [](const TArtworkInfoContent& c) {
         // ActWet=0 would clear the wet flag, but the layer's own key Ly0Wet=1 has the last word.
         EXPECT_TRUE(c.Layers[0].WetLayer);
         EXPECT_FALSE(c.Layers[1].DryLayer);
     }},
    {"MissingNameIsTheDefault", "FileVersion=20\nLayerName_0=Sky\n",
     [](const TArtworkInfoContent& c) {
         EXPECT_EQ(c.Layers[0].Name, "Sky");
         // Keys count layers from 0 and default names from 1, so the layer at index 2 is called
         // "Layer 3".
         EXPECT_EQ(c.Layers[2].Name, "Layer 3");
     }},
    {"UnreadableFloatGivesDefault", "FileVersion=28\nEdgeDarkening=lots\nOverlayAlpha=\n",
     [](const TArtworkInfoContent& c) {
         // Unreadable text in these keys falls back to the default. The keys in DamagedCases are
         // stricter: there, a value that is not a number refuses the whole file.
         EXPECT_FLOAT_EQ(c.Info.EdgeDarkening, 0.5f);
         EXPECT_FLOAT_EQ(c.Info.ReferenceImages.OverlayAlpha, 1.0f);
     }},
    {"Version23BiasAndVersion24PerLayer", "FileVersion=24\nGranulationBias=0.4\nGranulationPerLayer=1\n",
     [](const TArtworkInfoContent& c) {
         EXPECT_FLOAT_EQ(c.Info.GranulationParam.TexBias, 0.4f);
         EXPECT_TRUE(c.PerLayerGranulationSwitch);
     }},
    {"LoadedQuarterModeNeverAsks", "FileVersion=28\nWidth=1024\nHeight=768\nQuarterMode=1\nQuarterModeEnabled=1\n",
     [](const TArtworkInfoContent& c) {
         // The paper is 1024 x 768 and the mode needs a square one, so the same change made by
         // hand would raise the question. The test body checks that loading does not.
         EXPECT_EQ(c.Info.QuarterModeMan.QuarterMode(), TQuarterMode::qmRotate90);
         EXPECT_TRUE(c.Info.QuarterModeMan.Enabled());
     }},
};

class ArtworkInfoRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ArtworkInfoRead, AppliesTheRuleOfItsVersion)
{
    TArtworkInfoContent current;
    current.Dimensions.SetDefaultDim();
    current.Layers.resize(5);
    bool asked = false;
    // Would agree to the question, but notes that it was put; a load must restore a saved mode
    // without asking.
    current.Info.QuarterModeMan.OnConfirmSquarePaper = [&](const std::string&) { return asked = true; };
    const TArtworkInfoContent c = ReadArtworkInfoText(std::string("[Main]\n") + GetParam().Keys, current);
    GetParam().Check(c);
    EXPECT_FALSE(asked);
}
INSTANTIATE_TEST_SUITE_P(Table, ArtworkInfoRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file holding nothing but its version: every key that version reads takes its default, every
// key it does not read keeps the value the artwork had (or the value the format gives such files).
class ArtworkInfoVersionDefaults : public ::testing::TestWithParam<int> {};

TEST_P(ArtworkInfoVersionDefaults, MissingKeysOfEachVersion)
{
    const int v = GetParam();
    TArtworkInfoContent current;
    current.Dimensions.SetDefaultDim();
    current.Layers.resize(5);
    TArtworkInfo& a = current.Info;
    // From here on the artwork gets values that differ from what the file rules give, so a kept
    // value cannot be taken for a default.
    a.GranulationParam.SetUserGranulation(0.9f);
    a.GranulationParam.SetTexBias(0.9f);
    a.GranulationParam.SetPerLayer(true);
    a.EdgeDarkening = 0.1f;
    a.SetTextureDegree(0.7f);
    a.PaperTint_ = 0x123456;
    a.BigReference.Scale = 3.0f;
    a.BigReference.Lightbox = 2.0f;
    a.SetPaperDryTouchRemap(0.3f);
    a.ArtworkAlphaMode = 3;
    // By position: overlay alpha 0.3, blend mode 4 and light box level 9 come first. The switches
    // are off because their defaults are on.
    a.ReferenceImages = {0.3f, 4, 9, false, 0.3f, false, false};

    const TArtworkInfoContent c = ReadArtworkInfoText("[Main]\nFileVersion=" + std::to_string(v) + "\n", current);
    const TArtworkInfo& r = c.Info;
    // Gives def from version `from` onwards and kept below it. With v = 19, the remap (from 16)
    // must be the default 1.0 and the overlay alpha (from 28) the artwork's 0.3.
    auto pick = [v](int from, auto def, auto kept) { return v >= from ? def : kept; };
    // Here, and for the alpha mode and the bias, the second value is not the artwork's own but the
    // one the format fixes for older files: three layers, not five.
    EXPECT_EQ(c.Layers.size(), pick(14, 5u, 3u));
    EXPECT_FLOAT_EQ(r.GranulationParam.UserGranulation, pick(6, 0.2f, 0.9f));
    EXPECT_FLOAT_EQ(r.EdgeDarkening, pick(6, 0.5f, 0.1f));
    EXPECT_FLOAT_EQ(r.TextureDegree(), pick(6, 0.5f, 0.7f));
    EXPECT_EQ(r.PaperTint_, pick(6, ColorWhite, 0x123456));
    EXPECT_FLOAT_EQ(r.BigReference.Scale, pick(11, 1.0f, 3.0f));
    EXPECT_FLOAT_EQ(r.BigReference.Lightbox, pick(11, 5.0f, 2.0f));
    EXPECT_FLOAT_EQ(r.PaperDryTouchRemap, pick(16, 1.0f, 0.3f));
    EXPECT_EQ(r.ArtworkAlphaMode, pick(20, ArtworkAlphaPreMultipliedRGBA, ArtworkAlphaFromRGB));
    EXPECT_FLOAT_EQ(r.GranulationParam.TexBias, pick(23, 0.5f, 0.2f));
    EXPECT_EQ(r.GranulationParam.PerLayer, pick(24, false, true));
    // False for every version: the per-layer flag may be kept from the artwork, but the switch
    // needs the key in the file.
    EXPECT_FALSE(c.PerLayerGranulationSwitch);
    EXPECT_EQ(r.ReferenceImages.OverlayLightBoxLevel, pick(25, -1, 9));
    EXPECT_EQ(r.ReferenceImages.OverlayBlendMode, pick(26, 0, 4));
    EXPECT_EQ(r.ReferenceImages.UnderlayVexelMode, pick(26, true, false));
    EXPECT_FLOAT_EQ(r.ReferenceImages.OverlayAlpha, pick(28, 1.0f, 0.3f));
    EXPECT_EQ(r.ReferenceImages.OverlayVisible, pick(28, true, false));
    EXPECT_EQ(r.ReferenceImages.UnderlayVisible, pick(28, true, false));
}
// Most rules that start at a version are tested on both sides of it, such as 13 and 14 or 19 and
// 20. When a rule moves to another version, add the versions around it here.
INSTANTIATE_TEST_SUITE_P(Versions, ArtworkInfoVersionDefaults,
                         ::testing::Values(0, 3, 4, 6, 11, 13, 14, 16, 19, 20, 23, 24, 25, 26, 27, 28));

struct TDamagedCase {
    const char* Name;
    const char* Key;
    const char* Value;
};
std::ostream& operator<<(std::ostream& os, const TDamagedCase& c) { return os << c.Name; }

// Each row breaks one key of a file that is otherwise good. "28b" must not pass as 28, and 1e300
// fits a double but not a float. A texture degree of 3e9 is refused in a file, although
// SetTextureDegree maps it to 1.05.
const TDamagedCase DamagedCases[] = {
    {"NegativeWidth", "Width", "-1000"},
    {"HugeWidth", "Width", "100000"},
    {"HugeHeight", "Height", "2147483647"},
    {"WidthNotANumber", "Width", "wide"},
    {"LayerCountZero", "LayerCount", "0"},
    {"LayerCountMinusOne", "LayerCount", "-1"},
    {"LayerCountTenThousand", "LayerCount", "10000"},
    {"LayerCountNotANumber", "LayerCount", "three"},
    {"LBMRatioZero", "LBMRatio", "0"},
    {"DryMaskRatioNine", "DryMaskRatio", "9"},
    {"OutputScaleNotANumber", "OutputScale", "big"},
    {"OutputScaleZero", "OutputScale", "0"},
    {"VersionNotANumber", "FileVersion", "28b"},
    {"ModeOutOfRange", "Mode", "42"},
    {"TextureDegreeThreeBillion", "TextureDegree", "3e9"},
    {"TextureDegreeNegative", "TextureDegree", "-1"},
    {"OutputScaleBeyondAFloat", "OutputScale", "1e300"},
};

class ArtworkInfoDamaged : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(ArtworkInfoDamaged, IsRefusedAndThePaperStaysAsItWas)
{
    const TDamagedCase& c = GetParam();
    test::TFakeLayerContent ops;
    TPaper paper;
    paper.PaintSimDimensons.Assign(512, 512, 1, 4, 1.0f);
    paper.Init(ops);
    // Neither the default 0.5 nor the golden file's 0.25, so a load that gave up halfway would
    // show in the comparison.
    paper.ArtworkInfo.EdgeDarkening = 0.11f;
    // The paper's information as text serves as a snapshot, so the check after the refusal covers
    // every value the writer emits.
    const std::string before = WriteArtworkInfoText(paper.InfoContent(), 28);

    TMemIniFile ini;
    ini.SetText(ReadBytes(DataPath("artwork/ArtworkInfoUTF8_v28.ini")));
    ini.WriteString("Main", c.Key, c.Value);
    // One file per row, so rows run in parallel do not overwrite each other's input.
    const std::string file = ::testing::TempDir() + "damaged_" + c.Name + ".ini";
    ini.SaveToFile(file);

    TPaintSimDimensons dims = paper.PaintSimDimensons;
    // A value no file would give; still finding it afterwards proves the output argument was not
    // touched before the refusal.
    int version = -5;
    try {
        paper.LoadInfoFromINIFile(file, dims, version);
        ADD_FAILURE() << "accepted";
    } catch (const EBadArtworkInfoError& e) {
        // rfind with position 0 looks only at the start, so this asks whether the message begins
        // with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Artwork information: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(WriteArtworkInfoText(paper.InfoContent(), 28), before);
    EXPECT_EQ(dims, paper.PaintSimDimensons);
    EXPECT_EQ(version, -5);
    EXPECT_EQ(paper.LayerManager.Count(), 3);
}
INSTANTIATE_TEST_SUITE_P(Table, ArtworkInfoDamaged, ::testing::ValuesIn(DamagedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ArtworkInfoFile, PaperSavesAndLoadsThroughTheFile)
{
    // Declared before the paper that uses it, so it is destroyed after it.
    test::TFakeLayerContent ops;
    TPaper saved;
    saved.Init(ops);
    saved.PaintSimDimensons.Assign(640, 448, 2, 3, 2.0f);
    // A new paper has three layers, so the load has to add one, and the fourth must get its own
    // name and flags.
    saved.LayerManager.SetLayerCount(4);
    saved.LayerManager.Layer(3).PaintLayerInfo.LayerName = "Top wash";
    saved.LayerManager.Layer(3).ContentFlags = {true, false};
    saved.ArtworkInfo.BaseColor.SetBaseColor(0x00FF00);
    saved.ArtworkInfo.BaseColor.SetBaseColorEnabled(false);
    const std::string file = ::testing::TempDir() + "paper_info.ini";
    saved.SaveInfoToINIFile(file, 28);
    EXPECT_EQ(saved.ArtworkInfo.DataFormat, ArtworkDataFormatUnsignedBytes);

    test::TFakeLayerContent ops2;
    TPaper loaded;
    loaded.Init(ops2);
    int degreeEvents = 0;
    // Attached before the load: reading replaces the values of the record but must leave its
    // handlers in place.
    loaded.ArtworkInfo.OnTextureDegreeChange = [&] { ++degreeEvents; };
    TPaintSimDimensons dims;
    int version = 0;
    ASSERT_TRUE(loaded.LoadInfoFromINIFile(file, dims, version));
    EXPECT_EQ(version, 28);
    EXPECT_EQ(dims, saved.PaintSimDimensons);
    EXPECT_EQ(loaded.LayerManager.Count(), 4);
    EXPECT_EQ(loaded.LayerManager.Layer(3).PaintLayerInfo.LayerName, "Top wash");
    EXPECT_EQ(loaded.LayerManager.Layer(3).ContentFlags, (TContentFlags{true, false}));
    EXPECT_EQ(loaded.ArtworkInfo.BaseColor.UserColor(), 0x00FF00);
    EXPECT_FALSE(loaded.ArtworkInfo.BaseColor.BaseColorEnabled);
    EXPECT_GE(degreeEvents, 1);  // the handler stayed attached and heard of the new values
    // A file that does not exist is reported by false, whereas a damaged one throws.
    EXPECT_FALSE(loaded.LoadInfoFromINIFile(file + ".missing", dims, version));
}

TEST(ArtworkInfoFile, PlainTextForm)
{
    TArtworkInfoContent current;
    current.Layers.resize(3);
    // Values come by position: version, width and height, first ratio, output scale, second ratio,
    // lite flag, then the layer blends. The scale stands between the two ratios, unlike in the
    // record, where it is last.
    const TArtworkInfoContent c = ReadArtworkInfoPlainText("5\n800 600\n2\n1.5\n3\n1\n0.25\n0.75\n", current);
    EXPECT_EQ(c.Dimensions, (TPaintSimDimensons{{800, 600}, 2, 3, 1.5f}));
    EXPECT_EQ(c.Info.SystemMode, SystemModeLite);
    EXPECT_FLOAT_EQ(c.Info.LayerBlend[1], 0.75f);
    EXPECT_EQ(c.Info.ArtworkFileVersion, 5);
    // Text that ends too early is refused rather than filled with defaults; the next line has the
    // full count of values but a ratio of zero.
    EXPECT_THROW(ReadArtworkInfoPlainText("5\n800 600\n2\n", current), EBadArtworkInfoError);
    EXPECT_THROW(ReadArtworkInfoPlainText("5\n800 600\n0\n1\n3\n1\n0\n0\n", current), EBadArtworkInfoError);
}

TEST(CurrentArtworkFile, VersionToSaveAndDryMaskPacking)
{
    TCurrentArtworkFile f;
    EXPECT_TRUE(f.PacksDryMask());
    // An artwork with the default version or with version 20 saves as 29, while one of version 14
    // goes to 19, the last version before 20, where the alpha mode rule changes.
    EXPECT_EQ(f.FileVersionToSave(false), 29);
    f.FileVersion = 14;
    EXPECT_FALSE(f.PacksDryMask());
    EXPECT_EQ(f.FileVersionToSave(false), 19);
    EXPECT_EQ(f.FileVersion, 14);
    // The argument decides whether the answer is also stored. With false the version stayed 14;
    // with true it becomes 19, and the dry mask is packed from then on.
    EXPECT_EQ(f.FileVersionToSave(true), 19);
    EXPECT_EQ(f.FileVersion, 19);
    EXPECT_TRUE(f.PacksDryMask());
    f.FileVersion = 20;
    EXPECT_EQ(f.FileVersionToSave(false), 29);
}

} // namespace
} // namespace quillora
