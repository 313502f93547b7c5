#pragma once
// What a brush profile holds beyond its settings rows: the tuft-shape graph and two named
// values, and the checks a profile passes before any of it reaches the brush.
//
// The graph is stored plain in the profile's section: "NodeCount", then "X<i>" and "Y<i>" for
// each node i from 0 (X along the tuft from the root, Y the node's radius factor). Node i
// shapes spine node n - 1 - i of every tuft, so a graph of another node count, or with
// coordinates that are not numbers in 0..1 with X rising, would write where no node is or feed
// NaN into the tuft's radii: such a profile is refused whole.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "params/ProfileSet.h"

namespace quillora {

struct TGraphPoint {
    double X = 0, Y = 0;
    bool operator==(const TGraphPoint&) const = default;
};

// Nodes of the tuft-shape graph.
inline constexpr int TuftShapeNodeCount = 6;
// Graph nodes stay this far apart along X, so no two nodes coincide and X keeps rising.
inline constexpr double MinTuftShapeSeparation = 0.01;

// Named values of a brush profile: the stiffness control's value and the aspect list's item.
inline constexpr std::string_view BrushEffectorTypeKey = "EffectorType";
inline constexpr std::string_view BrushTypeKey = "BrushType";

// Why nodes cannot be a tuft-shape graph of expectedCount nodes; nothing when they can.
std::optional<std::string> TuftShapeProblem(std::span<const TGraphPoint> nodes, int expectedCount = TuftShapeNodeCount);

// The graph a profile section stores. Nothing when the section holds no "NodeCount" (the shape
// then stays as it is). A node whose coordinate is missing takes current's node (when there is
// one). Throws EProfileSetError naming the problem when the stored graph is not a sound graph.
std::optional<std::vector<TGraphPoint>> ReadTuftShape(const TMemIniFile& ini, const std::string& section,
                                                      std::span<const TGraphPoint> current);
void WriteTuftShape(TMemIniFile& ini, const std::string& section, std::span<const TGraphPoint> nodes);

// Checks every profile of a brush set: a profile whose graph is damaged makes the whole set
// unusable. Throws EProfileSetError naming fileName and the profile.
void CheckBrushProfileSet(const TProfileSet& set, const std::string& fileName);

} // namespace quillora
