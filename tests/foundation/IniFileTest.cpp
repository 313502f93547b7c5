#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"
#include "CommaLocale.h"
#include "WriteAsideTestUtil.h"

using namespace quillora;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteBytes(const fs::path& p, std::string_view bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// UTF-16 bytes with a byte-order mark for text of ASCII and 2-byte UTF-8 characters.
std::string Utf16(std::string_view utf8, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned u = std::uint8_t(utf8[i]);
        if (u >= 0xC0) u = ((u & 0x1F) << 6) | (std::uint8_t(utf8[++i]) & 0x3F);
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

struct TRoundTripCase { const char* Name; std::string Bytes; };
std::ostream& operator<<(std::ostream& os, const TRoundTripCase& c) { return os << c.Name; }

const TRoundTripCase RoundTripCases[] = {
    {"Empty", ""},
    {"CrLf", "[Main]\r\nA=1\r\nB = two words \r\n\r\n[Other]\r\nC=3\r\n"},
    {"LfNoFinalEol", "[Main]\nA=1\nB=2"},
    {"BareCr", "[Main]\rA=1\r"},
    {"MixedEnds", "[Main]\r\nA=1\nB=2\r\r\n[X]\nY=\n"},
    {"Bom", "\xEF\xBB\xBF[Main]\r\nName=Caf\xC3\xA9\r\n"},
    {"CommentsAndOddLines", "; top comment\n# hash comment\nloose=key before any section\n[S]\n  ; indented\nno equals sign here\n=empty key\n[broken header\nK=V\n"},
    {"DuplicateKeysAndSections", "[A]\nK=1\nk=2\n[B]\nX=1\n[a]\nK=3\n"},
    {"Cp1252Bytes", "[Main]\r\nLayerName_0=Caf\xE9 \x80 \x81\r\n"},
    {"NulAndTabs", std::string("[M]\n\tK\t=\tv\0x\t\n", 15)},
    {"OnlyBom", "\xEF\xBB\xBF"},
    {"BomThenMalformedUtf8", "\xEF\xBB\xBF[M]\nK=\xFF\xFE\n"},
    {"Utf16LE", Utf16("[Main]\r\nName=Caf\xC3\xA9\r\n", false)},
    {"Utf16BE", Utf16("; c\n[Main]\nA=1", true)},
    {"BrokenUtf16", std::string("\xFF\xFE[\0M\0]\0\0\xDC", 11)},
};

class IniRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(IniRoundTrip, UnchangedFileIsWrittenBackByteForByte)
{
    const TRoundTripCase& c = GetParam();
    TMemIniFile ini;
    ini.SetText(c.Bytes);
    EXPECT_EQ(ini.Text(), c.Bytes);

    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "a.ini";
    WriteBytes(file, c.Bytes);
    TMemIniFile fromFile(file.string());
    fromFile.UpdateFile();
    EXPECT_EQ(ReadBytes(file), c.Bytes);
    // Rewriting a value with what it already holds changes nothing either.
    for (const std::string& section : fromFile.ReadSections())
        for (const std::string& key : fromFile.ReadSection(section))
            fromFile.WriteString(section, key, fromFile.ReadString(section, key, ""));
    EXPECT_FALSE(fromFile.Modified());
    EXPECT_EQ(fromFile.Text(), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, IniRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IniFile, LooksUpSectionsAndKeysWithoutCaseAndTrimsValues)
{
    TMemIniFile ini;
    ini.SetText("[FormSettings]\nUILanguage = 3 \n[A]\nK=first\nk=second\n[a]\nOnlyHere=x\n");
    EXPECT_EQ(ini.ReadInteger("formsettings", "uilanguage", -1), 3);
    EXPECT_EQ(ini.ReadString("FORMSETTINGS", "UILanguage", ""), "3");
    EXPECT_EQ(ini.ReadString("A", "K", ""), "first");                 // the first of duplicates
    EXPECT_EQ(ini.ReadString("A", "OnlyHere", ""), "x");              // a repeated section is one section
    EXPECT_EQ(ini.ReadString("A", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"FormSettings", "A"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"K", "k", "OnlyHere"}));
    EXPECT_EQ(ini.ReadSectionValues("FormSettings"), (std::vector<std::string>{"UILanguage=3"}));
    EXPECT_TRUE(ini.SectionExists("formSETTINGS"));
    EXPECT_FALSE(ini.SectionExists("Form"));
    EXPECT_TRUE(ini.ValueExists("a", "onlyhere"));
    EXPECT_FALSE(ini.ValueExists("FormSettings", "K"));
}

TEST(IniFile, KeysBeforeAnySectionAreKeptButBelongToNone)
{
    TMemIniFile ini;
    ini.SetText("K=1\n[S]\nJ=2\n");
    EXPECT_FALSE(ini.ValueExists("", "K"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"S"});
    EXPECT_EQ(ini.Text(), "K=1\n[S]\nJ=2\n");
}

struct TBoolCase { const char* Name; const char* Text; bool Expected; };
std::ostream& operator<<(std::ostream& os, const TBoolCase& c) { return os << c.Name; }

// The default passed is the opposite of the expectation, so a row that is not understood fails.
const TBoolCase BoolCases[] = {
    {"TRUE", "TRUE", true},   {"true", "true", true},   {"YES", "YES", true},   {"yes", "Yes", true},
    {"Y", "Y", true},         {"y", "y", true},         {"One", "1", true},     {"Minus1", "-1", true},
    {"FALSE", "FALSE", false}, {"false", "False", false}, {"NO", "NO", false},  {"no", "no", false},
    {"N", "N", false},        {"n", "n", false},        {"Zero", "0", false},   {"Padded", "  yes  ", true},
};

class IniReadBool : public ::testing::TestWithParam<TBoolCase> {};

TEST_P(IniReadBool, ReadsWordsAndNumbers)
{
    const TBoolCase& c = GetParam();
    TMemIniFile ini;
    ini.SetText(std::string("[S]\nB=") + c.Text + "\n");
    EXPECT_EQ(ini.ReadBool("S", "B", !c.Expected), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadBool, ::testing::ValuesIn(BoolCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IniFile, UnreadableBooleansAndMissingKeysGiveTheDefault)
{
    TMemIniFile ini;
    ini.SetText("[S]\nA=maybe\nB=\nC=T\n");
    for (const char* key : {"A", "B", "C", "Missing"}) {
        EXPECT_TRUE(ini.ReadBool("S", key, true)) << key;
        EXPECT_FALSE(ini.ReadBool("S", key, false)) << key;
    }
}

struct TIntCase { const char* Name; const char* Text; int Expected; };
std::ostream& operator<<(std::ostream& os, const TIntCase& c) { return os << c.Name; }

constexpr int IntDefault = -7777;
const TIntCase IntCases[] = {
    {"Decimal", "42", 42},
    {"Negative", "-16777216", -16777216},
    {"Plus", "+5", 5},
    {"Padded", "  12 ", 12},
    {"DollarHex", "$FF", 255},
    {"ColourWithTopBit", "$FF000000", -16777216},
    {"ZeroXHex", "0x10", 16},
    {"IntMin", "-2147483648", -2147483647 - 1},
    {"TooLarge", "2147483648", IntDefault},
    {"HexTooLarge", "$1FFFFFFFF", IntDefault},
    {"Word", "abc", IntDefault},
    {"TrailingText", "12px", IntDefault},
    {"Float", "1.5", IntDefault},
    {"Empty", "", IntDefault},
    {"SignOnly", "-", IntDefault},
    {"TwoSigns", "+-5", IntDefault},
    {"NegativeHex", "-$10", -16},
    // The smallest 64-bit integer: negating it once overflowed.
    {"Int64Min", "-9223372036854775808", IntDefault},
    {"BeyondInt64", "99999999999999999999", IntDefault},
};

class IniReadInteger : public ::testing::TestWithParam<TIntCase> {};

TEST_P(IniReadInteger, ReadsDecimalAndHexOrGivesDefault)
{
    const TIntCase& c = GetParam();
    TMemIniFile ini;
    ini.SetText(std::string("[S]\nI=") + c.Text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "I", IntDefault), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadInteger, ::testing::ValuesIn(IntCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using test::TCommaLocale;

TEST(IniFile, FloatsReadAndWrittenWithAPoint)
{
    TMemIniFile ini;
    ini.SetText("[S]\nA=0.5\nB=1,25\nC=-2.5e3\nD=nan\nE=inf\nF=1.2.3\nG=x\nH=+0.75\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "A", -1), 0.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "B", -1), 1.25);   // files written with a decimal comma
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "C", -1), -2500);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "D", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "E", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "G", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "H", -1), 0.75);

    ini.WriteFloat("S", "W1", 0.5);
    ini.WriteFloat("S", "W2", double(0.2f));
    ini.WriteFloat("S", "W3", 1234567.0);
    EXPECT_EQ(ini.ReadString("S", "W1", ""), "0.5");
    EXPECT_EQ(ini.ReadString("S", "W2", ""), "0.200000002980232");
    EXPECT_EQ(ini.ReadString("S", "W3", ""), "1234567");
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("S", "W2", -1)), 0.2f);
}

TEST(IniFile, FloatsIgnoreALocaleWithADecimalComma)
{
    TCommaLocale locale;
    if (!locale.Active) GTEST_SKIP() << "no locale with a decimal comma could be made (localedef missing)";
    TMemIniFile ini;
    ini.SetText("[S]\nA=0.5\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "A", -1), 0.5);
    ini.WriteFloat("S", "B", 1.25);
    EXPECT_EQ(ini.ReadString("S", "B", ""), "1.25");
    EXPECT_EQ(FormatFixed(1.5, 3), "1.500");
    EXPECT_EQ(FormatNumberGrouped(1234.f), "1,234");
}

TEST(IniFile, WritesKeepOrderLayoutAndLineEnds)
{
    TMemIniFile ini;
    ini.SetText("; settings\r\n[Main]\r\nA = 1\r\nB=2\r\n; closing comment\r\n\r\n[Next]\r\nC=3");
    ini.WriteInteger("main", "a", 10);        // in place, keeping "A = "
    ini.WriteString("Main", "New", "n");      // after the last key, above the comment
    ini.WriteBool("Next", "Flag", true);      // the file had no final line end
    ini.WriteString("Added", "K", " v ");     // new section at the end, after a blank line
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.Text(),
              "; settings\r\n[Main]\r\nA = 10\r\nB=2\r\nNew=n\r\n; closing comment\r\n\r\n"
              "[Next]\r\nC=3\r\nFlag=1\r\n\r\n[Added]\r\nK=v\r\n");
    EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"A", "B", "New"}));
}

TEST(IniFile, NewStoreWritesPlainSections)
{
    TMemIniFile ini;
    ini.WriteString("Main", "LastArtworkPath", "/home/u/Art");
    ini.WriteInteger("Main", "SnapshotFormat", 2);
    ini.WriteString("Other", "X", "");
    EXPECT_EQ(ini.Text(), "[Main]\nLastArtworkPath=/home/u/Art\nSnapshotFormat=2\n\n[Other]\nX=\n");
    EXPECT_TRUE(ini.ValueExists("Other", "X"));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    TMemIniFile ini;
    ini.SetText("[A]\nK=1\nJ=2\n[B]\nK=3\n[a]\nK=4\n");
    ini.DeleteKey("A", "k");
    EXPECT_FALSE(ini.ValueExists("A", "K"));
    EXPECT_EQ(ini.ReadInteger("A", "J", 0), 2);
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.Text(), "[B]\nK=3\n");
    ini.DeleteKey("Missing", "K");
    ini.EraseSection("Missing");
    EXPECT_EQ(ini.Text(), "[B]\nK=3\n");
}

// The store keeps a lookup of each section's keys while keys are added one by one; after any
// mix of writes, deletions and erased sections (duplicate sections and comments included) it
// must answer as a store freshly read from its text does.
TEST(IniFile, KeptLookupAnswersAsAFreshReadAfterRandomEdits)
{
    std::mt19937 rng(7);
    const char* sections[] = {"A", "a", "B", "C"};
    const char* keys[] = {"K", "k", "J", "Long Key", "Z"};
    for (int round = 0; round < 40; ++round) {
        TMemIniFile ini;
        ini.SetText("; head\n[A]\n; note\n\n[B]\nK=0\n[A]\nJ=1\n");
        for (int op = 0; op < 60; ++op) {
            const char* section = sections[rng() % 4];
            const char* key = keys[rng() % 5];
            switch (rng() % 8) {
            case 0: ini.DeleteKey(section, key); break;
            case 1: if (rng() % 4 == 0) ini.EraseSection(section); break;
            default: ini.WriteString(section, key, std::to_string(rng() % 1000)); break;
            }
            TMemIniFile fresh;
            fresh.SetText(ini.Text());
            for (const char* s : sections)
                for (const char* k : keys)
                    ASSERT_EQ(ini.ReadString(s, k, "-"), fresh.ReadString(s, k, "-"))
                        << "round " << round << " op " << op << " [" << s << "] " << k << "\n" << ini.Text();
        }
    }
}

TEST(IniFile, RefusesNamesAndValuesThatWouldNotReadBack)
{
    TMemIniFile ini;
    ini.SetText("[S]\nK=1\n");
    const std::string before = ini.Text();
    EXPECT_THROW(ini.WriteString("S", "K", "two\nlines"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("S", "K", "cr\r"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("S", "a=b", "1"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("S", "", "1"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("S", ";comment", "1"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("S]", "K", "1"), EQuilloraError);
    EXPECT_THROW(ini.WriteString("", "K", "1"), EQuilloraError);
    EXPECT_EQ(ini.Text(), before);
    EXPECT_FALSE(ini.Modified());
}

TEST(IniFile, Utf8AndCodePageFilesKeepTheirEncoding)
{
    TMemIniFile bom;
    bom.SetText("\xEF\xBB\xBF[Main]\nName=x\n");
    EXPECT_TRUE(bom.HasBOM());
    bom.WriteString("Main", "Name", "Caf\xC3\xA9");
    EXPECT_EQ(bom.Text(), "\xEF\xBB\xBF[Main]\nName=Caf\xC3\xA9\n");

    TMemIniFile ansi;
    ansi.SetText("[Main]\nName=Caf\xE9\n");
    EXPECT_EQ(ansi.Encoding(), TIniEncoding::ieCp1252);
    EXPECT_FALSE(ansi.HasBOM());
    EXPECT_EQ(ansi.ReadString("Main", "Name", ""), "Caf\xC3\xA9");  // read as text
    ansi.WriteString("Main", "Price", "\xE2\x82\xAC 5");      // the euro sign is in the code page
    EXPECT_EQ(ansi.Text(), "[Main]\nName=Caf\xE9\nPrice=\x80 5\n");
    // A character the code page lacks: the store is written as UTF-8 with a mark instead of
    // losing it.
    ansi.WriteString("Main", "Sign", "\xE4\xB8\xAD");
    EXPECT_EQ(ansi.Text(), "\xEF\xBB\xBF[Main]\nName=Caf\xC3\xA9\nPrice=\xE2\x82\xAC 5\nSign=\xE4\xB8\xAD\n");

    TMemIniFile plain;
    plain.SetText("[Main]\nName=x\n");
    EXPECT_EQ(plain.Encoding(), TIniEncoding::ieUTF8);
    EXPECT_FALSE(plain.HasBOM());
    plain.SetHasBOM(true);
    EXPECT_EQ(plain.Text(), "\xEF\xBB\xBF[Main]\nName=x\n");
}

// A store whose written bytes would be taken for another encoding. Each row is the smallest
// store and write that lost the value.
struct TReadBackCase { const char* Name; std::string_view Bytes; const char* Value; };
std::ostream& operator<<(std::ostream& os, const TReadBackCase& c) { return os << c.Name; }

const TReadBackCase ReadBackCases[] = {
    {"CodePageBeginningLikeUtf16LE", std::string_view("\xFF\xFEx", 3), "vw"},
    {"CodePageBeginningLikeUtf16BE", std::string_view("\xFE\xFFx", 3), "vw"},
    {"CodePageLackingTheCharacter", std::string_view("[S]\nK=\xE9\n"), "\xE4\xB8\xAD"},
    {"CodePageFormingUtf8", std::string_view("[S]\nK=\xE9\n"), "\xC3\x83\xC2\xA9"},
    {"Utf8WithoutMarkGivenBytesThatAreNot", std::string_view("[S]\nK=x\n"), "\xE9"},
};

class IniReadBack : public ::testing::TestWithParam<TReadBackCase> {};

TEST_P(IniReadBack, AWrittenValueReadsBackAsWritten)
{
    const TReadBackCase& c = GetParam();
    TMemIniFile ini;
    ini.SetText(c.Bytes);
    ini.WriteString("S", "K", c.Value);
    TMemIniFile reread;
    reread.SetText(ini.Text());
    EXPECT_EQ(reread.ReadString("S", "K", "<missing>"), c.Value);
}

INSTANTIATE_TEST_SUITE_P(Stores, IniReadBack, ::testing::ValuesIn(ReadBackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Property: whatever the encoding and whatever is written, the written store reads back with
// the same sections, keys and values.
TEST(IniFile, EveryEncodingReadsBackWhatWasWritten)
{
    // Pieces of names and values: ASCII, Latin-1 and code-page characters, characters beyond
    // the code page and the basic plane, and the code-page spellings of byte-order marks.
    const std::vector<std::string> pieces = {"a", "Z", "7", " ", "_", ".", "\xC3\xA9", "\xC3\xBF\xC3\xBE", "\xC3\xBE\xC3\xBF",
                                             "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\xAF\xC2\xBB\xC2\xBF", "="};
    const std::string_view starts[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xFF", "\xFF\xFEx", "\xE9"};
    std::mt19937 random(12345);
    auto text = [&](int maxPieces, bool name) {
        std::string t;
        const int n = 1 + int(random() % unsigned(maxPieces));
        for (int i = 0; i < n; ++i) {
            const std::string& p = pieces[random() % pieces.size()];
            if (name && (p == "=" || p == " ")) continue;
            t += p;
        }
        return t.empty() ? std::string("k") : t;
    };
    const TIniEncoding encodings[] = {TIniEncoding::ieUTF8, TIniEncoding::ieCp1252, TIniEncoding::ieUTF16LE,
                                      TIniEncoding::ieUTF16BE};
    for (int round = 0; round < 400; ++round) {
        TMemIniFile ini;
        ini.SetText(starts[random() % std::size(starts)]);
        ini.SetEncoding(encodings[random() % std::size(encodings)]);
        if (random() % 2) ini.SetHasBOM(!ini.HasBOM());
        const int writes = 1 + int(random() % 6);
        for (int w = 0; w < writes; ++w) ini.WriteString(text(3, true), text(3, true), text(6, false));

        TMemIniFile reread;
        reread.SetText(ini.Text());
        ASSERT_EQ(reread.ReadSections(), ini.ReadSections()) << "round " << round;
        for (const std::string& section : ini.ReadSections())
            ASSERT_EQ(reread.ReadSectionValues(section), ini.ReadSectionValues(section)) << "round " << round;
    }
}

TEST(IniFile, Utf16FilesAreReadAndWrittenAsUtf16)
{
    for (bool bigEndian : {false, true}) {
        TMemIniFile ini;
        ini.SetText(Utf16("[Main]\r\nName=Caf\xC3\xA9\r\n", bigEndian));
        EXPECT_EQ(ini.Encoding(), bigEndian ? TIniEncoding::ieUTF16BE : TIniEncoding::ieUTF16LE);
        EXPECT_EQ(ini.ReadString("main", "name", ""), "Caf\xC3\xA9");
        ini.WriteInteger("Main", "N", 5);
        EXPECT_EQ(ini.Text(), Utf16("[Main]\r\nName=Caf\xC3\xA9\r\nN=5\r\n", bigEndian));
    }
}

TEST(IniFile, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "Norvik.cfg";
    WriteBytes(file, "[Main]\nA=1\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    TMemIniFile ini(file.string());
    ini.WriteInteger("Main", "A", 2);
    EXPECT_EQ(ReadBytes(file), "[Main]\nA=1\n");  // memory store: nothing written yet
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ReadBytes(file), "[Main]\nA=2\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    EXPECT_THROW(ini.SaveToFile((fs::path(dir.Path()) / "no-such-folder" / "x.ini").string()), EQuilloraError);
    EXPECT_THROW(ini.LoadFromFile((fs::path(dir.Path()) / "missing.ini").string()), EQuilloraError);
    EXPECT_EQ(ini.ReadInteger("Main", "A", 0), 2);  // a failed load keeps what was there
}

TEST(IniFile, AFailedSaveLeavesTheFileAndPlantedLinksAlone)
{
    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "Brush.cfg";
    TMemIniFile ini;
    for (int i = 0; i < 50; ++i) ini.WriteInteger("Main", "Key" + std::to_string(i), i);
    ExpectFailedWriteLeavesTarget<EQuilloraError>(file, "[Main]\nOld=1\n", [&] { ini.SaveToFile(file.string()); });
    ExpectPlantedLinksUntouched(file, [&] { ini.SaveToFile(file.string()); });
    EXPECT_EQ(ReadBytes(file), ini.Text());
}

TEST(IniFile, MissingFileGivesAnEmptyStoreAndTIniFileWritesThrough)
{
    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "Language.ini";
    TMemIniFile missing(file.string());
    EXPECT_TRUE(missing.ReadSections().empty());
    EXPECT_FALSE(fs::exists(file));

    TIniFile ini(file.string());
    ini.WriteInteger("Main", "Language", 2);
    EXPECT_EQ(ReadBytes(file), "[Main]\nLanguage=2\n");
    ini.DeleteKey("Main", "Language");
    EXPECT_EQ(ReadBytes(file), "[Main]\n");
}

} // namespace
