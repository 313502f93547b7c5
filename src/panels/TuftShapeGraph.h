#pragma once
// The tuft-shape graph of the brush panel (EditGraphTuftStructure): a TEditGraph32 with one node
// per spine node from the root (left) to the tip, its height the node's share of the tuft
// radius. Nodes are dragged vertically only and stay within 0..1. The editor counts y downwards;
// the shape counts it upwards, so the two are flipped here.

#include <functional>
#include <vector>

#include "panels/curves/EditGraph32.h"
#include "params/BrushProfiles.h"

namespace quillora {

class TTuftShapeGraph : public TEditGraph32 {
public:
    explicit TTuftShapeGraph(QWidget* parent = nullptr);
    const std::vector<TGraphPoint>& Nodes() const { return FNodes; }
    // Takes the nodes as they are (no change event).
    void SetNodes(std::vector<TGraphPoint> nodes);
    // Moves node i to height y (clamped to 0..1) and reports it.
    void SetNodeY(int i, double y);
    std::function<void(int node)> OnNodeChange;
    QPointF NodePos(int i) const;   // widget coordinates of node i

protected:
    QSize sizeHint() const override { return {160, 90}; }

private:
    // The editor's nodes moved (mouse or keys): the shape follows, kept within 0..1.
    void EditorNodesChanged();
    std::vector<TGraphPoint> FNodes;
};

} // namespace quillora
