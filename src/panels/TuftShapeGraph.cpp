#include "panels/TuftShapeGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quillora {

TTuftShapeGraph::TTuftShapeGraph(QWidget* parent) : QWidget(parent)
{
    setObjectName("EditGraphTuftStructure");
    setToolTip(tr("Tuft Shape"));
    setMinimumHeight(70);
    for (int i = 0; i < TuftShapeNodeCount; ++i) FNodes.push_back({i / double(TuftShapeNodeCount - 1), 1});
}

void TTuftShapeGraph::SetNodes(std::vector<TGraphPoint> nodes)
{
    FNodes = std::move(nodes);
    update();
}

void TTuftShapeGraph::SetNodeY(int i, double y)
{
    if (i < 0 || i >= int(FNodes.size())) return;
    const double v = std::clamp(y, 0.0, 1.0);
    if (v == FNodes[std::size_t(i)].Y) return;
    FNodes[std::size_t(i)].Y = v;
    update();
    if (OnNodeChange) OnNodeChange(i);
}

QRectF TTuftShapeGraph::Plot() const { return QRectF(rect()).adjusted(8, 8, -8, -8); }

QPointF TTuftShapeGraph::NodePos(int i) const
{
    const QRectF r = Plot();
    const TGraphPoint& p = FNodes[std::size_t(i)];
    return {r.left() + p.X * r.width(), r.bottom() - p.Y * r.height()};
}

void TTuftShapeGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(Plot());
    QPolygonF line;
    for (int i = 0; i < int(FNodes.size()); ++i) line << NodePos(i);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    p.drawPolyline(line);
    p.setBrush(palette().color(QPalette::Highlight));
    for (const QPointF& pt : line) p.drawEllipse(pt, 3, 3);
}

void TTuftShapeGraph::mousePressEvent(QMouseEvent* e)
{
    FDragged = -1;
    double best = 10;
    for (int i = 0; i < int(FNodes.size()); ++i) {
        const double d = std::abs(NodePos(i).x() - e->position().x());
        if (d < best) { best = d; FDragged = i; }
    }
}

void TTuftShapeGraph::mouseMoveEvent(QMouseEvent* e)
{
    if (FDragged < 0) return;
    const QRectF r = Plot();
    SetNodeY(FDragged, (r.bottom() - e->position().y()) / std::max(1.0, r.height()));
}

} // namespace quillora
