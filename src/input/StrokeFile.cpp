#include "input/StrokeFile.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Files.h"
#include "foundation/Formatting.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && SameTextIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

// Calls f(line) for each line of a text as a line list counts them: CR LF or LF ends a line,
// and a break after the last line adds no empty line. Stops early when f returns false.
template <class F>
void ForEachLine(std::string_view text, F&& f)
{
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!f(line) || nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

std::size_t CountLines(std::string_view text)
{
    std::size_t n = 0;
    ForEachLine(text, [&](std::string_view) { return ++n, true; });
    return n;
}

std::string FileNamePart(const std::string& path) { return ExtractFileNameAnySlash(path); }

struct TZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

std::string ZipOpenError(int err)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return msg;
}

// Reads an entry whole, refusing more than cap bytes whatever its header claims.
std::string ReadEntry(zip_t* za, zip_uint64_t index, std::int64_t cap, const std::string& name)
{
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) throw EStrokeFileError("cannot open entry " + name + ": " + zip_strerror(za));
    std::string data;
    // Room for what the header claims, up to the cap: growing by doubling would need twice that.
    zip_stat_t st;
    if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0)
        data.reserve(std::size_t(std::min<zip_uint64_t>(st.size, zip_uint64_t(cap))));
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n < 0) {
            const std::string msg = zip_file_strerror(zf);
            zip_fclose(zf);
            throw EStrokeFileError("cannot read entry " + name + ": " + msg);
        }
        if (n == 0) break;
        if (std::int64_t(data.size()) + n > cap) {
            zip_fclose(zf);
            throw EStrokeFileError("entry " + name + " is larger than " + std::to_string(cap) + " bytes");
        }
        data.append(buf, std::size_t(n));
    }
    zip_fclose(zf);
    return data;
}

// Whether an entry name could reach outside the folder it is extracted into.
bool IsUnsafeEntryName(std::string_view name)
{
    if (name.empty()) return false;
    if (name.find('\0') != std::string_view::npos) return true;
    if (name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;   // a drive letter
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool IsOldStrokeFileVersion(std::string_view firstLine)
{
    if (firstLine.find("Quillora Stroke File") == std::string_view::npos) return false;
    while (!firstLine.empty() && std::isspace((unsigned char)firstLine.back())) firstLine.remove_suffix(1);
    const std::string_view tail = firstLine.substr(firstLine.size() >= 4 ? firstLine.size() - 4 : 0);
    std::string version;
    for (char c : tail)
        if (std::isdigit((unsigned char)c) || c == '.') version += c;
    return version == "0.3" || version == "0.4";
}

std::string StrokeFileRecordTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(buf, n);
}

std::string StrokeFileText(const TStrokeFrameList& frames, int startFrame, int endFrame, std::string_view recordTime)
{
    std::string text;
    auto add = [&](std::string_view line) {
        text += line;
        text += "\r\n";
    };
    add(StrokeFileHeaderLine);
    add("# Record time: " + std::string(recordTime));
    add("# Format:");
    add("# Stroke \"s\" [x y z Pitch Roll Turn Pressure]");
    add("# Color Loading \"l\" [Node# R G B]");
    if (startFrame > 1) --startFrame;
    startFrame = std::max(startFrame, 0);
    endFrame = std::min(endFrame, frames.Count() - 1);
    for (int i = startFrame; i <= endFrame; ++i) add(frames[i].AsString());
    return text;
}

TStrokeFrameList ParseStrokeFileText(std::string_view text, std::string_view source)
{
    TStrokeFrameList frames;
    const std::size_t lineCount = CountLines(text);
    if (lineCount == 0) return frames;
    std::string_view firstLine;
    ForEachLine(text, [&](std::string_view line) { return firstLine = line, false; });
    const bool oldVersion = IsOldStrokeFileVersion(firstLine);
    std::size_t first = 0;
    std::size_t count = lineCount;
    if (firstLine.find("Quillora Stroke File 0.3") != std::string_view::npos) {
        // The 0.3 layout has three header lines, not all of them comments, and one line fewer
        // of frames than its remaining lines.
        first = 3;
        count = lineCount >= 4 ? lineCount - 4 : 0;
    }
    auto forEachFrameLine = [&](auto&& f) {
        std::size_t k = 0;
        ForEachLine(text, [&](std::string_view line) {
            if (k >= first + count) return false;
            if (k >= first) f(line, k);
            ++k;
            return true;
        });
    };

    // What the frames will take, counted before anything is allocated: every line that carries
    // numbers (as many as its letter has) or starts a new run is one entry.
    std::int64_t entries = 0, numbers = 0;
    char runCommand = 0;
    forEachFrameLine([&](std::string_view line, std::size_t) {
        if (!line.empty() && line[0] == '#') return;
        const char command = line.empty() ? TStrokeFrame::EmptyLineCommand : line[0];
        const int n = command == 's' || command == 'b' ? TStrokeFrameList::StoredNumberCount(command)
                                                       : StrokeFileNumberCount(command);
        if (n == 0 && command == runCommand) return;
        ++entries;
        numbers += n;
        runCommand = n == 0 ? command : 0;
    });
    const std::int64_t bytes = entries * TStrokeFrameList::EntryBytes + numbers * TStrokeFrameList::NumberBytes;
    if (bytes > MaxRecordingFrameBytes)
        throw EStrokeFileError(std::string(source) + ": its frames would take " + std::to_string(bytes >> 20) +
                               " MiB, more than the " + std::to_string(MaxRecordingFrameBytes >> 20) +
                               " MiB a recording may use");
    frames.Reserve(std::size_t(entries), std::size_t(numbers));

    forEachFrameLine([&](std::string_view line, std::size_t k) {
        try {
            frames.ReadAndAddStroke(line, oldVersion);
        } catch (const EStrokeFileError& e) {
            throw EStrokeFileError(std::string(source) + ": line " + std::to_string(k + 1) + ": " + e.what());
        }
    });
    return frames;
}

TStrokeFrameList ReadStrokeFile(const std::string& fileName)
{
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) throw EStrokeFileError("Sorry, file not found: " + fileName);
    const std::uintmax_t size = fs::file_size(fileName, ec);
    if (ec) throw EStrokeFileError("Cannot read " + fileName + ": " + ec.message());
    if (size > std::uintmax_t(MaxStrokeFileBytes))
        throw EStrokeFileError(fileName + ": the file is larger than " + std::to_string(MaxStrokeFileBytes) + " bytes");
    std::ifstream in(fileName, std::ios::binary);
    std::string text(size, '\0');
    if (!in || !in.read(text.data(), std::streamsize(size))) throw EStrokeFileError("Cannot read " + fileName);
    return ParseStrokeFileText(text, fileName);
}

void WriteStrokeFile(const std::string& fileName, std::string_view text)
{
    try {
        WriteFileAside(fileName, text);
    } catch (const EQuilloraError& e) {
        throw EStrokeFileError(e.what());
    }
}

std::string PaintingRecordingStrokeEntry(const std::string& archiveFileName)
{
    const std::string name = FileNamePart(archiveFileName);
    const std::string ext = ExtractFileExt(name);
    return name.substr(0, name.size() - ext.size()) + ".QST";
}

void WritePaintingRecording(const std::string& fileName, const std::string& settingsFolder, std::string_view strokeText)
{
    // The bracket names the kind of error, as the recorder window's message box shows it.
    const auto fail = [&](const std::string& cause) {
        return EStrokeFileError("Error saving " + fileName + ": " + cause + " [EStrokeFileError]");
    };

    std::vector<fs::path> settings;
    if (!settingsFolder.empty()) {
        std::error_code ec;
        for (fs::directory_iterator it(settingsFolder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) settings.push_back(it->path());
        if (ec) throw fail("cannot read the settings folder " + settingsFolder + ": " + ec.message());
        std::sort(settings.begin(), settings.end());
    }

    try {
        // libzip writes the archive at the temporary name when it closes it.
        TFileAside file(fileName);
        int err = 0;
        TZipPtr za(zip_open(file.TempName().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
        if (!za) throw fail(ZipOpenError(err));
        auto addSource = [&](zip_source_t* src, const std::string& entry) {
            if (!src) return false;
            const zip_int64_t index = zip_file_add(za.get(), entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(src);
                return false;
            }
            return zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) == 0;
        };
        for (const fs::path& p : settings) {
            const std::string entry = "Settings/" + p.filename().string();
            if (!addSource(zip_source_file(za.get(), p.c_str(), 0, -1), entry)) throw fail(entry + ": " + zip_strerror(za.get()));
        }
        const std::string strokeEntry = PaintingRecordingStrokeEntry(fileName);
        if (!addSource(zip_source_buffer(za.get(), strokeText.data(), strokeText.size(), 0), strokeEntry))
            throw fail(strokeEntry + ": " + zip_strerror(za.get()));
        // zip_close reads the settings files and writes the archive; it frees the handle only on success.
        if (zip_close(za.get()) != 0) throw fail(zip_strerror(za.get()));
        za.release();
        file.Commit();
    } catch (const EStrokeFileError&) {
        throw;
    } catch (const EQuilloraError& e) {
        throw fail(e.what());
    }
}

TStrokeFrameList ReadPaintingRecording(const std::string& fileName, const std::string& settingsFolder)
{
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) throw EStrokeFileError("Sorry, file not found: " + fileName);
    const auto fail = [&](const std::string& cause) { return EStrokeFileError(fileName + ": " + cause); };

    int err = 0;
    TZipPtr za(zip_open(fileName.c_str(), ZIP_RDONLY, &err));
    if (!za) throw fail("not a painting recording (" + ZipOpenError(err) + ")");
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0 || count > MaxArchiveEntries) throw fail("too many entries");

    struct TEntry {
        zip_uint64_t Index;
        std::string Name;   // settings: the file name inside the settings folder
    };
    std::vector<TEntry> settings;
    std::vector<TEntry> strokes;
    // Every name is checked before anything is written, so a refused archive leaves no files.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za.get(), zip_uint64_t(i), 0);
        if (!raw) throw fail("unreadable entry name");
        const std::string name = raw;
        if (IsUnsafeEntryName(name)) throw fail("refused: entry \"" + name + "\" points outside the archive's folder");
        if (name.rfind("Settings/", 0) == 0) {
            const std::string file = name.substr(9);
            if (!file.empty() && file.find_first_of("/\\") == std::string::npos && file != ".")
                settings.push_back({zip_uint64_t(i), file});
        } else if (name.find_first_of("/\\") == std::string::npos && EndsWithNoCase(name, ".QST")) {
            strokes.push_back({zip_uint64_t(i), name});
        }
    }

    const std::string expected = PaintingRecordingStrokeEntry(fileName);
    const TEntry* stroke = nullptr;
    for (const TEntry& e : strokes)
        if (SameTextIgnoreCase(e.Name, expected)) stroke = &e;
    if (!stroke && strokes.size() == 1) stroke = &strokes[0];   // the archive was renamed
    if (!stroke)
        throw fail(strokes.empty() ? "holds no stroke file" : "holds several stroke files and none named " + expected);

    TStrokeFrameList frames = ParseStrokeFileText(ReadEntry(za.get(), stroke->Index, MaxStrokeFileBytes, stroke->Name),
                                                  fileName + "/" + stroke->Name);

    // Every settings entry is read (and its size checked) before the first one is written, so
    // an archive refused for its sizes leaves no files either.
    std::int64_t total = 0;
    std::vector<std::string> contents;
    contents.reserve(settings.size());
    for (const TEntry& e : settings) {
        contents.push_back(ReadEntry(za.get(), e.Index, MaxSettingsEntryBytes, "Settings/" + e.Name));
        total += std::int64_t(contents.back().size());
        if (total > MaxSettingsTotalBytes) throw fail("the settings entries are larger than " + std::to_string(MaxSettingsTotalBytes) + " bytes");
    }
    const std::string folder = IncludeTrailingPathDelimiter(settingsFolder);
    for (std::size_t k = 0; k < settings.size(); ++k) {
        const std::string& data = contents[k];
        std::ofstream out(folder + settings[k].Name, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        out.flush();
        if (!out) throw fail("cannot write " + folder + settings[k].Name);
    }
    return frames;
}

} // namespace quillora
