#include "files/ui/DialogImportOptions.h"

#include "files/ImageFiles.h"
#include "files/ui/Checkerboard.h"
#include "foundation/Files.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace quillora {

namespace {

class TImportPreview : public QWidget {
public:
    TImportPreview(QWidget* parent, const QImage& picture) : QWidget(parent), FPicture(picture)
    {
        setObjectName("Image32");
        setMinimumSize(320, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        PaintCheckerboard(p, rect(), int(16 * devicePixelRatioF()));
        if (FPicture.isNull()) return;
        const QSize s = FPicture.size().scaled(size(), Qt::KeepAspectRatio).boundedTo(FPicture.size());
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), FPicture);
    }

private:
    const QImage& FPicture;
};

} // namespace

TDialogImportOptions::TDialogImportOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName("DialogImportOptions");
    setMinimumSize(648, 386);
    setWindowTitle(tr("Image Import"));
    auto* root = new QVBoxLayout(this);
    FPreview = new TImportPreview(this, FPicture);
    root->addWidget(FPreview, 1);
    auto* row = new QHBoxLayout;
    FOverlay = new QPushButton(tr("Ref. Image"), this);
    FOverlay->setObjectName("Button_Overlay");
    FOverlay->setToolTip(tr("Paste to Overlay"));
    FSettledPaint = new QPushButton(tr("Settled Paint"), this);
    FSettledPaint->setObjectName("Button_SettledPaint");
    FSettledPaint->setToolTip(tr("Paste to Settled Paint of the Active Layer"));
    FUnderlay = new QPushButton(tr("Background"), this);
    FUnderlay->setObjectName("Button_Underlay");
    FUnderlay->setToolTip(tr("Paste to Underlay"));
    FCancel = new QPushButton(tr("&Cancel"), this);
    FCancel->setObjectName("ButtonCancel");
    for (QPushButton* b : {FOverlay, FSettledPaint, FUnderlay, FCancel}) row->addWidget(b);
    root->addLayout(row);
    auto* options = new QHBoxLayout;
    FDimLimit = new QComboBox(this);
    FDimLimit->setObjectName("ComboBox_DimLimit");
    FDimLimit->setToolTip(tr("in pixels"));
    FDimLimit->addItems({tr("Unlimited"), "1024", "2048", "4096", "6144", "8192", "12288"});
    FDimLimit->setCurrentIndex(2);
    options->addWidget(new QLabel(tr("Size Limit"), this));
    options->addWidget(FDimLimit);
    options->addWidget(new QLabel("(" + tr("reference image or background only") + ")", this));
    root->addLayout(options);
    FExpand = new QCheckBox(tr("Expand paper to accommodate import image") + " (" + tr("settled paint only") + ")", this);
    FExpand->setObjectName("CheckBox_ExpandForSettledPaintImport");
    FDontAsk = new QCheckBox(tr("Don't ask again"), this);
    FDontAsk->setObjectName("CheckBox_DontAskAgain");
    root->addWidget(FExpand);
    root->addWidget(FDontAsk);
    const auto choose = [this](TImportDestination d) {
        FDestination = d;
        accept();
    };
    connect(FOverlay, &QPushButton::clicked, this, [choose] { choose(TImportDestination::idOverlay); });
    connect(FSettledPaint, &QPushButton::clicked, this, [choose] { choose(TImportDestination::idSettledPaint); });
    connect(FUnderlay, &QPushButton::clicked, this, [choose] { choose(TImportDestination::idBackground); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDialogImportOptions::ExpandToAccomodate() const { return FExpand->isChecked(); }
bool TDialogImportOptions::ShouldAskUser() const { return !FDontAsk->isChecked(); }
void TDialogImportOptions::SetShouldAskUser(bool ask) { FDontAsk->setChecked(!ask); }
int TDialogImportOptions::DimLimitIndex() const { return FDimLimit->currentIndex(); }

void TDialogImportOptions::SetUnderlayUIEnabled(bool b)
{
    FUnderlayUIEnabled = b;
    FUnderlay->setVisible(b);
}

void TDialogImportOptions::Fail(const std::string& message)
{
    if (OnError) OnError(message);
    else ShowErrorDialog(tr("Image Import"), QString::fromStdString(message), false);
}

void TDialogImportOptions::Prepare(bool underlayUI)
{
    if (Storage) RestoreSettings(*Storage);
    SetUnderlayUIEnabled(underlayUI);
    QPushButton* active = FDestination == TImportDestination::idOverlay       ? FOverlay
                          : FDestination == TImportDestination::idSettledPaint ? FSettledPaint
                                                                              : FUnderlay;
    active->setDefault(true);
    active->setFocus();
    setWindowTitle(tr("Image Import") + " (" + tr("%1 x %2 px").arg(FPictureSize.width()).arg(FPictureSize.height()) + ")");
}

bool TDialogImportOptions::Init(const QImage& source, bool underlayUIEnabled)
{
    if (source.isNull()) {
        Fail("Error importing image : the clipboard holds no picture" +
             (source.width() > 0 ? " (image size " + std::to_string(source.width()) + " x " + std::to_string(source.height()) + ")" : std::string()));
        return false;
    }
    FPicture = source.convertToFormat(QImage::Format_ARGB32);
    FPictureSize = FPicture.size();
    if (FPicture.isNull()) {
        Fail("Error importing image : out of memory (image size " + std::to_string(source.width()) + " x " +
             std::to_string(source.height()) + ")");
        return false;
    }
    Prepare(underlayUIEnabled);
    return true;
}

bool TDialogImportOptions::Init(const std::string& imageFilename, bool underlayUIEnabled)
{
    try {
        CheckRegularFile(imageFilename, MaxPictureFileBytes(MaxPictureSide), "The picture");
    } catch (const std::exception& e) {
        Fail(std::string("Error loading image : ") + e.what());
        return false;
    }
    const QString name = QString::fromStdString(imageFilename);
    // ".png" in any case goes to the PNG reader; everything else by its content.
    const QByteArray format = QFileInfo(name).suffix().compare("png", Qt::CaseInsensitive) == 0 ? "png" : QByteArray();
    // The size comes from the header alone: the dialog never needs the whole picture in memory.
    QImageReader header(name, format);
    const QSize size = header.size();
    if (!size.isValid() || size.isEmpty()) {
        Fail("Error loading image : " + header.errorString().toStdString());
        return false;
    }
    FPictureSize = size;
    // The preview is decoded at the size it is shown at. Readers that cannot scale while decoding
    // decode the whole picture first: the reader's memory cap is raised for that one picture (up
    // to 16 bytes a pixel, within the largest picture the program takes) and put back after. A
    // picture that cannot be previewed leaves the preview empty but is still offered for import.
    QImageReader reader(name, format);
    const QSize shown = size.scaled(QSize(PreviewSide, PreviewSide), Qt::KeepAspectRatio).boundedTo(size);
    reader.setScaledSize(shown);
    const int oldLimit = QImageReader::allocationLimit();
    if (size.width() <= MaxPictureSide && size.height() <= MaxPictureSide)
        QImageReader::setAllocationLimit(std::max(oldLimit, int(std::int64_t(size.width()) * size.height() * 16 / (1 << 20)) + 1));
    const QImage image = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    FPicture = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Prepare(underlayUIEnabled);
    return true;
}

namespace {

TFormStorage ImportStorage(QWidget& form)
{
    TFormStorage storage(form, {"ComboBox_DimLimit.ItemIndex", "CheckBox_ExpandForSettledPaintImport.Checked"});
    storage.StoreActiveControl = true;
    return storage;
}

} // namespace

void TDialogImportOptions::RestoreSettings(const TMemIniFile& ini)
{
    TFormStorage storage = ImportStorage(*this);
    storage.Restore(ini);
    const std::string stored = storage.ReadKeyed(ini, "DefaultDestination", "0");
    const int d = stored == "1" ? 1 : stored == "2" ? 2 : 0;  // anything else: the overlay
    FDestination = TImportDestination(d);
}

void TDialogImportOptions::SaveSettings(TMemIniFile& ini) const
{
    TFormStorage storage = ImportStorage(const_cast<TDialogImportOptions&>(*this));
    storage.Save(ini);
    storage.WriteKeyed(ini, "DefaultDestination", std::to_string(int(FDestination)));
}

void TDialogImportOptions::done(int result)
{
    if (Storage) SaveSettings(*Storage);
    QDialog::done(result);
}

int TDialogImportOptions::Execute()
{
    const int r = TModalAnswerer::Exec(*this, windowTitle());
    // "Don't ask again" counts whatever the answer, Cancel included.
    if (OnShowDialogSettingChange) OnShowDialogSettingChange(ShouldAskUser());
    FPicture = QImage();
    return r;
}

} // namespace quillora
