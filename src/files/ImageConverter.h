#pragma once
// The outside image converter (ImageMagick 6's convert and montage) for scaling, TIFF, WEBP, PSD
// and the joining of quarters. The converter is looked for in "lib/ImageMagick/" beside the
// program, else on PATH. It runs as a child process with an argument list (no shell), in a
// private folder of ours (mode 0700) and only ever sees names we made there ("src.png",
// "out.tiff") behind explicit coder prefixes ("PNG32:", "TIFF:"): no user's file name reaches its
// command line. A run succeeds only when the converter exits with 0 and its output file exists
// and is not empty; results are moved into place by a temporary name in the target's folder.

#include "files/Progress.h"
#include "foundation/Bitmap32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillora {

enum class TImageFileType : std::uint8_t { ftPNG, ftPSD, ftJPG, ftBMP, ftWEBP, ftWEBPLL, ftTIFF, ftNone };
enum class TFileIOResult : std::uint8_t { srSuccess, srAborted, srFail, srOutOfMemory, srOutOfResources };

// ".png", ".psd", ".jpg", ".bmp", ".webp" (both WEBP types), ".tiff"; "" for ftNone.
std::string ImageFileExtension(TImageFileType t);
const char* FileIOResultName(TFileIOResult r);

// The folder the converter is taken from, with a trailing "/", "" for PATH. Tests point it at a
// stand-in; empty restores the search.
void SetConverterFolder(const std::string& folder);
// The full path of the tool ("convert", "montage"); "" when it is nowhere to be found.
std::string ConverterToolPath(const std::string& tool);
std::string ConverterPath();
// True when convert and montage are there; otherwise message (when given) gets "Converter %s
// missing. Please check if your anti-virus removed it."
bool CheckConverterPresent(std::string* message = nullptr);

// The converter's resource policy as `convert -list resource` reports it (read once per
// converter path; sides in pixels, area in pixels, memory and disk in bytes; 0 = unlimited).
struct TConverterLimits {
    std::int64_t Width = 0, Height = 0, Area = 0, Memory = 0, Disk = 0;
    bool Known = false;
};
const TConverterLimits& ConverterLimits();
// Parses the listing ("Width: 16KP", "Area: 128MP", "Memory: 256MiB", "unlimited").
TConverterLimits ParseConverterLimits(const std::string& listing);
// "" when a picture of width x height is within the limits, else the broken limit named
// ("The converter takes at most 128MP (134,217,728 pixels); 12000 x 12000 is 144,000,000").
std::string CheckConverterLimits(const TConverterLimits& limits, std::int64_t width, std::int64_t height);

// The outcome of one converter run.
struct TConverterRun {
    TFileIOResult Result = TFileIOResult::srFail;
    int ExitCode = -1;
    std::string Output;   // what it wrote (standard output and error), for the message
    std::string Message;  // why it failed, with the exit code and output
};

// Runs tool (a converter path) with args in workFolder. Every line the converter writes goes to
// the progress detail; an abort (progress->Aborted()) terminates the child's process group,
// kills it after 2 s and reaps it before returning srAborted. srSuccess needs exit code 0 and,
// when expectedOutput is not empty, that file (in workFolder) existing and not empty.
// A timeoutMs above 0 ends a run that takes longer as an abort does (srFail, "timed out").
TConverterRun ExecuteImageMagick(const std::string& tool, const std::vector<std::string>& args,
                                 const std::string& workFolder, IDialogProgress* progress,
                                 const std::string& expectedOutput, int timeoutMs = 0);

// Wall-clock milliseconds spent in converter runs since the start (for the benchmarks' share).
std::int64_t ConverterMilliseconds();

// A private folder for one conversion, deleted with everything in it on leaving.
class TConverterFolder {
public:
    TConverterFolder();  // throws EQuilloraError
    ~TConverterFolder();
    TConverterFolder(const TConverterFolder&) = delete;
    TConverterFolder& operator=(const TConverterFolder&) = delete;
    const std::string& Path() const { return FPath; }  // with a trailing "/"
    std::string operator/(const std::string& name) const { return FPath + name; }

private:
    std::string FPath;
};

// Moves a finished file into place as target: a temporary name in the target's folder (a rename,
// or a copy across file systems), then a rename over the target. Throws EFileWriteError naming
// the target; the target is then as it was.
void MoveFileIntoPlace(const std::string& source, const std::string& target);

// The coder prefix of a type for the converter's output ("PNG32:", "TIFF:", ...).
std::string ConverterCoder(TImageFileType t, bool withAlpha);

// Writes the picture as targetBase + the type's extension through the converter at the scale, or
// at exactly exactWidth x exactHeight when those are given (a PNG as its source, with alpha when
// useAlpha). srSuccess, srAborted, or srFail with message set.
TFileIOResult ConvertBitmapWithConverter(const TBitmap32& bitmap, const std::string& targetBase, TImageFileType type,
                                         double scale, IDialogProgress* progress, bool useAlpha,
                                         std::string& message, int exactWidth = 0, int exactHeight = 0);

// Joins four quarter files of folder (top-left, top-right, bottom-left, bottom-right, names of
// ours) into target; each quarter is scaled to halfWidth x halfHeight first when withGeometry.
TFileIOResult JoinQuarters(const TConverterFolder& folder, const std::vector<std::string>& quarterNames,
                           const std::string& target, TImageFileType type, int halfWidth, int halfHeight,
                           bool withAlpha, bool withGeometry, IDialogProgress* progress, std::string& message);

// One layer of a layered PSD: its label and its file in the conversion folder.
struct TPSDLayer {
    std::string Label;
    std::string Name;
};
// Writes a PSD (the first file the composite, then the layers bottom to top) as target.
TFileIOResult CombineLayersIntoPSD(const TConverterFolder& folder, const std::vector<TPSDLayer>& layers,
                                   const std::string& target, IDialogProgress* progress, std::string& message);

} // namespace quillora
