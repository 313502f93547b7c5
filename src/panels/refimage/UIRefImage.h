#pragma once
// TUIRefImage: the small panel of one reference picture (the overlay, the underlay, ...): an eye
// and an alpha slider (0..20), the picture's preview (click or drop a file on it), an options
// menu (reload, auto reload, copy, paste, load, save, clear, lightboxing, blend mode), the flip
// button and an optional file-name row. Everything done to the picture goes through its
// TExtraImage; the host follows through the events.
//
// A picture is replaced only by one that was decoded and uploaded: a file that cannot be read,
// a failed paste, or an auto reload that catches the file half written keep the picture shown.

#include "foundation/Colors.h"
#include "foundation/Dim2D.h"
#include "view/DragAids.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include <glm/vec4.hpp>

class QAction;
class QActionGroup;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace quillora {

class TFrameImageLoader;
class TFrFolderEdit;
class TFrFrameNavigator;
class TGLTexture;
class TRollUpPanel;
struct TExtraImage;

enum class TBlendMode : std::uint8_t { bmNormal, bmMultiply };

class TUIRefImage : public QWidget {
public:
    static constexpr int SliderMax = 20;
    static constexpr int MinSide = 128;
    explicit TUIRefImage(QWidget* parent = nullptr);
    ~TUIRefImage() override;

    // Binds the picture (not owned; may be null: the panel then keeps only its preview).
    void Init(const std::string& name, TExtraImage* image);

    // The slider / 20 while the eye is open, 0 when closed; setting moves the slider.
    float Alpha() const;
    void SetAlpha(float alpha);
    float SliderAlpha() const;
    bool EyeVisible() const;
    void SetEyeVisible(bool visible);
    // A picture is present (the eye, slider and options are shown).
    bool PanelEnabled() const { return FEnabled; }

    // -1 (off) .. 5; other values are clamped; the current level again does nothing.
    int LightboxLevel() const { return FLightboxLevel; }
    void SetLightboxLevel(int level);
    float LightboxDegree() const { return FLightboxDegree; }
    void SetLightboxDegree(float degree);
    static float LevelDegree(int level);
    bool LightboxEnabled() const { return FLightboxEnabled; }
    void SetLightboxEnabled(bool v);
    // The checked level among "Level 0".."Level 5" applied, else "Disabled" (after a paste).
    void ApplyLightBox();

    TBlendMode BlendMode() const { return FBlendMode; }
    void SetBlendMode(TBlendMode mode);
    void SetBlendModeEnabled(bool v);
    void ToggleFlip();
    bool Flipped() const;

    // The longest side a loaded picture keeps (the host's when OnGetDimLimit is set); -1 none.
    int DimLimit() const;
    void SetDimLimit(int limit) { FDimLimit = limit; }
    std::function<int()> OnGetDimLimit;
    // The preview picture's size.
    int ImageWidth() const { return FPicture.width(); }
    int ImageHeight() const { return FPicture.height(); }
    const QImage& Picture() const { return FPicture; }
    bool ImageLoaded() const;
    // The preview's colour as 0..1 floats; opaque black without a picture.
    glm::vec4 GetPixel(int x, int y) const;

    // The dimLimit argument is not used: the panel's DimLimit is.
    bool LoadImageFile(const std::string& fileName, int dimLimit = -1, bool showProgressDialog = false);
    // The file of the file-name box again.
    bool ReLoadImage();
    // The clipboard's picture; false (with the error shown) when it holds none that can be read.
    bool PasteFromClipboard();
    bool CopyToClipboard();
    void Clear();
    std::string ImageFilename() const { return FFileName; }
    bool FilenameEditEnabled() const { return FFilenameEditEnabled; }
    void SetFilenameEditEnabled(bool v);
    // Types a name into the file-name box: an existing other file loads; a missing one empties it.
    void SetFilenameText(const std::string& name);

    // Reloads the file when it changes on disk (written in place or replaced by a rename).
    bool AutoReload() const { return FAutoReload; }
    void SetAutoReload(bool v);
    int AutoReloads() const { return FAutoReloads; }

    void PushAlpha(float alpha);
    void PopAlpha();
    void BeginUpdate();
    void EndUpdate();

    // The host's GL hooks: make the canvas's context current; the lightbox pass over a texture.
    std::function<void()> MakeCurrent;
    std::function<void(TGLTexture&, float degree)> LightBoxPass;
    // Errors; without a handler an error box.
    std::function<void(const std::string&)> OnError;
    // Asks a picture file to open ("" when cancelled); the file dialog without a handler.
    std::function<std::string(const std::string& caption)> AskFile;

    std::function<void()> OnClear, OnAlphaChange, OnLightBoxedChange, OnAfterLoading, OnBeforeLoading,
        OnBeforePasting, OnBlendModeChange;
    std::function<void(bool isFlipped)> OnFlipButtonClick;

    // ---- sequences: the numbered pictures of a folder, one frame at a time
    bool SequenceLoaderEnabled() const { return FSequenceLoaderEnabled; }
    void SetSequenceLoaderEnabled(bool v);
    bool SeqPanelRolledUp() const;
    void SetSeqPanelRolledUp(bool v);
    // "Sequence", or "Sequence (i / n)" once a frame was loaded.
    QString SequenceCaption() const;
    TFrFrameNavigator* FrameNavigator() const { return FNavigator; }
    TFrFolderEdit* FolderEdit() const { return FFolderEdit; }
    std::function<void()> OnFirstLoadFrame;

    // ---- re-rendering to the paper's format
    // Loaded pictures are re-rendered to the paper's size and proportions.
    bool ConverttoPaperFormat() const { return FConverttoPaperFormat; }
    void SetConverttoPaperFormat(bool v) { FConverttoPaperFormat = v; }
    // The picture's size over the paint map's (its ScaleFactor).
    int SnapDownScale() const;
    void SetSnapDownScale(int scale);
    bool IsReplacingWithSnapShot() const { return FIsReplacingWithSnapShot; }
    // The paper's paint-map size, and the host's snapshot of the painting into the picture's
    // texture at its TargetDim (the picture itself hidden from it; on a white ground when asked).
    std::function<TDim2D()> PaintDim;
    std::function<void(TExtraImage& image, bool whiteBackground)> RenderSnapshot;
    // The painting at the paint size x snapScale replaces the picture.
    void ReplaceWithSnapShot(int snapScale, bool useWhiteBackground);
    // After a load: the snap-down scale from the sizes, and a re-render when the picture does
    // not divide into the paper evenly. True when it re-rendered.
    bool ConvertToPaperFormat(TDim2D imageDim, TDim2D paperDim);
    // Whether a picture of imageDim must be re-rendered for paperDim, and the scale it gets.
    static bool PaperFormatDiffers(TDim2D imageDim, TDim2D paperDim, int& snapScale);

    // ---- the lightbox handle: dragging up raises the level, down lowers it
    QLabel* LightboxHandle() const { return FLightboxHandle; }
    // The text shown over the preview while the handle is dragged ("" otherwise).
    QString DragLabel() const;

    QSlider* AlphaSlider() const { return FSlider; }
    QToolButton* EyeButton() const { return FEye; }
    QMenu* Menu() const { return FMenu; }
    QAction* MenuAction(const QString& objectName) const;
    TFrameImageLoader* Loader() const { return FLoader; }
    QLineEdit* FilenameEdit() const { return FFilenameEdit; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenu();
    // False (with the error reported) when the file's header gives a size no picture may have.
    bool CheckPictureHeader(const std::string& fileName);
    void SetPanelEnabled(bool v);
    // After a picture arrived (file or paste): the alpha, the size rules, the upload.
    bool AcceptPicture(QImage picture, const std::string& fileName);
    void AlphaChanged();
    void ApplyLevel(int level);
    void RestartWatch();
    // The picture changed elsewhere (undo, redo): the preview and the enabled state follow.
    void FollowImage();
    void ReportError(const std::string& text);
    void LoadSequenceFrame(int index, const std::string& path);
    void PaintLightboxHandle();

    TExtraImage* FImage = nullptr;
    std::string FName, FFileName;
    QImage FPicture;
    bool FEnabled = false;
    bool FLightboxEnabled = true;
    int FLightboxLevel = -1;
    float FLightboxDegree = -1.0f;
    int FSaveAlpha = SliderMax;
    int FDimLimit = 2048;
    bool FFilenameEditEnabled = false;
    bool FAutoReload = false;
    bool FSilentErrors = false;
    bool FAccepted = false;
    std::function<void()> FPreviousOnChange;
    bool FOwnChange = false;  // the panel itself is changing the picture
    int FAutoReloads = 0;
    TBlendMode FBlendMode = TBlendMode::bmNormal;

    QToolButton *FEye, *FOptions, *FFlip;
    QSlider* FSlider;
    QLabel* FLightboxHandle;
    TFrameImageLoader* FLoader;
    QWidget *FLeft, *FRight, *FFilenameRow;
    QLineEdit* FFilenameEdit;
    QMenu* FMenu;
    QActionGroup* FLevels;
    QAction *FDisabled, *FMultiply, *FNormal, *FAutoReloadAction;
    QFileSystemWatcher* FWatcher;
    QTimer FReloadDelay;
    // ---- sequences, paper format, lightbox drag
    TRollUpPanel* FSeqPanel;
    TFrFrameNavigator* FNavigator;
    TFrFolderEdit* FFolderEdit;
    bool FSequenceLoaderEnabled = false;
    bool FConverttoPaperFormat = false;
    bool FIsReplacingWithSnapShot = false;
    TUIDragger FUIDragger;
    int FSavedLightboxLevel = -1;
    QLabel* FDragLabel;
};

} // namespace quillora
