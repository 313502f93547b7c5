#pragma once
// TAVIFileWriter: an AVI video of uncompressed 24-bit frames, one written frame a video frame at
// a fixed rate. The stream is what every player opens: a "vids" stream without a codec FourCC,
// a 40-byte bitmap format of 24 bits per pixel with a positive height (rows stored bottom-up),
// every frame a key frame in the index, and the extended (OpenDML) index once the file passes
// 1 GiB. The muxing is FFmpeg's.
//
// The file is whole or absent: frames go to a hidden file beside the target, which takes the
// target's name only when Close finishes it. A write that fails (a full disk) removes it; a
// file-size limit of the process is seen coming, so the frames written before it stay as a
// shorter, valid video. A killed process leaves at most the hidden file, which the next video of
// the same name removes. No Qt; any thread, one writer per thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quillora {

// The frame's sides are rounded down to whole blocks of this many pixels.
enum class TAVISizeRestriction { srNoRestriction, srForceBlock2x2, srForceBlock4x4, srForceBlock8x8 };

// value rounded down to the restriction's block (unchanged without one).
int RoundDownToBlock(int value, TAVISizeRestriction restriction);

class TAVIFileWriter {
public:
    TAVIFileWriter();
    // A writer still open discards its file.
    ~TAVIFileWriter();
    TAVIFileWriter(const TAVIFileWriter&) = delete;
    TAVIFileWriter& operator=(const TAVIFileWriter&) = delete;

    // Bytes of one frame row: 3 a pixel, padded to a multiple of 4.
    static std::size_t RowBytes(int width);
    static std::size_t FrameBytes(int width, int height) { return RowBytes(width) * std::size_t(height); }

    // Starts a video of width x height pixels at fps frames a second, to become fileName on
    // Close. Throws EQuilloraError ("Cannot create AVI file. Disk full or file in use?" with the
    // cause) and leaves nothing behind; an existing file of that name is untouched until Close.
    void Open(const std::string& fileName, int width, int height, int fps = 25);
    bool IsOpen() const;
    // Appends one frame: FrameBytes of blue, green, red pixels, the bottom row first, each row
    // padded to RowBytes. On a failure it throws EQuilloraError naming the cause and the frames
    // kept: when the process's file-size limit would be passed, the frames so far are finished
    // as the video (then no longer open); any other failure discards the file.
    void AddFrame(std::span<const std::uint8_t> bottomUpBGR);
    // Finishes the file and gives it its name (replacing an older file). Throws EQuilloraError
    // naming the cause; then nothing is left.
    void Close();
    // Discards the file; an older file of the name stays as it was. Nothing when not open.
    void Abort();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int FrameCount() const { return FFrameCount; }
    const std::string& FileName() const { return FFileName; }

private:
    struct TState;
    void Finish();
    std::unique_ptr<TState> F;
    std::string FFileName;
    int FWidth = 0, FHeight = 0, FFrameCount = 0;
};

} // namespace quillora
