#pragma once
// The tuft-shape graph of the brush panel (EditGraphTuftStructure): one node per spine node from
// the root (left) to the tip, its height the node's share of the tuft radius. Nodes are dragged
// vertically only and stay within 0..1.

#include <QWidget>
#include <functional>
#include <vector>

#include "params/BrushProfiles.h"

namespace quillora {

class TTuftShapeGraph : public QWidget {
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
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent*) override { FDragged = -1; }
    QSize sizeHint() const override { return {160, 90}; }

private:
    QRectF Plot() const;
    std::vector<TGraphPoint> FNodes;
    int FDragged = -1;
};

} // namespace quillora
