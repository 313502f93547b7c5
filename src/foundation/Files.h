#pragma once
// Paths and the file system: the per-user folder, folder creation, deletion, copying and moving,
// file copies with prior checks, private temporary folders, numbered file names, file counts
// and sizes, clean-up of old files, mask matching and packing a folder into a ZIP archive.
//
// Folders returned with a "trailing delimiter" end in "/". Routines that report to the user do
// so through ShowErrorDialog (ErrorDialog.h) and return false; only those marked "throws"
// throw EQuilloraError.

#include "foundation/QuilloraError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>
#include <sys/types.h>

namespace quillora {

std::string IncludeTrailingPathDelimiter(std::string_view path);  // "" gives "/"
std::string ExtractFilePath(std::string_view path);   // the folder with its trailing "/"
std::string ExtractFileExt(std::string_view path);    // ".qaw"; "" without an extension

// The folder of the running executable, with a trailing delimiter.
std::string ProgramFolder();
// The temporary folder chosen in the system settings; empty by default.
std::string CustomTempFolder();
void SetCustomTempFolder(std::string_view folder);

// Shell folder identifiers that the program asks for.
constexpr int CSIDL_PERSONAL = 5;         // the user's documents folder
constexpr int CSIDL_LOCAL_APPDATA = 28;   // the per-user data folder
// $XDG_DATA_HOME (default ~/.local/share) for 28, the documents folder for 5, else "".
std::string GetSpecialFolder(int csidl);
std::string GetLocalAppDataFolder();
std::string GetMyDocumentsFolder();
std::string GetLocalAppDataSubPath(std::string_view name);
std::string GetLocalAppDataSubFolder(std::string_view name);
// Local data folder [+ "/" + company] + "/" + app: AppDataPath("Quillora", "Quillora x64").
std::string AppDataPath(std::string_view company, std::string_view app);
std::string GetAppDataSubFolder(std::string_view company, std::string_view app);
std::string GetSystemTempPath();   // $TMPDIR or /tmp, with a trailing delimiter
// CustomTempFolder with a trailing delimiter when it is set and exists, else the system's.
std::string GetTempFolder();

// Creates the folder and its missing parents. On failure: with raiseOnFail throws
// "Cannot create folder <path>", else reports "Failed: CheckAndCreateFolder <path>" and
// returns false.
bool CheckAndCreateFolder(const std::string& path, bool raiseOnFail);
// Deletes the folder with its contents; true only when it existed and is gone.
bool DeleteFolder(const std::string& path);
// Copies the entries of src matching mask ("*.*" for all; folders with their contents) into
// dst, creating it and overwriting files there.
bool CopyFolder(const std::string& src, const std::string& dst, std::string_view mask);
// Moves everything in src into the folder dst (created when missing).
bool MoveFolderContents(const std::string& src, const std::string& dst);
// Files (never folders) in folder, and with recursive those of its sub-folders too.
int CountFilesInFolder(const std::string& folder, bool recursive);
// Deletes the files of folder matching mask modified more than days days ago (all of them for
// days 0); returns how many were deleted.
int DeleteOldFiles(const std::string& folder, int days, std::string_view mask);

// Checks that src exists and dst's folder exists or can be made, reporting every problem in
// one message, then copies with CopyFileByStream (whose failure is reported too).
bool CopyFileChecked(const std::string& src, const std::string& dst);
// Copies src to a temporary file beside dst and renames it over dst, so dst is either the old
// file or the whole new one. Throws when src and dst are the same file or on any I/O error.
void CopyFileByStream(const std::string& src, const std::string& dst);
// A file could not be written; the message names the file and the system's reason.
class EFileWriteError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The system calls a write-aside depends on, for fault-injection tests.
enum class TFaultPoint : std::uint8_t { fpWrite, fpFsync, fpRename };

// Tests set the hook; it is asked before each write, fsync and rename of a TFileAside and
// returns 0 to let it run or an errno value to make it fail with that error. Unset in the program.
struct TFileFaultSeam {
    static std::function<int(TFaultPoint)>& Hook();
    static int Check(TFaultPoint point) { return Hook() ? Hook()(point) : 0; }
};

struct TAsideOptions {
    // Without Durable nothing is flushed to the disk: for scratch files that only need to be
    // whole or absent, not to survive a power cut.
    bool Durable = true;
    // Removes the temporaries an earlier write of the same target left when it was killed before
    // its rename (documents, which are never written by two at once).
    bool RemoveLeftovers = false;
};

// A file written whole or not at all. The bytes go to a new private file in the target's folder
// (made by mkstemp: a fresh name, created exclusively, so no planted file or link is ever
// followed or overwritten); Commit flushes it to the disk, renames it over the target and
// flushes the folder. Until Commit, and whenever it fails, the target is as it was; the
// temporary file is removed by a failed Commit and by the destructor. Every failure throws
// EFileWriteError "Cannot write <FileName>: <cause>". A target that is a symbolic link stays
// one: the file it names is replaced.
class TFileAside {
public:
    explicit TFileAside(std::string fileName, TAsideOptions options = {});   // creates the temporary file; throws
    ~TFileAside();
    TFileAside(const TFileAside&) = delete;
    TFileAside& operator=(const TFileAside&) = delete;

    const std::string& FileName() const { return FFileName; }
    // The temporary file's path, for writers that take a path (it may be replaced by a file of
    // the same name, as an archive library does; Commit takes whatever file is there then).
    const std::string& TempName() const { return FTempName; }
    // Appends (with the system's reason, such as "File too large", on failure).
    void Write(std::string_view bytes) { Put(bytes.data(), bytes.size(), -1); }
    void Write(const void* data, std::size_t size) { Put(data, size, -1); }
    // Overwrites bytes already written (a header whose sizes are known only afterwards).
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) { Put(data, size, std::int64_t(offset)); }
    std::uint64_t Size() const { return FSize; }
    // The finished file's permissions; by default those of the file it replaces, or for a new
    // file the usual ones (0666 less the umask).
    void SetMode(mode_t mode) { FMode = mode; }
    // The folder flush after the rename is best effort: the new file already is the target.
    void Commit();

    // Temporaries of fileName left in its folder (for tests and clean-up).
    static int CountTemporaries(const std::string& fileName);

private:
    [[noreturn]] void Fail(int errnoValue);
    // Appends (offset < 0) or overwrites at offset, through the fault seam.
    void Put(const void* data, std::size_t size, std::int64_t offset);

    std::string FFileName, FTargetName, FTempName;
    int FFd = -1;
    std::uint64_t FSize = 0;
    bool FCommitted = false;
    bool FDurable = true;
    std::optional<mode_t> FMode;
};

// A folder replaced whole or not at all: source's files are copied into a new private folder
// beside target and flushed, then that folder is swapped with target in one step (renameat2
// RENAME_EXCHANGE) and the old one removed. Entries of the old target for which owned is false
// (the user's own files) are moved into the new one. Until the swap, and whenever it fails,
// target is as it was. A swap cut short by a kill leaves one hidden folder, which the next
// replacement of target clears (handing its user files back first). Throws EFileWriteError
// "Cannot write <target>: <cause>". Goes through TFileFaultSeam like TFileAside.
void ReplaceFolderAside(const std::string& source, const std::string& target,
                        const std::function<bool(const std::string& name)>& owned);
// Hidden folders a replacement of target left (for tests and clean-up).
int CountFolderTemporaries(const std::string& target);

// The whole content of a regular file of at most maxBytes. A FIFO, device, socket or folder is
// refused without being read (a FIFO is opened without waiting for a writer), and so is a file
// larger than maxBytes (also one that grows past it while being read). what names the file in
// the message ("The picture"). Throws EQuilloraError "<what> <path> ...".
std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::string_view what = "The file");
// The same checks without reading: the file's size, or EQuilloraError as ReadRegularFile throws.
std::uint64_t CheckRegularFile(const std::string& path, std::uint64_t maxBytes, std::string_view what = "The file");

// Writes bytes to fileName through a TFileAside. Throws EFileWriteError naming the file.
void WriteFileAside(const std::string& fileName, std::string_view bytes, TAsideOptions options = {});

// Reports "<functionName>() error code: <code>" and detail on a second line.
void ShowErrorCode(std::string_view functionName, int code, std::string_view detail);
// Size of the file, or of the first file (by name) matching the mask; 0 when none.
std::int64_t GetFileSizeByName(const std::string& pathOrMask);
std::int64_t GetDiskFreeSpaceMB(const std::string& path);  // -1 when the query fails
// The part after the last "/" or "\"; a path ending in one keeps it: "a/b/" gives "b/".
std::string ExtractFileNameAnySlash(std::string_view path);
// masks separated by ";", matched case-insensitively against the file name part.
bool MatchesAnyMask(std::string_view fileName, std::string_view masks);
std::string TimeStampString();  // local time "yyyymmdd_hhnn"
// Letters a-z and A-Z from a generator seeded once per thread; "" for length < 1.
std::string RandomString(int length);
// The program's temporary files live in one place of its own: GetTempFolder() +
// "quillora-<uid>/", where each running process has its folder "run-<six characters>/", owned
// through a lock it holds on the file ".owner" inside while it runs. This process's folder, made
// on first use (mode 0700; throws when it cannot be made).
std::string ProgramTempFolder();
// Removes the run folders under GetTempFolder() whose process has ended (a save or load killed
// half-way leaves its folder): only folders of ours, and only those no running process owns.
// Returns how many were removed.
int RemoveStaleTempFolders();
// Makes a new private folder (mode 0700) ProgramTempFolder() + prefix + six random characters,
// returned with a trailing delimiter; the caller deletes it with DeleteFolder. Throws.
std::string CreateTempFolder(std::string_view prefix);

// "/a/Sketch_09.qaw" gives name "Sketch", ext ".qaw", number 9; without a number suffix number 0.
void SplitNumberedFileName(std::string_view fileName, std::string& name, std::string& ext, int& number);
std::string NextNumberedFileName(std::string_view fileName);  // "/a/Sketch_10.qaw"
void MakeUniqueFileName(std::string& fileName);

enum class TZipCompression { zcStore, zcDeflate };
// One file to pack: where it is, and its name in the archive ("Ly00/PaintMap.z", UTF-8).
struct TZipEntry {
    std::string Path, NameInZip;
};
// Packs the files into zipFileName through a write-aside file: the new archive replaces an old
// one only once it is complete (no entries give the empty archive). Throws EQuilloraError naming
// the archive and the entry, leaving any old archive as it was.
void ZipFilesAside(const std::string& zipFileName, const std::vector<TZipEntry>& entries, TZipCompression compression,
                   TAsideOptions options = {});
// Packs the top-level files of folder matching mask into zipFileName under rootInZip + "/"
// (entry names in UTF-8). The new archive replaces an old one only once it is complete.
// Throws on failure, leaving any old archive as it was.
void ZipFolder(const std::string& zipFileName, const std::string& folder, std::string_view mask,
               std::string_view rootInZip, TZipCompression compression);

} // namespace quillora
