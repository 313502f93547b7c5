#pragma once
// The simulation's 105 shader components as data (programs, load time), the loader
// that fills a component from the embedded resources, and the set that owns the components.

#include "gl/GLSLShader.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// When a component's programs are loaded.
enum class TShaderLoad : std::uint8_t {
    slStart,     // at initialisation and on every reload
    slLite,      // once per run, on the first switch into a lite mode
    slOnDemand,  // by the operation that first needs it
    slNone,      // never: the component stays empty (inert)
    slEmbedded,  // the component holds its own program text
};

struct TShaderComponentInfo {
    std::string_view Name;         // "ShPaintVis"
    std::string_view Vertex;       // resource name; empty = none
    std::string_view Fragment;     // resource name; empty = none (or embedded)
    std::string_view AltFragment;  // the other fragment program a setting switches to; usually empty
    TShaderLoad Load;
    bool Enabled;                  // enabled before loading (the loader enables it anyway)
    int Tag;                       // 1 = extended variant; its handler sets extra uniforms
    bool Initialize;               // ShaderInitialize runs on its first build
    std::string_view UsedFor;
};

inline constexpr std::size_t ShaderComponentCount = 105;
extern const std::array<TShaderComponentInfo, ShaderComponentCount> ShaderCatalogue;

// Program resources the catalogue names that are not written yet. The list shrinks as the
// programs land and is empty when the engine is complete; a test keeps it honest both ways.
extern const std::span<const std::string_view> PendingShaderResources;
bool IsPendingShaderResource(std::string_view name);

// The fragment program of ShSimpleColor, held by the component itself: one uniform vec4 "Color".
extern const std::string_view SimpleColorFragmentText;

// The catalogue row of that component; nullptr when there is none.
const TShaderComponentInfo* FindShaderComponent(std::string_view name);

// Fills the component with the two resources (an empty name leaves that stage empty), selects the
// variant of `define` (none when empty; inserted after #version), enables it. Compilation happens
// at the first Apply or Build. Throws EShaderResourceMissing naming the component and the file;
// the component is then left exactly as it was.
void LoadGLSLShader(TGLSLShader& shader, std::string_view vpName, std::string_view fpName,
                    std::string_view define = {});

// One TGLSLShader per catalogue row, created empty (disabled where the row says so).
class TShaderSet {
public:
    TShaderSet();
    TShaderSet(const TShaderSet&) = delete;
    TShaderSet& operator=(const TShaderSet&) = delete;

    // The component of that name (asserts it is in the catalogue).
    TGLSLShader& Component(std::string_view name);
    TGLSLShader& At(std::size_t index) { return *FShaders[index]; }

    // Loads one component from its row (embedded text for slEmbedded; nothing for slNone).
    void Load(std::string_view name, std::string_view define = {});
    // Loads every component of that load time whose resources exist, skipping those listed as
    // pending; returns how many were loaded.
    int LoadAll(TShaderLoad load, std::string_view define = {});

private:
    std::vector<std::unique_ptr<TGLSLShader>> FShaders;  // catalogue order
};

} // namespace quillora
