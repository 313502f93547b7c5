// Frame names with their index zero-padded, and the folder renamed after the pattern without
// ever replacing a file.

#include "files/FilenameFormatter.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// The order of directory_iterator is unspecified, so the names are sorted to make comparisons
// repeatable. Only the folder's own entries are listed, without their path.
std::vector<std::string> SortedNames(const fs::path& d)
{
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(d)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

TEST(FilenameFormatter, PatternsFormatTheIndex)
{
    TFilenameFormatter f;
    EXPECT_EQ(f.FormatFilename("/a/Testfilename[2]suffix.png"), "/a/Testfilename[0002]suffix.png");
    EXPECT_EQ(f.FormatFilename("plain.png"), "[0000]plain.png") << "no enclosure: index 0 at the front";
    // With this prefix type the digits are dropped and the enclosure stays, so "f[7]" becomes
    // "f[]".
    f.OutputPrefixType = TOutputPrefixType::ptJustEnclosure;
    EXPECT_EQ(f.FormatFilename("f[7].png"), "f[].png");
    // One formatter serves the whole test, so Init has to undo the settings of the step before;
    // otherwise the "0012" expected below would be missing.
    f.Init();
    f.OutputPos = TOutputPos::opEnd;
    // Only the output enclosure changes: the index is still found between square brackets and
    // written between round ones.
    f.LeftEnclosureOut = "(";
    f.RightEnclosureOut = ")";
    EXPECT_EQ(f.FormatFilename("f[12].png"), "f(0012).png");
    f.Init();
    std::string error;
    // An index that is no number is reported here and then handled like a missing enclosure, with
    // index 0 put at the front.
    f.OnError = [&](const std::string& e) { error = e; };
    EXPECT_EQ(f.FormatFilename("f[ab].png"), "[0000]f[ab].png");
    EXPECT_NE(error.find("ab"), std::string::npos);
    EXPECT_NE(CheckEnclosure("a/b"), "");
    EXPECT_EQ(CheckEnclosure("{"), "");
}

TEST(FilenameFormatter, TenFramesSortInOrderAfterRenaming)
{
    TTempDir temp;
    const fs::path d = temp.Path();
    std::vector<std::string> list;
    for (int i = 1; i <= 10; ++i) {
        const fs::path p = d / ("f[" + std::to_string(i) + "].png");
        // The temporary stream closes at the end of the statement, so the number is on disk before
        // the renaming starts.
        std::ofstream(p) << i;
        list.push_back(p.string());
    }
    // ']' sorts after '0', so the order begins f[10], f[1], f[2].
    EXPECT_LT(SortedNames(d)[1], "f[2].png") << "f[10] sorts before f[2]";
    const TFilenameRenameResult r = TFilenameFormatter{}.FormatFilenames(list);
    EXPECT_EQ(r.Renamed, 10);
    EXPECT_TRUE(r.Message.empty()) << r.Message;
    const auto names = SortedNames(d);
    ASSERT_EQ(names.size(), 10u);
    for (int i = 1; i <= 10; ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "f[%04d].png", i);
        // With four digits the name order equals the frame order, so frame i stands at i - 1.
        EXPECT_EQ(names[std::size_t(i - 1)], want);
        std::ifstream in(d / want);
        int v = 0;
        in >> v;
        EXPECT_EQ(v, i) << "each file keeps its content";
    }
}

TEST(FilenameFormatter, CollisionsAreRefusedAndNothingIsReplaced)
{
    TTempDir temp;
    const fs::path d = temp.Path();
    // Both a files would become a[0001].png, and b[2].png would become b[0002].png, which exists
    // but is not in the list. Each file holds its own name, so a replaced file would show.
    for (const char* n : {"a[1].png", "a[01].png", "b[2].png", "b[0002].png"}) std::ofstream(d / n) << n;
    const std::vector<std::string> list = {(d / "a[1].png").string(), (d / "a[01].png").string(), (d / "b[2].png").string()};
    const TFilenameRenameResult r = TFilenameFormatter{}.FormatFilenames(list);
    EXPECT_EQ(r.Renamed, 0);
    EXPECT_EQ(r.Failures.size(), 3u);
    EXPECT_NE(r.Message.find("cannot rename 3 file(s) (out of 3)"), std::string::npos) << r.Message;
    EXPECT_EQ(SortedNames(d), (std::vector<std::string>{"a[01].png", "a[1].png", "b[0002].png", "b[2].png"}));
    std::ifstream in(d / "b[0002].png");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "b[0002].png");
}

} // namespace
} // namespace quillora
