#pragma once
// Program texts embedded into the binary at build time (src/engine/gpu/shaders/*.vp|*.fp, with the
// shared code of shaders/lib/ included and the variants of shaders/Variants.txt made from their
// base programs), found by their resource name, case-insensitively ("TexSimple.vp",
// "opcleartexture.fp", "LBMFlowEx.fp").

#include "gl/GLError.h"

#include <span>
#include <string_view>

namespace quillora {

struct TShaderResource {
    std::string_view Name;
    std::string_view Text;
};

// A program resource the binary does not hold; the message names the component and the file.
class EShaderResourceMissing : public EShaderBuildError {
public:
    using EShaderBuildError::EShaderBuildError;
};

// Every embedded program, sorted by name (generated table).
std::span<const TShaderResource> EmbeddedShaderResources();

// The resource of that name; nullptr when the binary holds none.
const TShaderResource* FindShaderResource(std::string_view name);
bool ShaderResourceExists(std::string_view name);
// The text of the resource; throws EShaderResourceMissing naming `component` and the file.
std::string_view ShaderResourceText(std::string_view name, std::string_view component = {});

} // namespace quillora
