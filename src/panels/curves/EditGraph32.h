#pragma once
// TEditGraph32: a small editor of a profile curve. A fixed number of nodes in 0..1 (x right,
// y down) drawn as a smooth curve, optionally with the area above it filled; the mouse or the
// arrow keys select a node and drag it. The brush panel's tuft shape uses one.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace quillora {

struct TEditGraphNode {
    QPoint DisplayCoord;
    float X = 0, Y = 0;
};
enum class TNodeInitialization { niFlat, niRamp };

class TEditGraph32 : public QWidget {
public:
    explicit TEditGraph32(QWidget* parent = nullptr);

    int NodeCount() const { return int(Nodes.size()); }
    void SetNodeCount(int n);  // a change re-ramps the nodes
    QString Caption;
    QColor CurveColor{Qt::lightGray}, NodeColor{Qt::black}, FillColor{Qt::gray};
    void SetFillUpper(bool v) { if (v != FFillUpper) { FFillUpper = v; update(); } }
    bool FillUpper() const { return FFillUpper; }
    bool DragNode = true;
    float NodeSperation = 0.01f;
    bool EndPointFixed = false;
    bool ShowCoordinates = true;
    bool DragNodeYOnly = false;
    int HandleSize = 3;

    void InitNodes(TNodeInitialization init);
    void MoveNode(int i, float dx, float dy);
    // Two lines of "%g" values: every node's x, then every node's y. Throws EQuilloraError.
    void SaveDataToFile(const std::string& fileName) const;
    void LoadDataFromFile(const std::string& fileName);

    std::vector<TEditGraphNode> Nodes;
    int SelectedNodeIndex = -1;
    int HotTrackNodeIndex = -1;
    QString FinalCaption() const;
    // The control's picture as the next paint draws it.
    QImage RenderBitmap();

    std::function<void(TEditGraph32* sender)> OnNodeChange;  // Sender null after a key

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void UpdateDisplayCoords(int w, int h);
    bool FFillUpper = false;
    bool FMouseIsDown = false;
    QPoint FMouseDownPos;
};

} // namespace quillora
