#include "files/AVIFileWriter.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "platform/Library.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/version.h>
}

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quillora {

int RoundDownToBlock(int value, TAVISizeRestriction restriction)
{
    switch (restriction) {
    case TAVISizeRestriction::srForceBlock2x2: return value - value % 2;
    case TAVISizeRestriction::srForceBlock4x4: return value - value % 4;
    case TAVISizeRestriction::srForceBlock8x8: return value - value % 8;
    case TAVISizeRestriction::srNoRestriction: break;
    }
    return value;
}

namespace {

constexpr int IOBufferBytes = 1 << 16;
// What the muxer may still write after the last frame besides the index entries: the index
// chunk headers, the rewritten headers' growth, the buffered tail.
constexpr std::uint64_t TrailerReserveBytes = 1 << 16;
// Index bytes per frame: a 16-byte entry of the old index and an 8-byte one of the extended.
constexpr std::uint64_t IndexBytesPerFrame = 24;

// The FFmpeg functions the writer calls, found when the first video is written: loaded with
// the program, FFmpeg's libraries and theirs (about a hundred) cost every start-up some tens
// of milliseconds for a capture most runs never make.
#define QUILLORA_LIBAV_FUNCTIONS(X)                                                                          \
    X(Util, av_strerror) X(Util, av_freep) X(Util, av_free) X(Util, av_malloc) X(Util, av_dict_set)           \
    X(Util, av_dict_count) X(Util, av_dict_free) X(Codec, av_packet_alloc) X(Codec, av_packet_free)          \
    X(Codec, av_packet_unref) X(Codec, av_new_packet) X(Format, avformat_alloc_output_context2)               \
    X(Format, avformat_free_context) X(Format, avformat_new_stream) X(Format, avformat_write_header)          \
    X(Format, avio_alloc_context) X(Format, avio_context_free) X(Format, avio_flush) X(Format, avio_seek)     \
    X(Format, av_write_frame) X(Format, av_write_trailer)

struct TLibAV {
#define QUILLORA_LIBAV_MEMBER(library, name) decltype(&::name) name = nullptr;
    QUILLORA_LIBAV_FUNCTIONS(QUILLORA_LIBAV_MEMBER)
#undef QUILLORA_LIBAV_MEMBER
    std::string Error;  // why they are not there; empty when they are
};

// The libraries of the major versions the writer was built against; loaded once a process and
// kept. Throws when they or a function are missing.
const TLibAV& LibAV()
{
    static const TLibAV lib = [] {
        TLibAV l;
        auto open = [&l](const char* base, int major) -> void* {
            std::string error;
            void* handle = OpenRuntimeLibrary(std::string(base) + ".so." + std::to_string(major), error);
            if (!handle && l.Error.empty()) l.Error = error;
            return handle;
        };
        void* Util = open("libavutil", LIBAVUTIL_VERSION_MAJOR);
        void* Codec = open("libavcodec", LIBAVCODEC_VERSION_MAJOR);
        void* Format = open("libavformat", LIBAVFORMAT_VERSION_MAJOR);
        if (!l.Error.empty()) return l;
#define QUILLORA_LIBAV_LOAD(library, name) BindLibraryFunction(library, #name, l.name, l.Error);
        QUILLORA_LIBAV_FUNCTIONS(QUILLORA_LIBAV_LOAD)
#undef QUILLORA_LIBAV_LOAD
        return l;
    }();
    if (!lib.Error.empty()) throw EQuilloraError("Cannot write AVI files: " + lib.Error);
    return lib;
}

std::string AVErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    LibAV().av_strerror(code, text, sizeof text);
    return text;
}

// The process's file-size limit in bytes (the soft one), or the largest offset without one.
std::uint64_t FileSizeLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(limit.rlim_cur);
}

} // namespace

// The muxer's output: a write-aside file it can seek in. Errors of the file cannot cross the
// muxer's C code, so a callback keeps the message and hands the muxer an I/O error.
struct TAVIFileWriter::TState {
    std::unique_ptr<TFileAside> File;
    std::uint64_t Pos = 0;
    std::string Error;
    AVFormatContext* Format = nullptr;
    AVIOContext* IO = nullptr;
    AVPacket* Packet = nullptr;

    ~TState()
    {
        if (Format) LibAV().avformat_free_context(Format);
        if (IO) {
            LibAV().av_freep(&IO->buffer);
            LibAV().avio_context_free(&IO);
        }
        LibAV().av_packet_free(&Packet);
    }

    void Put(const std::uint8_t* data, std::size_t size)
    {
        const std::uint64_t end = File->Size();
        if (Pos < end) {
            const std::size_t inside = std::size_t(std::min<std::uint64_t>(size, end - Pos));
            File->WriteAt(Pos, data, inside);
            Pos += inside;
            data += inside;
            size -= inside;
        }
        if (size == 0) return;
        if (Pos > end) File->Write(std::vector<std::uint8_t>(std::size_t(Pos - end), 0).data(), std::size_t(Pos - end));
        File->Write(data, size);
        Pos += size;
    }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int WritePacket(void* opaque, const std::uint8_t* buf, int size)
#else
    static int WritePacket(void* opaque, std::uint8_t* buf, int size)
#endif
    {
        auto* s = static_cast<TState*>(opaque);
        try {
            s->Put(buf, std::size_t(size));
            return size;
        } catch (const std::exception& e) {
            if (s->Error.empty()) s->Error = e.what();
            return AVERROR(EIO);
        }
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* s = static_cast<TState*>(opaque);
        if (!s->File) return AVERROR(EIO);
        const std::int64_t size = std::int64_t(s->File->Size());
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t pos;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: pos = offset; break;
        case SEEK_CUR: pos = std::int64_t(s->Pos) + offset; break;
        case SEEK_END: pos = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (pos < 0) return AVERROR(EINVAL);
        s->Pos = std::uint64_t(pos);
        return pos;
    }

    // The failure's text: the file's own message when the file failed, else the muxer's.
    std::string Cause(int code) const { return Error.empty() ? AVErrorText(code) : Error; }
};

TAVIFileWriter::TAVIFileWriter() = default;

TAVIFileWriter::~TAVIFileWriter()
{
    Abort();
}

std::size_t TAVIFileWriter::RowBytes(int width)
{
    return (std::size_t(std::max(width, 0)) * 24 + 31) / 32 * 4;
}

bool TAVIFileWriter::IsOpen() const
{
    return F != nullptr;
}

void TAVIFileWriter::Open(const std::string& fileName, int width, int height, int fps)
{
    if (F) throw EQuilloraError("Cannot create AVI file: " + FFileName + " is still being written");
    if (width <= 0 || height <= 0 || fps <= 0)
        throw EQuilloraError("Cannot create AVI file: a frame of " + std::to_string(width) + " x " +
                             std::to_string(height) + " at " + std::to_string(fps) + " frames a second");
    const std::string failure = "Cannot create AVI file. Disk full or file in use? (" + fileName + ": ";
    auto s = std::make_unique<TState>();
    try {
        // A killed capture's hidden file is never the video: removed before this one starts.
        s->File = std::make_unique<TFileAside>(fileName, TAsideOptions{.Durable = true, .RemoveLeftovers = true});
    } catch (const EQuilloraError& e) {
        throw EQuilloraError(failure + e.what() + ")");
    }
    int rc = LibAV().avformat_alloc_output_context2(&s->Format, nullptr, "avi", nullptr);
    if (rc < 0 || !s->Format) throw EQuilloraError(failure + AVErrorText(rc) + ")");
    auto* buffer = static_cast<std::uint8_t*>(LibAV().av_malloc(IOBufferBytes));
    s->IO = buffer ? LibAV().avio_alloc_context(buffer, IOBufferBytes, 1, s.get(), nullptr, &TState::WritePacket, &TState::Seek) : nullptr;
    if (!s->IO) {
        LibAV().av_free(buffer);
        throw EQuilloraError(failure + "out of memory)");
    }
    s->Format->pb = s->IO;
    // The same frames give the same bytes: no encoder or time stamp in the headers.
    s->Format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    AVStream* stream = LibAV().avformat_new_stream(s->Format, nullptr);
    if (!stream) throw EQuilloraError(failure + "out of memory)");
    stream->time_base = AVRational{1, fps};
    stream->avg_frame_rate = AVRational{fps, 1};
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->format = AV_PIX_FMT_BGR24;
    par->bits_per_coded_sample = 24;
    par->width = width;
    par->height = height;
    AVDictionary* options = nullptr;
    // Our rows come bottom-up, as uncompressed bitmaps store them: the height stays positive.
    LibAV().av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    rc = LibAV().avformat_write_header(s->Format, &options);
    const bool unknownOption = LibAV().av_dict_count(options) > 0;
    LibAV().av_dict_free(&options);
    if (rc < 0) throw EQuilloraError(failure + s->Cause(rc) + ")");
    if (unknownOption) throw EQuilloraError(failure + "this FFmpeg cannot store bottom-up rows)");
    s->Packet = LibAV().av_packet_alloc();
    if (!s->Packet) throw EQuilloraError(failure + "out of memory)");
    F = std::move(s);
    FFileName = fileName;
    FWidth = width;
    FHeight = height;
    FFrameCount = 0;
}

void TAVIFileWriter::AddFrame(std::span<const std::uint8_t> bottomUpBGR)
{
    if (!F) throw EQuilloraError("Cannot add frame to AVI. AVI file not created.");
    const std::size_t bytes = FrameBytes(FWidth, FHeight);
    if (bottomUpBGR.size() != bytes)
        throw EQuilloraError("Add Frame Error: a frame of " + std::to_string(bottomUpBGR.size()) + " bytes, " +
                             std::to_string(bytes) + " expected");
    // A size limit of the process ends the video before it: the frames so far stay playable.
    const std::uint64_t needed = std::uint64_t(LibAV().avio_seek(F->IO, 0, SEEK_CUR)) + 8 + bytes + TrailerReserveBytes +
                                 IndexBytesPerFrame * std::uint64_t(FFrameCount + 1);
    if (needed > FileSizeLimit()) {
        const int kept = FFrameCount;
        Close();
        throw EQuilloraError("Cannot write " + FFileName + ": " + std::strerror(EFBIG) + " (the file-size limit); " +
                             std::to_string(kept) + " frames kept");
    }
    AVPacket* pkt = F->Packet;
    int rc = LibAV().av_new_packet(pkt, int(bytes));
    if (rc == 0) {
        std::memcpy(pkt->data, bottomUpBGR.data(), bytes);
        pkt->stream_index = 0;
        pkt->pts = pkt->dts = FFrameCount;
        pkt->duration = 1;
        pkt->flags |= AV_PKT_FLAG_KEY;
        rc = LibAV().av_write_frame(F->Format, pkt);
        LibAV().av_packet_unref(pkt);
    }
    if (rc < 0) {
        const std::string cause = F->Cause(rc);
        Abort();
        throw EQuilloraError("Add Frame Error: " + cause + "; the video is not kept");
    }
    ++FFrameCount;
}

void TAVIFileWriter::Close()
{
    if (!F) throw EQuilloraError("Cannot add frame to AVI. AVI file not created.");
    int rc = LibAV().av_write_trailer(F->Format);
    if (rc >= 0) {
        LibAV().avio_flush(F->IO);
        if (F->IO->error < 0) rc = F->IO->error;
    }
    if (rc < 0) {
        const std::string cause = F->Cause(rc);
        Abort();
        throw EQuilloraError("Cannot write " + FFileName + ": " + cause);
    }
    try {
        F->File->Commit();
    } catch (const EQuilloraError&) {
        Abort();
        throw;
    }
    F.reset();
}

void TAVIFileWriter::Abort()
{
    // The muxer goes first: it may still hold the file's callbacks.
    F.reset();
}

} // namespace quillora
