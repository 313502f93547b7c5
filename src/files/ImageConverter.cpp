// The outside image converter, run by QProcess with argument lists in a private folder.

#include "files/ImageConverter.h"

#include "files/ImageFiles.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "platform/Process.h"

#include <QProcess>
#include <QStringList>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace quillora {

namespace fs = std::filesystem;

// The switch has no default, so a compiler that warns about missing cases points here when a type
// is added. Both WEBP types share one extension, so they can be told apart only by the type and
// not by the name of the written file.
std::string ImageFileExtension(TImageFileType t)
{
    switch (t) {
    case TImageFileType::ftPNG: return ".png";
    case TImageFileType::ftPSD: return ".psd";
    case TImageFileType::ftJPG: return ".jpg";
    case TImageFileType::ftBMP: return ".bmp";
    case TImageFileType::ftWEBP:
    case TImageFileType::ftWEBPLL: return ".webp";
    case TImageFileType::ftTIFF: return ".tiff";
    case TImageFileType::ftNone: return "";
    }
    // Reached only by a value outside the enumeration, since each enumerator has its case.
    return "";
}

const char* FileIOResultName(TFileIOResult r)
{
    switch (r) {
    case TFileIOResult::srSuccess: return "srSuccess";
    case TFileIOResult::srAborted: return "srAborted";
    case TFileIOResult::srFail: return "srFail";
    case TFileIOResult::srOutOfMemory: return "srOutOfMemory";
    case TFileIOResult::srOutOfResources: return "srOutOfResources";
    }
    return "?";
}

// The prefix fixes the output format whatever the file name says. PNG32 keeps an alpha channel and
// PNG24 drops it, and BMP3 asks for the older BMP header, which has no alpha. Lossless WEBP has no
// prefix of its own: ConvertBitmapWithConverter adds an option for it.
std::string ConverterCoder(TImageFileType t, bool withAlpha)
{
    switch (t) {
    case TImageFileType::ftPNG: return withAlpha ? "PNG32:" : "PNG24:";
    case TImageFileType::ftPSD: return "PSD:";
    case TImageFileType::ftJPG: return "JPEG:";
    case TImageFileType::ftBMP: return withAlpha ? "BMP:" : "BMP3:";
    case TImageFileType::ftWEBP:
    case TImageFileType::ftWEBPLL: return "WEBP:";
    case TImageFileType::ftTIFF: return "TIFF:";
    case TImageFileType::ftNone: return "";
    }
    return "";
}

// ---- where the converter is -------------------------------------------------------------------

namespace {

// Guards ConverterFolderSetting. As a local static it is built on first use, so it can be used
// even while other globals are still being initialised. It is not recursive: nobody may call
// ConverterToolPath while holding it.
std::mutex& ConverterMutex()
{
    static std::mutex m;
    return m;
}
// Hands out a reference to the shared string, so callers hold ConverterMutex for as long as they
// touch it. They copy the string out rather than keep the reference.
std::string& ConverterFolderSetting()
{
    static std::string folder;
    return folder;
}
// The access check alone would also accept a directory, which usually has its execute bit set,
// hence the second test for a regular file.
bool IsExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0 && fs::is_regular_file(path); }

} // namespace

void SetConverterFolder(const std::string& folder)
{
    std::lock_guard lock(ConverterMutex());
    // Tool names are appended directly to this string, so "/opt/im" is stored as "/opt/im/". An
    // empty folder stays empty, because turning it into "/" would switch off the search.
    ConverterFolderSetting() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Looks in three places in order: the set folder, the folder beside the program, then PATH. The
// search is done anew on each call, so a converter installed or removed while the program runs is
// noticed.
std::string ConverterToolPath(const std::string& tool)
{
    std::string set;
    {
        // The lock covers only the copy, so the file system checks below run without it.
        std::lock_guard lock(ConverterMutex());
        set = ConverterFolderSetting();
    }
    // A set folder is final: when the tool is not in it the answer is "", with no falling back to
    // the other places.
    if (!set.empty()) return IsExecutable(set + tool) ? set + tool : "";
    const std::string beside = ProgramFolder() + "lib/ImageMagick/" + tool;
    if (IsExecutable(beside)) return beside;
    const char* path = std::getenv("PATH");
    // Without PATH in the environment the two usual system folders are searched.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH ("/usr/bin::/bin") conventionally means the current folder; it is
        // skipped, so the converter is not picked up from there.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + tool;
        if (IsExecutable(candidate)) return candidate;
    }
    return "";
}

std::string ConverterPath() { return ConverterToolPath("convert"); }

bool CheckConverterPresent(std::string* message)
{
    // Both tools are required because JoinQuarters runs montage while the other conversions run
    // convert. The lookups come before the lock below, since each takes the same mutex itself.
    const std::string convert = ConverterToolPath("convert"), montage = ConverterToolPath("montage");
    if (!convert.empty() && !montage.empty()) return true;
    if (message) {
        std::string which;
        {
            std::lock_guard lock(ConverterMutex());
            which = ConverterFolderSetting();
        }
        // When both tools are missing only convert is named. The set folder, if there is one,
        // stands in front of the name, so the message shows where the tool was expected.
        which += convert.empty() ? "convert" : "montage";
        *message = "Converter " + which + " missing. Please check if your anti-virus removed it.";
    }
    return false;
}

namespace {

// Puts a comma wherever the number of digits still to come is a multiple of three: 134217728 has
// nine digits, so commas go before the digits at index 3 and 6, giving "134,217,728". It is meant
// for values of 0 and above, as a minus sign would be counted as a digit.
std::string FormatThousands(std::int64_t v)
{
    std::string digits = std::to_string(v), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace

// ---- policy -----------------------------------------------------------------------------------

namespace {

// "16KP" -> 16384, "128MP" -> 134217728, "256MiB" -> 268435456, "1GiB", "unlimited" -> 0.
std::int64_t ParseAmount(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // An empty amount counts as unlimited, just like the word itself, because 0 switches the
    // matching check off in CheckConverterLimits.
    if (text.empty() || text == "unlimited") return 0;
    std::size_t used = 0;
    double v = 0;
    try {
        // stod reads the leading number and reports in used where the unit begins. It throws when
        // there is no number, and that too ends as 0, so an unreadable amount never blocks a
        // picture.
        v = std::stod(text, &used);
    } catch (...) {
        return 0;
    }
    std::string unit = text.substr(used);
    // "iB" has to be tried before "B": "256MiB" must leave "M", whereas taking only the "B" would
    // leave "Mi", which matches no unit. "16KP" loses its "P", leaves "K" and becomes 16 * 1024 =
    // 16384.
    for (const char* suffix : {"iB", "B", "P"})
        if (unit.size() >= std::strlen(suffix) && unit.ends_with(suffix)) {
            unit.resize(unit.size() - std::strlen(suffix));
            break;
        }
    double m = 1;
    if (unit == "K") m = 1024.0;
    else if (unit == "M") m = 1024.0 * 1024.0;
    else if (unit == "G") m = 1024.0 * 1024.0 * 1024.0;
    else if (unit == "T") m = 1024.0 * 1024.0 * 1024.0 * 1024.0;
    else if (unit == "E") m = std::pow(1024.0, 6);
    else if (!unit.empty() && unit != "P") m = 1;  // unknown unit: plain number
    return std::int64_t(std::llround(v * m));
}

} // namespace

// Reads "Key: value" lines in any order and passes over keys it does not use. Fields without a
// line stay 0, which means unlimited. Known is set by the Width line alone, so it tells a real
// listing from other output.
TConverterLimits ParseConverterLimits(const std::string& listing)
{
    TConverterLimits l;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        // Headings and rulers in the listing have no colon and are skipped.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(" \t"));
        const std::string value = line.substr(colon + 1);
        // The value's leading blanks are cut here because ParseAmount trims only the end. A value
        // of nothing but blanks becomes an empty string, since substr from npos would throw.
        const std::int64_t v = ParseAmount(value.substr(value.find_first_not_of(" \t") == std::string::npos
                                                             ? value.size()
                                                             : value.find_first_not_of(" \t")));
        if (key == "Width") l.Width = v, l.Known = true;
        else if (key == "Height") l.Height = v;
        else if (key == "Area") l.Area = v;
        else if (key == "Memory") l.Memory = v;
        else if (key == "Disk") l.Disk = v;
    }
    return l;
}

// Asks each converter path once and keeps the answer for the life of the process. The returned
// reference stays valid because map nodes do not move and nothing is erased from the cache.
const TConverterLimits& ConverterLimits()
{
    static std::map<std::string, TConverterLimits> cache;
    static std::mutex m;
    const std::string convert = ConverterPath();
    // Held during the converter run as well, so that a second caller waits for the answer instead
    // of starting another run.
    std::lock_guard lock(m);
    auto it = cache.find(convert);
    if (it != cache.end()) return it->second;
    TConverterLimits limits;
    if (!convert.empty()) {
        // There is no progress here, so the user cannot abort this run; the 15 second limit is
        // what ends a converter that hangs.
        const TConverterRun run = ExecuteImageMagick(convert, {"-list", "resource"}, GetTempFolder(), nullptr, "", 15000);
        if (run.Result == TFileIOResult::srSuccess) limits = ParseConverterLimits(run.Output);
    }
    // A failed run or a missing converter (an empty path) is cached too, with all limits at 0 and
    // Known false. It is not asked again for that path.
    return cache.emplace(convert, limits).first->second;
}

// Checks width, height, area and then storage, and reports the first limit that is broken. With an
// area limit of 134217728, a picture of 12000 x 12000 passes if the sides are allowed but fails on
// its 144,000,000 pixels.
std::string CheckConverterLimits(const TConverterLimits& limits, std::int64_t width, std::int64_t height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (limits.Width > 0 && width > limits.Width)
        return "The converter takes pictures at most " + std::to_string(limits.Width) + " pixels wide; " + size +
               " is wider";
    if (limits.Height > 0 && height > limits.Height)
        return "The converter takes pictures at most " + std::to_string(limits.Height) + " pixels high; " + size +
               " is higher";
    if (limits.Area > 0 && width * height > limits.Area)
        return "The converter takes pictures of at most " + FormatThousands(limits.Area) + " pixels; " + size +
               " is " + FormatThousands(width * height);
    // Q16: 8 bytes a pixel in memory, spilled to disk beyond the memory limit.
    const std::int64_t bytes = width * height * 8;
    // Both amounts must be limited, since with either one unlimited the sum means nothing. 256 MiB
    // of memory and 1 GiB of disk make 1342177280 bytes, enough for 167,772,160 pixels at 8 bytes
    // each.
    if (limits.Memory > 0 && limits.Disk > 0 && bytes > limits.Memory + limits.Disk)
        return "The converter has memory and disk for at most " + FormatThousands((limits.Memory + limits.Disk) / 8) +
               " pixels; " + size + " is " + FormatThousands(width * height);
    return "";
}

// ---- running it -------------------------------------------------------------------------------

namespace {

// Hands each complete line (ended by \n or \r, as -monitor writes) to the progress detail.
struct TLineFeed {
    IDialogProgress* Progress = nullptr;
    // The start of a line whose end has not arrived yet. Output comes in arbitrary pieces, so it
    // is kept from one Add to the next.
    std::string Pending;
    void Add(const std::string& bytes)
    {
        for (char c : bytes) {
            if (c == '\n' || c == '\r') {
                // For "\r\n" the first character flushes the line and the second finds Pending
                // empty, so no blank detail is shown.
                Flush();
            } else {
                Pending.push_back(c);
            }
        }
    }
    // Also called once after the run, for a last line that has no line end. Pending is cleared
    // even when there is no progress to tell.
    void Flush()
    {
        if (!Pending.empty() && Progress) Progress->SetDetail(Pending);
        Pending.clear();
    }
};

// Keeps the last n bytes, so that long monitor output cannot swamp an error message:
// Tail("abcdef", 4) is "...cdef".
std::string Tail(const std::string& s, std::size_t n) { return s.size() <= n ? s : "..." + s.substr(s.size() - n); }

} // namespace

namespace {
// Atomic because runs may end on several threads. Runs that overlap in time are added up, so the
// total can exceed the time that really passed.
std::atomic<std::int64_t> GConverterMs{0};
struct TConverterClock {
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    // Adding the time in the destructor counts every way out of ExecuteImageMagick, including a
    // converter that fails to start.
    ~TConverterClock()
    {
        GConverterMs += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
    }
};
} // namespace

std::int64_t ConverterMilliseconds() { return GConverterMs.load(); }

// Starts the tool, then polls it in steps of up to 100 ms, collecting output and looking for an
// abort or a timeout, and finally judges the exit code and the output file. Result starts as
// srFail, so each early return is a failure unless it sets something else. This thread is blocked
// until the child has ended.
TConverterRun ExecuteImageMagick(const std::string& tool, const std::vector<std::string>& args,
                                 const std::string& workFolder, IDialogProgress* progress,
                                 const std::string& expectedOutput, int timeoutMs)
{
    const TConverterClock clock;
    TConverterRun run;
    const std::string name = fs::path(tool).filename().string();
    QProcess p;
    // Errors and monitor lines arrive in one stream, in the order written, so a single readAll
    // serves both the progress and the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QString::fromStdString(workFolder));
    // Its own process group, so an abort reaches whatever the converter started.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Large pictures spill to temporary files; this puts them in workFolder, so for a
    // TConverterFolder they vanish with it even after a kill.
    env.insert("MAGICK_TMPDIR", QString::fromStdString(workFolder));
    p.setProcessEnvironment(env);
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    p.start(QString::fromStdString(tool), list, QIODevice::ReadOnly);
    if (!p.waitForStarted(10000)) {
        run.Message = "Cannot start the converter " + tool + ": " + p.errorString().toStdString();
        return run;
    }
    // Taken now because processId() returns 0 once the process has ended, and signalling group 0
    // would hit this program's own group.
    const qint64 pid = p.processId();
    TLineFeed feed{progress, {}};
    bool aborted = false, timedOut = false;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        // Waiting 100 ms at a time bounds how late an abort or timeout is noticed. It also returns
        // false when the process had already ended before the call, for instance while events were
        // pumped, which is why the state is tested as well below.
        const bool finished = p.waitForFinished(100);
        const std::string chunk = p.readAll().toStdString();
        run.Output += chunk;
        feed.Add(chunk);
        if (finished || p.state() == QProcess::NotRunning) break;
        // The pump is optional. When set it runs on each pass, so the window stays alive and the
        // abort button can be pressed at all.
        if (ExecutePumpEvents()) ExecutePumpEvents()();
        timedOut = timeoutMs > 0 && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(timeoutMs);
        // Both reasons end the child in the same way; timedOut alone decides afterwards which
        // result is reported, and it wins if both hold.
        if (timedOut || (progress && progress->Aborted())) {
            aborted = true;
            ::kill(-pid, SIGTERM);
            p.terminate();
            // SIGTERM gives the converter two seconds to clean up. After SIGKILL the wait has no
            // limit, so the child is reaped before the function returns and no longer writes into
            // the folder.
            if (!p.waitForFinished(2000)) {
                ::kill(-pid, SIGKILL);
                p.kill();
                p.waitForFinished(-1);
            }
            ::kill(-pid, SIGKILL);  // what it left behind in its group
            break;
        }
    }
    // Picks up whatever came in after the last read in the loop, so the message below has the full
    // output.
    run.Output += p.readAll().toStdString();
    feed.Flush();
    if (aborted) {
        run.Result = timedOut ? TFileIOResult::srFail : TFileIOResult::srAborted;
        run.Message = timedOut ? "The converter " + name + " timed out after " + std::to_string(timeoutMs / 1000) + " s"
                               : std::string("User Aborted");
        return run;
    }
    // After a crash the exit code has no meaning, so -1 stands for it and the run is treated as
    // failed.
    run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (run.ExitCode != 0) {
        run.Message = "The converter " + name + " failed (exit code " + std::to_string(run.ExitCode) + ")";
        if (!run.Output.empty()) run.Message += ": " + Tail(run.Output, 2000);
        return run;
    }
    // An exit code of 0 is not taken as proof of a picture. The name is relative to workFolder,
    // and the error_code form of file_size reports a missing file without throwing.
    if (!expectedOutput.empty()) {
        std::error_code ec;
        const fs::path out = fs::path(workFolder) / expectedOutput;
        const auto size = fs::file_size(out, ec);
        if (ec || size == 0) {
            run.Message = "The converter " + name + " exited with 0 but its output " +
                          (ec ? std::string("is missing") : std::string("is empty"));
            if (!run.Output.empty()) run.Message += ": " + Tail(run.Output, 2000);
            return run;
        }
    }
    run.Result = TFileIOResult::srSuccess;
    return run;
}

// ---- files ------------------------------------------------------------------------------------

TConverterFolder::TConverterFolder() : FPath(CreateTempFolder("convert")) {}

// Everything still in the folder is lost here, so a result has to be moved out by Finish while the
// object is alive.
TConverterFolder::~TConverterFolder() { DeleteFolder(FPath); }

// The data is first brought to the temporary name and only Commit puts it in the target's place,
// so a failure before that leaves an existing target untouched.
void MoveFileIntoPlace(const std::string& source, const std::string& target)
{
    TFileAside aside(target);
    if (std::rename(source.c_str(), aside.TempName().c_str()) != 0) {
        // EXDEV means the two paths lie on different file systems, where rename cannot work and
        // the bytes must be copied. Any other error is final.
        if (errno != EXDEV) throw EFileWriteError("Cannot write " + target + ": " + std::strerror(errno));
        std::ifstream in(source, std::ios::binary);
        if (!in) throw EFileWriteError("Cannot write " + target + ": cannot read the converted file");
        std::vector<char> buffer(1 << 20);
        while (in) {
            in.read(buffer.data(), std::streamsize(buffer.size()));
            // The last read is usually short and sets the stream's fail state, so gcount tells how
            // much to write: 2.5 MiB is copied as 1, 1 and 0.5 MiB.
            if (in.gcount() > 0) aside.Write(buffer.data(), std::size_t(in.gcount()));
        }
    }
    aside.Commit();
}

namespace {

// Writes the picture for the converter: PNG with alpha, or without.
void WriteSource(const TBitmap32& bitmap, const std::string& path, bool withAlpha)
{
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = EncodePNG(bitmap, withAlpha);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the test, because buffered bytes may fail only when they are flushed. The
    // failure is thrown, not returned as a result.
    out.close();
    if (!out) throw EFileWriteError("Cannot write the converter's source " + path);
}

// The common end of the three conversions. The converter wrote only into its own folder, so after
// a failed or aborted run the target has not been touched. Exceptions from the move become srFail
// with their text as the message.
TFileIOResult Finish(const TConverterRun& run, const TConverterFolder& folder, const std::string& outName,
                     const std::string& target, std::string& message)
{
    if (run.Result != TFileIOResult::srSuccess) {
        message = run.Message;
        return run.Result;
    }
    try {
        MoveFileIntoPlace(folder / outName, target);
    } catch (const std::exception& e) {
        message = e.what();
        return TFileIOResult::srFail;
    }
    return TFileIOResult::srSuccess;
}

// Rounds to whole percents: 0.333 becomes "33%". Callers that need exact sides pass them to
// ConvertBitmapWithConverter instead.
std::string Percent(double scale) { return std::to_string(int(std::lround(scale * 100.0))) + "%"; }

} // namespace

// Writes the bitmap as src.png into a private folder, lets convert scale and encode it there, and
// moves the result to the target. The folder lives until the return, after Finish has taken the
// output out of it.
TFileIOResult ConvertBitmapWithConverter(const TBitmap32& bitmap, const std::string& targetBase, TImageFileType type,
                                         double scale, IDialogProgress* progress, bool useAlpha, std::string& message,
                                         int exactWidth, int exactHeight)
{
    const std::string convert = ConverterToolPath("convert");
    if (convert.empty()) {
        CheckConverterPresent(&message);
        return TFileIOResult::srFail;
    }
    const std::string target = targetBase + ImageFileExtension(type);
    TConverterFolder folder;
    WriteSource(bitmap, folder / "src.png", useAlpha);
    const std::string outName = "out" + ImageFileExtension(type);
    // The source comes first because convert applies its operations to pictures already read. The
    // "!" makes the size exact even if the proportions change; both sides must be above 0, else
    // the scale is used.
    std::vector<std::string> args = {"PNG:src.png", "-alpha", useAlpha ? "set" : "off",
                                     "-monitor", "-resize",
                                     exactWidth > 0 && exactHeight > 0
                                         ? std::to_string(exactWidth) + "x" + std::to_string(exactHeight) + "!"
                                         : Percent(scale)};
    switch (type) {
    case TImageFileType::ftPNG:
    case TImageFileType::ftWEBP: break;
    case TImageFileType::ftWEBPLL: args.insert(args.end(), {"-define", "webp:lossless=true"}); break;
    case TImageFileType::ftJPG: args.insert(args.end(), {"-quality", "95"}); break;
    // Covers PSD, BMP and TIFF, which are written uncompressed.
    default: args.insert(args.end(), {"-compress", "None"}); break;
    }
    args.push_back(ConverterCoder(type, useAlpha) + outName);
    const TConverterRun run = ExecuteImageMagick(convert, args, folder.Path(), progress, outName);
    return Finish(run, folder, outName, target, message);
}

TFileIOResult JoinQuarters(const TConverterFolder& folder, const std::vector<std::string>& quarterNames,
                           const std::string& target, TImageFileType type, int halfWidth, int halfHeight,
                           bool withAlpha, bool withGeometry, IDialogProgress* progress, std::string& message)
{
    const std::string montage = ConverterToolPath("montage");
    // A missing montage is reported before a wrong number of quarters. Neither case starts a run
    // or advances the progress.
    if (montage.empty() || quarterNames.size() != 4) {
        if (montage.empty()) CheckConverterPresent(&message);
        else message = "Four quarters are needed";
        return TFileIOResult::srFail;
    }
    if (progress)
        progress->SetDetail(std::string("Tiling") + " && " + "encoding" + " " +
                            (type == TImageFileType::ftJPG ? "JPG" : "PNG") + " (" + "using ImageMagick" + ")...");
    std::vector<std::string> args;
    for (const auto& q : quarterNames) args.push_back("PNG:" + q);
    if (withAlpha) args.insert(args.end(), {"-alpha", "Activate"});
    // Concatenate sets the tiles edge to edge without borders. The 2x2 grid is filled row by row,
    // which is why the quarters must come as top-left, top-right, bottom-left, bottom-right.
    args.insert(args.end(), {"-background", "none", "-monitor", "-mode", "Concatenate", "-tile", "2x2"});
    if (withGeometry) args.insert(args.end(), {"-geometry", std::to_string(halfWidth) + "x" + std::to_string(halfHeight) + "!"});
    const std::string outName = "joined" + ImageFileExtension(type);
    args.push_back(ConverterCoder(type, withAlpha) + outName);
    const TConverterRun run = ExecuteImageMagick(montage, args, folder.Path(), progress, outName);
    // Counted whatever the outcome, so the number of steps stays the same for a failed join.
    if (progress) progress->Step();
    return Finish(run, folder, outName, target, message);
}

TFileIOResult CombineLayersIntoPSD(const TConverterFolder& folder, const std::vector<TPSDLayer>& layers,
                                   const std::string& target, IDialogProgress* progress, std::string& message)
{
    const std::string convert = ConverterToolPath("convert");
    if (convert.empty()) {
        CheckConverterPresent(&message);
        return TFileIOResult::srFail;
    }
    std::vector<std::string> args;
    // The label is a setting that applies to pictures read after it, so it must stand before its
    // own file. The order of the list is the order of the layers.
    for (const auto& l : layers) args.insert(args.end(), {"-label", l.Label, "PNG:" + l.Name, "-alpha", "set"});
    // The -adjoin option puts all the pictures read into the one file instead of a file each.
    args.insert(args.end(), {"-monitor", "-depth", "8", "-compress", "RLE", "-adjoin", "PSD:out.psd"});
    const TConverterRun run = ExecuteImageMagick(convert, args, folder.Path(), progress, "out.psd");
    if (progress) progress->SetSecondary(1.0);
    return Finish(run, folder, "out.psd", target, message);
}

} // namespace quillora
