#pragma once
// TFrameImageTree: a list of artwork files as rows of a thumbnail and the bold, wrapped file
// name above its folder. The host adds nodes, fills their records in OnInitNode and replaces
// their pictures later; the tree tracks the node under the mouse (drawn hot) and reports node
// clicks.

#include <QDateTime>
#include <QImage>
#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QStandardItemModel;
class QTreeView;

namespace quillora {

// One row's record.
struct TTreeData {
    std::string Filename;   // full path
    int Index = 0;          // the host's own number
    QImage Image;           // the thumbnail, owned by the node
    int NodeHeight = 0;     // the row's height; 0: the tree's node height
    std::int64_t FileSize = 0;
    QDateTime ModifiedDate;
};

class TFrameImageTree : public QWidget {
public:
    explicit TFrameImageTree(QWidget* parent = nullptr);
    ~TFrameImageTree() override;

    // Once, after creation: node height 80, thumbnail size 0, screen scale 1.
    void Init();
    bool Initialized() const { return FInitialized; }
    // Adds a top-level node with a copy of the record's file name, number, size and date, and
    // initialises it: OnInitNode, which may give the node its picture (the node is then as high
    // as the picture + 4, at least 68, x scale); without one, height 68 x scale and the
    // no-preview placeholder.
    QPersistentModelIndex AddNode(const TTreeData& data);
    // Removes every node.
    void Clear();
    int NodeCount() const { return int(FNodes.size()); }
    TTreeData* NodeData(const QModelIndex& node);
    // Runs the node's initialisation again and repaints it (nothing for an invalid node).
    void ReinitNode(const QModelIndex& node);
    void Refresh();

    double DPIScale() const { return FDPIScale; }
    // Recomputes the thumbnail sizes and column 0's width when the value differs.
    void SetDPIScale(double value);
    int ThumbSizeIndex() const { return FThumbSizeIndex; }
    // Stores the index (0..2), takes the scale from the screen, sets column 0's width.
    void SetThumbSizeIndex(int index);
    int ThumbSize() const { return FThumbSizes[std::size_t(FThumbSizeIndex)]; }
    int NodeHeight() const { return FNodeHeight; }

    QTreeView* VST() const { return FView; }
    QPersistentModelIndex HotNode() const { return FHotNode; }

    std::function<void(TTreeData& data)> OnInitNode;
    // Font size in points: 1 asks for the row text, 0 for the placeholder; 10 when unassigned.
    std::function<int(int sizeIndex)> OnGetFontSize;
    std::function<void(const QModelIndex& node, TTreeData& data)> OnNodeClick;

    // The lines a row shows: the file name wrapped to fit contentWidth (bold) and the folder,
    // elided in the middle, as the last line.
    static std::vector<QString> NodeTextLines(const std::string& fileName, const QFont& font, int contentWidth,
                                              double scale);

    // Thumbnail sizes at 96 pixels per inch.
    static constexpr int BaseThumbSizes[3] = {64, 100, 160};

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class TDelegate;
    void InitNode(int row);
    void UpdateColumnWidth();
    int FontSize(int sizeIndex) const { return OnGetFontSize ? OnGetFontSize(sizeIndex) : 10; }

    QTreeView* FView;
    QStandardItemModel* FModel;
    std::vector<std::unique_ptr<TTreeData>> FNodes;   // by row
    bool FInitialized = false;
    double FDPIScale = 0;
    int FThumbSizeIndex = 0;
    int FThumbSizes[3] = {64, 100, 160};
    int FNodeHeight = 80;
    QPersistentModelIndex FHotNode;
};

// Wraps text at columns characters, breaking after spaces, tabs and hyphens; a word longer than
// a line stays whole.
std::vector<QString> WrapAtBreaks(const QString& text, int columns);

} // namespace quillora
