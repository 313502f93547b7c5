#include "panels/curves/EditGraph32.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "input/SmoothBezier.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quillora {

namespace {

constexpr std::int64_t FlattenTolerance = 8 * FixedOne;

// The curve through the points: flattened smooth chain, as a polyline in pixels.
QPolygonF SmoothLine(const TFixedPath& points, QSize size)
{
    const TFixedRect clip{0, 0, size.width() * FixedOne, size.height() * FixedOne};
    const TFixedPath line = FlattenToPolyline(MakeSmoothBezier(points, 0, false), FlattenTolerance, clip);
    QPolygonF poly;
    for (const TFixedPoint& p : line) poly << QPointF(double(p.X) / FixedOne, double(p.Y) / FixedOne);
    return poly;
}

} // namespace

TEditGraph32::TEditGraph32(QWidget* parent) : QWidget(parent)
{
    SetNodeCount(6);
    resize(200, 60);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TEditGraph32::SetNodeCount(int n)
{
    n = std::max(0, n);
    if (n == NodeCount() && n > 0) return;
    Nodes.assign(std::size_t(n), {});
    InitNodes(TNodeInitialization::niRamp);
}

void TEditGraph32::InitNodes(TNodeInitialization init)
{
    SelectedNodeIndex = -1;
    const int n = NodeCount();
    for (int i = 0; i < n; ++i) {
        const float t = n < 2 ? 1.0f : float(i) / float(n - 1);
        Nodes[std::size_t(i)].X = t;
        Nodes[std::size_t(i)].Y = init == TNodeInitialization::niFlat ? 0.5f : (n < 2 ? 0.0f : 1 - t);
    }
    update();
}

void TEditGraph32::MoveNode(int i, float dx, float dy)
{
    if (i < 0 || i >= NodeCount()) return;
    TEditGraphNode& n = Nodes[std::size_t(i)];
    n.X = std::clamp(n.X + dx / float(std::max(1, width())), 0.0f, 1.0f);
    if (i > 0) n.X = std::max(n.X, Nodes[std::size_t(i - 1)].X + NodeSperation);
    if (i < NodeCount() - 1) n.X = std::min(n.X, Nodes[std::size_t(i + 1)].X - NodeSperation);
    n.Y = std::clamp(n.Y + dy / float(std::max(1, height())), 0.0f, 1.0f);
    update();
    if (OnNodeChange) OnNodeChange(this);
}

QString TEditGraph32::FinalCaption() const
{
    QString c = Caption;
    if (ShowCoordinates && SelectedNodeIndex >= 0 && SelectedNodeIndex < NodeCount()) {
        const TEditGraphNode& n = Nodes[std::size_t(SelectedNodeIndex)];
        c += QString::asprintf(" | Node (%.2f, %.2f)", double(n.X), double(n.Y));
    }
    return c;
}

void TEditGraph32::UpdateDisplayCoords(int w, int h)
{
    for (TEditGraphNode& n : Nodes)
        n.DisplayCoord = QPoint(int(std::nearbyint(n.X * float(w - HandleSize))), int(std::nearbyint(n.Y * float(h - HandleSize))));
}

QImage TEditGraph32::RenderBitmap()
{
    const int w = std::max(1, width()), h = std::max(1, height());
    UpdateDisplayCoords(w, h);
    const double dpiScale = screen() ? screen()->logicalDotsPerInch() / 96.0 : 1.0;
    const int e = int(std::nearbyint(dpiScale * HandleSize / 2));
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    TFixedPath pts;
    if (FFillUpper) {
        pts.push_back(FixedPoint(w - 1, 0));
        pts.push_back(FixedPoint(w - 1, 0));  // doubled: a sharp corner after smoothing
        pts.push_back(FixedPoint(0, 0));
        pts.push_back(FixedPoint(0, h - 1));
        pts.push_back(FixedPoint(0, h - 1));
    }
    for (const TEditGraphNode& n : Nodes) pts.push_back(FixedPoint(n.DisplayCoord.x(), n.DisplayCoord.y()));
    if (FFillUpper) pts.push_back(FixedPoint(w, 0));
    const QPolygonF line = SmoothLine(pts, img.size());
    if (FFillUpper && !line.isEmpty()) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(line);
        path.closeSubpath();
        p.fillPath(path, FillColor);
    }
    if (!line.isEmpty()) {
        QPen pen(CurveColor, 1);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(4);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawPolyline(line);
    }
    const QString caption = FinalCaption();
    if (!caption.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, caption);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const int d = int(std::nearbyint(dpiScale * 2));
    for (int i = 0; i < NodeCount(); ++i) {
        const QPoint c = Nodes[std::size_t(i)].DisplayCoord;
        const QRect r(c.x() - e, c.y() - e, 2 * e + 1, 2 * e + 1);
        p.fillRect(r, Qt::white);
        p.setPen(i == HotTrackNodeIndex ? QColor(Qt::white) : QColor(0x3F, 0x3F, 0x3F));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (i == SelectedNodeIndex) {
            p.setPen(Qt::white);
            p.drawRect(r.adjusted(-d, -d, d - 1, d - 1));
        }
    }
    return img;
}

void TEditGraph32::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, RenderBitmap());
}

void TEditGraph32::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    FMouseIsDown = true;
    SelectedNodeIndex = HotTrackNodeIndex;
    FMouseDownPos = e->position().toPoint();
    update();
}

void TEditGraph32::mouseDoubleClickEvent(QMouseEvent* /*e*/)
{
    // Selects, but starts no drag.
    SelectedNodeIndex = HotTrackNodeIndex;
    FMouseIsDown = false;
    update();
}

void TEditGraph32::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (!DragNode || !FMouseIsDown) {
        UpdateDisplayCoords(std::max(1, width()), std::max(1, height()));
        int best = -1, bestD = 0;
        for (int i = 0; i < NodeCount(); ++i) {
            const int dist = std::abs(Nodes[std::size_t(i)].DisplayCoord.x() - pos.x());
            if (best < 0 || dist < bestD) {
                best = i;
                bestD = dist;
            }
        }
        if (EndPointFixed && (best == 0 || best == NodeCount() - 1)) best = -1;
        HotTrackNodeIndex = best;
    } else {
        const QPoint d = pos - FMouseDownPos;
        MoveNode(SelectedNodeIndex, DragNodeYOnly ? 0.0f : float(d.x()), float(d.y()));
    }
    FMouseDownPos = pos;
    update();
}

void TEditGraph32::mouseReleaseEvent(QMouseEvent*) { FMouseIsDown = false; }

void TEditGraph32::keyPressEvent(QKeyEvent* e)
{
    if (SelectedNodeIndex >= 0 && SelectedNodeIndex < NodeCount()) {
        bool handled = true;
        switch (e->key()) {
        case Qt::Key_Left: SelectedNodeIndex = std::max(0, SelectedNodeIndex - 1); break;
        case Qt::Key_Right: SelectedNodeIndex = std::min(NodeCount() - 1, SelectedNodeIndex + 1); break;
        case Qt::Key_Up: Nodes[std::size_t(SelectedNodeIndex)].Y -= 0.01f; break;
        case Qt::Key_Down: Nodes[std::size_t(SelectedNodeIndex)].Y += 0.01f; break;
        default: handled = false;
        }
        if (handled) {
            update();
            if (OnNodeChange) OnNodeChange(nullptr);
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TEditGraph32::SaveDataToFile(const std::string& fileName) const
{
    std::string text;
    char buf[32];
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < NodeCount(); ++i) {
            std::snprintf(buf, sizeof buf, "%g", double(line == 0 ? Nodes[std::size_t(i)].X : Nodes[std::size_t(i)].Y));
            text += (i ? " " : "") + std::string(buf);
        }
        if (line == 0) text += "\n";
    }
    WriteFileAside(fileName, text);
}

void TEditGraph32::LoadDataFromFile(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in) throw EQuilloraError("Cannot read " + fileName + ".");
    in.imbue(std::locale::classic());
    std::vector<float> v(std::size_t(2 * NodeCount()));
    for (float& x : v)
        if (!(in >> x) || !std::isfinite(x)) throw EQuilloraError(fileName + " does not hold the graph's nodes.");
    for (int i = 0; i < NodeCount(); ++i) {
        Nodes[std::size_t(i)].X = v[std::size_t(i)];
        Nodes[std::size_t(i)].Y = v[std::size_t(NodeCount() + i)];
    }
    update();
}

} // namespace quillora
