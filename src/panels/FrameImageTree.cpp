/*
 * Shows artwork files as two-column rows, a picture beside the wrapped file text, on top of a Qt
 * item view. The records sit in FNodes and the item model holds one row per record in the same
 * order, so the row number is what links the two. InitNode lets the host fill a record through
 * OnInitNode and then settles its height and picture, and the delegate reads both back through
 * NodeData when it measures and paints. A filter on the viewport's mouse events keeps the hot row,
 * which the delegate highlights.
 */
#include "panels/FrameImageTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/Files.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

namespace {
constexpr int RowRole = Qt::UserRole + 1;
} // namespace

std::vector<QString> WrapAtBreaks(const QString& text, int columns)
{
    // A break character stays with the word before it and counts towards the width. With columns
    // 8, "my-long name" splits into "my-", "long " and "name": the first two fill exactly 8 and
    // share a line, the third would make 12 and starts the next, giving "my-long" and "name".
    std::vector<QString> lines;
    QString line, word;
    auto flushWord = [&] {
        // The test for an empty line keeps an overlong first word from pushing a blank line ahead
        // of itself.
        if (!line.isEmpty() && line.size() + word.size() > columns) {
            lines.push_back(line.trimmed());
            line.clear();
        }
        line += word;
        word.clear();
    };
    for (QChar c : text) {
        word += c;
        if (c == ' ' || c == '\t' || c == '-') flushWord();
    }
    flushWord();
    // Empty text still gives one empty line, so callers can count on at least one.
    if (!line.isEmpty() || lines.empty()) lines.push_back(line.trimmed());
    return lines;
}

std::vector<QString> TFrameImageTree::NodeTextLines(const std::string& fileName, const QFont& font, int contentWidth,
                                                    double scale)
{
    const QString name = QString::fromStdString(ExtractFileNameAnySlash(fileName));
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics bm(bold);
    // The fewest leading characters whose bold width reaches the room left for the name.
    const int room = contentWidth - RoundPx(32 * scale);
    // Starts at the whole length, so a name narrower than the room stays on one line. With room
    // for 100 pixels and letters 10 wide, the loop stops at k = 10 and the name wraps at 10
    // columns.
    int n = int(name.size());
    for (int k = 1; k <= int(name.size()); ++k)
        if (bm.horizontalAdvance(name.left(k)) >= room) {
            n = k;
            break;
        }
    std::vector<QString> lines = WrapAtBreaks(name, std::max(n, 1));
    // The folder is what stands before the file name, without its closing slashes. It can end up
    // empty, but its line is pushed all the same, because paint takes the last line for the
    // folder.
    std::string folder = fileName.substr(0, fileName.size() - ExtractFileNameAnySlash(fileName).size());
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    lines.push_back(QFontMetrics(font).elidedText(QString::fromStdString(folder), Qt::ElideMiddle, std::max(contentWidth, 1)));
    return lines;
}

class TFrameImageTree::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TFrameImageTree& owner) : QStyledItemDelegate(&owner), FOwner(owner) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const TTreeData* d = FOwner.NodeData(index);
        const int w = index.column() == 0 && d ? d->Image.width() : 0;
        // A record height of 0 means the row has no picture of its own and takes the tree's common
        // height.
        return {w, d && d->NodeHeight > 0 ? d->NodeHeight : FOwner.NodeHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TTreeData* d = FOwner.NodeData(index);
        if (!d) return;
        // Compares rows rather than indexes: the hot node is kept as column 0, yet both columns
        // have to light up.
        const bool hot = FOwner.HotNode().isValid() && FOwner.HotNode().row() == index.row();
        p->save();
        if (hot) p->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
        const int margin = FOwner.VST()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
        const QRect content = option.rect.adjusted(margin, 0, -margin - 1, -1);
        QFont font = option.font;
        font.setPointSize(FOwner.FontSize(1));
        if (index.column() == 0) {
            const QImage& img = d->Image;
            const int x = content.left() + (FOwner.VST()->columnWidth(0) - img.width() - margin) / 2;
            const int y = option.rect.top() + (option.rect.height() - img.height()) / 2;
            p->drawImage(x, y, img);
        } else {
            const std::vector<QString> lines = NodeTextLines(d->Filename, font, content.width(), FOwner.DPIScale());
            const int lineHeight = QFontMetrics(font).boundingRect("Wq").height();
            // Centres the block of lines in the row: three lines of 16 in a row of 80 start 16
            // below its top.
            int y = option.rect.top() + (option.rect.height() - lineHeight * int(lines.size())) / 2;
            for (std::size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
                QFont f = font;
                const bool folder = i + 1 == lines.size();
                f.setBold(!folder);
                f.setUnderline(!folder && hot);
                p->setFont(f);
                p->setPen(folder ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
                p->drawText(QRect(content.left(), y, content.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
            }
        }
        p->restore();
    }

private:
    TFrameImageTree& FOwner;
};

TFrameImageTree::TFrameImageTree(QWidget* parent) : QWidget(parent)
{
    resize(320, 240);
    FView = new QTreeView(this);
    FView->setObjectName("VST");
    FModel = new QStandardItemModel(0, 2, this);
    FModel->setHorizontalHeaderLabels({QString(), QString()});
    FView->setModel(FModel);
    FView->setItemDelegate(new TDelegate(*this));
    FView->setRootIsDecorated(false);
    FView->setUniformRowHeights(false);
    FView->setMouseTracking(true);
    FView->setCursor(Qt::PointingHandCursor);
    FView->setToolTip(tr("Right click for options"));
    FView->header()->setFixedHeight(22);
    FView->header()->setStretchLastSection(true);
    FView->header()->setSectionsMovable(true);
    FView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    connect(FView, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (TTreeData* d = NodeData(index); d && OnNodeClick) OnNodeClick(index, *d);
    });
}

TFrameImageTree::~TFrameImageTree() = default;

void TFrameImageTree::Init()
{
    FNodeHeight = 80;
    FThumbSizeIndex = 0;
    // FDPIScale starts at 0, so the first call passes the equality test and fills the thumbnail
    // sizes. On a later Init the scale may already be 1 and the call returns early, hence the
    // separate column update for the reset size index.
    SetDPIScale(1);
    UpdateColumnWidth();
    FInitialized = true;
}

TTreeData* TFrameImageTree::NodeData(const QModelIndex& node)
{
    if (!node.isValid()) return nullptr;
    const int row = node.row();
    // The record belongs to FNodes. Since each is held by its own pointer, adding nodes does not
    // move it; Clear ends its life.
    return row >= 0 && row < int(FNodes.size()) ? FNodes[std::size_t(row)].get() : nullptr;
}

QPersistentModelIndex TFrameImageTree::AddNode(const TTreeData& data)
{
    auto node = std::make_unique<TTreeData>();
    node->Filename = data.Filename;
    node->Index = data.Index;
    node->FileSize = data.FileSize;
    node->ModifiedDate = data.ModifiedDate;
    // The record goes in before the model row, so that a view asking the delegate about the new
    // row already finds its data.
    FNodes.push_back(std::move(node));
    const int row = FModel->rowCount();
    auto* c0 = new QStandardItem;
    auto* c1 = new QStandardItem(QString::fromStdString(data.Filename));
    c0->setData(row, RowRole);
    c0->setEditable(false);
    c1->setEditable(false);
    FModel->appendRow({c0, c1});
    InitNode(row);
    return QPersistentModelIndex(FModel->index(row, 0));
}

void TFrameImageTree::InitNode(int row)
{
    TTreeData& d = *FNodes[std::size_t(row)];
    // Dropping the old picture first lets the test below tell whether the host supplied one this
    // time.
    d.Image = QImage();
    if (OnInitNode) OnInitNode(d);
    const int least = RoundPx(68 * FDPIScale);
    if (!d.Image.isNull()) {
        // At scale 1 a picture 100 high gives a row of 104, while one 50 high gives 68, the
        // minimum.
        d.NodeHeight = std::max(least, d.Image.height() + RoundPx(4 * FDPIScale));
        return;
    }
    FNodeHeight = least;
    d.NodeHeight = 0;
    d.Image = CreateNoPreviewBitmap(ThumbSize(), FontSize(0));
}

void TFrameImageTree::Clear()
{
    FHotNode = QPersistentModelIndex();
    // Rows go before their records, so no row is left pointing past the end of FNodes.
    FModel->removeRows(0, FModel->rowCount());
    FNodes.clear();
}

void TFrameImageTree::ReinitNode(const QModelIndex& node)
{
    if (!NodeData(node)) return;
    InitNode(node.row());
    FView->update(node);
    // The new picture may have changed the row's height, so a repaint alone would not do.
    FView->doItemsLayout();
}

void TFrameImageTree::Refresh()
{
    FView->doItemsLayout();
    FView->viewport()->update();
}

void TFrameImageTree::SetDPIScale(double value)
{
    if (value == FDPIScale) return;
    FDPIScale = value;
    // At a scale of 1.5 the sizes become 96, 150 and 240. Existing nodes keep their pictures and
    // heights until they are initialised again.
    for (int i = 0; i < 3; ++i) FThumbSizes[i] = RoundPx(BaseThumbSizes[i] * value);
    UpdateColumnWidth();
}

void TFrameImageTree::SetThumbSizeIndex(int index)
{
    FThumbSizeIndex = std::clamp(index, 0, 2);
    SetDPIScale(logicalDpiX() / 96.0);
    // Needed even after SetDPIScale, which does nothing when only the size index changed.
    UpdateColumnWidth();
}

void TFrameImageTree::UpdateColumnWidth() { FView->setColumnWidth(0, ThumbSize() + RoundPx(8 * FDPIScale)); }

bool TFrameImageTree::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FView->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            const QModelIndex at = FView->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            // Reduced to column 0, so that crossing from one column to the other within a row does
            // not count as a change and causes no repaint.
            const QPersistentModelIndex hot = at.isValid() ? QPersistentModelIndex(FModel->index(at.row(), 0)) : QPersistentModelIndex();
            if (hot != FHotNode) {
                FHotNode = hot;
                FView->viewport()->update();
            }
            // Focus follows the mouse only while one of our windows is in front.
            if (QApplication::activeWindow()) FView->setFocus();
        } else if (e->type() == QEvent::Leave && FHotNode.isValid()) {
            FHotNode = QPersistentModelIndex();
            FView->viewport()->update();
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace quillora
