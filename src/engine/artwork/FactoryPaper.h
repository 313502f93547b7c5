#pragma once
// The factory paper and noise pictures under the Default data folder, and their upload into the
// simulation's input textures.
//
//   Data/Paper/Xuan/PaperData1.qim .. 3   paper height fields (JPEG, grey)
//   Data/Paper/Xuan/DisorderMap.png        pinning disorder (r cloudy, g fine, b fibre grain)
//   Data/Noise/NoiseMap.png                256 x 256 white noise
//   Data/Noise/SmoothNoiseMap.png          160 x 160 smooth noise

#include "foundation/QuilloraError.h"
#include "gl/GLMaterialLibrary.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillora {

// A picture file that is missing, unreadable or not what its name promises.
class EPaperFileError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// An 8-bit picture, RGBA, row 0 at the top.
struct TRGBAImage {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;  // Width x Height x 4
};

// Decodes a JPEG (grey or colour) into RGBA (grey replicated, alpha 255). Throws EPaperFileError
// naming the file for anything that is not a complete JPEG picture, and for a size beyond the
// rule of every picture reader (CheckPictureSize with maxSide, checked before decoding).
TRGBAImage DecodeJPEG(std::span<const std::uint8_t> data, const std::string& fileName, int maxSide);
TRGBAImage LoadJPEGFile(const std::string& fileName, int maxSide);
// A PNG file through the foundation's decoder, as RGBA.
TRGBAImage LoadPNGFile(const std::string& fileName, int maxSide);

// Names the content of a picture file by its path, size and last change: two equal stamps name
// the same picture. "" for a file that cannot be examined.
std::string PictureFileStamp(const std::string& fileName);

// The path of a factory picture below the data folder (with its trailing delimiter).
std::string FactoryPaperFile(const std::string& dataFolder, int sheet);  // sheet 1..3
std::string FactoryDisorderFile(const std::string& dataFolder);
std::string FactoryNoiseFile(const std::string& dataFolder, bool smooth);

// Uploads a picture into texture as RGBA8 (the picture's rows go bottom-up, as GL counts them),
// with repeat wrap and mipmaps when asked. Needs the context.
void UploadImage(TGLTexture& texture, const TRGBAImage& image, bool repeat, bool mipmaps);

// Loads every factory picture into the input library ("PaperHeightField" takes sheet `sheet`).
// All files are decoded before any texture changes, so a damaged file leaves the textures as
// they were; then throws EPaperFileError. Returns false (and changes nothing) when the data
// folder is empty or has no paper folder. Needs the context.
bool LoadFactoryInputs(TGLMaterialLibrary& mlInput, const std::string& dataFolder, int sheet = 1);

} // namespace quillora
