#include "params/BrushProfiles.h"

#include <cmath>

namespace quillora {

std::optional<std::string> TuftShapeProblem(std::span<const TGraphPoint> nodes, int expectedCount)
{
    if (int(nodes.size()) != expectedCount)
        return "the tuft shape has " + std::to_string(nodes.size()) + " nodes, not " + std::to_string(expectedCount);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TGraphPoint& p = nodes[i];
        const std::string where = "tuft shape node " + std::to_string(i);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return where + " is not a number";
        if (p.X < 0 || p.X > 1 || p.Y < 0 || p.Y > 1) return where + " lies outside 0..1";
        // A little slack for the decimal text the coordinates were read from.
        if (i > 0 && p.X - nodes[i - 1].X < MinTuftShapeSeparation - 1e-9)
            return where + " is less than " + TMemIniFile::FormatFloat(MinTuftShapeSeparation) + " right of node " +
                   std::to_string(i - 1);
    }
    return std::nullopt;
}

std::optional<std::vector<TGraphPoint>> ReadTuftShape(const TMemIniFile& ini, const std::string& section,
                                                      std::span<const TGraphPoint> current)
{
    if (!ini.ValueExists(section, "NodeCount")) return std::nullopt;
    // Two defaults tell a readable whole number from anything else.
    const int count = ini.ReadInteger(section, "NodeCount", -1);
    if (count != ini.ReadInteger(section, "NodeCount", -2))
        throw EProfileSetError("the tuft shape's \"NodeCount\" is not a whole number");
    // Checked before any node is read: a damaged count must not size anything.
    if (count != TuftShapeNodeCount)
        throw EProfileSetError("the tuft shape has " + std::to_string(count) + " nodes, not " +
                               std::to_string(TuftShapeNodeCount));
    std::vector<TGraphPoint> nodes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TGraphPoint def = std::size_t(i) < current.size() ? current[std::size_t(i)] : TGraphPoint{};
        // NaN as default: an unreadable coordinate must fail the check, not pass as the default.
        auto read = [&](const char* axis, double fallback) {
            const std::string key = axis + std::to_string(i);
            if (!ini.ValueExists(section, key)) return fallback;
            return ini.ReadFloat(section, key, std::nan(""));
        };
        nodes[std::size_t(i)] = {read("X", def.X), read("Y", def.Y)};
    }
    if (const auto problem = TuftShapeProblem(nodes, count)) throw EProfileSetError(*problem);
    return nodes;
}

void WriteTuftShape(TMemIniFile& ini, const std::string& section, std::span<const TGraphPoint> nodes)
{
    ini.WriteInteger(section, "NodeCount", int(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ini.WriteFloat(section, "X" + std::to_string(i), nodes[i].X);
        ini.WriteFloat(section, "Y" + std::to_string(i), nodes[i].Y);
    }
}

void CheckBrushProfileSet(const TProfileSet& set, const std::string& fileName)
{
    // A graph that lacks a coordinate would take the brush's current one; a regular graph stands
    // in for it here, so only what the file itself holds can fail.
    std::vector<TGraphPoint> regular(TuftShapeNodeCount);
    for (int i = 0; i < TuftShapeNodeCount; ++i) regular[std::size_t(i)] = {i / double(TuftShapeNodeCount - 1), 1};
    for (int n = 0; n < set.ProfileCount(); ++n) {
        try {
            ReadTuftShape(set.Storage(), TProfileSet::SectionName(n), regular);
        } catch (const EProfileSetError& e) {
            throw EProfileSetError(fileName + ", profile \"" + set.ProfileName(n) + "\": " + e.what());
        }
    }
}

} // namespace quillora
