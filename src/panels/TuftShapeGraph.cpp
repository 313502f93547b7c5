#include "panels/TuftShapeGraph.h"

#include <algorithm>

namespace quillora {

TTuftShapeGraph::TTuftShapeGraph(QWidget* parent) : TEditGraph32(parent)
{
    setObjectName("EditGraphTuftStructure");
    setToolTip(tr("Tuft Shape"));
    setMinimumHeight(70);
    DragNodeYOnly = true;
    NodeSperation = float(MinTuftShapeSeparation);
    ShowCoordinates = false;
    std::vector<TGraphPoint> nodes;
    for (int i = 0; i < TuftShapeNodeCount; ++i) nodes.push_back({i / double(TuftShapeNodeCount - 1), 1});
    SetNodes(std::move(nodes));
    TEditGraph32::OnNodeChange = [this](TEditGraph32*) { EditorNodesChanged(); };
}

void TTuftShapeGraph::SetNodes(std::vector<TGraphPoint> nodes)
{
    FNodes = std::move(nodes);
    SetNodeCount(int(FNodes.size()));
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        TEditGraph32::Nodes[i].X = float(FNodes[i].X);
        TEditGraph32::Nodes[i].Y = float(1 - FNodes[i].Y);
    }
    update();
}

void TTuftShapeGraph::SetNodeY(int i, double y)
{
    if (i < 0 || i >= int(FNodes.size())) return;
    const double v = std::clamp(y, 0.0, 1.0);
    if (v == FNodes[std::size_t(i)].Y) return;
    FNodes[std::size_t(i)].Y = v;
    TEditGraph32::Nodes[std::size_t(i)].Y = float(1 - v);
    update();
    if (OnNodeChange) OnNodeChange(i);
}

void TTuftShapeGraph::EditorNodesChanged()
{
    const int n = std::min(NodeCount(), int(FNodes.size()));
    for (int i = 0; i < n; ++i) {
        TEditGraphNode& e = TEditGraph32::Nodes[std::size_t(i)];
        e.Y = std::clamp(e.Y, 0.0f, 1.0f);  // the arrow keys step without a limit
        FNodes[std::size_t(i)].X = e.X;
        FNodes[std::size_t(i)].Y = 1.0 - double(e.Y);
    }
    update();
    if (OnNodeChange) OnNodeChange(std::clamp(SelectedNodeIndex, 0, std::max(0, n - 1)));
}

QPointF TTuftShapeGraph::NodePos(int i) const
{
    const TEditGraphNode& e = TEditGraph32::Nodes[std::size_t(i)];
    return {double(e.X) * (width() - HandleSize), double(e.Y) * (height() - HandleSize)};
}

} // namespace quillora
