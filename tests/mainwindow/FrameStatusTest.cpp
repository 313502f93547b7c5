/*
 * Checks the text of the main window's caption, the frame rate averages, the shortest time between
 * frames and the sources that can pause the painting, all without opening a window. The caption
 * rows start from one common set of values, change a few and compare the whole text, so a piece
 * that moves or goes missing shows up. The pause rows play a string of letters on a fresh object
 * and look at the state after the last one. Zero, negative, infinite and NaN inputs are included
 * because these values are divided by or shown to the painter.
 */
#include "mainwindow/FrameStatus.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace quillora {
namespace {

// Set changes only the fields its row is about; Expected is the complete caption, separators
// included.
struct TCaptionCase {
    const char* Name;
    void (*Set)(TCaptionInfo&);
    const char* Expected;
};

// Fields not set here keep their defaults, which give "New Artwork" and no extra pieces. The rate
// of 59.6 shows that the caption rounds, to 60, rather than cutting off to 59.
TCaptionInfo BaseInfo()
{
    TCaptionInfo info;
    info.PictureWidth = 1536;
    info.PictureHeight = 1024;
    info.PixelScaling = 1.5f;
    info.FPS = 59.6f;
    return info;
}

class CaptionTable : public testing::TestWithParam<TCaptionCase> {};

TEST_P(CaptionTable, JoinsThePiecesInOrder)
{
    // Each row works on its own copy, so no setting carries over to the next.
    TCaptionInfo info = BaseInfo();
    GetParam().Set(info);
    EXPECT_EQ(BuildWindowCaption(info), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, CaptionTable,
    testing::Values(
        TCaptionCase{"plain", [](TCaptionInfo&) {}, "New Artwork (1536 x 1024) Zoom 1.5x - 60 FPS - Quillora"},
        TCaptionCase{"idling", [](TCaptionInfo& i) { i.Idling = true; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - Idling - Quillora"},
        TCaptionCase{"version", [](TCaptionInfo& i) { i.ShowFileVersion = true; i.FileVersion = 7; },
                     "New Artwork (1536 x 1024) (v7) Zoom 1.5x - 60 FPS - Quillora"},
        TCaptionCase{"message", [](TCaptionInfo& i) { i.CaptionMsg = "File packing in background 33%"; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - File packing in background 33% - 60 FPS - Quillora"},
        TCaptionCase{"debug",
                     [](TCaptionInfo& i) {
                         // Several pieces at once fix their order: window size, mouse note,
                         // single-frame note, frame number and then the rate. BrushDrivingEnabled
                         // is switched off because its note appears when it is false.
                         i.DebugMode = true; i.ClientWidth = 800; i.ClientHeight = 600;
                         i.BrushDrivingEnabled = false; i.SingleFrameMode = true; i.FrameCount = 42;
                     },
                     "New Artwork (1536 x 1024) Zoom 1.5x - win (800 x 600) (Mouse not moving brush) "
                     "(Single-Frame mode - press Space to step) - Frame 42 - 60 FPS - Quillora"},
        TCaptionCase{"compatibility", [](TCaptionInfo& i) { i.OpenGL21Mode = true; i.CompatibilityMode = true; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - OpenGL 2.1 mode - Compatibility mode - 60 FPS - Quillora"},
        TCaptionCase{"paused", [](TCaptionInfo& i) { i.PausedByUser = true; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - 60 FPS (paused) - Quillora"},
        TCaptionCase{"lite", [](TCaptionInfo& i) { i.SystemMode = TSystemMode::smLite; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - 60 FPS - Quillora (Lite Mode)"},
        TCaptionCase{"liteplus", [](TCaptionInfo& i) { i.SystemMode = TSystemMode::smLitePlus; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - 60 FPS - Quillora (Lite+ Mode)"},
        TCaptionCase{"nan rate", [](TCaptionInfo& i) { i.FPS = std::nanf(""); },
                     "New Artwork (1536 x 1024) Zoom 1.5x - 0 FPS - Quillora"},
        TCaptionCase{"infinite rate", [](TCaptionInfo& i) { i.FPS = INFINITY; },
                     "New Artwork (1536 x 1024) Zoom 1.5x - 0 FPS - Quillora"}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in test names, so "nan rate" becomes "nan_rate".
        std::string n = info.param.Name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(MainWindowCaption, KeepsTheDecimalPointInACommaLocale)
{
    test::TCommaLocale comma;
    // On a machine without such a locale the check would prove nothing, so the test is reported as
    // skipped instead of passed.
    if (!comma.Active) GTEST_SKIP() << "no comma-decimal locale here";
    TCaptionInfo info = BaseInfo();
    info.PixelScaling = 0.75f;
    const std::string caption = BuildWindowCaption(info);
    // The pattern wants a point and exactly one decimal, so 0.75 may round either way, but "0,8x"
    // fails.
    EXPECT_TRUE(std::regex_match(caption, std::regex(R"(^New Artwork \((\d+) x (\d+)\) Zoom \d+\.\dx - (\d+ FPS|Idling) - Quillora$)")))
        << caption;
    // Leaves out the first four characters and compares the number with its leading space.
    EXPECT_EQ(FormatZoomFactor(2.5f).substr(4), " 2.5x");
}

TEST(MainWindowRates, NoSamplesOrNoTimeGiveZeroNeverNaN)
{
    // Zero frames over zero seconds would be NaN and ten over zero infinite; both must come out as
    // 0.
    EXPECT_EQ(FramesPerSecond(0, 0.0), 0.0);
    EXPECT_EQ(FramesPerSecond(10, 0.0), 0.0);
    EXPECT_EQ(FramesPerSecond(0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(FramesPerSecond(30, 2.0), 15.0);
    TAverageFPS avg;
    EXPECT_EQ(avg.Overall.Value(), 0.0);
    EXPECT_EQ(avg.Stroking.Value(), 0.0);
    // A NaN sample is dropped without being counted. Once added to a sum it would turn every later
    // average into NaN.
    avg.UpdateNewValue(std::nan(""), false);
    EXPECT_EQ(avg.Overall.Count, 0);
    // The flag sends a sample to Stroking when true and to Idle when false, and both go into
    // Overall: (30 + 50) / 2 = 40.
    avg.UpdateNewValue(30, true);
    avg.UpdateNewValue(50, false);
    EXPECT_DOUBLE_EQ(avg.Overall.Value(), 40.0);
    EXPECT_DOUBLE_EQ(avg.Stroking.Value(), 30.0);
    EXPECT_DOUBLE_EQ(avg.Idle.Value(), 50.0);
}

TEST(MainWindowRates, FrameLimitOfZeroIsGuardedPausedOrNot)
{
    // A limit of zero or less falls back to 0.00125 s, the step of 800 frames a second, or to
    // 0.033 s when paused. A valid limit is simply inverted: 1 / 200 = 0.005.
    for (double limit : {0.0, -5.0}) {
        EXPECT_DOUBLE_EQ(MinDeltaTime(limit, false), 0.00125);
        EXPECT_DOUBLE_EQ(MinDeltaTime(limit, true), 0.033);
    }
    EXPECT_DOUBLE_EQ(MinDeltaTime(200, false), 0.005);
    EXPECT_TRUE(std::isfinite(MinDeltaTimeForLimit(0)));
}

// ---- pause sources

struct TPauseCase {
    const char* Name;
    const char* Steps;  // G push GPU, g pop GPU, D dialog on, d dialog off, S shutdown
    bool Paused;
};

class PauseTable : public testing::TestWithParam<TPauseCase> {};

TEST_P(PauseTable, RunsOnlyWhenEverySourceIsReleased)
{
    TPauseSources p;
    // The state is read after the last letter only, so a row tells nothing about the steps in
    // between.
    for (const char* c = GetParam().Steps; *c; ++c) {
        switch (*c) {
        case 'G': p.PushGPU(); break;
        case 'g': p.PopGPU(); break;
        case 'D': p.SetDialog(true); break;
        case 'd': p.SetDialog(false); break;
        case 'S': p.SetShutdown(); break;
        }
    }
    EXPECT_EQ(p.Paused(), GetParam().Paused);
}

// GPU pauses and dialogs both nest: "GGg" and "DDd" each leave one open. In "gG" the early pop
// must not count as -1, or the push would only bring it back to 0 and the painting would run.
// After "S" a closing dialog does not lift the pause.
INSTANTIATE_TEST_SUITE_P(MainWindow, PauseTable,
                         testing::Values(TPauseCase{"none", "", false},
                                         TPauseCase{"two pushes one pop", "GGg", true},
                                         TPauseCase{"two pushes two pops", "GGgg", false},
                                         TPauseCase{"dialog ends inside GPU pause", "GDd", true},
                                         TPauseCase{"GPU pause ends inside dialog", "DGg", true},
                                         TPauseCase{"both end", "DGgd", false},
                                         TPauseCase{"pop without push is ignored", "gG", true},
                                         TPauseCase{"nested dialogs", "DDd", true},
                                         TPauseCase{"shutdown stays", "Sd", true}),
                         [](const auto& info) {
                             std::string n = info.param.Name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

} // namespace
} // namespace quillora
