#include "engine/gpu/GPUTextureBuffer.h"

#include <istream>
#include <new>
#include <ostream>
#include <string>

namespace quillora {

GLenum TransferPixelType(TGLTextureFormat format, bool asFloat)
{
    return asFloat ? GLenum(GL_FLOAT) : GLPixelType(format);
}

void TGPUTextureBuffer::Init(bool tiled, TGLContext* context, TReadBackOptions options)
{
    FContext = context;
    FOptions = options;
    FTiled = tiled;
    FUseStrips = options.InStrips;
    FWidth = FHeight = 0;
    FPixelType = GL_UNSIGNED_BYTE;
    FreeBuffers();
}

void TGPUTextureBuffer::MakeCurrent()
{
    if (FContext) FContext->MakeCurrent();
}

TGLTexelRect TGPUTextureBuffer::PieceRect(int column, int row) const
{
    if (!FTiled) return {0, 0, FWidth, FHeight};
    const int rowStep = FHeight / 4;
    if (row < 0 || row > 3) throw EGPUTransferError("piece row " + std::to_string(row) + " outside 0..3");
    const int y = row * rowStep, h = row == 3 ? FHeight - 3 * rowStep : rowStep;
    if (FUseStrips) {
        if (column != 0) throw EGPUTransferError("strip column " + std::to_string(column) + " is not 0");
        return {0, y, FWidth, h};
    }
    if (column < 0 || column > 3) throw EGPUTransferError("tile column " + std::to_string(column) + " outside 0..3");
    const int columnStep = FWidth / 4;
    const int x = column * columnStep, w = column == 3 ? FWidth - 3 * columnStep : columnStep;
    return {x, y, w, h};
}

std::int64_t TGPUTextureBuffer::PieceBytes(int column, int row) const
{
    TGLTexelRect r = PieceRect(column, row);
    return RGBABytes(r.Width, r.Height, FPixelType);
}

void TGPUTextureBuffer::Allocate(std::int64_t bytes)
{
    try {
        FData.assign(std::size_t(bytes), std::byte{0});
    } catch (const std::bad_alloc& e) {
        FData.clear();
        throw EGPUTransferError(std::string(e.what()) + " (asking for " + std::to_string(TotalBytes() / 1048576) +
                                "MB of main RAM)");
    }
}

void TGPUTextureBuffer::ReadFromGPU(TGLTexture& source, int column, int row)
{
    const char* where = FTiled ? "Error reading data from GPU side in tiles: " : "Error reading data from GPU side: ";
    try {
        MakeCurrent();
        source.Handle();
        FPixelType = TransferPixelType(source.Format(), FOptions.AsFloat);
        FWidth = source.AllocatedWidth();
        FHeight = source.AllocatedHeight();
        TGLTexelRect rect = PieceRect(column, row);
        Allocate(RGBABytes(rect.Width, rect.Height, FPixelType));
        ReadTextureRect(source, rect, FPixelType, FData);
    } catch (const EQuilloraError& e) {
        FData.clear();
        throw EGPUTransferError(where + std::string(e.what()));
    }
}

void TGPUTextureBuffer::WriteToTexture(TGLTexture& texture, int column, int row)
{
    MakeCurrent();
    texture.Handle();
    if (texture.AllocatedWidth() != FWidth || texture.AllocatedHeight() != FHeight)
        throw EGPUTransferError("upload into " + texture.Label() + ": texture is " +
                                std::to_string(texture.AllocatedWidth()) + " x " +
                                std::to_string(texture.AllocatedHeight()) + ", data is " + std::to_string(FWidth) +
                                " x " + std::to_string(FHeight));
    TGLTexelRect rect = PieceRect(column, row);
    if (std::int64_t(FData.size()) != RGBABytes(rect.Width, rect.Height, FPixelType))
        throw EGPUTransferError("upload into " + texture.Label() + ": " + std::to_string(FData.size()) +
                                " bytes for a piece of " + std::to_string(RGBABytes(rect.Width, rect.Height, FPixelType)));
    try {
        WriteTextureRect(texture, rect, FPixelType, FData);
    } catch (const EQuilloraError& e) {
        throw EGPUTransferError(e.what());
    }
}

void TGPUTextureBuffer::SaveToStream(std::ostream& stream) const
{
    stream.write(reinterpret_cast<const char*>(FData.data()), std::streamsize(FData.size()));
    if (!stream) throw EGPUTransferError("writing " + std::to_string(FData.size()) + " bytes of texels failed");
}

void TGPUTextureBuffer::SetLayout(int width, int height, GLenum pixelType)
{
    FWidth = width;
    FHeight = height;
    FPixelType = pixelType;
}

void TGPUTextureBuffer::LoadFromStream(std::istream& stream, int column, int row)
{
    const std::int64_t bytes = PieceBytes(column, row);
    Allocate(bytes);
    stream.read(reinterpret_cast<char*>(FData.data()), std::streamsize(bytes));
    if (stream.gcount() != std::streamsize(bytes)) {
        FData.clear();
        throw EGPUTransferError("texel data ends after " + std::to_string(stream.gcount()) + " of " +
                                std::to_string(bytes) + " bytes");
    }
}

void TGPUTextureBuffer::SaveTextureToStream(std::ostream& stream, TGLTexture& texture, int column, int row)
{
    struct TFree { TGPUTextureBuffer& B; ~TFree() { B.FreeBuffers(); } } free{*this};
    ReadFromGPU(texture, column, row);
    SaveToStream(stream);
}

void TGPUTextureBuffer::LoadTextureFromStream(std::istream& stream, TGLTexture& texture, int column, int row)
{
    struct TFree { TGPUTextureBuffer& B; ~TFree() { B.FreeBuffers(); } } free{*this};
    LoadFromStream(stream, column, row);
    WriteToTexture(texture, column, row);
}

void TGPUTextureBuffer::FreeBuffers()
{
    FData.clear();
    FData.shrink_to_fit();
}

} // namespace quillora
