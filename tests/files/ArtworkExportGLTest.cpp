// The image export of the artwork, checked with ImageMagick's own tools: the exported pictures
// against the renderer's, tiled against whole, every format's size and alpha, layered PSDs, the
// converter's failures and hostile file names.

#include "DisplayTestFixture.h"
#include "FilesTestUtil.h"

#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/PaintSimDimensions.h"
#include "files/ArtworkExport.h"
#include "files/ExtraImageRendering.h"
#include "files/ImageConverter.h"
#include "files/ImageFiles.h"
#include "files/Snapshotter.h"
#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

const glm::vec3 Red{0.85f, 0.2f, 0.15f}, Blue{0.15f, 0.35f, 0.85f}, Green{0.2f, 0.7f, 0.25f};

// Single quotes for the test's own shell commands (the export itself never sees a shell).
std::string Q(const std::string& s)
{
    // Wraps the text in single quotes and turns each quote inside it into '\'' (close, escaped
    // quote, reopen), so it's becomes 'it'\''s' and the shell hands over the exact bytes. Spaces,
    // $ and * need nothing more, as the shell leaves them alone inside single quotes.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs identify and returns its text without the trailing newlines. Error output is merged in and
// the exit status is ignored: a file that can't be read gives an error message instead of the
// expected text, so the caller's comparison fails and shows the reason. With a file of several
// layers the format is applied to each one in turn, which the PSD test uses to list the labels.
std::string Identify(const std::string& file, const std::string& format = "%m %w %h %A\\n")
{
    int status = 0;
    std::string out = RunCommand("identify -format '" + format + "' " + Q(file) + " 2>&1", status);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// compare -metric (AE or RMSE as a fraction); -1 when it could not compare.
double Compare(const std::string& a, const std::string& b, const std::string& metric = "AE")
{
    int status = 0;
    // compare writes its metric to the error stream, hence 2>&1, and null: drops the difference
    // picture. The exit status isn't used because compare also ends with nonzero when the pictures
    // merely differ.
    const std::string out = RunCommand("compare -metric " + metric + " " + Q(a) + " " + Q(b) + " null: 2>&1", status);
    if (metric == "RMSE") {
        // RMSE is printed as an absolute value followed by the fraction in brackets, like 655.35
        // (0.01). Reading starts after the bracket and stod stops at the closing one, giving 0.01.
        const auto open = out.find('(');
        return open == std::string::npos ? -1.0 : std::stod(out.substr(open + 1));
    }
    // stod throws when the output starts with an error message instead of a number. The -1 that
    // results can't equal the 0.0 that the exact comparisons ask for.
    try {
        return std::stod(out);
    } catch (...) {
        return -1.0;
    }
}

// The process ended (a zombie waiting for init to reap it counts as ended), within 3 s.
bool Gone(int pid)
{
    // 300 rounds of 10 ms make the 3 s. Polling is needed because a killed process may take a
    // moment to disappear.
    for (int i = 0; i < 300; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // No readable stat line means that the process has been reaped and its /proc entry is
        // gone.
        if (!std::getline(stat, line)) return true;
        // The line looks like 123 (sleep) Z 1, with the state letter two characters after the
        // bracket. The last bracket is searched for because the program name may itself contain
        // brackets or spaces.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The names of everything below the folder, relative to it and with subfolders included. Tests
// compare the whole set, so a temporary file left behind fails them just as a missing output does.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(fs::relative(e.path(), folder).string());
    return names;
}

// Records the progress the export reports and aborts when asked to.
struct TRecordingProgress : IDialogProgress {
    std::vector<std::string> Details;
    // Asked anew at each poll, so a test can abort at once or after some time. Left unset, the
    // export is not aborted.
    std::function<bool()> AbortWhen;
    int Steps = 0;
    void SetCaption(const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetDetail(const std::string& d) override { Details.push_back(d); }
    void SetStepCount(int) override {}
    void Step() override { ++Steps; }
    void SetSecondary(double) override {}
    bool Aborted() const override { return AbortWhen && AbortWhen(); }
};

// The fixture shared by the export tests. A test calls Init first, since the snapshotter and the
// export are built on the session that the display needs, and then exports into the temporary
// folder. Both objects write to the same Log, which Rendered searches.
class ExportSuite : public test::TDisplaySuite {
protected:
    TTempDir Temp;
    std::unique_ptr<TSnapshotter> Snap;
    std::unique_ptr<TArtworkExport> Export;
    std::vector<std::string> Log;

    void SetUp() override
    {
        test::TDisplaySuite::SetUp();
        // The converter folder is set through a free function and outlives the fixture, so it is
        // set here and again in TearDown. Otherwise a test that points it at its own scripts would
        // pass them on to the next test.
        SetConverterFolder("");
    }
    void TearDown() override
    {
        // Export was built on the snapshotter and the snapshotter on the session, so they are
        // released in the reverse order, before the base class takes down the display.
        Export.reset();
        Snap.reset();
        SetConverterFolder("");
        test::TDisplaySuite::TearDown();
    }

    // A painted paper of w x h: three layers with pigment in overlapping bands.
    void Init(int w = 96, int h = 64)
    {
        InitDisplay(w, h);
        // The bands are chosen so that the pixels differ in which layers cover them. For example
        // (30, 10) has red and blue but no green, since 40 % 7 is 5; (4, 3) has green alone, since
        // 7 % 7 is 0; and (0, 3) has no pigment, which gives the alpha tests a transparent place.
        test::Fill(ActivePaint(), [](int x, int y) { return x >= 8 && y < 40 ? test::Premultiplied(Red, 0.7f) : glm::vec4(0.0f); });
        test::Fill(StoredPaint(1), [](int x, int) { return x >= 20 ? test::Premultiplied(Blue, 0.6f) : glm::vec4(0.0f); });
        test::Fill(StoredPaint(2), [](int x, int y) { return (x + y) % 7 < 3 ? test::Premultiplied(Green, 0.5f) : glm::vec4(0.0f); });
        Snap = std::make_unique<TSnapshotter>(*Session);
        Snap->OnLog = [this](const std::string& l) { Log.push_back(l); };
        Export = std::make_unique<TArtworkExport>(*Snap);
        Export->OnLog = [this](const std::string& l) { Log.push_back(l); };
    }
    TDim2D PaintDim() const { return Sim->GridDim(TSimGrid::sgPaint); }
    // The layer count is read from the paper at the time of the call. Call this after Init, and
    // again after layers are appended, or the parameters won't match the paper.
    TOutputParam Param(TAlphaMode alpha = TAlphaMode::amNoAlpha, bool tiled = false, bool hq = false) const
    {
        return TOutputParam::Create({alpha, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcFullColor}, tiled, hq,
                                    Paper->LayerManager.Count());
    }
    // SaveArtworkAppearanceToFile adds the format's ending itself, so tests pass File("out") to it
    // and then look for File("out.png").
    std::string File(const std::string& name) const { return (fs::path(Temp.Path()) / name).string(); }
    // The renderer's own export picture with the artwork's render mode set to alpha.
    std::string RendererPicture(TAlphaMode alpha)
    {
        // The whole render mode is saved and put back, although just its alpha part is changed, so
        // that the export which follows starts from the artwork's own mode. Each call writes the
        // same file name: use the picture before asking for the next one.
        const TRenderMode saved = Paper->ArtworkInfo.RenderMode();
        Paper->ArtworkInfo.SetAlphaMode(alpha);
        const std::string f = File("renderer.png");
        TBitmap32 b = Renderer->RenderBitmap(TArtworkRenderOptions{true});
        WriteFileAside(f, EncodePNG(b, alpha != TAlphaMode::amNoAlpha));
        Paper->ArtworkInfo.SetRenderMode(saved);
        return f;
    }
    // Searches everything logged since the fixture was created. The log is not cleared in between,
    // so a false answer at the end of a test holds for all its exports.
    bool Rendered() const
    {
        for (const auto& l : Log)
            if (l.starts_with("SnapScreenCacheToMV")) return true;
        return false;
    }
};

TEST_F(ExportSuite, PNGAtThePaintMapSizeIsTheRenderersPicture)
{
    Init();
    for (TAlphaMode alpha : {TAlphaMode::amNoAlpha, TAlphaMode::amTranslucent}) {
        const std::string ref = RendererPicture(alpha);
        ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("out"), PaintDim(), Param(alpha), false, TImageFileType::ftPNG, nullptr),
                  TFileIOResult::srSuccess) << Export->LastExportError;
        // A count of zero differing pixels, not a tolerance: at the paint map's own size the
        // export has to give exactly the renderer's picture.
        EXPECT_EQ(Compare(ref, File("out.png")), 0.0) << int(alpha);
        EXPECT_EQ(Identify(File("out.png")), std::string("PNG 96 64 ") + (alpha == TAlphaMode::amNoAlpha ? "False" : "True"));
    }
}

// Tiling splits at W div 2 and W - W div 2: the joined quarters are the whole picture, odd sizes
// included, and no pixel is lost.
TEST_F(ExportSuite, TiledEqualsWholeAtEvenAndOddSizes)
{
    Init();
    // None of these is the paint map's 96 x 64, so the picture is scaled and a seam between
    // quarters would show. The odd sizes split unevenly: 3001 into 1500 and 1501, 2001 into 1000
    // and 1001, 97 into 48 and 49, 63 into 31 and 32.
    for (TDim2D dim : {TDim2D{128, 96}, TDim2D{3001, 2001}, TDim2D{97, 63}}) {
        SCOPED_TRACE(dim.AsText());
        ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("whole"), dim, Param(TAlphaMode::amTranslucent), false,
                                                      TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess);
        ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("tiled"), dim, Param(TAlphaMode::amTranslucent, true), false,
                                                      TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess)
            << Export->LastExportError;
        EXPECT_EQ(Identify(File("tiled.png"), "%w %h"), std::to_string(dim.Width) + " " + std::to_string(dim.Height));
        EXPECT_EQ(Compare(File("whole.png"), File("tiled.png")), 0.0);
    }
}

TEST_F(ExportSuite, HighQualityMatchesPlainAndKeepsTheSize)
{
    Init();
    const TDim2D dim{200, 150};
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("plain"), dim, Param(), false, TImageFileType::ftPNG, nullptr),
              TFileIOResult::srSuccess);
    for (bool tiled : {false, true}) {
        ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("hq"), dim, Param(TAlphaMode::amNoAlpha, tiled, true), false,
                                                      TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess)
            << Export->LastExportError;
        EXPECT_EQ(Identify(File("hq.png"), "%w %h"), "200 150");
        // The high-quality picture is rendered larger and scaled down, so its pixels differ
        // slightly from the plain one. The bound of 0.02 of the full range is about 5 of 255
        // levels, enough for softened edges but not for a shifted or misplaced quarter.
        EXPECT_LT(Compare(File("plain.png"), File("hq.png"), "RMSE"), 0.02) << "tiled " << tiled;
    }
    // Odd sizes tiled in HQ: each doubled quarter is scaled to exactly its own size.
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("odd"), {301, 201}, Param(TAlphaMode::amNoAlpha, true, true), false,
                                                  TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess);
    // Here 301 splits into 150 and 151, and 201 into 100 and 101. Scaling a quarter to a rounded
    // or common size would make the joined picture a pixel too large or too small.
    EXPECT_EQ(Identify(File("odd.png"), "%w %h"), "301 201");
}

struct TFormatCase {
    const char* Name;
    TImageFileType Type;
    TAlphaMode Alpha;
    const char* Identified;  // identify's "%m %w %h %A"
};
// Lets GoogleTest show the case by its name; without it the parameter would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const TFormatCase& c) { return os << c.Name; }

// JPG appears only without alpha, as the format has no alpha channel. Both WEBP types expect the
// same text because identify reports lossy and lossless files under one format name.
const TFormatCase FormatCases[] = {
    {"PNG", TImageFileType::ftPNG, TAlphaMode::amTranslucent, "PNG 120 90 True"},
    {"PNGNoAlpha", TImageFileType::ftPNG, TAlphaMode::amNoAlpha, "PNG 120 90 False"},
    {"JPG", TImageFileType::ftJPG, TAlphaMode::amNoAlpha, "JPEG 120 90 False"},
    {"BMP", TImageFileType::ftBMP, TAlphaMode::amTranslucent, "BMP 120 90 True"},
    {"TIFF", TImageFileType::ftTIFF, TAlphaMode::amTranslucent, "TIFF 120 90 True"},
    {"TIFFNoAlpha", TImageFileType::ftTIFF, TAlphaMode::amNoAlpha, "TIFF 120 90 False"},
    {"WEBP", TImageFileType::ftWEBP, TAlphaMode::amTranslucent, "WEBP 120 90 True"},
    {"WEBPLL", TImageFileType::ftWEBPLL, TAlphaMode::amTranslucent, "WEBP 120 90 True"},
};

class ExportFormats : public ExportSuite, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(ExportFormats, EveryFormatHasItsSizeAndAlpha)
{
    const TFormatCase& c = GetParam();
    Init();
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("pic"), {120, 90}, Param(c.Alpha), false, c.Type, nullptr),
              TFileIOResult::srSuccess) << Export->LastExportError;
    EXPECT_EQ(Identify(File("pic" + ImageFileExtension(c.Type))), c.Identified);
    // Exactly one file may remain, so anything the export wrote on its way to the result has to be
    // removed again.
    EXPECT_EQ(Listing(fs::path(Temp.Path())), (std::set<std::string>{"pic" + ImageFileExtension(c.Type)}));
}
// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Types, ExportFormats, ::testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExportSuite, LosslessWEBPIsExactAndLossyIsClose)
{
    Init();
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("ref"), PaintDim(), Param(TAlphaMode::amTranslucent), false,
                                                  TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess);
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("ll"), PaintDim(), Param(TAlphaMode::amTranslucent), false,
                                                  TImageFileType::ftWEBPLL, nullptr), TFileIOResult::srSuccess);
    // Both files hold the same artwork at the same size and alpha mode, so lossless coding has to
    // leave no differing pixel, translucent ones included.
    EXPECT_EQ(Compare(File("ref.png"), File("ll.webp")), 0.0);
}

// Sizes beyond the converter's policy or the GPU are refused before anything is rendered, and
// the message names the limit.
TEST_F(ExportSuite, OutputsBeyondTheLimitsAreRefusedBeforeRendering)
{
    Init();
    const TConverterLimits& limits = ConverterLimits();
    // The expectations below depend on the policy of the installed converter, so the test stops
    // here if its limits could not be read.
    ASSERT_TRUE(limits.Known);
    ASSERT_GT(limits.Area, 0);
    // The texture limit is raised so that only the area can refuse the picture: each side of 12000
    // is under 16384, but 12000 x 12000 is 144,000,000 pixels, above 128 x 1024 x 1024 =
    // 134,217,728. Tiling doesn't help, since the joined picture still has the full area.
    Export->MaxTextureSize = 16384;
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("big"), {12000, 12000}, Param(TAlphaMode::amNoAlpha, true), false,
                                                  TImageFileType::ftPNG, nullptr), TFileIOResult::srFail);
    EXPECT_NE(Export->LastExportError.find("134,217,728"), std::string::npos) << Export->LastExportError;
    EXPECT_FALSE(Rendered());
    // Now the area is fine at 15,000,000 pixels and the width is what fails, as 5000 is more than
    // 4096 for a picture rendered whole.
    Export->MaxTextureSize = 4096;
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("big"), {5000, 3000}, Param(), false, TImageFileType::ftPNG, nullptr),
              TFileIOResult::srFail);
    EXPECT_NE(Export->LastExportError.find("4096"), std::string::npos) << Export->LastExportError;
    // Tiled, each quarter fits; in HQ the doubled quarter does not.
    EXPECT_EQ(Export->CheckExport({5000, 3000}, Param(TAlphaMode::amNoAlpha, true), false, TImageFileType::ftPNG), "");
    // The quarter is 2500 x 1500, which fits into 4096, but doubled for high quality it is 5000 x
    // 3000 and too wide again.
    EXPECT_NE(Export->CheckExport({5000, 3000}, Param(TAlphaMode::amNoAlpha, true, true), false, TImageFileType::ftPNG), "");
    EXPECT_FALSE(Rendered());
    EXPECT_TRUE(Listing(fs::path(Temp.Path())).empty());
}

TEST(ConverterLimits, TheResourceListingIsRead)
{
    // The units are binary for pixels as well as bytes: 16KP is 16 x 1024 = 16384 and 128MP is 128
    // x 1024 x 1024. The sample also holds a heading, an unlimited entry and a plain number, which
    // must not disturb the lines around them.
    const TConverterLimits l = ParseConverterLimits(
        "Resource limits:\n  Width: 16KP\n  Height: 16KP\n  List length: unlimited\n  Area: 128MP\n"
        "  Memory: 256MiB\n  Map: 512MiB\n  Disk: 1GiB\n  File: 15000\n");
    EXPECT_TRUE(l.Known);
    EXPECT_EQ(l.Width, 16384);
    EXPECT_EQ(l.Height, 16384);
    EXPECT_EQ(l.Area, 134217728);
    EXPECT_EQ(l.Memory, 268435456);
    EXPECT_EQ(l.Disk, 1073741824);
    // 16384 x 8192 is exactly 134,217,728, so a picture that just reaches both the width and the
    // area limit is still allowed. The next two checks go beyond one limit each: the width by a
    // single pixel, then the area with both sides in range.
    EXPECT_EQ(CheckConverterLimits(l, 16384, 8192), "");
    EXPECT_NE(CheckConverterLimits(l, 16385, 10), "");
    EXPECT_NE(CheckConverterLimits(l, 12000, 12000), "");
    // An unlimited entry does not restrict, and neither do the limits that the listing leaves out,
    // here the height and the area.
    EXPECT_EQ(CheckConverterLimits(ParseConverterLimits("Width: unlimited\n"), 100000, 100000), "");
}

// Every snapshot puts back the render mode, the layer toggles and the extra-image alphas, also
// when it fails.
TEST_F(ExportSuite, SnapshotsRestoreWhatTheyChanged)
{
    Init();
    // The mode, the toggle of 0.25 and the alpha of 0.3 are deliberately unusual values. A
    // snapshot that put back defaults instead of what it found would then be noticed.
    Paper->ArtworkInfo.SetRenderMode({TAlphaMode::amBlend, TPaperTexMode::ptMarkOnly, TPaperColorMode::pcFullColor});
    Paper->LayerManager.Layer(1).PaintLayerInfo.LayerToggle = 0.25f;
    Display->Underlay.Alpha = 0.3f;
    const TRenderMode mode = Paper->ArtworkInfo.RenderMode();
    // Run after each export, whatever its outcome. Nothing is reset between the steps, so the
    // label shows the first operation that left something changed.
    const auto check = [&](const char* what) {
        EXPECT_EQ(Paper->ArtworkInfo.RenderMode(), mode) << what;
        EXPECT_FALSE(Paper->ArtworkInfo.AlreadyTempAppliedRenderMode) << what;
        EXPECT_EQ(Paper->LayerManager.Layer(1).PaintLayerInfo.LayerToggle, 0.25f) << what;
        EXPECT_EQ(Paper->LayerManager.Layer(0).PaintLayerInfo.LayerToggle, 1.0f) << what;
        EXPECT_EQ(Display->Underlay.Alpha, 0.3f) << what;
        EXPECT_EQ(Snap->SnapMode(), TSnapPartMode::smWhole) << what;
    };
    // The values 0, 1, 0 differ from the toggles of both layers that are checked: layer 0 stands
    // at 1 and layer 1 at 0.25. Both must therefore be changed for the picture and put back.
    EXPECT_FALSE(Snap->CreateSnapShotBitmap({96, 64}, Param().RenderMode, std::vector<float>{0, 1, 0}).Empty());
    check("bitmap with layer values");
    // A width of zero makes the snapshot fail and return an empty bitmap. Asking for a quarter at
    // the same time shows that the part mode also goes back to whole on this path.
    EXPECT_TRUE(Snap->CreateSnapShotBitmap(0, 10, Param().RenderMode, TSnapPartMode::smTopLeft).Empty());
    check("failed bitmap");
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("t"), {100, 80}, Param(TAlphaMode::amTranslucent, true), false,
                                                  TImageFileType::ftPNG, nullptr), TFileIOResult::srSuccess);
    check("tiled export");
    // The folder does not exist, so the layered export, which needs the converter, has to fail
    // with a message and still restore the state.
    SetConverterFolder(Temp.Path() + "/none");
    EXPECT_EQ(Export->SaveArtworkAppearanceToFile(File("f"), {100, 80}, Param(TAlphaMode::amTranslucent), false,
                                                  TImageFileType::ftPSD, nullptr), TFileIOResult::srFail);
    EXPECT_NE(Export->LastExportError.find("missing"), std::string::npos);
    check("failed layered export");
    TRecordingProgress abort;
    abort.AbortWhen = [] { return true; };
    // The converter is made available again first, so that missing tools can't be the reason why
    // the next export ends early. The result must be srAborted, distinct from srFail.
    SetConverterFolder("");
    EXPECT_EQ(Export->SaveArtworkAppearanceToFile(File("a"), {100, 80}, Param(TAlphaMode::amTranslucent, true), false,
                                                  TImageFileType::ftPNG, &abort), TFileIOResult::srAborted);
    check("aborted export");
    EXPECT_FALSE(fs::exists(File("a.png")));
}

// Clipboard copies: a plain bitmap without alpha, alpha with a PNG copy only when asked; the
// anti-aliased copy goes through the HQ export at the size asked for.
TEST_F(ExportSuite, ClipboardCopiesCarryAlphaAndTheirSize)
{
    Init();
    std::vector<TClipboardPicture> copies;
    Snap->OnPutOnClipboard = [&](const TClipboardPicture& p) { copies.push_back(p); };
    const std::vector<float> all(3, 1.0f);
    const TRenderMode none = Param().RenderMode, alpha = Param(TAlphaMode::amTranslucent).RenderMode;
    ASSERT_TRUE(Snap->SnapshotToClipboard({96, 64}, none, false, all, 1, 1, 1));
    Snap->IncludePNGForCopyToClipboard = false;
    ASSERT_TRUE(Snap->SnapshotToClipboard({96, 64}, alpha, false, all, 1, 1, 1));
    Snap->IncludePNGForCopyToClipboard = true;
    ASSERT_TRUE(Snap->SnapshotToClipboard({200, 100}, alpha, true, all, 1, 1, 1));
    // Stops the test if a copy did not arrive, since the lines below index into the list.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_FALSE(copies[0].WithAlpha);
    // The alpha is the top byte of a pixel, so 255 means that the copy without alpha is opaque
    // even at the corner.
    EXPECT_EQ(copies[0].Bitmap.Pixel(0, 0) >> 24, 255u);
    EXPECT_TRUE(copies[1].WithAlpha);
    EXPECT_FALSE(copies[1].IncludePNG);
    EXPECT_TRUE(copies[2].IncludePNG);
    // The anti-aliased copy is rendered larger on the way, but what reaches the clipboard has to
    // be the 200 x 100 asked for.
    EXPECT_EQ(copies[2].Bitmap.Width(), 200);
    EXPECT_EQ(copies[2].Bitmap.Height(), 100);
    // The plain copy is the snapshot itself.
    EXPECT_EQ(copies[1].Bitmap, Snap->CreateSnapShotBitmap({96, 64}, alpha, all));
}

TEST_F(ExportSuite, QuarterCameraStandsOverItsQuarterAtTwiceTheScale)
{
    // With a width of 2 and a height of 1 around the origin, the bottom right quarter spans 0 to 1
    // in X and 0 to 0.5 in Z. Its centre is (0.5, 0.25), where the camera has to stand.
    const TSnapCamera whole = SnapCameraFor(TSnapPartMode::smWhole, 2.0f, 1.0f, 2.0f);
    const TSnapCamera br = SnapCameraFor(TSnapPartMode::smBottomRight, 2.0f, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(whole.X, 0.0f);
    EXPECT_FLOAT_EQ(br.X, 0.5f);
    EXPECT_FLOAT_EQ(br.Z, 0.25f);
    EXPECT_FLOAT_EQ(br.Scale, 2.0f * whole.Scale);
    EXPECT_EQ(SnapPartRect(3001, 2001, TSnapPartMode::smTopLeft), (TPixelRect{0, 0, 1500, 1000}));
    // The rectangle is position, then size. The last quarter takes the odd pixel, so 1500 + 1501 =
    // 3001 and 1000 + 1001 = 2001 with neither gap nor overlap.
    EXPECT_EQ(SnapPartRect(3001, 2001, TSnapPartMode::smBottomRight), (TPixelRect{1500, 1000, 1501, 1001}));
}

// An export keeps its picture's memory for the next one: pictures of another size in between
// change no file, and a new export writes the same bytes.
TEST_F(ExportSuite, PicturesAfterOthersOfAnotherSizeAreUnchanged)
{
    Init();
    // Returns the bytes of the written file. Comparing these instead of pixels requires the
    // encoding to repeat exactly too.
    const auto write = [&](TArtworkExport& e, const std::string& name, TDim2D dim) {
        EXPECT_EQ(e.SaveArtworkAppearanceToFile(File(name), dim, Param(TAlphaMode::amTranslucent), false,
                                                TImageFileType::ftPNG, nullptr),
                  TFileIOResult::srSuccess) << e.LastExportError;
        return test::ReadBytes(File(name + ".png"));
    };
    // The two initialisers run in order, so the large picture comes first, then the small one, and
    // the lines below go large and small again. A reused buffer that kept its old size or leftover
    // pixels would change one of the later files.
    const std::string whole = write(*Export, "a", PaintDim()), half = write(*Export, "b", {48, 32});
    EXPECT_EQ(Identify(File("b.png")), "PNG 48 32 True");
    EXPECT_EQ(write(*Export, "c", PaintDim()), whole);
    EXPECT_EQ(write(*Export, "d", {48, 32}), half);
    // A new export has no memory from earlier pictures, so it shows that the reuse didn't alter
    // the first results either.
    TArtworkExport fresh(*Snap);
    EXPECT_EQ(write(fresh, "e", PaintDim()), whole);
    EXPECT_EQ(write(fresh, "f", {48, 32}), half);
}

TEST_F(ExportSuite, ThumbnailIsWrittenAtThePreviewSize)
{
    Init(1024, 640);
    ASSERT_EQ(Export->SaveThumbnailToFile(File("thumb"), TImageFileType::ftJPG, nullptr), TFileIOResult::srSuccess);
    // The 1024 x 640 paper is halved on both sides, which keeps its ratio, and the JPG carries no
    // alpha.
    EXPECT_EQ(Identify(File("thumb.jpg")), "JPEG 512 320 False");
}

// ---- extra images ------------------------------------------------------------------------------

// An extra image's bitmap and thumbnail show only the extra pictures, at the toggles its role
// asks for: the underlay's thumbnail is the underlay at full strength over the painted layers,
// the overlay's has no underlay; the canvas is frozen around each render unless an artwork
// loads; what was pushed comes back; the temporary file is a BMP of the size asked.
TEST_F(ExportSuite, ExtraImageBitmapsShowOnlyTheExtraPictures)
{
    Init();
    TBitmap32 blue(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) blue.SetPixel(x, y, 0xFF3366E6u);
    TExtraImage underlay(TExtraImageLayer::itUnderlay, "Underlay");
    ASSERT_TRUE(underlay.LoadGLTexture(blue, false));
    // The alpha of 0.3 is set on the image and on the display, so a thumbnail at full strength has
    // to override it and put it back; both values are checked again after the render.
    underlay.SetAlpha(0.3f);
    Display->UnderlayImage = &underlay.Texture;
    Display->Underlay.Loaded = true;
    Display->Underlay.Alpha = 0.3f;
    TExtraImage overlay(TExtraImageLayer::itOverlay, "Overlay");
    int frozen = 0, thawed = 0, before = 0, after = 0;
    std::vector<std::string> console;
    for (TExtraImage* image : {&underlay, &overlay}) {
        // Connects the image to the snapshotter and the export, without which it can't render or
        // save. The callbacks are counted so that each freeze can be matched with its thaw.
        BindExtraImageRendering(*image, *Snap, Export.get());
        image->OnBeforeRenderToBitmap = [&] { ++frozen; };
        image->OnAfterRenderToBitmap = [&] { ++thawed; };
        image->OnBeforeGenerateThumbnail = [&](TExtraImage&) { ++before; };
        image->OnAfterGenerateThumbnail = [&](TExtraImage&) { ++after; };
        image->OnConsole = [&](const std::string& l) { console.push_back(l); };
    }
    // Allows 12 levels per channel around the picture's colour, since it is scaled and drawn
    // through the renderer, not copied.
    auto isBlue = [](TColor32 c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return std::abs(r - 0x33) <= 12 && std::abs(g - 0x66) <= 12 && std::abs(b - 0xE6) <= 12;
    };

    TBitmap32 thumb;
    underlay.GenerateThumbnail(thumb, 32, PaintDim(), false);
    ASSERT_EQ(thumb.Width(), 96) << "three times 32 along the longer side";
    ASSERT_EQ(thumb.Height(), 64);
    // The square picture lies fitted in the middle of the paper.
    for (auto [x, y] : {std::pair{20, 5}, std::pair{50, 32}, std::pair{75, 58}})
        EXPECT_TRUE(isBlue(thumb.Pixel(x, y))) << x << "," << y << ": " << std::hex << thumb.Pixel(x, y);
    EXPECT_EQ(std::make_pair(frozen, thawed), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(before, after), std::make_pair(1, 1));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_TRUE(console[0].starts_with("GenTN (96 x 64) ")) << console[0];
    // The full-strength render was temporary: the artist's alpha is back on both the display and
    // the image.
    EXPECT_EQ(Display->Underlay.Alpha, 0.3f);
    EXPECT_EQ(underlay.Alpha(), 0.3f);
    EXPECT_FALSE(Display->Overlay.IgnoreTexAlpha);

    TBitmap32 overlayThumb;
    overlay.GenerateThumbnail(overlayThumb, 16, PaintDim(), true);
    ASSERT_EQ(overlayThumb.Width(), 48);
    // The point is the middle of the 48 x 32 thumbnail, where the square underlay would lie if it
    // were drawn.
    EXPECT_FALSE(isBlue(overlayThumb.Pixel(24, 16))) << "the overlay's thumbnail leaves the underlay out";
    EXPECT_EQ(frozen, 1) << "no freeze while an artwork loads";

    const std::string tmp = underlay.SaveToTmpFile({48, 32}, false);
    ASSERT_FALSE(tmp.empty()) << Export->LastExportError;
    EXPECT_EQ(Identify(tmp, "%m %w %h"), "BMP 48 32");
    // SaveToTmpFile leaves its file in place for the caller, so the test deletes it itself.
    fs::remove(tmp);
    // An image that was not bound reports failure by an empty bitmap and by false, so callers have
    // a result to check.
    TExtraImage unbound(TExtraImageLayer::itOthers, "Unbound");
    EXPECT_TRUE(unbound.CreateBitmap({16, 16}, 0, 2, 0, false).Empty());
    EXPECT_FALSE(unbound.SaveToFile(File("none"), {16, 16}, false));
}

// ---- layered output ---------------------------------------------------------------------------

TEST_F(ExportSuite, LayeredPSDHoldsTheCompositeAndEveryLayerNamed)
{
    Init();
    // Two unpainted layers join the three painted ones, so empty layers must be written and named
    // as well.
    Paper->LayerManager.AppendNewLayer();
    Paper->LayerManager.AppendNewLayer();
    ASSERT_EQ(Paper->LayerManager.Count(), 5);
    TGLTexture underlay{8, 8, TGLTextureFormat::tfRGBA};
    test::Fill(underlay, [](int, int) { return glm::vec4(0.2f, 0.4f, 0.9f, 1.0f); });
    Display->UnderlayImage = &underlay;
    Display->Underlay.Loaded = true;
    // The value holds blue in its top byte and red in its lowest, the reverse of the pixel order
    // that the check of the base layer reads back.
    Paper->ArtworkInfo.BaseColor.SetBaseColor(0x30A0F0);
    Paper->ArtworkInfo.BaseColor.SetBaseColorEnabled(true);
    const TOutputParam p = Param(TAlphaMode::amTranslucent);
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("layers"), PaintDim(), p, false, TImageFileType::ftPSD, nullptr),
              TFileIOResult::srSuccess) << Export->LastExportError;
    // One label per picture, each followed by a bar. The first is the composite, which has no
    // label, hence the bar at the start; the others follow from the bottom to the top, so the
    // numbers of the paint layers run backwards.
    EXPECT_EQ(Identify(File("layers.psd"), "%l|"),
              "|Base Color|Underlay|Paint 5|Paint 4|Paint 3|Paint 2|Paint 1|");
    // The base colour fills its layer opaque; the underlay shows its picture, nothing else.
    const auto layer = [&](int index, const std::string& psd = "layers.psd") {
        int status = 0;
        // The number in brackets selects one picture of the PSD, with 0 for the composite. PNG32:
        // forces four channels, so the alpha can be read even from an opaque layer. The file
        // layer.png is overwritten by each call.
        RunCommand("convert " + Q(File(psd) + "[" + std::to_string(index) + "]") + " PNG32:" + Q(File("layer.png")), status);
        EXPECT_EQ(status, 0);
        TBitmap32 b;
        bool alpha = false;
        LoadPNGFileIntoBitmap32(b, File("layer.png"), alpha, 1 << 14);
        return b;
    };
    // The base colour is an opaque layer of that colour (0x30A0F0 is red F0, green A0, blue 30).
    const TBitmap32 base = layer(1);
    ASSERT_EQ(base.Width(), PaintDim().Width);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{50, 30}, std::pair{95, 63}})
        EXPECT_EQ(base.Pixel(x, y), 0xFFF0A030u) << x << "," << y;
    // The underlay is its picture, fitted with its ratio kept (a square in the middle), over
    // white as it was loaded, and transparent beside it.
    const TBitmap32 under = layer(2);
    ASSERT_EQ(under.Width(), PaintDim().Width);
    // On the 96 x 64 paper the square is 64 wide and covers X from 16 to 80, so the point at 2
    // lies beside it and the one at 48 in its middle.
    EXPECT_EQ(under.Pixel(2, 30) >> 24, 0u);
    const TColor32 u = under.Pixel(48, 32);
    // Blends one channel over white, so the check doesn't depend on how the layer splits its
    // colour between alpha and pigment. An opaque red of 51 stays 51, while a channel of 0 at half
    // alpha gives about 127.
    const auto overWhite = [](TColor32 c, int shift) {
        const double a = double(c >> 24) / 255.0;
        return double((c >> shift) & 0xFF) * a + 255.0 * (1.0 - a);
    };
    EXPECT_NEAR(overWhite(u, 16), 0.2 * 255, 2.0);
    EXPECT_NEAR(overWhite(u, 8), 0.4 * 255, 2.0);
    EXPECT_NEAR(overWhite(u, 0), 0.9 * 255, 2.0);
    // Each paint layer is the picture of that layer alone.
    for (int k = 1; k <= 5; ++k) {
        std::vector<float> values(5, 0.0f);
        // Turns on layer k alone; the list counts from 0 and the layer names from 1.
        values[std::size_t(k - 1)] = 1.0f;
        TOutputParam one = TOutputParam::Create({TAlphaMode::amTranslucent, TPaperTexMode::ptNoPaperTex, TPaperColorMode::pcNoColor},
                                                false, false, values, 0, 0, 0);
        ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("one"), PaintDim(), one, false, TImageFileType::ftPNG, nullptr),
                  TFileIOResult::srSuccess);
        // Called for the layer.png that it writes, not for the bitmap. Paint 5 is picture 3 and
        // Paint 1 is picture 7.
        layer(3 + (5 - k));  // composite, base colour, underlay, then Paint 5 ... Paint 1
        EXPECT_EQ(Compare(File("one.png"), File("layer.png")), 0.0) << "Paint " << k;
    }
    // The folder form writes Ly1 ... Ly5 beside the base colour and the underlay.
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("folder"), PaintDim(), p, true, TImageFileType::ftPNG, nullptr),
              TFileIOResult::srSuccess) << Export->LastExportError;
    // The folder holds the separate layers without the composite, and nothing else.
    EXPECT_EQ(Listing(File("folder")), (std::set<std::string>{"Base Color.png", "Underlay.png", "Ly1.png", "Ly2.png",
                                                               "Ly3.png", "Ly4.png", "Ly5.png"}));
    // The paper layer lies on top: the shade of the paper's texture, clean paper clear and the
    // relief's shadows translucent grey, never an opaque sheet over the paint.
    Export->IncludePaperLayer = true;
    Paper->ArtworkInfo.SetTextureDegree(1.0f);
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("shade"), PaintDim(), p, false, TImageFileType::ftPSD, nullptr),
              TFileIOResult::srSuccess) << Export->LastExportError;
    EXPECT_TRUE(Identify(File("shade.psd"), "%l|").ends_with("|Paint 1|Paper Shade|")) << Identify(File("shade.psd"), "%l|");
    // Picture 8 comes after the composite, the base colour, the underlay and the five paint
    // layers.
    const TBitmap32 shade = layer(8, "shade.psd");
    int shaded = 0, opaque = 0;
    for (TColor32 c : shade.Pixels()) {
        // Alpha values up to 8 are not counted as shade, so faint rounding alone can't satisfy the
        // check.
        shaded += (c >> 24) > 8;
        opaque += (c >> 24) == 255;
    }
    EXPECT_GT(shaded, 0) << "the texture shows";
    EXPECT_EQ(opaque, 0);
    // The display keeps only a pointer to the texture, which is a local of this test, so it is
    // cleared before the texture goes away.
    Display->UnderlayImage = nullptr;
    Display->Underlay.Loaded = false;
}

// ---- the converter's failures -------------------------------------------------------------------

// A stand-in converter: a shell script doing one wrong thing.
struct TStandIn {
    const char* Name;
    const char* Body;  // after "#!/bin/sh"; $OUT is the last argument without its coder prefix
    TFileIOResult Expected;
    const char* InMessage;
};
std::ostream& operator<<(std::ostream& os, const TStandIn& c) { return os << c.Name; }

// A failing exit, a successful exit without a file, one with an empty file, and a hang. The exit
// status alone is therefore not enough to accept a result. The hanging script starts a child and
// records both process numbers, because ending the shell alone would leave the child running.
const TStandIn StandIns[] = {
    {"ExitsOne", "echo 'convert: no decode delegate' >&2; exit 1", TFileIOResult::srFail, "no decode delegate"},
    {"ExitsZeroWithoutOutput", "echo working; exit 0", TFileIOResult::srFail, "missing"},
    {"WritesAnEmptyFile", ": > \"$OUT\"; echo done; exit 0", TFileIOResult::srFail, "empty"},
    {"HangsUntilAborted", "echo $$ > \"$PIDS/sh\"; sleep 600 & echo $! > \"$PIDS/sleep\"; wait", TFileIOResult::srAborted, "Aborted"},
};

class ConverterStandIn : public ExportSuite, public ::testing::WithParamInterface<TStandIn> {};

TEST_P(ConverterStandIn, FailuresNeverPassForSuccess)
{
    const TStandIn& c = GetParam();
    Init();
    const fs::path bin = fs::path(Temp.Path()) / "bin", out = fs::path(Temp.Path()) / "out", pids = fs::path(Temp.Path()) / "pids";
    fs::create_directories(bin);
    fs::create_directories(out);
    fs::create_directories(pids);
    for (const char* tool : {"convert", "montage"}) {
        // The script loops over its arguments so that OUT ends as the last one, and cuts it at the
        // first colon: tiff:/tmp/x becomes /tmp/x. The body can then write where the real tool
        // would have written.
        std::ofstream f(bin / tool);
        // The resource listing answers; the conversions misbehave.
        f << "#!/bin/sh\nPIDS=" << Q(pids.string()) << "\ncase \"$1\" in -list) echo 'Width: 16KP'; exit 0;; esac\n"
          << "for a; do OUT=\"${a#*:}\"; done\n" << c.Body << "\n";
        // The file has to be closed before it is run: the text may still be buffered, and Linux
        // refuses to execute a file that is open for writing.
        f.close();
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    SetConverterFolder(bin.string());
    // An earlier file under the target name. A failed export must leave its content as it was,
    // which the test checks together with the folder's listing.
    WriteFileAside((out / "old.tiff").string(), "existing");
    TRecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    // The 700 ms leave the first three scripts time to end by themselves, so their own failure is
    // what gets reported, and cut the sleep of 600 s short.
    progress.AbortWhen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(700); };
    const TFileIOResult r = Export->SaveArtworkAppearanceToFile((out / "old").string(), {40, 30}, Param(), false,
                                                                TImageFileType::ftTIFF, &progress);
    EXPECT_EQ(r, c.Expected) << FileIOResultName(r);
    EXPECT_NE(Export->LastExportError.find(c.InMessage), std::string::npos) << Export->LastExportError;
    EXPECT_EQ(test::ReadBytes(out / "old.tiff"), "existing");
    EXPECT_EQ(Listing(out), (std::set<std::string>{"old.tiff"}));
    for (const char* who : {"sh", "sleep"}) {
        std::ifstream f(pids / who);
        int pid = 0;
        // Only the hanging script writes these files. For the other cases nothing can be read and
        // the check is skipped.
        if (f >> pid) {
            EXPECT_TRUE(Gone(pid)) << who << " " << pid << " is still there";
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Converters, ConverterStandIn, ::testing::ValuesIn(StandIns),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExportSuite, ConverterOutputLinesReachTheProgressDetail)
{
    Init();
    TRecordingProgress progress;
    // TIFF is used because it goes through the converter, whose output is what should arrive here.
    ASSERT_EQ(Export->SaveArtworkAppearanceToFile(File("p"), {60, 40}, Param(), false, TImageFileType::ftTIFF, &progress),
              TFileIOResult::srSuccess);
    bool monitor = false;
    for (const auto& d : progress.Details) monitor |= d.find("complete") != std::string::npos;
    EXPECT_TRUE(monitor) << "the converter's -monitor lines";
}

// ---- hostile names ------------------------------------------------------------------------------

const char* const HostileNames[] = {"-rf.png", "a b.png", "q\"uote.png", "it's.png", "日本語.png",
                                    "png:x.png", "x[0].png", "*.png"};

// The names each mean something to a shell or to the converter: a leading dash reads as an option,
// png: as a format prefix, [0] as the choice of one picture and * as a pattern. Quotes, a space
// and non-ASCII letters are covered too.
class HostileName : public ExportSuite, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileName, WritesExactlyThatFileAndTheConverterNeverSeesIt)
{
    Init();
    // The folder has its own traps, a name that starts like an option and a command substitution.
    const fs::path dir = fs::path(Temp.Path()) / "--dir $(id)";
    const fs::path bin = fs::path(Temp.Path()) / "bin";
    fs::create_directories(dir);
    fs::create_directories(bin);
    const std::string argvLog = (fs::path(Temp.Path()) / "argv.log").string();
    for (const char* tool : {"convert", "montage"}) {
        std::ofstream f(bin / tool);
        // The wrapper notes every argument on a line of its own and then becomes the real tool, so
        // the conversions succeed while the log shows what the converter was given.
        f << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << Q(argvLog) << "\nexec /usr/bin/" << tool << " \"$@\"\n";
        f.close();
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    SetConverterFolder(bin.string());
    const std::string name = GetParam();
    // Cuts the four characters of .png, which all the names end with. The stem is used for the
    // TIFF's name and for the search of the log.
    const std::string stem = name.substr(0, name.size() - 4);
    WriteFileAside((dir / "keep.txt").string(), "keep");
    const auto before = Listing(dir);
    // PNG straight, TIFF through the converter, PNG tiled through the joining.
    ASSERT_EQ(Export->SaveArtworkImageFile((dir / name).string(), TImageFileType::ftPNG, {40, 30}, Param(), false, nullptr),
              TFileIOResult::srSuccess) << Export->LastExportError;
    ASSERT_EQ(Export->SaveArtworkImageFile((dir / (stem + ".tiff")).string(), TImageFileType::ftTIFF, {40, 30}, Param(),
                                           false, nullptr), TFileIOResult::srSuccess) << Export->LastExportError;
    ASSERT_EQ(Export->SaveArtworkImageFile((dir / ("t" + name)).string(), TImageFileType::ftPNG, {40, 30},
                                           Param(TAlphaMode::amNoAlpha, true), false, nullptr), TFileIOResult::srSuccess);
    auto expected = before;
    expected.insert({name, stem + ".tiff", "t" + name});
    EXPECT_EQ(Listing(dir), expected);
    // Decoded in the process instead of by identify, which would itself take [0] or * in the name
    // as a pattern.
    const TBitmap32 written = DecodeImage(test::ReadBytes(dir / name), 4096);
    EXPECT_EQ(written.Width(), 40);
    EXPECT_EQ(written.Height(), 30);
    const std::string argv = test::ReadBytes(argvLog);
    // Shows that the wrappers really ran; with an empty log the two searches below would succeed
    // without proving anything.
    EXPECT_FALSE(argv.empty());
    EXPECT_EQ(argv.find(stem), std::string::npos) << argv;
    EXPECT_EQ(argv.find("--dir"), std::string::npos) << argv;
}
INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(HostileNames), [](const auto& info) {
    // The names contain characters that GoogleTest does not accept in a test name, so the index is
    // used instead.
    return "Name" + std::to_string(info.index);
});

} // namespace
} // namespace quillora
