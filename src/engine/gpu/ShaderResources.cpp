/*
 * Finds embedded program texts by a linear search; the existence test and the text getter share
 * that search, so they agree on which names exist.
 */
#include "engine/gpu/ShaderResources.h"

#include "gl/GLMaterialLibrary.h"

#include <string>

namespace quillora {

const TShaderResource* FindShaderResource(std::string_view name)
{
    // Entries without a name are passed over, so an empty name finds nothing.
    for (const TShaderResource& r : EmbeddedShaderResources())
        if (!r.Name.empty() && SameNameIgnoringCase(r.Name, name)) return &r;
    return nullptr;
}

bool ShaderResourceExists(std::string_view name) { return FindShaderResource(name) != nullptr; }

std::string_view ShaderResourceText(std::string_view name, std::string_view component)
{
    if (const TShaderResource* r = FindShaderResource(name)) return r->Text;
    // Without a component the message starts directly at "shader resource".
    std::string msg = component.empty() ? std::string() : std::string(component) + ": ";
    throw EShaderResourceMissing(msg + "shader resource \"" + std::string(name) + "\" not found");
}

} // namespace quillora
