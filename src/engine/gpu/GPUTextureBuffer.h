#pragma once
// Texel data between a texture and main memory, whole or piece by piece (four full-width strips
// or a 4 x 4 grid of tiles), and to and from streams. Artwork files save and load every map
// this way.

#include "engine/gpu/DumpHeader.h"
#include "gl/GLContext.h"
#include "gl/GLTextureTransfer.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>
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
    // Tiles of exactly (W/4) x (H/4) texels, as older documents laid them: the texels beyond
    // them were never stored. Off: the last column and row of tiles take the remainder.
    bool QuarterTilesOnly = false;
    // 8-bit maps of older documents: signed bytes 0..127 standing for 0..1, scaled back to
    // 0..255 on loading (a bit of each value was lost when they were written).
    bool SignedBytes = false;
    // Every format as 8-bit bytes (0..1, clamped): the texel form of documents stored in bytes,
    // whatever precision a map has in memory.
    bool AsBytes = false;
};


// The pixel type a texture format travels as: GL_UNSIGNED_BYTE for 8-bit maps (all eight bits;
// signed bytes would drop the low bit of every value), GL_HALF_FLOAT, GL_FLOAT; GL_FLOAT when
// asFloat.
GLenum TransferPixelType(TGLTextureFormat format, bool asFloat);
// The type a map travels as under these options (floats before bytes).
GLenum TransferPixelType(TGLTextureFormat format, const TReadBackOptions& options);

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

    // ---- Texture dumps: width and height as little-endian int32, then the texels of every
    // piece in order (whole; strips 0..3; tiles column block by column block, rows 0..3 in
    // each). The component type is the transfer type (bytes, halves, floats; floats whatever
    // the format with AsFloat). Init chooses whole or pieces first.
    static constexpr int DumpHeaderBytes = DumpHeaderSize;
    // The pieces in file order as (column, row).
    std::vector<std::pair<int, int>> DumpPieces() const;
    // Bytes of the dump file of a width x height texture travelling as pixelType.
    std::int64_t DumpFileBytes(int width, int height, GLenum pixelType) const;
    // Reads the texture back piece by piece into the stream, one piece in memory at a time.
    // Tiles of a texture whose sides are not multiples of 4 are refused (EBadDumpError): the
    // tile layout cannot hold every texel of it.
    void SaveDump(std::ostream& stream, TGLTexture& texture);
    // Loads a dump of fileBytes bytes. Everything is checked before the first upload: the
    // header must give the texture's size (with setSize any size 1..MaxDumpSide, which the
    // texture then takes) and the file must be exactly as long as that size needs. Throws
    // EBadDumpError naming the problem (the texture is then untouched), EGPUTransferError for a
    // failed upload. Texels that quarter tiles never held take clearColor.
    void LoadDump(std::istream& stream, std::int64_t fileBytes, TGLTexture& texture, bool setSize,
                  const float* clearColor = nullptr);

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
