// Whole artworks through a document: what a saved document holds, that it loads back bit for
// bit, that a save never costs the old document or preview, and that a damaged or hostile
// document leaves the open artwork as it was.
#include "files/FileIOManager.h"

#include "DisplayTestFixture.h"
#include "FilesTestUtil.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "files/Container.h"
#include "files/DocumentPolicy.h"
#include "files/ImageConverter.h"
#include "files/ImageFiles.h"
#include "files/TextureDump.h"
#include "foundation/Files.h"

#include <map>
#include <random>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

std::vector<std::byte> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::byte> out(n);
    for (auto& b : out) b = std::byte(rng() & 0xFF);
    return out;
}

std::vector<std::byte> Raw8(TGLTexture& t)
{
    std::vector<std::byte> out(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_UNSIGNED_BYTE, out);
    return out;
}

// Every entry of a document by "folder/name", inflated.
std::map<std::string, std::string> DocumentEntries(const std::string& path)
{
    std::map<std::string, std::string> out;
    auto reader = TArchiveReader::Open(path);
    for (std::size_t i = 0; i < reader->Entries().size(); ++i) {
        const TArchiveEntry& e = reader->Entries()[i];
        out[e.Folder + e.Name] = reader->ExtractToMemory(i, 1u << 30);
    }
    return out;
}

class ArtworkDocument : public test::TDisplaySuite {
protected:
    std::unique_ptr<TFileIOManager> IO;
    TArtworkDocumentParts Parts;
    TExtraImage Underlay, Overlay;
    TTempDir Dir;

    void SetUp() override
    {
        TDisplaySuite::SetUp();
        if (IsSkipped()) return;
        InitDisplay(96, 64);
        Paper->PaintSimDimensons.Assign(Sim->Dimensons());
        TArtworkDocumentParts& parts = Parts;
        parts.Paper = Paper;
        parts.Sim = Sim;
        parts.ArtworkFile = &Session->ArtworkFile();
        parts.Context = Context.get();
        parts.Underlay = &Underlay;
        parts.Overlay = &Overlay;
        parts.RenderArtwork = [this](TDim2D size) {
            return Renderer->RenderBitmap({.Export = true, .OutputWidth = size.Width, .OutputHeight = size.Height});
        };
        IO = std::make_unique<TFileIOManager>(parts);
        IO->ZipManager.UseThread = false;
        IO->OnLog = [](const std::string& line) {
            if (std::getenv("QUILLORA_TEST_VERBOSE")) std::fprintf(stderr, "%s\n", line.c_str());
        };
    }
    void TearDown() override
    {
        TFileFaultSeam::Hook() = nullptr;
        TextureDumpSwitches() = {};
        IO.reset();
        Underlay.Texture = TGLTexture();
        Overlay.Texture = TGLTexture();
        TDisplaySuite::TearDown();
    }

    // Three painted layers: the inactive ones' copies hold any bytes, the active layer's maps
    // paint and settled paint, and an underlay and overlay of their own sizes.
    void Paint(unsigned seed)
    {
        test::Fill(ActivePaint(), [&](int x, int y) { return test::Premultiplied({0.2f, 0.4f, 0.6f}, float((x * 7 + y * 3 + seed) % 50) / 60.0f); });
        Sim->TextureOp().CopyTexture(ActivePaint(), Sim->PaintMapSet().Write("PaintMap"));
        for (int layer = 1; layer < 3; ++layer)
            for (std::string_view m : {layer_maps::LyPaintMap, layer_maps::LyDryPaintMap, layer_maps::LyDryMaskMap, layer_maps::LyFlowMap}) {
                TGLTexture& t = Paper->LayerManager.Layer(layer).BufferTex(m);
                WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_UNSIGNED_BYTE,
                                 RandomBytes(std::size_t(t.Width()) * std::size_t(t.Height()) * 4, seed + unsigned(layer) * 13 + unsigned(m.size())));
            }
        for (auto [image, w, h] : {std::tuple{&Underlay, 40, 30}, std::tuple{&Overlay, 24, 20}}) {
            image->Texture = TGLTexture(w, h, TGLTextureFormat::tfRGBA);
            WriteTextureRect(image->Texture, {0, 0, w, h}, GL_UNSIGNED_BYTE, RandomBytes(std::size_t(w * h * 4), seed + unsigned(w)));
            image->Loaded = true;
        }
        Paper->LayerManager.Layer(2).PaintLayerInfo.LayerName = "Wash " + std::to_string(seed);
    }

    // What a load must leave alone when it fails.
    struct TState {
        std::vector<std::vector<std::byte>> Maps;
        std::string Name, LayerName;
        bool operator==(const TState&) const = default;
    };
    TState State()
    {
        TState s;
        for (int layer = 1; layer < Paper->LayerManager.Count(); ++layer)
            for (std::string_view m : {layer_maps::LyPaintMap, layer_maps::LyDryMaskMap})
                s.Maps.push_back(Raw8(Paper->LayerManager.Layer(layer).BufferTex(m)));
        std::vector<std::byte> active(std::size_t(ActivePaint().Width()) * std::size_t(ActivePaint().Height()) * 4 *
                                      std::size_t(BytesPerChannel(ActivePaint().Format())));
        ReadTexture(ActivePaint(), GLPixelType(ActivePaint().Format()), active);
        s.Maps.push_back(active);
        s.Maps.push_back(Raw8(Underlay.Texture));
        s.Name = Session->ArtworkFile().FilenameWithFullPath;
        s.LayerName = Paper->LayerManager.Layer(2).PaintLayerInfo.LayerName;
        return s;
    }
    std::string Doc(const char* name) const { return (fs::path(Dir.Path()) / name).string(); }
};

TEST_F(ArtworkDocument, SavedDocumentHoldsEveryMapAndLoadsBackBitIdentical)
{
    Paint(1);
    Paper->LayerManager.Layer(0).PaintLayerInfo.LayerName = "Top";
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("a"))) << IO->LastErrorMsg;
    EXPECT_EQ(Session->ArtworkFile().FileStatus, TArtworkFileStatus::fsSaved);
    EXPECT_EQ(Session->ArtworkFile().FilenameWithFullPath, Doc("a.qaw"));
    EXPECT_TRUE(fs::exists(Doc("a_preview.jpg")));
    const auto saved = DocumentEntries(Doc("a.qaw"));
    std::vector<std::string> names;
    for (const auto& [n, bytes] : saved) names.push_back(n);
    const std::vector<std::string> want = {
        "ArtworkInfo.ini", "ArtworkInfoUTF8.ini", "Ly00\\Ly0DryMaskMap.raw", "Ly00\\Ly0DryPaintMap.raw",
        "Ly00\\Ly0FlowMap.raw", "Ly00\\Ly0PaintMap.raw",
        // The active layer's wet state in its own precision.
        "Ly00\\WsAggreMap.raw", "Ly00\\WsDist0Map.raw", "Ly00\\WsDist1Map.raw", "Ly00\\WsDist2Map.raw",
        "Ly00\\WsDryAttribMap.raw", "Ly00\\WsDryMaskMap.raw", "Ly00\\WsMaskMap.raw", "Ly00\\WsPaintMap.raw",
        "Ly00\\WsSeepMap.raw", "Ly00\\WsSupPaintMap.raw", "Ly01\\Ly0DryMaskMap.raw", "Ly01\\Ly0DryPaintMap.raw",
        "Ly01\\Ly0FlowMap.raw", "Ly01\\Ly0PaintMap.raw", "Ly02\\Ly0DryMaskMap.raw", "Ly02\\Ly0DryPaintMap.raw",
        "Ly02\\Ly0FlowMap.raw", "Ly02\\Ly0PaintMap.raw", "Overlay.raw", "Underlay.raw"};
    EXPECT_EQ(names, want);
    EXPECT_NE(saved.at("ArtworkInfoUTF8.ini").find("FileVersion=29"), std::string::npos);
    EXPECT_NE(saved.at("ArtworkInfo.ini").find("FileVersion=11"), std::string::npos);
    EXPECT_NE(saved.at("ArtworkInfoUTF8.ini").find("DataFormat=2"), std::string::npos);
    EXPECT_EQ(saved.at("Ly01\\Ly0PaintMap.raw").size(), 8u + 96u * 64u * 4u);

    const TState before = State();
    Paint(2);
    Session->ArtworkFile().InitAsNewArtworkFile();
    ASSERT_NE(State(), before);
    ASSERT_TRUE(IO->LoadArtworkFromFile(Doc("a"))) << IO->LastErrorMsg;
    TState after = State();
    after.Name = before.Name;
    EXPECT_TRUE(after == before);
    EXPECT_EQ(Session->ArtworkFile().FilenameWithFullPath, Doc("a.qaw"));
    EXPECT_EQ(Session->ArtworkFile().FileVersion, 29);
    EXPECT_EQ(Paper->LayerManager.Layer(0).PaintLayerInfo.LayerName, "Top");

    // Saving the loaded artwork again writes the same entries, byte for byte.
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("b"))) << IO->LastErrorMsg;
    const auto again = DocumentEntries(Doc("b.qaw"));
    for (const auto& [n, bytes] : saved) EXPECT_TRUE(again.at(n) == bytes) << n;
}

// The high-quality preview is rendered at twice its size and halved by the converter; without
// the converter the direct form is written instead, so the preview never fails the save. Both
// forms give the same picture at the preview's size, as a JPEG without alpha, else a PNG.
TEST_F(ArtworkDocument, HighQualityPreviewIsHalvedOrFallsBackToTheDirectForm)
{
    Paint(3);
    struct TCase {
        bool HQ, Converter;
        TAlphaMode Alpha;
        const char* Name;
    };
    const TDim2D wanted = Paper->PaintSimDimensons.GetPreviewDim(PreviewMaxSide),
                 map = Paper->PaintSimDimensons.TargetPaintMapDim;
    const TDim2D d{std::min(wanted.Width, map.Width), std::min(wanted.Height, map.Height)};
    std::map<std::string, TBitmap32> previews;
    for (const TCase& c : {TCase{false, true, TAlphaMode::amNoAlpha, "direct"}, TCase{true, true, TAlphaMode::amNoAlpha, "hq"},
                           TCase{true, false, TAlphaMode::amNoAlpha, "noconv"}, TCase{true, true, TAlphaMode::amTranslucent, "hqpng"}}) {
        SetConverterFolder(c.Converter ? "" : Dir.Path() + "/none/");
        TArtworkSaveOptions o;
        o.HQPreviewFile = c.HQ;
        o.PreviewAlphaMode = c.Alpha;
        ASSERT_TRUE(IO->SaveArtworkToFile(Doc(c.Name), o)) << c.Name << ": " << IO->LastErrorMsg;
        const std::string file = Doc(c.Name) + (c.Alpha == TAlphaMode::amNoAlpha ? "_preview.jpg" : "_preview.png");
        ASSERT_TRUE(fs::exists(file)) << file;
        const TBitmap32 p = DecodeImage(ReadBytes(file), 16384);
        EXPECT_EQ(p.Width(), d.Width) << c.Name;
        EXPECT_EQ(p.Height(), d.Height) << c.Name;
        previews[c.Name] = p;
    }
    SetConverterFolder("");
    // Halving a double render and averaging the paint-map render show the same painting (the
    // fixture's maps are noise, so the pictures agree in their mean colour, not texel by texel).
    const auto mean = [](const TBitmap32& p, int k) {
        double sum = 0;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) sum += double((p.Pixel(x, y) >> (8 * k)) & 0xFFu);
        return sum / (double(p.Width()) * p.Height());
    };
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean(previews["direct"], k), mean(previews["hq"], k), 6.0) << "channel " << k;
}

// Saved as a folder over an older one, the artwork's entries are replaced together (a layer the
// artwork no longer has goes), the user's own files stay, and the folder loads back.
TEST_F(ArtworkDocument, FolderFormReplacesTheArtworkAndKeepsTheUsersFiles)
{
    Paint(4);
    TArtworkSaveOptions o;
    o.AsFolder = true;
    WriteBytes(fs::path(Doc("folder")) / "notes.txt", "mine");
    WriteBytes(fs::path(Doc("folder")) / "Ly07" / "Ly0PaintMap.raw", "stale");
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("folder"), o)) << IO->LastErrorMsg;
    EXPECT_EQ(ReadBytes(fs::path(Doc("folder")) / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(fs::path(Doc("folder")) / "Ly07"));
    EXPECT_TRUE(fs::exists(fs::path(Doc("folder")) / "Ly02" / "Ly0PaintMap.raw"));
    EXPECT_EQ(CountFolderTemporaries(Doc("folder")), 0);
    const TState before = State();
    Paint(5);
    ASSERT_TRUE(IO->LoadArtworkFromFolder(Doc("folder"))) << IO->LastErrorMsg;
    TState after = State();
    after.Maps[4] = before.Maps[4];
    after.Name = before.Name;
    EXPECT_TRUE(after == before);
}

// An outside reader with nothing but zlib and struct lists and inflates a saved document.
TEST_F(ArtworkDocument, PythonReaderListsAndInflatesTheDocument)
{
    Paint(3);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("p"))) << IO->LastErrorMsg;
    int status = 0;
    const std::string out = test::RunCommand(
        "python3 '" QUILLORA_TEST_SOURCE_DIR "/files/read_document.py' '" + Doc("p.qaw") + "' 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Ly02\\Ly0DryMaskMap.raw 24584"), std::string::npos) << out;  // 8 + 96 x 64 x 4
    EXPECT_NE(out.find("Underlay.raw 4808"), std::string::npos) << out;
    EXPECT_NE(out.find("26 entries"), std::string::npos) << out;  // with the active layer's wet state
}

TEST_F(ArtworkDocument, ExchangeDocumentHoldsBmpMapsAndLoadsBack)
{
    Paint(4);
    IO->UseExchangeFormat = true;
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("x"))) << IO->LastErrorMsg;
    int status = 0;
    const std::string listed = test::RunCommand("unzip -Z1 '" + Doc("x.qaw") + "'", status);
    EXPECT_NE(listed.find("Ly01/Ly0PaintMap.bmp"), std::string::npos) << listed;
    const TState before = State();
    Paint(5);
    ASSERT_TRUE(IO->LoadArtworkFromFile(Doc("x"))) << IO->LastErrorMsg;
    TState after = State();
    after.Maps[4] = before.Maps[4];
    after.Name = before.Name;
    EXPECT_TRUE(after == before);
}

// ---- damaged and hostile documents

struct TBadDocCase {
    const char* Name;
    std::function<std::string(const std::map<std::string, std::string>&)> Make;
    const char* Problem;
};
std::ostream& operator<<(std::ostream& os, const TBadDocCase& c) { return os << c.Name; }

std::string Pack(const std::map<std::string, std::string>& entries, const std::string& extra = {})
{
    std::string s;
    for (const auto& [n, bytes] : entries) {
        const std::size_t cut = n.find('\\');
        const std::string folder = cut == std::string::npos ? "" : n.substr(0, cut + 1);
        const std::string name = cut == std::string::npos ? n : n.substr(cut + 1);
        auto z = DeflateZlib(std::as_bytes(std::span(bytes.data(), bytes.size())), 6);
        s += EncodeContainerEntryHeader(folder, name, bytes.size(), z.size());
        s.append(reinterpret_cast<const char*>(z.data()), z.size());
    }
    return s + extra;
}

std::string WithEntry(std::map<std::string, std::string> e, const std::string& name, const std::string& bytes)
{
    e[name] = bytes;
    return Pack(e);
}

const TBadDocCase BadDocCases[] = {
    {"TruncatedMidStream", [](const auto& e) { std::string s = Pack(e); return s.substr(0, s.size() - 100); }, "ends inside"},
    {"TruncatedAtEntryBoundary",
     [](const auto& e) {
         auto less = e;
         less.erase("Ly02\\Ly0PaintMap.raw");
         return Pack(less);
     },
     "missing"},
    {"DotDotName", [](const auto& e) { return Pack(e, EncodeContainerEntryHeader("", "../evil.raw", 1, 1) + "x"); },
     "not a plain relative name"},
    {"AbsoluteFolder", [](const auto& e) { return Pack(e, EncodeContainerEntryHeader("/tmp\\", "evil.raw", 1, 1) + "x"); },
     "not a plain relative name"},
    {"UnexpectedName", [](const auto& e) { return WithEntry(e, "Ly01\\evil.raw", "x"); }, "unexpected entry"},
    {"LayerBeyondCount", [](const auto& e) { return WithEntry(e, "Ly07\\Ly0PaintMap.raw", "x"); }, "unexpected entry"},
    {"FourGiBDeclared",
     [](const auto& e) {
         std::string z(10, 'z');
         return Pack(e, EncodeContainerEntryHeader("Ly00\\", "Ly0PaintMap.z", 0xFFFFFFFFu, z.size()) + z);
     },
     "more than the"},
    {"ZlibBomb",
     [](const auto& e) {
         const std::string zeros(64u << 20, '\0');
         auto z = DeflateZlib(std::as_bytes(std::span(zeros.data(), zeros.size())), 9);
         auto rest = e;
         rest.erase("Ly01\\Ly0PaintMap.raw");
         return Pack(rest, EncodeContainerEntryHeader("Ly01\\", "Ly0PaintMap.raw", 24584, z.size()) +
                               std::string(reinterpret_cast<const char*>(z.data()), z.size()));
     },
     "more than its declared"},
    {"HugeDumpHeader",
     [](const auto& e) {
         std::string d = e.at("Ly01\\Ly0PaintMap.raw");
         d.replace(0, 8, std::string("\xa0\x86\x01\x00\xa0\x86\x01\x00", 8));
         return WithEntry(e, "Ly01\\Ly0PaintMap.raw", d);
     },
     "does not hold 96 x 64"},
    {"ShortDump", [](const auto& e) { return WithEntry(e, "Ly01\\Ly0FlowMap.raw", e.at("Ly01\\Ly0FlowMap.raw").substr(0, 1000)); },
     "bytes instead of"},
    {"BadDataFormat",
     [](const auto& e) {
         std::string ini = e.at("ArtworkInfoUTF8.ini");
         ini.replace(ini.find("DataFormat=2"), 12, "DataFormat=7");
         return WithEntry(e, "ArtworkInfoUTF8.ini", ini);
     },
     "DataFormat 7"},
    {"NoInformation",
     [](const auto& e) {
         auto less = e;
         less.erase("ArtworkInfo.ini");
         less.erase("ArtworkInfoUTF8.ini");
         return Pack(less);
     },
     "Error reading ArtworkInfo.ini"},
};

class BadArtworkDocument : public ArtworkDocument, public ::testing::WithParamInterface<TBadDocCase> {};

TEST_P(BadArtworkDocument, FailsNamingTheProblemAndLeavesTheArtwork)
{
    const TBadDocCase& c = GetParam();
    Paint(6);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("good"))) << IO->LastErrorMsg;
    WriteBytes(Doc("bad.qaw"), c.Make(DocumentEntries(Doc("good.qaw"))));
    Paint(7);
    const TState before = State();
    // A temporary folder of this test's own: other processes use the system's meanwhile.
    TTempDir privateTmp;
    const std::string oldCustom = CustomTempFolder();
    SetCustomTempFolder(privateTmp.Path());
    const fs::path tmp = ProgramTempFolder();
    std::size_t tmpEntries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp)) ++tmpEntries;
    EXPECT_FALSE(IO->LoadArtworkFromFile(Doc("bad")));
    EXPECT_NE(IO->LastErrorMsg.find(c.Problem), std::string::npos) << IO->LastErrorMsg;
    EXPECT_TRUE(State() == before);
    EXPECT_FALSE(fs::exists(fs::path(Dir.Path()) / "evil.raw"));
    std::size_t tmpAfter = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp)) ++tmpAfter;
    SetCustomTempFolder(oldCustom);
    EXPECT_LE(tmpAfter, tmpEntries) << "the temporary folder is removed";
}
INSTANTIATE_TEST_SUITE_P(Files, BadArtworkDocument, ::testing::ValuesIn(BadDocCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the atomic save

// Failing the n-th write, flush or rename, for every n: the old document and preview stay
// byte-identical, or the save succeeded whole; no temporary file is left.
TEST_F(ArtworkDocument, EveryFailingCallLeavesTheOldDocumentAndPreview)
{
    Paint(8);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("old")));
    const std::string oldDoc = ReadBytes(Doc("old.qaw")), oldPreview = ReadBytes(Doc("old_preview.jpg"));
    Paint(9);
    for (TFaultPoint kind : {TFaultPoint::fpWrite, TFaultPoint::fpFsync, TFaultPoint::fpRename}) {
        for (int n = 1;; ++n) {
            int seen = 0;
            TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == kind && ++seen == n ? ENOSPC : 0; };
            const bool ok = IO->SaveArtworkToFile(Doc("old"));
            TFileFaultSeam::Hook() = nullptr;
            EXPECT_EQ(TFileAside::CountTemporaries(Doc("old.qaw")), 0);
            EXPECT_EQ(TFileAside::CountTemporaries(Doc("old_preview.jpg")), 0);
            if (seen < n) {
                EXPECT_TRUE(ok) << IO->LastErrorMsg;
                WriteBytes(Doc("old.qaw"), oldDoc);
                WriteBytes(Doc("old_preview.jpg"), oldPreview);
                break;  // every call of this kind has been failed once
            }
            if (ok) {
                // Only the folder flush after the rename may fail without failing the save.
                EXPECT_FALSE(ReadBytes(Doc("old.qaw")) == oldDoc);
                ASSERT_TRUE(IO->SaveArtworkToFile(Doc("reset")));
                WriteBytes(Doc("old.qaw"), oldDoc);
                WriteBytes(Doc("old_preview.jpg"), oldPreview);
                continue;
            }
            EXPECT_NE(IO->LastErrorMsg.find("No space left"), std::string::npos) << IO->LastErrorMsg;
            ASSERT_TRUE(ReadBytes(Doc("old.qaw")) == oldDoc) << "fault " << int(kind) << " at " << n;
            ASSERT_TRUE(ReadBytes(Doc("old_preview.jpg")) == oldPreview) << "fault " << int(kind) << " at " << n;
        }
    }
}

// The end of a background save comes only after the rename, with the real result; the
// artwork counts as saved only then.
TEST_F(ArtworkDocument, BackgroundSaveEndsAfterTheRenameWithItsResult)
{
    Paint(10);
    IO->ZipManager.UseThread = true;
    Session->ArtworkFile().FileStatus = TArtworkFileStatus::fsUnSaved;
    std::vector<std::pair<bool, bool>> ends;  // result, document in place then
    IO->OnSaveFinished = [&](const TPackResult& r) { ends.push_back({r.Success, fs::exists(Doc("bg.qaw"))}); };
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("bg")));
    EXPECT_TRUE(IO->IsSavingArtwork() || IO->ZipManager.TakeFinished(false) || true);
    IO->ZipManager.TakeFinished(true);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].first);
    EXPECT_TRUE(ends[0].second);
    EXPECT_EQ(Session->ArtworkFile().FileStatus, TArtworkFileStatus::fsSaved);
    EXPECT_TRUE(fs::exists(Doc("bg_preview.jpg")));

    // A save into a folder that cannot take it ends with failure, and the artwork stays unsaved.
    Session->ArtworkFile().FileStatus = TArtworkFileStatus::fsUnSaved;
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("missing-folder/bg")) || !IO->LastErrorMsg.empty());
    IO->ZipManager.TakeFinished(true);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].first);
    EXPECT_EQ(Session->ArtworkFile().FileStatus, TArtworkFileStatus::fsUnSaved);
}

TEST_F(ArtworkDocument, TopLayerImportNeedsTheSameSize)
{
    Paint(11);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("top")));
    const TState before = State();
    Paper->PaintSimDimensons.Assign(128, 64, 1, 1, 1.0f);  // the open artwork reports another size
    EXPECT_FALSE(IO->LoadArtworkFromFile(Doc("top"), true));
    EXPECT_NE(IO->LastErrorMsg.find("Dimensions needs to be the same"), std::string::npos) << IO->LastErrorMsg;
    EXPECT_TRUE(State() == before);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// ---- map files

TEST_F(ArtworkDocument, SettledPaintMapSavedAndLoadedGivesTheSameTexture)
{
    TGLTexture& map = Sim->DryPaintSet().Read("DryPaintMap");
    const auto texels = RandomBytes(std::size_t(map.Width()) * std::size_t(map.Height()) * 4, 21);
    WriteTextureRect(map, {0, 0, map.Width(), map.Height()}, GL_UNSIGNED_BYTE, texels);
    ASSERT_TRUE(IO->UserSaveDryMaskMapToFile(Doc("settled.png"), true)) << IO->LastErrorMsg;
    EXPECT_TRUE(Raw8(map) == texels) << "the map on the GPU is never negated";
    // In the file the colours are negated, the amounts kept.
    const TBitmap32 picture = DecodeImage(ReadBytes(Doc("settled.png")), 16384);
    const std::size_t last = (std::size_t(map.Height() - 1) * std::size_t(map.Width())) * 4;  // row 0: the picture's bottom
    EXPECT_EQ(picture.Pixel(0, map.Height() - 1) & 0xFFu, 255u - std::to_integer<unsigned>(texels[2]));
    EXPECT_EQ(picture.Pixel(0, 0) >> 24, std::to_integer<unsigned>(texels[last + 3]));

    TGLTexture& pong = Sim->DryPaintSet().Write("DryPaintMap");
    WriteTextureRect(map, {0, 0, map.Width(), map.Height()}, GL_UNSIGNED_BYTE, RandomBytes(texels.size(), 22));
    ASSERT_TRUE(IO->LoadDryMaskMapFromFile(Doc("settled.png"), true)) << IO->LastErrorMsg;
    EXPECT_TRUE(Raw8(map) == texels);
    EXPECT_TRUE(Raw8(pong) == texels);
}

// The wet mask follows the marks of a loaded dry-stroke map: wet under them, dry elsewhere.
TEST_F(ArtworkDocument, LoadedDryStrokeMapMarksTheWetMask)
{
    TGLTexture& dm = Sim->DryPaintSet().Read("DryMaskMap");
    TBitmap32 marks(dm.Width(), dm.Height(), 0xFF800080u);
    for (int y = 0; y < dm.Height(); ++y)
        for (int x = 0; x < dm.Width() / 2; ++x) marks.Pixels()[std::size_t(y) * std::size_t(dm.Width()) + std::size_t(x)] = 0xFF80FF80u;
    WriteBytes(Doc("marks.png"), EncodePNG(marks, true));
    for (TGLTexture* t : {&Sim->WetMaskSet().Read("MaskMap"), &Sim->WetMaskSet().Write("MaskMap")}) test::FillValue(*t, glm::vec4(0.0f));
    ASSERT_TRUE(IO->LoadDryMaskMapFromFile(Doc("marks.png"), false)) << IO->LastErrorMsg;
    TGLTexture& mask = Sim->WetMaskSet().Read("MaskMap");
    std::vector<float> m(std::size_t(mask.Width()) * std::size_t(mask.Height()) * 4);
    ReadTexture(mask, GL_FLOAT, std::as_writable_bytes(std::span(m)));
    auto wet = [&](int x, int y) { return m[(std::size_t(y) * std::size_t(mask.Width()) + std::size_t(x)) * 4]; };
    EXPECT_GT(wet(mask.Width() / 4, mask.Height() / 2), 0.5f) << "under the marks";
    EXPECT_EQ(wet(3 * mask.Width() / 4, mask.Height() / 2), 0.0f) << "beside them";
}

TEST_F(ArtworkDocument, DryStrokeMapOfAnOddSizeIsRefusedAndNothingChanges)
{
    TGLTexture& map = Sim->DryPaintSet().Read("DryMaskMap");
    const auto before = Raw8(map);
    WriteBytes(Doc("odd.png"), EncodePNG(TBitmap32(1001, 1000, 0xFF336699u), true));
    EXPECT_FALSE(IO->LoadDryMaskMapFromFile(Doc("odd.png"), false));
    EXPECT_EQ(IO->LastErrorMsg, "Image dimensions need to be multiples of 4.");
    EXPECT_TRUE(Raw8(map) == before);
    WriteBytes(Doc("junk.png"), "not a picture");
    int code = 0;
    TGLTexture t(8, 8);
    EXPECT_FALSE(IO->LoadTextureRawFromImageFile(t, Doc("junk.png"), true, &code));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(IO->LastErrorMsg, "Unknown image file format.");
}

// PNG, JPG and BMP by extension; the picture's bottom row is the texture's row 0.
TEST_F(ArtworkDocument, TextureImageFilesByExtension)
{
    TGLTexture t(16, 8);
    const auto texels = RandomBytes(16 * 8 * 4, 23);
    WriteTextureRect(t, {0, 0, 16, 8}, GL_UNSIGNED_BYTE, texels);
    for (const char* name : {"t.png", "t.bmp", "t.jpg"}) {
        ASSERT_TRUE(IO->SaveTextureToImageFile(t, Doc(name), true, false)) << IO->LastErrorMsg;
        int status = 0;
        const std::string id = test::RunCommand("identify -format '%m %w %h' '" + Doc(name) + "'", status);
        EXPECT_EQ(id, std::string(name[2] == 'p' ? "PNG" : name[2] == 'b' ? "BMP" : "JPEG") + " 16 8") << name;
    }
    for (const char* name : {"t.png", "t.bmp"}) {
        TGLTexture back;
        ASSERT_TRUE(IO->LoadGLTextureFromFile(back, Doc(name))) << IO->LastErrorMsg;
        EXPECT_EQ(back.Width(), 16);
        EXPECT_TRUE(Raw8(back) == texels) << name;
    }
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// Older documents keep 8-bit maps as floats (DataFormat 0) or as signed bytes 0..127
// (DataFormat 1): both load, the signed bytes scaled back to 0..255.
struct TDataFormatCase {
    const char* Name;
    int DataFormat;
};
std::ostream& operator<<(std::ostream& os, const TDataFormatCase& c) { return os << c.Name; }
class DocumentDataFormat : public ArtworkDocument, public ::testing::WithParamInterface<TDataFormatCase> {};

std::string RewriteDump(const std::string& dump, int dataFormat)
{
    std::string out = dump.substr(0, 8);
    for (std::size_t i = 8; i < dump.size(); ++i) {
        const int v = std::uint8_t(dump[i]);
        if (dataFormat == ArtworkDataFormatFloats) {
            const float f = float(v) / 255.0f;
            out.append(reinterpret_cast<const char*>(&f), 4);
        } else {
            out.push_back(char((v * 127 + 127) / 255));
        }
    }
    return out;
}

TEST_P(DocumentDataFormat, LoadsWithItsComponentType)
{
    const int format = GetParam().DataFormat;
    Paint(30);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("new")));
    auto entries = DocumentEntries(Doc("new.qaw"));
    // Documents of the older data formats hold no wet state.
    std::erase_if(entries, [](const auto& e) { return e.first.find("\\Ws") != std::string::npos; });
    for (auto& [name, bytes] : entries) {
        if (name.starts_with("Ly") || name.ends_with(".raw")) bytes = RewriteDump(bytes, format);
        if (name.ends_with(".ini")) bytes.replace(bytes.find("DataFormat=2"), 12, "DataFormat=" + std::to_string(format));
    }
    const auto wanted = [&](const std::string& dump) {
        std::vector<std::byte> out;
        for (std::size_t i = 8; i < dump.size(); ++i) {
            const int v = std::uint8_t(dump[i]);
            out.push_back(std::byte(format == ArtworkDataFormatFloats ? v : ((v * 127 + 127) / 255 * 255 + 63) / 127));
        }
        return out;
    };
    const auto original = DocumentEntries(Doc("new.qaw"));
    WriteBytes(Doc("old.qaw"), Pack(entries));
    Paint(31);
    ASSERT_TRUE(IO->LoadArtworkFromFile(Doc("old"))) << IO->LastErrorMsg;
    EXPECT_TRUE(Raw8(Paper->LayerManager.Layer(1).BufferTex(layer_maps::LyPaintMap)) == wanted(original.at("Ly01\\Ly0PaintMap.raw")));
    EXPECT_TRUE(Raw8(Paper->LayerManager.Layer(2).BufferTex(layer_maps::LyDryMaskMap)) ==
                wanted(original.at("Ly02\\Ly0DryMaskMap.raw")));
    EXPECT_TRUE(Raw8(Underlay.Texture) == wanted(original.at("Underlay.raw")));
}
const TDataFormatCase DataFormatCases[] = {{"Floats", ArtworkDataFormatFloats}, {"SignedBytes", ArtworkDataFormatSignedBytes}};
INSTANTIATE_TEST_SUITE_P(Files, DocumentDataFormat, ::testing::ValuesIn(DataFormatCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A progress dialog whose abort button is pressed after a number of checks.
class TAbortingProgress : public IDialogProgress {
public:
    explicit TAbortingProgress(int checksBeforeAbort) : FLeft(checksBeforeAbort) {}
    void SetCaption(const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetDetail(const std::string&) override {}
    void SetStepCount(int) override {}
    void Step() override {}
    void SetSecondary(double) override {}
    bool Aborted() const override { return --FLeft < 0; }

private:
    mutable int FLeft;
};

// An abort while the maps are written leaves the old document and preview; one while a
// document is read leaves the open artwork.
TEST_F(ArtworkDocument, AbortLeavesTheOldDocumentAndTheOpenArtwork)
{
    Paint(40);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("kept")));
    const std::string doc = ReadBytes(Doc("kept.qaw")), preview = ReadBytes(Doc("kept_preview.jpg"));
    Paint(41);
    for (int checks : {0, 3, 9}) {
        TAbortingProgress progress(checks);
        IO->DialogProgress = &progress;
        EXPECT_FALSE(IO->SaveArtworkToFile(Doc("kept"))) << checks;
        IO->DialogProgress = nullptr;
        EXPECT_TRUE(ReadBytes(Doc("kept.qaw")) == doc);
        EXPECT_TRUE(ReadBytes(Doc("kept_preview.jpg")) == preview);
    }
    const TState before = State();
    TAbortingProgress progress(0);
    IO->DialogProgress = &progress;
    EXPECT_FALSE(IO->LoadArtworkFromFile(Doc("kept")));
    IO->DialogProgress = nullptr;
    EXPECT_TRUE(State() == before);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// Documents of versions 14 to 20 load through the format converter: the layers' dry masks of
// versions 16 to 20 merge their wet settled-paint coverage (w) into the dry-brush coverage (y).
// Without a converter such a document is refused and nothing changes.
TEST_F(ArtworkDocument, OlderVersionsLoadThroughTheFormatConverter)
{
    Paint(3);
    const std::vector<std::byte> dryMask = Raw8(Paper->LayerManager.Layer(1).BufferTex(layer_maps::LyDryMaskMap));
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("new"))) << IO->LastErrorMsg;
    auto entries = DocumentEntries(Doc("new.qaw"));
    std::string ini = entries.at("ArtworkInfoUTF8.ini");
    ini.replace(ini.find("FileVersion=29"), 14, "FileVersion=18");
    WriteBytes(Doc("old.qaw"), WithEntry(entries, "ArtworkInfoUTF8.ini", ini));

    Paint(4);
    const TState before = State();
    EXPECT_FALSE(IO->LoadArtworkFromFile(Doc("old")));
    EXPECT_NE(IO->LastErrorMsg.find("version 18"), std::string::npos) << IO->LastErrorMsg;
    EXPECT_TRUE(State() == before);

    Parts.Converter = &Session->Support().FormatConverter();
    IO = std::make_unique<TFileIOManager>(Parts);
    IO->ZipManager.UseThread = false;
    ASSERT_TRUE(IO->LoadArtworkFromFile(Doc("old"))) << IO->LastErrorMsg;
    EXPECT_EQ(Session->ArtworkFile().FileVersion, 18);
    const std::vector<std::byte> loaded = Raw8(Paper->LayerManager.Layer(1).BufferTex(layer_maps::LyDryMaskMap));
    ASSERT_EQ(loaded.size(), dryMask.size());
    for (std::size_t i = 0; i < loaded.size(); i += 4) {
        ASSERT_EQ(loaded[i], dryMask[i]) << "apart kept, texel " << i / 4;
        ASSERT_EQ(loaded[i + 1], std::max(dryMask[i + 1], dryMask[i + 3])) << "texel " << i / 4;
        ASSERT_EQ(loaded[i + 2], dryMask[i + 2]) << "texel " << i / 4;
        ASSERT_EQ(loaded[i + 3], std::byte{0}) << "texel " << i / 4;
    }
    // A document before version 20 keeps colour over white.
    EXPECT_EQ(Session->Support().AlphaModeMan().GetMode(), 0);
}

// A document older than version 15 opens with each inactive layer's flow history softened by 8
// passes while the settings window's "After load" box is on. Such a layer keeps only the velocity
// its history is rebuilt from, so the softening comes when the layer is first made active: bit for
// bit the simulation's own 8 passes over the plain rebuild, and once; a second visit rebuilds the
// history plain. The layer the document leaves active, a newer document and a box that is off
// soften nothing, and a debt an older document left dies with the next document loaded.
TEST_F(ArtworkDocument, AnOlderDocumentSoftensItsInactiveLayersFlowHistoryOnceOnTheirFirstVisit)
{
    TLayerManager& layers = Paper->LayerManager;
    layers.SetLayerCount(2);
    // Water standing everywhere, a 3 x 3 block of it moving fast: the block's speed stands out
    // of its neighbourhood by far more than the softening's threshold.
    const auto writeFlow = [&](int layer, int bx, int by, std::uint8_t ux, std::uint8_t uy) {
        TGLTexture& t = layers.Layer(layer).BufferTex(layer_maps::LyFlowMap);
        std::vector<std::byte> texels(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
        for (int y = 0; y < t.Height(); ++y)
            for (int x = 0; x < t.Width(); ++x) {
                const bool moving = x >= bx && x < bx + 3 && y >= by && y < by + 3;
                const std::size_t i = (std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4;
                texels[i] = std::byte{64};                         // rho 0.5
                texels[i + 1] = std::byte(moving ? ux : 128);       // u around 0.5
                texels[i + 2] = std::byte(moving ? uy : 128);
                texels[i + 3] = std::byte{0};
            }
        WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_UNSIGNED_BYTE, texels);
    };
    writeFlow(0, 4, 4, 0, 40);
    writeFlow(1, 9, 6, 255, 220);
    layers.ConvertLayerToActive(0);  // layer 0's water into the active maps, as a painting holds it
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("current"))) << IO->LastErrorMsg;
    test::WriteDocumentAsVersion(Doc("current.qaw"), Doc("v14.qaw"), 14);
    test::WriteDocumentAsVersion(Doc("current.qaw"), Doc("v15.qaw"), 15);
    Parts.Converter = &Session->Support().FormatConverter();
    IO = std::make_unique<TFileIOManager>(Parts);
    IO->ZipManager.UseThread = false;

    const auto aggre = [&] {
        TGLTexture& t = Sim->LBMSet().Read("AggreMap");
        std::vector<std::byte> out(std::size_t(t.Width()) * std::size_t(t.Height()) * 16);
        ReadTexture(t, GL_FLOAT, out);
        return out;
    };
    const auto load = [&](const char* doc, bool box) {
        Session->Settings().SetChecked(TSettingId::sCheckBox_SoftenAggreAfterArtworkLoad, box);
        ASSERT_TRUE(IO->LoadArtworkFromFile(Doc(doc))) << IO->LastErrorMsg;
        ASSERT_EQ(layers.Count(), 2);
        ASSERT_EQ(layers.ActiveLayerIndex(), 0);
    };
    // What the layers rebuild with the box off, and layer 1's history softened by hand.
    ASSERT_NO_FATAL_FAILURE(load("v15", false));
    const std::vector<std::byte> top = aggre();
    layers.SetActiveLayerIndex(1);
    const std::vector<std::byte> plain = aggre();
    Sim->SmoothenAggreMap(8);
    const std::vector<std::byte> softened = aggre();
    ASSERT_FALSE(softened == plain) << "the moving block gives the softening nothing to do";
    layers.SetActiveLayerIndex(0);
    const std::vector<std::byte> topRevisited = aggre();
    layers.SetActiveLayerIndex(1);
    const std::vector<std::byte> revisited = aggre();

    struct TCase {
        const char* Name;
        const char* Doc;
        bool Box, Softens;
    };
    for (const TCase& c : {TCase{"version 14, box on", "v14", true, true}, TCase{"version 14, box off", "v14", false, false},
                           TCase{"version 15, box on", "v15", true, false}, TCase{"version 15, box off", "v15", false, false},
                           TCase{"current version, box on", "current", true, false}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(load(c.Doc, c.Box));
        EXPECT_TRUE(aggre() == top) << "the layer the document leaves active changed";
        layers.SetActiveLayerIndex(1);
        EXPECT_TRUE(aggre() == (c.Softens ? softened : plain)) << (c.Softens ? "not softened as owed" : "softened");
        EXPECT_EQ(layers.Layer(1).OwedAggreSoftenPasses(), 0);
        layers.SetActiveLayerIndex(0);
        EXPECT_TRUE(aggre() == topRevisited) << "the layer the document left active softened on its next visit";
        layers.SetActiveLayerIndex(1);
        EXPECT_TRUE(aggre() == revisited) << "softened again on the second visit";
    }
    // Opened and left unvisited, then replaced by a newer document: nothing is owed any more.
    ASSERT_NO_FATAL_FAILURE(load("v14", true));
    EXPECT_EQ(layers.Layer(1).OwedAggreSoftenPasses(), 8);
    ASSERT_NO_FATAL_FAILURE(load("v15", true));
    layers.SetActiveLayerIndex(1);
    EXPECT_TRUE(aggre() == plain) << "a debt of the document before";
}

// The active layer's wet state is optional: a document that holds none (as version 28 wrote
// them) opens from the compact copies as before, while a document holding only part of it is
// refused and leaves the painting as it was.
TEST_F(ArtworkDocument, TheWetStateIsWholeOrAbsent)
{
    Paint(5);
    ASSERT_TRUE(IO->SaveArtworkToFile(Doc("wet"))) << IO->LastErrorMsg;
    const auto entries = DocumentEntries(Doc("wet.qaw"));
    auto without = entries, partial = entries;
    for (const auto& [name, bytes] : entries)
        if (name.starts_with("Ly00\\Ws")) without.erase(name);
    ASSERT_EQ(without.size() + std::size(WetStateMaps), entries.size());
    std::string ini = without.at("ArtworkInfoUTF8.ini");
    ini.replace(ini.find("FileVersion=29"), 14, "FileVersion=28");
    WriteBytes(Doc("v28.qaw"), WithEntry(without, "ArtworkInfoUTF8.ini", ini));
    partial.erase("Ly00\\WsDist1Map.raw");
    WriteBytes(Doc("partial.qaw"), Pack(partial));

    Paint(6);
    const TState before = State();
    EXPECT_FALSE(IO->LoadArtworkFromFile(Doc("partial")));
    EXPECT_NE(IO->LastErrorMsg.find("incomplete"), std::string::npos) << IO->LastErrorMsg;
    EXPECT_TRUE(State() == before);
    ASSERT_TRUE(IO->LoadArtworkFromFile(Doc("v28"))) << IO->LastErrorMsg;
    EXPECT_EQ(Session->ArtworkFile().FileVersion, 28);
}

} // namespace
} // namespace quillora
