#include "files/TextureDump.h"

#include "engine/gpu/GLMatLibPingPong.h"
#include "files/BmpFile.h"
#include "files/Container.h"
#include "foundation/Console.h"
#include "foundation/Files.h"
#include "gl/GLMaterialLibrary.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora {

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

int Ms(TClock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - since).count());
}

void Log(const std::string& line, std::uint8_t colour = 0, bool noDuplicate = false)
{
    if (auto* c = Console()) c->Display(line, colour, noDuplicate);
}

constexpr std::uint8_t ColourRed = 1;

std::string PathIn(const std::string& folder, std::string_view name)
{
    return folder.empty() ? std::string(name) : (fs::path(folder) / std::string(name)).string();
}

// An ostream writing through an aside file, so a dump is either whole or absent.
class TAsideBuf : public std::streambuf {
public:
    explicit TAsideBuf(TFileAside& f) : FFile(f) { setp(FBuf.data(), FBuf.data() + FBuf.size()); }
    int sync() override
    {
        FFile.Write(pbase(), std::size_t(pptr() - pbase()));
        setp(FBuf.data(), FBuf.data() + FBuf.size());
        return 0;
    }
    int_type overflow(int_type c) override
    {
        sync();
        if (c != traits_type::eof()) {
            *pptr() = char(c);
            pbump(1);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        sync();
        FFile.Write(s, std::size_t(n));
        return n;
    }

private:
    TFileAside& FFile;
    std::array<char, 65536> FBuf{};
};

void WriteBmpOf(TGLTexture& texture, const std::string& path, TGLContext* context)
{
    if (texture.Format() == TGLTextureFormat::tfRGBAFloat32)
        throw EBadDumpError("only 8-bit and half-float maps have a BMP form; " + texture.Label() + " is not one");
    TGPUTextureBuffer b;
    b.Init(false, context, TReadBackOptions{.AsBytes = true});
    b.ReadFromGPU(texture, -1, -1);
    const auto& d = b.Data();
    const auto pixels = std::span(reinterpret_cast<const std::uint8_t*>(d.data()), d.size());
    WriteFileAside(path, EncodeBmp32(b.Width(), b.Height(), pixels), {.RemoveLeftovers = true});
}

void LoadBmpInto(TGLTexture& texture, const std::string& path, TGLContext* context)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgba = DecodeBmp32(bytes, w, h);
    if (texture.Format() == TGLTextureFormat::tfRGBAFloat32 || w != texture.Width() || h != texture.Height())
        throw EBadDumpError(path + ": the picture is " + std::to_string(w) + " x " + std::to_string(h) + ", the map " +
                            texture.Label() + " is " + std::to_string(texture.Width()) + " x " +
                            std::to_string(texture.Height()));
    if (context) context->MakeCurrent();
    WriteTextureRect(texture, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(rgba)));
}

} // namespace

TReadBackOptions& TextureDumpSwitches()
{
    static TReadBackOptions switches;
    return switches;
}

bool IsNeverDumped(std::string_view name)
{
    static constexpr std::string_view Never[] = {"SupPaintMap", "SeepMap", "Dist0Map", "Dist1Map", "Dist2Map"};
    for (std::string_view n : Never)
        if (n == name) return true;
    return false;
}

bool IsDryMapName(std::string_view name)
{
    return name.find("DryMaskMap") != std::string_view::npos || name.find("DryPaintMap") != std::string_view::npos;
}

const char* LoadRawResultName(TLoadRawResult r)
{
    switch (r) {
    case TLoadRawResult::lrSuc: return "Suc";
    case TLoadRawResult::lrNotFound: return "NotFound";
    case TLoadRawResult::lrSizeZero: return "SizeZero";
    case TLoadRawResult::lrShouldTryAgain: return "ShouldTryAgain";
    }
    return "?";
}

bool SaveTextureRawToFile(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool compress,
                          bool inPieces)
{
    Log("Saving tex " + basePath + " (" + std::to_string(texture.Width()) + " x " + std::to_string(texture.Height()) + ")",
        2, true);
    const auto start = TClock::now();
    {
        TFileAside file(basePath + ".raw", {.Durable = false, .RemoveLeftovers = true});  // a scratch file: the document is what must be durable
        TAsideBuf buf(file);
        std::ostream out(&buf);
        out.exceptions(std::ios::badbit);  // the write's own error (a full disk) reaches the caller
        TGPUTextureBuffer b;
        b.Init(inPieces, context, TextureDumpSwitches());
        b.SaveDump(out, texture);
        out.flush();
        file.Commit();
    }
    const int writeMs = Ms(start);
    const auto zStart = TClock::now();
    if (compress) CompressDumpFile(basePath);
    char line[160];
    std::snprintf(line, sizeof line, "[%15s]: GPU-RD+File-WT %4d ms, File-CP %4d ms", basePath.c_str(), writeMs,
                  compress ? Ms(zStart) : 0);
    Log(line);
    return true;
}

bool TextureDumpExists(const std::string& basePath)
{
    std::error_code ec;
    return fs::exists(basePath + ".z", ec) || fs::exists(basePath + ".raw", ec);
}

TLoadRawResult LoadTextureRawFile(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool inPieces,
                                  bool setSize, const float* clearColor)
{
    const auto start = TClock::now();
    const std::string raw = basePath + ".raw";
    TGPUTextureBuffer b;
    b.Init(inPieces, context, TextureDumpSwitches());
    std::error_code ec;
    const bool hadZ = fs::exists(basePath + ".z", ec);
    if (hadZ) {
        // The inflated size is bounded by what the map can hold: a ".z" declaring more is refused
        // before anything is inflated.
        const int w = setSize ? MaxDumpSide : texture.Width(), h = setSize ? MaxDumpSide : texture.Height();
        const GLenum type = TransferPixelType(texture.Format(), TextureDumpSwitches());
        DecompressDumpFile(basePath + ".z", fs::path(raw).parent_path().string(), std::uint64_t(b.DumpFileBytes(w, h, type)));
    }
    const int dcMs = Ms(start);
    if (!fs::exists(raw, ec)) {
        Log(raw + " not found", ColourRed);
        return TLoadRawResult::lrNotFound;
    }
    const std::int64_t size = std::int64_t(fs::file_size(raw, ec));
    if (size <= TGPUTextureBuffer::DumpHeaderBytes) return TLoadRawResult::lrSizeZero;
    std::ifstream in(raw, std::ios::binary);
    const auto ldStart = TClock::now();
    try {
        b.LoadDump(in, size, texture, setSize, clearColor);
    } catch (const EBadDumpError& e) {
        throw EBadDumpError(raw + ": " + e.what());
    }
    char line[160];
    if (hadZ)
        std::snprintf(line, sizeof line, "[%15s]: File-DC %4d ms, File-LD+GPU-XF %4d ms", basePath.c_str(), dcMs, Ms(ldStart));
    else
        std::snprintf(line, sizeof line, "[%15s]: File-LD+GPU-XF %4d ms", basePath.c_str(), Ms(ldStart));
    Log(line);
    return TLoadRawResult::lrSuc;
}

bool LoadTextureRawWithRetry(TGLTexture& texture, const std::string& basePath, TGLContext* context, bool inPieces,
                             bool setSize, bool, const float* clearColor)
{
    if (!TextureDumpExists(basePath)) {
        Log("Couldn't find file " + basePath + ".z or .raw", ColourRed);
        return false;
    }
    const TLoadRawResult r = LoadTextureRawFile(texture, basePath, context, inPieces, setSize, clearColor);
    if (r == TLoadRawResult::lrSuc) return true;
    Log("Loading " + basePath + ": " + LoadRawResultName(r), ColourRed);
    return false;
}

bool SaveLibraryTextures(TGLMaterialLibrary& library, TGLContext* context, IDialogProgress* progress, bool showNames,
                         bool tileDryMaps, const std::string& folder, bool asBMP, bool compress)
{
    for (int i = 0; i < library.Count(); ++i) {
        TGLLibMaterial& m = library.At(i);
        if (IsNeverDumped(m.Name())) {
            Log("Skipping " + m.Name());
            continue;
        }
        if (progress && showNames) progress->SetMessage("Saving [" + m.Name() + "]");
        if (progress && progress->Aborted()) return false;
        if (asBMP)
            WriteBmpOf(m.Texture(), PathIn(folder, m.Name()) + ".bmp", context);
        else
            SaveTextureRawToFile(m.Texture(), PathIn(folder, m.Name()), context, compress, tileDryMaps && IsDryMapName(m.Name()));
        if (progress) progress->Step();
    }
    return true;
}

bool LoadLibraryTextures(TGLMaterialLibrary& library, TGLContext* context, IDialogProgress* progress, bool showNames,
                         int fileVersion, const std::string& folder)
{
    for (int i = 0; i < library.Count(); ++i) {
        TGLLibMaterial& m = library.At(i);
        if (IsNeverDumped(m.Name())) {
            Log("Skipping " + m.Name());
            continue;
        }
        if (progress && showNames) progress->SetMessage("Loading [" + m.Name() + "]");
        if (progress) progress->Step();
        if (progress && progress->Aborted()) return false;
        const std::string name = (fileVersion < 5 && m.Name() == "Ly0MaskMap") ? std::string("Ly0SDFMap") : m.Name();
        const std::string base = PathIn(folder, name);
        std::error_code ec;
        if (!TextureDumpExists(base) && fs::exists(base + ".bmp", ec)) {
            LoadBmpInto(m.Texture(), base + ".bmp", context);
            continue;
        }
        if (!LoadTextureRawWithRetry(m.Texture(), base, context, fileVersion >= 7 && IsDryMapName(m.Name()), false))
            throw EBadDumpError("The map " + name + " is missing or empty in " + (folder.empty() ? "." : folder));
    }
    return true;
}

void LoadPingPongTextures(TGLMatLibPingPong& set, TGLContext* context, IDialogProgress* progress, bool showNames,
                          bool tileDryMaps, bool loadPong, const std::string& folder)
{
    for (int i = 0; i < set.TextureCount(); ++i) {
        for (TGLLibMaterial* m : {&set.PingMat(i), loadPong ? &set.PongMat(i) : nullptr}) {
            if (!m) continue;
            if (IsNeverDumped(m->Name())) {
                Log("Skipping " + m->Name());
                continue;
            }
            if (progress && showNames) progress->SetMessage("Loading [" + m->Name() + "]");
            const std::string base = PathIn(folder, m->Name());
            if (!LoadTextureRawWithRetry(m->Texture(), base, context, tileDryMaps && IsDryMapName(m->Name()), false))
                throw EBadDumpError("The map " + m->Name() + " is missing or empty in " + (folder.empty() ? "." : folder));
        }
        if (progress) progress->Step();
        if (progress && progress->Aborted()) throw EUserAbort();
    }
}

void SaveExtraTextureDump(TGLTexture& texture, const std::string& name, const std::string& folder,
                          IDialogProgress* progress, bool compress)
{
    Log("Saving " + name + "...");
    if (progress) progress->SetMessage("Saving [" + name + "]");
    SaveTextureRawToFile(texture, PathIn(folder, name), nullptr, compress, true);
}

} // namespace quillora
