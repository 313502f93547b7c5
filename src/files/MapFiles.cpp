// Single textures and image files: the file manager's map commands.
#include "files/FileIOManager.h"

#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/gpu/GPUTextureBuffer.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/FormatConverter.h"
#include "files/ImageFiles.h"
#include "foundation/Files.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace quillora {

namespace {

std::string UpperExtension(const std::string& fileName)
{
    std::string ext = std::filesystem::path(fileName).extension().string();
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Colour channels inverted, amounts (alpha) kept: how the settled paint is shown in its file.
void NegateColours(TBitmap32& b)
{
    for (TColor32& c : b.Pixels()) c = (c & 0xFF000000u) | (~c & 0x00FFFFFFu);
}

std::string EncodeByExtension(const TBitmap32& b, const std::string& fileName, bool useAlpha, int jpgQuality)
{
    const std::string ext = UpperExtension(fileName);
    if (ext == ".PNG") return EncodePNG(b, useAlpha);
    if (ext == ".JPG" || ext == ".JPEG") return EncodeJPEG(b, jpgQuality);
    return EncodeBMP(b);
}

} // namespace

bool TFileIOManager::Fail(const std::string& message)
{
    LastErrorMsg = message;
    Log(message);
    return false;
}

bool TFileIOManager::SaveTextureToBitmap(TGLTexture& tex, TBitmap32& target, bool useAlpha, bool inPieces)
{
    try {
        TGPUTextureBuffer b;
        b.Init(inPieces, F.Context, {true, false, false, false, true});  // strips keep the rows in order
        const int w = tex.Width(), h = tex.Height();
        TBitmap32 out(w, h);
        std::vector<std::pair<int, int>> pieces = inPieces ? std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}
                                                           : std::vector<std::pair<int, int>>{{-1, -1}};
        for (const auto& [c, r] : pieces) {
            if (tex.Format() == TGLTextureFormat::tfRGBAFloat32)
                throw EQuilloraError("only 8-bit and half-float maps make pictures; " + tex.Label() + " is not one");
            b.ReadFromGPU(tex, c, r);
            const TGLTexelRect rect = b.PieceRect(c, r);
            const auto* p = reinterpret_cast<const std::uint8_t*>(b.Data().data());
            for (int y = 0; y < rect.Height; ++y)
                for (int x = 0; x < rect.Width; ++x, p += 4)
                    out.SetPixel(x, h - 1 - (rect.Y + y),
                                 (TColor32(useAlpha ? p[3] : 255) << 24) | (TColor32(p[0]) << 16) | (TColor32(p[1]) << 8) | p[2]);
            b.FreeBuffers();
        }
        target = std::move(out);
        return true;
    } catch (const EQuilloraError& e) {
        LastErrorMsg = e.what();
        return false;
    }
}

bool TFileIOManager::SaveTextureToImageFile(TGLTexture& tex, const std::string& fileName, bool useAlpha, bool inPieces,
                                            int jpgQuality)
{
    Log("Saving Bitmap to file " + fileName);
    TBitmap32 b;
    if (!SaveTextureToBitmap(tex, b, useAlpha, inPieces)) return false;
    try {
        WriteFileAside(fileName, EncodeByExtension(b, fileName, useAlpha, jpgQuality), {.RemoveLeftovers = true});
        return true;
    } catch (const EQuilloraError& e) {
        LastErrorMsg = e.what();
        return false;
    }
}

namespace {

// The picture of a file, or a message and code (1 size, 2 not a picture). The file is checked
// before it is read: a regular file no larger than the largest picture the GPU takes could be
// stored in (32-bit pixels, uncompressed, with room for headers); a pipe, a device or a file of
// gigabytes is refused with a message instead of being read into memory.
bool ReadPicture(const std::string& fileName, bool checkMultipleOf4, TBitmap32& picture, std::string& message, int& code)
{
    try {
        GLint maxSide = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        picture = ReadPictureFile(fileName, int(maxSide));
    } catch (const EQuilloraError& e) {
        // Each decoder says what is wrong with the file; an unknown kind says so itself.
        message = e.what();
        code = 2;
        return false;
    }
    if (checkMultipleOf4 && (picture.Width() % 4 != 0 || picture.Height() % 4 != 0)) {
        message = "Image dimensions need to be multiples of 4.";
        code = 1;
        return false;
    }
    return true;
}

} // namespace

bool TFileIOManager::LoadGLTextureFromFile(TGLTexture& tex, const std::string& fileName)
{
    TBitmap32 picture;
    std::string message;
    int code = 0;
    if (!ReadPicture(fileName, false, picture, message, code)) return Fail(message);
    try {
        if (tex.Width() != picture.Width() || tex.Height() != picture.Height()) tex.SetSize(picture.Width(), picture.Height());
        const std::vector<std::uint8_t> texels = BitmapToTexels(picture);
        WriteTextureRect(tex, {0, 0, picture.Width(), picture.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
        tex.SetDisabled(false);
        return true;
    } catch (const EQuilloraError& e) {
        return Fail(e.what());
    }
}

bool TFileIOManager::LoadTextureRawFromImageFile(TGLTexture& tex, const std::string& fileName, bool checkMultipleOf4,
                                                 int* code)
{
    if (!checkMultipleOf4) return LoadGLTextureFromFile(tex, fileName);
    TBitmap32 picture;
    std::string message;
    int c = 0;
    if (!ReadPicture(fileName, true, picture, message, c)) {
        if (code) *code = c;
        return Fail(message);
    }
    return LoadGLTextureFromFile(tex, fileName);
}

bool TFileIOManager::UserSaveDryMaskMapToFile(const std::string& fileName, bool settledPaint)
{
    if (!F.Sim) return Fail("No simulation to save the map of");
    TGLMatLibPingPong& set = F.Sim->DryPaintSet();
    // By the map's own roles: a repair pass may have exchanged this map's copies alone.
    set.CopyPingToPong(set.IndexOf(settledPaint ? "DryPaintMap" : "DryMaskMap"));
    TGLTexture& map = set.Write(settledPaint ? "DryPaintMap" : "DryMaskMap");
    TBitmap32 b;
    if (!SaveTextureToBitmap(map, b, true, false)) return false;
    if (settledPaint) NegateColours(b);
    try {
        WriteFileAside(fileName, EncodeByExtension(b, fileName, true, 95), {.RemoveLeftovers = true});
        return true;
    } catch (const EQuilloraError& e) {
        return Fail(e.what());
    }
}

bool TFileIOManager::LoadDryMaskMapFromFile(const std::string& fileName, bool settledPaint)
{
    if (!F.Sim) return Fail("No simulation to load the map into");
    TBitmap32 picture;
    std::string message;
    int code = 0;
    if (!ReadPicture(fileName, true, picture, message, code)) return Fail(message);
    TGLMatLibPingPong& set = F.Sim->DryPaintSet();
    const char* name = settledPaint ? "DryPaintMap" : "DryMaskMap";
    TGLTexture& ping = set.Read(name);
    if (picture.Width() != ping.Width() || picture.Height() != ping.Height())
        return Fail("The picture is " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                        ", the map " + std::to_string(ping.Width()) + " x " + std::to_string(ping.Height()));
    if (settledPaint) NegateColours(picture);
    try {
        const std::vector<std::uint8_t> texels = BitmapToTexels(picture);
        WriteTextureRect(ping, {0, 0, ping.Width(), ping.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
        set.CopyPingToPong(set.IndexOf(name));  // by the map's own roles, as above
        // The wet mask follows the marks now on the paper; a lite artwork becomes a full one (the
        // marks need the full-mode passes), and one step settles the maps together.
        F.Sim->RegenerateWetMaskFromDryMask();
        if (F.Sim->LiteMode() && F.Converter) F.Converter->ConvertLiteToFull(true);
        F.Sim->Stepper().Progress(0.0, false);
        return true;
    } catch (const EQuilloraError& e) {
        return Fail(e.what());
    }
}

} // namespace quillora
