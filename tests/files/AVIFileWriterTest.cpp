// The AVI writer: the stream other players read (checked by walking the RIFF chunks ourselves and
// by FFmpeg's own tools), frames that decode to exactly what was written, and a file that is whole
// or absent whatever happens to the writer.
#include "files/AVIFileWriter.h"

#include "WriteAsideTestUtil.h"
#include "input/InputTestUtil.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// A frame whose every byte depends on its place and the frame number: a swapped row, a lost
// padding byte or a repeated frame all show.
std::vector<std::uint8_t> Frame(int width, int height, int index)
{
    const std::size_t row = TAVIFileWriter::RowBytes(width);
    // Filled with zeros first, so the padding at the end of each row has a defined value. The
    // loops below write only the width * 3 picture bytes.
    std::vector<std::uint8_t> bytes(row * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            bytes[std::size_t(y) * row + std::size_t(x)] = std::uint8_t(x * 7 + y * 13 + index * 29);
    return bytes;
}

// Shows the required order of calls: Open, any number of frames, then Close. Without Close the
// video never appears under its name.
void WriteVideo(const std::string& file, int width, int height, int frames)
{
    TAVIFileWriter writer;
    writer.Open(file, width, height);
    for (int i = 0; i < frames; ++i) writer.AddFrame(Frame(width, height, i));
    writer.Close();
}

// What ffprobe reads of the video stream, counting the frames by decoding them.
std::string Probe(const std::string& file)
{
    // Error output is joined to the result, so a complaint from ffprobe makes the comparison fail.
    // The path stands in single quotes and must not contain one.
    return RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=codec_name,pix_fmt,r_frame_rate,width,height,nb_read_frames -of csv=p=0 '" + file + "' 2>&1");
}

std::string ExpectedProbe(int width, int height, int frames)
{
    // ffprobe prints the fields in its own order, not the order asked for, so the pixel format
    // comes after width and height here.
    return "rawvideo," + std::to_string(width) + "," + std::to_string(height) + ",bgr24,25/1," + std::to_string(frames) + "\n";
}

std::uint32_t U32(const std::string& b, std::size_t at)
{
    // RIFF numbers are little-endian. Each char passes through uint8_t first, because a signed
    // char of 0x80 or more would otherwise spread its sign into the higher bytes. The caller must
    // make sure that four bytes are there.
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The chunks of a RIFF list body, depth first: (id, offset of the data, size).
struct TChunk {
    std::string Id;
    // Data counts from the start of the file, not of the enclosing list, so it can be used
    // directly as an index into the bytes.
    std::size_t Data, Size;
};
void WalkChunks(const std::string& b, std::size_t from, std::size_t to, std::vector<TChunk>& out)
{
    while (from + 8 <= to) {
        const std::string id = b.substr(from, 4);
        const std::size_t size = U32(b, from + 4);
        out.push_back({id, from + 8, size});
        // In a list the data begins with a four-letter type, so its children start 12 bytes in.
        // Their end is held to that of the parent, which keeps a wrong size from leading outside.
        if ((id == "LIST" || id == "RIFF") && from + 12 <= to) WalkChunks(b, from + 12, std::min(to, from + 8 + size), out);
        // Chunks start at even offsets, and the filler byte is not part of the size: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        from += 8 + size + (size & 1);
    }
}
// Returns the first match in depth-first order, or null. The pointer leads into the vector and is
// valid only while that stays unchanged.
const TChunk* Find(const std::vector<TChunk>& chunks, const std::string& id)
{
    for (const auto& c : chunks)
        if (c.Id == id) return &c;
    return nullptr;
}

struct TSizeCase {
    const char* Name;
    int Width, Height, Frames;
};
std::ostream& operator<<(std::ostream& os, const TSizeCase& c) { return os << c.Name; }

const TSizeCase SizeCases[] = {
    {"Small", 64, 48, 5},
    {"RowsPadded", 322, 200, 3},      // 966 bytes a row, padded to 968
    {"WindowBlocks", 1364, 768, 2},   // 1366 x 769 rounded to 4 x 4 blocks
};

class AVIFileWriterSizes : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(AVIFileWriterSizes, HeadersIndexAndDecodedFramesAreWhatWasWritten)
{
    const TSizeCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.Path() + "/video.avi";
    WriteVideo(file, c.Width, c.Height, c.Frames);

    const std::string b = FileBytes(file);
    ASSERT_GE(b.size(), 12u);
    ASSERT_EQ(b.substr(0, 4), "RIFF");
    ASSERT_EQ(b.substr(8, 4), "AVI ");
    std::vector<TChunk> chunks;
    // Starts at 12 to step over "RIFF", its size and the form type, which were checked above.
    WalkChunks(b, 12, b.size(), chunks);
    const TChunk* strh = Find(chunks, "strh");
    const TChunk* strf = Find(chunks, "strf");
    const TChunk* idx1 = Find(chunks, "idx1");
    ASSERT_TRUE(strh && strf && idx1);
    EXPECT_EQ(b.substr(strh->Data, 4), "vids");
    EXPECT_EQ(U32(b, strh->Data + 4), 0u);   // fccHandler: uncompressed
    EXPECT_EQ(U32(b, strh->Data + 20), 1u);  // dwScale
    EXPECT_EQ(U32(b, strh->Data + 24), 25u); // dwRate
    EXPECT_EQ(U32(b, strh->Data + 32), std::uint32_t(c.Frames));  // dwLength
    ASSERT_EQ(strf->Size, 40u);
    EXPECT_EQ(U32(b, strf->Data), 40u);
    EXPECT_EQ(std::int32_t(U32(b, strf->Data + 4)), c.Width);
    EXPECT_EQ(std::int32_t(U32(b, strf->Data + 8)), c.Height);  // positive: bottom-up rows
    // Offset 12 holds two 16-bit fields, the planes in the low half and the bit count in the high
    // half, hence the shift.
    EXPECT_EQ(U32(b, strf->Data + 12) >> 16, 24u);               // biBitCount
    EXPECT_EQ(U32(b, strf->Data + 16), 0u);                      // BI_RGB
    // An index entry has 16 bytes: the chunk id, the flags, the offset and the size. The loop
    // checks the id, the flags at 4 and the size at 12.
    ASSERT_EQ(idx1->Size, 16u * std::size_t(c.Frames));
    for (int i = 0; i < c.Frames; ++i) {
        // Only three letters are compared, since the fourth tells compressed from uncompressed
        // frames and both "00db" and "00dc" are in use.
        EXPECT_EQ(b.substr(idx1->Data + 16 * std::size_t(i), 3), "00d") << "a video chunk of stream 0: " << i;
        EXPECT_EQ(U32(b, idx1->Data + 16 * std::size_t(i) + 4) & 0x10u, 0x10u) << "key frame " << i;
        EXPECT_EQ(U32(b, idx1->Data + 16 * std::size_t(i) + 12), TAVIFileWriter::FrameBytes(c.Width, c.Height));
    }

    EXPECT_EQ(Probe(file), ExpectedProbe(c.Width, c.Height, c.Frames));

    // Decoded top-down and unpadded, every frame is the one written.
    const std::string raw = dir.Path() + "/frames.raw";
    RunCommand("ffmpeg -v error -i '" + file + "' -f rawvideo -pix_fmt bgr24 '" + raw + "' 2>&1");
    const std::string decoded = FileBytes(raw);
    const std::size_t unpadded = std::size_t(c.Width) * 3, row = TAVIFileWriter::RowBytes(c.Width);
    // Must hold before the rows are compared, otherwise memcmp could read past the end of a short
    // decode. A failed ffmpeg run shows up here as well.
    ASSERT_EQ(decoded.size(), unpadded * std::size_t(c.Height) * std::size_t(c.Frames));
    for (int i = 0; i < c.Frames; ++i) {
        const std::vector<std::uint8_t> written = Frame(c.Width, c.Height, i);
        for (int y = 0; y < c.Height; ++y) {
            // Written rows run bottom-up and decoded rows top-down, so row y is found at Height -
            // 1 - y. For 64 x 48, row 0 of frame 1 is decoded row 48 + 47 = 95, at byte 95 * 192 =
            // 18240.
            const std::size_t top = (std::size_t(i) * std::size_t(c.Height) + std::size_t(c.Height - 1 - y)) * unpadded;
            ASSERT_EQ(0, std::memcmp(decoded.data() + top, written.data() + std::size_t(y) * row, unpadded))
                << "frame " << i << " row " << y;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Sizes, AVIFileWriterSizes, ::testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AVIFileWriter, BlocksRoundSidesDown)
{
    using enum TAVISizeRestriction;
    // 1366 is 341 * 4 + 2, so two pixels go. With blocks of 8 it becomes 170 * 8 = 1360, and a
    // side that already fits, like 322 for blocks of 2, is kept.
    EXPECT_EQ(RoundDownToBlock(1366, srForceBlock4x4), 1364);
    EXPECT_EQ(RoundDownToBlock(769, srForceBlock4x4), 768);
    EXPECT_EQ(RoundDownToBlock(1366, srForceBlock8x8), 1360);
    EXPECT_EQ(RoundDownToBlock(322, srForceBlock2x2), 322);
    EXPECT_EQ(RoundDownToBlock(1366, srNoRestriction), 1366);
}

TEST(AVIFileWriter, MisuseIsRefusedWithItsText)
{
    TAVIFileWriter writer;
    try {
        writer.AddFrame({});
        FAIL() << "a frame without a file";
    } catch (const EQuilloraError& e) {
        EXPECT_STREQ(e.what(), "Cannot add frame to AVI. AVI file not created.");
    }
    EXPECT_THROW(writer.Close(), EQuilloraError);
    TTempDir dir;
    EXPECT_THROW(writer.Open(dir.Path() + "/x.avi", 0, 10), EQuilloraError);
    EXPECT_THROW(writer.Open(dir.Path() + "/no/such/folder/x.avi", 16, 16), EQuilloraError);
    // The same writer opens normally after two refused attempts, so a failed Open leaves it ready
    // for another.
    writer.Open(dir.Path() + "/x.avi", 16, 16);
    // A 16 x 16 frame needs 48 * 16 = 768 bytes, so 10 are refused without ending the video.
    EXPECT_THROW(writer.AddFrame(std::vector<std::uint8_t>(10)), EQuilloraError);
    EXPECT_TRUE(writer.IsOpen()) << "a wrong frame size is the caller's mistake, the video goes on";
    writer.AddFrame(Frame(16, 16, 0));
    writer.Close();
    EXPECT_EQ(Probe(dir.Path() + "/x.avi"), ExpectedProbe(16, 16, 1));
    EXPECT_FALSE(fs::exists(dir.Path() + "/no")) << "a failed open makes nothing";
}

TEST(AVIFileWriter, AnOlderFileStaysUntilTheNewOneIsFinished)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/video.avi";
    WriteVideo(file, 32, 32, 2);
    const std::string before = FileBytes(file);
    {
        TAVIFileWriter writer;
        writer.Open(file, 32, 32);
        writer.AddFrame(Frame(32, 32, 5));
        // The new video is written aside, so readers of the name still get the old bytes while
        // frames are being added.
        EXPECT_EQ(FileBytes(file), before) << "open and writing";
        writer.Abort();
    }
    EXPECT_EQ(FileBytes(file), before) << "aborted";
    {
        TAVIFileWriter writer;
        writer.Open(file, 32, 32);
        // The scope ends without Close or Abort, so the destructor has to discard the unfinished
        // video.
        writer.AddFrame(Frame(32, 32, 5));
    }
    EXPECT_EQ(FileBytes(file), before) << "destroyed while open";
    EXPECT_EQ(TFileAside::CountTemporaries(file), 0);
    WriteVideo(file, 32, 32, 3);
    EXPECT_EQ(Probe(file), ExpectedProbe(32, 32, 3)) << "replaced once finished";
}

TEST(AVIFileWriter, AFileSizeLimitLeavesAShorterPlayableVideo)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/video.avi";
    // Keeps its -1 if no error is caught, which the later comparison with 50 would reject.
    int kept = -1;
    std::string message;
    {
        // Set up before the writer, so it is still in force when the writer is destroyed. A frame
        // takes 192 * 48 = 9216 bytes, so about 113 fit into 1 MiB: more than the 50 demanded
        // below and far fewer than the 1000 attempted.
        TFileSizeLimit limit(1 << 20);
        TAVIFileWriter writer;
        writer.Open(file, 64, 48);
        try {
            for (int i = 0; i < 1000; ++i) writer.AddFrame(Frame(64, 48, i));
            FAIL() << "the limit was never reached";
        } catch (const EQuilloraError& e) {
            message = e.what();
            kept = writer.FrameCount();
        }
        // The writer closes the video itself when the limit is hit, and the frames written up to
        // then remain under the name.
        EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(kept) + " frames kept"), std::string::npos) << message;
    EXPECT_GT(kept, 50);
    EXPECT_LE(fs::file_size(file), std::uintmax_t(1) << 20);
    EXPECT_EQ(Probe(file), ExpectedProbe(64, 48, kept));
}

TEST(AVIFileWriter, AFailedWriteRemovesTheVideoAndKeepsTheOlderFile)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/video.avi";
    WriteVideo(file, 32, 32, 1);
    const std::string before = FileBytes(file);
    int writes = 0;
    // The hook returns an error number, or 0 to let the call through. Only writes are counted,
    // because the increment is reached only for fpWrite: the first three succeed and later ones
    // report a full disk.
    TFileFaultSeam::Hook() = [&](TFaultPoint p) { return p == TFaultPoint::fpWrite && ++writes > 3 ? ENOSPC : 0; };
    std::string message;
    try {
        TAVIFileWriter writer;
        writer.Open(file, 320, 200);
        for (int i = 0; i < 20; ++i) writer.AddFrame(Frame(320, 200, i));
        writer.Close();
    } catch (const EQuilloraError& e) {
        message = e.what();
    }
    // The hook is shared and refers to a local counter, so it must be removed before this function
    // returns.
    TFileFaultSeam::Hook() = nullptr;
    EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(TFileAside::CountTemporaries(file), 0);
}

// A capturing process killed anywhere leaves the name holding a whole video, the older one or
// a newer one, never a part of one; the next capture clears what the killed one left.
TEST(AVIFileWriter, KilledAnywhereTheNameHoldsAWholeVideo)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/video.avi";
    WriteVideo(file, 48, 32, 1);
    // A fixed seed repeats the same delays on each run, though where the child stands when it is
    // killed still varies.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes one video after another until it is killed, with k % 7 + 1 frames
            // each: 3 for k = 2, 7 for k = 6, then 1 for k = 7.
            for (int k = 2;; ++k) {
                try {
                    WriteVideo(file, 48, 32, k % 7 + 1);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        ::usleep(useconds_t(1000 + rng() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string probe = Probe(file);
        // Only the beginning is compared, because the number of frames depends on which of the
        // child's videos was finished last.
        EXPECT_EQ(probe.rfind("rawvideo,48,32,bgr24,25/1,", 0), 0u) << "round " << round << ": " << probe;
        // One leftover is allowed, from the child just killed. They do not add up over the rounds,
        // since each new capture clears the one before.
        EXPECT_LE(TFileAside::CountTemporaries(file), 1);
    }
    WriteVideo(file, 48, 32, 2);
    EXPECT_EQ(TFileAside::CountTemporaries(file), 0);
}

// Past 1 GiB the file goes on in extended RIFF chunks, and every frame is still counted.
TEST(AVIFileWriter, ALargeCaptureGoesOnInExtendedChunks)
{
    TTempDir dir;
    if (fs::space(dir.Path()).available < (std::uintmax_t(3) << 30)) GTEST_SKIP() << "needs 3 GiB of free disk";
    const std::string file = dir.Path() + "/large.avi";
    const int frames = 200;  // 1920 x 1080 x 3 bytes each: 1.16 GiB
    {
        TAVIFileWriter writer;
        writer.Open(file, 1920, 1080);
        // One frame is reused and only its first byte changes, which spares building 200 large
        // frames. A row of 5760 bytes is a multiple of 4 and needs no padding.
        std::vector<std::uint8_t> frame = Frame(1920, 1080, 0);
        for (int i = 0; i < frames; ++i) {
            frame[0] = std::uint8_t(i);
            writer.AddFrame(frame);
        }
        writer.Close();
    }
    EXPECT_GT(fs::file_size(file), std::uintmax_t(1) << 30);
    // The top-level chunks: the first RIFF "AVI " and at least one "AVIX" after it.
    std::ifstream f(file, std::ios::binary);
    std::vector<std::string> forms;
    // Positions are 64-bit, and only the 12-byte heads are read, so the file of more than 1 GiB is
    // never loaded whole.
    std::uint64_t at = 0;
    const std::uint64_t size = fs::file_size(file);
    while (at + 12 <= size) {
        char head[12];
        f.seekg(std::streamoff(at));
        f.read(head, 12);
        forms.emplace_back(head + 8, 4);
        // The size leaves out the 8 bytes of id and size. No filler byte is added here, so the
        // walk relies on even sizes for these top-level chunks.
        at += 8 + U32(std::string(head, 12), 4);
    }
    ASSERT_GE(forms.size(), 2u);
    EXPECT_EQ(forms[0], "AVI ");
    EXPECT_EQ(forms[1], "AVIX");
    EXPECT_EQ(Probe(file), ExpectedProbe(1920, 1080, frames));
}

} // namespace
} // namespace quillora
