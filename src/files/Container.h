#pragma once
// The artwork container: a folder packed into one file as a flat run of entries, each a small
// header and one zlib stream, no header or directory of its own. Also the single-entry form of
// compressed texture dumps (".z"), the standard ZIP form used to exchange documents, and the
// reader of the older "ZLIB" archive, which is only ever read.
//
// Entry (integers little-endian):
//   u8 folder length, folder (relative, "\" at its end when not empty: "Ly00\"),
//   u8 name length, name, u32 uncompressed size, u32 compressed size, zlib stream.
//
// Reading trusts nothing: names must be plain relative names, sizes must fit the file and the
// caller's limits, and every stream must inflate to exactly its declared size.

#include "foundation/QuilloraError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillora {

// A container or archive that cannot be read; the message names the entry and the problem.
class EBadContainerError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

inline constexpr std::size_t ContainerChunkBytes = 131072;  // read, compress and inflate step
inline constexpr int ContainerMaxTextLength = 255;          // of a folder or a name
inline constexpr std::uint64_t ContainerMaxEntryBytes = 0xFFFFFFFFull;

// One zlib stream (RFC 1950, 15-bit window, memory level 8) of data at level -1..9
// (0: stored blocks), deflated in 1 MiB pieces on up to `threads` threads; the bytes do not
// depend on the number of threads. Throws EQuilloraError when zlib refuses. filteredImage takes
// zlib's strategy for PNG's filtered rows (fewer short matches), as libpng does.
std::vector<std::byte> DeflateZlib(std::span<const std::byte> data, int level, int threads = 1, bool filteredImage = false);
// Runs job(0) ... job(count - 1) on up to `threads` threads (this one included), each index
// once. After a failure no new index starts; the failure of the lowest index is rethrown, as a
// run in order would have reported it.
void ForEachIndexOnThreads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job);

// The bytes of an entry header. Throws EQuilloraError for a folder or name longer than 255
// bytes (they are refused, never cut) and sizes that do not fit 32 bits.
std::string EncodeContainerEntryHeader(std::string_view folder, std::string_view name, std::uint64_t size,
                                       std::uint64_t compressedSize);

// Progress of packing: files done and to do, bytes of the current file done and in all.
struct TPackProgress {
    int FilesDone = 0, FilesTotal = 0;
    std::uint64_t FileBytesDone = 0, FileBytesTotal = 0;
};
using TPackProgressEvent = std::function<void(const TPackProgress&)>;

// Packs every file of folder (sub-folders depth first, names sorted) into archive, which is
// written aside and renamed over an older file only when complete. Entries are deflated at
// `level` by up to `threads` workers, a few entries in memory at a time, and written in order.
// A file that cannot be read, a name longer than 255 bytes or a file of 4 GiB or more fails
// the packing (EQuilloraError naming it); the archive is then left as it was.
void PackFolderToContainer(const std::string& folder, const std::string& archive, int level, int threads = 4,
                           const TPackProgressEvent& progress = {});

// The files of folder in container order: relative folder ("" or "Ly00\") and name.
struct TFolderFile {
    std::string Folder, Name, Path;
    std::uint64_t Size = 0;
};
std::vector<TFolderFile> ListFolderForPacking(const std::string& folder);

// Standard ZIP of the folder's files with relative paths ("Ly00/Ly0PaintMap.bmp"), each
// deflated; written aside like the container.
void PackFolderToZip(const std::string& folder, const std::string& archive);

enum class TArchiveForm : std::uint8_t { afContainer, afZip, afLegacyZlib };
const char* ArchiveFormName(TArchiveForm form);

// One entry as listed, before anything is inflated.
struct TArchiveEntry {
    std::string Folder;        // "" or one folder with "\" at its end
    std::string Name;          // plain file name
    std::uint64_t Size = 0;    // declared uncompressed size (0 and SizeKnown false for the ZLIB form)
    bool SizeKnown = true;
    std::uint64_t DataOffset = 0, CompressedSize = 0;  // container and ZLIB forms
    std::int64_t ZipIndex = -1;                        // ZIP form
};

// Whether a folder and name are plain: folder "" or one component of letters, digits and "_"
// followed by "\"; name of letters, digits, "_", "-" and "." not beginning with ".", at most
// 255 bytes, no control characters. Everything the reader lists has passed this.
bool IsPlainEntryName(std::string_view folder, std::string_view name);

// An archive opened for reading; the form is chosen by the file's first bytes ("ZLIB", "PK",
// otherwise the container). Listing walks every entry header and throws EBadContainerError for
// a header or stream running past the end, a name that is not plain, an entry listed twice or
// more than maxEntries entries.
class TArchiveReader {
public:
    static std::unique_ptr<TArchiveReader> Open(const std::string& path, std::size_t maxEntries = 4096);
    virtual ~TArchiveReader() = default;

    TArchiveForm Form() const { return FForm; }
    const std::string& Path() const { return FPath; }
    const std::vector<TArchiveEntry>& Entries() const { return FEntries; }
    // Index of folder + name, or -1.
    int Find(std::string_view folder, std::string_view name) const;

    // Inflates the entry into the new file target (which must not exist; not followed when it
    // is a link). Refuses a declared size above maxSize before reading, and a stream that gives
    // more or less than the declared size (the ZLIB form: more than maxSize) or that ends
    // before or after its compressed bytes. On failure the partial file is removed.
    void ExtractToFile(std::size_t index, const std::string& target, std::uint64_t maxSize);
    std::string ExtractToMemory(std::size_t index, std::uint64_t maxSize);
    // Whether entries may be extracted from several threads at once.
    virtual bool ReadsConcurrently() const { return false; }

protected:
    using TByteSink = std::function<void(const char* data, std::size_t size)>;
    // The entry's bytes in order, checked as ExtractToFile says (the declared size against
    // maxSize is checked already).
    virtual void ReadEntry(const TArchiveEntry& e, std::uint64_t maxSize, const TByteSink& sink) = 0;
    std::string Label(const TArchiveEntry& e) const;
    // The entry, after refusing a declared size above maxSize.
    const TArchiveEntry& CheckedEntry(std::size_t index, std::uint64_t maxSize) const;
    // What a reader's constructor fills in while it lists the archive.
    void SetSource(TArchiveForm form, const std::string& path)
    {
        FForm = form;
        FPath = path;
    }
    void AddEntry(TArchiveEntry e) { FEntries.push_back(std::move(e)); }

private:
    TArchiveForm FForm = TArchiveForm::afContainer;
    std::string FPath;
    std::vector<TArchiveEntry> FEntries;
};

// What an unpacking accepts: the expected names, the largest size of each and how many.
struct TUnpackPolicy {
    std::function<bool(std::string_view folder, std::string_view name)> Accept;
    std::function<std::uint64_t(std::string_view folder, std::string_view name)> MaxSize;
    std::size_t MaxEntries = 4096;
};

// Extracts every entry of the reader into folder (which exists), after checking every entry
// against the policy first. Throws EBadContainerError naming the first entry refused; files it
// had extracted stay in folder, which the caller deletes.
void UnpackArchive(TArchiveReader& reader, const std::string& folder, const TUnpackPolicy& policy);

// The single-entry ".z" form of a texture dump: basePath + ".raw" compressed into
// basePath + ".z" (written aside), then the ".raw" removed.
void CompressDumpFile(const std::string& basePath);
// Inflates the ".z" file's one entry (a ".raw" of the same base name, at most maxSize bytes)
// into targetFolder, written aside. Throws EBadContainerError for anything else.
std::string DecompressDumpFile(const std::string& zPath, const std::string& targetFolder, std::uint64_t maxSize);

} // namespace quillora
