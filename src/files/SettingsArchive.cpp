#include "files/SettingsArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/IniFile.h"
#include "params/ProfileSet.h"

namespace quillora {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t ChunkBytes = 1 << 16;
constexpr int MaxPathLevels = 32;
constexpr std::size_t MaxPathBytes = 1024;
// The archive file itself: a little over what its contents may inflate to at the most.
constexpr std::uint64_t MaxArchiveFileBytes = MaxSettingsArchiveTotalBytes + (std::uint64_t(64) << 20);

[[noreturn]] void Refuse(const std::string& what) { throw ESettingsArchiveError(what); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The entry's name with "/" between components and none at the end.
std::string NormalName(std::string_view name)
{
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    while (!n.empty() && n.back() == '/') n.pop_back();
    return n;
}

// The preset sets a settings folder holds at its top level, read as sets when checked.
bool IsPresetSetName(std::string_view rel)
{
    for (const TProfileKind* kind : {&ColorsProfileKind, &BrushProfileKind, &PaperProfileKind})
        if (rel == std::string(kind->Type) + ".cfg") return true;
    return false;
}

bool EndsWithCfg(std::string_view rel)
{
    return rel.size() > 4 && SameTextIgnoreCase(rel.substr(rel.size() - 4), ".cfg");
}

// Checks the text of a settings file of the archive (rel names it).
void CheckSettingsText(const std::string& rel, const std::string& bytes)
{
    TMemIniFile ini;
    try {
        ini.SetText(bytes);
    } catch (const EQuilloraError& e) {
        Refuse(rel + " is not a settings file: " + e.what());
    }
    if (!IsPresetSetName(rel)) return;
    if (bytes.size() > std::size_t(MaxProfileSetBytes)) Refuse(rel + " is too large for a preset set");
    const int count = ini.ReadInteger("Main", "Profile Count", -1);
    if (count != ini.ReadInteger("Main", "Profile Count", -2) || count < 0 || count > MaxProfileCount)
        Refuse(rel + " is not a preset set (no readable \"Profile Count\" in section \"Main\")");
}

// What the walk of an archive does with each entry.
class TEntrySink {
public:
    virtual ~TEntrySink() = default;
    virtual void Folder(const std::string& rel) = 0;
    virtual void BeginFile(const std::string& rel) = 0;
    virtual void Data(const char* data, std::size_t size) = 0;
    virtual void EndFile() = 0;
};

struct TZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;
struct TZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Walks every entry: names, kinds, counts and sizes checked, every file inflated through sink.
TSettingsArchiveListing WalkArchive(zip_t* za, const std::string& mainFile, TEntrySink& sink, const TArchiveProgress& progress)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) Refuse("The archive's directory cannot be read");
    if (std::uint64_t(count) > MaxSettingsArchiveEntries)
        Refuse("The archive holds " + std::to_string(count) + " entries, more than the " +
               std::to_string(MaxSettingsArchiveEntries) + " a settings archive may hold");
    TSettingsArchiveListing listing;
    std::set<std::string> seen;
    std::vector<char> buffer(ChunkBytes);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) Refuse("Entry " + std::to_string(i) + " of the archive has no readable name");
        const std::string name = raw;
        if (!IsSafeArchivePath(name)) Refuse("The entry \"" + name + "\" is not a relative path inside the settings folder");
        const std::string rel = NormalName(name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                Refuse("The entry \"" + name + "\" is a link or a special file, not a file or a folder");
        }
        const bool folder = IsSeparator(name.back());
        if (!seen.insert(rel).second) Refuse("The entry \"" + rel + "\" is in the archive twice");
        if (folder) {
            sink.Folder(rel);
            continue;
        }
        if (progress && !progress("extracting", std::uint64_t(i), std::uint64_t(count))) Refuse("The import was cancelled");
        std::unique_ptr<zip_file_t, TZipFileCloser> file(zip_fopen_index(za, zip_uint64_t(i), 0));
        if (!file) Refuse("The entry \"" + rel + "\" cannot be read: " + zip_strerror(za));
        sink.BeginFile(rel);
        std::uint64_t size = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
            if (got < 0) Refuse("The entry \"" + rel + "\" is damaged: " + zip_file_strerror(file.get()));
            if (got == 0) break;
            size += std::uint64_t(got);
            listing.TotalBytes += std::uint64_t(got);
            if (size > MaxSettingsArchiveFileBytes)
                Refuse("The entry \"" + rel + "\" inflates to more than " + std::to_string(MaxSettingsArchiveFileBytes >> 20) +
                       " MiB, more than a settings file may hold");
            if (listing.TotalBytes > MaxSettingsArchiveTotalBytes)
                Refuse("The archive inflates to more than " + std::to_string(MaxSettingsArchiveTotalBytes >> 30) +
                       " GiB, more than a settings folder may hold");
            sink.Data(buffer.data(), std::size_t(got));
        }
        sink.EndFile();
        listing.Files.push_back(rel);
    }
    if (std::find(listing.Files.begin(), listing.Files.end(), mainFile) == listing.Files.end())
        Refuse("The archive holds no " + mainFile + ": it is not a settings archive");
    return listing;
}

// Keeps the settings files' text to check it; counts everything else.
class TCheckSink final : public TEntrySink {
public:
    void Folder(const std::string&) override {}
    void BeginFile(const std::string& rel) override
    {
        FRel = rel;
        FKeep = EndsWithCfg(rel);
        FText.clear();
    }
    void Data(const char* data, std::size_t size) override
    {
        if (FKeep) FText.append(data, size);
    }
    void EndFile() override
    {
        if (FKeep) CheckSettingsText(FRel, FText);
    }

private:
    std::string FRel, FText;
    bool FKeep = false;
};

// Writes the entries under a staged folder of ours, checking the settings files' text as they
// pass (as TCheckSink does); a name already there as the other kind, or reached through a link,
// fails. A file already there (the folder's current one, maybe linked) is unlinked first, never
// written through. Each written file is flushed to the disk, then Flush flushes the folders.
class TExtractSink final : public TEntrySink {
public:
    explicit TExtractSink(std::string root) : FRoot(std::move(root)) {}
    ~TExtractSink() override { Close(); }
    void Folder(const std::string& rel) override { MakeFolders(rel); }
    void BeginFile(const std::string& rel) override
    {
        const std::size_t cut = rel.rfind('/');
        if (cut != std::string::npos) MakeFolders(rel.substr(0, cut));
        FRel = rel;
        FKeep = EndsWithCfg(rel);
        FText.clear();
        const std::string path = FRoot + "/" + rel;
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) Refuse("The entry \"" + rel + "\" is a folder and a file at once");
            if (::unlink(path.c_str()) != 0) Refuse("The entry \"" + rel + "\" cannot be written: " + std::strerror(errno));
        }
        FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (FFd < 0) Refuse("The entry \"" + rel + "\" cannot be written: " + std::strerror(errno));
    }
    void Data(const char* data, std::size_t size) override
    {
        if (FKeep) FText.append(data, size);
        while (size > 0) {
            const ssize_t n = ::write(FFd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Refuse("The entry \"" + FRel + "\" cannot be written: " + std::strerror(errno));
            data += n;
            size -= std::size_t(n);
        }
    }
    void EndFile() override
    {
        if (::fdatasync(FFd) != 0) Refuse("The entry \"" + FRel + "\" cannot be written: " + std::strerror(errno));
        Close();
        if (FKeep) CheckSettingsText(FRel, FText);
        FText.clear();
    }
    // The folders made, then the staged folder itself, flushed.
    void Flush()
    {
        FMade.insert(FRoot);
        for (const std::string& folder : FMade) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool ok = fd >= 0 && ::fsync(fd) == 0;
            const int err = errno;
            if (fd >= 0) ::close(fd);
            if (!ok) Refuse("The folder " + folder + " cannot be written: " + std::strerror(err));
        }
    }

private:
    void Close()
    {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    void MakeFolders(const std::string& rel)
    {
        std::string at = FRoot;
        std::size_t start = 0;
        while (start <= rel.size()) {
            const std::size_t end = std::min(rel.find('/', start), rel.size());
            at += "/" + rel.substr(start, end - start);
            struct stat st{};
            if (::lstat(at.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) Refuse("The entry \"" + rel + "\" is a folder and a file at once");
            } else if (::mkdir(at.c_str(), 0755) != 0) {
                Refuse("The folder \"" + rel + "\" cannot be made: " + std::strerror(errno));
            } else {
                FMade.insert(at);
            }
            start = end + 1;
        }
    }
    std::string FRoot, FRel, FText;
    std::set<std::string> FMade;
    int FFd = -1;
    bool FKeep = false;
};

// The regular files below folder by relative path with "/", links and special files passed over.
void ListRegularFiles(const fs::path& folder, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out)
{
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) entries.push_back(e);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& e : entries) {
        const std::string rel = prefix + e.path().filename().string();
        const fs::file_type type = e.symlink_status().type();
        if (type == fs::file_type::directory) ListRegularFiles(e.path(), rel + "/", out);
        else if (type == fs::file_type::regular) out.emplace_back(rel, e.path().string());
    }
}

// The regular files of from under to: linked where the file system allows it (the extraction
// unlinks before it writes, so a linked file is never written through), else copied.
void LinkRegularFilesInto(const fs::path& from, const fs::path& to)
{
    std::vector<std::pair<std::string, std::string>> files;
    ListRegularFiles(from, "", files);
    for (const auto& [rel, path] : files) {
        const fs::path target = to / rel;
        fs::create_directories(target.parent_path());
        if (::link(path.c_str(), target.c_str()) == 0) continue;
        fs::copy_file(path, target, fs::copy_options::overwrite_existing);
    }
}

// The staged folders of imports sit beside the settings folder under this hidden prefix.
std::string StagedPrefix(const fs::path& folder) { return "." + folder.filename().string() + ".import-"; }

// An empty private folder beside folder (on its file system) for an import to fill; what a
// killed import left there is removed first. Throws EQuilloraError.
std::string MakeStagedFolder(const fs::path& folder)
{
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    const std::string prefix = StagedPrefix(folder);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(parent, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.symlink_status(ec).type() == fs::file_type::directory)
            fs::remove_all(e.path(), ec);
    std::string templ = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(templ.data())) throw EQuilloraError("Cannot write " + parent.string() + ": " + std::strerror(errno));
    return templ;
}

// Swaps the filled staged folder with folder in one step (renamed into place when folder is
// missing) and removes the old one, now under the staged name. Until the swap, and whenever it
// fails, folder is as it was. Throws EQuilloraError "Cannot write <folder>: <cause>".
void SwapStagedFolder(const std::string& staged, const std::string& folder)
{
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(folder, ec).type();
    int err = 0;
    if (type != fs::file_type::not_found && type != fs::file_type::directory) err = ENOTDIR;
    if (err == 0) err = TFileFaultSeam::Check(TFaultPoint::fpRename);
    if (err == 0 && type == fs::file_type::directory &&
        ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
        err = errno;
    if (err == 0 && type == fs::file_type::not_found && ::rename(staged.c_str(), folder.c_str()) != 0) err = errno;
    if (err != 0) throw EQuilloraError("Cannot write " + folder + ": " + std::strerror(err));
    fs::remove_all(staged, ec);  // the old folder; a leftover goes with the next import
    const fs::path parent = fs::path(folder).parent_path();
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The archive opened for reading, or ESettingsArchiveError saying why not.
TZipPtr OpenArchive(const std::string& archive)
{
    int error = 0;
    TZipPtr za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        Refuse(archive + " is not a ZIP archive that can be read: " + why);
    }
    return za;
}

// The staged folder is a whole settings folder: its main file there, its settings files read.
void CheckStagedFolder(const std::string& staged, const std::string& mainFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(staged + "/" + mainFile, ec)))
        Refuse("The archive leaves no " + mainFile + " in the settings folder");
    std::vector<std::pair<std::string, std::string>> files;
    ListRegularFiles(staged, "", files);
    for (const auto& [rel, path] : files) {
        if (!EndsWithCfg(rel)) continue;
        try {
            CheckSettingsText(rel, ReadRegularFile(path, MaxSettingsArchiveFileBytes, "The settings file"));
            if (IsPresetSetName(rel)) {
                const std::string type = rel.substr(0, rel.size() - 4);
                const TProfileKind* kind = type == "Colors" ? &ColorsProfileKind : type == "Brush" ? &BrushProfileKind : &PaperProfileKind;
                TProfileSet set(*kind);
                set.LoadFromFile(path);
            }
        } catch (const ESettingsArchiveError&) {
            throw;
        } catch (const EQuilloraError& e) {
            Refuse(rel + " cannot be read as settings: " + e.what());
        }
    }
}

} // namespace

bool IsSafeArchivePath(std::string_view name)
{
    if (name.empty() || name.size() > MaxPathBytes || IsSeparator(name.front())) return false;
    int levels = 0;
    std::size_t start = 0;
    // A folder's name ends in one separator; the components before it are checked alike.
    const std::size_t end = IsSeparator(name.back()) ? name.size() - 1 : name.size();
    if (end == 0) return false;
    while (start <= end) {
        std::size_t stop = start;
        while (stop < end && !IsSeparator(name[stop])) ++stop;
        const std::string_view part = name.substr(start, stop - start);
        if (part.empty() || part == "." || part == ".." || ++levels > MaxPathLevels) return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return false;
        start = stop + 1;
    }
    return true;
}

TSettingsArchive::TSettingsArchive(std::string settingsFolder, std::string mainFileName)
    : FFolder(std::move(settingsFolder)), FMainFile(std::move(mainFileName))
{
    while (FFolder.size() > 1 && FFolder.back() == '/') FFolder.pop_back();
}

void TSettingsArchive::Export(const std::string& archive, const TArchiveProgress& progress) const
{
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(FFolder, ec);
    const fs::path target = fs::weakly_canonical(fs::absolute(archive), ec);
    const std::string f = folder.string() + "/";
    if (target.string().rfind(f, 0) == 0) throw EQuilloraError("The archive cannot be written inside the settings folder " + FFolder);
    std::vector<std::pair<std::string, std::string>> files;
    try {
        ListRegularFiles(FFolder, "", files);
    } catch (const fs::filesystem_error& e) {
        throw EQuilloraError("Cannot list " + FFolder + ": " + e.code().message());
    }
    std::vector<TZipEntry> entries;
    for (const auto& [rel, path] : files) entries.push_back({path, rel});
    if (progress && !progress("packing", 0, entries.size())) throw EQuilloraError("The export was cancelled");
    ZipFilesAside(archive, entries, TZipCompression::zcDeflate, {.RemoveLeftovers = true});
    if (progress) progress("packing", entries.size(), entries.size());
}

TSettingsArchiveListing TSettingsArchive::Validate(const std::string& archive) const
{
    try {
        CheckRegularFile(archive, MaxArchiveFileBytes, "The archive");
    } catch (const EQuilloraError& e) {
        Refuse(e.what());
    }
    TZipPtr za = OpenArchive(archive);
    TCheckSink sink;
    return WalkArchive(za.get(), FMainFile, sink, {});
}

TSettingsArchiveListing TSettingsArchive::ValidateBytes(std::string_view bytes) const
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!source) {
        zip_error_fini(&ze);
        Refuse("The archive cannot be read");
    }
    zip_t* raw = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!raw) {
        zip_source_free(source);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        Refuse("Not a ZIP archive that can be read: " + why);
    }
    zip_error_fini(&ze);
    TZipPtr za(raw);
    TCheckSink sink;
    return WalkArchive(za.get(), FMainFile, sink, {});
}

void TSettingsArchive::Import(const std::string& archive, const TArchiveProgress& progress) const
{
    // What is no archive at all is refused before anything is written.
    try {
        CheckRegularFile(archive, MaxArchiveFileBytes, "The archive");
    } catch (const EQuilloraError& e) {
        Refuse(e.what());
    }
    TZipPtr za = OpenArchive(archive);
    // The archive is checked as it is inflated, once, into a staged copy of the folder beside it;
    // only a staged folder that passed every check replaces the folder.
    std::error_code ec;
    const fs::path parent = fs::path(FFolder).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) fs::create_directories(parent, ec);
    const std::string staged = MakeStagedFolder(fs::path(FFolder));
    // Gone whatever happens: after the swap it holds the old folder.
    struct TRemove {
        std::string Path;
        ~TRemove()
        {
            std::error_code ignored;
            fs::remove_all(Path, ignored);
        }
    } removeStaged{staged};
    try {
        if (fs::symlink_status(FFolder, ec).type() == fs::file_type::directory) LinkRegularFilesInto(FFolder, staged);
    } catch (const fs::filesystem_error& e) {
        throw EQuilloraError("Cannot copy " + FFolder + ": " + e.code().message());
    }
    {
        TExtractSink sink(staged);
        WalkArchive(za.get(), FMainFile, sink, progress);
        sink.Flush();
    }
    CheckStagedFolder(staged, FMainFile);
    if (progress && !progress("replacing", 1, 1)) Refuse("The import was cancelled");
    SwapStagedFolder(staged, FFolder);
}

bool TSettingsArchive::FactoryReset(std::string* error) const
{
    std::error_code ec;
    if (fs::symlink_status(FFolder, ec).type() == fs::file_type::not_found) return true;
    const fs::path folder(FFolder);
    const fs::path aside = folder.parent_path() / ("." + folder.filename().string() + ".reset-" + RandomString(6));
    fs::rename(folder, aside, ec);
    if (ec) {
        if (error) *error = "Removal was not successful: " + FFolder + " (" + ec.message() + ")";
        return false;
    }
    fs::remove_all(aside, ec);  // what cannot be removed stays hidden beside; the folder is gone
    return true;
}

} // namespace quillora
