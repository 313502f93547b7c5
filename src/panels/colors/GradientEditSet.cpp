/*
 * Keeps a gradient editor, a hue ring and a scale slider in step with one profile of a stored set,
 * and turns the gradient into a row of pixels for a texture. Init picks the file, fills the combo
 * and selects a profile; from then on an edit runs through Edited, which redraws the pixels, marks
 * the change as pending and tells the listener. A colour from the ring takes the same path by way
 * of the selected node. FInternalUpdating marks values set by the code itself, so that they do not
 * count as edits. Nothing reaches the disk before Finalize, which needs a current profile and a
 * writable set.
 */
#include "gl/GLTextureTransfer.h"  // epoxy before any Qt header that may reach OpenGL
#include "gl/GLError.h"
#include "panels/colors/GradientEditSet.h"

#include <stdexcept>

#include <QBoxLayout>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <filesystem>

#include "brush/GradientStore.h"
#include "foundation/IniFile.h"
#include "panels/GradientEditor.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/PanSet.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/PanelText.h"
#include "params/SettingsModel.h"

namespace quillora {

namespace {
// SelectPalette reads the scale under this key and Finalize writes it there; with another key,
// scales already saved would read as 1.
constexpr std::string_view ScaleKey = "FrameSlider_SuminagashiLUTScale_Value";
// The number of stops EnsureProfile gives a new "[Custom]" profile.
constexpr int FirstPaletteStops = 4;
}

// The host is checked first because the error paths report through it without testing it. The
// callbacks are set after the widgets have their starting values, and the closing
// ApplyColorPalette fills only the picture, as no texture is bound yet.
TFrGradientEditSet::TFrGradientEditSet(TColorPanelHost* host, QWidget* parent)
    : QWidget(parent), FHost(host), FLUT(LUTWidth, 1, QImage::Format_ARGB32)
{
    if (!FHost) throw std::invalid_argument("the gradient set needs its host");
    setObjectName("FrGradientEditSet");
    auto* column = new QVBoxLayout(this);
    FCombo = new QComboBox(this);
    FCombo->setObjectName("ColorProfileManager");
    FCombo->setToolTip(PanelTr("Palette"));
    FEditor = new TGradientEditor(this);
    FEditor->setObjectName("GradientEditor");
    FEditor->setToolTip(PanelTr("Click underneath gradient to define a new node; Drag a node away to remove it."));
    FEditor->SetRampHeight(11);
    FEditor->SetRenderNodes(true);
    FEditor->SetTransparency(false);
    FEditor->setFixedHeight(FEditor->HeightWithRenderNode() + 8);
    FPicker = new THSLRingPicker(this);
    FPicker->setObjectName("SLColorPicker");
    FPicker->setFixedSize(150, 150);
    FScale = new TFrameSlider(this);
    FScale->setObjectName("FrameSlider_SuminagashiLUTScale");
    FScale->SetCaption(PanelTr("Palette Scale"));
    FScale->SetPrecision(1);
    FScale->SetMax(50);
    FScale->SetMin(1);
    FScale->SetValueNoOnChange(1);
    column->addWidget(FCombo);
    column->addWidget(FEditor);
    column->addWidget(FPicker, 0, Qt::AlignHCenter);
    column->addWidget(FScale);
    FEditor->OnChange = [this] { Edited(); };
    FEditor->OnSelectionChange = [this] {
        if (FEditor->SelectedIndex() >= 0) FPicker->SelectColor(Color32ToColor(FEditor->SelectedColor()));
    };
    // A press comes before the colour changes it causes, so a profile exists to hold them.
    FPicker->OnPress = [this](const TPickPress&) { EnsureProfile(); };
    // After a press on the palette or the picker ends, the current profile's picture follows.
    FPicker->OnRelease = [this] { UpdateThumbnail(FCurrent, &FEditor->Gradient()); };
    FEditor->OnMouseUp = [this](QMouseEvent*) { UpdateThumbnail(FCurrent, &FEditor->Gradient()); };
    // Without a selected node there is nothing to colour, and the ring's change is dropped.
    FPicker->OnChange = [this] {
        if (FInternalUpdating || FEditor->SelectedIndex() < 0) return;
        FEditor->SetColor(ColorToColor32(FPicker->SelectedColor()), FEditor->SelectedIndex());
    };
    // The scale is not part of the picture, so a change only marks it for saving; nothing is
    // redrawn and OnPaletteEdited is not called.
    FScale->OnChange = [this] {
        if (!FInternalUpdating) FPendingUnsavedChange = true;
    };
    // Qt sends activated only for a choice by the user, so the setCurrentIndex calls here do not
    // come back into SelectPalette.
    QObject::connect(FCombo, &QComboBox::activated, this, [this](int i) { SelectPalette(i); });
    ApplyColorPalette();
}

TFrGradientEditSet::~TFrGradientEditSet() = default;

std::string TFrGradientEditSet::UserFile() const
{
    return (std::filesystem::path(FFolders.Config) / FSet.FileName()).string();
}

// The user's file wins over the factory one. A factory set can be edited too: Finalize then writes
// it to the user's folder, provided one is given.
void TFrGradientEditSet::Init(const TColorPanelFolders& folders)
{
    FFolders = folders;
    std::error_code ec;
    const bool hasUser = !folders.Config.empty() && std::filesystem::is_regular_file(UserFile(), ec);
    const std::string factory = (std::filesystem::path(folders.Default) / FSet.FileName()).string();
    const std::string file = hasUser ? UserFile() : factory;
    FWritable = !folders.Config.empty();
    if (hasUser || (!folders.Default.empty() && std::filesystem::is_regular_file(factory, ec))) {
        try {
            FSet.LoadFromFile(file);
        } catch (const EQuilloraError& e) {
            if (hasUser) FWritable = false;  // never written over
            FHost->ReportProblem(QString::fromStdString(e.what()));
        }
    }
    FCombo->clear();
    FCombo->setIconSize(GradientThumbnailSize);
    // Combo entries and profiles share their indices; SelectPalette and UpdateThumbnail rely on
    // that.
    for (int i = 0; i < FSet.ProfileCount(); ++i) {
        FCombo->addItem(QString::fromStdString(FSet.ProfileName(i)));
        UpdateThumbnail(i, nullptr);
    }
    if (FSet.ProfileCount() > 0) SelectPalette(FSet.StoredLastUsed() >= 0 ? FSet.StoredLastUsed() : 0);
}

// The stored gradient is read before anything changes, so a profile that fails to read leaves the
// current palette in place and the combo goes back to it. A profile without a stored gradient
// keeps the one the editor shows.
bool TFrGradientEditSet::SelectPalette(int index)
{
    if (index < 0 || index >= FSet.ProfileCount()) return false;
    const std::string section = TProfileSet::SectionName(index);
    std::optional<std::vector<TGradientStop>> stops;
    try {
        stops = ReadStoredGradient(FSet.Storage(), section, LoadingGradientKey);
    } catch (const EQuilloraError& e) {
        FHost->ReportProblem(QString::fromStdString(FSet.FileName() + ", profile \"" + FSet.ProfileName(index) + "\": " + e.what()));
        FCombo->setCurrentIndex(FCurrent);
        return false;
    }
    FInternalUpdating = true;
    if (stops) FEditor->SetGradient(*stops);
    double scale = 1;
    // A missing scale counts as 1; text that does not parse leaves the slider where it was.
    if (ParseSettingText(FSet.Storage().ReadString(section, ScaleKey, "1"), scale)) FScale->SetValue(scale);
    FInternalUpdating = false;
    FCurrent = index;
    FSet.SetCurrentProfile(index);
    FCombo->setCurrentIndex(index);
    FPendingUnsavedChange = false;
    ApplyColorPalette();
    return true;
}

// Does nothing when a profile is current, or when the set has profiles but may not be written.
// Otherwise the new profile and its combo entry are added together, which keeps their indices
// equal.
void TFrGradientEditSet::EnsureProfile()
{
    if (FCurrent >= 0) return;
    if (FSet.ProfileCount() > 0 && !FWritable) return;
    FCurrent = FSet.AddProfile("[Custom]");
    FSet.SetCurrentProfile(FCurrent);
    FCombo->addItem("[Custom]");
    FCombo->setCurrentIndex(FCurrent);
    FEditor->SetStops(FirstPaletteStops);
    UpdateThumbnail(FCurrent, &FEditor->Gradient());
}

// Draws the picture from the gradient passed in, or from the stored one when shown is null. The
// current profile passes the editor's gradient because its stored copy lags behind until Finalize.
void TFrGradientEditSet::UpdateThumbnail(int index, const TColorGradient* shown)
{
    if (index < 0 || index >= FSet.ProfileCount()) return;
    if (int(FThumbs.size()) < FSet.ProfileCount()) FThumbs.resize(std::size_t(FSet.ProfileCount()));
    QImage& thumb = FThumbs[std::size_t(index)];
    // Cleared first, so a failed read cannot leave an outdated picture.
    thumb = QImage();
    if (shown) {
        thumb = GradientThumbnail(*shown, GradientThumbnailSize);
    } else {
        // A profile that cannot be read keeps no picture; choosing it reports why.
        try {
            if (const auto stops = ReadStoredGradient(FSet.Storage(), TProfileSet::SectionName(index), LoadingGradientKey)) {
                TColorGradient g;
                g.SetGradient(*stops);
                thumb = GradientThumbnail(g, GradientThumbnailSize);
            }
        } catch (const EQuilloraError&) {
        }
    }
    if (index < FCombo->count()) FCombo->setItemIcon(index, thumb.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumb)));
}

QImage TFrGradientEditSet::Thumbnail(int index) const
{
    return index >= 0 && index < int(FThumbs.size()) ? FThumbs[std::size_t(index)] : QImage();
}

double TFrGradientEditSet::PaletteScale() const { return FScale->Value(); }

void TFrGradientEditSet::Edited()
{
    ApplyColorPalette();
    if (!FInternalUpdating) FPendingUnsavedChange = true;
    if (OnPaletteEdited) OnPaletteEdited();
}

void TFrGradientEditSet::ApplyColorPalette()
{
    // Clears the earlier pixels, so none show through where the new gradient is transparent.
    FLUT.fill(Qt::transparent);
    FEditor->DrawToBitmap(FLUT);
    if (!FTarget) return;
    try {
        // The effect's texture starts as a 1 x 1 blank: it takes the palette's size.
        if (FTarget->Width() != LUTWidth || FTarget->Height() != 1 || FTarget->Format() != TGLTextureFormat::tfRGBA)
            FTarget->InitFormatSize(LUTWidth, 1, TGLTextureFormat::tfRGBA);
        WriteLUT();
    } catch (const EGLError& e) {
        FHost->ReportProblem(QString::fromStdString(std::string("Palette: ") + e.what()));
    }
}

// QRgb holds a pixel as one ARGB number, so the channels are taken out singly to give RGBA bytes
// on any byte order. Pixel 3, for instance, fills bytes 12 to 15 of the 128.
void TFrGradientEditSet::WriteLUT()
{
    std::vector<std::byte> rgba(std::size_t(LUTWidth) * 4);
    for (int x = 0; x < LUTWidth; ++x) {
        const QRgb p = FLUT.pixel(x, 0);
        rgba[std::size_t(4 * x)] = std::byte(qRed(p));
        rgba[std::size_t(4 * x + 1)] = std::byte(qGreen(p));
        rgba[std::size_t(4 * x + 2)] = std::byte(qBlue(p));
        rgba[std::size_t(4 * x + 3)] = std::byte(qAlpha(p));
    }
    WriteTextureRect(*FTarget, {0, 0, LUTWidth, 1}, GL_UNSIGNED_BYTE, rgba);
}

// The gradient and scale go into the set in memory first, then the whole set is saved. The pending
// mark is cleared only after the save succeeds, so after a reported failure a later call tries
// again.
void TFrGradientEditSet::Finalize()
{
    if (!FPendingUnsavedChange || FCurrent < 0 || !FWritable || FFolders.Config.empty()) return;
    const std::string section = TProfileSet::SectionName(FCurrent);
    WriteStoredGradient(FSet.EditStorage(), section, LoadingGradientKey, FEditor->Gradient().Stops());
    // QString::number ignores the locale, so 12.5 is stored with a point everywhere.
    FSet.EditStorage().WriteString(section, ScaleKey, QString::number(FScale->Value(), 'g', 6).toStdString());
    try {
        std::filesystem::create_directories(FFolders.Config);
        FSet.SaveToFile(UserFile());
        FPendingUnsavedChange = false;
    } catch (const std::exception& e) {
        FHost->ReportProblem(QString::fromStdString(FSet.FileName() + ": " + e.what()));
    }
}

} // namespace quillora
