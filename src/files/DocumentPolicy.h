#pragma once
// What a document's archive may hold, decided before anything is unpacked: the names of its
// entries and the most bytes each may hold, from what its artwork information says (the layer
// count and the maps' dimensions). No GL here: the policy is tried on any bytes on its own.

#include "engine/sim/PaintSimDimensions.h"
#include "files/Container.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora {

inline constexpr const char* InfoFileAnsi = "ArtworkInfo.ini";
inline constexpr const char* InfoFileUTF8 = "ArtworkInfoUTF8.ini";
inline constexpr const char* InfoFileText = "ArtworkInfo.txt";
inline constexpr std::uint64_t MaxInfoBytes = 1u << 20;
inline constexpr std::string_view LayerMapNames[] = {"Ly0FlowMap", "Ly0PaintMap", "Ly0DryMaskMap", "Ly0DryPaintMap"};

// The active layer's own simulation maps, kept in its folder beside its compact copies by
// documents of WetStateVersion and later, so that a wet painting opens as it was saved: the
// water's populations, the wet mask, the paint and the stroke's unreleased pigment in their own
// precision (floats: 16 bytes a texel; 8-bit maps: 4). The layer whose folder holds them was the
// active one.
struct TWetStateMap {
    std::string_view FileName;  // in the layer's folder
    std::string_view MapName;   // the simulation's map
    char Grid;                  // 'P' paint map, 'L' water lattice, 'D' dry mask
    int TexelBytes;
};
inline constexpr int WetStateVersion = 29;
inline constexpr TWetStateMap WetStateMaps[] = {
    {"WsPaintMap", "PaintMap", 'P', 16},     {"WsMaskMap", "MaskMap", 'P', 16},   {"WsSupPaintMap", "SupPaintMap", 'P', 4},
    {"WsAggreMap", "AggreMap", 'L', 16},     {"WsDist0Map", "Dist0Map", 'L', 16}, {"WsDist1Map", "Dist1Map", 'L', 16},
    {"WsDist2Map", "Dist2Map", 'L', 16},     {"WsSeepMap", "SeepMap", 'L', 4},    {"WsDryMaskMap", "DryMaskMap", 'D', 4},
    {"WsDryAttribMap", "DryAttribMap", 'D', 4}};
TDim2D WetStateMapDim(const TPaintSimDimensons& d, const TWetStateMap& m);

// The grid a layer map lives on.
TDim2D LayerMapDim(const TPaintSimDimensons& d, std::string_view name);
bool IsInfoName(std::string_view name);
// name is stem + ".raw" or ".z" (or ".bmp" with bmpToo).
bool HasDumpExtension(std::string_view name, std::string_view stem, bool bmpToo);
// "Ly07\" for 7: a layer's folder as the archive names it.
std::string LayerFolderField(int index);
// The document's file name without ".qaw", ".jpg" or ".png" (any case) and without "_preview".
std::string ArtworkBaseName(const std::string& fileName);

// The entries a document of that many layers and those dimensions may hold: the information,
// the underlay and overlay dumps at the top, and each layer's four maps in its folder, each no
// larger than its map can be stored as (floats), and the active layer's wet state.
TUnpackPolicy DocumentUnpackPolicy(int layers, const TPaintSimDimensons& dims);

} // namespace quillora
