#include "platform/SystemInfo.h"

#include "foundation/Console.h"
#include "platform/Prompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quillora {
namespace {

struct VersionCase {
    const char* Text;
    int AsInt;
    bool Ok;
};

class GLVersionParse : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GLVersionParse, GivesMajorMinorOrZero)
{
    bool ok = !GetParam().Ok;
    EXPECT_EQ(ParseGLVersion(GetParam().Text, &ok), GetParam().AsInt);
    EXPECT_EQ(ok, GetParam().Ok);
}

INSTANTIATE_TEST_SUITE_P(Versions, GLVersionParse,
    ::testing::Values(VersionCase{"4.6.0 NVIDIA 535.54", 46, true}, VersionCase{"3.0", 30, true},
                      VersionCase{"2.1.0", 21, true},
                      VersionCase{"4.5 (Core Profile) Mesa 22.3.6", 45, true},
                      VersionCase{"OpenGL ES 3.2 Mesa 23.0", 32, true}, VersionCase{"OpenGL ES-CM 1.1", 11, true},
                      VersionCase{"10.1", 101, true}, VersionCase{"3.10", 39, true}, VersionCase{"", 0, false},
                      VersionCase{"4", 0, false}, VersionCase{"4.", 0, false}, VersionCase{"x.y", 0, false},
                      VersionCase{"OpenGL ES", 0, false}));

TEST(GPUInfo, CheckRequirementSetsBothFlagsAndSurvivesOddVersions)
{
    TGPUInfo gpu;
    EXPECT_TRUE(gpu.CheckRequirement("3.3 (Core Profile) Mesa", 3, 3));
    EXPECT_FALSE(gpu.OpenGL21Mode);
    EXPECT_EQ(gpu.OpenGLVerAsInt, 33);
    EXPECT_FALSE(gpu.CheckRequirement("3.0 Mesa", 3, 3));
    EXPECT_FALSE(gpu.OpenGL21Mode);  // no reduced shader path to switch to
    EXPECT_FALSE(gpu.RequirementMet);
    // A version text the driver shapes otherwise no longer ends start-up: it counts as 0.
    EXPECT_NO_THROW(EXPECT_FALSE(gpu.CheckRequirement("", 3, 3)));
    EXPECT_EQ(gpu.OpenGLVerAsInt, 0);
}

struct DriverCase {
    const char* Vendor;
    const char* Renderer;
    const char* Version;
    int MaxTexture;
    int TotalMemoryKB;
    TGPU Gpu;
    int Tier;
    int MaxOutput;
    bool Warn;
};

class GPUInfoFromStrings : public ::testing::TestWithParam<DriverCase> {};

TEST_P(GPUInfoFromStrings, ClassifiesAndRanks)
{
    const DriverCase& c = GetParam();
    // Memory is measured only while the console exists.
    auto console = std::make_unique<TConsole>();
    SetConsole(console.get());
    TGPUInfo gpu;
    gpu.UpdateFromStrings({c.Vendor, c.Renderer, c.Version, "4.60", c.MaxTexture, c.TotalMemoryKB, 0});
    SetConsole(nullptr);
    EXPECT_EQ(gpu.GPUDetected, c.Gpu);
    EXPECT_EQ(gpu.GPUTier, c.Tier);
    EXPECT_EQ(gpu.MaxOutputSize, c.MaxOutput);
    EXPECT_EQ(gpu.NeedWarnUserOfPaperSize, c.Warn);
    EXPECT_EQ(gpu.RequirementMet, gpu.OpenGLVerAsInt >= 21);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GPUInfoFromStrings,
    ::testing::Values(
        DriverCase{"NVIDIA Corporation", "GeForce RTX 3060", "4.6.0 NVIDIA", 16384, 8 * 1024 * 1024, TGPU::gpNvidia, 3, 32768, false},
        DriverCase{"NVIDIA Corporation", "GeForce GT 710", "4.6.0 NVIDIA", 16384, 2 * 1024 * 1024, TGPU::gpNvidia, 2, 32768, false},
        DriverCase{"ATI Technologies Inc.", "Radeon", "4.5.0", 8192, 0, TGPU::gpAMD, 2, 16384, false},
        DriverCase{"AMD", "Radeon", "4.4.0", 8192, 0, TGPU::gpAMD, 1, 16384, false},
        DriverCase{"AMD", "Radeon", "4.3.0", 8192, 0, TGPU::gpAMD, 0, 16384, false},
        DriverCase{"Microsoft Corporation", "GDI Generic", "1.1.0", 1024, 0, TGPU::gpMSGeneric, 0, 2048, false},
        DriverCase{"Intel", "Intel(R) Iris(R) Xe Graphics", "3.0", 16384, 0, TGPU::gpIntel, 2, 32768, false},
        DriverCase{"Intel", "Intel(R) UHD Graphics 620", "4.6", 16384, 0, TGPU::gpIntel, 1, 32768, false},
        DriverCase{"Intel", "Intel(R) HD Graphics 3000", "3.1", 8192, 0, TGPU::gpIntel, 0, 16384, true},
        DriverCase{"Parallels Inc.", "Parallels", "2.1", 4096, 0, TGPU::gpParallels, 0, 8192, false},
        DriverCase{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 3.2 Mesa 22.3.6", 8192, 0, TGPU::gpOthers, 0, 16384, false},
        DriverCase{"Mesa", "odd", "4", 8192, 0, TGPU::gpOthers, 0, 16384, false}));

TEST(GPUInfo, VendorOrderDecidesBetweenTwoNames)
{
    // "Parallels and Intel": INTEL is looked for before PARALLELS.
    EXPECT_EQ(ClassifyGPUVendor("PARALLELS AND INTEL INC."), TGPU::gpIntel);
    EXPECT_EQ(ClassifyGPUVendor("MESA/X.ORG"), TGPU::gpOthers);
}

struct Prompted {
    std::vector<std::string> Asked;
    std::vector<std::string> Warned;
    bool Answer = false;
    Prompted()
    {
        PlatformPrompts().AskIgnore = [this](const std::string& m) { Asked.push_back(m); return Answer; };
        PlatformPrompts().ShowWarning = [this](const std::string& m) { Warned.push_back(m); };
    }
    ~Prompted() { PlatformPrompts() = {}; }
};

TEST(SystemInfoChecks, AbortOrIgnoreThenWarning)
{
    for (bool ignore : {false, true}) {
        Prompted p;
        p.Answer = ignore;
        TSystemInfo info;
        info.GPUInfo.CheckRequirement("3.0 Mesa 22", 3, 3);
        EXPECT_EQ(info.CheckRequirementAndPromptQuit(3, 3), ignore);
        EXPECT_TRUE(info.CheckIfOpenGLVersionLow("llvmpipe", "3.0 Mesa 22", 3, 3));
        ASSERT_EQ(p.Asked.size(), 1u);
        EXPECT_NE(p.Asked[0].find("OpenGL version 3.3 is required but version 3.0 Mesa 22 is detected."), std::string::npos);
        ASSERT_EQ(p.Warned.size(), 1u);
        EXPECT_NE(p.Warned[0].find("only 3.0 Mesa 22 [llvmpipe] (< 3.3)"), std::string::npos);
    }
    Prompted met;
    TSystemInfo info;
    info.GPUInfo.CheckRequirement("4.5 (Core Profile) Mesa", 3, 3);
    EXPECT_TRUE(info.CheckRequirementAndPromptQuit(3, 3));
    EXPECT_FALSE(info.CheckIfOpenGLVersionLow("llvmpipe", "4.5", 3, 3));
    EXPECT_TRUE(met.Asked.empty());
    EXPECT_TRUE(met.Warned.empty());
}

TEST(SystemInfoChecks, NoPromptMeansAbort)
{
    TSystemInfo info;
    info.GPUInfo.CheckRequirement("2.1", 3, 3);
    EXPECT_FALSE(info.CheckRequirementAndPromptQuit(3, 3));
}

TEST(SystemFiles, CpuInfoCountsLogicalAndPhysicalCores)
{
    const char* twoCoresFourThreads =
        "processor\t: 0\nmodel name\t: Example CPU @ 3.0GHz  \nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 1\nmodel name\t: Example CPU @ 3.0GHz\nphysical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 2\nmodel name\t: Example CPU @ 3.0GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 3\nmodel name\t: Example CPU @ 3.0GHz\nphysical id\t: 0\ncore id\t\t: 1\n";
    TCPUFacts f = ParseCPUInfo(twoCoresFourThreads);
    EXPECT_EQ(f.Name, "Example CPU @ 3.0GHz");
    EXPECT_EQ(f.LogicalCores, 4);
    EXPECT_EQ(f.PhysicalCores, 2);
    // Two sockets with the same core ids are different cores.
    f = ParseCPUInfo("processor : 0\nphysical id : 0\ncore id : 0\nprocessor : 1\nphysical id : 1\ncore id : 0\n");
    EXPECT_EQ(f.PhysicalCores, 2);
    // ARM: no core ids, the count is left to the topology files.
    f = ParseCPUInfo("processor : 0\nBogoMIPS : 50\nprocessor : 1\n");
    EXPECT_EQ(f.LogicalCores, 2);
    EXPECT_EQ(f.PhysicalCores, 0);
}

TEST(SystemFiles, MemInfoAndOsRelease)
{
    std::int64_t total = 0, avail = 0;
    ParseMemInfo("MemTotal:       16303496 kB\nMemFree:  1000 kB\nMemAvailable:   8151748 kB\n", total, avail);
    EXPECT_EQ(total, 16303496LL * 1024);
    EXPECT_EQ(avail, 8151748LL * 1024);
    ParseMemInfo("garbage\n", total, avail);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(ParseOSRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ParseOSRelease("NAME=Arch\nVERSION='rolling'\n"), "Arch rolling");
    EXPECT_EQ(ParseOSRelease(""), "Linux");
}

std::string ShellOutput(const char* command)
{
    std::string out;
    FILE* p = ::popen(command, "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST(SystemInfoOfThisMachine, AgreesWithTheSystemsOwnTools)
{
    auto console = std::make_unique<TConsole>();
    SetConsole(console.get());
    TSystemInfo info;
    info.UpdateMachine(0);
    SetConsole(nullptr);
    EXPECT_EQ(std::to_string(info.CPULogicalCore), ShellOutput("grep -c ^processor /proc/cpuinfo"));
    EXPECT_GE(std::stoi(ShellOutput("nproc --all")), 1);
    EXPECT_EQ(int(info.CPULogicalCore), std::min(255, std::stoi(ShellOutput("nproc --all"))));
    EXPECT_GE(info.CPULogicalCore, info.CPUPhysicalCore);
    EXPECT_GE(info.CPUPhysicalCore, 1);
    EXPECT_EQ(info.CPUDetected, ShellOutput("grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'"));
    EXPECT_EQ(std::to_string(info.MemorySizeTotal / 1024), ShellOutput("awk '/^MemTotal:/{print $2}' /proc/meminfo"));
    EXPECT_GT(info.MemorySizeFree, 0);
    EXPECT_LE(info.MemorySizeFree, info.MemorySizeTotal);
    EXPECT_EQ(info.OSName, ShellOutput(". /etc/os-release && echo \"$PRETTY_NAME\""));
    EXPECT_EQ(info.KernelRelease, ShellOutput("uname -r"));
    EXPECT_FALSE(info.TouchDeviceDetected);
    bool sawOs = false;
    for (const auto& line : console->Lines()) sawOs |= line.Text.rfind("OS: " + info.OSName, 0) == 0;
    EXPECT_TRUE(sawOs);
}

TEST(SystemInfoOfThisMachine, TouchCountSetsTheTwoFlags)
{
    TSystemInfo info;
    info.UpdateMachine(1);
    EXPECT_TRUE(info.TouchDeviceDetected);
    EXPECT_FALSE(info.MultiTouchSupported);
    info.UpdateMachine(10);
    EXPECT_TRUE(info.MultiTouchSupported);
}

} // namespace
} // namespace quillora
