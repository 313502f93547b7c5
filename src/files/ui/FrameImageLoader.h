#pragma once
// TFrameImageLoader: one picture on a transparency checkerboard, loaded by a click or a dropped
// file. With a data folder (the current preset's) it keeps a private copy of each loaded file
// there, under a name of its own, so presets carry their pictures; Clear removes only that copy.

#include "foundation/Colors.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class QPushButton;

namespace quillora {

class TFrameImageLoader : public QWidget {
public:
    explicit TFrameImageLoader(QWidget* parent = nullptr);

    std::string DataFolder;                       // "" keeps no copy
    std::string ImageFileCopyFilename = "Image";  // the copy's base name in DataFolder
    std::string CustomExt;                        // the copy's extension ("" the file's own)
    std::string InitDir;

    // Loads the file (through its private copy when a data folder is set). On failure the error
    // box (OnError) says why and the previous picture stays.
    bool LoadImageFile(const std::string& afilename, const std::string& customFileExt = "");
    // Reads an existing file into the view; a missing one changes nothing.
    void SetImageFilename(const std::string& name);
    const std::string& ImageFilename() const { return FImageFileName; }
    bool ImageLoaded() const { return FImageLoaded; }
    const QImage& Bitmap32() const { return FImage; }
    // The private copy goes (never anything else of the data folder), and the picture with it.
    void Clear();
    // A picture that came from no file (a paste, a resized picture); the file name stays unless
    // fileName is given.
    void SetPicture(const QImage& picture, const std::string& fileName = {});
    // The pixel at (x, y); 0 outside the picture.
    TColor32 GetPixel(int x, int y) const;

    std::string LastErrorMessage;
    std::function<void()> OnAfterLoading;
    std::function<void(const std::string&)> OnError;
    std::function<std::string()> AskFile;  // the open-picture dialog; "" when cancelled
    // A picture chosen by a click or a drop goes here instead of LoadImageFile when set (an
    // owner that checks and stores its pictures itself, then shows them with SetPicture).
    std::function<void(const std::string& file)> LoadRequest;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void UpdateHintAndCaption();
    bool ReadFile(const std::string& name, QImage& out, std::string& error) const;

    QImage FImage;
    std::string FImageFileName, FCopyFileName;
    bool FImageLoaded = false;
    QPushButton* FButton;
};

} // namespace quillora
