#include "playback/MapDump.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/QuilloraError.h"

namespace quillora {

namespace {

void AppendInt32LE(std::string& out, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFFu));
}

// Writes bytes beside fileName and renames over it only when all of them are written.
void WriteFileAside(const std::string& fileName, const std::string& bytes)
{
    const std::string temp = fileName + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw EQuilloraError("Cannot write " + fileName);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, fileName, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw EQuilloraError("Cannot write " + fileName + ": " + ec.message());
    }
}

} // namespace

void WriteMapDumps(const std::vector<TMapDump>& maps, const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EQuilloraError("Cannot make the folder " + folder + ": " + ec.message());
    for (const TMapDump& m : maps) {
        std::string bytes;
        bytes.reserve(8 + m.Texels.size() * 4);
        AppendInt32LE(bytes, m.Width);
        AppendInt32LE(bytes, m.Height);
        for (float v : m.Texels) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            AppendInt32LE(bytes, std::int32_t(u));
        }
        WriteFileAside((std::filesystem::path(folder) / (m.Name + ".raw")).string(), bytes);
    }
}

} // namespace quillora
