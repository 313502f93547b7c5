#include "files/FileIOManager.h"

#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/FormatConverter.h"
#include "files/BmpFile.h"
#include "files/Container.h"
#include "files/ImageConverter.h"
#include "files/ImageFiles.h"
#include "files/TextureDump.h"
#include "foundation/Console.h"
#include "files/DocumentPolicy.h"
#include "foundation/Files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quillora {

namespace fs = std::filesystem;

namespace {

std::string ReadFileText(const std::string& path, std::uint64_t maxBytes)
{
    // A regular file of at most maxBytes: a pipe or device put in its place is never read.
    return ReadRegularFile(path, maxBytes);
}

// The information of a document: which file, and what it says (checked, nothing applied).
struct TDocumentInfo {
    std::string FileName;
    bool PlainText = false;
    TArtworkInfoContent Content;
    int Version() const { return Content.Info.ArtworkFileVersion; }
    int LayerCount() const { return int(Content.Layers.size()); }
};

TDocumentInfo ParseInfo(const std::string& fileName, const std::string& bytes, const TPaper& paper, bool canConvert)
{
    TDocumentInfo info;
    info.FileName = fileName;
    info.PlainText = fileName == InfoFileText;
    info.Content = info.PlainText ? ReadArtworkInfoPlainText(bytes, paper.InfoContent()) : ReadArtworkInfoText(bytes, paper.InfoContent());
    const int v = info.Version();
    const int oldest = canConvert ? TFileIOManager::OldestLoadableVersion : TFileIOManager::OldestUnconvertedVersion;
    if (v < oldest || v > TCurrentArtworkFile::NewestVersion)
        throw EBadArtworkInfoError("Documents of version " + std::to_string(v) + " cannot be opened: this build reads versions " +
                                   std::to_string(oldest) + " to " + std::to_string(TCurrentArtworkFile::NewestVersion));
    const int f = info.Content.Info.DataFormat;
    if (f != ArtworkDataFormatFloats && f != ArtworkDataFormatSignedBytes && f != ArtworkDataFormatUnsignedBytes)
        throw EBadArtworkInfoError("The artwork information's DataFormat " + std::to_string(f) + " is unknown");
    return info;
}

// Every layer's stored copies of a document of version 14 to 20 brought to the current layout
// while all layers are still copies (docs/physics-convert.md): version 15's dry mask gains the
// attributes, versions 16 to 20 merge the wet settled-paint coverage, and up to version 16 the
// apart values of the old default take the new one.
void ConvertOlderLayout(TFormatConverter& converter, TLayerManager& layers, int version)
{
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomPaintLayer& layer = layers.Layer(i);
        TGLTexture& dryMask = layer.BufferTex(layer_maps::LyDryMaskMap);
        if (version == 15) converter.ConvertFormatTo16AttribMap(dryMask, layer.BufferTex(layer_maps::LyDryPaintMap), dryMask, false);
        if (version >= 16) converter.ConvertDryAttribMapMergeSP_WetIntoSP_FB(dryMask);
        if (version <= 16) converter.ConvertToApartDefaultValue(2, dryMask, dryMask, converter.GDefaultApartValue);
    }
}

// A document older than this opens, while the settings window's "After load" box is on, with
// each inactive layer's flow history softened by SoftenAggrePassesAfterLoad passes.
constexpr int SoftenAggreBelowVersion = 15;
constexpr int SoftenAggrePassesAfterLoad = 8;

// The layers the document leaves inactive keep no flow history, only the velocity a load into
// the active maps rebuilds it from: each owes the passes until that load pays them.
void MarkInactiveLayersForSoftening(TLayerManager& layers)
{
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomPaintLayer& layer = layers.Layer(i);
        if (!layer.IsActive()) layer.SetOwedAggreSoftenPasses(SoftenAggrePassesAfterLoad);
    }
}

// The active map a wet-state dump holds: the effective read copy of a ping-pong set, or the
// single map.
TGLTexture& WetStateTexture(TModPaintSim& sim, const TWetStateMap& m, bool write)
{
    auto ofSet = [&](TGLMatLibPingPong& set) -> TGLTexture& { return write ? set.Write(m.MapName) : set.Read(m.MapName); };
    if (m.MapName == "PaintMap") return ofSet(sim.PaintMapSet());
    if (m.MapName == "MaskMap") return ofSet(sim.WetMaskSet());
    if (m.MapName == "SupPaintMap") return sim.SupPaintMap();
    if (m.MapName == "SeepMap") return sim.SeepMap();
    if (m.Grid == 'D') return ofSet(sim.DryPaintSet());
    return ofSet(sim.LBMSet());
}

// The dump switches of one wet-state map: whole, floats for the float maps, bytes as they are.
TReadBackOptions WetStateSwitches(const TWetStateMap& m) { return TReadBackOptions{.AsFloat = m.TexelBytes == 16}; }

// Sets the program's dump switches for a while, giving the previous ones back after.
class TSwitchesFor {
public:
    explicit TSwitchesFor(const TReadBackOptions& o) : FSaved(TextureDumpSwitches()) { TextureDumpSwitches() = o; }
    ~TSwitchesFor() { TextureDumpSwitches() = FSaved; }
    TSwitchesFor(const TSwitchesFor&) = delete;
    TSwitchesFor& operator=(const TSwitchesFor&) = delete;

private:
    TReadBackOptions FSaved;
};

// Writes the active layer's wet state into its folder.
void SaveWetState(TModPaintSim& sim, TGLContext* context, const std::string& folder, bool compress)
{
    for (const TWetStateMap& m : WetStateMaps) {
        TSwitchesFor switches(WetStateSwitches(m));
        SaveTextureRawToFile(WetStateTexture(sim, m, false), (fs::path(folder) / std::string(m.FileName)).string(), context,
                             compress, false);
    }
}

// Loads a wet state checked before into the active maps; both copies of a ping-pong set end equal.
void LoadWetState(TModPaintSim& sim, TGLContext* context, const std::string& folder)
{
    for (const TWetStateMap& m : WetStateMaps) {
        TSwitchesFor switches(WetStateSwitches(m));
        const std::string base = (fs::path(folder) / std::string(m.FileName)).string();
        if (!LoadTextureRawWithRetry(WetStateTexture(sim, m, true), base, context, false, false))
            throw EBadDumpError("The map " + std::string(m.FileName) + " could not be loaded");
        TGLMatLibPingPong* set = m.MapName == "PaintMap"      ? &sim.PaintMapSet()
                                 : m.MapName == "MaskMap"     ? &sim.WetMaskSet()
                                 : m.MapName == "SupPaintMap" ? nullptr
                                 : m.MapName == "SeepMap"     ? nullptr
                                 : m.Grid == 'D'              ? &sim.DryPaintSet()
                                                              : &sim.LBMSet();
        if (set) set->CopyPongToPing(set->IndexOf(m.MapName));
    }
}

// Bytes per texel of an 8-bit layer map's dump in a document of that data format.
int LayerTexelBytes(int dataFormat) { return dataFormat == ArtworkDataFormatFloats ? 16 : 4; }

// Inflates a ".z" in place and checks a ".raw" or ".bmp" against the size the map needs,
// reading no more than headers. Returns false when the map has no file at all.
bool CheckDumpAgainst(const std::string& base, TDim2D dim, int texelBytes, bool bmpAllowed)
{
    std::error_code ec;
    const std::uint64_t want = 8 + std::uint64_t(dim.Width) * std::uint64_t(dim.Height) * std::uint64_t(texelBytes);
    if (fs::exists(base + ".z", ec)) DecompressDumpFile(base + ".z", fs::path(base).parent_path().string(), want);
    if (fs::exists(base + ".raw", ec)) {
        const std::uint64_t size = fs::file_size(base + ".raw", ec);
        std::ifstream in(base + ".raw", std::ios::binary);
        unsigned char h[8] = {};
        in.read(reinterpret_cast<char*>(h), 8);
        const auto i32 = [](const unsigned char* p) {
            return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
        };
        if (in.gcount() != 8 || i32(h) != dim.Width || i32(h + 4) != dim.Height)
            throw EBadDumpError(base + ".raw: the dump does not hold " + std::to_string(dim.Width) + " x " +
                                std::to_string(dim.Height) + " texels as the artwork information says");
        if (size != want)
            throw EBadDumpError(base + ".raw: " + std::to_string(size) + " bytes instead of " + std::to_string(want));
        return true;
    }
    if (bmpAllowed && fs::exists(base + ".bmp", ec)) {
        int w = 0, h = 0;
        DecodeBmp32(ReadFileText(base + ".bmp", 1024 + want), w, h);
        if (w != dim.Width || h != dim.Height)
            throw EBadDumpError(base + ".bmp: the picture is " + std::to_string(w) + " x " + std::to_string(h) + ", the map " +
                                std::to_string(dim.Width) + " x " + std::to_string(dim.Height));
        return true;
    }
    return false;
}

// An underlay or overlay dump: any size up to MaxDumpSide, the file exactly as long as it says.
void CheckExtraDump(const std::string& base, int texelBytes)
{
    std::error_code ec;
    const std::uint64_t cap = 8 + std::uint64_t(MaxDumpSide) * std::uint64_t(MaxDumpSide) * std::uint64_t(texelBytes);
    if (fs::exists(base + ".z", ec)) DecompressDumpFile(base + ".z", fs::path(base).parent_path().string(), cap);
    std::ifstream in(base + ".raw", std::ios::binary);
    unsigned char h[8] = {};
    in.read(reinterpret_cast<char*>(h), 8);
    const std::int32_t w = std::int32_t(h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t(h[3]) << 24));
    const std::int32_t hh = std::int32_t(h[4] | (h[5] << 8) | (h[6] << 16) | (std::uint32_t(h[7]) << 24));
    if (in.gcount() != 8 || w < 1 || hh < 1 || w > MaxDumpSide || hh > MaxDumpSide)
        throw EBadDumpError(base + ".raw: the picture's size lies outside 1.." + std::to_string(MaxDumpSide));
    const std::uint64_t want = 8 + std::uint64_t(w) * std::uint64_t(hh) * std::uint64_t(texelBytes);
    if (fs::file_size(base + ".raw", ec) != want)
        throw EBadDumpError(base + ".raw: " + std::to_string(fs::file_size(base + ".raw", ec)) + " bytes instead of " +
                            std::to_string(want));
}

} // namespace

TPaintSimDimensons DocumentDimensions(const std::string& documentPath)
{
    auto reader = TArchiveReader::Open(documentPath);
    for (const char* n : {InfoFileUTF8, InfoFileAnsi, InfoFileText}) {
        const int i = reader->Find("", n);
        if (i < 0) continue;
        const std::string bytes = reader->ExtractToMemory(std::size_t(i), MaxInfoBytes);
        const TArtworkInfoContent none;
        return (n == std::string_view(InfoFileText) ? ReadArtworkInfoPlainText(bytes, none) : ReadArtworkInfoText(bytes, none)).Dimensions;
    }
    throw EBadArtworkInfoError("Error reading ArtworkInfo.ini");
}

TFileIOManager::TFileIOManager(const TArtworkDocumentParts& parts) : F(parts) {}

void TFileIOManager::SetBusy(bool b)
{
    if (FBusy == b) return;
    FBusy = b;
    if (OnBusyChange) OnBusyChange(b);
}

void TFileIOManager::Log(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
    if (OnLog) OnLog(line);
}

std::string TFileIOManager::ArtworkBaseFileName(const std::string& fileName) { return ArtworkBaseName(fileName); }

bool TFileIOManager::RenderPreview(const std::string& baseName, const TArtworkSaveOptions& o, std::string& bytes,
                                   std::string& previewName)
{
    if (!F.RenderArtwork) return false;
    const bool fast = o.PreviewFastMode || o.AutoSave;
    const bool png = o.PreviewAlphaMode != TAlphaMode::amNoAlpha && !fast;
    previewName = baseName + "_preview" + (png ? ".png" : ".jpg");
    // The preview's size, never above the paint map's: a small paper is not blown up.
    const TDim2D full = F.Paper->PaintSimDimensons.TargetPaintMapDim, wanted = F.Paper->PaintSimDimensons.GetPreviewDim(PreviewMaxSide);
    const TDim2D d{std::min(wanted.Width, full.Width), std::min(wanted.Height, full.Height)};
    // The high-quality form renders twice the size and lets the converter halve it; when that
    // fails, the direct form follows: a preview never fails the save.
    if (o.HQPreviewFile && !fast) {
        try {
            if (DialogProgress) DialogProgress->SetDetail("Saving snapshot...");
            const TBitmap32 twice = F.RenderArtwork({2 * d.Width, 2 * d.Height});
            if (DialogProgress) DialogProgress->SetDetail("Resizing...");
            TConverterFolder work;
            std::string message;
            const TImageFileType type = png ? TImageFileType::ftPNG : TImageFileType::ftJPG;
            if (ConvertBitmapWithConverter(twice, work / "preview", type, 0.5, DialogProgress, png, message) ==
                TFileIOResult::srSuccess) {
                bytes = ReadFileText(work / ("preview" + ImageFileExtension(type)), 64u << 20);
                return true;
            }
            Log("High-quality preview not made (" + message + "); writing the direct one");
        } catch (const std::exception& e) {
            Log(std::string("High-quality preview not made (") + e.what() + "); writing the direct one");
        }
    }
    try {
        // Rendered at the paint-map size and averaged down.
        const TBitmap32 picture = F.RenderArtwork({});
        const TBitmap32 small = ShrinkBitmap(picture, std::min(d.Width, picture.Width()), std::min(d.Height, picture.Height()));
        bytes = png ? EncodePNG(small, true) : EncodeJPEG(small, o.AutoSave ? 50 : 95);
        return true;
    } catch (const std::exception& e) {
        Log(std::string("Unable creating preview file: ") + previewName + " (" + e.what() + ")");
        return false;
    }
}

void TFileIOManager::WriteDumps(const std::string& folder, bool showDetail)
{
    TPaper& paper = *F.Paper;
    TCurrentArtworkFile& file = *F.ArtworkFile;
    // The information must describe the maps it travels with: a document whose sizes disagree
    // with its dumps could never be opened again.
    if (F.Sim && F.Sim->Dimensons().IsDifferent(paper.PaintSimDimensons))
        throw EQuilloraError("The paper's dimensions " + paper.PaintSimDimensons.TargetPaintMapDim.AsText() +
                             " are not the simulation's " + F.Sim->Dimensons().TargetPaintMapDim.AsText());
    // The streaks' format travels with the painting, so that it opens looking as it was saved.
    paper.ArtworkInfo.StreakAdjusted = file.ShouldApplyStreakAdjustment ? 1 : 0;
    paper.SaveInfoToINIFile((fs::path(folder) / InfoFileAnsi).string(), ArtworkInfoAnsiVersion);
    const int version = file.FileVersionToSave(false);
    paper.SaveInfoToINIFile((fs::path(folder) / InfoFileUTF8).string(), version);
    TextureDumpSwitches() = {version > 15, false, false, false, true};
    TLayerManager& layers = paper.LayerManager;
    const int active = layers.ActiveLayerIndex();
    if (ClearDryMaskZW && F.Sim) F.Sim->ClearDryMaskZWChannels();
    if (DialogProgress) DialogProgress->SetStepCount(layers.Count() * 4 + 2);
    for (int i = 0; i < layers.Count(); ++i) {
        if (DialogProgress) DialogProgress->SetDetail("Saving layer " + std::to_string(i) + "...");
        TCustomPaintLayer& layer = layers.Layer(i);
        // The active layer's maps are copied into its own copies first; the active maps stay as
        // they are, so the painting on screen does not change.
        if (i == active) {
            layers.ConvertLayerToInActive(i);
            layer.SetActivity(TLayerActivity::ltActive);
        }
        const std::string sub = (fs::path(folder) / layer.GetFolderName(i)).string();
        CheckAndCreateFolder(sub, true);
        if (!SaveLibraryTextures(layer.MatLib(), F.Context, DialogProgress, showDetail, true, sub, UseExchangeFormat,
                                 DoIndividualCompress))
            throw EUserAbort();
        // The compact copies do not give back wet paint as it is: the active layer keeps its
        // simulation maps too.
        if (i == active && F.Sim && version >= WetStateVersion && !UseExchangeFormat && SaveBackupPaintMap)
            SaveWetState(*F.Sim, F.Context, sub, DoIndividualCompress);
    }
    for (auto [image, name] : {std::pair{F.Underlay, "Underlay"}, std::pair{F.Overlay, "Overlay"}})
        if (image && image->Loaded) SaveExtraTextureDump(image->Texture, name, folder, DialogProgress, DoIndividualCompress);
}

bool TFileIOManager::SaveArtworkToFile(const std::string& fileName, const TArtworkSaveOptions& options)
{
    if (IsSavingArtwork()) {
        LastErrorMsg = "File saving is in progress.";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    SetBusy(true);
    FIsSaving = true;
    struct TIdle {
        TFileIOManager& M;
        ~TIdle() { M.FIsSaving = false; M.SetBusy(false); }
    } idle{*this};
    LastErrorMsg.clear();
    const std::string base = ArtworkBaseFileName(fileName);
    const std::string document = base + ".qaw";
    if (DialogProgress) {
        DialogProgress->SetCaption(options.AutoSave ? "Auto save" : "Artwork Saving");
        DialogProgress->SetMessage("Saving [" + fs::path(base).filename().string() + "]");
    }
    std::string previewBytes, previewName;
    if (FlagSavePreviewFile && !RenderPreview(base, options, previewBytes, previewName) &&
        !RenderPreview(base, options, previewBytes, previewName)) {
        Log("Trouble saving preview file: " + base);
        previewName.clear();
    }
    std::string temp;
    try {
        temp = CreateTempFolder("qsave");
        WriteDumps(temp, options.ShowDetail);
        if (DialogProgress && DialogProgress->Aborted()) throw EUserAbort();
    } catch (const std::exception& e) {
        LastErrorMsg = e.what();
        if (!temp.empty()) DeleteFolder(temp);
        Log("Saving " + document + " failed: " + LastErrorMsg);
        return false;
    }
    Log("Saving textures: " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start).count()) + " ms");
    if (DialogProgress) DialogProgress->SetMessage("Packing [" + fs::path(base).filename().string() + "]...");
    if (options.AsFolder) {
        // The folder is replaced whole: a failed or killed save leaves the old artwork; files of
        // the user's own in the folder stay.
        TPackResult r{true, std::string()};
        try {
            ReplaceFolderAside(temp, base, [](const std::string& name) {
                return name.rfind("ArtworkInfo", 0) == 0 || name.rfind("Underlay", 0) == 0 || name.rfind("Overlay", 0) == 0 ||
                       (name.size() == 4 && name.rfind("Ly", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[2])) &&
                        std::isdigit(static_cast<unsigned char>(name[3])));
            });
        } catch (const EFileWriteError& e) {
            r = {false, std::string("Cannot copy the artwork into the folder ") + base + " (" + e.what() + ")"};
        }
        FinishSave(r, temp, base, previewName, previewBytes, options.AutoSave);
        return r.Success;
    }
    const auto packStart = std::chrono::steady_clock::now();
    TPackProgressEvent progress;
    if (OnPackProgress)
        progress = [report = OnPackProgress](const TPackProgress& p) { report(p.FilesDone, p.FilesTotal); };
    const bool ok = ZipManager.PackArtworkFolder(
        temp, document, DoFinalPackCompress, UseExchangeFormat, progress,
        [this, temp, document, previewName, previewBytes, autoSave = options.AutoSave](const TPackResult& r) {
            FinishSave(r, temp, document, previewName, previewBytes, autoSave);
        });
    if (!ok && !ZipManager.ZipThreadIsRunning()) LastErrorMsg = ZipManager.LastResult().Message;
    Log("Packing: " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - packStart).count()) + " ms");
    return ok;
}

void TFileIOManager::FinishSave(const TPackResult& result, const std::string& tempFolder, const std::string& document,
                                const std::string& previewName, const std::string& previewBytes, bool autoSave)
{
    TPackResult r = result;
    if (r.Success && !previewName.empty()) {
        // After the document: an aborted or failed save never touches the old preview.
        try {
            WriteFileAside(previewName, previewBytes, {.RemoveLeftovers = true});
        } catch (const std::exception& e) {
            Log(std::string("Unable creating preview file: ") + previewName + " (" + e.what() + ")");
        }
    }
    // The document is in place (or the old one is untouched): the dumps are no longer needed.
    std::error_code ec;
    if (fs::exists(tempFolder, ec)) DeleteFolder(tempFolder);
    // An auto-save is a copy: the artwork keeps its own file, name and status.
    if (r.Success) {
        if (!autoSave) {
            F.ArtworkFile->FileVersionToSave(true);
            F.ArtworkFile->SetFilenameWithFullPath(document);
            F.ArtworkFile->FileStatus = TArtworkFileStatus::fsSaved;
        }
    } else {
        LastErrorMsg = r.Message;
        Log("Saving " + document + " failed: " + r.Message);
    }
    if (OnSaveFinished) OnSaveFinished(r);
}

bool TFileIOManager::LoadArtworkFromFile(const std::string& fileName, bool topLayerOnly, bool showNames)
{
    const std::string document = fileName.ends_with(".qaw") ? fileName : fileName + ".qaw";
    const std::string name = fs::path(document).stem().string();
    SetBusy(true);
    LastErrorMsg.clear();
    std::string temp;
    bool ok = false;
    const auto start = std::chrono::steady_clock::now();
    try {
        Log("Loading file " + document + "...");
        if (DialogProgress) {
            DialogProgress->SetCaption("Artwork Loading");
            DialogProgress->SetMessage("Unpacking [" + name + "]...");
        }
        auto reader = TArchiveReader::Open(document);
        int infoIndex = -1;
        for (const char* n : {InfoFileUTF8, InfoFileAnsi, InfoFileText})
            if (infoIndex < 0) infoIndex = reader->Find("", n);
        if (infoIndex < 0) throw EBadArtworkInfoError("Error reading ArtworkInfo.ini");
        const TDocumentInfo info =
            ParseInfo(reader->Entries()[std::size_t(infoIndex)].Name, reader->ExtractToMemory(std::size_t(infoIndex), MaxInfoBytes), *F.Paper,
                      F.Converter != nullptr);
        // Only the names a document of this information holds, each no larger than its map.
        const int layers = info.LayerCount();
        const TPaintSimDimensons dims = info.Content.Dimensions;
        const TUnpackPolicy policy = DocumentUnpackPolicy(layers, dims);
        temp = CreateTempFolder("qld");
        UnpackArchive(*reader, temp, policy);
        Log(std::string(ArchiveFormName(reader->Form())) + " Unpacking: " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()) + " ms");
        LoadArtworkFolderContent(temp, name, topLayerOnly, showNames);
        if (!topLayerOnly) {
            F.ArtworkFile->SetFilenameWithFullPath(document);
            F.ArtworkFile->FileStatus = TArtworkFileStatus::fsLoaded;
        }
        ok = true;
    } catch (const std::exception& e) {
        LastErrorMsg = e.what();
        Log("Unable to load artwork file: " + LastErrorMsg);
    }
    if (!temp.empty()) DeleteFolder(temp);
    SetBusy(false);
    Log("Total Loading Time: " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()) + " ms");
    return ok;
}

bool TFileIOManager::LoadArtworkFromFolder(const std::string& folder, bool topLayerOnly, bool showNames)
{
    SetBusy(true);
    LastErrorMsg.clear();
    bool ok = false;
    try {
        LoadArtworkFolderContent(folder, fs::path(folder).filename().string(), topLayerOnly, showNames);
        ok = true;
    } catch (const std::exception& e) {
        LastErrorMsg = e.what();
    }
    SetBusy(false);
    return ok;
}

void TFileIOManager::LoadArtworkFolderContent(const std::string& folder, const std::string& itemName, bool topLayerOnly,
                                              bool showNames)
{
    TPaper& paper = *F.Paper;
    // 1. The information: which file, and whether it describes an artwork this build opens.
    std::string infoName;
    for (const char* n : {InfoFileUTF8, InfoFileAnsi, InfoFileText})
        if (infoName.empty() && fs::exists(fs::path(folder) / n)) infoName = n;
    if (infoName.empty()) throw EBadArtworkInfoError("Error reading ArtworkInfo.ini");
    const std::string infoPath = (fs::path(folder) / infoName).string();
    const TDocumentInfo info = ParseInfo(infoName, ReadFileText(infoPath, MaxInfoBytes), paper, F.Converter != nullptr);
    const int version = info.Version();
    const TPaintSimDimensons& dims = info.Content.Dimensions;
    const int dataFormat = info.Content.Info.DataFormat;
    const int layerCount = topLayerOnly ? 1 : info.LayerCount();
    if (topLayerOnly && dims.IsDifferent(paper.PaintSimDimensons))
        throw EQuilloraError("Dimensions needs to be the same as current artwork's. Import aborted.");

    // 2. Every dump, checked against the information before anything changes.
    if (DialogProgress) DialogProgress->SetMessage("Loading [" + itemName + "]");
    int wetLayer = -1;
    for (int i = 0; i < layerCount; ++i) {
        const fs::path sub = fs::path(folder) / TCustomPaintLayer::GetFolderName(i);
        for (std::string_view m : LayerMapNames)
            if (!CheckDumpAgainst((sub / std::string(m)).string(), LayerMapDim(dims, m), LayerTexelBytes(dataFormat), true))
                throw EBadDumpError("The map " + TCustomPaintLayer::GetFolderName(i) + "/" + std::string(m) + " is missing");
        // The wet state of the layer that was active, whole or not at all.
        if (version < WetStateVersion || topLayerOnly || wetLayer >= 0 || !F.Sim) continue;
        int present = 0;
        for (const TWetStateMap& m : WetStateMaps)
            if (CheckDumpAgainst((sub / std::string(m.FileName)).string(), WetStateMapDim(dims, m), m.TexelBytes, false)) ++present;
        if (present == int(std::size(WetStateMaps))) wetLayer = i;
        else if (present > 0)
            throw EBadDumpError("The wet paint of " + TCustomPaintLayer::GetFolderName(i) + " is incomplete");
    }
    std::vector<std::pair<TExtraImage*, std::string>> extras;
    if (!topLayerOnly)
        for (auto [image, name] : {std::pair{F.Overlay, "Overlay"}, std::pair{F.Underlay, "Underlay"}}) {
            const std::string base = (fs::path(folder) / name).string();
            if (!TextureDumpExists(base)) {
                extras.push_back({image, std::string()});
                continue;
            }
            CheckExtraDump(base, dataFormat == ArtworkDataFormatFloats ? 16 : 4);
            extras.push_back({image, base});
        }
    if (DialogProgress && DialogProgress->Aborted()) throw EUserAbort();

    // 3. Replace. From here on only a GPU fault can stop the load.
    TextureDumpSwitches() = {version > 15, dataFormat == ArtworkDataFormatFloats, false,
                             dataFormat == ArtworkDataFormatSignedBytes, dataFormat != ArtworkDataFormatFloats};
    TLayerManager& layers = paper.LayerManager;
    if (topLayerOnly) {
        // The command saved the import's undo step before the load: one undo takes it back.
        const int active = layers.ActiveLayerIndex();
        layers.ConvertLayerToInActive(active);
        LoadLibraryTextures(layers.Layer(active).MatLib(), F.Context, DialogProgress, showNames, version,
                            (fs::path(folder) / TCustomPaintLayer::GetFolderName(0)).string());
        layers.ConvertLayerToActive(active);
        Log("TopLayerOnly = true");
        return;
    }
    if (dims.IsDifferent(paper.PaintSimDimensons)) {
        // The paper's own resize (the painting's maps, the layers' copies, the view after them)
        // when a painting owns it; else the simulation's maps alone.
        if (paper.OnUpdateSimDimensons) {
            paper.ApplyPaintSimDimensons(dims);
        } else {
            paper.PaintSimDimensons.Assign(dims);
            paper.UpdateSizeFactors();
            if (F.Sim) F.Sim->InitTextures(dims, true, false);
        }
    }
    TPaintSimDimensons readDims;
    int readVersion = 0;
    const bool read = info.PlainText ? paper.LoadArtworkInfoFromTextFile(infoPath, readDims, readVersion)
                                     : paper.LoadInfoFromINIFile(infoPath, readDims, readVersion);
    if (!read) throw EBadArtworkInfoError("Error reading ArtworkInfo.ini");
    Log("File Version = " + std::to_string(version));
    // Copies of the new size for every layer, all empty; each layer keeps the content the
    // information gives it, which its maps bring below (a layer flagged empty is passed over by
    // the conversions of the maps).
    std::vector<TContentFlags> contents;
    for (int i = 0; i < layers.Count(); ++i) contents.push_back(layers.Layer(i).ContentFlags);
    layers.UpdateDimensions();
    for (int i = 0; i < layers.Count(); ++i) layers.Layer(i).ContentFlags = contents[std::size_t(i)];
    for (auto& [image, base] : extras) {
        if (!image) continue;
        if (base.empty()) {
            if (image->Loaded) image->Clear();
            continue;
        }
        if (!LoadTextureRawWithRetry(image->Texture, base, F.Context, true, true))
            throw EBadDumpError(base + ": the picture could not be loaded");
        image->Loaded = true;
        image->NotifyChange();
    }
    layers.MakeSureOnlyOneActiveLayer(0, false);
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomPaintLayer& layer = layers.Layer(i);
        LoadLibraryTextures(layer.MatLib(), F.Context, DialogProgress, showNames, version,
                            (fs::path(folder) / layer.GetFolderName(i)).string());
    }
    if (version < TFileIOManager::OldestUnconvertedVersion) ConvertOlderLayout(*F.Converter, layers, version);
    layers.ConvertLayerToActive(0);
    layers.MakeSureOnlyOneActiveLayer(0, true);
    if (wetLayer >= 0) {
        // The layer that was active is again, with its wet paint and water as they were.
        if (wetLayer != 0) layers.SetActiveLayerIndex(wetLayer);
        LoadWetState(*F.Sim, F.Context, (fs::path(folder) / TCustomPaintLayer::GetFolderName(wetLayer)).string());
    }
    if (version < SoftenAggreBelowVersion && F.Sim && F.Sim->Settings().Checked(TSettingId::sCheckBox_SoftenAggreAfterArtworkLoad))
        MarkInactiveLayersForSoftening(layers);
    F.ArtworkFile->SetFileVersion(version, paper.ArtworkInfo.StreakAdjusted);
    if (F.Sim) F.Sim->Stepper().SkipEarlyExit = true;
}

} // namespace quillora
