#pragma once
// TDialogSnapshot: how the artwork is exported as a picture: size in pixels or as a scale of the
// paper's map, format, alpha and paper-texture modes, high quality, tiling and the extra images,
// with a live preview (a snapshotter picture over a transparency checkerboard). It turns the
// choices into TSnapshotParams. Needs no main window: the caller gives the map size, the limits
// and the preview source.

#include "files/BatchProcess.h"
#include "files/Snapshotter.h"
#include "foundation/IniFile.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace quillora {

enum class TInputType : std::uint8_t { itNone, itKeyWidth, itKeyHeight };

// The preview: the picture drawn centred over a checkerboard, fitted less 8 pixels each way.
class TSnapshotPreview;

class TDialogSnapshot : public QDialog {
public:
    explicit TDialogSnapshot(QWidget* parent = nullptr);

    // Prepares for an export of a paper whose map is rawMapDim.
    void Init(const TDim2D& rawMapDim, int maxOutputSize, int maxTextureSize);
    TSnapshotParams GetSnapshotParams() const;

    TDim2D OutputDim() const;
    void SetOutputDim(const TDim2D& d);
    double PreciseScale() const { return FPreciseScale; }
    void SetOutputScale(double scale);
    bool LockAspectRatio() const { return FLockAspectRatio; }
    void SetLockAspectRatio(bool b);
    TOutputFormat FormatIndex() const;
    TAlphaMode AlphaMode() const;
    TTilingMode TilingMode() const;
    bool AutoHQ() const;
    bool HQ() const;
    // A layered export (PSD or a file per layer) with the paper's texture and colour as a layer.
    bool IncludePaperLayer() const;
    bool LargeOutputSize() const { return FLargeOutputSize; }
    bool OutAsPSD() const { return FOutAsPSD; }
    // Result code of "Copy".
    static constexpr int CopyResult = 11;

    // The preview picture of the artwork at a size with a render mode (a snapshotter picture).
    std::function<TBitmap32(const TDim2D&, const TRenderMode&)> PreviewSource;
    std::function<void(bool)> OnAlphaModeChange;
    TSnapshotter* Snapshotter = nullptr;  // takes the tiling choice
    void RefreshThumbnail();

    // Runs the typed-size step now (what Enter, leaving the field or the relay timer do).
    void CommitTypedSize();

    // ---- batch output
    // With beta features "Batch output..." shows: it runs the batch form over BatchHost with the
    // format chosen here (the host takes the other choices from GetSnapshotParams).
    void SetBetaFeature(bool on);
    bool BetaFeature() const { return FBetaFeature; }
    IBatchHost* BatchHost = nullptr;
    // "Batch Process...": the batch form, shown modally, owned by the dialog while it runs.
    void BatchProcess();

    // ---- stored settings
    // The store the dialog keeps its choices in: Init restores them, closing saves them.
    TMemIniFile* Storage = nullptr;
    void RestoreSettings(const TMemIniFile& ini);
    void SaveSettings(TMemIniFile& ini) const;
    void done(int result) override;

private:
    void ScaleToSize(double scale);
    void SizeToScale(bool fromWidth);
    void ApplyLargeOutputRule();
    void ApplyAutoHQ();
    void UpdateScalePreset();
    void OnAlphaChanged();
    void OnFormatChanged();

    TDim2D FRawMapDim{1000, 1000};
    int FMaxOutputSize = 16384, FMaxTextureSize = 16384;
    double FPreciseScale = 1.0;
    bool FLockAspectRatio = true, FChangingValue = false, FIniting = false, FInitialized = false;
    bool FOutAsPSD = false, FLargeOutputSize = false;
    TInputType FInputType = TInputType::itNone;
    bool FDontWarnAlpha = false, FDontWarnIntelGPU = false;  // kept as stored
    bool FBetaFeature = false;

    QDoubleSpinBox* FScale;
    QComboBox *FComboScale, *FPaperTexMode, *FAlphaModeCombo, *FHQMode, *FSaveAs, *FTiling;
    QSpinBox *FWidth, *FHeight;
    QToolButton* FLock;
    QCheckBox *FHQ, *FWetDarkening, *FGranulation, *FSeparateLayers, *FIncludeOverlay, *FIncludeBigRef, *FIncludePaperLayer;
    QPushButton *FSave, *FCopy, *FCancel, *FBatchOutput;
    QTimer* FEditRelay;
    TSnapshotPreview* FPreview;
};

} // namespace quillora
