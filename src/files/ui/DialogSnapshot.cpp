#include "files/ui/DialogSnapshot.h"

#include "files/ui/Checkerboard.h"
#include "files/ui/Clipboard.h"
#include "files/ui/FormBatchProcess.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/UIHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <charconv>
#include <cmath>

namespace quillora {

class TSnapshotPreview : public QWidget {
public:
    explicit TSnapshotPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName("GLSceneViewer_Thumb");
        setMinimumSize(320, 240);
    }
    QImage Picture;
    QSize OutputSize{1, 1};
    std::function<void()> OnResize;  // the picture is drawn again at the new size

    // The sprite: the output size fitted into the widget less 8 pixels each way, centred.
    QRect SpriteRect() const
    {
        const QSize box(std::max(1, width() - 16), std::max(1, height() - 16));
        const QSize s = OutputSize.scaled(box, Qt::KeepAspectRatio);
        return QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (OnResize) OnResize();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QRect r = SpriteRect();
        // Checker scale: the larger side / 100, four pixels a step.
        PaintCheckerboard(p, r, std::max(4, std::max(r.width(), r.height()) / 25), QColor(204, 204, 204));
        if (!Picture.isNull()) p.drawImage(r, Picture);
        p.setPen(QColor(90, 90, 90));
        p.drawRect(r.adjusted(-1, -1, 0, 0));
    }
};

namespace {

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, const QString& hint = {})
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setToolTip(hint);
    return c;
}

const char* const FormatHints[] = {
    "PNG includes alpha channel and gives small file size but the encoding takes some time",
    "PSD preserves layers with alpha but the appearance is not exact since blending modes are different",
    "JPG gives small file size and is quick to save but it can not include alpha channel",
    "BMP includes alpha channel and is quick to save but the file size is large",
    "WEBP (lossy) supports alpha channel and the file size is smaller than JPG",
    "WEBP LOSELESS supports alpha channel and the file size is smaller than PNG",
};

} // namespace

TDialogSnapshot::TDialogSnapshot(QWidget* parent) : QDialog(parent)
{
    setObjectName("DialogSnapshot");
    setWindowTitle(tr("Snapshot Export"));
    setMinimumSize(853, 608);
    resize(954, 608);
    auto* root = new QHBoxLayout(this);
    FPreview = new TSnapshotPreview(this);
    FPreview->OnResize = [this] { RefreshThumbnail(); };
    root->addWidget(FPreview, 1);
    auto* side = new QVBoxLayout;
    root->addLayout(side);
    auto* form = new QFormLayout;
    side->addLayout(form);

    FScale = new QDoubleSpinBox(this);
    FScale->setObjectName("BarSpinEdit_Output_Scale");
    FScale->setToolTip(tr("Scale factor"));
    FScale->setDecimals(3);
    FScale->setRange(0.5, 5.0);
    FScale->setValue(1.0);
    FScale->setKeyboardTracking(false);  // typing waits for Enter
    FComboScale = Combo(this, "ComboBox_Scale", {tr("Free"), "1x", "2x", "4x", "8x"});
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(FScale);
    scaleRow->addWidget(FComboScale);
    form->addRow(tr("Scale"), scaleRow);

    FWidth = new QSpinBox(this);
    FWidth->setObjectName("MaskEdit_PixelWidth");
    FWidth->setToolTip(tr("Width"));
    FHeight = new QSpinBox(this);
    FHeight->setObjectName("MaskEdit_PixelHeight");
    FHeight->setToolTip(tr("Height"));
    for (QSpinBox* s : {FWidth, FHeight}) {
        s->setRange(1, 1 << 20);
        s->setValue(1024);
    }
    FLock = new QToolButton(this);
    FLock->setObjectName("Spd_Lock_AspectRatio");
    FLock->setCheckable(true);
    FLock->setChecked(true);
    FLock->setText(tr("Lock"));
    FLock->setToolTip(tr("Aspect Ratio locked"));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel("W", this));
    sizeRow->addWidget(FWidth);
    sizeRow->addWidget(FLock);
    sizeRow->addWidget(new QLabel("H", this));
    sizeRow->addWidget(FHeight);
    sizeRow->addWidget(new QLabel(tr("pixels"), this));
    form->addRow(tr("Size"), sizeRow);

    FSaveAs = Combo(this, "ComboBox_SaveAs", {"PNG", "PSD", "JPG", "BMP", "WEBP", "WEBPLL"});
    form->addRow(tr("File format"), FSaveAs);
    FAlphaModeCombo = Combo(this, "ComboBox_AlphaMode",
                            {tr("No Alpha"), tr("Semi-Transparent"), tr("Blend"), tr("Gouache")}, tr("Alpha mode"));
    form->addRow(tr("Alpha"), FAlphaModeCombo);
    FPaperTexMode = Combo(this, "ComboBox_PaperTexMode", {tr("Full Texture"), tr("On Marks Only"), tr("No Texture")},
                          tr("Texture mode"));
    form->addRow(tr("Texture"), FPaperTexMode);
    FHQMode = Combo(this, "ComboBox_HQMode", {tr("Auto"), tr("Manual")}, tr("HQ mode"));
    FHQ = NewCheckBox(this, "scGPSwitch_HQ", tr("High Quality"), false);
    FHQ->setToolTip(tr("HQ renders with 2x anti-aliasing. Useful for small outputs only.") + " " +
                    tr("Option may be overridden for large output."));
    auto* hqRow = new QHBoxLayout;
    hqRow->addWidget(FHQMode);
    hqRow->addWidget(FHQ);
    form->addRow(tr("HQ"), hqRow);
    FTiling = Combo(this, "ComboBox_Tiling",
                    {tr("Auto"), tr("No Tiling"), tr("Tiled, Single File"), tr("Tiled, Separate Files")});
    FTiling->setToolTip(tr("Tiling renders as 4 qudarants instead of the whole piece at once.") + " " +
                        tr("Option may be overridden for large output."));
    form->addRow(tr("Tiling"), FTiling);
    FWetDarkening = NewCheckBox(this, "CheckBox_WetDarkening", tr("Wet Darkening"), false);
    side->addWidget(FWetDarkening);
    side->addWidget(new QLabel(tr("File options") + " " + tr("(beta):"), this));
    FGranulation = NewCheckBox(this, "CheckBox_Layered_withGranulation", tr("Granulation"), false);
    FSeparateLayers = NewCheckBox(this, "CheckBox_AsSeparateLayers", tr("One file per layer"), false);
    side->addWidget(FGranulation);
    side->addWidget(FSeparateLayers);
    side->addWidget(new QLabel(tr("Include:"), this));
    FIncludeOverlay = NewCheckBox(this, "CheckBox_Include_Overlay", tr("Overlay"), true);
    FIncludeBigRef = NewCheckBox(this, "CheckBox_Include_BigRef", tr("Ref. Image (External)"), true);
    FIncludeBigRef->setToolTip(tr("Reference image (external)"));
    FIncludePaperLayer = NewCheckBox(this, "CheckBox_IncludePaperLayer", tr("Paper texture layer"), true);
    FIncludePaperLayer->setToolTip(tr("Paper texture and color"));
    side->addWidget(FIncludeOverlay);
    side->addWidget(FIncludeBigRef);
    side->addWidget(FIncludePaperLayer);
    side->addStretch();
    auto* buttons = new QHBoxLayout;
    FSave = new QPushButton(tr("Save..."), this);
    FSave->setObjectName("Button_Save");
    FSave->setToolTip(tr("Save to an image file"));
    FCopy = new QPushButton(tr("Copy"), this);
    FCopy->setObjectName("Button_Copy");
    FCopy->setToolTip(tr("Copy to Clipboard"));
    FCancel = new QPushButton(tr("Cancel "), this);
    FCancel->setObjectName("Button_Cancel");
    buttons->addWidget(FSave);
    buttons->addWidget(FCopy);
    buttons->addWidget(FCancel);
    FBatchOutput = new QPushButton(tr("Batch output..."), this);
    FBatchOutput->setObjectName("Button_BatchOutput");
    FBatchOutput->setVisible(false);
    side->addWidget(FBatchOutput);
    side->addLayout(buttons);
    FCancel->setFocus();

    FEditRelay = new QTimer(this);
    FEditRelay->setObjectName("Timer_EditRelay");
    FEditRelay->setSingleShot(true);
    FEditRelay->setInterval(1500);

    connect(FSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCopy, &QPushButton::clicked, this, [this] { done(CopyResult); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* batch = new QAction(tr("Batch Process..."), this);
    batch->setObjectName("Action_BatchProcess");
    addAction(batch);
    connect(batch, &QAction::triggered, this, [this] { BatchProcess(); });
    connect(FBatchOutput, &QPushButton::clicked, batch, &QAction::trigger);
    connect(FEditRelay, &QTimer::timeout, this, [this] { CommitTypedSize(); });
    connect(FScale, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (FChangingValue) return;
        SetOutputScale(v);
    });
    connect(FComboScale, &QComboBox::activated, this, [this](int index) {
        if (index > 0) SetOutputScale(std::pow(2.0, index - 1));
    });
    for (auto [box, type] : {std::pair{FWidth, TInputType::itKeyWidth}, std::pair{FHeight, TInputType::itKeyHeight}}) {
        QSpinBox* field = box;
        const TInputType t = type;
        connect(field, &QSpinBox::valueChanged, this, [this, t](int) {
            if (FChangingValue) return;
            if (FInputType != TInputType::itNone && FInputType != t) {
                SizeToScale(t == TInputType::itKeyWidth);  // the other field changed: at once
                return;
            }
            FInputType = t;
            FEditRelay->start();
        });
        connect(field, &QSpinBox::editingFinished, this, [this] { CommitTypedSize(); });
    }
    connect(FLock, &QToolButton::toggled, this, [this](bool b) { SetLockAspectRatio(b); });
    connect(FHQMode, &QComboBox::currentIndexChanged, this, [this](int) {
        FHQ->setEnabled(!AutoHQ());
        ApplyAutoHQ();
        ApplyLargeOutputRule();
    });
    connect(FHQ, &QCheckBox::toggled, this, [this](bool) {
        if (AutoHQ()) ApplyLargeOutputRule();
    });
    connect(FTiling, &QComboBox::currentIndexChanged, this, [this](int) {
        if (Snapshotter) Snapshotter->SetTilingMode(TilingMode());
        ApplyLargeOutputRule();
    });
    connect(FAlphaModeCombo, &QComboBox::currentIndexChanged, this, [this](int) { OnAlphaChanged(); });
    connect(FSaveAs, &QComboBox::currentIndexChanged, this, [this](int) { OnFormatChanged(); });
    connect(FSeparateLayers, &QCheckBox::toggled, this, [this](bool) { OnFormatChanged(); });
    connect(FPaperTexMode, &QComboBox::currentIndexChanged, this, [this](int) { RefreshThumbnail(); });
    connect(FWetDarkening, &QCheckBox::toggled, this, [this](bool) { RefreshThumbnail(); });
    // The preview shows the big reference as its box says.
    connect(FIncludeBigRef, &QCheckBox::toggled, this, [this](bool) { RefreshThumbnail(); });
    FHQ->setEnabled(false);
    OnFormatChanged();
}

void TDialogSnapshot::Init(const TDim2D& rawMapDim, int maxOutputSize, int maxTextureSize)
{
    FIniting = true;
    FRawMapDim = rawMapDim;
    FMaxOutputSize = maxOutputSize;
    FMaxTextureSize = maxTextureSize;
    const double maxScale = rawMapDim.GetMaxScale(maxOutputSize);
    FChangingValue = true;
    FScale->setMaximum(maxScale);
    FWidth->setRange(int(rawMapDim.Width * 0.5), int(rawMapDim.Width * maxScale));
    FHeight->setRange(int(rawMapDim.Height * 0.5), int(rawMapDim.Height * maxScale));
    FChangingValue = false;
    if (Storage) RestoreSettings(*Storage);
    FTiling->setCurrentIndex(0);  // every opening starts with "Auto"
    ScaleToSize(-1);
    FIniting = false;
    FInitialized = true;
    ApplyLargeOutputRule();
    OnFormatChanged();
    RefreshThumbnail();
}

// ---- stored settings -------------------------------------------------------------------------

namespace {

TFormStorage SnapshotStorage(QWidget& form)
{
    return TFormStorage(form, {"ComboBox_SaveAs.ItemIndex", "CheckBox_WetDarkening.Checked", "scGPSwitch_HQ.State",
                               "ComboBox_PaperTexMode.ItemIndex", "CheckBox_Include_BigRef.Checked",
                               "CheckBox_Include_Overlay.Checked", "CheckBox_AsSeparateLayers.Checked",
                               "CheckBox_Layered_withGranulation.Checked", "CheckBox_IncludePaperLayer.Checked",
                               "ComboBox_HQMode.ItemIndex", "ComboBox_AlphaMode.ItemIndex", "ComboBox_Scale.ItemIndex"});
}

bool KeyedBool(const std::string& text) { return text == "True" || text == "true" || text == "1"; }
const char* BoolText(bool b) { return b ? "True" : "False"; }

} // namespace

void TDialogSnapshot::RestoreSettings(const TMemIniFile& ini)
{
    TFormStorage storage = SnapshotStorage(*this);
    const bool initing = FIniting;
    FIniting = true;  // the restored scale decides the size, not the other way round
    storage.Restore(ini);
    FDontWarnAlpha = KeyedBool(storage.ReadKeyed(ini, "DontWarnAlpha", "False"));
    FDontWarnIntelGPU = KeyedBool(storage.ReadKeyed(ini, "DontWarnIntelGPU", "False"));
    SetLockAspectRatio(KeyedBool(storage.ReadKeyed(ini, "LockAspectRatio", "True")));
    // Read whatever the locale: a stored scale that is no number restores as 1.0.
    const std::string text = storage.ReadKeyed(ini, "Scale", "3.0");
    double scale = 1.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(scale) || scale <= 0) scale = 1.0;
    FPreciseScale = std::clamp(scale, FScale->minimum(), FScale->maximum());
    ScaleToSize(-1);
    UpdateScalePreset();
    FHQ->setEnabled(!AutoHQ());
    FIniting = initing;
}

void TDialogSnapshot::SaveSettings(TMemIniFile& ini) const
{
    TFormStorage storage = SnapshotStorage(const_cast<TDialogSnapshot&>(*this));
    storage.Save(ini);
    storage.WriteKeyed(ini, "DontWarnAlpha", BoolText(FDontWarnAlpha));
    storage.WriteKeyed(ini, "Scale", TMemIniFile::FormatFloat(FPreciseScale));
    storage.WriteKeyed(ini, "LockAspectRatio", BoolText(FLockAspectRatio));
    storage.WriteKeyed(ini, "DontWarnIntelGPU", BoolText(FDontWarnIntelGPU));
}

void TDialogSnapshot::done(int result)
{
    CommitTypedSize();  // a size typed without Enter still counts
    if (Storage) SaveSettings(*Storage);
    QDialog::done(result);
}

TDim2D TDialogSnapshot::OutputDim() const { return {FWidth->value(), FHeight->value()}; }

void TDialogSnapshot::SetOutputDim(const TDim2D& d)
{
    FChangingValue = true;
    FWidth->setValue(d.Width);
    FHeight->setValue(d.Height);
    FChangingValue = false;
    SizeToScale(true);
}

void TDialogSnapshot::SetOutputScale(double scale)
{
    FPreciseScale = scale;
    ScaleToSize(scale);
    ApplyAutoHQ();
    if (FInitialized) ApplyLargeOutputRule();
    UpdateScalePreset();
    RefreshThumbnail();
}

void TDialogSnapshot::SetLockAspectRatio(bool b)
{
    FLockAspectRatio = b;
    FLock->setChecked(b);
    FLock->setToolTip(b ? tr("Aspect Ratio locked") : tr("Aspect Ratio unlocked"));
    ScaleToSize(-1);
}

void TDialogSnapshot::ScaleToSize(double scale)
{
    if (scale < 0) scale = FPreciseScale;
    const double aspect = FRawMapDim.AspectRatio();
    FChangingValue = true;
    const int w = int(std::lround(FRawMapDim.Width * scale));
    FWidth->setValue(w);
    if (FLockAspectRatio) {
        const int h = int(std::lround(w / aspect));
        if (std::abs(h - FHeight->value()) >= 2) FHeight->setValue(h);
    }
    if (std::abs(FScale->value() - scale) > 1e-9) FScale->setValue(scale);
    FChangingValue = false;
}

void TDialogSnapshot::SizeToScale(bool fromWidth)
{
    const double aspect = FRawMapDim.AspectRatio();
    FChangingValue = true;
    if (FLockAspectRatio) {
        if (fromWidth) {
            const int h = int(std::lround(FWidth->value() / aspect));
            if (std::abs(h - FHeight->value()) >= 2) FHeight->setValue(h);
        } else {
            const int w = int(std::lround(FHeight->value() * aspect));
            if (std::abs(w - FWidth->value()) >= 2) FWidth->setValue(w);
        }
    }
    if (!FIniting && FRawMapDim.Width > 0) {
        FPreciseScale = double(FWidth->value()) / FRawMapDim.Width;
        FScale->setValue(FPreciseScale);
    }
    FChangingValue = false;
    ApplyAutoHQ();
    if (FInitialized) ApplyLargeOutputRule();
    UpdateScalePreset();
    RefreshThumbnail();
}

void TDialogSnapshot::CommitTypedSize()
{
    FEditRelay->stop();
    if (FInputType == TInputType::itNone) return;
    const bool fromWidth = FInputType == TInputType::itKeyWidth;
    FInputType = TInputType::itNone;
    SizeToScale(fromWidth);
}

void TDialogSnapshot::UpdateScalePreset()
{
    int index = 0;
    for (int i = 1; i <= 4; ++i)
        if (FPreciseScale == std::pow(2.0, i - 1)) index = i;
    FComboScale->setCurrentIndex(index);
}

void TDialogSnapshot::ApplyAutoHQ()
{
    if (!AutoHQ()) return;
    if (FPreciseScale <= 1.0) FHQ->setChecked(true);
    else if (FPreciseScale > 1.2) FHQ->setChecked(false);
}

void TDialogSnapshot::ApplyLargeOutputRule()
{
    const TDim2D d = OutputDim();
    const std::int64_t pixels = std::int64_t(d.Width) * d.Height;
    FLargeOutputSize = d.Width > FMaxTextureSize || d.Height > FMaxTextureSize || pixels > 268435456;
    const QSignalBlocker block(FHQ);
    if (FLargeOutputSize) {
        FHQ->setChecked(false);
        if (FTiling->currentIndex() == int(TTilingMode::tmNoTiled)) FTiling->setCurrentIndex(int(TTilingMode::tmAuto));
    }
    if (pixels > 16777216) FHQ->setChecked(false);
}

void TDialogSnapshot::SetBetaFeature(bool on)
{
    FBetaFeature = on;
    FBatchOutput->setVisible(on && BatchHost);
}

void TDialogSnapshot::BatchProcess()
{
    if (!BatchHost) return;
    TFormBatchProcess form(this);
    form.Host = BatchHost;
    form.Format = FormatIndex();
    if (Storage) form.RestoreSettings(*Storage);
    TModalAnswerer::Exec(form, form.windowTitle());
    if (Storage) form.SaveSettings(*Storage);
}

TOutputFormat TDialogSnapshot::FormatIndex() const { return TOutputFormat(FSaveAs->currentIndex()); }
TAlphaMode TDialogSnapshot::AlphaMode() const { return TAlphaMode(FAlphaModeCombo->currentIndex()); }
TTilingMode TDialogSnapshot::TilingMode() const { return TTilingMode(FTiling->currentIndex()); }
bool TDialogSnapshot::AutoHQ() const { return FHQMode->currentIndex() == 0; }
bool TDialogSnapshot::HQ() const { return FHQ->isChecked(); }

void TDialogSnapshot::OnAlphaChanged()
{
    const bool alpha = AlphaMode() != TAlphaMode::amNoAlpha;
    if (OnAlphaModeChange) OnAlphaModeChange(alpha);
    if (alpha && FormatIndex() == TOutputFormat::ofJPG) FSaveAs->setCurrentIndex(int(TOutputFormat::ofWEBP));
    RefreshThumbnail();
}

void TDialogSnapshot::OnFormatChanged()
{
    const TOutputFormat f = FormatIndex();
    FSaveAs->setToolTip(tr(FormatHints[int(f)]));
    if (f == TOutputFormat::ofJPG && AlphaMode() != TAlphaMode::amNoAlpha) FAlphaModeCombo->setCurrentIndex(0);
    const bool psd = f == TOutputFormat::ofPSD;
    if (psd && !FOutAsPSD && AlphaMode() == TAlphaMode::amNoAlpha) FAlphaModeCombo->setCurrentIndex(1);
    FOutAsPSD = psd;
    const bool layered = psd || FSeparateLayers->isChecked();
    FIncludePaperLayer->setEnabled(layered);
    FGranulation->setVisible(layered);
    FSeparateLayers->setVisible(!psd);
}

bool TDialogSnapshot::IncludePaperLayer() const { return FIncludePaperLayer->isEnabled() && FIncludePaperLayer->isChecked(); }

TSnapshotParams TDialogSnapshot::GetSnapshotParams() const
{
    TSnapshotParams p;
    p.OutputDim = OutputDim();
    p.HQ = HQ();
    p.RenderMode = {AlphaMode(), TPaperTexMode(FPaperTexMode->currentIndex()), TPaperColorMode::pcFullColor};
    if (FGranulation->isVisible() && FGranulation->isChecked()) p.RenderMode.PaperTexMode = TPaperTexMode::ptMarkOnly;
    switch (TilingMode()) {
    case TTilingMode::tmAuto:
        p.Tiled = p.OutputDim.Width > 8192 || p.OutputDim.Height > 8192 ||
                  std::int64_t(p.OutputDim.Width) * p.OutputDim.Height > 67108864;
        break;
    case TTilingMode::tmNoTiled: p.Tiled = false; break;
    default: p.Tiled = true; break;
    }
    p.FormatIndex = FormatIndex();
    p.OneFilePerLayer = FSeparateLayers->isChecked();
    p.WetDarkening = FWetDarkening->isChecked();
    const bool psd = p.FormatIndex == TOutputFormat::ofPSD;
    p.OverlayAlpha = psd || FIncludeOverlay->isChecked() ? 1.0f : 0.0f;
    p.BigRefAlpha = psd || FIncludeBigRef->isChecked() ? 1.0f : 0.0f;
    return p;
}

void TDialogSnapshot::RefreshThumbnail()
{
    const TDim2D d = OutputDim();
    FPreview->OutputSize = QSize(std::max(1, d.Width), std::max(1, d.Height));
    if (PreviewSource) {
        const QRect r = FPreview->SpriteRect();
        const TRenderMode mode = GetSnapshotParams().RenderMode;
        TClipboardPicture picture;
        picture.Bitmap = PreviewSource({std::max(1, r.width()), std::max(1, r.height())}, mode);
        picture.WithAlpha = mode.AlphaMode != TAlphaMode::amNoAlpha;
        if (!picture.Bitmap.Empty()) FPreview->Picture = ClipboardPictureImage(picture);
    }
    FPreview->update();
}

} // namespace quillora
