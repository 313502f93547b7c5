// Batch processing run for real: documents and recordings through the headless player, exported
// with the image export; damaged inputs skipped and listed, names kept apart, aborts keeping what
// was written.

#include "input/InputTestUtil.h"

#include <gtest/gtest.h>

#include "files/ArtworkExport.h"
#include "files/BatchProcess.h"
#include "files/ImageConverter.h"
#include "files/Snapshotter.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "input/StrokeFile.h"
#include "playback/HeadlessBatchHost.h"
#include "playback/HeadlessPlayer.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <span>

namespace quillora {
namespace {

namespace fs = std::filesystem;

std::string StrokeText(float z)
{
    TStrokeFrameList frames;
    auto command = [&](char c, std::initializer_list<float> p) { frames.AddCommand(c, std::span<const float>(p.begin(), p.size())); };
    command('B', {7});
    command('l', {0, 20, 20, 40});
    AddStrokeAlongX(frames, -1.5f, 1.5f, z, 0.8f, 12, 4, 4);
    return StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
}

struct TCountingProgress : IDialogProgress {
    int Steps = 0, AbortAfterSteps = -1;
    void SetCaption(const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetDetail(const std::string&) override {}
    void SetStepCount(int) override {}
    void Step() override { ++Steps; }
    void SetSecondary(double) override {}
    bool Aborted() const override { return AbortAfterSteps >= 0 && Steps >= AbortAfterSteps; }
};

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

double Compare(const fs::path& a, const fs::path& b)
{
    const std::string cmd = "compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1";
    FILE* f = ::popen(cmd.c_str(), "r");
    char buf[128] = {};
    const std::size_t n = f ? std::fread(buf, 1, sizeof buf - 1, f) : 0;
    if (f) ::pclose(f);
    return n ? std::atof(buf) : -1.0;
}

class BatchGL : public test::TGLSuite {
protected:
    TTempDir Temp;
    fs::path Dir() const { return Temp.Path(); }
    std::unique_ptr<THeadlessPlayer> Player;
    std::unique_ptr<TSnapshotter> Snap;
    std::unique_ptr<TArtworkExport> Export;
    std::unique_ptr<THeadlessBatchHost> Host;

    void SetUp() override
    {
        test::TGLSuite::SetUp();
        THeadlessPlayerOptions o;
        o.Width = 128;
        o.Height = 96;
        Player = std::make_unique<THeadlessPlayer>(o);
        Snap = std::make_unique<TSnapshotter>(Player->Session());
        Export = std::make_unique<TArtworkExport>(*Snap);
        TSnapshotParams params;
        params.OutputDim = {128, 96};
        Host = std::make_unique<THeadlessBatchHost>(*Player, *Export, params);
    }
    void TearDown() override
    {
        Host.reset();
        Export.reset();
        Snap.reset();
        Player.reset();
        test::TGLSuite::TearDown();
    }
    // A document painted with one stroke at depth z.
    std::string Document(const fs::path& file, float z)
    {
        fs::create_directories(file.parent_path());
        const fs::path rec = Dir() / "tmp.qst";
        std::ofstream(rec) << StrokeText(z);
        Player->PlayFile(rec.string());
        Player->Settle(5);
        Player->SaveArtwork(file.string());
        return file.string();
    }
    TBatchProcessor Processor(const fs::path& out)
    {
        TBatchProcessor p;
        p.OutputFolder = out.string();
        p.IncludeTimeStamp = false;
        return p;
    }
};

TEST_F(BatchGL, ADamagedDocumentIsSkippedAndListedAndTheOthersAreWritten)
{
    TBatchProcessor p = Processor(Dir() / "out");
    p.Files = {Document(Dir() / "in" / "one.qaw", -0.3f), (Dir() / "in" / "two.qaw").string(),
               Document(Dir() / "in" / "three.qaw", 0.3f)};
    std::ofstream(Dir() / "in" / "two.qaw") << "not a document";
    TCountingProgress progress;
    const TBatchResult r = p.Run(*Host, &progress);
    ASSERT_TRUE(r.Started) << r.Message;
    EXPECT_FALSE(r.Aborted);
    EXPECT_EQ(Names(Dir() / "out"), (std::set<std::string>{"one.png", "three.png"}));
    EXPECT_EQ(r.ProgressText, "3 / 3");
    EXPECT_EQ(r.SkippedText, "(skipped 1)");
    EXPECT_NE(r.SkippedWarning().find("Skipped 1 files:\r" + (Dir() / "in" / "two.qaw").string() + "\rLast Error: "),
              std::string::npos) << r.SkippedWarning();
    EXPECT_NE(Compare(Dir() / "out" / "one.png", Dir() / "out" / "three.png"), 0.0) << "each its own document";
}

TEST_F(BatchGL, ARecordingPlaysAndIsExported)
{
    TBatchProcessor p = Processor(Dir() / "out");
    p.SrcFileMode = TSrcFileMode::sfStrokeFile;
    p.Format = TOutputFormat::ofWEBPLL;
    std::ofstream(Dir() / "stroke.qst") << StrokeText(0.0f);
    ASSERT_TRUE(p.AddFile((Dir() / "stroke.qst").string()));
    const int before = Player->StepCount();
    const TBatchResult r = p.Run(*Host, nullptr);
    EXPECT_TRUE(r.Skipped.empty()) << r.LastError;
    EXPECT_GT(Player->StepCount(), before + 20) << "the recording was played";
    EXPECT_EQ(Names(Dir() / "out"), (std::set<std::string>{"stroke.webp"}));
}

TEST_F(BatchGL, SameNamedInputsFromTwoFoldersGiveTwoOutputs)
{
    TBatchProcessor p = Processor(Dir() / "out");
    p.IncludeTimeStamp = true;
    p.TimeStamp = [] { return std::string("20260101_1200"); };
    p.Files = {Document(Dir() / "x" / "a.qaw", -0.3f), Document(Dir() / "y" / "a.qaw", 0.3f)};
    const TBatchResult r = p.Run(*Host, nullptr);
    EXPECT_EQ(Names(Dir() / "out"), (std::set<std::string>{"a_Snap_20260101_1200.png", "a_Snap_20260101_1200_2.png"}));
    ASSERT_EQ(r.Written.size(), 2u);
    // A second run in the same minute writes beside them, not over them.
    p.Files.resize(1);
    p.Run(*Host, nullptr);
    EXPECT_EQ(Names(Dir() / "out").size(), 3u);
}

TEST_F(BatchGL, AnAbortKeepsTheFinishedFiles)
{
    TBatchProcessor p = Processor(Dir() / "out");
    p.Files = {Document(Dir() / "in" / "one.qaw", -0.3f), Document(Dir() / "in" / "two.qaw", 0.3f)};
    TCountingProgress progress;
    progress.AbortAfterSteps = 2;  // after the first file's export
    const TBatchResult r = p.Run(*Host, &progress);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(Names(Dir() / "out"), (std::set<std::string>{"one.png"}));
}

TEST_F(BatchGL, WithoutTheConverterNothingRuns)
{
    SetConverterFolder((Dir() / "nothing").string());
    TBatchProcessor p = Processor(Dir() / "out");
    p.Files = {Document(Dir() / "in" / "one.qaw", -0.3f)};
    const TBatchResult r = p.Run(*Host, nullptr);
    SetConverterFolder("");
    EXPECT_FALSE(r.Started);
    EXPECT_NE(r.Message.find("missing"), std::string::npos) << r.Message;
    EXPECT_FALSE(fs::exists(Dir() / "out"));
}

// ---- the list ----------------------------------------------------------------------------------

TEST(BatchList, ExtensionsMatchWhateverTheirCase)
{
    TTempDir temp;
    const fs::path d = temp.Path();
    for (const char* n : {"B.QAW", "a.qaw", "c.png", "d.Qaw"}) std::ofstream(d / n) << "x";
    TBatchProcessor p;
    EXPECT_TRUE(p.AddFile((d / "B.QAW").string()));
    EXPECT_FALSE(p.AddFile((d / "c.png").string()));
    EXPECT_EQ(p.LastError, "File type not recognized");
    EXPECT_FALSE(p.AddFile((d / "missing.qaw").string()));
    EXPECT_EQ(p.LastError, "File not exist");
    const auto scanned = ScanSourceFolder(d.string(), TSrcFileMode::sfArtwork);
    EXPECT_EQ(scanned, (std::vector<std::string>{(d / "B.QAW").string(), (d / "a.qaw").string(), (d / "d.Qaw").string()}));
    EXPECT_TRUE(ScanSourceFolder("", TSrcFileMode::sfArtwork).empty()) << "an empty name scans nothing";
    // A path longer than 255 characters is kept whole.
    const fs::path deep = d / std::string(200, 'd') / std::string(200, 'e');
    fs::create_directories(deep);
    std::ofstream(deep / "long.qaw") << "x";
    ASSERT_TRUE(p.AddFile((deep / "long.qaw").string()));
    EXPECT_EQ(p.Files.back(), (deep / "long.qaw").string());
}

struct TNoHost : IBatchHost {
    bool LoadDocument(const std::string&, std::string&) override { return true; }
    bool LoadDryStrokeMap(const std::string&, std::string&) override { return true; }
    bool LoadRecording(const std::string&, std::string&) override { return true; }
    bool PlayRecording(const std::function<bool()>&, std::string&) override { return true; }
    std::vector<std::pair<int, std::string>> Frames;
    bool LoadEffectFrames(int i, const std::string&, const std::string& c, std::string&) override
    {
        Frames.emplace_back(i, c);
        return true;
    }
    TFileIOResult Export(const std::string&, TOutputFormat, IDialogProgress*, std::string&) override { return TFileIOResult::srSuccess; }
    bool ConverterPresent(std::string&) override { return true; }
    bool DryingInProgress() override { return false; }
    void AdvanceDrying() override {}
};

TEST(BatchList, SequencesPairColourMapsAndNeedAtLeastOne)
{
    TTempDir temp;
    TNoHost host;
    TBatchProcessor p;
    p.SrcFileMode = TSrcFileMode::sfSFX;
    p.OutputFolder = temp.Path();
    p.Files = {"c0.png", "c1.png", "c2.png"};
    EXPECT_FALSE(p.Run(host, nullptr).Started) << "no colour maps";
    p.ColorMaps = {"m0.png", " ", "m1.png"};
    p.Run(host, nullptr);
    EXPECT_EQ(host.Frames, (std::vector<std::pair<int, std::string>>{{0, "m0.png"}, {1, "m1.png"}, {2, "m0.png"}}));
    host.Frames.clear();
    p.ColorMapMode = TColorMapMode::cmFirstOnly;
    p.Run(host, nullptr);
    EXPECT_EQ(host.Frames, (std::vector<std::pair<int, std::string>>{{0, "m0.png"}, {1, "m0.png"}, {2, "m0.png"}}));
}

} // namespace
} // namespace quillora
