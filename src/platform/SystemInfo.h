#pragma once
// What the program knows of the machine it runs on: operating system, processor, memory, touch
// support and the OpenGL driver. One process-wide record, filled during start-up and again when
// the simulation initialises on the main view.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora {

enum class TGPU { gpNvidia = 0, gpAMD = 1, gpIntel = 2, gpParallels = 3, gpMSGeneric = 4, gpOthers = 5 };

// The driver's own strings and limits, read from a current OpenGL context.
struct TGLDriverStrings {
    std::string Vendor;
    std::string Renderer;
    std::string Version;
    std::string GLSLVersion;
    int MaxTextureSize = 0;
    int TotalMemoryKB = 0;  // NVIDIA memory-information query; 0 elsewhere or when not measured
    int AvailMemoryKB = 0;  // NVIDIA / AMD free-memory queries; 0 elsewhere
};

// Reads the strings and limits of the OpenGL context current on the calling thread.
TGLDriverStrings ReadCurrentGLDriverStrings(bool measureMemory);

// A version text as 10 * major + minor: "4.6.0 Mesa 23" gives 46, "OpenGL ES 3.2 Mesa" 32,
// "10.1" 101 (a minor above 9 counts as 9). A text without "major.minor" at its start (after an
// optional "OpenGL ES") gives 0 and ok false.
int ParseGLVersion(std::string_view text, bool* ok = nullptr);

struct TGPUInfo {
    TGPU GPUDetected = TGPU::gpOthers;
    std::string Vendor;           // upper-cased
    std::string Renderer;
    std::string OpenGLVersion;
    std::string GLSLVersion;
    bool RequirementMet = false;
    int MaxOutputSize = 0;
    int MaxTextureSize = 0;
    bool NeedWarnUserOfPaperSize = false;
    bool OpenGL21Mode = false;    // stays false: the shaders have no reduced variant
    int GPUTier = 0;
    int OpenGLVerAsInt = 0;
    int TotalMemoryMB = 0;        // measured only while the console exists
    int AvailMemoryMB = 0;

    // Everything from the driver's strings; checks the result against OpenGL 2.1 (as the
    // update always has) and sets the tier.
    void UpdateFromStrings(const TGLDriverStrings& strings);
    // The same from the context current on this thread.
    void Update();
    bool CheckRequirement(std::string_view openGLVersion, int major, int minor);
    int GetTier(int openGLVerAsInt, int totalMemoryInGB) const;
};

TGPU ClassifyGPUVendor(std::string_view upperVendor);

// Facts read from the files the kernel and the distribution provide.
struct TCPUFacts {
    std::string Name;
    int LogicalCores = 0;
    int PhysicalCores = 0;  // 0 when the text does not tell
};
TCPUFacts ParseCPUInfo(std::string_view procCpuInfo);
// MemTotal and MemAvailable of /proc/meminfo, in bytes; -1 for a missing line.
void ParseMemInfo(std::string_view procMemInfo, std::int64_t& total, std::int64_t& available);
// PRETTY_NAME of an os-release file, else NAME + " " + VERSION, else "Linux".
std::string ParseOSRelease(std::string_view osRelease);

struct TSystemInfo {
    TGPUInfo GPUInfo;
    std::string CPUDetected;
    std::int64_t MemorySizeTotal = 0;
    std::int64_t MemorySizeFree = 0;
    bool TouchSupportedByOS = false;
    bool MultiTouchSupported = false;
    bool TouchDeviceDetected = false;
    bool BlendSupported = false;
    std::uint8_t CPUPhysicalCore = 0;
    std::uint8_t CPULogicalCore = 0;
    bool InfoReady = false;
    bool IsTabletPC = false;
    bool IsWin10OrLater = false;  // never on this system
    std::string OSName;           // from os-release
    std::string KernelRelease;    // uname
    std::string Machine;          // uname: "x86_64"

    // Operating system, processor, memory and touch (maxTouchCount: the largest number of
    // simultaneous touches a touch device of the window system reports), then the driver from
    // the context current on this thread.
    void Update(int maxTouchCount);
    // The same without the driver (no context is needed).
    void UpdateMachine(int maxTouchCount);
    // Abort/Ignore question (PlatformPrompts) when the requirement is not met; true to go on.
    bool CheckRequirementAndPromptQuit(int major, int minor);
    // Shows the driver warning and returns true when openGLVersionStr is below major.Minor.
    bool CheckIfOpenGLVersionLow(std::string_view rendererStr, std::string_view openGLVersionStr, int major,
                                 int minor);
    static std::int64_t GetMemorySizeFree();
    bool NoClearIssue() const { return GPUInfo.GPUDetected != TGPU::gpIntel; }
    bool Win11OrLater() const { return false; }
    // "Machine = <vendor> <product> <version>" from the firmware tables in /sys.
    static std::string GetSystemBuilderInfo();
};

TSystemInfo& SystemInfo();

// The message texts (translated), for the prompts and their tests.
std::string RequirementErrorText(int major, int minor, std::string_view version);
std::string DriverWarningText(std::string_view versionAndRenderer, int major, int minor);

} // namespace quillora
