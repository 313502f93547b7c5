#pragma once
// The layers panel: one row per paint layer (an alpha slider beside a list of eye, thumbnail and
// name), the buttons that swap, merge, clear and reorder layers, the blend sliders and the
// visibility switches of wet and settled paint, the overlay picture, the big reference picture
// (an external file the document links to, with its place and scale), and the underlay picture
// with its snap-down scale and the paper's base colour. The layer operations themselves are the
// main window's (through TLayersPanelHost); the panel shows the layers as the painting holds
// them and writes the values the view caches read (layer alpha, visibility and name, the
// artwork's layer blend and base colour).

#include "foundation/Bitmap32.h"
#include "foundation/Colors.h"
#include "params/SettingsTable.h"
#include "view/BigRefPlane.h"

#include <QDialog>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QMenu;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace quillora {

class TPaintingSession;
class TFrameColorButton;
class TFrameVisibilityIcon;
class TRollUpPanel;
class TScrollPlace;
class TUIRefImage;
struct TBigReference;

// What the layers panel asks of the program. Pure: the main window implements all of it.
class TLayersPanelHost {
public:
    virtual ~TLayersPanelHost() = default;
    // A row of the action table run as a menu item runs it ("Action_Layer_Merge", ...).
    virtual void RunAction(const std::string& name) = 0;
    // Whether that row may run now (its menu item is enabled).
    virtual bool ActionEnabled(const std::string& name) = 0;
    virtual void LayerMove(int srcIndex, int dstIndex) = 0;
    virtual void LayerSwap(int index0, int index1) = 0;
    virtual void SetActiveLayer(int index) = 0;
    // A layer's alpha, visibility or the blend changed: every view re-renders.
    virtual void LayerLookChanged() = 0;
    // Layer index's picture, its longer side `side`; empty when it cannot be made now.
    virtual TBitmap32 LayerThumbnail(int index, int side) = 0;
    // A question with buttons and a "don't ask again" box: the index of the button pressed, -1
    // when cancelled; verified gets the box's state.
    virtual int AskTask(const QString& instruction, const QString& content, const QStringList& buttons,
                        const QString& verification, bool& verified) = 0;
    // The snap-down target size for factor ("6,000 x 4,800", the locale's thousands separator).
    virtual QString SnapDownTargetText(int factor) = 0;
    // The painter changed the big reference (picture, place, scale or look): the document has
    // unsaved changes.
    virtual void BigReferenceChanged() = 0;
};

// One layer's vertical alpha slider, 0..20.
class TUILayerCtrl : public QWidget {
public:
    static constexpr int SliderMax = 20;
    TUILayerCtrl(int layerId, QWidget* parent = nullptr);
    int LayerID() const { return FLayerID; }
    // Track / 20; writing moves the track to Round(alpha x 20) without reporting it.
    float Alpha() const;
    void SetAlpha(float alpha);
    QSlider* Slider() const { return FSlider; }
    std::function<void(float alpha, int layerId)> OnAlphaSliderChange;

private:
    void Changed();
    int FLayerID;
    QSlider* FSlider;
};

// The list of layers: eye, thumbnail and name in a row; dragging a row onto another moves the
// layer there.
class TThumbLayers : public QTreeView {
public:
    enum TColumn { ColEye = 0, ColThumb = 1, ColName = 2 };
    static constexpr int ThumbSide = 64;
    explicit TThumbLayers(QWidget* parent = nullptr);
    QStandardItemModel& Model() { return FModel; }
    // Where a drop at pos (viewport coordinates) moves the selected row: the destination index,
    // or -1 when the drop leaves it where it is.
    int DropDestination(const QPoint& pos) const;
    int SelectedRow() const;
    std::function<void(int srcIndex, int dstIndex)> OnMoveLayer;

protected:
    bool OwnRows(const QMimeData* data) const;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QStandardItemModel FModel;
};

struct TLayerProperties {
    std::string Name;
    float Opacity = 1.0f;
    bool Visible = true;
};

// "Layer Properties": name, opacity and visibility of one layer. Ticking "Visible" acts at once
// (through OnVisibleChange); name and opacity count only on OK.
class TDialogLayerProperties : public QDialog {
public:
    explicit TDialogLayerProperties(QWidget* parent = nullptr);
    void AssignLayerProperties(const TLayerProperties& p, int index, bool isEditingName);
    TLayerProperties GetLayerProperties() const;
    int CurrentLayer() const { return FCurrentLayer; }
    QLineEdit* NameEdit() const { return FName; }
    QDoubleSpinBox* OpacityEdit() const { return FOpacity; }
    QCheckBox* VisibleBox() const { return FVisible; }
    std::function<void(bool visible)> OnVisibleChange;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* FName;
    QDoubleSpinBox* FOpacity;
    QCheckBox* FVisible;
    int FCurrentLayer = 0;
    bool FEditingName = false;
};

class TFrLayers : public QWidget {
public:
    TFrLayers(TPaintingSession& session, TLayersPanelHost& host, QWidget* parent = nullptr);
    ~TFrLayers() override;

    // Where the main window puts the overlay and underlay picture panels.
    QWidget* OverlayHost() const { return FOverlayHost; }
    QWidget* UnderlayHost() const { return FUnderlayHost; }
    QWidget* BigRefHost() const { return FBigRefHost; }
    // The big reference's picture panel, made by the main window into BigRefHost; from then on
    // every change of it or of the place and scale edits goes into the artwork's BigReference.
    void SetBigRefPanel(TUIRefImage* panel);
    TUIRefImage* BigRefPanel() const { return FBigRefPanel; }
    // A document's big reference: an empty file name clears the panel; otherwise the file is
    // loaded (regular files only, its header checked before decoding) and the place, scale,
    // alpha and lightbox applied. A file that cannot be loaded is refused with one message and
    // leaves the panel empty (the document keeps its link). False when refused.
    bool LoadBigReference(const TBigReference& ref);
    // The panel's big reference as the document keeps it.
    void SaveBigReference(TBigReference& ref) const;
    // Where the canvas shows the big reference (the edits and the picture's flip).
    TBigRefPlacement BigRefPlacement() const;
    // "BMDSpinEdit_BigRef_Pos_X", "..._Pos_Y", "..._Scale", "..._Angle".
    QDoubleSpinBox* BigRefEdit(const char* objectName) const;
    // The overlay and underlay sections unrolled (a picture arrived).
    void ShowPictureSections();
    TRollUpPanel* Section(const char* objectName) const;

    // Controls, list and thumbnails follow the painting's layers (count, names, alphas,
    // visibility, the active layer). Cheap when nothing changed. Without thumbnailsNow the
    // thumbnails are made once the events queued now have run: the layer manager tells of a
    // change in the middle of its work, when the layers cannot be drawn yet.
    void SyncFromLayers(bool thumbnailsNow = true);
    // Every row's thumbnail made again (after layer commands).
    void RefreshThumbnails();
    // One row's thumbnail made again: a stroke or drying paint changed only that layer.
    void RefreshThumbnail(int index);
    int LayerCount() const { return int(FControls.size()); }
    TUILayerCtrl* LayerControl(int index) const { return FControls.at(std::size_t(index)); }
    TThumbLayers* LayerList() const { return FList; }

    // ---- commands
    void MergeClick();
    // The merge question: 0 "Merge", 1 "Settle and Merge" (without settle), else cancelled.
    int ConfirmLayerMerge(bool settle);
    bool DontWarnLayerMerge() const { return FDontWarnLayerMerge; }
    void SetDontWarnLayerMerge(bool v);
    bool SettleBeforeMerge() const;
    void SetSettleBeforeMerge(bool v);
    void EditLayerProperties(int index, bool isEditingName);
    // The list's eye of layer index: the layer shown or hidden, its slider at 1 or 0.
    void OnActiveLayerToggle(bool enabled, int layerIndex);
    // 0 shift one layer, 1 snap all layers, 2 shelve all layers as a file.
    int SnapDownMode() const;
    void SetSnapDownMode(int mode);
    int SnapDownScale() const;
    void SetSnapDownScale(int factor);
    // The hint of the snap-down scale slider.
    QString SnapDownHint() const;
    void SetStainDelta(float delta);

    // ---- base colour
    TFrameColorButton* BaseColorButton() const { return FBaseColor; }
    TFrameVisibilityIcon* BaseColorEye() const { return FBaseColorEye; }
    void BaseColorClear();
    void BaseColorRevert();
    QAction* RevertAction() const { return FRevert; }

    std::function<void(const std::string&)> OnLog;

protected:
    // Rows synced while the panel was hidden get their pictures as it shows.
    void showEvent(QShowEvent* e) override;

private:
    QWidget* MakeLayersSection();
    QWidget* MakeControlsSection();
    QWidget* MakeUnderlaySection();
    QWidget* MakeBigRefSection();
    void BigRefEdited();
    // The place, scale and angle edits into their settings rows.
    void KeepBigRefEdits();
    void AddLayerControl();
    // Row index's picture made again; true when the row gained or lost its picture.
    bool MakeThumbnail(int index);
    void OnLayerAlphaSliderChange(float alpha, int layerId);
    void UpdateButtons();
    void ApplyBlendSliders();
    void BindRows();
    void SyncArtworkValues();
    // A blend or base-colour row's value into the artwork (a restore's, or the panel's own);
    // refresh: the views redraw the layers.
    void ApplyArtworkRow(TSettingId id, bool refresh);
    void ApplyStain();
    void BaseColorChanged(TColor previous);
    void RebuildRows();
    void AlignControls();
    void ItemChanged(QStandardItem* item);
    void Log(const std::string& line) const;

    TPaintingSession& FSession;
    TLayersPanelHost& FHost;
    std::vector<TUILayerCtrl*> FControls;
    QVBoxLayout* FControlColumn = nullptr;
    TThumbLayers* FList = nullptr;
    QToolButton *FSwap = nullptr, *FSwap2 = nullptr, *FMerge = nullptr, *FClear = nullptr;
    QToolButton *FMoveUp = nullptr, *FMoveDown = nullptr, *FAdd = nullptr, *FDelete = nullptr, *FMenuButton = nullptr;
    QAction *FSettleOnMerge = nullptr, *FShowHint = nullptr;
    QSlider *FStain = nullptr, *FOverallBlend = nullptr, *FGouache = nullptr, *FGouacheTrans = nullptr;
    QCheckBox *FActivePaint = nullptr, *FSettledPaint = nullptr;
    QWidget *FOverlayHost = nullptr, *FUnderlayHost = nullptr, *FBigRefHost = nullptr;
    TUIRefImage* FBigRefPanel = nullptr;
    QDoubleSpinBox *FBigRefX = nullptr, *FBigRefY = nullptr, *FBigRefScale = nullptr, *FBigRefAngle = nullptr;
    bool FLoadingBigRef = false;
    QToolButton* FSnapDown = nullptr;
    QAction *FShiftOne = nullptr, *FAllLayers = nullptr, *FShelve = nullptr;
    QSlider* FUnderlayScale = nullptr;
    TFrameColorButton* FBaseColor = nullptr;
    TFrameVisibilityIcon* FBaseColorEye = nullptr;
    QAction *FClearColor = nullptr, *FRevert = nullptr;
    TColor FSaveBaseColor = 0xFFFFFF;
    bool FDontWarnLayerMerge = false;
    bool FSyncing = false;
    bool FTakingArtworkValues = false;  // the rows follow an opened document: nothing goes back
    bool FThumbnailsStale = false;  // rows synced while hidden, pictures not made yet
    // What the rows show, to see whether the painting's layers changed.
    struct TRowState {
        std::string Name;
        float Alpha = 1.0f;
        bool Visible = true;
        bool operator==(const TRowState&) const = default;
    };
    std::vector<TRowState> FShown;
    int FShownActive = -1;
    QTimer FSyncTimer;
    std::uint32_t FRowsToken = 0;
    TScrollPlace* FScrollPlace = nullptr;  // owned by the scroll box
};

} // namespace quillora
