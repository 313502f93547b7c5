// The driver facts read from a real context (llvmpipe in the test runs).
#include "GLTestContext.h"

#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class GPUInfoGL : public test::TGLSuite {};

TEST_F(GPUInfoGL, ReadsTheCurrentContextAndMeetsOurRequirement)
{
    TGPUInfo gpu;
    gpu.Update();
    EXPECT_FALSE(gpu.Renderer.empty());
    EXPECT_FALSE(gpu.OpenGLVersion.empty());
    EXPECT_EQ(gpu.OpenGLVersion, Context->Version());
    EXPECT_GE(gpu.MaxTextureSize, 2048);
    EXPECT_EQ(gpu.MaxOutputSize, std::min(2 * gpu.MaxTextureSize, 32768));
    EXPECT_TRUE(gpu.CheckRequirement(gpu.OpenGLVersion, 3, 3));
    if (gpu.Renderer.find("llvmpipe") != std::string::npos) {
        EXPECT_EQ(gpu.GPUDetected, TGPU::gpOthers);
        EXPECT_EQ(gpu.GPUTier, 0);
    }
}

} // namespace
} // namespace quillora
