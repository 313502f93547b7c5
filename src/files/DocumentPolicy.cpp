/*
 * Turns a document's layer count and map dimensions into the two tests an unpacking applies to
 * each archive entry: is the name expected, and how many bytes may it declare. Both tests read the
 * same name tables, LayerMapNames and WetStateMaps, so a map added to a table is accepted and
 * sized together. The grid helpers pick the dimensions behind each limit, and the load code uses
 * them again to check the unpacked dumps.
 */
#include "files/DocumentPolicy.h"

#include "engine/gpu/DumpHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace quillora {

TDim2D LayerMapDim(const TPaintSimDimensons& d, std::string_view name)
{
    if (name == "Ly0FlowMap") return d.GetLBMDim();
    if (name == "Ly0PaintMap") return d.GetPaintMapDim();
    // Both dry maps end here, and so would a name the tests above do not know.
    return d.GetDryMaskDim();
}

TDim2D WetStateMapDim(const TPaintSimDimensons& d, const TWetStateMap& m)
{
    if (m.Grid == 'L') return d.GetLBMDim();
    if (m.Grid == 'D') return d.GetDryMaskDim();
    return d.GetPaintMapDim();
}

bool IsInfoName(std::string_view name) { return name == InfoFileAnsi || name == InfoFileUTF8 || name == InfoFileText; }

bool HasDumpExtension(std::string_view name, std::string_view stem, bool bmpToo)
{
    return name == std::string(stem) + ".raw" || name == std::string(stem) + ".z" || (bmpToo && name == std::string(stem) + ".bmp");
}

std::string LayerFolderField(int index)
{
    // As the layers name their folders when they save.
    char text[32];
    // The precision pads to two digits and never cuts: 7 gives "Ly07\", 100 gives "Ly100\".
    std::snprintf(text, sizeof text, "Ly%.*d\\", 2, index);
    return text;
}

std::string ArtworkBaseName(const std::string& fileName)
{
    std::string s = fileName;
    for (const char* ext : {".qaw", ".jpg", ".png"}) {
        const std::size_t n = std::strlen(ext);
        if (s.size() >= n && std::equal(s.end() - std::ptrdiff_t(n), s.end(), ext,
                                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
            s.resize(s.size() - n);
            break;
        }
    }
    // Runs after the extension is gone and removes each occurrence, in folder names too:
    // "Fox_preview.JPG" becomes "Fox".
    for (std::size_t p; (p = s.find("_preview")) != std::string::npos;) s.erase(p, 8);
    return s;
}

TUnpackPolicy DocumentUnpackPolicy(int layers, const TPaintSimDimensons& dims)
{
    constexpr int texelBytes = 16;  // floats: the largest any map can be stored as
    TUnpackPolicy policy;
    // Three information files, two pictures as ".raw" or ".z", four maps a layer and one wet
    // state: 2 layers give 3 + 4 + 8 + 10 = 25.
    policy.MaxEntries = 3 + 4 + std::size_t(std::max(layers, 0)) * 4 + std::size(WetStateMaps);
    policy.Accept = [layers](std::string_view folder, std::string_view n) {
        if (folder.empty()) return IsInfoName(n) || HasDumpExtension(n, "Underlay", false) || HasDumpExtension(n, "Overlay", false);
        bool folderOk = false;
        for (int i = 0; i < layers && !folderOk; ++i) folderOk = folder == LayerFolderField(i);
        if (!folderOk) return false;
        for (std::string_view m : LayerMapNames)
            if (HasDumpExtension(n, m, true)) return true;
        // Wet maps pass in every layer's folder, because the layer that was active is not known
        // here.
        for (const TWetStateMap& m : WetStateMaps)
            if (HasDumpExtension(n, m.FileName, false)) return true;
        return false;
    };
    policy.MaxSize = [dims](std::string_view folder, std::string_view n) -> std::uint64_t {
        if (folder.empty()) {
            if (IsInfoName(n)) return MaxInfoBytes;
            return 8 + std::uint64_t(MaxDumpSide) * std::uint64_t(MaxDumpSide) * 16;
        }
        // A prefix is enough, as wet-state names begin with "Ws" and cannot match.
        for (std::string_view m : LayerMapNames)
            if (n.starts_with(m)) {
                const TDim2D d = LayerMapDim(dims, m);
                // The 8 bytes are the dump's width and height, so a 100 x 50 map may take 1024 + 8
                // + 80000 = 81032 bytes.
                return 1024 + 8 + std::uint64_t(d.Width) * std::uint64_t(d.Height) * std::uint64_t(texelBytes);
            }
        for (const TWetStateMap& m : WetStateMaps)
            if (HasDumpExtension(n, m.FileName, false)) {
                const TDim2D d = WetStateMapDim(dims, m);
                return 1024 + 8 + std::uint64_t(d.Width) * std::uint64_t(d.Height) * std::uint64_t(m.TexelBytes);
            }
        // A name in neither table may hold nothing.
        return 0;
    };
    return policy;
}

} // namespace quillora
