/*
 * Collects input files, gives each an output name and runs them one after another through the
 * host: load, play if it is a recording, export. Run settles the converter, the colour maps, the
 * output folder and the complete list of names before it touches the first input. An input that
 * fails is noted in the result and the run goes on, while an abort ends the loop and keeps what
 * was written so far. The result is built up step by step, so its texts are current whenever
 * OnStep is called.
 */
#include "files/BatchProcess.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"

#include "foundation/Formatting.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace quillora {

namespace fs = std::filesystem;

bool CheckBatchInputFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    error = "File not exist: " + path;
    return false;
}

std::string BatchOutputExtension(TOutputFormat f) { return ImageFileExtension(ImageFileTypeOf(f)); }

std::vector<std::string> SourceExtensions(TSrcFileMode mode)
{
    switch (mode) {
    case TSrcFileMode::sfArtwork: return {".qaw"};
    case TSrcFileMode::sfDryStrokeMap: return {".png", ".bmp"};
    case TSrcFileMode::sfStrokeFile: return {".qst", ".qpt"};
    case TSrcFileMode::sfSFX: return {".png", ".bmp", ".jpg"};
    }
    return {};
}

std::vector<std::string> ScanSourceFolder(const std::string& folder, TSrcFileMode mode)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    std::vector<std::string> exts = SourceExtensions(mode);
    // A scan is narrower than AddFile here: ".qpt" files can be added by hand but are not gathered
    // from a folder.
    if (mode == TSrcFileMode::sfStrokeFile) exts = {".qst"};
    for (const auto& ext : exts) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file(ec) && AsciiLowerCase(e.path().extension().string()) == ext) found.push_back(e.path().string());
        // Directory order is unspecified, so each extension's files are sorted by path before they
        // are appended. With "b.png" and "a.bmp" in a dry-stroke folder the result is "b.png",
        // then "a.bmp", because ".png" comes first in the list.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string TBatchResult::SkippedWarning() const
{
    if (Skipped.empty()) return "";
    std::string list;
    for (const auto& s : Skipped) list += (list.empty() ? "" : "\r") + s;
    return "Skipped " + std::to_string(Skipped.size()) + " files:\r" + list + "\rLast Error: " + LastError;
}

bool TBatchProcessor::AddFile(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        LastError = "File not exist";
        return false;
    }
    const std::string ext = AsciiLowerCase(fs::path(path).extension().string());
    const auto exts = SourceExtensions(SrcFileMode);
    if (std::find(exts.begin(), exts.end(), ext) == exts.end()) {
        LastError = "File type not recognized";
        return false;
    }
    // A path already in the list is added again; OutputNames keeps the two results apart.
    Files.push_back(path);
    return true;
}

std::vector<std::string> TBatchProcessor::OutputNames() const
{
    const std::string ext = BatchOutputExtension(Format);
    // Taken once per call, so all names of a run carry the same stamp even if the clock moves on
    // meanwhile.
    const std::string stamp = IncludeTimeStamp ? "_Snap_" + (TimeStamp ? TimeStamp() : TimeStampString()) : "";
    std::string folder = OutputFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::set<std::string> taken;  // lower case: the names of this run
    std::vector<std::string> out;
    for (const auto& input : Files) {
        const std::string base = folder + fs::path(input).stem().string() + stamp;
        std::string name = base;
        std::error_code ec;
        // The names given out earlier in this call exist nowhere on disk yet, so they are checked
        // through the set, the older files through the file system. Inputs "a/x.qaw" and "b/x.qaw"
        // become "x" and "x_2"; if "x_2" with the extension already exists, the second becomes
        // "x_3". The set ignores case, so "X" and "x" also count as a clash.
        for (int n = 2; taken.count(AsciiLowerCase(name + ext)) || fs::exists(name + ext, ec);
             ++n)
            name = base + "_" + std::to_string(n);
        taken.insert(AsciiLowerCase(name + ext));
        out.push_back(name);
    }
    return out;
}

TBatchResult TBatchProcessor::Run(IBatchHost& host, IDialogProgress* progress)
{
    TBatchResult r;
    std::string missing;
    if (!host.ConverterPresent(missing)) {
        r.Message = missing;
        return r;
    }
    // Blank lines are no inputs.
    std::vector<std::string> files, colorMaps;
    for (const auto& f : Files)
        if (f.find_first_not_of(" \t\r\n") != std::string::npos) files.push_back(f);
    for (const auto& f : ColorMaps)
        if (f.find_first_not_of(" \t\r\n") != std::string::npos) colorMaps.push_back(f);
    // This refusal also protects the modulo further down, which would divide by zero with an empty
    // list.
    if (SrcFileMode == TSrcFileMode::sfSFX && colorMaps.empty()) {
        r.Message = "No color maps: the sequence needs at least one";
        return r;
    }
    if (OutputFolder.empty()) {
        r.Message = "No output folder";
        return r;
    }
    std::error_code ec;
    fs::create_directories(OutputFolder, ec);
    r.Started = true;
    // The names are made from a copy that holds only the non-blank inputs, so names[i] belongs to
    // files[i]. Taking them from this object's own list would shift them after the first blank
    // line.
    TBatchProcessor named = *this;
    named.Files = files;
    const std::vector<std::string> names = named.OutputNames();
    const int count = int(files.size());
    const auto step = [&](int s, int line) {
        // Two steps make one file, and the halving counts only finished ones: with 3 files,
        // loading the second is step 3 and shows "1 / 3", its export is step 4 and shows "2 / 3".
        r.ProgressText = std::to_string(s / 2) + " / " + std::to_string(count);
        r.SkippedText = r.Skipped.empty() ? "" : "(skipped " + std::to_string(r.Skipped.size()) + ")";
        if (progress) progress->Step();
        if (OnStep) OnStep(s, count * 2, line);
    };
    const auto aborted = [&] { return progress && progress->Aborted(); };
    if (progress) progress->SetStepCount(count * 2);
    for (int i = 0; i < count; ++i) {
        const std::string& file = files[std::size_t(i)];
        std::string error;
        bool loaded = false;
        if (SrcFileMode != TSrcFileMode::sfSFX && !fs::is_regular_file(file, ec)) {
            error = "File not exist: " + file;
        } else {
            switch (SrcFileMode) {
            case TSrcFileMode::sfArtwork: loaded = host.LoadDocument(file, error); break;
            case TSrcFileMode::sfDryStrokeMap: loaded = host.LoadDryStrokeMap(file, error); break;
            case TSrcFileMode::sfStrokeFile: loaded = host.LoadRecording(file, error); break;
            case TSrcFileMode::sfSFX: {
                // In loop mode the colour maps repeat: with 2 maps, frames 0, 1, 2, 3 take maps 0,
                // 1, 0, 1. In the other modes each frame takes the first map.
                const std::size_t c = ColorMapMode == TColorMapMode::cmLoop ? std::size_t(i) % colorMaps.size() : 0;
                loaded = host.LoadEffectFrames(i, file, colorMaps[c], error);
                break;
            }
            }
        }
        if (!loaded) {
            r.Skipped.push_back(file);
            r.LastError = error;
            step(2 * i + 2, i);
            continue;
        }
        step(2 * i + 1, i);
        if (aborted()) {
            r.Aborted = true;
            break;
        }
        if (SrcFileMode == TSrcFileMode::sfStrokeFile && !host.PlayRecording(aborted, error)) {
            // PlayRecording returns false both for an abort and for a failure. Only a failure
            // counts as a skipped input, so the abort has to be asked for first.
            if (aborted()) {
                r.Aborted = true;
                break;
            }
            r.Skipped.push_back(file);
            r.LastError = error;
            step(2 * i + 2, i);
            continue;
        }
        if (progress) progress->SetDetail("Saving [" + names[std::size_t(i)] + BatchOutputExtension(Format) + "]...");
        const TFileIOResult res = host.Export(names[std::size_t(i)], Format, progress, error);
        if (res == TFileIOResult::srAborted) {
            r.Aborted = true;
            break;
        }
        // srAborted was dealt with above, so what arrives here other than success is a failed
        // export, and the run carries on with the next input.
        if (res != TFileIOResult::srSuccess) {
            r.Skipped.push_back(file);
            r.LastError = error;
        } else {
            r.Written.push_back(names[std::size_t(i)] + BatchOutputExtension(Format));
        }
        step(2 * i + 2, i);
        if (aborted()) {
            r.Aborted = true;
            break;
        }
    }
    // Nothing is waited for when no picture was written. Without a progress object aborted() is
    // always false, and the loop then ends only when the host reports that drying is over.
    if (r.Written.size() > 0)
        while (host.DryingInProgress() && !aborted()) host.AdvanceDrying();
    return r;
}

} // namespace quillora
