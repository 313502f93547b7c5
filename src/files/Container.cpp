/*
 * Reads archives of three forms, packs folders into two of them, and turns single dump files into
 * one-entry containers and back. TArchiveReader::Open picks a reader by the first bytes of the
 * file; its constructor lists and checks the entries, and extraction later goes through
 * CheckedEntry to the reader's ReadEntry, which hands the inflated bytes to a sink in chunks.
 * Packing runs the other way: ListFolderForPacking gives the order, DeflateZlib compresses and
 * EncodeContainerEntryHeader goes in front of each entry. Both directions share
 * ForEachIndexOnThreads, for pieces of one stream when packing and for whole entries when
 * unpacking.
 */
#include "files/Container.h"

#include "foundation/Files.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <future>
#include <thread>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora {

namespace fs = std::filesystem;

namespace {

// Appends v lowest byte first, whatever the byte order of the machine: 513 becomes the bytes 1, 2,
// 0, 0. GetU32 is its inverse.
void PutU32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFFu));
}

std::uint32_t GetU32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 128 or
    // more would not fit when shifted by 24.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Names an entry for messages, with the stored closing backslash shown as a slash: "maps\" and
// "a.bmp" give "maps/a.bmp". The result is not meant for comparing with stored names.
std::string EntryLabel(std::string_view folder, std::string_view name)
{
    std::string s(folder);
    if (!s.empty() && s.back() == '\\') s.back() = '/';
    return s + std::string(name);
}

// A file descriptor closed on every path.
struct TFd {
    // The holder owns the descriptor from construction on, and -1 means there is none. Copying is
    // deleted because two holders would close the same number twice, the second time perhaps
    // hitting a file opened in between.
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() { if (Fd >= 0) ::close(Fd); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

// Reads exactly size bytes at offset; false at the end of the file.
bool ReadAt(int fd, std::uint64_t offset, void* dst, std::size_t size)
{
    char* p = static_cast<char*>(dst);
    while (size > 0) {
        // pread takes its own offset and leaves the position of the descriptor alone, which is
        // what lets several threads read one descriptor. It may return fewer bytes than asked, so
        // the loop goes on from where it stopped; a read error gives false just as the end of the
        // file does.
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

using TByteSink = std::function<void(const char* data, std::size_t size)>;

// Inflates one zlib stream of exactly `compressed` bytes at offset. With a known size the
// output must be exactly that long; without, at most maxSize.
void InflateAt(int fd, std::uint64_t offset, std::uint64_t compressed, bool sizeKnown, std::uint64_t size,
               std::uint64_t maxSize, const std::string& label, const TByteSink& sink)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EBadContainerError(label + ": zlib cannot start");
    // Frees the zlib state on every way out, also when the sink throws.
    struct TEnd { z_stream& Z; ~TEnd() { inflateEnd(&Z); } } end{z};
    std::vector<unsigned char> in(ContainerChunkBytes), out(ContainerChunkBytes);
    // A declared size takes the place of maxSize here, so a caller with a known size must have
    // compared the two beforehand, as CheckedEntry does.
    const std::uint64_t limit = sizeKnown ? size : maxSize;
    std::uint64_t readIn = 0, produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // A zlib stream closes with a checksum, so running out of input before Z_STREAM_END
            // means that it was cut short. An entry of zero compressed bytes fails here too: even
            // empty content needs a complete stream.
            if (readIn == compressed) throw EBadContainerError(label + ": compressed data ends early");
            const std::size_t n = std::size_t(std::min<std::uint64_t>(in.size(), compressed - readIn));
            if (!ReadAt(fd, offset + readIn, in.data(), n)) throw EBadContainerError(label + ": the file ends inside the entry");
            readIn += n;
            z.next_in = in.data();
            z.avail_in = uInt(n);
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw EBadContainerError(label + ": damaged compressed data (" + std::string(z.msg ? z.msg : "zlib") + ")");
        const std::size_t got = out.size() - z.avail_out;
        // Checked before the sink sees the chunk, so the sink never gets more than limit bytes.
        // With a limit of 100 and 60 produced, a chunk of 50 is refused because only 40 are left.
        // Since produced stays at or below limit, the subtraction cannot wrap.
        if (got > limit - produced)
            throw EBadContainerError(label + (sizeKnown ? ": inflates to more than its declared " + std::to_string(size) + " bytes"
                                                        : ": inflates to more than " + std::to_string(maxSize) + " bytes"));
        produced += got;
        if (got) sink(reinterpret_cast<const char*>(out.data()), got);
        // Z_BUF_ERROR alone only means that this call made no progress, and more input can cure
        // it. With input still at hand and a whole output buffer free there is nothing left to
        // supply, and without this test the loop would never end.
        if (rc == Z_BUF_ERROR && got == 0 && z.avail_in != 0)
            throw EBadContainerError(label + ": damaged compressed data");
    }
    // Surplus bytes can sit in two places: already in the input buffer, or still unread in the
    // file when the stream ended on a chunk boundary. Both are tested so that the stream fills its
    // entry exactly.
    if (z.avail_in != 0 || readIn != compressed)
        throw EBadContainerError(label + ": data follows the end of the compressed stream");
    // Too much output was refused inside the loop, so only a shortfall can show here. By now the
    // sink has received the bytes, and the caller has to discard them when this throws.
    if (sizeKnown && produced != size)
        throw EBadContainerError(label + ": inflates to " + std::to_string(produced) + " of its declared " +
                                 std::to_string(size) + " bytes");
}

// Opens a new file for an extracted entry; never follows a link, never replaces a file.
int CreateNewFile(const std::string& target, const std::string& label)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw EBadContainerError(label + ": cannot create " + target + ": " + std::strerror(errno));
    return fd;
}

void WriteAll(int fd, const char* p, std::size_t n, const std::string& target)
{
    // write may accept only part of the buffer or be interrupted by a signal; the loop continues
    // with the rest.
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throw EQuilloraError("Cannot write " + target + ": " + std::strerror(errno));
        p += w;
        n -= std::size_t(w);
    }
}

// Extraction into a new file with the partial file removed on failure.
void ExtractWith(const std::string& target, const std::string& label, const std::function<void(const TByteSink&)>& body)
{
    // Created outside the try block on purpose: if the target already exists, creation throws and
    // the unlink below must not run, or it would delete a file this call did not make.
    TFd out(CreateNewFile(target, label));
    try {
        body([&](const char* p, std::size_t n) { WriteAll(out.Fd, p, n, target); });
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
}

// Reader of the container form, which has no directory: entries follow one another, each with its
// header directly before its data. Listing therefore walks the whole file from header to header
// and skips the data without inflating it.
class TContainerReader : public TArchiveReader {
public:
    TContainerReader(const std::string& path, int fd, std::uint64_t fileSize, std::size_t maxEntries) : FFd(fd)
    {
        SetSource(TArchiveForm::afContainer, path);
        std::uint64_t pos = 0;
        // An entry is a length byte and folder, a length byte and name, two 32-bit sizes, then the
        // data. With no folder and the name "a.txt" the header takes 1 + 0 + 1 + 5 + 8 = 15 bytes,
        // so the first entry's data starts at 15. The walk must land exactly on fileSize; an empty
        // file is a container without entries.
        while (pos < fileSize) {
            if (Entries().size() >= maxEntries)
                throw EBadContainerError(path + ": more than " + std::to_string(maxEntries) + " entries");
            const std::string where = path + ": entry " + std::to_string(Entries().size() + 1) + " at byte " + std::to_string(pos);
            TArchiveEntry e;
            unsigned char len = 0;
            // Reads one length-prefixed string at pos and moves pos past it. A length of 0 gives
            // an empty string and moves pos by one byte.
            auto text = [&](std::string& s) {
                if (!ReadAt(fd, pos, &len, 1)) throw EBadContainerError(where + ": the file ends inside the entry header");
                s.assign(len, '\0');
                if (len && !ReadAt(fd, pos + 1, s.data(), len))
                    throw EBadContainerError(where + ": the file ends inside the entry header");
                pos += 1u + len;
            };
            text(e.Folder);
            text(e.Name);
            unsigned char sizes[8];
            if (!ReadAt(fd, pos, sizes, 8)) throw EBadContainerError(where + ": the file ends inside the entry header");
            pos += 8;
            e.Size = GetU32(sizes);
            e.CompressedSize = GetU32(sizes + 4);
            e.DataOffset = pos;
            if (!IsPlainEntryName(e.Folder, e.Name))
                throw EBadContainerError(where + ": \"" + EntryLabel(e.Folder, e.Name) + "\" is not a plain relative name");
            // Compared with what is left of the file before pos moves on, so the next header is
            // never sought beyond the end.
            if (e.CompressedSize > fileSize - pos)
                throw EBadContainerError(where + " (" + EntryLabel(e.Folder, e.Name) + "): the file ends inside its data");
            pos += e.CompressedSize;
            if (Find(e.Folder, e.Name) >= 0) throw EBadContainerError(where + ": " + EntryLabel(e.Folder, e.Name) + " appears twice");
            AddEntry(std::move(e));
        }
    }

    // Every read is a pread of its own.
    bool ReadsConcurrently() const override { return true; }

protected:
    void ReadEntry(const TArchiveEntry& e, std::uint64_t maxSize, const TByteSink& sink) override
    {
        InflateAt(FFd.Fd, e.DataOffset, e.CompressedSize, e.SizeKnown, e.Size, maxSize, Label(e), sink);
    }

private:
    // Being a member, it is already constructed when the constructor body runs, so the descriptor
    // is closed even if listing throws and the destructor of the reader never runs.
    TFd FFd;
};

// The older archive: "ZLIB", directory offset and size, 132-byte directory entries.
class TLegacyZlibReader : public TArchiveReader {
public:
    // A directory entry holds a name field of 120 bytes, then the data offset and the compressed
    // size as 32-bit values; the last 4 of its 132 bytes are not read.
    static constexpr std::size_t EntryBytes = 132, NameBytes = 120;

    TLegacyZlibReader(const std::string& path, int fd, std::uint64_t fileSize, std::size_t maxEntries) : FFd(fd)
    {
        SetSource(TArchiveForm::afLegacyZlib, path);
        unsigned char head[12];
        if (!ReadAt(fd, 0, head, 12) || std::memcmp(head, "ZLIB", 4) != 0)
            throw EBadContainerError(path + " - This is not ZLIB file");
        // Both values are taken as signed, so anything from 2 GiB up turns negative and fails the
        // test below. The sum is formed in 64 bits and cannot overflow. The size must be a whole
        // number of entries: 264 bytes are two, 265 are refused.
        const std::int32_t dirOffset = std::int32_t(GetU32(head + 4)), dirSize = std::int32_t(GetU32(head + 8));
        if (dirOffset < 12 || dirSize < 0 || std::uint64_t(dirOffset) + std::uint64_t(dirSize) > fileSize ||
            dirSize % std::int32_t(EntryBytes) != 0)
            throw EBadContainerError(path + ": the directory (" + std::to_string(dirSize) + " bytes at " +
                                     std::to_string(dirOffset) + ") does not fit the file");
        const std::size_t count = std::size_t(dirSize) / EntryBytes;
        if (count > maxEntries) throw EBadContainerError(path + ": more than " + std::to_string(maxEntries) + " entries");
        std::vector<unsigned char> dir(static_cast<std::size_t>(dirSize));
        if (!dir.empty() && !ReadAt(fd, std::uint64_t(dirOffset), dir.data(), dir.size()))
            throw EBadContainerError(path + ": the directory cannot be read");
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* d = dir.data() + i * EntryBytes;
            std::string stored(reinterpret_cast<const char*>(d), NameBytes);
            // Cuts the name at its first zero byte. A name that fills all 120 bytes has none of
            // its own, and strlen then stops at the terminator the string adds.
            stored.resize(std::strlen(stored.c_str()));
            TArchiveEntry e;
            const std::size_t cut = stored.find_last_of('\\');
            if (cut != std::string::npos) {
                e.Folder = stored.substr(0, cut + 1);
                e.Name = stored.substr(cut + 1);
            } else {
                e.Name = stored;
            }
            // The directory gives no inflated size, so CheckedEntry cannot refuse the entry
            // beforehand; the caller's maxSize is enforced while inflating instead.
            e.SizeKnown = false;
            e.DataOffset = GetU32(d + NameBytes);
            e.CompressedSize = GetU32(d + NameBytes + 4);
            if (!IsPlainEntryName(e.Folder, e.Name))
                throw EBadContainerError(path + ": \"" + stored + "\" is not a plain relative name");
            // The first test guards the second: with an offset past the end, the unsigned
            // subtraction would wrap to a huge number and let the entry through.
            if (e.DataOffset > fileSize || e.CompressedSize > fileSize - e.DataOffset)
                throw EBadContainerError(path + ": " + stored + ": its data lies outside the file");
            if (Find(e.Folder, e.Name) >= 0) throw EBadContainerError(path + ": " + stored + " appears twice");
            AddEntry(std::move(e));
        }
    }

    // Every read is a pread of its own.
    bool ReadsConcurrently() const override { return true; }

protected:
    void ReadEntry(const TArchiveEntry& e, std::uint64_t maxSize, const TByteSink& sink) override
    {
        InflateAt(FFd.Fd, e.DataOffset, e.CompressedSize, false, 0, maxSize, Label(e), sink);
    }

private:
    TFd FFd;
};

// Reader of ZIP archives through libzip. All its reads share the one zip_t handle, unlike the
// other two readers with their independent preads, so it does not declare itself fit for
// concurrent reads.
class TZipReader : public TArchiveReader {
public:
    TZipReader(const std::string& path, std::size_t maxEntries)
    {
        SetSource(TArchiveForm::afZip, path);
        int err = 0;
        // ZIP_CHECKCONS makes libzip compare the archive's own records with one another and fail
        // on a mismatch, rather than accept the directory as it is.
        FZip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!FZip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const std::string msg = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            throw EBadContainerError(path + ": not a readable ZIP archive: " + msg);
        }
        try {
            List(maxEntries);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the handle
            // has to be released here.
            zip_discard(FZip);
            throw;
        }
    }
    ~TZipReader() override { if (FZip) zip_discard(FZip); }

    void List(std::size_t maxEntries)
    {
        const zip_int64_t n = zip_get_num_entries(FZip, 0);
        // A negative count is tested first, since it would turn into a huge number in the unsigned
        // comparison.
        if (n < 0 || std::uint64_t(n) > maxEntries)
            throw EBadContainerError(Path() + ": more than " + std::to_string(maxEntries) + " entries");
        const std::string& path = Path();
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(FZip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
                throw EBadContainerError(path + ": entry " + std::to_string(i + 1) + " cannot be read");
            std::string stored = st.name;
            if (!stored.empty() && stored.back() == '/') continue;  // a folder of its own
            TArchiveEntry e;
            const std::size_t cut = stored.find_last_of('/');
            if (cut != std::string::npos) {
                // Changes to the folder form of the other readers, with a closing backslash:
                // "maps/a.bmp" becomes "maps\" and "a.bmp". In "a/b/c" the folder keeps its inner
                // slash, which IsPlainEntryName then refuses.
                e.Folder = stored.substr(0, cut) + "\\";
                e.Name = stored.substr(cut + 1);
            } else {
                e.Name = stored;
            }
            e.Size = st.size;
            // The libzip index is kept because skipped folder records make it differ from the
            // position in Entries().
            e.ZipIndex = i;
            if (!IsPlainEntryName(e.Folder, e.Name))
                throw EBadContainerError(path + ": \"" + stored + "\" is not a plain relative name");
            if (Find(e.Folder, e.Name) >= 0) throw EBadContainerError(path + ": " + stored + " appears twice");
            AddEntry(std::move(e));
        }
    }

protected:
    // The maxSize argument is unused: the bound is e.Size, which CheckedEntry has compared with
    // the caller's limit for entries of known size.
    void ReadEntry(const TArchiveEntry& e, std::uint64_t, const TByteSink& sink) override
    {
        zip_file_t* f = zip_fopen_index(FZip, zip_uint64_t(e.ZipIndex), 0);
        if (!f) throw EBadContainerError(Label(e) + ": cannot be opened: " + zip_strerror(FZip));
        struct TClose { zip_file_t* F; ~TClose() { zip_fclose(F); } } close{f};
        std::vector<char> buf(ContainerChunkBytes);
        std::uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
            if (n < 0) throw EBadContainerError(Label(e) + ": damaged data: " + zip_file_strerror(f));
            if (n == 0) break;
            // Tested before the sink gets the chunk; total never exceeds e.Size, so the
            // subtraction does not wrap.
            if (std::uint64_t(n) > e.Size - total) throw EBadContainerError(Label(e) + ": inflates to more than its declared size");
            total += std::uint64_t(n);
            sink(buf.data(), std::size_t(n));
        }
        if (total != e.Size)
            throw EBadContainerError(Label(e) + ": inflates to " + std::to_string(total) + " of its declared " +
                                     std::to_string(e.Size) + " bytes");
    }

private:
    zip_t* FZip = nullptr;
};

// Compares ASCII ranges directly, so the answer does not depend on the locale, and bytes outside
// ASCII are refused.
bool PlainChar(char c, bool allowDotDash)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (allowDotDash && (c == '.' || c == '-'));
}

// Reads a whole small file.
std::vector<std::byte> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EQuilloraError("Cannot open " + path + ": " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw EQuilloraError("Cannot read " + path);
    // The size is checked before the buffer is allocated, since the container header stores sizes
    // in 32 bits.
    if (std::uint64_t(size) > ContainerMaxEntryBytes)
        throw EQuilloraError(path + " holds " + std::to_string(size) + " bytes; an entry can hold at most 4 GiB - 1");
    in.seekg(0);
    std::vector<std::byte> data(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), size);
    // Catches a file that became shorter after its size was taken.
    if (in.gcount() != size) throw EQuilloraError("Cannot read " + path + ": it ends early");
    return data;
}

} // namespace

const char* ArchiveFormName(TArchiveForm form)
{
    switch (form) {
    case TArchiveForm::afContainer: return "Container";
    case TArchiveForm::afZip: return "ZIP";
    case TArchiveForm::afLegacyZlib: return "ZLIB";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

bool IsPlainEntryName(std::string_view folder, std::string_view name)
{
    // The rule for names that readers accept. A name may not start with a dot, which rules out "."
    // and "..", and a folder may hold no dots at all, so a target built from the two cannot climb
    // out of its folder.
    if (name.empty() || name.size() > std::size_t(ContainerMaxTextLength) || name[0] == '.') return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return PlainChar(c, true); })) return false;
    if (folder.empty()) return true;
    // The shortest folder is one character and its backslash. The part before the backslash may
    // hold no further one, so only one level passes: "maps\" is accepted, "a\b\" is not.
    if (folder.size() < 2 || folder.size() > std::size_t(ContainerMaxTextLength) || folder.back() != '\\') return false;
    const std::string_view component = folder.substr(0, folder.size() - 1);
    return std::all_of(component.begin(), component.end(), [](char c) { return PlainChar(c, false); });
}

// Runs job once for each index below count, in no fixed order across threads, and returns when all
// threads are done. After a failure no new indexes are started. The job must bear being called
// from several threads at once.
void ForEachIndexOnThreads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job)
{
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        // The counter hands out indexes in rising order, and an index once taken is always run.
        // Everything below a failed index has therefore been run too, so the lowest recorded
        // failure is the one a plain loop would have met first.
        for (std::size_t i; !failed && (i = next++) < count;) {
            try {
                job(i);
            } catch (...) {
                failures[i] = std::current_exception();
                failed = true;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        // The calling thread works as well, so one helper fewer is started: 4 threads and 10 jobs
        // make 3 helpers, and a single job makes none. Leaving the block joins the helpers, and
        // only then may failures be read.
        for (std::size_t t = 1; t < std::min(std::max<std::size_t>(threads, 1), count); ++t) helpers.emplace_back(work);
        work();
    }
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

namespace {

// One raw deflate piece of data[begin, end), primed with the 32 KiB before it so the pieces
// compress as well as one stream; every piece but the last ends on a byte boundary (sync flush)
// and leaves its blocks open, so the pieces joined are one deflate stream.
std::vector<std::byte> DeflatePiece(std::span<const std::byte> data, std::size_t begin, std::size_t end, int level,
                                    int strategy)
{
    z_stream z{};
    // The negative window size asks for raw deflate without the zlib header and checksum, which
    // DeflateZlib adds once around all the pieces.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw EQuilloraError("zlib refuses compression level " + std::to_string(level));
    struct TEnd { z_stream& Z; ~TEnd() { deflateEnd(&Z); } } finish{z};
    if (begin > 0) {
        const std::size_t from = begin - std::min<std::size_t>(begin, 32768);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(data.data() + from), uInt(begin - from));
    }
    const bool last = end == data.size();
    // Left uninitialised: zlib touches only the pages it writes, and a piece of a picture usually
    // shrinks to a small part of its bound (fresh pages are dear).
    std::size_t capacity = deflateBound(&z, uLong(end - begin)) + 16;
    auto out = std::make_unique_for_overwrite<std::byte[]>(capacity);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data() + begin));
    z.avail_in = uInt(end - begin);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.get() + z.total_out);
        z.avail_out = uInt(capacity - z.total_out);
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // The last piece is done at Z_STREAM_END. For the others, used-up input is not enough: a
        // full output buffer may mean that part of the flush is still waiting inside zlib, so free
        // space must remain. Otherwise the buffer doubles and the next call writes on from
        // total_out.
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0)) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw EQuilloraError("zlib could not compress " + std::to_string(end - begin) + " bytes");
        auto larger = std::make_unique_for_overwrite<std::byte[]>(capacity * 2);
        std::memcpy(larger.get(), out.get(), z.total_out);
        out = std::move(larger);
        capacity *= 2;
    }
    return std::vector<std::byte>(out.get(), out.get() + z.total_out);
}

} // namespace

std::vector<std::byte> DeflateZlib(std::span<const std::byte> data, int level, int threads, bool filteredImage)
{
    if (level < -1 || level > 9) throw EQuilloraError("zlib refuses compression level " + std::to_string(level));
    const std::size_t pieceBytes = 1u << 20;
    // Rounds up, and empty data still makes one piece, because the stream needs its final block.
    // For 2.5 MiB this gives three pieces of 1, 1 and 0.5 MiB.
    const std::size_t pieces = std::max<std::size_t>(1, (data.size() + pieceBytes - 1) / pieceBytes);
    std::vector<std::vector<std::byte>> parts(pieces);
    std::vector<uLong> sums(pieces);
    // Pieces of a fixed size, whatever the number of threads: the stream is the same on every machine.
    ForEachIndexOnThreads(pieces, std::size_t(std::max(1, threads)), [&](std::size_t i) {
        const std::size_t begin = i * pieceBytes, end = std::min(data.size(), begin + pieceBytes);
        parts[i] = DeflatePiece(data, begin, end, level, filteredImage ? Z_FILTERED : Z_DEFAULT_STRATEGY);
        sums[i] = adler32_z(1, reinterpret_cast<const Bytef*>(data.data() + begin), end - begin);
    });

    // The zlib wrapper (RFC 1950): header with zlib's own level flags, then the Adler-32 of all.
    const int flevel = level == 0 || level == 1 ? 0 : level >= 2 && level <= 5 ? 1 : level == -1 || level == 6 ? 2 : 3;
    const unsigned cmf = 0x78, flg0 = unsigned(flevel) << 6;
    // Two header bytes and four checksum bytes come on top of the pieces.
    std::size_t total = 6;
    for (const auto& part : parts) total += part.size();
    std::vector<std::byte> out;
    out.reserve(total);
    out.push_back(std::byte(cmf));
    // The low bits are chosen so that both header bytes, read as one big-endian number, divide by
    // 31. At level 6, flg0 is 128 and 120 * 256 + 128 = 30848 leaves 3, so 28 is added and the
    // byte becomes 156. At most 31 is added, which stays clear of the dictionary flag at bit 5.
    out.push_back(std::byte(flg0 + (31 - (cmf * 256 + flg0) % 31)));
    uLong adler = sums[0];
    for (std::size_t i = 0; i < pieces; ++i) {
        out.insert(out.end(), parts[i].begin(), parts[i].end());
        if (i > 0) {
            const std::size_t len = std::min(data.size(), (i + 1) * pieceBytes) - i * pieceBytes;
            // Joins the checksums without passing over the data again; it needs the length of the
            // piece being appended, which is shorter than pieceBytes only for the last one.
            adler = adler32_combine(adler, sums[i], z_off_t(len));
        }
    }
    // The checksum goes highest byte first, unlike the sizes in the container header.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::byte((adler >> shift) & 0xFFu));
    return out;
}

std::string EncodeContainerEntryHeader(std::string_view folder, std::string_view name, std::uint64_t size,
                                       std::uint64_t compressedSize)
{
    // The lengths are stored in one byte and the sizes in four, so these checks keep the casts
    // below from silently cutting a value.
    if (folder.size() > std::size_t(ContainerMaxTextLength) || name.size() > std::size_t(ContainerMaxTextLength))
        throw EQuilloraError("\"" + EntryLabel(folder, name) + "\": a folder or file name may hold at most 255 bytes");
    if (size > ContainerMaxEntryBytes || compressedSize > ContainerMaxEntryBytes)
        throw EQuilloraError(EntryLabel(folder, name) + " holds " + std::to_string(size) +
                             " bytes; an entry can hold at most 4 GiB - 1");
    std::string h;
    h.push_back(char(folder.size()));
    h.append(folder);
    h.push_back(char(name.size()));
    h.append(name);
    PutU32(h, std::uint32_t(size));
    PutU32(h, std::uint32_t(compressedSize));
    return h;
}

// Lists files depth first with folder names relative to the root, each ending in a backslash and
// empty for the root itself. Empty folders leave no trace in the result.
std::vector<TFolderFile> ListFolderForPacking(const std::string& folder)
{
    std::vector<TFolderFile> files;
    std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& dir, const std::string& rel) {
        std::vector<fs::directory_entry> entries;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
        if (ec) throw EQuilloraError("Cannot list " + dir.string() + ": " + ec.message());
        // Directory iteration has no fixed order; sorting makes the entry order repeatable. Files
        // and folders sort together, so a folder "a" with "x" in it comes before "b.txt" as "a\"
        // and "x".
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& e : entries) {
            const std::string name = e.path().filename().string();
            if (e.is_directory(ec)) {
                walk(e.path(), rel + name + "\\");
                continue;
            }
            files.push_back({rel, name, e.path().string(), e.is_regular_file(ec) ? std::uint64_t(e.file_size(ec)) : 0});
        }
    };
    walk(fs::path(folder), "");
    return files;
}

void PackFolderToContainer(const std::string& folder, const std::string& archive, int level, int threads,
                           const TPackProgressEvent& progress)
{
    const std::vector<TFolderFile> files = ListFolderForPacking(folder);
    // Names are checked before any work: a name that cannot be stored fails the packing at once.
    for (const TFolderFile& f : files) EncodeContainerEntryHeader(f.Folder, f.Name, f.Size, 0);
    TFileAside out(archive, {.RemoveLeftovers = true});
    TPackProgress p;
    p.FilesTotal = int(files.size());
    // Entries in order, each deflated on all threads at once: the largest maps no longer leave
    // the other threads idle at the end.
    for (const TFolderFile& f : files) {
        // The header precedes the data but needs the compressed size, so each entry is read and
        // deflated whole in memory first. Its sizes come from the bytes actually read, not from
        // the earlier listing.
        const std::vector<std::byte> raw = ReadFileBytes(f.Path);
        const std::vector<std::byte> z = DeflateZlib(raw, level, threads);
        out.Write(EncodeContainerEntryHeader(f.Folder, f.Name, raw.size(), z.size()));
        out.Write(z.data(), z.size());
        ++p.FilesDone;
        p.FileBytesDone = p.FileBytesTotal = raw.size();
        if (progress) progress(p);
    }
    // Reached only when every entry has been written; an exception on the way leaves without
    // committing.
    out.Commit();
}

void PackFolderToZip(const std::string& folder, const std::string& archive)
{
    std::vector<TZipEntry> entries;
    for (const TFolderFile& f : ListFolderForPacking(folder)) {
        std::string name = f.Folder;
        // ZIP names use slashes, so the folder separators of the listing are changed; TZipReader
        // changes the closing one back.
        std::replace(name.begin(), name.end(), '\\', '/');
        entries.push_back({f.Path, name + f.Name});
    }
    ZipFilesAside(archive, entries, TZipCompression::zcDeflate, {.RemoveLeftovers = true});
}

std::unique_ptr<TArchiveReader> TArchiveReader::Open(const std::string& path, std::size_t maxEntries)
{
    // Without O_NONBLOCK a FIFO would wait here for a writer; it is refused below instead.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw EBadContainerError("Cannot open " + path + ": " + std::strerror(errno));
    struct stat st{};
    // Examines the opened descriptor rather than the path, so the answer holds for the very file
    // that is read next.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EBadContainerError(path + " is not a file");
    }
    char sig[4] = {};
    const bool hasSig = ReadAt(fd, 0, sig, 4);
    // The container and ZLIB readers take the descriptor over (also when their listing throws).
    if (hasSig && std::memcmp(sig, "ZLIB", 4) == 0)
        return std::make_unique<TLegacyZlibReader>(path, fd, std::uint64_t(st.st_size), maxEntries);
    // The ZIP signatures accepted are that of a local entry and that of the end record, with which
    // an archive without entries begins. libzip opens the path itself, so the descriptor is closed
    // first.
    if (hasSig && sig[0] == 'P' && sig[1] == 'K' && (sig[2] == 3 || sig[2] == 5)) {
        ::close(fd);
        return std::make_unique<TZipReader>(path, maxEntries);
    }
    // Whatever has no known signature is taken for a container, including files shorter than four
    // bytes; its listing then decides whether the contents hold up.
    return std::make_unique<TContainerReader>(path, fd, std::uint64_t(st.st_size), maxEntries);
}

std::string TArchiveReader::Label(const TArchiveEntry& e) const { return FPath + ": " + EntryLabel(e.Folder, e.Name); }

const TArchiveEntry& TArchiveReader::CheckedEntry(std::size_t index, std::uint64_t maxSize) const
{
    // An index out of range throws std::out_of_range. Entries of unknown size pass here and are
    // bounded during inflation.
    const TArchiveEntry& e = FEntries.at(index);
    if (e.SizeKnown && e.Size > maxSize)
        throw EBadContainerError(Label(e) + ": declares " + std::to_string(e.Size) + " bytes, more than the " +
                                 std::to_string(maxSize) + " it can hold");
    return e;
}

void TArchiveReader::ExtractToFile(std::size_t index, const std::string& target, std::uint64_t maxSize)
{
    const TArchiveEntry& e = CheckedEntry(index, maxSize);
    ExtractWith(target, Label(e), [&](const TByteSink& sink) { ReadEntry(e, maxSize, sink); });
}

std::string TArchiveReader::ExtractToMemory(std::size_t index, std::uint64_t maxSize)
{
    // Grows with the bytes that really arrive instead of reserving the declared size. If reading
    // throws, the partial string is dropped and the caller gets nothing.
    std::string s;
    const TArchiveEntry& e = CheckedEntry(index, maxSize);
    ReadEntry(e, maxSize, [&](const char* p, std::size_t n) { s.append(p, n); });
    return s;
}

// Exact, case-sensitive search from the start; -1 if absent. The readers call it for each entry
// they add, so listing takes time growing with the square of the count, which maxEntries limits.
int TArchiveReader::Find(std::string_view folder, std::string_view name) const
{
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Folder == folder && FEntries[i].Name == name) return int(i);
    return -1;
}

void UnpackArchive(TArchiveReader& reader, const std::string& folder, const TUnpackPolicy& policy)
{
    const auto& entries = reader.Entries();
    if (entries.size() > policy.MaxEntries)
        throw EBadContainerError(reader.Path() + ": " + std::to_string(entries.size()) + " entries, at most " +
                                 std::to_string(policy.MaxEntries) + " expected");
    // All entries are checked against the policy before anything is created, so a refused archive
    // leaves no folders or files behind.
    for (const TArchiveEntry& e : entries) {
        if (policy.Accept && !policy.Accept(e.Folder, e.Name))
            throw EBadContainerError(reader.Path() + ": unexpected entry " + EntryLabel(e.Folder, e.Name));
        const std::uint64_t cap = policy.MaxSize ? policy.MaxSize(e.Folder, e.Name) : ContainerMaxEntryBytes;
        if (e.SizeKnown && e.Size > cap)
            throw EBadContainerError(reader.Path() + ": " + EntryLabel(e.Folder, e.Name) + " declares " +
                                     std::to_string(e.Size) + " bytes, more than the " + std::to_string(cap) + " it can hold");
    }
    std::vector<std::string> targets;
    for (const TArchiveEntry& e : entries) {
        fs::path dir(folder);
        if (!e.Folder.empty()) {
            dir /= e.Folder.substr(0, e.Folder.size() - 1);
            std::error_code ec;
            // An existing folder is no error, so entries can share one. Only the last level is
            // made, so the target folder itself must exist. An existing link to a directory would
            // also pass create_directory, hence the separate symlink test.
            fs::create_directory(dir, ec);
            if (ec || fs::is_symlink(fs::symlink_status(dir)))
                throw EBadContainerError(reader.Path() + ": cannot make the folder " + dir.string());
        }
        targets.push_back((dir / e.Name).string());
    }
    // Entries inflate on several threads where the reader allows it; the first failure in entry
    // order is the one reported, as a sequential unpacking would.
    const std::size_t threads =
        reader.ReadsConcurrently() ? std::min<std::size_t>(entries.size(), std::max(2u, std::thread::hardware_concurrency())) : 1;
    ForEachIndexOnThreads(entries.size(), threads, [&](std::size_t i) {
        const TArchiveEntry& e = entries[i];
        // policy.MaxSize is called from the worker threads here and must allow calls at the same
        // time. A failing entry removes its own partial file, while entries already finished stay
        // in the folder.
        reader.ExtractToFile(i, targets[i], policy.MaxSize ? policy.MaxSize(e.Folder, e.Name) : ContainerMaxEntryBytes);
    });
}

void CompressDumpFile(const std::string& basePath)
{
    const std::string raw = basePath + ".raw";
    const std::vector<std::byte> data = ReadFileBytes(raw);
    const std::vector<std::byte> z = DeflateZlib(data, Z_DEFAULT_COMPRESSION);
    TFileAside out(basePath + ".z", {.RemoveLeftovers = true});
    // The entry carries the name of the raw file without its directory: for the base path "d/m1",
    // the file "d/m1.z" holds "m1.raw", which is the name DecompressDumpFile insists on.
    out.Write(EncodeContainerEntryHeader("", fs::path(raw).filename().string(), data.size(), z.size()));
    out.Write(z.data(), z.size());
    out.Commit();
    std::error_code ec;
    // The raw file goes only after the compressed one is committed, so a failure before that keeps
    // it. Failing to remove it is ignored, since the compressed dump is complete by then.
    fs::remove(raw, ec);
}

std::string DecompressDumpFile(const std::string& zPath, const std::string& targetFolder, std::uint64_t maxSize)
{
    // Allows two entries so that a file with one too many still lists and gets the more exact
    // message below; a third is refused during listing.
    auto reader = TArchiveReader::Open(zPath, 2);
    const std::string expected = fs::path(zPath).stem().string() + ".raw";
    if (reader->Form() != TArchiveForm::afContainer || reader->Entries().size() != 1 ||
        !reader->Entries()[0].Folder.empty() || reader->Entries()[0].Name != expected)
        throw EBadContainerError(zPath + ": a compressed dump holds exactly one entry " + expected);
    // The whole entry is inflated and checked in memory before the target is written, so damaged
    // data never reaches it. The compressed file stays in place.
    const std::string data = reader->ExtractToMemory(0, maxSize);
    const std::string target = (fs::path(targetFolder) / expected).string();
    WriteFileAside(target, data, {.RemoveLeftovers = true});
    return target;
}

} // namespace quillora
