#pragma once
// Pictures in memory as files: PNG (libpng), JPEG (libjpeg-turbo) and 32-bit BMP, for previews
// and the map commands.

#include "foundation/Bitmap32.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// RGBA PNG, or RGB without alpha.
std::string EncodePNG(const TBitmap32& bitmap, bool withAlpha);
// The same with the filtered rows in the caller's buffer, so repeated pictures reuse its memory.
std::string EncodePNG(const TBitmap32& bitmap, bool withAlpha, std::vector<std::byte>& filtered);
// Baseline JPEG of the colour channels at quality 1..100.
std::string EncodeJPEG(const TBitmap32& bitmap, int quality);
std::string EncodeBMP(const TBitmap32& bitmap);
// Decodes a PNG, JPEG or BMP picture by its first bytes. Throws EQuilloraError for anything
// else or a damaged picture.
// A picture's sides are at most maxSide (the largest texture of the GPU it is for) and its pixels
// within the readers' cap; beyond them it is refused with EQuilloraError.
TBitmap32 DecodeImage(std::string_view bytes, int maxSide);
// The largest file that can hold a picture of at most maxSide a side: its pixels uncompressed at
// 32 bits with 2 % and 1 MiB to spare for headers, row filters and stored deflate blocks.
std::uint64_t MaxPictureFileBytes(int maxSide);
// The largest side a picture read without a GPU at hand may have (the largest texture any GPU
// of ours offers).
inline constexpr int MaxPictureSide = 16384;
// The picture in a file, for a GPU of maxSide texels a side. The file is checked before it is
// read: a regular file of at most MaxPictureFileBytes(maxSide); a pipe, a device or a file of
// gigabytes is refused unread. Throws EQuilloraError with the reader's or decoder's message.
TBitmap32 ReadPictureFile(const std::string& fileName, int maxSide);
// RGBA bytes with the bitmap's bottom row first, as texture rows run.
std::vector<std::uint8_t> BitmapToTexels(const TBitmap32& bitmap);
// Area average of the picture down to width x height (each at most the picture's).
TBitmap32 ShrinkBitmap(const TBitmap32& bitmap, int width, int height);

} // namespace quillora
