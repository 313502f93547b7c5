#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "InputTestUtil.h"
#include "WriteAsideTestUtil.h"
#include "foundation/TestTempDir.h"
#include "input/StrokeFile.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

TStrokeFrameList NumberedPoses(int count)
{
    TStrokeFrameList list;
    for (int i = 0; i < count; ++i) list.Add(TStrokeFrame::Pose(Post(float(i), 1, 0, 0)));
    return list;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(StrokeFileText, HeaderThenOneCrLfLinePerFrame)
{
    TStrokeFrameList list;
    list.Add(TStrokeFrame::Pose(Post(1, 2, 3, 0.5f, -18, -23, 0)));
    list.Add(Cmd('c'));
    const std::vector<std::string> lines = Lines(StrokeFileText(list, 0, 1, "2026-01-02 03:04:05"));
    const std::vector<std::string> expected = {
        "# Quillora Stroke File v0.6",
        "# Record time: 2026-01-02 03:04:05",
        "# Format:",
        "# Stroke \"s\" [x y z Pitch Roll Turn Pressure]",
        "# Color Loading \"l\" [Node# R G B]",
        "s   1.00000   3.00000   2.00000 -18.00000 -23.00000   0.00000   0.50000 ",
        "c",
    };
    EXPECT_EQ(lines, expected);
}

struct TRangeCase {
    const char* Name;
    int Start, End;
    int FirstWritten, LastWritten;   // -1, -1: no frame lines
};
std::ostream& operator<<(std::ostream& os, const TRangeCase& c) { return os << c.Name; }

const TRangeCase RangeCases[] = {
    {"SelectionStartsOneEarlier", 10, 20, 9, 20},
    {"FromFrameOneAsGiven", 1, 20, 1, 20},
    {"WholeList", 0, 29, 0, 29},
    {"EndBeyondListIsBounded", 25, 99, 24, 29},
    {"NegativeStartIsBounded", -5, 2, 0, 2},
    {"EmptyRange", 5, 3, -1, -1},
};

class StrokeFileRange : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(StrokeFileRange, WritesTheFrames)
{
    const TRangeCase& c = GetParam();
    const TStrokeFrameList frames = NumberedPoses(30);
    const TStrokeFrameList written = ParseStrokeFileText(StrokeFileText(frames, c.Start, c.End, "t"), "range");
    if (c.FirstWritten < 0) {
        EXPECT_EQ(written.Count(), 0);
        return;
    }
    ASSERT_EQ(written.Count(), c.LastWritten - c.FirstWritten + 1);
    EXPECT_EQ(written[0], frames[c.FirstWritten]);
    EXPECT_EQ(written[written.Count() - 1], frames[c.LastWritten]);
}

INSTANTIATE_TEST_SUITE_P(Ranges, StrokeFileRange, ::testing::ValuesIn(RangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TVersionCase {
    const char* Name;
    std::string Text;
    TStrokeFrameList Expected;
};
std::ostream& operator<<(std::ostream& os, const TVersionCase& c) { return os << c.Name; }

TStrokeFrameList ListOf(std::initializer_list<TStrokeFrame> frames)
{
    TStrokeFrameList list;
    for (const TStrokeFrame& f : frames) list.Add(f);
    return list;
}

std::vector<TVersionCase> VersionCases()
{
    const std::string pose = "s 1 2 3 0 0 0 0.5\r\n";
    return {
        {"Current", "# Quillora Stroke File v0.6\r\n" + pose, ListOf({TStrokeFrame::Pose(Post(1, 3, 2, 0.5f))})},
        {"Legacy04ReadsXYZ", "# Quillora Stroke File v0.4\r\n" + pose, ListOf({TStrokeFrame::Pose(Post(1, 2, 3, 0.5f))})},
        {"Legacy04WithLfOnly", "# Quillora Stroke File v0.4\ns 1 2 3 0 0 0 0.5\n", ListOf({TStrokeFrame::Pose(Post(1, 2, 3, 0.5f))})},
        // The 0.3 layout: three header lines, the last line of the file is not a frame.
        {"Legacy03SkipsItsHeader", "Quillora Stroke File 0.3\r\nFormat x y z\r\nstrokes\r\n" + pose + "c\r\nend\r\n",
         ListOf({TStrokeFrame::Pose(Post(1, 2, 3, 0.5f)), Cmd('c')})},
        {"NoHeader", pose, ListOf({TStrokeFrame::Pose(Post(1, 3, 2, 0.5f))})},
        {"Empty", "", ListOf({})},
    };
}

class StrokeFileVersion : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(StrokeFileVersion, ReadsPosesInItsOrder)
{
    EXPECT_EQ(ParseStrokeFileText(GetParam().Text, "version"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Files, StrokeFileVersion, ::testing::ValuesIn(VersionCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StrokeFileText, BadLineIsNamedWithItsNumber)
{
    const std::string text = "# Quillora Stroke File v0.6\r\nc\r\nB 12\r\nB twelve\r\nc\r\n";
    try {
        ParseStrokeFileText(text, "strokes.qst");
        FAIL() << "a malformed number was accepted";
    } catch (const EStrokeFileError& e) {
        EXPECT_NE(std::string(e.what()).find("strokes.qst: line 4"), std::string::npos) << e.what();
    }
}

// Whole-number values just past a half read as the whole number they round to, so a file read
// once writes back as one that reads the same: "L 0.500002 0 10001" is a layer cycle whose third
// value is unused; written with five decimals as 0.5 it would round to a layer move and be refused.
TEST(StrokeFileText, WholeValuesNearAHalfSurviveAWriteAndRead)
{
    const std::string text = "# Quillora Stroke File v0.6\r\nL 0.500002 0 10001\r\nB 12.500002\r\nC 2.4999\r\n";
    const TStrokeFrameList frames = ParseStrokeFileText(text, "near.qst");
    ASSERT_EQ(frames.Count(), 3);
    const TStrokeFrameList again = ParseStrokeFileText(StrokeFileText(frames, 0, frames.Count() - 1, "t"), "again.qst");
    EXPECT_TRUE(again == frames);
    EXPECT_EQ(RoundParam(again[1].Params[0]), 13);
    EXPECT_EQ(RoundParam(again[2].Params[0]), 2);
}

TEST(StrokeFileDisk, WriteReplacesAndReadsBack)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/a.QST";
    WriteWholeFile(file, "old");
    const TStrokeFrameList frames = NumberedPoses(3);
    WriteStrokeFile(file, StrokeFileText(frames, 0, 2, "t"));
    EXPECT_EQ(ReadStrokeFile(file), frames);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "no temporary file is left";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_write, fs::perms::none);
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_read, fs::perms::none);
    EXPECT_THROW(ReadStrokeFile(dir.Path() + "/missing.QST"), EStrokeFileError);
}

TEST(StrokeFileDisk, AFailedWriteLeavesTheFileAndPlantedLinksAlone)
{
    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "a.QST";
    const std::string text = StrokeFileText(NumberedPoses(50), 0, 49, "t");
    ExpectFailedWriteLeavesTarget<EStrokeFileError>(file, "old strokes", [&] { WriteStrokeFile(file.string(), text); });
    ExpectPlantedLinksUntouched(file, [&] { WriteStrokeFile(file.string(), text); });
    EXPECT_EQ(ReadStrokeFile(file.string()), NumberedPoses(50));
}

// ---------------------------------------------------------------- memory of the frames

// Empty lines are frames that only keep time; a run of them is one entry however long. (Each
// used to be a whole frame: 64 MiB of line breaks took 13 GB.)
TEST(StrokeFrameMemory, ARunOfEmptyLinesIsOneEntry)
{
    const std::string text(1000000, '\n');
    const TStrokeFrameList frames = ParseStrokeFileText(text, "blank");
    EXPECT_EQ(frames.Count(), 1000000);
    EXPECT_LT(frames.MemoryBytes(), 1024);
    EXPECT_EQ(frames[999999].Command, TStrokeFrame::EmptyLineCommand);
}

// Runs split and join where other frames stand, and every frame reads back as it was added.
TEST(StrokeFrameMemory, RunsKeepEveryFrameAndJoinWhenCut)
{
    const TStrokeFrame blank = Cmd(TStrokeFrame::EmptyLineCommand);
    const TStrokeFrame pose = TStrokeFrame::Pose(Post(1, 2, 3, 0.5f, -18, -23, 7));
    const TStrokeFrame size = Cmd('B', {12});
    const TStrokeFrame zeroSize = Cmd('B', {0});
    const std::vector<TStrokeFrame> added = {blank, blank, Cmd('S'), Cmd('S'), blank, pose, size, zeroSize, zeroSize, Cmd('S'), blank, blank};
    TStrokeFrameList list;
    for (const TStrokeFrame& f : added) list.Add(f);
    ASSERT_EQ(list.Count(), int(added.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], added[std::size_t(i)]) << "frame " << i;

    // Without the commands between them the blank runs are one: the same list as built so.
    list.DeleteRange(2, 3);
    TStrokeFrameList joined;
    for (const TStrokeFrame& f : {blank, blank, blank, pose, size, zeroSize, zeroSize, Cmd('S'), blank, blank}) joined.Add(f);
    EXPECT_EQ(list, joined);
    TStrokeFrameList three;
    for (int i = 0; i < 3; ++i) three.Add(blank);
    joined.DeleteRange(3, 9);
    EXPECT_EQ(joined, three);
}

// A recording whose frames would take more than the budget is refused before they are made,
// with the limit in the message. The smallest such text: bare pose letters, each an entry.
TEST(StrokeFrameMemory, ARecordingBeyondTheBudgetIsRefusedNamingTheLimit)
{
    const std::int64_t poses = MaxRecordingFrameBytes / (TStrokeFrameList::EntryBytes + 7 * TStrokeFrameList::NumberBytes) + 1;
    std::string text;
    text.reserve(std::size_t(poses) * 2);
    for (std::int64_t i = 0; i < poses; ++i) text += "s\n";
    try {
        ParseStrokeFileText(text, "huge.QST");
        ADD_FAILURE() << "accepted";
    } catch (const EStrokeFileError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("huge.QST: ", 0), 0u) << what;
        EXPECT_NE(what.find(std::to_string(MaxRecordingFrameBytes >> 20) + " MiB a recording may use"), std::string::npos) << what;
    }
}

// ---------------------------------------------------------------- painting recordings

class PaintingRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings = Dir.Path() + "/Config/";
        fs::create_directories(Settings + "sub");
        WriteWholeFile(Settings + "Brush.cfg", "[Brush]\nSize=12\n");
        WriteWholeFile(Settings + "Colors.cfg", "[Colors]\nPreset=3\n");
        WriteWholeFile(Settings + "sub/Ignored.cfg", "subfolders are not packed");
        Frames = ListOf({Up(0), TStrokeFrame::Pose(Post(1, 0, 2, 0.5f)), Cmd('w', {0.5f}), Up(1)});
        Text = StrokeFileText(Frames, 0, Frames.Count() - 1, "t");
    }
    std::vector<std::string> ListWithUnzip(const std::string& archive)
    {
        int status = -1;
        const std::string out = RunCommand(std::string(QUILLORA_UNZIP) + " -Z1 " + ShellQuote(archive), &status);
        EXPECT_EQ(status, 0) << out;
        return Split(out);
    }
    std::vector<std::string> ListWithPython(const std::string& archive)
    {
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "for i in z.infolist():\n"
            "    assert i.compress_type == zipfile.ZIP_DEFLATED, i.filename\n"
            "    print(i.filename)\n";
        int status = -1;
        const std::string out =
            RunCommand(std::string(QUILLORA_PYTHON3) + " -c " + ShellQuote(script) + " " + ShellQuote(archive), &status);
        EXPECT_EQ(status, 0) << out;
        return Split(out);
    }
    static std::vector<std::string> Split(const std::string& out)
    {
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            if (end > start) names.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TTempDir Dir;
    std::string Settings;
    TStrokeFrameList Frames;
    std::string Text;
};

TEST_F(PaintingRecording, ListsWithUnzipAndPython)
{
    const std::string archive = Dir.Path() + "/Flowers.QPT";
    WritePaintingRecording(archive, Settings, Text);
    const std::vector<std::string> expected = {"Flowers.QST", "Settings/Brush.cfg", "Settings/Colors.cfg"};
    if (std::string(QUILLORA_UNZIP).empty() || !fs::exists(QUILLORA_UNZIP)) {
        ADD_FAILURE() << "unzip is not installed; the archive was listed with Python only";
    } else {
        EXPECT_EQ(ListWithUnzip(archive), expected);
    }
    EXPECT_EQ(ListWithPython(archive), expected);
}

TEST_F(PaintingRecording, ReadsBackFramesAndSettings)
{
    const std::string archive = Dir.Path() + "/Flowers.QPT";
    WritePaintingRecording(archive, Settings, Text);
    TTempDir out;
    EXPECT_EQ(ReadPaintingRecording(archive, out.Path()), Frames);
    EXPECT_EQ(ReadWholeFile(out.Path() + "/Brush.cfg"), "[Brush]\nSize=12\n");
    EXPECT_EQ(ReadWholeFile(out.Path() + "/Colors.cfg"), "[Colors]\nPreset=3\n");
}

TEST_F(PaintingRecording, RenamedArchiveFindsItsStrokeFile)
{
    const std::string archive = Dir.Path() + "/Flowers.QPT";
    WritePaintingRecording(archive, Settings, Text);
    const std::string renamed = Dir.Path() + "/Garden.qpt";
    fs::rename(archive, renamed);
    TTempDir out;
    EXPECT_EQ(ReadPaintingRecording(renamed, out.Path()), Frames);
}

TEST_F(PaintingRecording, SavingTouchesNothingBesideIt)
{
    const std::string archive = Dir.Path() + "/Flowers.QPT";
    WriteWholeFile(Dir.Path() + "/Flowers.QST", "the user's own stroke file");
    WritePaintingRecording(archive, Settings, Text);
    EXPECT_EQ(ReadWholeFile(Dir.Path() + "/Flowers.QST"), "the user's own stroke file");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Config", "Flowers.QPT", "Flowers.QST"}));
}

TEST_F(PaintingRecording, FailedSaveKeepsTheOldArchive)
{
    const std::string archive = Dir.Path() + "/Flowers.QPT";
    WritePaintingRecording(archive, Settings, Text);
    const std::string before = ReadWholeFile(archive);
    EXPECT_THROW(WritePaintingRecording(archive, Dir.Path() + "/NoSuchConfig/", "x"), EStrokeFileError);
    EXPECT_THROW(WritePaintingRecording(Dir.Path() + "/NoSuchFolder/A.QPT", Settings, Text), EStrokeFileError);
    EXPECT_EQ(ReadWholeFile(archive), before);
    ExpectFailedWriteLeavesTarget<EStrokeFileError>(archive, before, [&] { WritePaintingRecording(archive, Settings, Text); });
    ExpectPlantedLinksUntouched(archive, [&] { WritePaintingRecording(archive, Settings, Text); });
    EXPECT_EQ(ReadPaintingRecording(archive, Dir.Path()), Frames);
}

// An archive written entry by entry with any names, as a crafted file would be.
void WriteRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
}

struct TCraftedCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Entries;
    bool Loads;
};
std::ostream& operator<<(std::ostream& os, const TCraftedCase& c) { return os << c.Name; }

const std::string ValidText = "# Quillora Stroke File v0.6\r\nc\r\n";

std::vector<TCraftedCase> CraftedCases()
{
    return {
        {"ParentInSettings", {{"Settings/../../escaped.cfg", "x"}, {"A.QST", ValidText}}, false},
        {"ParentAtRoot", {{"../escaped.cfg", "x"}, {"A.QST", ValidText}}, false},
        {"ParentWithBackslash", {{"Settings\\..\\..\\escaped.cfg", "x"}, {"A.QST", ValidText}}, false},
        {"AbsolutePath", {{"/tmp/escaped.cfg", "x"}, {"A.QST", ValidText}}, false},
        {"DriveLetter", {{"C:/escaped.cfg", "x"}, {"A.QST", ValidText}}, false},
        {"NoStrokeFile", {{"Settings/a.cfg", "x"}}, false},
        {"TwoStrokeFilesNeitherNamed", {{"B.QST", ValidText}, {"C.QST", ValidText}}, false},
        {"MalformedStrokeFile", {{"A.QST", "B twelve\r\n"}}, false},
        {"OversizedSettingsEntry", {{"Settings/big.cfg", std::string(std::size_t(MaxSettingsEntryBytes) + 1, 'x')}, {"A.QST", ValidText}}, false},
        {"OversizedAfterGoodEntry",
         {{"Settings/a.cfg", "x"}, {"Settings/big.cfg", std::string(std::size_t(MaxSettingsEntryBytes) + 1, 'x')}, {"A.QST", ValidText}},
         false},
        {"NamedOneOfTwo", {{"B.QST", "B twelve\r\n"}, {"A.qst", ValidText}}, true},
        {"OtherEntriesIgnored", {{"readme.txt", "x"}, {"Settings/sub/deep.cfg", "x"}, {"sub/X.QST", "x"}, {"A.QST", ValidText}}, true},
    };
}

class PaintingRecordingCrafted : public ::testing::TestWithParam<TCraftedCase> {};

TEST_P(PaintingRecordingCrafted, RefusedWithNothingWrittenOutside)
{
    const TCraftedCase& c = GetParam();
    TTempDir dir;
    const std::string archive = dir.Path() + "/A.QPT";
    WriteRawZip(archive, c.Entries);
    const std::string into = dir.Path() + "/into/";
    fs::create_directories(into);
    if (c.Loads) {
        EXPECT_EQ(ReadPaintingRecording(archive, into), ListOf({Cmd('c')}));
    } else {
        EXPECT_THROW(ReadPaintingRecording(archive, into), EStrokeFileError);
        EXPECT_TRUE(fs::is_empty(into)) << "a refused archive writes nothing";
    }
    EXPECT_FALSE(fs::exists(dir.Path() + "/escaped.cfg"));
    EXPECT_FALSE(fs::exists("/tmp/escaped.cfg"));
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_TRUE(e.path() == archive || e.path().string().rfind(into, 0) == 0 || e.path().string() + "/" == into) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Archives, PaintingRecordingCrafted, ::testing::ValuesIn(CraftedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PaintingRecordingRead, NotAnArchiveIsRefused)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/A.QPT";
    WriteWholeFile(file, "# Quillora Stroke File v0.6\r\nc\r\n");
    EXPECT_THROW(ReadPaintingRecording(file, dir.Path()), EStrokeFileError);
    EXPECT_THROW(ReadPaintingRecording(dir.Path() + "/missing.QPT", dir.Path()), EStrokeFileError);
}

} // namespace
} // namespace quillora
