#include "engine/gpu/GPUTextureBuffer.h"

#include <algorithm>
#include <istream>
#include <span>
#include <new>
#include <ostream>
#include <string>

namespace quillora {

GLenum TransferPixelType(TGLTextureFormat format, bool asFloat)
{
    return asFloat ? GLenum(GL_FLOAT) : GLPixelType(format);
}

GLenum TransferPixelType(TGLTextureFormat format, const TReadBackOptions& options)
{
    if (options.AsFloat) return GL_FLOAT;
    return options.AsBytes ? GLenum(GL_UNSIGNED_BYTE) : GLPixelType(format);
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
    if (FOptions.QuarterTilesOnly) return {column * columnStep, row * rowStep, columnStep, rowStep};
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
        FPixelType = TransferPixelType(source.Format(), FOptions);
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

std::vector<std::pair<int, int>> TGPUTextureBuffer::DumpPieces() const
{
    if (!FTiled) return {{-1, -1}};
    std::vector<std::pair<int, int>> pieces;
    if (FUseStrips) {
        for (int r = 0; r < 4; ++r) pieces.push_back({0, r});
    } else {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) pieces.push_back({c, r});
    }
    return pieces;
}

std::int64_t TGPUTextureBuffer::DumpFileBytes(int width, int height, GLenum pixelType) const
{
    TDumpExpectation e;
    e.TexelBytes = 4 * GLPixelTypeBytes(pixelType);
    e.QuarterTiles = FTiled && !FUseStrips && FOptions.QuarterTilesOnly;
    return quillora::DumpFileBytes(width, height, e);
}

namespace {

void PutInt32LE(std::ostream& stream, std::int32_t v)
{
    const std::uint32_t u = std::uint32_t(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    stream.write(b, 4);
}

} // namespace

void TGPUTextureBuffer::SaveDump(std::ostream& stream, TGLTexture& texture)
{
    MakeCurrent();
    texture.Handle();
    const int w = texture.AllocatedWidth(), h = texture.AllocatedHeight();
    if (FTiled && !FUseStrips && (w % 4 != 0 || h % 4 != 0))
        throw EBadDumpError("Cannot dump " + texture.Label() + " in tiles: " + std::to_string(w) + " x " +
                            std::to_string(h) + " is not a multiple of 4 each way");
    PutInt32LE(stream, w);
    PutInt32LE(stream, h);
    if (!stream) throw EGPUTransferError("writing the header of " + texture.Label() + " failed");
    for (const auto& [c, r] : DumpPieces()) SaveTextureToStream(stream, texture, c, r);
}

void TGPUTextureBuffer::LoadDump(std::istream& stream, std::int64_t fileBytes, TGLTexture& texture, bool setSize,
                                 const float* clearColor)
{
    char head[DumpHeaderBytes];
    stream.read(head, DumpHeaderBytes);
    const GLenum uploadType = TransferPixelType(texture.Format(), FOptions);
    const bool signedBytes = FOptions.SignedBytes && uploadType == GL_UNSIGNED_BYTE;
    TDumpExpectation expect;
    if (!setSize) {
        expect.Width = texture.Width();
        expect.Height = texture.Height();
        expect.MapLabel = texture.Label();
    }
    expect.TexelBytes = 4 * GLPixelTypeBytes(uploadType);
    expect.QuarterTiles = FTiled && !FUseStrips && FOptions.QuarterTilesOnly;
    expect.WholeTiles = FTiled && !FUseStrips && !FOptions.QuarterTilesOnly;
    const TDumpSize dumped = CheckDumpHeader(std::string_view(head, std::size_t(stream.gcount())), fileBytes, expect);
    const int w = dumped.Width, h = dumped.Height;
    MakeCurrent();
    if (setSize && (texture.Width() != w || texture.Height() != h)) texture.SetSize(w, h);
    texture.Handle();
    SetLayout(w, h, uploadType);
    const bool partial = FTiled && !FUseStrips && FOptions.QuarterTilesOnly && (w % 4 != 0 || h % 4 != 0);
    if (partial) {
        const float zero[4] = {0, 0, 0, 0};
        const float* c = clearColor ? clearColor : zero;
        std::vector<float> fill(std::size_t(w) * std::size_t(h) * 4);
        for (std::size_t i = 0; i < fill.size(); ++i) fill[i] = c[i % 4];
        WriteTextureRect(texture, {0, 0, w, h}, GL_FLOAT, std::as_bytes(std::span(fill)));
    }
    struct TFree { TGPUTextureBuffer& B; ~TFree() { B.FreeBuffers(); } } free{*this};
    for (const auto& [c, r] : DumpPieces()) {
        LoadFromStream(stream, c, r);
        if (signedBytes)
            for (std::byte& b : FData) {
                const int v = std::clamp(int(std::int8_t(b)), 0, 127);
                b = std::byte((v * 255 + 63) / 127);
            }
        WriteToTexture(texture, c, r);
    }
}

} // namespace quillora
