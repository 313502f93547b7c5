/*
 * Finds, loads, stores and removes the picture files behind a paper: a paper picture for each
 * level of detail and a disorder map. LoadPaperTextures looks for a preset's own files, falls back
 * to the factory's for each one missing, and decodes both before it changes a texture. Stamps of
 * the files, kept by the simulation, let it skip that work when the same pictures are asked for
 * again. StorePaperPicture puts a checked picture in place through a temporary file, and
 * RemovePaperPresetPictures deletes the names that the other functions work with.
 */
#include "engine/artwork/PaperFolder.h"

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PaintSimDimensions.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace quillora {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 4> SourceExtensions{"qim", "jpg", "jpeg", "jpe"};
constexpr const char* OldTextureName = "PaperTexture_1024.jpg";

bool IsRegularFile(const fs::path& p)
{
    std::error_code ec;
    // A link counts when it leads to a regular file. A missing path or a dangling link gives
    // false, not an exception, because the calls take an error code.
    return fs::is_regular_file(fs::symlink_status(p, ec)) || (fs::is_symlink(fs::symlink_status(p, ec)) && fs::is_regular_file(p, ec));
}

std::vector<std::uint8_t> ReadBounded(const std::string& fileName)
{
    std::error_code ec;
    const fs::file_status st = fs::status(fileName, ec);
    if (ec || !fs::is_regular_file(st)) throw EPaperFileError("\"" + fileName + "\" is not a picture file");
    const auto size = fs::file_size(fileName, ec);
    if (ec) throw EPaperFileError("Cannot read the picture \"" + fileName + "\"");
    // The size is checked before any byte is read, so an oversized file is refused without filling
    // memory. The shift by 20 turns bytes into MiB for the message.
    if (std::int64_t(size) > MaxPaperFileBytes)
        throw EPaperFileError("\"" + fileName + "\" is larger than " + std::to_string(MaxPaperFileBytes >> 20) +
                              " MiB: not a paper picture");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EPaperFileError("Cannot read the picture \"" + fileName + "\"");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TGLTexture& InputOf(TModPaintSim& sim, const char* name)
{
    TGLLibMaterial* m = sim.MLInput().ByName(name);
    if (!m) throw EPaperFileError(std::string("The input library has no texture \"") + name + "\"");
    return m->Texture();
}

} // namespace

std::string PaperPresetFolder(const std::string& paperRoot, const std::string& presetName)
{
    // The name must be a single folder name. The explicit length 3 makes the NUL character part of
    // the search set; without it the string would end before it. An empty result means refused,
    // and FindPaperSource and RemovePaperPresetPictures both check for it.
    if (presetName.empty() || presetName == "." || presetName == ".." ||
        presetName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return {};
    // Plain joining, so paperRoot has to end with a slash: "papers/" and "Oak" give "papers/Oak/".
    return paperRoot + presetName + "/";
}

std::string FindPaperSource(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return {};
    std::error_code ec;
    const fs::path old = fs::path(folder) / OldTextureName;
    const fs::path first = fs::path(folder) / (std::string(PaperDataNames[0]) + ".qim");
    // A picture under the old name becomes the first level's .qim, but only when nothing has that
    // name yet, since the rename would replace it. symlink_status makes even a dangling link count
    // as present.
    if (IsRegularFile(old) && !fs::exists(fs::symlink_status(first, ec))) fs::rename(old, first, ec);  // failure ignored
    for (const char* ext : SourceExtensions) {
        const fs::path p = fs::path(folder) / (name + "." + ext);
        if (IsRegularFile(p)) return p.string();
    }
    return {};
}

TRGBAImage ReadPaperPicture(const std::string& fileName, int maxSide)
{
    const std::vector<std::uint8_t> data = ReadBounded(fileName);
    return DecodeJPEG(data, fileName, maxSide);
}

TPaperTexturesLoaded LoadPaperTextures(TModPaintSim& sim, const std::string& folder, const std::string& factoryDataFolder,
                                       int lod)
{
    // Levels count from 1, so level 1 uses PaperDataNames[0].
    if (lod < 1 || lod > int(PaperDataNames.size())) throw EPaperFileError("No paper level of detail " + std::to_string(lod));
    TPaperTexturesLoaded r;
    const int maxSide = MaxSimTextureSize();
    const std::string name = PaperDataNames[std::size_t(lod - 1)];
    r.TextureFile = FindPaperSource(folder, name);
    const std::string disorderFile = FindPaperSource(folder, DisorderMapName);
    r.DefaultTexture = r.TextureFile.empty();
    r.DefaultDisorder = disorderFile.empty();
    // The two pictures fall back separately. A folder that holds both its own paper and its own
    // disorder map loads without the factory data.
    if ((r.DefaultTexture || r.DefaultDisorder) && factoryDataFolder.empty())
        throw EPaperFileError("The factory paper is not installed (no Default data folder)");
    const std::string paperFile = r.DefaultTexture ? FactoryPaperFile(factoryDataFolder, lod) : r.TextureFile;
    const std::string paperStamp = PictureFileStamp(paperFile);
    const std::string disorderStamp = PictureFileStamp(r.DefaultDisorder ? FactoryDisorderFile(factoryDataFolder) : disorderFile);
    // Both textures are looked up before decoding, so a missing one throws while nothing has
    // changed yet.
    TGLTexture& paperTexture = InputOf(sim, "PaperHeightField");
    TGLTexture& disorderTexture = InputOf(sim, "DisorderMap");
    // The same pictures again (the preset a painting starts with is the factory paper the painting
    // was made with): the textures already hold them, prepared.
    if (sim.HoldsPaperPictures(paperStamp, disorderStamp) && paperTexture.Height() > 0) {
        // No picture is decoded on this path, so the ratio comes from the texture; the height test
        // above keeps the divisor from being zero. The mapping is still applied, as after a full
        // load.
        r.AspectRatio = float(paperTexture.Width()) / float(paperTexture.Height());
        sim.PaperTexMapping.ApplyLoadedTexture(r.AspectRatio);
        return r;
    }
    // Every picture is decoded before any texture changes.
    const TRGBAImage paper = r.DefaultTexture ? LoadJPEGFile(FactoryPaperFile(factoryDataFolder, lod), maxSide)
                                              : ReadPaperPicture(r.TextureFile, maxSide);
    // The factory's disorder map is a PNG, while a preset's own goes through the JPEG decoder.
    const TRGBAImage disorder = r.DefaultDisorder ? LoadPNGFile(FactoryDisorderFile(factoryDataFolder), maxSide)
                                                  : ReadPaperPicture(disorderFile, maxSide);
    UploadImage(paperTexture, paper, true, true);
    UploadImage(disorderTexture, disorder, true, false);
    sim.PrepPaperTextureMap();
    // Noted only after both uploads and the preparation, so a failure on the way does not record
    // the new pictures as held.
    sim.NotePaperPictures(paperStamp, disorderStamp);
    r.AspectRatio = float(paper.Width) / float(paper.Height);
    sim.PaperTexMapping.ApplyLoadedTexture(r.AspectRatio);
    return r;
}

std::string StorePaperPicture(const std::string& source, const std::string& folder, const std::string& baseName,
                              int maxSide)
{
    const std::vector<std::uint8_t> data = ReadBounded(source);
    (void)DecodeJPEG(data, source, maxSide);  // checked whole before anything is written
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder is expected to end with a slash, which parent_path removes: "papers/Oak/" becomes
    // "papers/Oak". With the slash left on, the link would be followed and not seen. A folder
    // given without it would have its parent tested instead.
    if (fs::is_symlink(fs::symlink_status(fs::path(folder).parent_path(), ec)))
        throw EPaperFileError("The paper folder \"" + folder + "\" is a link; the picture is not stored");
    const fs::path target = fs::path(folder) / (baseName + ".qim");
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and readers find either the old picture or the whole new one. The process id keeps
    // two running programs from writing the same file.
    const fs::path temp = fs::path(folder) / (baseName + ".qim.tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Closed before the test, because buffered data may fail to reach the disk only now.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw EPaperFileError("Cannot write \"" + target.string() + "\"");
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw EPaperFileError("Cannot write \"" + target.string() + "\"");
    }
    // The picture of another format under the same name would hide behind the new .qim no longer.
    for (const char* ext : SourceExtensions)
        if (std::string(ext) != "qim") {
            const fs::path other = fs::path(folder) / (baseName + "." + ext);
            // Otherwise an older .jpg would come back into use once the .qim was gone. Only
            // regular files are removed; links stay.
            if (fs::is_regular_file(fs::symlink_status(other, ec))) fs::remove(other, ec);
        }
    return target.string();
}

bool RemovePaperPresetPictures(const std::string& paperRoot, const std::string& presetName)
{
    const std::string folder = PaperPresetFolder(paperRoot, presetName);
    // False means the name was refused or the preset's folder is a link. A folder that does not
    // exist counts as done and gives true.
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::path dir = fs::path(folder).parent_path();
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (fs::is_symlink(st)) return false;
    if (!fs::is_directory(st)) return true;  // nothing there
    std::vector<std::string> names{OldTextureName};
    for (const char* base : PaperDataNames)
        for (const char* ext : SourceExtensions) names.push_back(std::string(base) + "." + ext);
    for (const char* ext : SourceExtensions) names.push_back(std::string(DisorderMapName) + "." + ext);
    // The search does not look for a .png, but one with the disorder map's name is removed as
    // well.
    names.push_back(std::string(DisorderMapName) + ".png");
    for (const std::string& n : names) {
        const fs::path p = dir / n;
        const fs::file_status s = fs::symlink_status(p, ec);
        // A link is removed as a link (never what it points to); a folder of that name stays.
        if (fs::is_regular_file(s) || fs::is_symlink(s)) fs::remove(p, ec);
    }
    // Any other file keeps the folder in place, and the result is still true.
    if (fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);
    return true;
}

} // namespace quillora
