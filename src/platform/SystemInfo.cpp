#include "platform/SystemInfo.h"

#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "platform/Prompts.h"

#include <epoxy/gl.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace quillora {

namespace {

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

// Each "key : value" line of a text, in order.
template <class F>
void ForEachKeyValue(std::string_view text, char separator, F&& visit)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t sep = line.find(separator);
        if (sep == std::string_view::npos) {
            visit(Trim(line), std::string());
            continue;
        }
        visit(Trim(line.substr(0, sep)), Trim(line.substr(sep + 1)));
    }
}

std::string Unquote(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::string GLString(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

} // namespace

TGLDriverStrings ReadCurrentGLDriverStrings(bool measureMemory)
{
    TGLDriverStrings d;
    d.Vendor = GLString(GL_VENDOR);
    d.Renderer = GLString(GL_RENDERER);
    d.Version = GLString(GL_VERSION);
    d.GLSLVersion = GLString(GL_SHADING_LANGUAGE_VERSION);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    d.MaxTextureSize = size;
    if (measureMemory) {
        if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
            GLint kb = 0;
            glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &kb);
            d.TotalMemoryKB = kb;
            kb = 0;
            glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &kb);
            d.AvailMemoryKB = kb;
        } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
            GLint four[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, four);
            d.AvailMemoryKB = glGetError() == GL_NO_ERROR ? four[0] : 0;
        }
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return d;
}

int ParseGLVersion(std::string_view text, bool* ok)
{
    if (ok) *ok = false;
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    constexpr std::string_view es = "OpenGL ES";
    if (s.substr(0, es.size()) == es) {
        s.remove_prefix(es.size());
        // "OpenGL ES-CM 1.1" and "OpenGL ES 3.2": the profile suffix, then blanks.
        while (!s.empty() && s.front() != ' ') s.remove_prefix(1);
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    }
    auto number = [&s](int& value) {
        std::size_t n = 0;
        value = 0;
        while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])) && n < 6) {
            value = value * 10 + (s[n] - '0');
            ++n;
        }
        s.remove_prefix(n);
        return n > 0;
    };
    int major = 0;
    int minor = 0;
    if (!number(major) || s.empty() || s.front() != '.') return 0;
    s.remove_prefix(1);
    if (!number(minor)) return 0;
    if (ok) *ok = true;
    return major * 10 + std::min(minor, 9);
}

TGPU ClassifyGPUVendor(std::string_view upperVendor)
{
    static const std::pair<std::string_view, TGPU> order[] = {
        {"NVIDIA", TGPU::gpNvidia}, {"MICROSOFT", TGPU::gpMSGeneric}, {"INTEL", TGPU::gpIntel},
        {"ATI", TGPU::gpAMD},       {"AMD", TGPU::gpAMD},             {"PARALLELS", TGPU::gpParallels},
    };
    for (const auto& [word, gpu] : order)
        if (Contains(upperVendor, word)) return gpu;
    return TGPU::gpOthers;
}

bool TGPUInfo::CheckRequirement(std::string_view openGLVersion, int major, int minor)
{
    bool ok = false;
    OpenGLVerAsInt = ParseGLVersion(openGLVersion, &ok);  // before the assignment: the text may be ours
    OpenGLVersion = std::string(openGLVersion);
    if (!ok) ConsoleSay("OpenGL version \"" + OpenGLVersion + "\" not understood; taken as 0");
    RequirementMet = OpenGLVerAsInt >= 10 * major + minor;
    // There is no reduced shader path: the program's shaders need 3.3 core whatever the user
    // answered, so the reduced mode is never switched on.
    OpenGL21Mode = false;
    return RequirementMet;
}

int TGPUInfo::GetTier(int v, int g) const
{
    switch (GPUDetected) {
    case TGPU::gpNvidia:
        return g >= 4 ? 3 : 2;
    case TGPU::gpAMD:
        return v >= 45 ? 2 : v == 44 ? 1 : 0;
    case TGPU::gpIntel:
        if (Contains(Renderer, "Iris") && Contains(Renderer, "Xe")) return 2;
        return v >= 44 ? 1 : 0;
    default:
        return 0;
    }
}

void TGPUInfo::UpdateFromStrings(const TGLDriverStrings& d)
{
    OpenGLVersion = d.Version;
    Renderer = d.Renderer;
    GLSLVersion = d.GLSLVersion;
    Vendor = Upper(d.Vendor);
    MaxTextureSize = d.MaxTextureSize;
    MaxOutputSize = std::min(2 * MaxTextureSize, 32768);
    NeedWarnUserOfPaperSize = Contains(Renderer, "HD Graphics 3000") || Contains(Renderer, "HD Graphics 2000");
    GPUDetected = ClassifyGPUVendor(Vendor);
    TotalMemoryMB = 0;
    AvailMemoryMB = 0;
    if (Console()) {
        TotalMemoryMB = d.TotalMemoryKB / 1024;
        AvailMemoryMB = GPUDetected == TGPU::gpIntel ? int(TSystemInfo::GetMemorySizeFree() / (1024 * 1024))
                                                     : d.AvailMemoryKB / 1024;
        ConsoleSay("GPU: " + Renderer + "; GL " + OpenGLVersion + (OpenGL21Mode ? " [OpenGL 2.1 Mode]" : ""));
        ConsoleSay("Max Texture Size: " + std::to_string(MaxTextureSize) +
            "   Max Output Size: " + std::to_string(MaxOutputSize));
        if (GPUDetected == TGPU::gpNvidia)
            ConsoleSay("GPU Mem Free/Total: " + FormatMegabytes(AvailMemoryMB) + " / " + FormatMegabytes(TotalMemoryMB));
        else if (GPUDetected == TGPU::gpAMD)
            ConsoleSay("GPU Mem Free: " + FormatMegabytes(AvailMemoryMB));
    }
    RequirementMet = CheckRequirement(OpenGLVersion, 2, 1);
    GPUTier = GetTier(OpenGLVerAsInt, TotalMemoryMB / 1024);
}

void TGPUInfo::Update() { UpdateFromStrings(ReadCurrentGLDriverStrings(Console() != nullptr)); }

TCPUFacts ParseCPUInfo(std::string_view text)
{
    TCPUFacts facts;
    std::set<std::pair<std::string, std::string>> cores;
    std::string physicalId;
    bool sawCoreIds = false;
    ForEachKeyValue(text, ':', [&](const std::string& key, const std::string& value) {
        if (key == "processor") {
            ++facts.LogicalCores;
            physicalId.clear();
        } else if ((key == "model name" || key == "Model" || key == "Hardware") && facts.Name.empty()) {
            facts.Name = value;
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            cores.insert({physicalId, value});
            sawCoreIds = true;
        }
    });
    facts.PhysicalCores = sawCoreIds ? int(cores.size()) : 0;
    return facts;
}

void ParseMemInfo(std::string_view text, std::int64_t& total, std::int64_t& available)
{
    total = -1;
    available = -1;
    ForEachKeyValue(text, ':', [&](const std::string& key, const std::string& value) {
        std::int64_t kb = 0;
        if (std::sscanf(value.c_str(), "%lld", reinterpret_cast<long long*>(&kb)) != 1) return;
        if (key == "MemTotal") total = kb * 1024;
        if (key == "MemAvailable") available = kb * 1024;
    });
}

std::string ParseOSRelease(std::string_view text)
{
    std::string pretty;
    std::string name;
    std::string version;
    ForEachKeyValue(text, '=', [&](const std::string& key, const std::string& value) {
        if (key == "PRETTY_NAME") pretty = Unquote(value);
        if (key == "NAME") name = Unquote(value);
        if (key == "VERSION") version = Unquote(value);
    });
    if (!pretty.empty()) return pretty;
    if (!name.empty()) return version.empty() ? name : name + " " + version;
    return "Linux";
}

std::int64_t TSystemInfo::GetMemorySizeFree()
{
    std::int64_t total = 0;
    std::int64_t available = 0;
    ParseMemInfo(ReadSmallFile("/proc/meminfo"), total, available);
    return std::max<std::int64_t>(available, 0);
}

namespace {

// Physical cores from the kernel's topology files, where /proc/cpuinfo names none (ARM).
int PhysicalCoresFromSysfs(int logical)
{
    std::set<std::pair<std::string, std::string>> cores;
    for (int cpu = 0; cpu < logical; ++cpu) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::string package = Trim(ReadSmallFile(base + "physical_package_id"));
        std::string core = Trim(ReadSmallFile(base + "core_id"));
        if (core.empty()) return 0;
        cores.insert({package, core});
    }
    return int(cores.size());
}

std::uint8_t ClampByte(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

} // namespace

void TSystemInfo::UpdateMachine(int maxTouchCount)
{
    OSName = ParseOSRelease(ReadSmallFile("/etc/os-release"));
    if (OSName == "Linux") OSName = ParseOSRelease(ReadSmallFile("/usr/lib/os-release"));
    struct utsname u {};
    if (::uname(&u) == 0) {
        KernelRelease = u.release;
        Machine = u.machine;
    }
    IsWin10OrLater = false;
    const bool is64 = Contains(Machine, "64") || Contains(Machine, "s390x");
    ConsoleSay("OS: " + OSName + " (" + std::string(u.sysname) + " " + KernelRelease + ") " + (is64 ? "64-bit" : "32-bit"));

    TCPUFacts cpu = ParseCPUInfo(ReadSmallFile("/proc/cpuinfo"));
    CPUDetected = Trim(cpu.Name);
    int physical = cpu.PhysicalCores > 0 ? cpu.PhysicalCores : PhysicalCoresFromSysfs(cpu.LogicalCores);
    CPULogicalCore = ClampByte(cpu.LogicalCores);
    CPUPhysicalCore = ClampByte(physical > 0 ? physical : cpu.LogicalCores);
    ParseMemInfo(ReadSmallFile("/proc/meminfo"), MemorySizeTotal, MemorySizeFree);
    MemorySizeTotal = std::max<std::int64_t>(MemorySizeTotal, 0);
    MemorySizeFree = std::max<std::int64_t>(MemorySizeFree, 0);
    ConsoleSay("CPU: " + CPUDetected);
    ConsoleSay("Mem Free/Total: " + FormatByteSize(MemorySizeFree) + " / " + FormatByteSize(MemorySizeTotal) + " ");

    // The window system delivers touch and blends windows wherever it runs.
    TouchSupportedByOS = true;
    BlendSupported = true;
    ConsoleSay("Max Touch Count: " + std::to_string(maxTouchCount));
    MultiTouchSupported = maxTouchCount > 1;
    TouchDeviceDetected = maxTouchCount > 0;
}

void TSystemInfo::Update(int maxTouchCount)
{
    UpdateMachine(maxTouchCount);
    GPUInfo.Update();
    InfoReady = true;
}

std::string RequirementErrorText(int major, int minor, std::string_view version)
{
    char head[512];
    std::snprintf(head, sizeof head, Translate("OpenGL version %d.%d is required but version %s is detected.").c_str(),
                  major, minor, std::string(version).c_str());
    return std::string(head) + " " + Translate("Please upgrade your graphics card.") + "\r\r" +
           Translate("We are going to abort running this app.");
}

std::string DriverWarningText(std::string_view versionAndRenderer, int major, int minor)
{
    char head[512];
    std::snprintf(head, sizeof head,
                  Translate("The OpenGL version supported by your graphics card is only %s (< %d.%d).").c_str(),
                  std::string(versionAndRenderer).c_str(), major, minor);
    return std::string(head) + "\r\r" +
           Translate("This suggests that you may have an old card or the graphics driver is not up-to-date, "
                     "which may keep Quillora from running optimally.") +
           "\r\r" + Translate("Please check if a newer driver is available for your card.");
}

bool TSystemInfo::CheckRequirementAndPromptQuit(int major, int minor)
{
    if (GPUInfo.RequirementMet) return true;
    const std::string msg = RequirementErrorText(major, minor, GPUInfo.OpenGLVersion);
    const bool ignore = AskAbortIgnore(msg);
    if (ignore) ConsoleSay("User ignored OpenGL requirement");
    return ignore;
}

bool TSystemInfo::CheckIfOpenGLVersionLow(std::string_view rendererStr, std::string_view openGLVersionStr, int major,
                                          int minor)
{
    if (ParseGLVersion(openGLVersionStr) >= 10 * major + minor) return false;
    const std::string msg =
        DriverWarningText(std::string(openGLVersionStr) + " [" + std::string(rendererStr) + "]", major, minor);
    ShowWarningMessage(msg);
    return true;
}

std::string TSystemInfo::GetSystemBuilderInfo()
{
    const std::string dmi = "/sys/class/dmi/id/";
    std::string vendor = Trim(ReadSmallFile(dmi + "sys_vendor"));
    std::string product = Trim(ReadSmallFile(dmi + "product_name"));
    std::string version = Trim(ReadSmallFile(dmi + "product_version"));
    if (vendor.empty() && product.empty()) return "Machine = no firmware tables readable";
    return "Machine = " + vendor + " " + product + " " + version;
}

TSystemInfo& SystemInfo()
{
    static TSystemInfo info;
    return info;
}

} // namespace quillora
