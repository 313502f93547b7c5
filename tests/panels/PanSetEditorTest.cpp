// The pan-set editor's text forms and random ramps: clipboard export and import (hostile text
// included), colour texts, and the number of ramps per pan count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>

#include "UiTestSupport.h"
#include "foundation/ui/ModalAnswerer.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "panels/colors/PanSet.h"
#include <QPlainTextEdit>

namespace quillora {
namespace {

// Feeds text to the free functions for clipboard and colour parsing, then drives a whole
// TDialogEditColorPans through the real application clipboard. Table rows supply a text and the
// result expected from it, and each row runs as its own named test. An imported name goes through
// SafePanSetName before it is compared, since the parser and the name cleaning are separate steps.
// The editor tests first load a set with AssignPanSet, so they can tell replaced contents from
// kept ones. Dialogs raised by an import are answered by a handler that the test installs and
// removes.
struct TClipCase {
    const char* Name;
    QString Text;
    std::vector<TColor> Colors;  // 0x00BBGGRR
    QString SetName;
};

// The rows show that a code may lack its # and use lower case, and that its bytes are swapped on
// reading: #3F201C becomes 0x1C203F. A first line can give both name and colour, while a quoted
// pair of codes counts as one token and gives no colour.
const TClipCase ClipCases[] = {
    {"ColonLineWithTwoCodes", "Tones: #3F201C, 3f201d; x", {0x1C203F, 0x1D203F}, "Tones- #3F201C, 3f201d; x"},
    {"FirstLineIsNameAndColour", "A0B1C2\r\n#010203\r\n", {0xC2B1A0, 0x030201}, "A0B1C2"},
    {"QuotedTextStaysOneToken", "Set\n\"#112233 #445566\"\n#778899", {0x998877}, "Set"},
    {"NoCodes", "just words", {}, "just words"},
};

class PanClipboard : public ::testing::TestWithParam<TClipCase> {};
TEST_P(PanClipboard, Imports)
{
    const TClipCase& c = GetParam();
    // The limit of 64 is far above the two colours a row yields at most, so capping plays no part
    // here.
    const TPanImport import = ParsePanClipboardText(c.Text, 64);
    EXPECT_EQ(import.Colors, c.Colors);
    EXPECT_EQ(SafePanSetName(import.Name, "old"), c.SetName);
}
INSTANTIATE_TEST_SUITE_P(Texts, PanClipboard, ::testing::ValuesIn(ClipCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PanClipboardText, ExportWritesNameAndRRGGBBLines)
{
    // Pure red stored under its colour name exports like any other.
    EXPECT_EQ(ColorToText(0x0000FF), "clRed");
    EXPECT_EQ(ParseColorText("clRed"), TColor(0x0000FF));
    // Export swaps the bytes back: 0xFF8000 holds blue FF, green 80 and red 00, so it is written
    // as #0080FF. The last line ends in CR LF too.
    EXPECT_EQ(PanSetClipboardText("Summer", {*ParseColorText("clRed"), 0xFF8000}), "Summer\r\n#FF0000\r\n#0080FF\r\n");
    // A $ prefix means hexadecimal in the stored blue-green-red order, without a swap; bare digits
    // are read as decimal.
    EXPECT_EQ(ParseColorText("$00E7C420"), TColor(0xE7C420));
    EXPECT_EQ(ParseColorText("15253527"), TColor(15253527));
    EXPECT_FALSE(ParseColorText("$ZZ"));
    // Nine hex digits need 33 bits, so the value must be refused and not cut down to 32.
    EXPECT_FALSE(ParseColorText("$1FFFFFFFF"));
    EXPECT_FALSE(ParseColorText("-5"));
}

TEST(PanClipboardText, MalformedCodeImportsNothing)
{
    // The five-digit code spoils the whole import: the valid #ABCDEF after it is not kept either.
    const TPanImport import = ParsePanClipboardText("Set\n#12345\n#ABCDEF", 64);
    EXPECT_TRUE(import.Malformed);
    EXPECT_TRUE(import.Colors.empty());
}

struct THostileClip {
    const char* Name;
    QString Text;
};

QString ManyCodes(int n)
{
    QString t = "Lots\n";
    // With 200000 codes the mask changes nothing and all colours differ, running from #000000 to
    // #030D3F, so merging duplicates could not bring the count under a limit.
    for (int i = 0; i < n; ++i) t += QString::asprintf("#%06X ", i & 0xFFFFFF);
    return t;
}

// The NUL is appended as a QChar because inside the literal it would end the C string and lose the
// rest of the name.
const THostileClip HostileClips[] = {
    {"TwoHundredThousandCodes", ManyCodes(200000)},
    {"MegabyteFirstLine", QString(1 << 20, 'n') + "\n#102030"},
    {"ControlCharactersInName", QString("Bad\x01\x02") + QChar(0) + "name\t\n#102030"},
    {"OnlyDots", "..\n#102030"},
};

class PanClipboardHostile : public ::testing::TestWithParam<THostileClip> {};
TEST_P(PanClipboardHostile, BoundedAndSaneName)
{
    const TPanImport import = ParsePanClipboardText(GetParam().Text, 48);
    EXPECT_LE(import.Colors.size(), 48u);
    // "Kept" is the fallback for a name with nothing usable in it, so the result must be non-empty
    // whatever the text was.
    const QString name = SafePanSetName(import.Name, "Kept");
    EXPECT_LE(name.size(), MaxPanSetNameLength);
    for (QChar ch : name) EXPECT_FALSE(ch.category() == QChar::Other_Control) << name.toStdString();
    EXPECT_NE(name, "..");
    EXPECT_FALSE(name.isEmpty());
}
INSTANTIATE_TEST_SUITE_P(Texts, PanClipboardHostile, ::testing::ValuesIn(HostileClips),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PanSetEditor, HostileClipboardIsCappedAndSaysWhatWasDropped)
{
    TDialogEditColorPans editor;
    editor.AssignPanSet("Mine", {{0x102030}, {""}}, 32);
    QApplication::clipboard()->setText(ManyCodes(200000));
    QStringList said;
    // The handler refers to the local list, so it has to be cleared before the test returns.
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        said << q.Text;
        return QString("OK");
    });
    // Dropping the surplus still counts as a successful import: the call returns true, fills the
    // set to MaxPanCount() and raises one message.
    EXPECT_TRUE(editor.ImportColorsFromClipBoard());
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(int(editor.Pans().Colors.size()), MaxPanCount());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("dropped")) << said[0].toStdString();
    EXPECT_EQ(editor.PanSetName(), "Lots");
}

TEST(PanSetEditor, ImportWithoutCodesWarnsAndKeepsTheSet)
{
    TDialogEditColorPans editor;
    editor.AssignPanSet("Mine", {{0x102030}, {"n"}}, 32);
    QApplication::clipboard()->setText("nothing here");
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QString("OK"); });
    EXPECT_FALSE(editor.ImportColorsFromClipBoard());
    TModalAnswerer::SetHandler({});
    EXPECT_EQ(editor.Pans().Colors, std::vector<TColor>{0x102030});
    EXPECT_EQ(editor.PanSetName(), "Mine");
}

struct TRandomCase {
    int Count, Runs;
};

class PanRandomize : public ::testing::TestWithParam<TRandomCase> {};
TEST_P(PanRandomize, RampsSortedBySaturation)
{
    const TRandomCase c = GetParam();
    TDialogEditColorPans editor;
    editor.AssignPanSet("R", {}, 32);
    editor.RandomizePans(c.Count, 1234);
    // The expected runs equal Count / 4 - 1, raised to at least 1: 16 gives 3 and 64 gives 15,
    // while 4 would give 0 and so becomes 1.
    EXPECT_EQ(editor.RandomRuns(), c.Runs);
    const auto colors = editor.Pans().Colors;
    ASSERT_EQ(int(colors.size()), c.Count);
    // Red sits in the low byte of a TColor, so the channels are unpacked in that order before Qt
    // computes the saturation.
    auto sat = [](TColor x) { return QColor(x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF).hsvSaturationF(); };
    for (std::size_t i = 1; i < colors.size(); ++i) EXPECT_LE(sat(colors[i - 1]), sat(colors[i]));
}
INSTANTIATE_TEST_SUITE_P(Counts, PanRandomize,
                         ::testing::Values(TRandomCase{4, 1}, TRandomCase{8, 1}, TRandomCase{16, 3}, TRandomCase{64, 15}),
                         [](const auto& info) { return "Pans" + std::to_string(info.param.Count); });

TEST(PanSetEditor, NamesFollowTheMemo)
{
    TDialogEditColorPans editor;
    editor.AssignPanSet("N", {{1, 2, 3}, {"a", "b", "c"}}, 32);
    test::GrabToPng(editor, "pan-set-editor");
    // Two lines for three pans: names match pans by position, and the third becomes empty instead
    // of keeping "c".
    editor.Names()->setPlainText("x\ny");
    const TPanSet p = editor.Pans();
    EXPECT_EQ(p.Names, (std::vector<std::string>{"x", "y", ""}));
}

} // namespace
} // namespace quillora
