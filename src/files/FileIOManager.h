#pragma once
// TFileIOManager: saving an artwork into one ".qaw" document with a preview beside it, and
// loading one back. One manager serves the program.
//
// Save: every layer's maps are dumped into a private temporary folder with the artwork
// information and packed into the document (in the background by default). The document and
// the preview are written aside and renamed over the old ones only when complete; the end
// event carries the real result and comes after the renames.
// Load: the document is unpacked (every name and size checked), the information read and every
// dump checked against the sizes it gives, and only then is the open artwork replaced. A
// failure or an abort before that leaves the artwork, its name and its undo as they were. A
// document older than version 15 leaves its inactive layers owing the softening of their flow
// history while the settings window's "After load" box is on; each pays it when first made active.

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/ExtraImage.h"
#include "files/Progress.h"
#include "files/ZipManager.h"
#include "foundation/Bitmap32.h"

#include <functional>
#include <string>

namespace quillora {

class TGLContext;
class TGLTexture;
class TModPaintSim;
class TPaper;
class TFormatConverter;

// The parts of the painting a document is made of. The painting session fills them in.
struct TArtworkDocumentParts {
    TPaper* Paper = nullptr;
    TModPaintSim* Sim = nullptr;
    TCurrentArtworkFile* ArtworkFile = nullptr;
    TGLContext* Context = nullptr;  // nullptr: the current one
    TExtraImage* Underlay = nullptr;
    TExtraImage* Overlay = nullptr;
    // The artwork as an exported picture shows it (row 0 at the top), at size (an empty size:
    // the paint-map size), for the preview.
    std::function<TBitmap32(TDim2D size)> RenderArtwork;
    // Brings the maps of documents of versions 14 to 20 up to the current layout; without it
    // those documents are refused.
    TFormatConverter* Converter = nullptr;
};

struct TArtworkSaveOptions {
    bool ShowDetail = false;
    bool HQPreviewFile = false;
    TAlphaMode PreviewAlphaMode = TAlphaMode::amNoAlpha;  // no alpha: JPEG; else PNG
    bool AutoSave = false;
    bool AsFolder = false;
    bool PreviewFastMode = false;
};

// The largest side of a preview picture.
inline constexpr int PreviewMaxSide = 512;

// The dimensions of a document, read from its artwork information alone (nothing is unpacked).
// Throws EQuilloraError when there is none or it cannot describe an artwork.
TPaintSimDimensons DocumentDimensions(const std::string& documentPath);

class TFileIOManager {
public:
    explicit TFileIOManager(const TArtworkDocumentParts& parts);
    TFileIOManager(const TFileIOManager&) = delete;
    TFileIOManager& operator=(const TFileIOManager&) = delete;

    bool DoIndividualCompress = false;  // each dump as ".z"
    bool DoFinalPackCompress = true;    // deflate the container's entries
    bool FlagSavePreviewFile = true;
    // The active layer's own simulation maps (the wet paint and water as they are) go into the
    // document beside its compact copies; off, a wet painting opens from the compact copies.
    bool SaveBackupPaintMap = true;
    bool UseExchangeFormat = false;     // ZIP with BMP maps
    // A save first clears the active dry mask's free channels (z, w), so that nothing a pass
    // left there travels with the document.
    bool ClearDryMaskZW = true;
    IDialogProgress* DialogProgress = nullptr;
    std::string LastErrorMsg;
    TZipManager ZipManager;

    std::function<void(bool busy)> OnBusyChange;
    // The end of a save (background or not): its real result, after the document and preview
    // were renamed into place (or the failure). Runs on the thread that collects the packer's end
    // (ZipManager.TakeFinished or PostToMainThread).
    std::function<void(const TPackResult&)> OnSaveFinished;
    // Files packed of all (position, total) while a background packing runs; called on the
    // packing thread.
    std::function<void(int position, int total)> OnPackProgress;
    // Console lines of the save and load (also in the program's console).
    std::function<void(const std::string&)> OnLog;

    bool BusyOnFileIO() const { return FBusy; }
    bool IsSavingArtwork() const { return FIsSaving || ZipManager.ZipThreadIsRunning(); }

    // "Sketch.qaw", "Sketch_preview.jpg" and "Sketch" all give "Sketch".
    static std::string ArtworkBaseFileName(const std::string& fileName);

    // Writes the document fileName (".qaw" added). True when it was written, or handed to the
    // packing thread (whose end comes through OnSaveFinished). False with LastErrorMsg when the
    // dumps could not be written or the user aborted: the old document and preview are as they
    // were.
    bool SaveArtworkToFile(const std::string& fileName, const TArtworkSaveOptions& options = {});
    // The preview picture's file bytes and name; false when it could not be made (a preview
    // never fails a save).
    bool RenderPreview(const std::string& baseName, const TArtworkSaveOptions& options, std::string& bytes,
                       std::string& previewName);

    // Loads fileName + ".qaw" (or fileName itself when it ends in ".qaw"). False with
    // LastErrorMsg naming the problem; the open artwork is then unchanged.
    bool LoadArtworkFromFile(const std::string& fileName, bool topLayerOnly = false, bool showNames = false);
    bool LoadArtworkFromFolder(const std::string& folder, bool topLayerOnly = false, bool showNames = false);
    // The common loader of an unpacked document folder; throws EQuilloraError (the artwork is
    // unchanged unless the failure is a GPU fault during the final uploads).
    void LoadArtworkFolderContent(const std::string& folder, const std::string& itemName, bool topLayerOnly,
                                  bool showNames);

    // ---- Single textures and image files (8-bit maps)

    // The texture as a picture: row 0 of the texture becomes the bottom row; all eight bits of
    // each component; without useAlpha every pixel is opaque. False with LastErrorMsg on a failed
    // read-back.
    bool SaveTextureToBitmap(TGLTexture& tex, TBitmap32& target, bool useAlpha, bool inPieces);
    // PNG, JPG (quality jpgQuality) or, for any other extension, BMP; written aside.
    bool SaveTextureToImageFile(TGLTexture& tex, const std::string& fileName, bool useAlpha, bool inPieces,
                                int jpgQuality = 95);
    // Loads a picture into the texture, which takes the picture's size. With checkMultipleOf4 a
    // picture whose sides are not multiples of 4 is refused ("Image dimensions need to be
    // multiples of 4.", code 1), as is anything that is no picture ("Unknown image file format.",
    // code 2); the texture is then untouched. A refusal leaves its reason in LastErrorMsg and on
    // the console: the caller tells the user, with what it was loading.
    bool LoadTextureRawFromImageFile(TGLTexture& tex, const std::string& fileName, bool checkMultipleOf4,
                                     int* code = nullptr);
    bool LoadGLTextureFromFile(TGLTexture& tex, const std::string& fileName);

    // The active layer's dry-stroke map ("DryMaskMap") or settled-paint map ("DryPaintMap",
    // colours negated in the file) as a picture. The negation works on a copy in main memory:
    // the map on the GPU is never touched.
    bool UserSaveDryMaskMapToFile(const std::string& fileName, bool settledPaint);
    // Loads such a picture back (negated back for the settled paint) into both copies of the
    // map. The picture must have the map's size, a multiple of 4 each way; otherwise nothing
    // changes.
    bool LoadDryMaskMapFromFile(const std::string& fileName, bool settledPaint);
    // The special-effects maps, at the picture's own size.
    bool LoadSFXMapFromFile(TGLTexture& sfxMap, const std::string& fileName)
    {
        return LoadGLTextureFromFile(sfxMap, fileName);
    }

    // Document versions the loader converts; older ones are refused with a message.
    static constexpr int OldestLoadableVersion = 14;
    // The oldest version read without the format converter.
    static constexpr int OldestUnconvertedVersion = 21;

private:
    void SetBusy(bool b);
    // Keeps the reason in LastErrorMsg and writes it on the console; false.
    bool Fail(const std::string& message);
    void Log(const std::string& line);
    void WriteDumps(const std::string& folder, bool showDetail);
    void FinishSave(const TPackResult& r, const std::string& tempFolder, const std::string& document,
                    const std::string& previewName, const std::string& previewBytes, bool autoSave);

    TArtworkDocumentParts F;
    bool FBusy = false;
    bool FIsSaving = false;
};

} // namespace quillora
