// The image export of the artwork: single pictures, quarters joined by the converter, layered
// output.

#include "files/ArtworkExport.h"

#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/PaintSimDimensions.h"
#include "files/FileIOManager.h"
#include "files/ImageFiles.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "foundation/StopWatch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <new>
#include <optional>

namespace quillora {

namespace fs = std::filesystem;

// ---- the user's output record -----------------------------------------------------------------

TUserSnapOutputParam& UserSnapOutputParam()
{
    // Built on the first call and shared by the whole process. Callers get a reference, so a
    // setting changed through it holds for later exports too.
    static TUserSnapOutputParam p;
    return p;
}

// Puts the number in by cutting the text around "%d" instead of handing the user's text to a
// printf-style function. "Part %d" with i = 2 gives "Part 2/"; the trailing slash lets callers
// append a file name directly.
std::string TUserSnapOutputParam::GetSubFolderPath(int i) const
{
    std::string pattern = SeparateFolderFormat;
    // The pattern is the user's text: only one "%d" is ever formatted into it.
    const auto at = pattern.find("%d");
    // The default replaces a pattern with no "%d", with another percent sign before or after it,
    // or with a slash, which would add a folder level. "50%_%d" fails because its first percent
    // sign is at 2 while "%d" starts at 4. The npos test comes first, so at + 2 is computed from a
    // real position.
    if (at == std::string::npos || pattern.find('%', at + 2) != std::string::npos ||
        pattern.find('%') != at || pattern.find('/') != std::string::npos)
        pattern = "Q_%d";
    // Searched again because the pattern may just have been replaced; at this point "%d" is
    // certain to be found.
    const auto pos = pattern.find("%d");
    return pattern.substr(0, pos) + std::to_string(i) + pattern.substr(pos + 2) + "/";
}

void TUserSnapOutputParam::CreateSubFoldersForQuadrantsIfNeeded(const std::string& outputPath)
{
    // Without separate folders nothing is created and the format stays as it is.
    if (!QuadrantInSeparateFolders) return;
    // Written into the shared record itself, so the default remains there after this call.
    if (SeparateFolderFormat.empty()) SeparateFolderFormat = "Q_%d";
    for (int i = 1; i <= 4; ++i) {
        std::error_code ec;
        // The error_code overload reports through ec instead of throwing, and ec is not read: a
        // folder that cannot be made does not stop the loop or the caller here.
        fs::create_directories(fs::path(outputPath) / GetSubFolderPath(i), ec);
    }
}

TImageFileType ImageFileTypeOf(TOutputFormat f)
{
    switch (f) {
    case TOutputFormat::ofPNG: return TImageFileType::ftPNG;
    case TOutputFormat::ofPSD: return TImageFileType::ftPSD;
    case TOutputFormat::ofJPG: return TImageFileType::ftJPG;
    case TOutputFormat::ofBMP: return TImageFileType::ftBMP;
    case TOutputFormat::ofWEBP: return TImageFileType::ftWEBP;
    case TOutputFormat::ofWEBPLL: return TImageFileType::ftWEBPLL;
    }
    // Reached only by a value that matches no case, such as a number cast to the enum; it is then
    // treated as PNG.
    return TImageFileType::ftPNG;
}

// Compares in lower case but cuts the original text, so the rest of the name keeps its case:
// "Cat.PNG" becomes "Cat". One extension at most is removed, so "a.png.jpg" becomes "a.png", and
// an ending not in the list, such as ".jpeg", stays.
std::string RemoveImageExtension(const std::string& fileName)
{
    const std::string lower = AsciiLowerCase(fileName);
    for (const char* ext : {".png", ".jpg", ".bmp", ".tiff", ".tif", ".psd", ".webp"})
        if (lower.ends_with(ext)) return fileName.substr(0, fileName.size() - std::strlen(ext));
    return fileName;
}

// ---- TArtworkExport ---------------------------------------------------------------------------

namespace {

// Turns a cancel into an exception, so the guards in the calling functions restore their state
// while the stack unwinds; SaveArtworkAppearanceToFile maps it to srAborted. Without a progress
// object there is nothing to ask, and the export runs on.
void CheckUserAbort(IDialogProgress* progress)
{
    if (progress && progress->Aborted()) throw EUserAbort("User Aborted");
}

void SetDetail(IDialogProgress* progress, const std::string& text)
{
    if (progress) progress->SetDetail(text);
}

// The largest picture whose memory an export keeps for the next (3840 x 2160).
constexpr std::size_t KeptPictureBytes = std::size_t(3840) * 2160 * sizeof(TColor32);
// (3840 x 4 + 1) x 2160 = 33,179,760 bytes: four bytes a pixel plus the filter byte of each row.
constexpr std::size_t KeptFilteredBytes = (std::size_t(3840) * 4 + 1) * 2160;  // a filter byte a row

// These types go through the converter even at scale 1. PNG, JPG and BMP have their own encoders
// in WritePicture, and the two places must agree: CheckExport relies on this answer to decide
// whether a missing converter refuses the export.
bool NeedsConverter(TImageFileType type) { return type == TImageFileType::ftTIFF || type == TImageFileType::ftWEBP || type == TImageFileType::ftWEBPLL || type == TImageFileType::ftPSD; }

// The display's export state for the duration of one export.
struct TExportingGuard {
    TPaintDisplay& D;
    bool SavedPaperLayer;
    explicit TExportingGuard(TPaintDisplay& d) : D(d), SavedPaperLayer(d.IsExportingPaperLayer) {}
    // Runs on exceptions too, so a failed or cancelled layer does not leave the display in paper
    // layer mode.
    ~TExportingGuard() { D.IsExportingPaperLayer = SavedPaperLayer; }
};

// The artwork's visual parameters put back on leaving.
struct TVisualGuard {
    TPaper& Paper;
    TOutputParam Saved;
    // The state is taken on construction, so the guard has to be declared before anything changes
    // the paper. DoOutputImage also uses Saved as the starting point for the values it applies.
    explicit TVisualGuard(TPaper& p) : Paper(p) { Saved.SaveVisualParam(p); }
    ~TVisualGuard() { Saved.ApplyVisualParam(Paper); }
};

} // namespace

TArtworkExport::TArtworkExport(TSnapshotter& snapshotter) : FSnap(snapshotter)
{
    // Registers only when the slot is free: a second exporter on the same snapshotter leaves the
    // first one in place.
    if (!FSnap.Export) FSnap.Export = this;
}

void TArtworkExport::Log(const std::string& line) const
{
    if (OnLog) OnLog(line);
}

// Lists the pictures of a layered export in output order, each with its label, file name, progress
// text, alphas and render mode. Nothing is rendered here; DoLayeredExport works through the list,
// and LayerLabels reads the same list, so labels and output follow the same rules.
std::vector<TArtworkExport::TLayerImage> TArtworkExport::LayerImages(const TOutputParam& param, bool psd) const
{
    TPaintingSession& s = FSnap.Session();
    const int n = s.Paper().LayerManager.Count();
    // One zero alpha per layer hides the painting, leaving what the picture's own mode and extra
    // alphas show.
    const std::vector<float> none(std::size_t(n), 0.0f);
    // Full paper texture is switched off for the underlay and paint layer pictures; other texture
    // modes pass through unchanged.
    const TPaperTexMode tex = param.RenderMode.PaperTexMode == TPaperTexMode::ptFullPaperTex
                                  ? TPaperTexMode::ptNoPaperTex
                                  : param.RenderMode.PaperTexMode;
    const TRenderMode layerMode{param.RenderMode.AlphaMode, tex, TPaperColorMode::pcNoColor};
    std::vector<TLayerImage> out;
    // The thumbnail shows the layers together at full alpha and comes first. Its file name is
    // empty because DoLayeredExport names PSD pictures by position, which makes this one "Ly1".
    if (psd)
        out.push_back({"Thumbnail", "", "Rendering PSD Thumbnail...", std::vector<float>(std::size_t(n), 1.0f),
                       param.OverlayAlpha, param.UnderlayAlpha, param.BigRefAlpha,
                       {TAlphaMode::amNoAlpha, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcFullColor}, false});
    // A base color that would not be visible gets no picture, so the number of entries depends on
    // the artwork as well as on its layers.
    if (!s.Paper().ArtworkInfo.BaseColor.VisuallyBlank())
        out.push_back({"Base Color", "Base Color", "Rendering Base Color...", none, 0, 0, 0,
                       {TAlphaMode::amTranslucent, TPaperTexMode::ptNoPaperTex, TPaperColorMode::pcBaseColorOnly}, true});
    if (s.Display().Underlay.Loaded && s.Display().UnderlayImage)
        out.push_back({"Underlay", "Underlay", "Rendering Underlay...", none, 0, param.UnderlayAlpha, 0, layerMode, false});
    // Bottom layer first: "Paint N" is the lowest layer (index N - 1), "Paint 1" the top one.
    for (int k = n; k >= 1; --k) {
        // Starts from all zeros and turns on a single layer. With three layers and k = 3 the
        // values are 0, 0, 1.
        std::vector<float> values = none;
        values[std::size_t(k - 1)] = 1.0f;
        out.push_back({"Paint " + std::to_string(k), "Ly" + std::to_string(k), "Rendering Layer " + std::to_string(k) + "...",
                       values, 0, 0, 0, layerMode, false});
    }
    if (IncludePaperLayer)
        out.push_back({"Paper Shade", "Paper Shade", "Rendering paper shade...", none, 0, 0, 0,
                       {TAlphaMode::amTranslucent, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcTintColorOnly}, true});
    return out;
}

std::vector<std::string> TArtworkExport::LayerLabels() const
{
    std::vector<std::string> labels;
    // Default parameters are enough because the labels depend on the artwork's current state and
    // IncludePaperLayer, not on alphas or modes. With psd false the thumbnail is left out.
    for (const auto& l : LayerImages(TOutputParam{}, false)) labels.push_back(l.Label);
    return labels;
}

// Answers with an empty string when the export may start, otherwise with the reason for the user.
// The tests run from the cheap ones on sizes and type to those that ask about the converter, and
// the first failure is returned.
std::string TArtworkExport::CheckExport(const TDim2D& dim, const TOutputParam& param, bool oneFilePerLayer,
                                        TImageFileType type) const
{
    if (dim.Width < 1 || dim.Height < 1) return "The output size " + dim.AsText() + " is empty";
    if (type == TImageFileType::ftNone) return "No file type chosen";
    // A positive MaxTextureSize takes precedence over the limit of the simulation. If the result
    // is still not positive, the GPU test below is skipped.
    const int maxTex = MaxTextureSize > 0 ? MaxTextureSize : MaxSimTextureSize();
    // Example: a width of 5001, tiled, has a larger half of 5001 - 2500 = 2501, which HQ doubles
    // to 5002. The sizes are widened to 64 bits before the multiplication, so doubling cannot
    // overflow an int.
    const int k = param.HQ ? 2 : 1;
    // What is actually rendered at once: the whole output or its largest quarter, doubled for HQ.
    const std::int64_t rw = std::int64_t(param.Tiled ? dim.Width - dim.Width / 2 : dim.Width) * k;
    const std::int64_t rh = std::int64_t(param.Tiled ? dim.Height - dim.Height / 2 : dim.Height) * k;
    if (maxTex > 0 && (rw > maxTex || rh > maxTex))
        return "The GPU renders at most " + std::to_string(maxTex) + " pixels a side; this export renders " +
               std::to_string(rw) + " x " + std::to_string(rh) + (param.Tiled ? " per quarter" : "") +
               (param.HQ ? " (doubled for HQ)" : "") + ": choose a smaller size" +
               (param.Tiled ? "" : " or tiling");
    // HQ needs the converter for scaling down and tiling for joining the quarters, so even a PNG
    // depends on it in those cases.
    const bool converter = param.HQ || param.Tiled || oneFilePerLayer || NeedsConverter(type);
    if (!converter) return "";
    std::string missing;
    if (!CheckConverterPresent(&missing)) return missing;
    const TConverterLimits& limits = ConverterLimits();
    std::string why = CheckConverterLimits(limits, dim.Width, dim.Height);
    // HQ hands the converter a doubled picture, so its limits must admit that input as well as the
    // final size. The first reason found is kept.
    if (why.empty() && param.HQ) why = CheckConverterLimits(limits, rw, rh);
    return why;
}

// Takes over the bitmap only if it is small enough; a larger one stays with the caller and is
// freed there. A 3840 x 2160 picture just fits, one column more does not. DoOutputSingle offers
// the kept memory to its next snapshot.
void TArtworkExport::KeepPictureMemory(TBitmap32&& picture)
{
    if (std::size_t(picture.Width()) * std::size_t(picture.Height()) * sizeof(TColor32) <= KeptPictureBytes)
        FPictureMemory = std::move(picture);
}

// Writes through a built-in encoder when no scaling is needed and the type has one, otherwise
// through the converter. The file name comes without extension: target adds it for the encoders,
// while the converter receives the bare name and the type.
void TArtworkExport::WritePicture(const TBitmap32& bitmap, const std::string& file, TImageFileType type,
                                  double scale, bool alpha, IDialogProgress* progress)
{
    const std::string target = file + ImageFileExtension(type);
    // The exact comparison works because DoOutputSingle passes the literal 1.0, not a computed
    // factor.
    if (scale == 1.0 && !NeedsConverter(type)) {
        switch (type) {
        case TImageFileType::ftPNG:
            WriteFileAside(target, EncodePNG(bitmap, alpha, FFilteredMemory));
            if (FFilteredMemory.capacity() > KeptFilteredBytes) FFilteredMemory = {};
            return;
        case TImageFileType::ftJPG: WriteFileAside(target, EncodeJPEG(bitmap, 95)); return;
        case TImageFileType::ftBMP: WriteFileAside(target, EncodeBMP(bitmap)); return;
        default: break;
        }
    }
    std::string message;
    const TFileIOResult r = ConvertBitmapWithConverter(bitmap, file, type, scale, progress, alpha, message);
    // Result codes become exceptions here, with a cancel kept apart from a failure so that it can
    // be reported as srAborted.
    if (r == TFileIOResult::srAborted) throw EUserAbort("User Aborted");
    if (r != TFileIOResult::srSuccess) throw EQuilloraError(message);
}

// Renders one part of the picture and writes it. False means the snapshot came back empty, with
// the reason in LastExportError; other failures and a cancel are thrown, so callers must handle
// both.
bool TArtworkExport::DoOutputSingle(const std::string& file, TImageFileType type, const TDim2D& dim, bool hq,
                                    const TRenderMode& mode, TSnapPartMode part, IDialogProgress* progress)
{
    const int k = hq ? 2 : 1;
    // Measured in final pixels, before HQ doubling. A part without pixels is refused before
    // anything is rendered.
    const TPixelRect r = SnapPartRect(dim.Width, dim.Height, part);
    if (r.Width < 1 || r.Height < 1) throw EQuilloraError("The output size " + dim.AsText() + " is too small to tile");
    // The memory kept from an earlier picture is handed over for reuse, so FPictureMemory must not
    // be read until KeepPictureMemory fills it again. That happens only on the path without HQ.
    TBitmap32 bitmap = FSnap.CreateSnapShotBitmap(dim.Width * k, dim.Height * k, mode, part, std::move(FPictureMemory));
    Log("DoOutputSingle() writing to " + file);
    if (bitmap.Empty()) {
        LastExportError = "The snapshot could not be rendered";
        return false;
    }
    const bool alpha = mode.AlphaMode != TAlphaMode::amNoAlpha;
    if (!hq) {
        WritePicture(bitmap, file, type, 1.0, alpha, progress);
        KeepPictureMemory(std::move(bitmap));
        return true;
    }
    // Half of the doubled part is exactly the part: the converter scales to its size, so odd
    // sizes lose no pixel.
    std::string message;
    const TFileIOResult res =
        ConvertBitmapWithConverter(bitmap, file, type, 0.5, progress, alpha, message, r.Width, r.Height);
    if (res == TFileIOResult::srAborted) throw EUserAbort("User Aborted");
    if (res != TFileIOResult::srSuccess) throw EQuilloraError(message);
    return true;
}

// Applies the requested look to the live paper for the time of the export, then takes one of three
// routes: one whole picture, four quarters left as separate files, or four temporary quarters
// joined into one file.
void TArtworkExport::DoOutputImage(const std::string& file, TImageFileType type, const TDim2D& dim,
                                   const TOutputParam& param, IDialogProgress* progress, bool showSteps,
                                   bool doAAAtTilingStage)
{
    TPaintingSession& s = FSnap.Session();
    // Must precede the changes below, since it records the state to return to. Being declared
    // before alphas, it is also destroyed after it.
    TVisualGuard visual(s.Paper());
    TOutputParam applied = visual.Saved;
    // Only the alphas present in both lists are replaced. With five layers and three given alphas,
    // the last two layers keep their current values.
    const std::size_t n = std::min(applied.LayerAlphas.size(), param.LayerAlphas.size());
    for (std::size_t i = 0; i < n; ++i) applied.LayerAlphas[i] = param.LayerAlphas[i];
    applied.RenderMode = param.RenderMode;
    applied.ApplyVisualParam(s.Paper());
    TExtraAlphaPush alphas(s, param.OverlayAlpha, param.UnderlayAlpha, param.BigRefAlpha);
    const TRenderMode mode = param.RenderMode;
    const bool alpha = mode.AlphaMode != TAlphaMode::amNoAlpha;

    if (!param.Tiled) {
        SetDetail(progress, "Rendering image...");
        if (!DoOutputSingle(file, type, dim, param.HQ, mode, TSnapPartMode::smWhole, progress))
            throw EQuilloraError(LastExportError);
        // A whole picture advances five steps at once after it is written, the same number the
        // tiled route sets as its step count.
        if (progress && showSteps)
            for (int i = 0; i < 5; ++i) progress->Step();
        CheckUserAbort(progress);
        return;
    }
    if (progress && showSteps) progress->SetStepCount(5);
    TUserSnapOutputParam& user = UserSnapOutputParam();
    const fs::path target(file);
    // Either empty or ending in a slash, so names can be appended directly: "out/cat" splits into
    // "out/" and "cat", while "cat" alone gives an empty folder.
    const std::string folder = target.parent_path().empty() ? std::string() : target.parent_path().string() + "/";
    const std::string name = target.filename().string();
    // Row by row from the top left. This order fixes the numbers 1 to 4 in file names and progress
    // texts, and the order in which JoinQuarters receives the files.
    const TSnapPartMode parts[4] = {TSnapPartMode::smTopLeft, TSnapPartMode::smTopRight, TSnapPartMode::smBottomLeft,
                                    TSnapPartMode::smBottomRight};
    if (user.QuadrantInSeparateFolders) {
        if (!folder.empty()) fs::create_directories(folder);
        // The subfolders must exist before the first quarter is written. An empty folder means the
        // current directory.
        user.CreateSubFoldersForQuadrantsIfNeeded(folder.empty() ? "." : folder);
        for (int q = 1; q <= 4; ++q) {
            SetDetail(progress, "Rendering quadrant " + std::to_string(q) + "...");
            // For "out/cat" and q = 3 with the default pattern this is "out/Q_3/cat_3", or
            // "out/cat_3" without subfolders; the extension is added when writing.
            const std::string quarter = user.ShouldUseSubFolder()
                                            ? folder + user.GetSubFolderPath(q) + name + "_" + std::to_string(q)
                                            : file + "_" + std::to_string(q);
            if (!DoOutputSingle(quarter, type, dim, param.HQ, mode, parts[q - 1], progress))
                throw EQuilloraError(LastExportError);
            if (progress && showSteps) progress->Step();
            CheckUserAbort(progress);
        }
        return;
    }
    TConverterFolder work;
    std::vector<std::string> names;
    for (int q = 1; q <= 4; ++q) {
        SetDetail(progress, "Rendering quadrant " + std::to_string(q) + "...");
        // The quarters are PNG whatever the final type, so a lossy format is applied once, to the
        // joined picture, and transparency survives until then.
        if (!DoOutputSingle(work / ("q" + std::to_string(q)), TImageFileType::ftPNG, dim, param.HQ, mode,
                            parts[q - 1], progress))
            throw EQuilloraError(LastExportError);
        names.push_back("q" + std::to_string(q) + ".png");
        if (progress && showSteps) progress->Step();
        CheckUserAbort(progress);
    }
    std::string message;
    // Half the width and height, rounded down, tell where the quarters meet: 5001 pixels give
    // 2500.
    const TFileIOResult r = JoinQuarters(work, names, file + ImageFileExtension(type), type, dim.Width / 2,
                                         dim.Height / 2, alpha, doAAAtTilingStage, progress, message);
    if (r == TFileIOResult::srAborted) throw EUserAbort("User Aborted");
    if (r != TFileIOResult::srSuccess) throw EQuilloraError(message);
    CheckUserAbort(progress);
}

// Renders the pictures from LayerImages one after another through DoOutputImage. For PSD they are
// PNG files in a work folder, combined at the end; otherwise they stay in a folder named after the
// file, in the chosen type.
void TArtworkExport::DoLayeredExport(const std::string& file, TImageFileType type, const TDim2D& dim,
                                     const TOutputParam& param, bool psd, IDialogProgress* progress)
{
    std::string missing;
    if (!CheckConverterPresent(&missing)) throw EQuilloraError(missing);
    TPaintingSession& s = FSnap.Session();
    TVisualGuard visual(s.Paper());
    TExportingGuard exporting(s.Display());
    const std::vector<TLayerImage> images = LayerImages(param, psd);
    // Seven steps a picture, so four pictures make 28. DoOutputImage is called with showSteps
    // false below, otherwise a tiled picture would reset this count to 5.
    if (progress) progress->SetStepCount(int(images.size()) * 7);
    // Optional so that the work folder is created only for PSD, yet lives until the layers have
    // been combined.
    std::optional<TConverterFolder> work;
    std::string folder;
    if (psd) {
        work.emplace();
        folder = work->Path();
    } else {
        folder = file + "/";
        fs::create_directories(folder);
    }
    std::vector<TPSDLayer> layers;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const TLayerImage& img = images[i];
        SetDetail(progress, img.Detail);
        TOutputParam p = TOutputParam::Create(img.Mode, param.Tiled, param.HQ, img.LayerValues, img.Overlay,
                                              img.Underlay, img.BigRef);
        // Set for this picture alone and put back right after it; if DoOutputImage throws, the
        // guard does that instead.
        s.Display().IsExportingPaperLayer = img.PaperLayer;
        const std::string base = psd ? "Ly" + std::to_string(i + 1) : img.FolderName;
        DoOutputImage(folder + base, psd ? TImageFileType::ftPNG : type, dim, p, progress, false, false);
        s.Display().IsExportingPaperLayer = exporting.SavedPaperLayer;
        // Names are relative to the work folder, and the order of LayerImages is kept, with the
        // thumbnail first.
        if (psd) layers.push_back({img.Label, base + ".png"});
        CheckUserAbort(progress);
    }
    if (!psd) return;
    SetDetail(progress, "Combining layers into PSD...");
    std::string message;
    const TFileIOResult r = CombineLayersIntoPSD(*work, layers, file + ".psd", progress, message);
    if (r == TFileIOResult::srAborted) throw EUserAbort("User Aborted");
    if (r != TFileIOResult::srSuccess) throw EQuilloraError(message);
}

// The common entry for saving: checks the request, runs the matching export and turns its
// exceptions into result codes. On a result other than success, LastExportError holds the reason.
TFileIOResult TArtworkExport::SaveArtworkAppearanceToFile(const std::string& filenameSanExt, const TDim2D& dim,
                                                          const TOutputParam& outputParam, bool oneFilePerLayer,
                                                          TImageFileType fileType, IDialogProgress* formProgress,
                                                          bool doAAAtTilingStage)
{
    TStopWatch watch;
    watch.Start();
    static const char* const alphaWords[] = {"NoAlpha", "Translucent", "Blend", "Masked"};
    // The mask keeps the index within the four words whatever the enum's value; it affects the log
    // text only.
    Log("Snap [" + filenameSanExt + "] " + std::to_string(dim.Width) + " x " + std::to_string(dim.Height) +
        " Alpha: " + alphaWords[int(outputParam.RenderMode.AlphaMode) & 3] +
        " NoTex: " + (outputParam.RenderMode.PaperTexMode == TPaperTexMode::ptNoPaperTex ? "Y" : "N"));
    TFileIOResult result = TFileIOResult::srSuccess;
    const std::string refused = CheckExport(dim, outputParam, oneFilePerLayer, fileType);
    // A refused export ends before anything is rendered or written.
    if (!refused.empty()) {
        LastExportError = refused;
        Log("Error: " + refused);
        return TFileIOResult::srFail;
    }
    try {
        // PSD is tested first, so it wins over oneFilePerLayer. doAAAtTilingStage matters only for
        // the last branch, as layered exports pass false.
        if (fileType == TImageFileType::ftPSD)
            DoLayeredExport(filenameSanExt, fileType, dim, outputParam, true, formProgress);
        else if (oneFilePerLayer)
            DoLayeredExport(filenameSanExt, fileType, dim, outputParam, false, formProgress);
        else
            DoOutputImage(filenameSanExt, fileType, dim, outputParam, formProgress, true, doAAAtTilingStage);
    } catch (const EUserAbort&) {
        // The specific handlers must stay above the one for std::exception, which would otherwise
        // catch bad_alloc and report it as a plain failure. A cancel is not logged as an error.
        result = TFileIOResult::srAborted;
        LastExportError = "User Aborted";
    } catch (const std::bad_alloc&) {
        result = TFileIOResult::srOutOfMemory;
        LastExportError = "Out of memory";
        Log("Error: " + LastExportError);
    } catch (const std::exception& e) {
        result = TFileIOResult::srFail;
        LastExportError = e.what();
        Log("Error: " + LastExportError);
    }
    Log("SaveArtworkAppearanceToFile Time: " + std::to_string(watch.ElapsedMilliseconds()) + " ms");
    return result;
}

// Wraps SaveArtworkAppearanceToFile for a name that may carry an extension, and reports failures
// through OnErrorReport when it is set. A cancel is returned without a message.
TFileIOResult TArtworkExport::SaveArtworkImageFile(const std::string& fileName, TImageFileType fileType,
                                                   const TDim2D& dim, const TOutputParam& outputParam,
                                                   bool oneFilePerLayer, IDialogProgress* progress)
{
    // The typed extension is dropped and the one for fileType is used, so the file's ending
    // matches its content.
    const TFileIOResult r = SaveArtworkAppearanceToFile(RemoveImageExtension(fileName), dim, outputParam,
                                                        oneFilePerLayer, fileType, progress, false);
    const std::string tip = "Suggestion: Close other apps and then restart this app and try again.";
    if (OnErrorReport) {
        if (r == TFileIOResult::srFail) OnErrorReport("Error saving file: " + LastExportError);
        else if (r == TFileIOResult::srOutOfMemory) OnErrorReport("Out of memory saving file.\n" + tip);
        else if (r == TFileIOResult::srOutOfResources) OnErrorReport("Out of resources saving file.\n" + tip);
    }
    return r;
}

TFileIOResult TArtworkExport::SaveThumbnailToFile(const std::string& filenameSanExt, TImageFileType fileType,
                                                  IDialogProgress* formProgress)
{
    TPaintingSession& s = FSnap.Session();
    const TDim2D paint = s.Sim().GridDim(TSimGrid::sgPaint);
    // The limit is the smaller of PreviewMaxSide and the painting's longer side, so a small
    // painting is not enlarged: 300 x 200 under a higher limit is asked to fit 300.
    const TDim2D dim = paint.ScaleToMax(std::min(PreviewMaxSide, std::max(paint.Width, paint.Height)));
    // Uses the artwork's own render mode, without tiling or HQ, so that a thumbnail in PNG, JPG or
    // BMP does not need the converter.
    const TOutputParam param =
        TOutputParam::Create(s.Paper().ArtworkInfo.RenderMode(), false, false, s.Paper().LayerManager.Count());
    return SaveArtworkAppearanceToFile(filenameSanExt, dim, param, false, fileType, formProgress, false);
}

} // namespace quillora
