#include "files/ui/FrameImageLoader.h"

#include "files/ImageFiles.h"
#include "files/ui/Checkerboard.h"
#include "foundation/Files.h"
#include "foundation/ui/MessageForm.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillora {

namespace fs = std::filesystem;

TFrameImageLoader::TFrameImageLoader(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrameImageLoader");
    setAcceptDrops(true);
    setMinimumSize(96, 96);
    auto* layout = new QVBoxLayout(this);
    FButton = new QPushButton(this);
    FButton->setObjectName("SpeedButton");
    FButton->setFlat(true);
    layout->addWidget(FButton);
    connect(FButton, &QPushButton::clicked, this, [this] {
        std::string file;
        if (AskFile) {
            file = AskFile();
        } else {
            file = QFileDialog::getOpenFileName(this, tr("Open"), QString::fromStdString(InitDir),
                                                tr("Supported Image files ") + "(*.jpg *.jpeg *.jpe *.png *.bmp)")
                       .toStdString();
        }
        if (file.empty()) return;
        InitDir = fs::path(file).parent_path().string();
        if (LoadRequest) LoadRequest(file);
        else LoadImageFile(file, CustomExt);
    });
    UpdateHintAndCaption();
}

bool TFrameImageLoader::ReadFile(const std::string& name, QImage& out, std::string& error) const
{
    // A pipe, a device or a file larger than any picture is refused before it is read.
    try {
        CheckRegularFile(name, MaxPictureFileBytes(MaxPictureSide), "The picture");
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const QString qname = QString::fromStdString(name);
    QImageReader reader(qname, QFileInfo(qname).suffix().compare("png", Qt::CaseInsensitive) == 0 ? "png" : QByteArray());
    out = reader.read();
    if (out.isNull()) {
        error = reader.errorString().toStdString();
        return false;
    }
    out = out.convertToFormat(QImage::Format_ARGB32);
    return true;
}

void TFrameImageLoader::SetImageFilename(const std::string& name)
{
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) return;
    QImage image;
    std::string error;
    if (!ReadFile(name, image, error)) {
        LastErrorMessage = error;
        return;
    }
    FImage = std::move(image);
    FImageFileName = name;
    FImageLoaded = true;
    UpdateHintAndCaption();
    update();
}

bool TFrameImageLoader::LoadImageFile(const std::string& afilename, const std::string& customFileExt)
{
    const auto fail = [&](const std::string& why) {
        LastErrorMessage = "Unable to load file " + afilename + "\r\n\r\n" + why + "\r\n" +
                           "Possible reasons: 1. image too big. 2. wrong file type.";
        if (OnError) OnError(LastErrorMessage);
        else ShowErrorDialog(tr("Error"), QString::fromStdString(LastErrorMessage), false);
        return false;
    };
    std::error_code ec;
    if (!fs::is_regular_file(afilename, ec)) return fail("File not found");
    // Read first: a file that is no picture leaves the previous one (and its copy) as they were.
    QImage image;
    std::string error;
    if (!ReadFile(afilename, image, error)) return fail(error);
    std::string loaded = afilename;
    if (!DataFolder.empty()) {
        fs::create_directories(DataFolder, ec);
        if (!fs::is_directory(DataFolder, ec)) return fail("Cannot create " + DataFolder);
        std::string ext = customFileExt.empty() ? fs::path(afilename).extension().string() : customFileExt;
        if (!ext.empty() && ext[0] != '.') ext = std::string(".") + ext;
        const std::string copy = (fs::path(DataFolder) / (ImageFileCopyFilename + ext)).string();
        // Loading the copy onto itself: nothing to copy (a copy would truncate it first).
        if (!fs::exists(copy, ec) || !fs::equivalent(afilename, copy, ec)) {
            try {
                WriteFileAside(copy, ReadRegularFile(afilename, MaxPictureFileBytes(MaxPictureSide), "The picture"));
            } catch (const std::exception& e) {
                return fail(e.what());
            }
        }
        // The previous copy of another extension is no longer ours to keep.
        if (!FCopyFileName.empty() && FCopyFileName != copy) fs::remove(FCopyFileName, ec);
        FCopyFileName = copy;
        loaded = copy;
    }
    FImage = std::move(image);
    FImageFileName = loaded;
    FImageLoaded = true;
    UpdateHintAndCaption();
    update();
    if (OnAfterLoading) OnAfterLoading();
    return true;
}

void TFrameImageLoader::Clear()
{
    std::error_code ec;
    if (!FCopyFileName.empty()) fs::remove(FCopyFileName, ec);
    FCopyFileName.clear();
    FImageFileName.clear();
    FImageLoaded = false;
    FImage = QImage();
    UpdateHintAndCaption();
    update();
}

void TFrameImageLoader::SetPicture(const QImage& picture, const std::string& fileName)
{
    FImage = picture.convertToFormat(QImage::Format_ARGB32);
    FImageLoaded = !FImage.isNull();
    if (!fileName.empty()) FImageFileName = fileName;
    UpdateHintAndCaption();
    update();
}

TColor32 TFrameImageLoader::GetPixel(int x, int y) const
{
    if (FImage.isNull() || x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return 0;
    return TColor32(FImage.pixel(x, y));
}

void TFrameImageLoader::UpdateHintAndCaption()
{
    const QString text = tr("Click or drop%1file here to load").arg("\n");
    FButton->setVisible(!FImageLoaded);
    FButton->setText(text);
    FButton->setToolTip(text);
    setToolTip(FImageLoaded ? tr("Dimensions") + QString(": %1 x %2\n").arg(FImage.width()).arg(FImage.height()) + text
                            : text);
}

void TFrameImageLoader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintCheckerboard(p, rect(), int(std::lround(16 * logicalDpiX() / 96.0)));
    if (FImage.isNull()) return;
    const QSize s = FImage.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), FImage);
}

void TFrameImageLoader::mousePressEvent(QMouseEvent*) { FButton->click(); }

void TFrameImageLoader::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFrameImageLoader::dropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        const std::string file = urls.first().toLocalFile().toStdString();
        if (LoadRequest) LoadRequest(file);
        else LoadImageFile(file, CustomExt);
    }
    e->acceptProposedAction();
}

} // namespace quillora
