#pragma once
// The artwork's appearance as image files: PNG, JPG, BMP, TIFF, WEBP (lossy or lossless), a
// layered PSD or one file per layer in a folder. Renders through the snapshotter, whole or in
// four quarters joined afterwards, at twice the size for high quality; scaling, TIFF, WEBP, PSD
// and the joining go to the outside converter. Before anything is rendered the sizes are checked
// against the GPU's largest texture and the converter's policy; a refused export names the limit.
// A failed or aborted export never passes for success and leaves an existing target as it was.

#include "files/ImageConverter.h"
#include "files/Progress.h"
#include "files/Snapshotter.h"

#include <functional>
#include <string>
#include <vector>

namespace quillora {

// The user's output choices, one record for the program (filled by the snapshot dialog and the
// batch processing).
struct TUserSnapOutputParam {
    TDim2D UserOutputDim;
    bool SnapWithHQ = false;
    bool ShowOverlay = true, ShowBigRef = true;
    bool QuadrantInSeparateFolders = false;
    std::string SeparateFolderFormat;  // "Q_%d" when empty
    TPaperTexMode PaperTexMode = TPaperTexMode::ptFullPaperTex;
    TAlphaMode AlphaMode = TAlphaMode::amNoAlpha;
    bool IsBatchProcessing = false;

    bool ShouldUseSubFolder() const { return QuadrantInSeparateFolders && IsBatchProcessing; }
    // The pattern with i (its one "%d"), plus "/"; a pattern without exactly one "%d" counts as "Q_%d".
    std::string GetSubFolderPath(int i) const;
    void CreateSubFoldersForQuadrantsIfNeeded(const std::string& outputPath);
};
TUserSnapOutputParam& UserSnapOutputParam();

// The file type of a format of the snapshot dialog.
TImageFileType ImageFileTypeOf(TOutputFormat f);

// Drops a trailing ".PNG", ".JPG", ".BMP", ".TIFF", ".TIF", ".PSD" or ".WEBP" (any case).
std::string RemoveImageExtension(const std::string& fileName);

class TArtworkExport {
public:
    explicit TArtworkExport(TSnapshotter& snapshotter);
    TArtworkExport(const TArtworkExport&) = delete;
    TArtworkExport& operator=(const TArtworkExport&) = delete;

    // filenameSanExt has no extension; dim is the output size.
    TFileIOResult SaveArtworkAppearanceToFile(const std::string& filenameSanExt, const TDim2D& dim,
                                              const TOutputParam& outputParam, bool oneFilePerLayer,
                                              TImageFileType fileType, IDialogProgress* formProgress,
                                              bool doAAAtTilingStage = false);
    // The same for a name that may carry an image extension; failures reported through
    // OnErrorReport.
    TFileIOResult SaveArtworkImageFile(const std::string& fileName, TImageFileType fileType, const TDim2D& dim,
                                       const TOutputParam& outputParam, bool oneFilePerLayer,
                                       IDialogProgress* progress);
    // The preview-size picture (longest side PreviewMaxSide) of the artwork as shown.
    TFileIOResult SaveThumbnailToFile(const std::string& filenameSanExt, TImageFileType fileType,
                                      IDialogProgress* formProgress);

    // "" when the export can be done, else why not (the GPU's or the converter's limit, a missing
    // converter, an empty size).
    std::string CheckExport(const TDim2D& dim, const TOutputParam& param, bool oneFilePerLayer,
                            TImageFileType type) const;

    // The steps of an export (throw EUserAbort on abort, EQuilloraError on failure).
    void DoOutputImage(const std::string& file, TImageFileType type, const TDim2D& dim, const TOutputParam& param,
                       IDialogProgress* progress, bool showSteps, bool doAAAtTilingStage);
    bool DoOutputSingle(const std::string& file, TImageFileType type, const TDim2D& dim, bool hq,
                        const TRenderMode& mode, TSnapPartMode part, IDialogProgress* progress);

    // Layer labels of the layered export, in the PSD's order (after the composite).
    std::vector<std::string> LayerLabels() const;

    std::string LastExportError;
    int MaxTextureSize = 0;            // 0: the simulation's
    bool IncludePaperLayer = false;    // the layered export carries a "Paper Shade" image
    std::function<void(const std::string&)> OnLog;
    // "Error saving file: ..." and the out-of-memory messages of SaveArtworkImageFile.
    std::function<void(const std::string&)> OnErrorReport;

private:
    struct TLayerImage {
        std::string Label, FolderName, Detail;
        std::vector<float> LayerValues;
        float Overlay = 0, Underlay = 0, BigRef = 0;
        TRenderMode Mode;
        bool PaperLayer = false;
    };
    std::vector<TLayerImage> LayerImages(const TOutputParam& param, bool psd) const;
    void DoLayeredExport(const std::string& file, TImageFileType type, const TDim2D& dim, const TOutputParam& param,
                         bool psd, IDialogProgress* progress);
    void WritePicture(const TBitmap32& bitmap, const std::string& file, TImageFileType type, double scale,
                      bool alpha, IDialogProgress* progress);
    void Log(const std::string& line) const;
    // Keeps a picture's memory for the next one when it is no larger than a 3840 x 2160 picture.
    void KeepPictureMemory(TBitmap32&& picture);

    TSnapshotter& FSnap;
    // Memory of the last picture and its filtered PNG rows, reused by the next export: fresh pages
    // cost more than filling them.
    TBitmap32 FPictureMemory;
    std::vector<std::byte> FFilteredMemory;
};

} // namespace quillora
