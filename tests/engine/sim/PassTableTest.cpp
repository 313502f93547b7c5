// The simulation's pass table as data: no GL needed.
#include "engine/display/PaintDisplay.h"
#include "engine/gpu/ShaderCatalogue.h"
#include "engine/sim/ModPaintSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace quillora {
namespace {

// Each component gets its handler from one place: a second wiring would silently replace the
// first, and a name outside the catalogue would stop the module at start.
TEST(PassTable, EveryProgramIsACatalogueComponentBoundOnce)
{
    std::map<std::string_view, int> bound;
    auto count = [&](const TSimPassProgram& p) {
        if (p.Component.empty()) return;
        EXPECT_NE(FindShaderComponent(p.Component), nullptr) << p.Component;
        EXPECT_NE(p.Bind, nullptr) << p.Component;
        ++bound[p.Component];
    };
    for (const TSimPassRow& row : TModPaintSim::PassRows())
        for (const TSimPassProgram& p : row.Programs) count(p);
    for (const TSimPassProgram& p : TModPaintSim::OperationPrograms()) count(p);
    for (std::string_view name : TPaintDisplay::HandledComponents()) ++bound[name];
    for (const auto& [name, times] : bound) EXPECT_EQ(times, 1) << name << " is bound " << times << " times";
}

// One row per pass, in the order of TSimPass, each with its own renderer.
TEST(PassTable, OneRowPerPassWithItsOwnRenderer)
{
    std::vector<TGLFBORenderer TModPaintSim::*> renderers;
    int index = 0;
    for (const TSimPassRow& row : TModPaintSim::PassRows()) {
        EXPECT_EQ(int(row.Pass), index++);
        ASSERT_NE(row.Renderer, nullptr);
        EXPECT_EQ(std::count(renderers.begin(), renderers.end(), row.Renderer), 0) << int(row.Pass);
        renderers.push_back(row.Renderer);
    }
    EXPECT_EQ(index, int(TSimPass::spLiftFrDM) + 1);
}

} // namespace
} // namespace quillora
