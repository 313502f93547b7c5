/*
 * Decodes JPEG and PNG files into one common image type, builds the paths of the factory pictures,
 * and writes decoded images into GL textures. LoadFactoryInputs ties these together: it builds
 * four paths, decodes all four pictures into memory, and then looks up the library's textures and
 * uploads into them. The JPEG route runs on libjpeg's callbacks and a long jump; their outcome is
 * collected in a TJPEGError and becomes an EPaperFileError once the decompressor is destroyed. The
 * PNG route rewraps the foundation decoder's error as the same type.
 */
#include "engine/artwork/FactoryPaper.h"

#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Bitmap32.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>
#include <jerror.h>

namespace quillora {

namespace {

// libjpeg reports fatal errors through a callback that must not return: jump back out, then throw
// from ordinary C++ code (no exception crosses the C library's frames).
struct TJPEGError {
    // Must stay the first member: libjpeg hands the callbacks only a jpeg_error_mgr pointer, and
    // they cast it to TJPEGError, which works only while both share one address.
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool EndedEarly;  // the data stopped before the picture did (libjpeg fills the rest in grey)
};

void OnJPEGError(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<TJPEGError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->Message);
    // Lands at the setjmp in DecodeJPEG. The message is formatted before the jump, while cinfo
    // still describes the error.
    std::longjmp(e->Jump, 1);
}

// Warnings (corrupt-but-decodable data) stay quiet; a picture whose data ends early is noted: its
// missing part would be decoded as flat grey.
void OnJPEGMessage(j_common_ptr cinfo, int level)
{
    // Level -1 is libjpeg's mark for a warning; trace messages have levels from 0 up. Setting the
    // flag does not stop the decoding: DecodeJPEG rejects the picture after it has cleaned up.
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TJPEGError*>(cinfo->err)->EndedEarly = true;
}

std::vector<std::uint8_t> ReadAll(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EPaperFileError("Cannot read the picture \"" + fileName + "\"");
    // An empty file gives an empty vector here; DecodeJPEG then turns it away by its length.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TRGBAImage DecodeJPEG(std::span<const std::uint8_t> data, const std::string& fileName, int maxSide)
{
    // Fewer than 4 bytes cannot hold even the start and end markers of a JPEG, two bytes each.
    if (data.size() < 4) throw EPaperFileError("\"" + fileName + "\" is not a JPEG picture");
    // Zeroed so that jpeg_destroy_decompress finds nothing to free if jpeg_create_decompress
    // itself fails.
    jpeg_decompress_struct cinfo{};
    TJPEGError err{};
    cinfo.err = jpeg_std_error(&err.Base);
    // The callbacks go in after jpeg_std_error, which fills the whole table with its defaults and
    // would overwrite them.
    err.Base.error_exit = OnJPEGError;
    err.Base.emit_message = OnJPEGMessage;
    TRGBAImage image;
    std::vector<std::uint8_t> row;
    bool failed = false;
    // The header's size, kept for the message when it breaks the picture rule. Only read when
    // no error jumped back (the values set after setjmp are then determinate).
    std::int64_t headerWidth = 0, headerHeight = 0;
    bool sizeAllowed = false;
    // Nothing with a destructor is created between setjmp and the jumps back to it.
    if (setjmp(err.Jump)) {
        failed = true;
    } else {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&cinfo, TRUE);
        headerWidth = cinfo.image_width;
        headerHeight = cinfo.image_height;
        // The area is limited as well as the sides. The product is taken in 64 bits: two sides of
        // 65535 give 4294836225, more than a 32-bit int holds. A refused picture skips to the
        // clean-up before any pixel memory is taken.
        sizeAllowed = headerWidth >= 1 && headerHeight >= 1 && headerWidth <= maxSide && headerHeight <= maxSide &&
                      headerWidth * headerHeight <= MaxPicturePixels;
        if (sizeAllowed) {
            // libjpeg converts the colours itself, so a row arrives with one channel for grey and
            // three otherwise.
            cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            jpeg_start_decompress(&cinfo);
            image.Width = int(cinfo.output_width);
            image.Height = int(cinfo.output_height);
            const int channels = cinfo.output_components;
            image.Pixels.resize(std::size_t(image.Width) * std::size_t(image.Height) * 4);
            row.resize(std::size_t(image.Width) * std::size_t(channels));
            while (cinfo.output_scanline < cinfo.output_height) {
                // Read before the call below, because jpeg_read_scanlines advances
                // output_scanline.
                const std::size_t y = cinfo.output_scanline;
                JSAMPROW rows[1] = {row.data()};
                jpeg_read_scanlines(&cinfo, rows, 1);
                for (std::size_t x = 0; x < std::size_t(image.Width); ++x) {
                    std::uint8_t* p = &image.Pixels[(y * std::size_t(image.Width) + x) * 4];
                    // For pixel x = 2 a colour row is read at 6, 7 and 8, a grey row three times
                    // at 2.
                    for (int c = 0; c < 3; ++c) p[c] = row[x * std::size_t(channels) + (channels == 1 ? 0 : std::size_t(c))];
                    p[3] = 255;
                }
            }
            jpeg_finish_decompress(&cinfo);
        }
    }
    // Every outcome of the block above passes here (jumped back, refused or decoded), and the
    // throws come after it, so the decompressor is released in each case.
    jpeg_destroy_decompress(&cinfo);
    if (failed) throw EPaperFileError("\"" + fileName + "\" is not a readable JPEG picture: " + err.Message);
    if (!sizeAllowed) {
        try {
            // Called for its error message; the error is rethrown so that callers meet one
            // exception type for a bad picture file.
            CheckPictureSize(headerWidth, headerHeight, maxSide, "\"" + fileName + "\"");
        } catch (const EQuilloraError& e) {
            throw EPaperFileError(e.what());
        }
    }
    if (image.Width <= 0 || image.Height <= 0) throw EPaperFileError("\"" + fileName + "\" has no pixels");
    if (err.EndedEarly) throw EPaperFileError("\"" + fileName + "\" is not a whole JPEG picture: its data ends early");
    return image;
}

TRGBAImage LoadJPEGFile(const std::string& fileName, int maxSide)
{
    const std::vector<std::uint8_t> data = ReadAll(fileName);
    return DecodeJPEG(data, fileName, maxSide);
}

TRGBAImage LoadPNGFile(const std::string& fileName, int maxSide)
{
    TBitmap32 bitmap;
    bool alpha = false;
    try {
        LoadPNGFileIntoBitmap32(bitmap, fileName, alpha, maxSide);
    } catch (const EQuilloraError& e) {
        throw EPaperFileError("\"" + fileName + "\" is not a readable PNG picture: " + e.what());
    }
    if (bitmap.Empty()) throw EPaperFileError("\"" + fileName + "\" has no pixels");
    TRGBAImage image{bitmap.Width(), bitmap.Height(), {}};
    image.Pixels.reserve(std::size_t(image.Width) * std::size_t(image.Height) * 4);
    // TColor32 keeps alpha in the top byte, then red, green and blue. The shifts put them in RGBA
    // order: 0x80FF4020 becomes FF, 40, 20, 80.
    for (TColor32 c : bitmap.Pixels())
        for (int shift : {16, 8, 0, 24}) image.Pixels.push_back(std::uint8_t((c >> shift) & 0xFFu));
    return image;
}

std::string FactoryPaperFile(const std::string& dataFolder, int sheet)
{
    return dataFolder + "Data/Paper/Xuan/PaperData" + std::to_string(sheet) + ".qim";
}

std::string PictureFileStamp(const std::string& fileName)
{
    namespace fs = std::filesystem;
    // The error_code overloads report a missing file without throwing, and either failure gives
    // the empty stamp.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fileName, ec);
    if (ec) return {};
    const fs::file_time_type changed = fs::last_write_time(fileName, ec);
    if (ec) return {};
    return fileName + '|' + std::to_string(size) + '|' + std::to_string(changed.time_since_epoch().count());
}

std::string FactoryDisorderFile(const std::string& dataFolder) { return dataFolder + "Data/Paper/Xuan/DisorderMap.png"; }

std::string FactoryNoiseFile(const std::string& dataFolder, bool smooth)
{
    return dataFolder + (smooth ? "Data/Noise/SmoothNoiseMap.png" : "Data/Noise/NoiseMap.png");
}

void UploadImage(TGLTexture& texture, const TRGBAImage& image, bool repeat, bool mipmaps)
{
    // The mipmapped filter only once the picture is in: applied to new, empty storage it would
    // build the chain from texels the upload then replaces.
    texture.InitFormatSize(image.Width, image.Height, TGLTextureFormat::tfRGBA);
    texture.SetWrap(repeat ? TGLTextureWrap::twRepeat : TGLTextureWrap::twClampToEdge);
    texture.SetMagFilter(TGLMagFilter::maLinear);
    // Pictures list their top row first; GL's row 0 is the bottom one.
    const std::size_t stride = std::size_t(image.Width) * 4;
    // The flip goes into a buffer of its own, leaving the image as it was. With a height of 3, row
    // 0 goes to row 2, row 1 stays, and row 2 goes to row 0.
    std::vector<std::byte> flipped(image.Pixels.size());
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(flipped.data() + std::size_t(image.Height - 1 - y) * stride, image.Pixels.data() + std::size_t(y) * stride,
                    stride);
    WriteTextureRect(texture, {0, 0, image.Width, image.Height}, GL_UNSIGNED_BYTE, flipped);
    // The smaller levels come from the flipped bytes too, so every level has the same row order as
    // level 0.
    if (mipmaps) WriteMipmapChain(texture, flipped);
}

bool LoadFactoryInputs(TGLMaterialLibrary& mlInput, const std::string& dataFolder, int sheet)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The paths are joined by plain concatenation, so dataFolder must bring its trailing
    // delimiter. With the error code, a folder that cannot be examined counts as absent instead of
    // throwing.
    if (dataFolder.empty() || !fs::is_directory(dataFolder + "Data/Paper/Xuan", ec)) return false;
    // A sheet outside the range takes the nearest one: 0 loads sheet 1 and 7 loads sheet 3.
    const TRGBAImage paper = LoadJPEGFile(FactoryPaperFile(dataFolder, std::clamp(sheet, 1, 3)), MaxSimTextureSize());
    const TRGBAImage disorder = LoadPNGFile(FactoryDisorderFile(dataFolder), MaxSimTextureSize());
    const TRGBAImage noise = LoadPNGFile(FactoryNoiseFile(dataFolder, false), MaxSimTextureSize());
    const TRGBAImage smooth = LoadPNGFile(FactoryNoiseFile(dataFolder, true), MaxSimTextureSize());
    auto texture = [&](const char* name) -> TGLTexture& {
        TGLLibMaterial* m = mlInput.ByName(name);
        if (!m) throw EPaperFileError(std::string("The input library has no texture \"") + name + "\"");
        return m->Texture();
    };
    UploadImage(texture("PaperHeightField"), paper, true, true);
    UploadImage(texture("DisorderMap"), disorder, true, false);
    UploadImage(texture("NoiseMap"), noise, true, false);
    UploadImage(texture("SmoothNoiseMap"), smooth, true, false);
    return true;
}

} // namespace quillora
