#pragma once
// Texel data between a texture and main memory, whole or piece by piece (four full-width strips
// or a 4 x 4 grid of tiles), and to and from streams. Artwork files save and load every map
// this way.

#include "gl/GLContext.h"
#include "gl/GLTextureTransfer.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace quillora {

// A transfer that failed: allocation, GL error, short stream, size mismatch.
class EGPUTransferError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// Chosen by the artwork file code before a save or load.
struct TReadBackOptions {
    bool InStrips = false;  // piece mode uses 4 strips instead of 4 x 4 tiles
    bool AsFloat = false;   // transfer every format as 32-bit floats
};

// The pixel type a texture format travels as: GL_UNSIGNED_BYTE for 8-bit maps (all eight bits;
// signed bytes would drop the low bit of every value), GL_HALF_FLOAT, GL_FLOAT; GL_FLOAT when
// asFloat.
GLenum TransferPixelType(TGLTextureFormat format, bool asFloat);

// One transfer: Init, read or load, write or save, FreeBuffers. Pieces: column -1 and row -1
// (or any values) when not tiled; strips: column 0, row 0..3; tiles: column 0..3, row 0..3.
// The last strip, column and row of tiles take the remainder, so sizes that are not multiples
// of 4 lose no texels.
class TGPUTextureBuffer {
public:
    // context (may be nullptr: the current one) is made current around every GL transfer.
    void Init(bool tiled, TGLContext* context, TReadBackOptions options = {});

    // Reads the whole texture or one piece into the buffer. Throws EGPUTransferError "Error
    // reading data from GPU side[ in tiles]: <cause>" on a GL error or a failed allocation.
    void ReadFromGPU(TGLTexture& source, int column, int row);
    // Uploads the buffer into the whole texture or the piece's place; the texture must already
    // have storage of Width() x Height() and the buffer must hold exactly that piece.
    void WriteToTexture(TGLTexture& texture, int column, int row);
    // Writes the buffer (whole or the piece's bytes); throws on a failed stream.
    void SaveToStream(std::ostream& stream) const;
    // Sets the layout a load expects (from the file): size and pixel type.
    void SetLayout(int width, int height, GLenum pixelType);
    // Reads the whole image or the piece's bytes into the buffer; throws on a short stream.
    void LoadFromStream(std::istream& stream, int column, int row);

    // Read the texture and write it to the stream (then free the buffer).
    void SaveTextureToStream(std::ostream& stream, TGLTexture& texture, int column, int row);
    // Read from the stream and upload into the texture (then free the buffer).
    void LoadTextureFromStream(std::istream& stream, TGLTexture& texture, int column, int row);
    void FreeBuffers();

    // Texel rectangle of a piece (the whole texture when not tiled).
    TGLTexelRect PieceRect(int column, int row) const;
    std::int64_t PieceBytes(int column, int row) const;

    bool Tiled() const { return FTiled; }
    bool UseStrips() const { return FUseStrips; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    GLenum PixelType() const { return FPixelType; }
    int BytesPerChannel() const { return GLPixelTypeBytes(FPixelType); }
    std::int64_t TotalBytes() const { return RGBABytes(FWidth, FHeight, FPixelType); }
    const std::vector<std::byte>& Data() const { return FData; }

private:
    void Allocate(std::int64_t bytes);
    void MakeCurrent();

    TGLContext* FContext = nullptr;
    TReadBackOptions FOptions;
    bool FTiled = false;
    bool FUseStrips = false;
    int FWidth = 0, FHeight = 0;
    GLenum FPixelType = GL_UNSIGNED_BYTE;
    std::vector<std::byte> FData;  // the single buffer: whole image or one piece
};

} // namespace quillora
