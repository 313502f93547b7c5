#pragma once
// Batch processing: a list of input files turned into exported pictures without questions. Each
// input is loaded (a document, a dry-stroke map or a recording, which is then played), exported
// with the snapshot options into the output folder, and the run reports what it skipped and why.
// The processor talks to a IBatchHost, so the window and a headless player run the same batches.

#include "engine/support/SpecialEffects.h"  // TColorMapMode
#include "files/ArtworkExport.h"
#include "files/ImageConverter.h"
#include "files/Progress.h"
#include "files/Snapshotter.h"

#include <functional>
#include <string>
#include <vector>

namespace quillora {

enum class TSrcFileMode : std::uint8_t { sfArtwork, sfDryStrokeMap, sfStrokeFile, sfSFX };

// What a batch needs of the painting. Load and play calls return false with error set for an
// input that cannot be used (the run skips it); they must leave the painting usable.
class IBatchHost {
public:
    virtual ~IBatchHost() = default;
    virtual bool LoadDocument(const std::string& path, std::string& error) = 0;
    virtual bool LoadDryStrokeMap(const std::string& path, std::string& error) = 0;
    virtual bool LoadRecording(const std::string& path, std::string& error) = 0;
    // Plays the loaded recording to its end; false when aborted (aborted()) or it failed.
    virtual bool PlayRecording(const std::function<bool()>& aborted, std::string& error) = 0;
    // Loads control-map frame index and its colour map (effect sequences).
    virtual bool LoadEffectFrames(int index, const std::string& controlMap, const std::string& colorMap,
                                  std::string& error) = 0;
    // Writes the picture as fileSansExt + the format's extension.
    virtual TFileIOResult Export(const std::string& fileSansExt, TOutputFormat format, IDialogProgress* progress,
                                 std::string& error) = 0;
    // The converter the exports need; false with the message when it is missing.
    virtual bool ConverterPresent(std::string& message) = 0;
    // The paper dryer is still drying (the run lets it finish before reporting).
    virtual bool DryingInProgress() = 0;
    virtual void AdvanceDrying() = 0;
};

// Whether an input of the run is a file that can be opened; false with error "File not exist: ...".
bool CheckBatchInputFile(const std::string& path, std::string& error);
// The extension the export writes for the format (".png", ".psd", ".jpg", ".bmp", ".webp").
std::string BatchOutputExtension(TOutputFormat f);
// The extensions of a kind of input, lower case with the dot.
std::vector<std::string> SourceExtensions(TSrcFileMode mode);
// The inputs of a folder for a kind, matched case-insensitively ("*.qaw"; "*.png" then "*.bmp";
// "*.qst"), each as folder + name, sorted by name within each mask. "" gives nothing.
std::vector<std::string> ScanSourceFolder(const std::string& folder, TSrcFileMode mode);

struct TBatchResult {
    std::vector<std::string> Written;   // output files, in input order
    std::vector<std::string> Skipped;   // inputs that could not be loaded or exported
    std::string LastError;
    bool Aborted = false;
    bool Started = false;               // false: refused (no converter, no colour maps)
    std::string Message;                // why it did not start
    std::string ProgressText;           // "3 / 3"
    std::string SkippedText;            // "(skipped 1)", "" when none
    // "Skipped %d files:\r%s\rLast Error: %s", "" when none.
    std::string SkippedWarning() const;
};

class TBatchProcessor {
public:
    // The run's list; AddFile checks existence and extension (case-insensitive) and sets
    // LastError to "File not exist" or "File type not recognized" when it refuses.
    bool AddFile(const std::string& path);
    std::vector<std::string> Files;
    std::vector<std::string> ColorMaps;  // effect sequences
    TSrcFileMode SrcFileMode = TSrcFileMode::sfArtwork;
    TColorMapMode ColorMapMode = TColorMapMode::cmLoop;
    TOutputFormat Format = TOutputFormat::ofPNG;
    std::string OutputFolder;
    bool IncludeTimeStamp = true;
    std::string LastError;
    // Optional: the time stamp of output names ("yyyymmdd_hhnn"; none: the clock's); tests fix it.
    std::function<std::string()> TimeStamp;
    // Every progress step: step (of 2 per file), the total, and the input line reached.
    std::function<void(int step, int total, int line)> OnStep;

    // The output name (without extension) of each input: folder + input name (+ "_Snap_" + time),
    // made unique against each other and against files already there ("_2", "_3", ...).
    std::vector<std::string> OutputNames() const;
    TBatchResult Run(IBatchHost& host, IDialogProgress* progress);
};

} // namespace quillora
