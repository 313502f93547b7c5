/*
 * Shows one reference picture and keeps three things in step: the TExtraImage with its texture,
 * the preview FPicture, and the file name that auto reload watches. Drops, the name box, reloads
 * and sequence frames go through LoadImageFile to the loader, whose after-loading event calls
 * AcceptPicture; a paste calls AcceptPicture directly. AcceptPicture applies the size rules,
 * uploads, and only then replaces the preview and the name. Changes made to the picture elsewhere
 * come back through its OnChange into FollowImage, which FOwnChange holds off while the panel
 * itself writes. MakeCurrent has to run before work on the texture.
 */
#include "panels/refimage/UIRefImage.h"

#include "engine/artwork/ExtraImage.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Bitmap32.h"
#include "foundation/ui/UIHelpers.h"
#include "gl/GLTextureTransfer.h"
#include "files/ui/Clipboard.h"
#include "files/ui/FrameImageLoader.h"
#include "files/ui/FrameNavigator.h"
#include "foundation/Console.h"
#include "foundation/ui/MessageForm.h"
#include "panels/RollUpPanel.h"

#include <epoxy/gl.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace quillora {

namespace fs = std::filesystem;

namespace {

// Indexed by the lightbox level, so level 3 gives 0.5. Level 0 is a real level with degree 0, not
// "off": off is level -1, which LevelDegree turns into -1 without reading this table.
constexpr float LevelDegrees[] = {0.0f, 0.15f, 0.25f, 0.5f, 0.75f, 1.0f};

// Holds a flag at true until the scope ends, also on an early return or an exception. It ends by
// writing false, not the earlier value, so scopes over the same flag must not be nested.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

} // namespace

// Builds the widgets first and connects their signals afterwards, so the starting values of the
// slider and the eye raise no alpha event. BuildMenu has to run before SetLightboxEnabled, because
// MenuAction searches FMenu, which has no value until then.
TUIRefImage::TUIRefImage(QWidget* parent) : QWidget(parent)
{
    setObjectName("UIRefImage");
    setAcceptDrops(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    root->addLayout(grid);

    FLeft = new QWidget(this);
    auto* left = new QVBoxLayout(FLeft);
    left->setContentsMargins(0, 0, 0, 0);
    FEye = new QToolButton(FLeft);
    FEye->setObjectName("FrameVisibilityIcon");
    FEye->setToolTip(Tr("Visibility"));
    FEye->setCheckable(true);
    FEye->setChecked(true);
    FEye->setText(QString::fromUtf8("\u25C9"));
    FSlider = new QSlider(Qt::Vertical, FLeft);
    FSlider->setObjectName("GaugeBar_Alpha");
    FSlider->setRange(0, SliderMax);
    FSlider->setValue(SliderMax);
    left->addWidget(FEye, 0, Qt::AlignHCenter);
    left->addWidget(FSlider, 1, Qt::AlignHCenter);

    FLoader = new TFrameImageLoader(this);
    FLoader->setToolTip(Tr("Click to load..."));

    FRight = new QWidget(this);
    auto* right = new QVBoxLayout(FRight);
    right->setContentsMargins(0, 0, 0, 0);
    FOptions = new QToolButton(FRight);
    FOptions->setObjectName("Btn_More_Commands");
    FOptions->setToolTip(Tr("Options"));
    FOptions->setText(QString::fromUtf8("\u22EE"));
    FLightboxHandle = new QLabel(FRight);
    FLightboxHandle->setObjectName("Image32_Lightbox");
    FLightboxHandle->setToolTip(Tr("Lightboxing"));
    FLightboxHandle->setFixedSize(24, 24);
    FLightboxHandle->setCursor(Qt::SizeVerCursor);
    FLightboxHandle->hide();
    FFlip = new QToolButton(FRight);
    FFlip->setObjectName("SpdBtn_Flip");
    FFlip->setToolTip(Tr("Flip"));
    FFlip->setCheckable(true);
    FFlip->setText(QString::fromUtf8("\u21C6"));
    right->addWidget(FOptions);
    right->addWidget(FLightboxHandle);
    right->addWidget(FFlip);
    right->addStretch(1);

    grid->addWidget(FLeft, 0, 0);
    grid->addWidget(FLoader, 0, 1);
    grid->addWidget(FRight, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    FFilenameRow = new QWidget(this);
    FFilenameRow->setObjectName("Panel_Filename");
    auto* row = new QVBoxLayout(FFilenameRow);
    row->setContentsMargins(0, 0, 0, 0);
    FFilenameEdit = new QLineEdit(FFilenameRow);
    FFilenameEdit->setObjectName("FilenameEdit");
    FFilenameEdit->setToolTip(Tr("File name"));
    row->addWidget(FFilenameEdit);
    root->addWidget(FFilenameRow);
    FFilenameRow->hide();

    // The sequence: a folder's numbered pictures, one frame at a time.
    FSeqPanel = new TRollUpPanel(this, "scExPanel_Sequence", Tr("Sequence"));
    FNavigator = new TFrFrameNavigator(FSeqPanel->Content());
    FFolderEdit = new TFrFolderEdit(FSeqPanel->Content());
    FFolderEdit->setObjectName("FrFolderEdit_MapSeq");
    FSeqPanel->ContentLayout()->addWidget(FNavigator);
    FSeqPanel->ContentLayout()->addWidget(FFolderEdit);
    FFolderEdit->SetFrFrameNavigator(FNavigator);
    FNavigator->OnLoadFrame = [this](int index, const std::string& path) { LoadSequenceFrame(index, path); };
    FNavigator->OnFirstLoadFrame = [this] {
        if (OnFirstLoadFrame) OnFirstLoadFrame();
    };
    // Clearing the folder also drops the picture that came from it, and the caption loses its
    // frame count.
    FFolderEdit->OnClear = [this] {
        Clear();
        FSeqPanel->CaptionButton()->setText(Tr("Sequence"));
    };
    root->addWidget(FSeqPanel);
    FSeqPanel->SetRollUpState(true);
    FSeqPanel->hide();

    // The lightbox handle is dragged up and down; the text over the preview tells the level.
    FDragLabel = new QLabel(FLoader);
    FDragLabel->setObjectName("LightboxDragLabel");
    FDragLabel->setAlignment(Qt::AlignCenter);
    FDragLabel->setStyleSheet("QLabel { background: rgba(0, 0, 0, 140); color: white; font-weight: bold; }");
    FDragLabel->hide();
    FLightboxHandle->installEventFilter(this);
    // Scales the dragger to the screen: 96 dpi gives 1.0, 144 dpi gives 1.5.
    FUIDragger.Init(float(logicalDpiY()) / 96.0f);
    // One call moves the level by one at most, however large stepY is, and a positive step raises
    // it. Both steps are references and are zeroed once a level is taken; steps within 0.1 of zero
    // are left alone. SetLightboxLevel clamps, so the text stays at 5 or -1 when the drag goes on
    // past the end.
    FUIDragger.OnDoDrag = [this](float, float, float& stepX, float& stepY) {
        if (stepY > 0.1f || stepY < -0.1f) {
            SetLightboxLevel(FLightboxLevel + (stepY > 0 ? 1 : -1));
            stepX = stepY = 0;
        }
        FDragLabel->setText(Tr("Lightbox") + "\n" + QString::number(FLightboxLevel));
    };

    FWatcher = new QFileSystemWatcher(this);
    // Each start() restarts the running timer, so a burst of notifications ends in a single reload
    // 150 ms after the last one: changes at 0, 50 and 100 ms reload once at 250 ms.
    FReloadDelay.setSingleShot(true);
    FReloadDelay.setInterval(150);
    BuildMenu();

    connect(FSlider, &QSlider::valueChanged, this, [this] { AlphaChanged(); });
    connect(FEye, &QToolButton::toggled, this, [this] { AlphaChanged(); });
    connect(FOptions, &QToolButton::clicked, this, [this] { FMenu->popup(QCursor::pos()); });
    // Listens to clicked, which a plain setChecked does not emit. The picture's flag is written
    // before the host is told, so a redraw from the handler already sees the new state.
    connect(FFlip, &QToolButton::clicked, this, [this](bool down) {
        if (FImage) FImage->Flipped = down;
        if (OnFlipButtonClick) OnFlipButtonClick(down);
    });
    // The signal also comes when the box merely loses the focus; SetFilenameText compares the name
    // with FFileName, so an unchanged name is not loaded again.
    connect(FFilenameEdit, &QLineEdit::editingFinished, this, [this] { SetFilenameText(FFilenameEdit->text().toStdString()); });
    FLoader->OnError = [this](const std::string& text) { ReportError(text); };
    FLoader->AskFile = [this] {
        if (AskFile) return AskFile("Open");
        return QFileDialog::getOpenFileName(this, Tr("Open"), QString::fromStdString(FLoader->InitDir),
                                            Tr("Supported images files") + " (*.jpg *.jpeg *.png *.bmp)")
            .toStdString();
    };
    FLoader->OnAfterLoading = [this] {
        // The loader has decoded the file: now the size rules and the upload.
        AcceptPicture(FLoader->Bitmap32(), FLoader->ImageFilename());
    };
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { FReloadDelay.start(); });
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FReloadDelay.start(); });
    // Both conditions are tested again because auto reload may be turned off or the picture
    // cleared during the delay. When the file is missing the watches are left in place, so the
    // folder watch can report its return. RestartWatch at the end is needed after a failed reload,
    // which does not reach the restart in AcceptPicture; a file replaced on disk loses its old
    // watch.
    connect(&FReloadDelay, &QTimer::timeout, this, [this] {
        if (!FAutoReload || FFileName.empty()) return;
        std::error_code ec;
        if (!fs::is_regular_file(FFileName, ec)) return;  // gone for a moment during a replacement
        // A file caught half written fails to decode; the picture shown stays, silently.
        FSilentErrors = true;
        if (ReLoadImage()) ++FAutoReloads;
        FSilentErrors = false;
        RestartWatch();
    });
    SetPanelEnabled(false);
    SetLightboxEnabled(true);
    PaintLightboxHandle();
}

// The handler installed by Init captures this panel, so the one found there is put back; otherwise
// the next change of the picture would call into a destroyed object. The picture must still exist
// at this point.
TUIRefImage::~TUIRefImage()
{
    // The picture outlives the panel (the painting owns it).
    if (FImage) FImage->OnChange = FPreviousOnChange;
}

// The object names are the keys for MenuAction, so renaming one silently breaks its lookups. Each
// entry of FLevels carries its level as data, -1 for "Disabled" and 0 to 5 for the others, which
// is how both the click handler and ApplyLevel match entries to levels.
void TUIRefImage::BuildMenu()
{
    FMenu = new QMenu(this);
    FMenu->setObjectName("PM");
    auto add = [this](QMenu* m, const char* name, const QString& caption, const QString& hint = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    auto* reload = add(FMenu, "Reload1", Tr("Reload"));
    FAutoReloadAction = add(FMenu, "Autoreload1", Tr("Auto reload"), Tr("Auto-reload if the containing folder gets update"));
    FAutoReloadAction->setCheckable(true);
    auto* sep1 = FMenu->addSeparator();
    sep1->setObjectName("N_Reload");
    auto* copy = add(FMenu, "Copy1", Tr("Copy"), Tr("Copy to Clipboard"));
    auto* paste = add(FMenu, "Paste1", Tr("Paste"), Tr("Paste from Clipboard"));
    FMenu->addSeparator();
    auto* load = add(FMenu, "Load1", Tr("Load..."));
    auto* save = add(FMenu, "Save1", Tr("Save..."));
    load->setVisible(false);
    save->setVisible(false);
    FMenu->addSeparator();
    auto* clear = add(FMenu, "Clear1", Tr("Clear"));
    FMenu->addSeparator()->setObjectName("N_Lightbox");
    QMenu* lightbox = FMenu->addMenu(Tr("Lightboxing"));
    lightbox->menuAction()->setObjectName("Lightboxing1");
    // The group is exclusive, so ticking one level unticks the others. Its triggered signal comes
    // from the user's choice and not from setChecked, which lets ApplyLevel tick an entry without
    // being called again.
    FLevels = new QActionGroup(this);
    FDisabled = add(lightbox, "Disabled1", Tr("Disabled"), Tr("Use original image alpha"));
    FDisabled->setCheckable(true);
    FDisabled->setChecked(true);
    FDisabled->setData(-1);
    FLevels->addAction(FDisabled);
    for (int i = 0; i <= 5; ++i) {
        QAction* a = lightbox->addAction(QStringLiteral("Level %1").arg(i));
        a->setObjectName(QStringLiteral("Level%1").arg(i));
        a->setCheckable(true);
        a->setData(i);
        FLevels->addAction(a);
    }
    QMenu* blend = FMenu->addMenu(Tr("Blend Mode"));
    blend->menuAction()->setObjectName("BlendMode1");
    blend->menuAction()->setVisible(false);
    auto* blendGroup = new QActionGroup(this);
    FNormal = add(blend, "Normal", Tr("Normal"));
    FMultiply = add(blend, "Multiply", Tr("Multiply"));
    FNormal->setCheckable(true);
    FMultiply->setCheckable(true);
    FNormal->setChecked(true);
    blendGroup->addAction(FNormal);
    blendGroup->addAction(FMultiply);
    QMenu* copyOption = FMenu->addMenu(Tr("Copy Option"));
    copyOption->menuAction()->setObjectName("CopyOption1");
    auto* copyRaw = add(copyOption, "CopyRaw1", Tr("Copy Raw"));
    copyRaw->setCheckable(true);

    connect(reload, &QAction::triggered, this, [this] { ReLoadImage(); });
    connect(FAutoReloadAction, &QAction::triggered, this, [this](bool on) { SetAutoReload(on); });
    connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(paste, &QAction::triggered, this, [this] { PasteFromClipboard(); });
    connect(load, &QAction::triggered, this, [this] {
        const std::string file = AskFile ? AskFile("Load...") : std::string();
        if (!file.empty()) LoadImageFile(file, -1, true);
    });
    connect(save, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, Tr("Save..."), {}, Tr("PNG files (*.png);;BMP files (*.bmp)"));
        if (!file.isEmpty() && !FPicture.save(file)) ReportError("Cannot write " + file.toStdString());
    });
    connect(clear, &QAction::triggered, this, [this] { Clear(); });
    connect(FLevels, &QActionGroup::triggered, this, [this](QAction* a) { ApplyLevel(a->data().toInt()); });
    connect(FNormal, &QAction::triggered, this, [this] { SetBlendMode(TBlendMode::bmNormal); });
    connect(FMultiply, &QAction::triggered, this, [this] { SetBlendMode(TBlendMode::bmMultiply); });
    connect(copyRaw, &QAction::toggled, this, [copy](bool raw) { copy->setText(raw ? Tr("Copy Raw") : Tr("Copy")); });
}

// The search is recursive, so entries of the submenus are found as well. The result is null for an
// unknown name, which callers have to test.
QAction* TUIRefImage::MenuAction(const QString& objectName) const { return FMenu->findChild<QAction*>(objectName); }

// Starts with the eye, slider and options hidden until a picture arrives. The bound picture takes
// the slider's present alpha at once, since no slider signal would come to set it.
void TUIRefImage::Init(const std::string& name, TExtraImage* image)
{
    SetPanelEnabled(false);
    FName = name;
    setObjectName(QString::fromStdString(name));
    FImage = image;
    if (FImage) {
        FImage->SetAlpha(Alpha());
        // Undo and redo change the picture behind the panel's back: the preview follows.
        FPreviousOnChange = FImage->OnChange;
        // The preview is brought up to date first, then the handler that was there before runs, so
        // that handler already finds the panel in step with the picture.
        FImage->OnChange = [this] {
            FollowImage();
            if (FPreviousOnChange) FPreviousOnChange();
        };
    }
    if (QAction* paste = MenuAction("Paste1")) paste->setEnabled(true);
}

// ---- alpha and eye

float TUIRefImage::SliderAlpha() const { return float(FSlider->value()) / SliderMax; }
float TUIRefImage::Alpha() const { return FEye->isChecked() ? SliderAlpha() : 0.0f; }
// Rounds to the nearest of 20 steps, so the value read back can differ: 0.33 becomes position 7,
// which reads as 0.35. Values outside 0..1 are clamped. When the position does not change Qt emits
// no signal, and AlphaChanged does not run.
void TUIRefImage::SetAlpha(float alpha) { FSlider->setValue(int(std::lround(std::clamp(alpha, 0.0f, 1.0f) * SliderMax))); }
bool TUIRefImage::EyeVisible() const { return FEye->isChecked(); }
void TUIRefImage::SetEyeVisible(bool visible) { FEye->setChecked(visible); }

// Serves both the slider and the eye. With the slider at 10 an open eye gives the picture 0.5 and
// a closed one 0, while the slider keeps its position for when the eye opens again.
void TUIRefImage::AlphaChanged()
{
    if (FImage) FImage->SetAlpha(Alpha());
    FSlider->setToolTip(Tr("Alpha") + QString::asprintf(" = %.2f", double(Alpha())));
    if (OnAlphaChange) OnAlphaChange();
}

// Saves the slider's position, not the effective alpha, and has room for one value: a second push
// before PopAlpha overwrites the first. The move goes through AlphaChanged like any other, so the
// picture and the host see it; with the eye closed the effective alpha remains 0.
void TUIRefImage::PushAlpha(float alpha)
{
    FSaveAlpha = FSlider->value();
    SetAlpha(alpha);
}

void TUIRefImage::PopAlpha() { FSlider->setValue(FSaveAlpha); }
void TUIRefImage::BeginUpdate() { FSlider->hide(); }
void TUIRefImage::EndUpdate() { FSlider->show(); }

// The loader in the middle stays visible either way, so an empty panel can still be clicked or
// dropped on.
void TUIRefImage::SetPanelEnabled(bool v)
{
    FEnabled = v;
    FLeft->setVisible(v);
    FRight->setVisible(v);
}

// ---- lightbox

float TUIRefImage::LevelDegree(int level) { return level < 0 ? -1.0f : LevelDegrees[std::min(level, 5)]; }

// Clamps before comparing, so asking for 9 while at level 5 counts as no change.
void TUIRefImage::SetLightboxLevel(int level)
{
    level = std::clamp(level, -1, 5);
    if (level != FLightboxLevel) ApplyLevel(level);
}

// Applies the level without comparing it to the current one; SetLightboxLevel does that test.
// FLightboxLevel has to be set before the handle is painted, because the painting reads it. Level
// -1 ticks "Disabled" through its data value.
void TUIRefImage::ApplyLevel(int level)
{
    if (auto* c = Console()) c->Display("LightboxLevel " + std::to_string(level));
    FLightboxLevel = level;
    PaintLightboxHandle();
    SetLightboxDegree(LevelDegree(level));
    for (QAction* a : FLevels->actions())
        if (a->data().toInt() == level) a->setChecked(true);
}

// The exact float comparison works for levels because their degrees come unchanged from
// LevelDegree. The new degree is stored and the host told even when no picture is loaded; only the
// pass over the texture needs a loaded picture and a LightBoxPass hook.
void TUIRefImage::SetLightboxDegree(float degree)
{
    if (degree == FLightboxDegree) return;
    FLightboxDegree = degree;
    if (FImage && ImageLoaded() && LightBoxPass) {
        if (MakeCurrent) MakeCurrent();
        FImage->ApplyLightBoxing(degree, LightBoxPass);
    }
    if (OnLightBoxedChange) OnLightBoxedChange();
}

// The flag also decides whether a paste calls ApplyLightBox. Level and degree keep their values
// when the controls are hidden.
void TUIRefImage::SetLightboxEnabled(bool v)
{
    FLightboxEnabled = v;
    FLightboxHandle->setVisible(v);
    if (QAction* a = MenuAction("Lightboxing1")) a->setVisible(v);
    if (QAction* a = MenuAction("N_Lightbox")) a->setVisible(v);
    if (QAction* a = MenuAction("CopyOption1")) a->setVisible(v);
}

void TUIRefImage::ApplyLightBox()
{
    for (QAction* a : FLevels->actions())
        if (a != FDisabled && a->isChecked()) {
            FLightboxLevel = -2;  // applied again even when it is the current one
            ApplyLevel(a->data().toInt());
            return;
        }
    FLightboxLevel = -2;
    ApplyLevel(-1);
}

// ---- blend mode and flip

void TUIRefImage::SetBlendMode(TBlendMode mode)
{
    // Ticking the entry does not emit triggered, so this method is not entered again from the
    // menu. The host is told even when the mode was already set.
    FBlendMode = mode;
    (mode == TBlendMode::bmMultiply ? FMultiply : FNormal)->setChecked(true);
    if (FImage) FImage->BlendMultiply = mode == TBlendMode::bmMultiply;
    if (OnBlendModeChange) OnBlendModeChange();
}

void TUIRefImage::SetBlendModeEnabled(bool v)
{
    if (QAction* a = MenuAction("BlendMode1")) a->setVisible(v);
}

// Uses click() rather than setChecked so that the clicked handler runs and both the picture and
// the host follow.
void TUIRefImage::ToggleFlip() { FFlip->click(); }
bool TUIRefImage::Flipped() const { return FFlip->isChecked(); }

// ---- pictures

int TUIRefImage::DimLimit() const { return OnGetDimLimit ? OnGetDimLimit() : FDimLimit; }

// A bound picture decides by its own Loaded flag, whatever the preview holds; the preview counts
// only for a panel without one.
bool TUIRefImage::ImageLoaded() const { return FImage ? FImage->Loaded : !FPicture.isNull(); }

glm::vec4 TUIRefImage::GetPixel(int x, int y) const
{
    if (FPicture.isNull() || x < 0 || y < 0 || x >= FPicture.width() || y >= FPicture.height())
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const QRgb c = FPicture.pixel(x, y);
    return glm::vec4(qRed(c), qGreen(c), qBlue(c), qAlpha(c)) / 255.0f;
}

// The console gets the text even while FSilentErrors is set; only the host's handler and the error
// box are skipped, which keeps auto reload from raising a box for each half-written file.
void TUIRefImage::ReportError(const std::string& text)
{
    if (auto* c = Console()) c->Display(text);
    if (FSilentErrors) return;
    if (OnError) OnError(text);
    else ShowErrorDialog(Tr("Error"), QString::fromStdString(text), false);
}

// Nothing of the panel's state changes until the upload has worked. The picture is taken by value,
// so scaling it leaves the caller's copy at its original size, which PasteFromClipboard relies on.
// The result is also kept in FAccepted, because the loader's event has no way to return it to
// LoadImageFile.
bool TUIRefImage::AcceptPicture(QImage picture, const std::string& fileName)
{
    const QImage previous = FPicture;
    // The size rules on the preview: the limit on the longer side, then at least MinSide.
    const int limit = DimLimit();
    const int longer = std::max(picture.width(), picture.height());
    // The longer side becomes exactly the limit and the other follows in proportion: 4096 x 1024
    // with a limit of 2048 becomes 2048 x 512. The max with 1 keeps a very thin picture, such as
    // 5000 x 1, from being rounded to a zero side.
    if (limit != -1 && longer > limit) {
        if (auto* c = Console()) c->Display("UIRefImage Resize " + std::to_string(picture.width()) + " x " + std::to_string(picture.height()));
        picture = picture.scaled(picture.width() >= picture.height() ? QSize(limit, std::max(1, int(std::lround(double(picture.height()) * limit / picture.width()))))
                                                                     : QSize(std::max(1, int(std::lround(double(picture.width()) * limit / picture.height()))), limit),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Only a picture with both sides under MinSide grows: 64 x 32 gets the factor 2 and becomes
    // 128 x 64, while 100 x 200 is left alone. A limit of -1 switches off this rule as well as the
    // shrinking.
    if (limit != -1 && picture.width() < MinSide && picture.height() < MinSide) {
        const double f = double(MinSide) / std::max(picture.width(), picture.height());
        picture = picture.scaled(std::max(1, int(std::lround(picture.width() * f))), std::max(1, int(std::lround(picture.height() * f))),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (FImage) {
        if (MakeCurrent) MakeCurrent();
        // Without the flag the upload's change event would lead FollowImage to read the texture
        // back and replace the preview before the result is known.
        const TFlagScope own(FOwnChange);
        if (!FImage->LoadGLTexture(BitmapFromImage(picture), false)) {
            // The texture keeps the old picture: so does the preview.
            FLoader->SetPicture(previous);
            return FAccepted = false;
        }
    }
    FPicture = picture.convertToFormat(QImage::Format_ARGB32);
    FLoader->SetPicture(FPicture, fileName);
    FFileName = fileName;
    // Setting the text from code does not emit editingFinished, so this cannot start another load.
    FFilenameEdit->setText(QString::fromStdString(fileName));
    SetPanelEnabled(true);
    // A picture arriving while the slider is at 0 shows at full alpha.
    if (FSlider->value() == 0) FSlider->setValue(SliderMax);
    // Called directly because the slider sends a signal only when its value changes, and the new
    // picture needs its alpha in any case.
    AlphaChanged();
    // Runs after the upload, since it takes the size from the picture itself, and before
    // OnAfterLoading, so the host is told once any re-rendering is done.
    if (FImage && FConverttoPaperFormat && PaintDim) ConvertToPaperFormat(FImage->Dim(), PaintDim());
    if (OnAfterLoading) OnAfterLoading();
    RestartWatch();
    return FAccepted = true;
}

// True means "go on and decode", not that the picture is good: a missing file or an unreadable
// header also returns true, so that the loader reports the reason. False comes only with an error
// already reported.
bool TUIRefImage::CheckPictureHeader(const std::string& fileName)
{
    // Only a regular file is opened (a pipe would block the reader, a device never ends); the
    // loader says why it refuses the others. The size in the header is checked before a pixel
    // is decoded: a panel without a side limit uploads the picture whole, so its sides must fit
    // the GPU's largest texture; any picture at most MaxPicturePixels.
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) return true;
    QImageReader reader(QString::fromStdString(fileName));
    const QSize size = reader.size();
    if (!size.isValid()) return true;  // no readable header: the decoder says why
    try {
        CheckPictureSize(size.width(), size.height(), DimLimit() == -1 ? MaxSimTextureSize() : std::numeric_limits<int>::max(),
                         "The picture");
    } catch (const std::exception& e) {
        ReportError("Unable to load file " + fileName + "\r\n\r\n" + e.what());
        return false;
    }
    return true;
}

// The header is checked before OnBeforeLoading, so a refused size raises no event. Success takes
// both the loader's decoding and AcceptPicture's upload. The last two parameters have no effect.
bool TUIRefImage::LoadImageFile(const std::string& fileName, int, bool)
{
    if (!CheckPictureHeader(fileName)) return false;
    if (OnBeforeLoading) OnBeforeLoading();
    const QImage before = FPicture;
    const std::string beforeName = FFileName;
    // The loader decodes first and keeps its picture when that fails; AcceptPicture runs from
    // its after-loading event and says whether the upload worked.
    FAccepted = false;
    if (FLoader->LoadImageFile(fileName) && FAccepted) {
        std::error_code ec;
        // A bare name such as "a.png" has an empty parent path, which is no directory, so the
        // dialog's folder then stays as it was.
        const fs::path folder = fs::path(fileName).parent_path();
        if (fs::is_directory(folder, ec)) FLoader->InitDir = folder.string();
        return true;
    }
    // The loader may already show the new picture although the upload failed, so the earlier one
    // goes back together with its name.
    if (!before.isNull()) FLoader->SetPicture(before, beforeName);
    return false;
}

// Uses FFileName, not the text in the box. A pasted picture has no file name, so there is nothing
// to reload and the result is false.
bool TUIRefImage::ReLoadImage()
{
    if (!ImageLoaded() || FFileName.empty()) return false;
    return LoadImageFile(FFileName, -1, false);
}

// OnBeforePasting is called even when the clipboard turns out to hold no picture. The override
// cursors form a stack in Qt, so the restore must follow on both outcomes, before any error box
// opens.
bool TUIRefImage::PasteFromClipboard()
{
    const QImage picture = ClipboardImage();
    if (OnBeforePasting) OnBeforePasting();
    if (picture.isNull()) {
        ReportError("Error pasting image from clipboard : the clipboard holds no picture");
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The empty name clears FFileName, so a pasted picture is neither reloaded nor watched.
    const bool ok = AcceptPicture(picture, {});
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ReportError("Error pasting image from clipboard : " + FLoader->LastErrorMessage +
                    QString::asprintf("(image size %d x %d)", picture.width(), picture.height()).toStdString());
        return false;
    }
    // Records the size on the clipboard, not the stored one: with a limit of 2048 a 3000 x 2000
    // paste is kept as 2048 x 1365, but the target is 3000 x 2000.
    if (FImage) FImage->TargetDim = {picture.width(), picture.height()};
    if (FLightboxEnabled) ApplyLightBox();
    return true;
}

bool TUIRefImage::CopyToClipboard()
{
    if (FPicture.isNull()) return false;
    QApplication::clipboard()->setImage(FPicture);
    return true;
}

// The name must be empty before RestartWatch, which then removes the watches and adds none.
// OnClear comes last, so the host finds the panel already empty. Slider, level and blend mode are
// kept.
void TUIRefImage::Clear()
{
    FLoader->Clear();
    if (FImage) {
        if (MakeCurrent) MakeCurrent();
        const TFlagScope own(FOwnChange);
        FImage->Clear();
    }
    FPicture = QImage();
    FFileName.clear();
    FFilenameEdit->clear();
    SetPanelEnabled(false);
    RestartWatch();
    if (OnClear) OnClear();
}

// Works in both directions: a picture that is gone empties the panel as Clear does but without
// OnClear, and one that is present is read back from its texture. The file name is kept in the
// second case.
void TUIRefImage::FollowImage()
{
    if (!FImage || FOwnChange) return;
    if (!FImage->Loaded) {
        if (FPicture.isNull()) return;
        FLoader->Clear();
        FPicture = QImage();
        FFileName.clear();
        FFilenameEdit->clear();
        SetPanelEnabled(false);
        RestartWatch();
        return;
    }
    // A picture put back by undo or redo: the preview is read from the texture (row 0 at the
    // bottom there).
    const int w = FImage->Width(), h = FImage->Height();
    if (w <= 0 || h <= 0) return;
    if (MakeCurrent) MakeCurrent();
    // The sides are widened before multiplying, as the byte count can exceed an int: 32768 x 32768
    // x 4 is 4294967296.
    std::vector<std::uint8_t> texels(std::size_t(w) * std::size_t(h) * 4);
    ReadTexture(FImage->Texture, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(texels)));
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &texels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            row[x] = qRgba(p[0], p[1], p[2], p[3]);
        }
    }
    FPicture = picture;
    FLoader->SetPicture(FPicture);
    SetPanelEnabled(true);
}

// ---- file name and auto reload

void TUIRefImage::SetFilenameEditEnabled(bool v)
{
    FFilenameEditEnabled = v;
    FFilenameRow->setVisible(v);
    for (const char* n : {"Reload1", "Autoreload1", "N_Reload"})
        if (QAction* a = MenuAction(n)) a->setVisible(v);
}

// A name that is no regular file only empties the box; the picture and FFileName stay, so auto
// reload goes on watching the file shown.
void TUIRefImage::SetFilenameText(const std::string& name)
{
    std::error_code ec;
    if (!name.empty() && fs::is_regular_file(name, ec)) {
        if (name != FFileName) LoadImageFile(name, -1, true);
        FFilenameEdit->setToolTip(Tr("File name") + ": " + QString::fromStdString(name));
    } else {
        FFilenameEdit->clear();
        FFilenameEdit->setToolTip(Tr("File name"));
    }
    RestartWatch();
}

void TUIRefImage::SetAutoReload(bool v)
{
    FAutoReload = v;
    FAutoReloadAction->setChecked(v);
    RestartWatch();
}

// Starts from no watches each time, so the file of an earlier picture cannot trigger a reload. The
// lists are tested first because removePaths expects at least one path.
void TUIRefImage::RestartWatch()
{
    if (!FWatcher->files().isEmpty()) FWatcher->removePaths(FWatcher->files());
    if (!FWatcher->directories().isEmpty()) FWatcher->removePaths(FWatcher->directories());
    if (!FAutoReload || FFileName.empty()) return;
    // The folder too: a file replaced by a rename is a new file the old watch does not see.
    const QString file = QString::fromStdString(FFileName);
    FWatcher->addPath(file);
    FWatcher->addPath(QFileInfo(file).absolutePath());
}

// ---- drops

void TUIRefImage::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TUIRefImage::dropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (auto* c = Console()) c->Display("WMDropFfiles: " + std::to_string(urls.size()));
    // Only the first of several dropped files is loaded, and an address that is not a local file
    // is ignored.
    if (!urls.isEmpty() && urls.first().isLocalFile()) LoadImageFile(urls.first().toLocalFile().toStdString(), -1, true);
    e->acceptProposedAction();
}

// ---- sequences

void TUIRefImage::SetSequenceLoaderEnabled(bool v)
{
    FSequenceLoaderEnabled = v;
    FSeqPanel->setVisible(v);
}

bool TUIRefImage::SeqPanelRolledUp() const { return FSeqPanel->RollUpState(); }
void TUIRefImage::SetSeqPanelRolledUp(bool v) { FSeqPanel->SetRollUpState(v); }
QString TUIRefImage::SequenceCaption() const { return FSeqPanel->CaptionButton()->text(); }

// The index counts from 0 and the caption from 1: index 0 of 12 frames reads "(1 / 12)". A frame
// whose path is already loaded is not decoded again, but its caption is still updated.
void TUIRefImage::LoadSequenceFrame(int index, const std::string& path)
{
    if (path != FFileName) LoadImageFile(path, -1, false);
    FSeqPanel->CaptionButton()->setText(Tr("Sequence") + QString::asprintf(" (%d / %d)", index + 1, FNavigator->FrameCount()));
}

// ---- re-rendering to the paper's format

int TUIRefImage::SnapDownScale() const { return FImage ? FImage->ScaleFactor : 1; }

void TUIRefImage::SetSnapDownScale(int scale)
{
    if (FImage) FImage->ScaleFactor = scale;
}

// For a 1024 x 512 paper, a 2048 x 1024 picture gets scale 2 and fits. 1536 x 768 has the same
// proportions but leaves a remainder of 512, so it differs, with 1.5 rounded to scale 2. 512 x 256
// differs too, and its scale is held at 1. A zero side gives scale 1 and false.
bool TUIRefImage::PaperFormatDiffers(TDim2D imageDim, TDim2D paperDim, int& snapScale)
{
    snapScale = 1;
    if (imageDim.HasZero() || paperDim.HasZero()) return false;
    const double longerImage = std::max(imageDim.Width, imageDim.Height);
    const double longerPaper = std::max(paperDim.Width, paperDim.Height);
    snapScale = std::max(1, int(std::lround(longerImage / longerPaper)));
    // Exact comparisons: the proportions as a cross product, the width as a remainder.
    const bool otherRatio = std::int64_t(imageDim.Width) * paperDim.Height != std::int64_t(paperDim.Width) * imageDim.Height;
    return otherRatio || imageDim.Width % paperDim.Width != 0;
}

// The scale is stored even when the picture fits and is not re-rendered. The zero test is repeated
// here because PaperFormatDiffers also answers false for zero sides, and a scale must not be
// stored for those.
bool TUIRefImage::ConvertToPaperFormat(TDim2D imageDim, TDim2D paperDim)
{
    int scale = 1;
    const bool differs = PaperFormatDiffers(imageDim, paperDim, scale);
    if (imageDim.HasZero() || paperDim.HasZero()) return false;
    SetSnapDownScale(scale);
    if (!differs) return false;
    ReplaceWithSnapShot(scale, true);
    return true;
}

void TUIRefImage::ReplaceWithSnapShot(int snapScale, bool useWhiteBackground)
{
    if (!FImage || !PaintDim || !RenderSnapshot) return;
    // Set before rendering because the host's hook renders at TargetDim: a 1024 x 512 paper at
    // scale 2 asks for 2048 x 1024.
    FImage->TargetDim = PaintDim().Scaled(float(std::max(1, snapScale)));
    FIsReplacingWithSnapShot = true;
    if (auto* c = Console()) c->Display("Snap to " + FImage->TargetDim.AsText(), 2);
    PushAlpha(1.0f);
    // Puts the slider back and lowers the flag on every way out, including an exception from
    // RenderSnapshot. The flag is raised before PushAlpha and lowered after PopAlpha, so an
    // OnAlphaChange handler can tell these two moves from the user's.
    struct TRestore {
        TUIRefImage& Panel;
        ~TRestore()
        {
            Panel.PopAlpha();
            Panel.FIsReplacingWithSnapShot = false;
        }
    } restore{*this};
    if (MakeCurrent) MakeCurrent();
    {
        // This scope has to close before the FollowImage call below, which would otherwise return
        // at once and leave the old preview. Loaded is set before NotifyChange so that listeners
        // find the picture present.
        const TFlagScope own(FOwnChange);
        RenderSnapshot(*FImage, useWhiteBackground);
        FImage->Loaded = true;
        FImage->NotifyChange();
    }
    FollowImage();  // the preview shows the re-rendered picture
}

// ---- the lightbox handle

QString TUIRefImage::DragLabel() const { return FDragLabel->isVisible() ? FDragLabel->text() : QString(); }

// Returning true consumes the handle's mouse events. A widget without mouse tracking receives
// moves only while a button is held, so the move case needs no test for a running drag.
bool TUIRefImage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != FLightboxHandle) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        FSavedLightboxLevel = FLightboxLevel;
        FUIDragger.UIOnMouseDown(p.x(), p.y(), TUIDraggerID::dIDDragEvent);
        // Set on each press because the loader may have been resized since the last drag. The
        // label is the loader's child, so the loader's own rectangle covers it exactly.
        FDragLabel->setGeometry(FLoader->rect());
        FDragLabel->setText(Tr("Lightbox") + "\n" + QString::number(FLightboxLevel));
        FDragLabel->show();
        FDragLabel->raise();
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        FUIDragger.UIOnMouseMove(p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        FUIDragger.UIOnMouseUp();
        FDragLabel->clear();
        FDragLabel->hide();
        return true;
    default: return QWidget::eventFilter(watched, e);
    }
}

void TUIRefImage::PaintLightboxHandle()
{
    // The handle's picture: a lamp over a sheet, the sheet lighter at each level.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Off is a dark 110; the levels run from 150 at level 0 to 255 at level 5, with 203 at level
    // 3. Degrees up to 1 keep the value within the colour range.
    const int shade = FLightboxLevel < 0 ? 110 : 150 + int(std::lround(105 * LevelDegree(FLightboxLevel)));
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(shade, shade, shade));
    p.drawRect(3, 8, 17, 13);
    p.setBrush(FLightboxLevel < 0 ? QColor(120, 120, 120) : QColor(255, 220, 90));
    p.drawEllipse(QPointF(11.5, 5), 3.5, 3.5);
    // The painter has to let go of the pixmap before it is handed to the label.
    p.end();
    FLightboxHandle->setPixmap(pm);
}

} // namespace quillora
